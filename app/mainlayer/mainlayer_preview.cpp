// Preview Animation: the animation plays while every shown frame of the current view is encoded
// into an MP4 movie, which opens with the desktop when playback stops. And the checks made when
// the main window attaches a document it has just opened.
#include "mainlayer/mainlayer.h"

#include <cmath>
#include <string>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/previewwriter.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr int32_t kStartPlayback = 1104;
constexpr int32_t kMovieHeight = 720;
constexpr const char* kPreviewFormat = "Preset|MP4 (MPEG4-AAC)";

MainLayer::PreviewWriterFactory sWriterFactory = nullptr;
MainLayer::RenderCacheHooks sRenderCache;

int32_t RoundUpTo8(int64_t value)
{
	return int32_t((value + 7) / 8 * 8);
}

// The movie stays where it was written; the person is told where, as nothing else shows it.
void TellPreviewNotOpened(const std::string& movie)
{
	(void)VD_QuickAlert(nullptr,
	    Localize("/Windows/MainLayer/PreviewNotOpened=No program opened the preview movie listed "
	             "below."),
	    VD_ALERT_WARNING, movie.c_str());
}

} // namespace

void MainLayer::SetPreviewWriterFactory(PreviewWriterFactory factory)
{
	sWriterFactory = factory;
}

void MainLayer::SetRenderCacheHooks(const RenderCacheHooks& hooks)
{
	sRenderCache = hooks;
}

VD_Point MainLayer::PreviewMovieSize(int32_t width, int32_t height, int32_t pixelScale)
{
	if (width < 1 || height < 1)
		return VD_Point(0, 0);
	const double aspect = double(width) / double(height);
	int32_t movieHeight = kMovieHeight;
	if (int64_t(std::max(pixelScale, 1)) * height < kMovieHeight)
		movieHeight = RoundUpTo8(height);
	const int32_t movieWidth = RoundUpTo8(std::llround(movieHeight * aspect));
	movieHeight = RoundUpTo8(std::llround(movieWidth / aspect));
	return VD_Point(movieWidth, movieHeight);
}

VD_Path MainLayer::NextPreviewPath(const KovoDoc& document)
{
	VD_Path folder;
	if (sRenderCache.folder != nullptr)
		folder = sRenderCache.folder();
	if (folder.IsEmpty() || !folder.IsFolder())
		folder = GetTempFolder();
	const VD_String name = VD_Path(document.Name()).NameWithoutExtension();
	const char* preview = Localize("/Windows/MainLayer/Preview=Preview");
	if (AppPrefs().overwritePreviewAnimationRenders) {
		VD_Path path(folder);
		path.Append(VD_String("%s %s.mp4", name.Buffer(), preview).Buffer());
		if (path.Exists() && (!path.Delete() || path.Exists()))
			path = path.MakeUnique(Localize("/Renderer/RenderConflictSuffix= - Render "));
		return path;
	}
	for (int32_t counter = 1;; counter++) {
		VD_Path path(folder);
		path.Append(VD_String("%s %s %d.mp4", name.Buffer(), preview, counter).Buffer());
		if (!path.Exists())
			return path;
	}
}

