// Opening files in the main window: every kind of file the program takes goes through OpenFile,
// which decides by extension and MIME type what it is.
#include "mainwindow/kovownd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "developer/markerfiles.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/documentviewstate.h"
#include "mainwindow/exportprocess.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/movies/vd_moviereader.h"
#include "vd_media/media/vd_unloadablemedia.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// The first key frame of the effects an image or movie layer starts with: thirtieths and
// sixtieths of the layer's height, as 32-bit floats.
constexpr float kShadowOffset = 1.0f / 30.0f;
constexpr float kShadowBlur = 1.0f / 60.0f;
constexpr float kShadingOffset = 1.0f / 30.0f;
constexpr float kShadingBlur = 1.0f / 15.0f;
// The delay before a script opened as a file runs on its new document.
constexpr float kScriptDelaySeconds = 2.0f;

// A warning over the main window with the one OK button.
void Warn(VD_Wnd* window, const char* message, const char* informative, const char* detail)
{
	(void)VD_Alert(window, VD_ALERT_WARNING, message, informative, detail);
}

// A failed open names the file above the reason, as every open failure does: of several files
// opened at once, the person can tell which one failed.
void WarnFileFailed(VD_Wnd* window, const char* message, const VD_Path& path,
    const char* informative, const char* detail)
{
	const VD_String text("%s\n%s", path.Buffer(), informative != nullptr ? informative : "");
	Warn(window, message, text.Buffer(), detail != nullptr && detail[0] != '\0' ? detail : nullptr);
}

// The file can be opened by path: long enough, absolute, a regular file, readable. Opened
// without blocking: a FIFO named like a document would otherwise hold the interface thread.
// reason, when given, says why not.
bool IsReadableFile(const VD_Path& path, VD_String* reason = nullptr)
{
	const auto fail = [reason](const char* why) {
		if (reason != nullptr)
			reason->Set(why);
		return false;
	};
	if (path.Length() < 3 || path.IsRelative())
		return fail(Localize("/Windows/Main/NotAFullPath=The path is not a full path."));
	if (path.IsFolder())
		return fail(Localize("/Windows/Main/IsAFolder=It is a folder."));
	if (!path.IsFile())
		return fail(Localize("/Windows/Main/FileNotFound=There is no such file."));
	errno = 0;
	FILE* file = OpenRegularFileForReading(path.Buffer());
	if (file == nullptr) {
		if (reason != nullptr)
			*reason = FileOpenFailureReason(path.Buffer(), errno);
		return false;
	}
	std::fclose(file);
	return true;
}

bool IsExportProfile(const VD_String& extension)
{
	return extension.Equals("kovoexport") || extension.Equals("zeltoexport");
}

// Every layer identifier of the tree, the root and nested layers included, sorted; whether
// two neighbours are equal and not empty.
bool HasDuplicateLayerIDs(const KovoDoc& document)
{
	VD_StringList ids;
	document.AppendLayerUUIDs(document.Root(), ids);
	std::vector<std::string> sorted;
	for (int32_t i = 0; i < ids.Count(); i++)
		sorted.emplace_back(ids.StringAt(i));
	std::sort(sorted.begin(), sorted.end());
	for (size_t i = 1; i < sorted.size(); i++) {
		if (!sorted[i].empty() && sorted[i] == sorted[i - 1])
			return true;
	}
	return false;
}

} // namespace

VD_Path& KovoWnd::PendingScriptPath()
{
	static VD_Path sPath;
	return sPath;
}

