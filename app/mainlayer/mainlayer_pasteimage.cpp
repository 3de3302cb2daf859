// Paste Image: an image from the clipboard (or from a drop) saved as a PNG in the folder the
// "ImagePasteSaveLocation" preference names, then imported as an image layer by the main
// window. Failures reach the user as one alert with the message of their result code.
#include "mainlayer/mainlayer.h"

#include <ctime>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr int32_t kImportImage = 3142;

// The image of the clipboard (source 0) or of the drop being handled (source 1).
std::unique_ptr<VD_BaseImage> ReadClipboardImage(int32_t source)
{
	VD_DragDescription::DropFormat format;
	format.kind = VD_DragDescription::kFormatImage;
	const bool fromDrop = source == 1;
	auto* data = fromDrop ? static_cast<vdp::IDataObject*>(GetDragDescription()->dataObject)
	                      : nullptr;
	std::unique_ptr<DragInfo> info = ReadPastedImage(fromDrop, format, data);
	const VD_BaseImage* image = info != nullptr ? info->ImageAt(0) : nullptr;
	if (image == nullptr)
		return nullptr;
	auto copy = std::make_unique<VD_BaseImage>();
	copy->CopyFrom(const_cast<VD_BaseImage&>(*image));
	return copy;
}

MainLayer::PastedImageReader& Reader()
{
	static MainLayer::PastedImageReader reader;
	return reader;
}

// The paste source kind is the application's: it keeps its value between pastes.
int32_t sPasteSource = 0;

VD_Message* Prefs()
{
	VD_App* app = VD_App::Instance();
	return app != nullptr ? &app->GetPrefs() : nullptr;
}

bool PrefBool(const char* key, bool fallback)
{
	bool value = fallback;
	if (VD_Message* prefs = Prefs())
		(void)prefs->FindBool(key, value);
	return value;
}

VD_String PrefText(const char* key)
{
	VD_String text;
	if (VD_Message* prefs = Prefs())
		(void)prefs->FindString(key, text);
	return text;
}

VD_Path PrefPath(const char* key)
{
	VD_Path path;
	if (VD_Message* prefs = Prefs())
		(void)prefs->GetPath(key, path);
	return path;
}

// The user's short date, with nothing that reads as a folder separator.
VD_String ShortDate()
{
	const time_t now = time(nullptr);
	struct tm local {};
	char text[64] = {};
	if (localtime_r(&now, &local) == nullptr || strftime(text, sizeof(text), "%x", &local) == 0)
		return VD_String();
	VD_String date(text);
	(void)date.ReplaceChar('/', '-');
	return date;
}

// A typed name stays a file name: separators become "-" and leading dots go, so the file
// lands in the chosen folder.
VD_String SafeName(const VD_String& typed)
{
	std::string name(typed.Buffer());
	for (char& c : name) {
		if (c == '/' || c == '\\')
			c = '-';
	}
	const size_t first = name.find_first_not_of('.');
	name.erase(0, first == std::string::npos ? name.size() : first);
	return VD_String(name.c_str());
}

bool IsPng(const VD_String& name)
{
	return VD_Path(name.Buffer()).Extension().Equals("png");
}

// The folder exists afterwards (made when missing).
bool EnsureFolder(const VD_Path& folder)
{
	return folder.IsFolder() || (folder.CreateFolder(false, false) && folder.IsFolder());
}

VD_Path Child(const VD_Path& folder, const char* name)
{
	VD_Path path(folder);
	path.Append(name);
	return path;
}

const char* ResultMessage(int32_t result)
{
	switch (result) {
	case -4:
		return Localize("/Windows/MainLayer/PasteErrorNoImageData=Error: The image could not be "
		                "pasted because the required data was not found.");
	case -7:
	case -11:
		return Localize("/Windows/MainLayer/PasteErrorWriteFailed=Error: The image could not be "
		                "pasted because an error occurred writing the data to disk");
	case -9:
		return Localize("/Windows/MainLayer/PasteErrorReadFailed=Error: The image could not be "
		                "pasted because an error occurred reading the data");
	default:
		return Localize("/Windows/MainLayer/PasteErrorUnspecified=Error: The image could not be "
		                "pasted because an error occurred.");
	}
}

} // namespace

void MainLayer::SetPastedImageReader(PastedImageReader reader)
{
	Reader() = std::move(reader);
}

int32_t MainLayer::PasteSourceKind()
{
	return sPasteSource;
}

