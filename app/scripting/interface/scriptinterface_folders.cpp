// The folders scripts find their resources and the user's files in, and folder listings.
#include "scripting/interface/scriptinterface.h"

#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "scripting/scripthost.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_userprefs.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

struct ScriptFolderTexts {
	VD_String appDir;
	VD_String secondAppDir;
	VD_String userAppDir;
	VD_String userContentDir;
	VD_String exporterPath;
	VD_String userPrefsDir;
	VD_String userPrefsFile;
	// The name GetNextFile gave last; the listing's own buffer ends with the listing.
	VD_String nextFile;
};

// Kept for the program's life: scripts may hold the last answer after their call.
ScriptFolderTexts& FolderTexts()
{
	static ScriptFolderTexts* sTexts = new ScriptFolderTexts;
	return *sTexts;
}

} // namespace

const char* ScriptInterface::AppDir(bool second)
{
	ScriptFolderTexts& texts = FolderTexts();
	VD_String& wanted = second ? texts.secondAppDir : texts.appDir;
	if (wanted.IsEmpty()) {
		if (std::unique_ptr<VD_PathList> folders
		    = CurrentScriptHost().SupportFolders(nullptr, "Vantor")) {
			texts.appDir = folders->StringAt(0);
			if (folders->Count() > 1)
				texts.secondAppDir = folders->StringAt(1);
		}
	}
	return wanted.Buffer();
}

void ScriptInterface::ForgetAppDirs()
{
	FolderTexts().appDir = VD_String();
	FolderTexts().secondAppDir = VD_String();
}

const char* ScriptInterface::UserAppDir()
{
	VD_String& text = FolderTexts().userAppDir;
	text = CurrentScriptHost().UserContentFolder(nullptr);
	return text.Buffer();
}

const char* ScriptInterface::UserContentDir()
{
	VD_String& text = FolderTexts().userContentDir;
	text = KovoModelState::Instance().editableFilesDir;
	return text.Buffer();
}

const char* ScriptInterface::ExporterPath()
{
	VD_String& text = FolderTexts().exporterPath;
	text = GetApplicationPath();
	return text.Buffer();
}

const char* ScriptInterface::UserPrefsDir()
{
	VD_String& text = FolderTexts().userPrefsDir;
	text = Kovo::UserPrefsDir();
	return text.Buffer();
}

const char* ScriptInterface::UserPrefsFile()
{
	VD_String& text = FolderTexts().userPrefsFile;
	VD_App* app = VD_App::Instance();
	text = app != nullptr ? VD_String(app->UserPrefsFile()) : VD_String();
	return text.Buffer();
}

void ScriptInterface::BeginFileListing(const char* folder, bool includeHidden)
{
	fileListing.reset();
	// A layer script lists only inside its document's roots.
	if (!ScriptMayReach(folder != nullptr ? folder : ""))
		return;
	fileListing = std::make_unique<VD_DirIterator>(folder != nullptr ? folder : "", includeHidden);
}

const char* ScriptInterface::GetNextFile()
{
	if (!fileListing)
		return nullptr;
	const char* name = fileListing->Next();
	if (name == nullptr || name[0] == '\0') {
		fileListing.reset();
		return nullptr;
	}
	VD_String& text = FolderTexts().nextFile;
	text = name;
	return text.Buffer();
}
