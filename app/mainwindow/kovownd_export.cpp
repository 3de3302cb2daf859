// The export commands of the main window: older versions, scene files, the soundtrack, the
// skeleton, FBX on a worker, and the choice of styles to export.
#include "mainwindow/kovownd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "dialogs/export/exportsettingsdlog.h"
#include "export/animwnd.h"
#include "export/exporterwnd.h"
#include "export/exportqueueworker.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "export/batchexportwnd.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_widgets/controls/vd_spinnerwnd.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "mainwindow/exportprocess.h"
#include "mainwindow/kovownd_exports_p.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t kOlderTextKind = 20;
constexpr int32_t kExportFbx = 3131;
constexpr int32_t kExportSpine = 3132;
constexpr int32_t kExportObj = 3133;
constexpr int32_t kExportPov = 3134;
constexpr int32_t kExportSoundtrack = 3135;
constexpr int32_t kExportSvg = 3136;
constexpr int32_t kFbxFinished = 1503;
// The layers' export pass that writes a skeleton in the Spine format.
constexpr int32_t kSpinePass = 4;

struct ExportRule {
	int32_t code;
	const char* extension;
	const char* error;
};
constexpr ExportRule kExportRules[] = {
    {kExportFbx, ".fbx", "/Windows/Main/ErrorExportingFBX=Error exporting FBX"},
    {kExportSpine, ".anim", "/Windows/Main/ErrorExportingSpine=Error exporting Spine"},
    {kExportObj, ".obj", "/Windows/Main/ErrorExportingOBJ=Error exporting OBJ"},
    {kExportPov, ".pov", "/Windows/Main/ErrorExportingPOV=Error exporting POV"},
    {kExportSoundtrack, ".wav",
        "/Windows/Main/ErrorExportingSoundtrack=Error exporting the soundtrack"},
    {kExportSvg, ".svg", "/Windows/Main/ErrorExportingSVG=Error exporting SVG"},
};

const ExportRule* RuleOf(int32_t code)
{
	for (const ExportRule& rule : kExportRules) {
		if (rule.code == code)
			return &rule;
	}
	return nullptr;
}

// The save dialog of an export: the document's name stem with the extension, in its folder.
void AskExportPath(KovoWnd& window, int32_t code, const KovoDoc& document, const char* extension)
{
	VD_String name = DocumentNameStem(document);
	name.Append(extension);
	SaveFile(&window, Localize("/Windows/Main/SaveAs=Save As"), &window, code, name.Buffer(),
	    DocumentFolder(document).Buffer());
}

// What a stream export writes into its file.
struct StreamExport {
	KovoDoc* document;
	int32_t sceneKind;
	KovoLayer* layer;
};

int32_t WriteStreamExport(const char* path, void* context)
{
	const auto& job = *static_cast<const StreamExport*>(context);
	VD_FileStream stream;
	if (stream.Open(path, "w+") != 0)
		return -1;
	if (job.layer != nullptr) {
		VD_Message options;
		job.layer->ExportPass(stream, kSpinePass, options);
	} else {
		job.document->ExportScene(stream, job.sceneKind, nullptr);
	}
	return stream.Finish() ? 0 : -1;
}

// ---- FBX on a worker ----

// The one FBX export that may run: the worker owns the copy of the document, made on the
// interface thread before it starts, and never sees the live one.
// The file can be written at the path: an existing regular file we may write, or a new name in
// a folder we may write into. Nothing is created by asking.
bool CanWriteWithoutCreating(const VD_Path& path)
{
	if (path.IsEmpty())
		return false;
	struct stat info {};
	if (stat(path.Buffer(), &info) == 0)
		return !S_ISDIR(info.st_mode) && access(path.Buffer(), W_OK) == 0;
	const VD_Path folder = path.ParentFolder();
	const char* where = folder.IsEmpty() ? "." : folder.Buffer();
	return stat(where, &info) == 0 && S_ISDIR(info.st_mode) && access(where, W_OK | X_OK) == 0;
}