void MainLayer::PasteImage(VD_Message* message)
{
	if (fDoc == nullptr || Window() == nullptr || message == nullptr)
		return;
	int32_t source = 0;
	if (message->FindInt("clipboard", source))
		sPasteSource = source;
	int32_t result = 0;
	VD_Path path;
	if (message->GetPath("path", path)) {
		result = SavePastedImage(path, false, 0);
	} else {
		VD_String name;
		if (!PrefBool("PasteImageWithDefaultName", false) && !PrefText("ImagePasteSaveLocation").Equals("Prompt")) {
			const char* prompt = Localize("/Windows/MainLayer/WhatWouldYouLikeToNameThisImage=What "
			                              "would you like to name this image?");
			do {
				if (!VD_DoTextEntryAlert(Window(), prompt, name, false))
					return;
			} while (name.IsEmpty());
		}
		result = ChooseImageSaveLocation(name);
	}
	if (result != 0)
		(void)VD_QuickAlert(Window(), ResultMessage(result), VD_ALERT_WARNING);
}

int32_t MainLayer::ChooseImageSaveLocation(const VD_String& typedName)
{
	if (fDoc == nullptr || Window() == nullptr)
		return -4;
	VD_String name = SafeName(typedName);
	if (!name.IsEmpty() && IsPng(name))
		name = VD_Path(name.Buffer()).NameWithoutExtension();
	if (name.IsEmpty()) {
		name.Set(Localize("/Windows/MainLayer/Image=Image"));
		name.Append("_");
		name.Append(ShortDate().Buffer());
		if (fDoc->HasFilePath()) {
			name.Append("_");
			name.Append(SafeName(VD_String(fDoc->Name())).Buffer());
		}
	}

	const VD_String location = PrefText("ImagePasteSaveLocation");
	const VD_Path content = PrefPath("EditableFilesDir");
	const bool hasContent = !content.IsEmpty() && content.IsFolder();
	VD_Path folder;
	if (location.Equals("SharedResources") && hasContent) {
		const VD_Path shared = Child(content, "Shared Resources");
		if (EnsureFolder(shared))
			folder = shared;
	} else if (location.Equals("ProjectFolder") && fDoc->HasFilePath()
	    && VD_Path(fDoc->FilePath()).ParentFolder().IsFolder()) {
		const VD_Path project = VD_Path(fDoc->FilePath()).ParentFolder();
		const VD_Path images = Child(project, Localize("/Layers/KovoLayer/Images=Images"));
		folder = EnsureFolder(images) ? images : project;
	} else if (location.Equals("LibraryPastedImages") && hasContent) {
		const VD_Path library = Child(content, "Library");
		const VD_Path pasted
		    = Child(library, Localize("/Windows/MainLayer/PastedImages=Pasted Images"));
		const bool created = !pasted.Exists();
		if (EnsureFolder(library) && EnsureFolder(pasted)) {
			folder = pasted;
			// The panel shows the new folder among the Library's.
			if (created)
				_TellLibraryOfFolder(library);
		}
	} else if (location.Equals("CustomFolder")) {
		const VD_Path custom = PrefPath("PastedImagesFolderPath");
		if (!custom.IsEmpty() && custom.IsFolder())
			folder = custom;
	}

	if (folder.IsEmpty() || location.IsEmpty() || location.Equals("Prompt")) {
		VD_String proposed(name);
		if (!IsPng(proposed))
			proposed.Append(".png");
		SaveFile(Window(), Localize("/Windows/MainLayer/SaveImageWhere=Save image where?"), this,
		    kPasteImageCommand, proposed.Buffer(), nullptr);
		return 0;
	}

	VD_Path file = Child(folder, VD_String(name, ".png").Buffer());
	for (int32_t counter = 2; file.Exists(); counter++)
		file = Child(folder, VD_String("%s_%d.png", name.Buffer(), counter).Buffer());
	return SavePastedImage(file, location.Equals("LibraryPastedImages"), sPasteSource);
}

int32_t MainLayer::SavePastedImage(const VD_Path& path, bool tellLibrary, int32_t source)
{
	if (fDoc == nullptr || Window() == nullptr)
		return -4;
	if (path.IsEmpty())
		return -3;
	std::unique_ptr<VD_BaseImage> image
	    = Reader() ? Reader()(source) : ReadClipboardImage(source);
	// Nothing readable is a failure the user hears of, not a silent success.
	if (image == nullptr)
		return -9;
	if (SaveImageFile(path.Buffer(), image.get()) != 0)
		return -7;
	VD_Message import(kImportImage);
	import.Set("path", path.Buffer());
	Window()->HandleMessage(&import);
	if (tellLibrary)
		_TellLibraryOfFolder(path.ParentFolder());
	return 0;
}
