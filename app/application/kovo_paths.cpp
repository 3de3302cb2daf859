// Where the program is installed and where its content lives.
#include "application/kovo.h"

#include <memory>

#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_media/media/vd_imagefiles.h"

namespace {

// The document kinds the open chooser offers, in its order.
constexpr int32_t kOpenDialogKinds[] = {1, 3, 10, 12, 20, 33, 43, 7, 4, 13};

} // namespace

std::unique_ptr<VD_PathList> Kovo::ResourceFolders(const char* name, const char* edition)
{
	return ResourceFoldersIn(SupportFolder(), name, edition);
}

std::unique_ptr<VD_PathList> Kovo::ResourceFoldersIn(
    const VD_Path& supportFolder, const char* name, const char* edition)
{
	const bool hasName = name != nullptr && name[0] != '\0';
	const bool hasEdition = edition != nullptr && edition[0] != '\0';
	VD_Path first = supportFolder;
	VD_Path second;
	if (hasName && (VD_String(name).Equals("Scripts") || VD_String(name).Equals("Tools"))) {
		first.Append(name);
	} else {
		first.Append("Common");
		if (hasName)
			first.Append(name);
		if (hasEdition) {
			second = supportFolder;
			second.Append(edition);
			if (hasName)
				second.Append(name);
		}
	}
	// The edition's folder alone is no answer: the common one must be there.
	if (!first.IsFolder())
		return nullptr;
	auto folders = std::make_unique<VD_PathList>();
	folders->Append(first.Buffer());
	if (!second.IsEmpty() && second.IsFolder())
		folders->Append(second.Buffer());
	return folders;
}

VD_Path Kovo::FactoryLibraryFolder()
{
	std::unique_ptr<VD_PathList> folders = ResourceFolders("Library", nullptr);
	return folders != nullptr && folders->Count() > 0 ? VD_Path(folders->StringAt(0)) : VD_Path();
}

VD_Path Kovo::UserLibraryFolder() const
{
	return UserContentPath("Library");
}

bool Is64BitWindows()
{
	return false;
}

VD_Path Find32BitInstallPath()
{
	// There is no 32-bit installation on this system: the formats that need it are not offered.
	return VD_Path();
}

bool Has32BitInstall()
{
	static const bool sHas = !Find32BitInstallPath().IsEmpty();
	return sHas;
}

bool OpenIn32BitInstall(const char* documentPath)
{
	(void)documentPath;
	return false;
}

VD_String OpenDialogPattern()
{
	VD_String pattern = ImageFileFilter();
	pattern.Append(";*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif");
	pattern.Append(";*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma");
	for (const int32_t kind : kOpenDialogKinds) {
		pattern.Append(";");
		pattern.Append(DocumentKindPattern(kind));
	}
	pattern.Append(";*.obj;*.qf3;*.qfz");
	pattern.Append(";*.ai;*.eps;*.svg");
	return pattern;
}