void KovoWnd::OpenFile(const char* path, bool asTemplate)
{
	if (path == nullptr || path[0] == '\0')
		return;
	// The path as given: a shortcut to an open document opens a second copy.
	if (!asTemplate) {
		const int32_t open = IndexOfDocumentPath(path);
		if (open >= 0) {
			SetCurrentDocument(open, false);
			return;
		}
	}
	VD_Path working(path);
	working.ToSlashes();
	if (working.Extension().Equals("lnk"))
		working = working.ResolveShortcut();
	const VD_String extension = working.Extension();

	if (IsExportProfile(extension)) {
		if (!LaunchExportTool(false, {working})
		    && !_GatherOpenFailure(working.Buffer(),
		        Localize("/Windows/Main/CantOpenFile1=Could not open file.")))
			Warn(this, Localize("/Windows/Main/CantOpenFile1=Could not open file."),
			    working.Buffer(), nullptr);
		return;
	}
	if (IsStyleExtension(working.Buffer())) {
		ImportStylesFromFile(working.Buffer(), true);
		return;
	}
	if (CountDocuments() >= kMaxDocuments) {
		if (_GatherOpenFailure(working.Buffer(), "", true))
			return;
		const VD_String name = working.FileName();
		Warn(this,
		    VD_String(Localize("/Windows/Main/CouldNotOpenDocument=The document %s could not be "
		                       "opened"),
		        name.Buffer())
		        .Buffer(),
		    Localize("/Windows/Main/MaximumDocumentsOpen=The maximum number of supported "
		             "documents are open."),
		    nullptr);
		return;
	}
	AppPreferences& prefs = AppPrefs();
	// A hand-over of many older documents tells of the conversion once.
	if (prefs.showDocumentConversionAlert && !asTemplate && !fConversionToldInHandOver
	    && ExtensionIsLegacyFormat(working.Buffer())
	    && DocumentKindIsJsonFormat(prefs.documentFileFormat)
	    && !IsFileFormatSelectionModeEnabled()) {
		fConversionToldInHandOver = fOpenFailures != nullptr;
		VD_AlertInfo info;
		info.fKind = VD_ALERT_WARNING;
		info.fMessage.Set(
		    Localize("/Windows/Main/KovoDocumentConversion=Kovo Document Conversion"));
		info.fInformativeText = VD_String(
		    Localize("/Windows/Main/OpeningDocumentWillConvertIt=Opening '%s' will convert it to "
		             "the new document file format. Conversion will allow the use of new "
		             "features and reduces the size of documents."),
		    working.FileName().Buffer());
		info.fButton1.Set(Localize("/Strings/OK=OK"));
		info.fCheckBoxText.Set(Localize(
		    "/Windows/Main/DontNotShowThisMessageAgain=Do not show this message again"));
		(void)VD_DoAlert(nullptr, info);
		if (info.fCheckBoxState)
			prefs.showDocumentConversionAlert = false;
	}

	KovoDoc* previous = fCurrentDocument;
	_LeaveCurrentDocument();
	for (size_t i = 0; i < fRecentFiles.size(); i++) {
		if (fRecentFiles[i].Equals(working.Buffer()) && fRecentAccess[i] != nullptr)
			(void)fRecentAccess[i]->AddUser();
	}
	VD_String reason;
	if (!IsReadableFile(working, &reason)) {
		if (_GatherOpenFailure(working.Buffer(), reason.Buffer()))
			return;
		VD_AlertInfo info;
		info.fKind = VD_ALERT_WARNING;
		info.fMessage.Set(Localize("/Windows/Main/CantOpenFile1=Could not open file."));
		info.fInformativeText = VD_String("%s\n%s", working.Buffer(), reason.Buffer());
		info.fButton1.Set(Localize("/Strings/OK=OK"));
		info.fDefaultButton = 1;
		(void)VD_DoAlert(this, info);
		return;
	}
	VD_String errorText;
	const VD_String major = working.MimeMajorType();
	if (major.Equals("video")) {
		_OpenMovieDocument(working);
	} else if (major.Equals("image")) {
		_OpenImageDocument(working, asTemplate);
	} else if (extension.Equals("lua")) {
		NewDocument();
		PendingScriptPath() = working;
		fScriptTimer = StartTimer(kScriptDelaySeconds, this, kRunPendingScript, nullptr);
	} else if (IsReadableFile(working)) {
		OpenDocumentFile(working, errorText, previous, asTemplate);
	} else if (!_GatherOpenFailure(working.Buffer(),
	               Localize("/Windows/Main/LockedFile2=Does another application have it locked?"))) {
		WarnFileFailed(this, Localize("/Windows/Main/LockedFile1=Could not open file."), working,
		    Localize("/Windows/Main/LockedFile2=Does another application have it locked?"),
		    nullptr);
	}
}