// Why CanWriteWithoutCreating answered false, in a few words for a message naming the file.
std::string WriteRefusalReason(const VD_Path& path)
{
	if (path.IsEmpty())
		return "no file name was given";
	struct stat info {};
	if (stat(path.Buffer(), &info) == 0) {
		if (S_ISDIR(info.st_mode))
			return "it is a folder";
		errno = 0;
		return access(path.Buffer(), W_OK) == 0 ? "it could not be written" : std::strerror(errno);
	}
	const VD_Path folder = path.ParentFolder();
	const char* where = folder.IsEmpty() ? "." : folder.Buffer();
	if (stat(where, &info) != 0 || !S_ISDIR(info.st_mode))
		return std::string("the folder ") + where + " does not exist";
	errno = 0;
	return access(where, W_OK | X_OK) == 0 ? "it could not be written"
	                                       : std::string("the folder ") + where + ": "
	        + std::strerror(errno);
}

// The export's failure over the window: the message, then the file and why.
void WarnFbxFailed(KovoWnd& window, const VD_Path& path, const std::string& reason)
{
	const VD_String informative("%s\n%s", path.Buffer(), reason.c_str());
	WarnOver(window, Localize(RuleOf(kExportFbx)->error), informative.Buffer());
}

struct FbxJob {
	KovoWnd* window = nullptr;
	std::unique_ptr<KovoDoc> copy;
	VD_Path output;
};

std::mutex& FbxLock()
{
	static std::mutex lock;
	return lock;
}

std::unique_ptr<FbxJob>& FbxRecord()
{
	static std::unique_ptr<FbxJob> job;
	return job;
}

void FbxExportWorker(void*)
{
	std::unique_ptr<FbxJob> job;
	{
		std::lock_guard<std::mutex> guard(FbxLock());
		job = std::move(FbxRecord());
	}
	if (job == nullptr)
		return;
	auto finished = std::make_unique<VD_Message>(kFbxFinished);
	bool written = false;
	std::string reason;
	if (!CanWriteWithoutCreating(job->output)) {
		reason = WriteRefusalReason(job->output);
	} else {
		struct stat before {};
		const bool existed = stat(job->output.Buffer(), &before) == 0;
		// The scene's textures go to a private folder of the library's own, which it removes
		// again; the image lists are the library's too.
		VD_Message options;
		options.Set("path", job->output.Buffer());
		options.Set("htmlFolderPath", job->output.ParentFolder().Buffer());
		options.Set("scaleImages", "TRUE");
		job->copy->BakeAllActions();
		VD_MemStream unused;
		job->copy->ExportScene(unused, KovoDoc::kExportFBX, &options);
		struct stat after {};
		written = stat(job->output.Buffer(), &after) == 0 && S_ISREG(after.st_mode) && after.st_size > 0
		    && (!existed || after.st_mtim.tv_sec != before.st_mtim.tv_sec
		        || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || after.st_size != before.st_size);
		if (!written) {
			const char* why = nullptr;
			reason = options.FindString(KovoDoc::kExportWriteErrorKey, why) && why != nullptr
			    ? why
			    : "nothing was written";
		}
		// A file the failed export began is not left behind.
		if (!written && !existed)
			(void)std::remove(job->output.Buffer());
	}
	finished->Set("written", written);
	finished->Set("path", job->output.Buffer());
	finished->Set("reason", reason.c_str());
	job->copy.reset();
	(void)VD_Wnd::PostUserMessage(job->window, std::move(finished), true);
}

} // namespace

// #pragma mark - Shared helpers

VD_String DocumentNameStem(const KovoDoc& document)
{
	const std::string name(document.Name());
	const size_t dot = name.rfind('.');
	return VD_String(dot == std::string::npos ? name.c_str() : name.substr(0, dot).c_str());
}

VD_Path DocumentFolder(const KovoDoc& document)
{
	return document.HasFilePath() ? VD_Path(document.FilePath()).ParentFolder() : VD_Path();
}

void WarnOver(KovoWnd& window, const char* message, const char* informative, const char* detail)
{
	(void)VD_Alert(&window, VD_ALERT_WARNING, message, informative, detail,
	    Localize("/Strings/OK=OK"));
}

bool FrameRendersOrWarn(KovoWnd& window, const KovoDoc& document, int32_t width, int32_t height)
{
	if (FrameWithinRenderBudget(width, height))
		return true;
	const char* name = document.HasFilePath() ? document.FilePath() : document.Name();
	WarnOver(window, Localize("/Windows/Main/FrameTooLarge=The document cannot be rendered."),
	    FrameTooLargeMessage(name, width, height).Buffer());
	return false;
}

