// The main window's recent files, kept in the user preferences as "RecentFile1" to
// "RecentFile25", and the autosave file of the current document.
#include "mainwindow/kovownd.h"

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

VD_String RecentFileKey(int32_t number)
{
	return VD_String("RecentFile%d", number);
}

} // namespace

void KovoWnd::LoadRecentFiles()
{
	fRecentFiles.clear();
	fRecentAccess.clear();
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return;
	const VD_Message& prefs = app->GetPrefs();
	for (int32_t number = 1; number <= kMaxRecentFiles; number++) {
		VD_Path path;
		void* record = nullptr;
		if (!prefs.GetPath(RecentFileKey(number).Buffer(), path, &record))
			continue;
		std::unique_ptr<VD_SecureAccess> access(static_cast<VD_SecureAccess*>(record));
		if (!path.IsFile())
			continue;
		bool listed = false;
		for (const VD_Path& entry : fRecentFiles)
			listed = listed || entry.Equals(path);
		if (listed)
			continue;
		fRecentFiles.push_back(path);
		fRecentAccess.push_back(std::move(access));
	}
	SaveRecentFiles();
}

void KovoWnd::SaveRecentFiles()
{
	VD_App* app = VD_App::Instance();
	VD_Message* prefs = app != nullptr ? &app->GetPrefs() : nullptr;
	size_t index = 0;
	while (index < fRecentFiles.size()) {
		const VD_Path& path = fRecentFiles[index];
		if (path.IsEmpty() || !path.IsFile()) {
			fRecentFiles.erase(fRecentFiles.begin() + static_cast<std::ptrdiff_t>(index));
			fRecentAccess.erase(fRecentAccess.begin() + static_cast<std::ptrdiff_t>(index));
			continue;
		}
		if (prefs != nullptr)
			prefs->Set(RecentFileKey(static_cast<int32_t>(index) + 1).Buffer(), path.Buffer());
		fRecentAccess[index].reset();
		index++;
	}
	if (prefs == nullptr)
		return;
	for (int32_t number = static_cast<int32_t>(fRecentFiles.size()) + 1;
	     number <= kMaxRecentFiles; number++) {
		const VD_String key = RecentFileKey(number);
		prefs->Remove(key.Buffer());
		VD_String companion(key);
		companion.Append("_sec");
		prefs->Remove(companion.Buffer());
	}
	if (fMainLayer != nullptr)
		fMainLayer->UpdateRecentFilesMenu();
}

void KovoWnd::AddRecentFile(const char* path)
{
	if (path == nullptr || !VD_Path(path).IsFile())
		return;
	std::unique_ptr<VD_SecureAccess> record;
	for (size_t i = 0; i < fRecentFiles.size(); i++) {
		if (fRecentFiles[i].Equals(path)) {
			record = std::move(fRecentAccess[i]);
			fRecentFiles.erase(fRecentFiles.begin() + static_cast<std::ptrdiff_t>(i));
			fRecentAccess.erase(fRecentAccess.begin() + static_cast<std::ptrdiff_t>(i));
			break;
		}
	}
	if (fRecentFiles.size() > kMaxRecentFiles - 1) {
		fRecentFiles.resize(kMaxRecentFiles - 1);
		fRecentAccess.resize(kMaxRecentFiles - 1);
	}
	fRecentFiles.insert(fRecentFiles.begin(), VD_Path(path));
	fRecentAccess.insert(fRecentAccess.begin(), std::move(record));
	SaveRecentFiles();
}

void KovoWnd::AutosavePath()
{
	fAutosaveFile = _AutosavePathOf(fCurrentDocument);
}

VD_Path KovoWnd::_AutosavePathOf(const KovoDoc* document) const
{
	VD_Path path = fAutosaveFolder;
	VD_String name("Autosave");
	if (document != nullptr) {
		VD_String base(document->Name());
		const int32_t dot = base.FindLast(".");
		if (dot >= 0)
			base = base.Left(dot);
		name.Append("_");
		name.Append(base.Buffer());
		name.Append("_");
		name.Append(document->DocUUID());
	} else {
		name.Append(VD_String("%d", fCurrentIndex + 1).Buffer());
	}
	const int32_t preferred = AppPrefs().documentFileFormat;
	const bool current = preferred == 1 || preferred == 3 || preferred == 10 || preferred == 12;
	// The older text format's kind, for every kind that is not one of the four above.
	constexpr int32_t kLegacyKind = 20;
	name.Append(DocumentKindExtension(current ? preferred : kLegacyKind, true).Buffer());
	if (path.IsEmpty())
		return VD_Path();
	path.Append(name.Buffer());
	return path;
}