void KovoWnd::OpenDocumentFile(
    const VD_Path& path, VD_String& errorText, KovoDoc* previous, bool asTemplate)
{
	KovoDocController* controller = KovoDocController::Instance();
	std::unique_ptr<KovoDoc> opened;
	bool checkForUpdates = false;
	VD_Error* rawError = nullptr;
	bool pathsUpdated = false;
	controller->OpenDocument(
	    opened, path.Buffer(), this, &checkForUpdates, &rawError, &pathsUpdated);
	std::unique_ptr<VD_Error> error(rawError);
	KovoDoc* document = opened.get();
	fCurrentDocument = document;
	fAutosaveClock.Start();

	if (document->LoadFailed()) {
		if (checkForUpdates) {
			auto message = std::make_unique<VD_Message>(kCheckForUpdates);
			(void)PostUserMessage(this, std::move(message), true);
		} else if (error != nullptr && errorText.IsEmpty() && error->fMessage != nullptr) {
			errorText = *error->fMessage;
		}
		_DiscardDocument(document);
		opened.reset();
		if (error != nullptr && !_GatherOpenFailure(path.Buffer(), errorText.Buffer())) {
			WarnFileFailed(this, Localize("/Windows/Main/CantOpenFile1=Could not open file."),
			    path, Localize("/Windows/Main/CantOpenFile2=Error details:"), errorText.Buffer());
		}
		if (previous != nullptr)
			SetCurrentDocument(IndexOfDocument(previous), false);
		else
			_ShowNoDocument();
		return;
	}

	if (HasDuplicateLayerIDs(*document)) {
		if (document->CountLayerComps() > 0) {
			Warn(this,
			    Localize("/Windows/Main/DuplicateLayerIDs=This document contains layers with "
			             "duplicate unique identifiers."),
			    Localize("/Windows/Main/ShouldCorrect=This problem will be corrected."),
			    Localize("/Windows/Main/ExistingLayerCompsBroken=Existing Layer Comps may need "
			             "to be recreated"));
		}
		document->MakeLayerUUIDsUnique();
	}

	bool converted = false;
	const int32_t preferred = AppPrefs().documentFileFormat;
	if (asTemplate) {
		document->SetFilePath("");
		document->SetName(NextUntitledName().Buffer());
	} else if (ExtensionIsLegacyFormat(path.Buffer()) && DocumentKindIsJsonFormat(preferred)
	    && !IsFileFormatSelectionModeEnabled()) {
		document->SetFilePath("");
		document->SetName(PathWithDocumentExtension(path.Buffer(), preferred).FileName().Buffer());
		document->MarkModified();
		document->SetConvertedOnOpen(true);
		converted = true;
	} else {
		document->SetFilePath(path.Buffer());
		if (fExportSettings != nullptr) {
			if (const ExportSettingsEntry* entry = fExportSettings->FindEntry(path.Buffer()))
				document->SetExportEntry(*entry);
		}
	}

	// The media open before the attach, which tells of files this build cannot decode; here on
	// the interface thread, where a damaged Photoshop file can still show its alert.
	document->OpenAllMedia();
	fOpenedWithUpdatedPaths = pathsUpdated;
	_InstallDocument(std::move(opened));
	fOpenedWithUpdatedPaths = false;
	VD_App* app = VD_App::Instance();
	if (app != nullptr && app->GetPrefs().GetBool("SaveViewportState"))
		RestoreViewportState(fCurrentIndex);
	if (!asTemplate && !converted) {
		AddRecentFile(path.Buffer());
		fLastDocumentPath = path;
	}
	WatchDocumentFiles(document);
}

// #pragma mark - Images and movies

void KovoWnd::_ApplyMediaDefaults(KovoDoc& document)
{
	const KovoModelState& state = KovoModelState::Instance();
	document.SetBackCol(state.projBackColor);
	document.SetDepthOfField(
	    state.projDofEnabled, state.projDofDistance, state.projDofRange, state.projDofBlur);
	document.SetAllow3D(true);
	document.SetDepthSortOn(state.projDepthSort);
	document.SetDistanceSortOn(state.projDistanceSort);
	document.SetAntialiasing(state.projAntialiasing);
	document.SetNoiseGrain(state.projNoise);
	document.SetPixelation(state.projPixelation);
}

void KovoWnd::_AddMediaLayer(
    KovoDoc& document, const VD_Path& path, bool photoshop, bool aboveCurrent)
{
	std::unique_ptr<KovoLayer> owned;
	if (photoshop) {
		auto mesh = std::make_unique<MeshLayer>();
		const float height = static_cast<float>(document.Height());
		mesh->fNoiseAmp = 6.0f / height;
		mesh->fNoiseScale = 48.0f / height;
		owned = std::move(mesh);
	} else {
		owned = std::make_unique<ImageLayer>();
	}
	KovoLayer* layer = owned.get();
	if (aboveCurrent)
		InsertAboveCurrent(document, std::move(owned));
	else
		document.AddLayer(std::move(owned), true);
	layer->SetDocument(&document);
	if (photoshop) {
		layer->SetName("Layer 1");
	} else {
		static_cast<ImageLayer*>(layer)->SetSourceImage(path.Buffer());
		layer->SetName(path.FileName().Buffer());
	}
	layer->SetScaleCompensation(KovoModelState::Instance().scaleCompensation);
	layer->fShadowOffset.SetValue(0, kShadowOffset);
	layer->fShadowBlur.SetValue(0, kShadowBlur);
	layer->fShadingOffset.SetValue(0, kShadingOffset);
	layer->fShadingBlur.SetValue(0, kShadingBlur);
	document.SetSelLayer(layer, false, false);
}