VD_Path ExportPathWithKind(const char* path, int32_t kind)
{
	const VD_Path given(path != nullptr ? path : "");
	const VD_String wanted = DocumentKindExtension(kind, false);
	VD_String extension = given.Extension();
	extension.ToLower();
	if (given.IsEmpty() || wanted.IsEmpty() || extension.Equals(wanted.Buffer()))
		return given;
	VD_Path named = given.ParentFolder();
	VD_String name = extension.IsEmpty() ? given.FileName() : given.NameWithoutExtension();
	name.Append(".");
	name.Append(wanted.Buffer());
	named.Append(name);
	return named;
}

bool ExportRefusedInUse(KovoWnd& window, const VD_Path& target)
{
	if (window.IndexOfDocumentPath(target.Buffer()) < 0)
		return false;
	VD_String named("\"");
	named.Append(target.FileName().Buffer());
	named.Append("\"");
	const VD_String informative(Localize("/Windows/Main/TheDocumentIsInUse=An existing document "
	                                     "named %s is currently open."),
	    named.Buffer());
	WarnOver(window,
	    Localize("/Windows/Main/ThisDocumentCouldNotBeSaved=This document could not be saved!"),
	    informative.Buffer(),
	    Localize("/Windows/Main/CloseOpenDocOrTryDifferentName=Close the open document or choose "
	             "a different name and try again."));
	return true;
}

void WarnExportNotWritten(KovoWnd& window, const VD_Path& target)
{
	const VD_String informative(
	    Localize("/Windows/Main/ExportNotWritten=%s could not be written. Any file of that name "
	             "was left as it was."),
	    target.FileName().Buffer());
	WarnOver(window,
	    Localize("/Windows/Main/ThisDocumentCouldNotBeSaved=This document could not be saved!"),
	    informative.Buffer());
}

// #pragma mark - Commands

void KovoWnd::_ExportOlderVersion(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	const bool version9 = message->fWhat == 3119;
	if (!message->HasKey("path")) {
		const VD_Path base(document->HasFilePath() ? document->FilePath() : document->Name());
		const VD_Path proposed = ExportPathWithKind(base.Buffer(), kOlderTextKind);
		VD_Path name = proposed.FileName();
		if (name.IsEmpty())
			name = proposed;
		SaveFile(this,
		    version9 ? Localize("/Windows/Main/ExportAsVersion9File=Export As Version 9 File")
		             : Localize("/Windows/Main/ExportAsVersion10File=Export As Version 10 File"),
		    this, message->fWhat, name.Buffer(), proposed.ParentFolder().Buffer());
		return;
	}
	// The open-document test looks at the file that would be written, extension and all.
	const VD_Path target = ExportPathWithKind(message->GetString("path").Buffer(), kOlderTextKind);
	if (ExportRefusedInUse(*this, target))
		return;
	const int32_t version = version9 ? 37 : 46;
	if (document->WriteExportCopy(target.Buffer(), kOlderTextKind, CreditText().Buffer(), version)
	    != 0)
		WarnExportNotWritten(*this, target);
}

void KovoWnd::_ExportFile(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	const ExportRule* rule = RuleOf(message->fWhat);
	if (document == nullptr || rule == nullptr)
		return;
	KovoLayer* layer = nullptr;
	if (rule->code == kExportSpine) {
		layer = document->CurrentLayer();
		if (layer == nullptr || !layer->IsBoneType())
			return;
	}
	if (!message->HasKey("path")) {
		AskExportPath(*this, rule->code, *document, rule->extension);
		return;
	}
	const VD_Path target(message->GetString("path"));
	bool written = false;
	if (rule->code == kExportSoundtrack) {
		written = !target.IsEmpty()
		    && document->MixdownSoundtrack(target.Buffer(), document->StartFrame(),
		        document->EffectiveEndFrame(), 0, KovoDoc::kSoundtrackSampleRate);
	} else {
		StreamExport job {document, 0, layer};
		if (rule->code == kExportObj)
			job.sceneKind = KovoDoc::kExportOBJ;
		else if (rule->code == kExportPov)
			job.sceneKind = KovoDoc::kExportPOVRay;
		else
			job.sceneKind = KovoDoc::kExportSVG;
		// The OBJ names its material file after the file its stream writes, so it is written
		// at the target itself (the stream replaces an existing file only once it is whole).
		if (rule->code == kExportObj)
			written = !target.IsEmpty() && WriteStreamExport(target.Buffer(), &job) == 0;
		else
			written = KovoDoc::WriteFileBeside(target.Buffer(), &WriteStreamExport, &job) == 0;
	}
	if (!written)
		WarnOver(*this, Localize(rule->error));
}

