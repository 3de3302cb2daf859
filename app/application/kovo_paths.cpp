// Where the program is installed and where its content lives.
#include "application/kovo.h"

#include <memory>

#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// The document kinds the open chooser offers, in its order.
constexpr int32_t kOpenDialogKinds[] = {1, 3, 10, 12, 20, 33, 43, 7, 4, 13};

} // namespace

std::unique_ptr<VD_PathList> Kovo::ResourceFolders(const char* name, const char* edition)
{
	return ResourceFoldersIn(SupportFolder(), name, edition, true);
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