void KovoWnd::_OpenImageDocument(const VD_Path& path, bool asTemplate)
{
	int32_t width = 0;
	int32_t height = 0;
	{
		VD_BaseImage image;
		ClearLastUnloadableMediaReason();
		if (LoadImageFile(path.Buffer(), &image, 0, false, nullptr, true) == 0) {
			width = image.Width();
			height = image.Height();
		}
	}
	// A picture without pixels would give the document no size to divide by.
	if (width <= 0 || height <= 0) {
		if (_GatherOpenFailure(path.Buffer(),
		        Localize("/Windows/Main/UnreadableImage2=This image file couldn't be opened.")))
			return;
		WarnFileFailed(this, Localize("/Windows/Main/UnreadableImage1=Could not open file."), path,
		    Localize("/Windows/Main/UnreadableImage2=This image file couldn't be opened."),
		    LastUnloadableMediaReason());
		return;
	}
	std::unique_ptr<KovoDoc> document = _NewCurrentDocument();
	document->SetShape(width, height);
	const KovoModelState& state = KovoModelState::Instance();
	document->SetFps(state.projFps);
	document->SetStartFrame(1);
	document->SetEndFrame(state.projEnd);
	_ApplyMediaDefaults(*document);
	const bool photoshop = path.MimeType().Equals("image/x-photoshop");
	_AddMediaLayer(*document, path, photoshop);

	VD_String name = path.NameWithoutExtension();
	name.Append(DocumentKindExtension(AppPrefs().documentFileFormat, true).Buffer());
	document->SetName(name.Buffer());
	if (asTemplate) {
		document->SetFilePath("");
		document->SetName(NextUntitledName().Buffer());
	}
	KovoDoc* added = document.get();
	_InstallDocument(std::move(document));
	if (photoshop) {
		// The import-image command brings the Photoshop layers into the new document.
		VD_Message message(kImportImage);
		message.Set("path", path.Buffer());
		HandleMessage(&message);
	}
	WatchDocumentFiles(added);
}

void KovoWnd::_OpenMovieDocument(const VD_Path& path)
{
	int32_t width = 32;
	int32_t height = 32;
	float fps = 30.0f;
	int32_t frames = 1;
	{
		VD_MovieReader reader;
		ClearLastUnloadableMediaReason();
		if (!reader.Open(path.Buffer())) {
			if (_GatherOpenFailure(path.Buffer(),
			        Localize("/Windows/Main/UnreadableMovie2=This movie file couldn't be opened.")))
				return;
			WarnFileFailed(this, Localize("/Windows/Main/UnreadableMovie1=Could not open file."),
			    path, Localize("/Windows/Main/UnreadableMovie2=This movie file couldn't be opened."),
			    LastUnloadableMediaReason());
			return;
		}
		// A back end that cannot tell its frame size (an animated GIF without a picture) keeps
		// the size of none: the document needs one to divide by.
		if (reader.Width() > 0 && reader.Height() > 0) {
			width = reader.Width();
			height = reader.Height();
		}
		if (reader.FrameRate() > 0.0f)
			fps = reader.FrameRate();
		frames = std::max(1, reader.FrameCount());
	}
	std::unique_ptr<KovoDoc> document = _NewCurrentDocument();
	document->SetShape(width, height);
	document->SetFps(fps);
	document->SetStartFrame(1);
	document->SetEndFrame(frames);
	_ApplyMediaDefaults(*document);
	_AddMediaLayer(*document, path, false);
	VD_String name = path.NameWithoutExtension();
	name.Append(DocumentKindExtension(AppPrefs().documentFileFormat, true).Buffer());
	document->SetName(name.Buffer());
	KovoDoc* added = document.get();
	_InstallDocument(std::move(document), "VD_VideoTracking");
	WatchDocumentFiles(added);
}