void KovoWnd::_ExportFbx(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	if (fFbxBusy != nullptr || document == nullptr)
		return;
	if (!message->HasKey("path")) {
		AskExportPath(*this, kExportFbx, *document, ".fbx");
		return;
	}
	const VD_Path output(message->GetString("path"));
	if (output.IsEmpty() || !CanWriteWithoutCreating(output)) {
		WarnFbxFailed(*this, output, WriteRefusalReason(output));
		return;
	}
	auto job = std::make_unique<FbxJob>();
	job->window = this;
	job->output = output;
	{
		const DocumentCopyScope copying;
		job->copy = std::make_unique<KovoDoc>(document, true);
	}
	job->copy->SetName(document->Name());
	job->copy->ResetLayerState();

	auto* busy = new VD_SpinnerWnd(Localize("/Windows/Main/ExportFBX=Export FBX"),
	    Localize("/Windows/Main/Exporting=Exporting..."), this, 2);
	fFbxBusy = busy;
	busy->Show();
	{
		std::lock_guard<std::mutex> guard(FbxLock());
		FbxRecord() = std::move(job);
	}
	if (StartThread(&FbxExportWorker, nullptr, kThreadPriorityNormal) == nullptr) {
		{
			std::lock_guard<std::mutex> guard(FbxLock());
			FbxRecord().reset();
		}
		_FbxExportFinished(nullptr);
		WarnFbxFailed(*this, output, "the export could not be started");
	}
}

void KovoWnd::_FbxExportFinished(VD_Message* message)
{
	VD_Wnd* busy = fFbxBusy;
	fFbxBusy = nullptr;
	if (busy != nullptr)
		busy->Close();
	if (message != nullptr && !message->GetBool("written")) {
		WarnFbxFailed(*this, VD_Path(message->GetString("path").Buffer()),
		    message->GetString("reason").Buffer());
	}
}

void KovoWnd::_ExportStylesCommand(VD_Message* message)
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr) {
		Beep(0);
		return;
	}
	if (!message->HasKey("path")) {
		ExportStylesDocument(document, "", false, false);
		return;
	}
	const int32_t choice = VD_Alert(this, VD_ALERT_QUESTION,
	    Localize("/Windows/Main/ExportWhichStyles=Which styles would you like to export to a file?"),
	    Localize("/Windows/Main/YouCanExportAllOrSome=You can export all styles from the current "
	             "project or only the styles used by the layers currently selected."),
	    nullptr, Localize("/Windows/Main/ExportAll=Export All"),
	    Localize("/Windows/Main/ExportSelected=Export Selected Only"),
	    Localize("/Strings/Cancel=Cancel"));
	if (choice != 0 && choice != 1)
		return;
	ExportStylesDocument(document, message->GetString("path").Buffer(), choice == 1, choice == 0);
}

// #pragma mark - Exports in other processes

namespace {

void WarnNotStarted(KovoWnd& window)
{
	WarnOver(window,
	    Localize("/Windows/Main/ExportNotStarted=The export could not be started."),
	    Localize("/Windows/Main/ExportNotStarted2=The program could not be started again for "
	             "it."));
}

} // namespace

void KovoWnd::_ExportAnimation()
{
	SendMessage(kStopPlayback);
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	ExportSettings settings;
	settings.Reset();
	if (fExportSettings != nullptr)
		settings.Assign(fExportSettings->DefaultOptions());
	settings.startFrame = document->StartFrame();
	settings.endFrame = document->EffectiveEndFrame();
	{
		ExportSettingsDlog dialog(
		    std::vector<KovoDoc*> {document}, &settings, fExportSettings.get(), this, true);
		dialog.SetTitle(Localize("/Dialogs/ExportAnimation/Title=Export Animation"));
		if (dialog.DoModal() != VD_Dialog::MSG_OK)
			return;
	}
	const ExportOutputSize size = ExportQueueOutputSize(
	    settings.outputFormat, settings.halfSize, document->Width(), document->Height());
	if (!FrameRendersOrWarn(*this, *document, size.documentWidth, size.documentHeight))
		return;
	document->SetExportEntry(ExportSettingsEntry(settings));
	if (!settings.overwriteExistingFiles && OutputFilesExist(settings))
		settings.savePath = UniqueOutputPath(settings);
	if (fExportSettings != nullptr && document->HasFilePath()) {
		fExportSettings->SetEntry(document->FilePath(), document->ExportEntry());
		fExportSettings->Write();
	}
	if (AppPrefs().launchExporterInSameProcessAsApp) {
		auto owned = std::make_unique<ExportSettings>(settings);
		const VD_Rect frame
		    = AnimWnd::FrameInWorkArea(document->Width(), document->Height(), ScreenWorkArea());
		// The window shows itself and deletes itself when it closes (kept only while it lives).
		auto* window = new AnimWnd(frame, *document, std::move(owned), this, true, false);
		const std::vector<AnimWnd*>& live = AnimWnd::LiveWindows();
		if (std::find(live.begin(), live.end(), window) != live.end())
			fExportWindows.push_back(window);
		return;
	}
	VD_App* app = VD_App::Instance();
	if (!ExportInSeparateProcess(*document, settings, app != nullptr ? &app->GetPrefs() : nullptr))
		WarnNotStarted(*this);
}