void MainLayer::RenderPreview()
{
	if (fDoc == nullptr || fCurrentView == nullptr)
		return;
	fPreviewReturnFrame = fDoc->CurFrame();
	if (fIsPlaying || fPreviewRendering)
		SendMessage(kStopPlayback);
	ClosePreviewWriter(false);

	fPreviewCapture = std::make_unique<VD_BaseImage>();
	fCurrentView->CaptureImage(*fPreviewCapture);
	int32_t width = fPreviewCapture->Width();
	int32_t height = fPreviewCapture->Height();
	if (width < 1 || height < 1) {
		width = fCurrentView->Width();
		height = fCurrentView->Height();
	}
	const VD_Point size
	    = PreviewMovieSize(width, height, Window() != nullptr ? Window()->GetPixelScale() : 1);
	fPreviewFrame = std::make_unique<VD_BaseImage>();
	fPreviewSpare = std::make_unique<VD_BaseImage>();
	if (size.x < 1 || fPreviewFrame->Allocate(size.x, size.y, 32) != 0
	    || fPreviewSpare->Allocate(size.x, size.y, 32) != 0) {
		_FreePreviewImages();
		return;
	}

	KovoModelState& state = KovoModelState::Instance();
	fPreviewRendering = true;
	fSavedFrameSkipping = state.frameSkipping.Get();
	state.frameSkipping.Set(false);
	fDoc->Refresh(0, true, false);

	fPreviewWriter = sWriterFactory != nullptr
	    ? sWriterFactory(AppPrefs().mediaHardwareAccelerationEnabled)
	    : MakeMoviePreviewWriter(AppPrefs().mediaHardwareAccelerationEnabled);
	fPreviewPath = NextPreviewPath(*fDoc);
	if (!state.muteSoundtrack.Get()) {
		const int32_t start = state.playStart.Get() >= 0 ? state.playStart.Get() : fDoc->StartFrame();
		const int32_t end = state.playEnd.Get() >= 0 ? state.playEnd.Get() : fDoc->EndFrame();
		fPreviewSound = fDoc->SoundtrackTempWav(start, end);
		if (!fPreviewSound.IsEmpty())
			fPreviewWriter->SetSoundFile(fPreviewSound.Buffer());
	}
	if (fPreviewWriter->Open(fPreviewPath.Buffer(), fDoc->Fps(), *fPreviewSpare, kPreviewFormat)) {
		SendMessage(kStartPlayback);
		return;
	}
	// A movie that cannot be opened is reported, not passed over in silence.
	const VD_String error = fPreviewWriter->ErrorText();
	SendMessage(kStopPlayback);
	EndPreviewRender();
	(void)VD_QuickAlert(Window(),
	    Localize("/Windows/MainLayer/PreviewNotCreated=The preview movie could not be created."),
	    VD_ALERT_WARNING, error.IsEmpty() ? nullptr : error.Buffer());
}

bool MainLayer::WritePreviewFrame()
{
	if (!fPreviewRendering || fPreviewWriter == nullptr || fCurrentView == nullptr
	    || fPreviewFrame == nullptr || fPreviewCapture == nullptr)
		return false;
	fCurrentView->CaptureImage(*fPreviewCapture);
	VD_PixelBuffer* frame = fPreviewFrame->Buffer();
	if (fPreviewCapture->Width() > 0 && fPreviewCapture->Height() > 0)
		fPreviewCapture->Buffer()->BlitScaled(*frame, 0, 0, frame->width, frame->height, false);
	frame->FlipVertical();
	return fPreviewWriter->WriteFrame(*frame);
}

void MainLayer::EndPreviewRender()
{
	if (!fPreviewRendering)
		return;
	fPreviewRendering = false;
	KovoModelState::Instance().frameSkipping.Set(fSavedFrameSkipping);
	ClosePreviewWriter(true);
	_FreePreviewImages();
	if (fDoc != nullptr)
		fDoc->Refresh(fPreviewReturnFrame, true, false);
	RedrawViewports();
}

void MainLayer::ClosePreviewWriter(bool show)
{
	if (fPreviewWriter == nullptr)
		return;
	(void)fPreviewWriter->Close();
	fPreviewWriter.reset();
	if (!fPreviewSound.IsEmpty()) {
		(void)fPreviewSound.Delete();
		fPreviewSound.Set("");
	}
	if (show && fPreviewPath.IsFile()) {
		const std::string movie = fPreviewPath.Buffer();
		OpenWithShell(movie.c_str(), [movie] { TellPreviewNotOpened(movie); });
		if (sRenderCache.prune != nullptr)
			sRenderCache.prune();
	}
}

void MainLayer::_FreePreviewImages()
{
	fPreviewCapture.reset();
	fPreviewFrame.reset();
	fPreviewSpare.reset();
}

void MainLayer::_RenderPreviewCommand(int32_t, const CommandContext&)
{
	RenderPreview();
}

void MainLayer::AttachOpenedDocument(KovoDoc* document)
{
	if (document == nullptr)
		return;
	if (VD_ImageCache* cache = GetImageCache())
		cache->PurgeUnreferenced();
	SetDocument(document);
	if (Window() != nullptr)
		Window()->Focus();
	_CheckUnsupportedMedia(*document);
	_NoticeUpdatedPaths(*document);
}
