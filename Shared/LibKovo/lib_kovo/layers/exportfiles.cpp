#include "lib_kovo/layers/exportfiles_p.h"

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_media/pictures/vd_imagefiles.h"

std::string SafeFileComponent(const char* text)
{
	std::string name = text != nullptr ? text : "";
	for (char& c : name) {
		const auto byte = static_cast<unsigned char>(c);
		if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
			c = '_';
	}
	if (name.empty() || name == "." || name == "..")
		return std::string(1, '_');
	return name;
}

void NoteExportFailure(VD_Message& options, const char* what, const char* path)
{
	ConsolePrintError("%s%s", what, path != nullptr ? path : "");
	int32_t failures = 0;
	if (!options.FindInt(kExportFailuresKey, failures))
		failures = 0;
	options.Set(kExportFailuresKey, VD_String("%d", failures + 1).Buffer());
}

bool EnsureExportFolder(VD_Message& options, const VD_Path& folder)
{
	bool isFolder = false;
	if (folder.Exists(&isFolder) && isFolder)
		return true;
	if (folder.CreateFolder(false, false))
		return true;
	NoteExportFailure(options,
	    Localize("/Layers/Export/FolderFailed=Could not create the export folder: "),
	    folder.Buffer());
	return false;
}

bool SaveExportImage(VD_Message& options, const VD_Path& path, VD_BaseImage& image)
{
	if (image.HasPixels() && SaveImageFile(path.Buffer(), &image) == 0)
		return true;
	// A partly written file must not pass for the picture.
	(void)path.Delete();
	NoteExportFailure(options,
	    Localize("/Layers/Export/SaveFailed=Could not save the export picture: "), path.Buffer());
	return false;
}

bool SaveScaledExportImage(VD_Message& options, const VD_Path& path, VD_BaseImage& image,
    int32_t width, int32_t height)
{
	VD_BaseImage scaled;
	if (!image.HasPixels() || scaled.Allocate(width, height, 32) != 0) {
		NoteExportFailure(options,
		    Localize("/Layers/Export/SaveFailed=Could not save the export picture: "),
		    path.Buffer());
		return false;
	}
	image.Buffer()->BlitScaled(*scaled.Buffer(), 0, 0, width, height, true);
	return SaveExportImage(options, path, scaled);
}

VD_Path PathWithDotSuffix(const VD_Path& path, const char* suffix)
{
	const std::string text = path.Buffer();
	const size_t slash = text.find_last_of('/');
	const size_t dot = text.find_last_of('.');
	if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
		return VD_Path((text + suffix).c_str());
	return VD_Path((text.substr(0, dot) + suffix + text.substr(dot + 1)).c_str());
}

VD_String WebImageReference(const char* folder, const char* name)
{
	std::string text = std::string(folder != nullptr ? folder : "") + "/" + (name != nullptr ? name : "");
	for (char& c : text) {
		if (c == '\\')
			c = '/';
	}
	return VD_String(text.c_str()).EncodeUrl();
}

void* ExportPointerParam(const VD_Message& options, const char* key)
{
	void* pointer = nullptr;
	return options.FindPointer(key, pointer) ? pointer : nullptr;
}