void KovoWnd::_ExportWithPreviousSettings()
{
	KovoDoc* document = fCurrentDocument;
	if (document == nullptr)
		return;
	const ExportSettingsEntry& entry = document->ExportEntry();
	if (!entry.valid)
		return;
	ExportSettings settings(entry.settings);
	const ExportOutputSize size = ExportQueueOutputSize(
	    settings.outputFormat, settings.halfSize, document->Width(), document->Height());
	if (!FrameRendersOrWarn(*this, *document, size.documentWidth, size.documentHeight))
		return;
	if (OutputFilesExist(settings)) {
		if (settings.overwriteExistingFiles)
			(void)DeleteOutputFiles(settings);
		else
			settings.savePath = UniqueOutputPath(settings);
	}
	VD_App* app = VD_App::Instance();
	if (!ExportInSeparateProcess(*document, settings, app != nullptr ? &app->GetPrefs() : nullptr))
		WarnNotStarted(*this);
}

void KovoWnd::_StartExportTool(VD_Message* message)
{
	SendMessage(kStopPlayback);
	if (AppPrefs().launchExporterInSameProcessAsApp && message->fWhat == 3139) {
		// The exporter in this process comes with its window.
		if (fExporterWnd == nullptr) {
			const VD_Rect area = ScreenWorkArea();
			const int32_t left = area.Width() / 2 - 200;
			const int32_t top = area.Height() / 2 - 150;
			fExporterWnd = new ExporterWnd(VD_Rect(left, top, left + 399, top + 299), this, false);
		}
		fExporterWnd->Show();
		KovoDoc* document = fCurrentDocument;
		if (document != nullptr && document->HasFilePath() && !document->IsModified()) {
			VD_StringList paths;
			paths.Append(document->FilePath());
			const bool locked = fExporterWnd->Lock(-1);
			fExporterWnd->DropPaths(paths);
			if (locked)
				(void)fExporterWnd->Unlock();
		}
		return;
	}
	std::vector<VD_Path> paths;
	for (const std::unique_ptr<KovoDoc>& document : fDocuments) {
		if (!document->IsModified() && document->HasFilePath())
			paths.emplace_back(document->FilePath());
	}
	// In this process the tool is a window of its own, which comes with the export windows.
	if (AppPrefs().launchExporterInSameProcessAsApp) {
		if (message->fWhat == 3805)
			(void)BatchExportWnd::OpenHosted(this, paths);
		return;
	}
	if (!LaunchExportTool(message->fWhat == 3805, paths))
		WarnNotStarted(*this);
}

void KovoWnd::_ExportToolWithPaths(VD_Message* message)
{
	std::vector<VD_Path> paths;
	if (const VD_Message* list = message->GetMessage("path")) {
		for (int32_t i = 0; i < list->CountKeys(); i++) {
			const VD_String value = list->GetString(list->GetKeyName(i));
			if (!value.IsEmpty())
				paths.emplace_back(value);
		}
	} else if (message->HasKey("path")) {
		const VD_String one = message->GetString("path");
		if (!one.IsEmpty())
			paths.emplace_back(one);
	} else if (fCurrentDocument != nullptr && fCurrentDocument->HasFilePath()) {
		paths.emplace_back(fCurrentDocument->FilePath());
	}
	if (paths.empty())
		return;
	if (!LaunchExportTool(message->fWhat == 3158, paths))
		WarnNotStarted(*this);
}
