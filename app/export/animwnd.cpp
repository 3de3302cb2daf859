#include "export/animwnd.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "application/appprefs.h"
#include "application/instancemessages.h"
#include "export/animview.h"
#include "export/exportqueueworker.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorendermgrthreaded.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_media/movies/vd_finishfailure.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr int32_t kAnimWndThreadedSide = 4096;
constexpr int32_t kAnimWndLargeSide = 2048;
constexpr int32_t kAnimWndMovieLayerLimit = 9;
constexpr int32_t kAnimWndProgressWait = 50;
constexpr int32_t kAnimWndFailedCloseDelayMs = 1000;
// Follow the left, top and right edges.
constexpr int32_t kAnimWndBarFollow = 7;
// Below-normal priority for the worker thread.
constexpr int kAnimWndNice = 5;
// The document size plus this margin is the window's size inside the program...
constexpr int32_t kAnimWndFrameMargin = 32;
// ...within the work area less this.
constexpr int32_t kAnimWndWorkAreaMargin = 96;
// A worker's threaded render meanwhile renders on its own threads; polling them without a
// pause would only spin.
constexpr auto kAnimWndThreadedPoll = std::chrono::milliseconds(20);

AnimWnd::RenderManagerFactory& AnimWndFactory()
{
	static AnimWnd::RenderManagerFactory factory;
	return factory;
}

std::vector<AnimWnd*>& AnimWndList()
{
	static std::vector<AnimWnd*> windows;
	return windows;
}

int32_t AnimWndProcessors()
{
	static const int32_t count = [] {
		const unsigned processors = std::thread::hardware_concurrency();
		return processors < 1 ? 1 : static_cast<int32_t>(processors);
	}();
	return count;
}

bool AnimWndIsMovieKind(int32_t kind)
{
	return kind == ExportFormat::kMovie || kind == ExportFormat::kPreset;
}

bool AnimWndNeedsEncoderBar(int32_t kind)
{
	return AnimWndIsMovieKind(kind) || kind == ExportFormat::kAnimatedGIF;
}

int32_t AnimWndRoundPercent(float fraction)
{
	return static_cast<int32_t>(std::lround(double(fraction) * 100.0));
}

// The window's sentence for a file that was not finished, with why: "<sentence>: <why>."
std::string NotFinishedSentence(const char* sentence, const VD_String& why)
{
	std::string text(sentence);
	if (!text.empty() && text.back() == '.')
		text.pop_back();
	return text + ": " + why.Buffer() + ".";
}

} // namespace

AnimWnd::AnimWnd(const VD_Rect& frame, const KovoDoc& document,
    std::unique_ptr<ExportSettings> settings, KovoWnd* owner, bool fitOutputSize, bool standAlone)
    : VD_Wnd(document.Name(), frame, true, 0, nullptr)
    , fSettings(std::move(settings))
    , fOwner(owner)
    , fStandAlone(standAlone)
    , fMovieWriter(std::make_unique<VD_MovieWriter>())
    , fGifWriter(std::make_unique<VD_GifWriter>())
{
	if (fSettings == nullptr)
		fSettings = std::make_unique<ExportSettings>();
	AnimWndList().push_back(this);
	if (fStandAlone) {
		// On this desktop the menu bar is inside the client area: the content starts below it.
		fPendingMenuBar = std::make_unique<VD_MenuBar>();
		fMenuBarHeight = fPendingMenuBar->Height();
		(void)SetIcon(kIconResource);
		if (GetHWND() != nullptr) {
			vdp::InstanceReceiverOptions options;
			options.marker = kInstanceMessageMarker;
			fReceiver = vdp::InstanceReceiver::Listen(
			    InstanceEndpointName(kExporterProgressWndProperty).Buffer(), std::move(options),
			    [this](const std::string& text) {
				    HandleCopyData(text.c_str(), static_cast<int32_t>(text.size() + 1));
			    });
		}
	}

	fReservedBars = RenderThreadCount();
	const int32_t kind = fSettings->outputFormat.kind;
	VD_Rect grown = frame;
	if (fSettings->enableMultithreading)
		grown.bottom += (fReservedBars - 1) * StandardWidgetHeight();
	if (AnimWndNeedsEncoderBar(kind))
		grown.bottom += StandardWidgetHeight();
	grown.bottom += fMenuBarHeight;
	// The bars and the menu bar come on top of the preview: the whole window keeps to the work
	// area less its margin, the preview giving up rows (it shows the frame's middle).
	// The frame given may already be that tall (the command line's rule keeps a margin of 95).
	const VD_Rect area = ScreenWorkArea();
	const int32_t tallest = std::max(
	    frame.bottom - frame.top + 1, area.bottom - area.top + 1 - kAnimWndWorkAreaMargin);
	if (tallest > 0 && grown.bottom - grown.top + 1 > tallest)
		grown.bottom = grown.top + tallest - 1;
	SetContentSize(grown.right - grown.left + 1, grown.bottom - grown.top + 1);

	{
		const DocumentCopyScope copying;
		fDocument = std::make_unique<KovoDoc>(&document, true);
	}
	fDocument->SetName(document.Name());
	if (document.HasFilePath())
		fDocument->SetFilePath(document.FilePath());
	fDocument->ResetLayerState();

	int32_t width = fDocument->Width();
	int32_t height = fDocument->Height();
	OutputSize(fSettings->outputFormat, fSettings->halfSize, fitOutputSize, width, height);
	fDocument->SetShape(width, height);

	if (fSettings->outputFormat.Matches("Movie|AVI Movie")
	    || IsLegacyQuickTimeFormat(fSettings->outputFormat.name.Buffer()))
		fFrameImage = std::make_unique<VD_PlatformImage>();
	else
		fFrameImage = std::make_unique<VD_BaseImage>();
	if (fFrameImage->Allocate(width, height, 32) == 0)
		fFrameImage->Fill(fDocument->BackCol());

	(void)KeepSystemAwake();
	if (fStandAlone) {
		// Centred in the work area its frame was measured in, now with its bars.
		const VD_Rect client = GetClientFrame();
		MoveTo(area.left + (area.Width() - client.Width()) / 2,
		    area.top + (area.Height() - client.Height()) / 2);
	} else {
		CenterOnScreen(false);
	}
	Show();
}

AnimWnd::~AnimWnd()
{
	// A window that goes without its close test (the process ending) still stops its worker.
	_StopWorker();
	AllowSystemSleep();
	auto& list = AnimWndList();
	list.erase(std::remove(list.begin(), list.end(), this), list.end());
	fReceiver.reset();
	fSettings->movieWriter = nullptr;
	fSettings->gifWriter = nullptr;
	fSettings->targetImage = nullptr;
	fSettings->workImage = nullptr;
	fSettings->document = nullptr;
	fDocument.reset();
	fGifWriter.reset();
	fMovieWriter.reset();
	fFrameImage.reset();
	if (!fSoundtrack.IsEmpty())
		(void)fSoundtrack.Delete();
	AllowSystemSleep();
}

AnimWnd* AnimWnd::OpenStandAlone(const KovoDoc& document, std::unique_ptr<ExportSettings> settings)
{
	const VD_Rect frame = FrameInWorkArea(document.Width(), document.Height(), ScreenWorkArea());
	return new AnimWnd(frame, document, std::move(settings), nullptr, false, true);
}

// #pragma mark - Sizes and settings

int32_t AnimWnd::RenderThreadCount()
{
	const int32_t limit = KovoModelState::Instance().maxRenderThreads;
	int32_t count = AnimWndProcessors();
	if (limit >= 1)
		count = std::min(count, limit);
	return std::max(count, 1);
}

void AnimWnd::OutputSize(
    const ExportFormat& format, bool halfSize, bool fit, int32_t& width, int32_t& height)
{
	if (!fit)
		return;
	const ExportOutputSize size = ExportQueueOutputSize(format, halfSize, width, height);
	width = size.documentWidth;
	height = size.documentHeight;
}

VD_Rect AnimWnd::FrameInWorkArea(
    int32_t documentWidth, int32_t documentHeight, const VD_Rect& workArea)
{
	const int32_t areaWidth = workArea.right - workArea.left + 1;
	const int32_t areaHeight = workArea.bottom - workArea.top + 1;
	const int32_t width = std::max(
	    1, std::min(documentWidth + kAnimWndFrameMargin, areaWidth - kAnimWndWorkAreaMargin));
	const int32_t height = std::max(
	    1, std::min(documentHeight + kAnimWndFrameMargin, areaHeight - kAnimWndWorkAreaMargin));
	const int32_t left = workArea.left + (areaWidth - width) / 2;
	const int32_t top = workArea.top + (areaHeight - height) / 2;
	return VD_Rect(left, top, left + width - 1, top + height - 1);
}

void AnimWnd::SetRenderManagerFactory(RenderManagerFactory factory)
{
	AnimWndFactory() = std::move(factory);
}

const std::vector<AnimWnd*>& AnimWnd::LiveWindows()
{
	return AnimWndList();
}

VD_ProgressBar* AnimWnd::CpuBar(int32_t index) const
{
	if (index < 0 || index >= CountCpuBars())
		return nullptr;
	return fCpuBars[size_t(index)];
}

const char* AnimWnd::EndpointPath() const
{
	return fReceiver != nullptr ? fReceiver->Path().c_str() : "";
}

int32_t AnimWnd::_ContentTop() const
{
	return fMenuBarHeight;
}

// #pragma mark - Opening

VD_ProgressBar* AnimWnd::_NewBar(int32_t index, const char* text)
{
	auto* bar = new VD_ProgressBar(fLayer->Bounds().Width(), kAnimWndBarFollow);
	bar->MoveTo(0, _ContentTop() + index * bar->Height());
	bar->SetText(text);
	fLayer->AddView(bar);
	return bar;
}

void AnimWnd::WillOpen()
{
	if (fOpened)
		return;
	fOpened = true;
	const ExportFormat& format = fSettings->outputFormat;
	VD_String title(Localize("/Windows/Animation/Exporting=Exporting"));
	title.Append(" ");
	title.Append(fSettings->savePath.FileName());
	title.Append(" - ");
	title.Append(format.displayName.IsEmpty() ? format.name : format.displayName);
	SetTitle(title.Buffer());

	fLayer = new AnimLayer();
	const VD_Rect client = GetClientFrame();
	fLayer->MoveTo(0, 0);
	fLayer->SetSize(client.Width(), client.Height());
	if (fPendingMenuBar != nullptr) {
		auto* menu = new VD_Menu(Localize("/Menus/File/File=File"));
		menu->AddItem(Localize("/Menus/File/CloseRender=Close"), 'W', kCloseMessage, 0,
		    "/Menus/File/Close");
		fPendingMenuBar->AddMenu(menu);
		fMenuBar = fPendingMenuBar.release();
		fLayer->SetRootView(fMenuBar);
	}

	fCpuBars.push_back(_NewBar(0, VD_String("%s %i", Localize("/Windows/Animation/CPU=CPU"), 1)
	                                  .Buffer()));
	const int32_t barHeight = fCpuBars.front()->Height();
	const int32_t places = fSettings->enableMultithreading ? fReservedBars : 1;
	int32_t top = _ContentTop() + barHeight * places + 1;
	if (AnimWndNeedsEncoderBar(format.kind))
		top += StandardWidgetHeight();
	const VD_Rect layerBounds = fLayer->LocalBounds();
	fView = new AnimView(
	    VD_Rect(0, top, layerBounds.right, std::max(top, layerBounds.bottom)), fFrameImage.get());
	// The rendered frames keep their transparency; the writers, and so the preview, lay them
	// over the document's background.
	fView->SetBackdrop(fDocument->BackCol());
	fLayer->AddView(fView);
	AddLayer(fLayer, false, false, false);

	if (!fFrameImage->HasPixels() || fWorker.joinable() || fDone.load())
		return;
	switch (format.kind) {
	case ExportFormat::kMovie:
	case ExportFormat::kPreset: {
		_DrawFirstFrame();
		fSoundtrack = fDocument->SoundtrackTempWav(fSettings->startFrame, fSettings->endFrame);
		if (!fSoundtrack.IsEmpty())
			fMovieWriter->SetPath(fSoundtrack.Buffer());
		if (IsLegacyQuickTimeFormat(format.name.Buffer())) {
			fMovieWriter->fQuickTimeCodec = fSettings->videoCodec;
			fMovieWriter->fQualityLevel = fSettings->quality;
			fMovieWriter->fPixelDepth = fSettings->depth;
		}
		fMovieWriter->fHardwareAcceleration = AppPrefs().mediaHardwareAccelerationEnabled;
		fMovieWriter->fThirdSetting = fSettings->mediaPluginOptions;
		float rate = fDocument->Fps();
		if (fSettings->halfFps)
			rate /= 2.0f;
		const int32_t frames = ExportQueueMovieFrames(
		    fSettings->startFrame, fSettings->endFrame, fSettings->halfFps);
		const VD_String key = format.Key();
		fMovieInUse = true;
		if (!fMovieWriter->Open(fSettings->savePath.Buffer(), rate, static_cast<uint32_t>(frames),
		        *fFrameImage, key.Buffer(), nullptr)) {
			const VD_Error* error = fMovieWriter->LastError();
			if (error != nullptr) {
				VD_String why;
				if (error->fMessage != nullptr)
					why = *error->fMessage;
				_ReportOutputFailure(
				    Localize("/Windows/Animation/UnableToCreateMovie=Unable to create movie"),
				    why.Buffer());
			} else {
				_ReportOutputFailure(
				    Localize("/Windows/Animation/UnableToCreateMovie=Unable to create movie"),
				    nullptr);
			}
			fMovieWriter->Discard();
			fMovieInUse = false;
			fDone = true;
		}
		_StartWorker();
		return;
	}
	case ExportFormat::kAnimatedGIF: {
		_DrawFirstFrame();
		fGifWriter->fColorCount = fSettings->animGIF_numColors;
		fGifWriter->fDither = fSettings->animGIF_dithering;
		fGifWriter->fTransparency = fSettings->animGIF_transparency;
		fGifWriter->fFrameDifferencing = fSettings->animGIF_frameDifferencing;
		VD_String palette;
		if (fDocument->Metadata().FindString("gifPalette", palette))
			fGifWriter->fPaletteText = palette;
		fGifInUse = true;
		if (fGifWriter->Open(fSettings->savePath.Buffer()) != 0) {
			_ReportOutputFailure(
			    Localize("/Windows/Animation/UnableToCreateAnimatedGIF=Unable to create Animated GIF"),
			    nullptr);
			fGifWriter->Discard();
			fGifInUse = false;
			fDone = true;
		}
		_StartWorker();
		return;
	}
	case ExportFormat::kSVG: {
		const int32_t count = fSettings->enableMultithreading ? RenderThreadCount() : 1;
		SetContentSize(fCpuBars.front()->Width(), _ContentTop() + barHeight * count + 1);
		_StartWorker();
		return;
	}
	default:
		_StartWorker();
		return;
	}
}

void AnimWnd::_DrawFirstFrame()
{
	// The preview shows the first frame before the first rendered frame arrives: one frame
	// rendered aside, written nowhere, and laid over the document's background.
	const int32_t remembered = fDocument->CurFrame();
	VD_BaseImage rendered;
	VD_BaseImage scratch;
	if (rendered.Allocate(fFrameImage->Width(), fFrameImage->Height(), 32) != 0)
		return;
	rendered.Fill(rgb_color {0, 0, 0, 0});
	ExportSettings first(*fSettings);
	first.outputFormat = ExportFormat::ParseKey("Image|PNG");
	first.savePath = VD_Path();
	first.document = fDocument.get();
	first.targetImage = &rendered;
	first.workImage = &scratch;
	first.movieWriter = nullptr;
	first.gifWriter = nullptr;
	first.halfFps = false;
	first.endFrame = first.startFrame;
	first.masterStartFrame = first.startFrame;
	{
		KovoRenderMgr manager;
		(void)manager.Begin(&first);
		while (manager.RenderNext()) { }
	}
	fFrameImage->Fill(fDocument->BackCol());
	rendered.Buffer()->CompositeOnto(*fFrameImage->Buffer(), 0, 0, true);
	fDocument->Refresh(remembered, false, true);
}

void AnimWnd::_StartWorker()
{
	BeginTaskbarProgress(this);
	fStop = false;
	fWorkerEnded = false;
	try {
		fWorker = std::thread([this] {
			(void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kAnimWndNice);
			_WorkerMain();
			fWorkerEnded = true;
			vdp::MessagePump::Shared().Wake();
		});
	} catch (const std::system_error&) {
		// No run: the window stays open until it is closed.
		std::fprintf(stderr, "The export could not start its thread.\n");
	}
}

// #pragma mark - The worker

bool AnimWnd::_WaitForWorker(int32_t milliseconds)
{
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	const bool onPump = pump.IsPumpThread();
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
	while (fWorker.joinable() && !fWorkerEnded.load()) {
		if (milliseconds >= 0 && std::chrono::steady_clock::now() >= deadline)
			return false;
		// The render's synchronous sends to the interface thread (document notifications) are
		// answered from here, or the worker could never end.
		if (!(onPump && pump.DeliverQueued()))
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	if (fWorker.joinable())
		fWorker.join();
	return true;
}

void AnimWnd::_StopWorker()
{
	if (!fWorker.joinable())
		return;
	fStop = true;
	(void)_WaitForWorker(-1);
}

bool AnimWnd::WaitUntilDone(int32_t milliseconds)
{
	if (!fWorker.joinable())
		return fDone.load();
	(void)_WaitForWorker(milliseconds);
	return fDone.load();
}

void AnimWnd::_PostToSelf(int32_t code)
{
	(void)VD_Wnd::PostUserMessage(this, std::make_unique<VD_Message>(code), false);
}

void AnimWnd::_WorkerMain()
{
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	if (watcher != nullptr)
		watcher->Suspend();
	VD_BaseImage workImage;
	ExportSettings& settings = *fSettings;
	KovoDoc& document = *fDocument;

	const bool threaded = settings.enableMultithreading && AnimWndProcessors() >= 2
	    && !document.Scan3DLayers() && document.Width() <= kAnimWndThreadedSide
	    && document.Height() <= kAnimWndThreadedSide
	    && document.CountMovieLayers() < kAnimWndMovieLayerLimit;
	if (document.Width() > kAnimWndLargeSide || document.Height() > kAnimWndLargeSide)
		settings.extraImageQuality = false;
	settings.workImage = &workImage;

	if (fDone.load()) {
		// The writer did not open: the window closes a second after the alert.
		std::this_thread::sleep_for(std::chrono::milliseconds(kAnimWndFailedCloseDelayMs));
		_PostToSelf(kCloseMessage);
		settings.workImage = nullptr;
		if (watcher != nullptr)
			watcher->Resume();
		return;
	}
	if (fMovieInUse)
		settings.movieWriter = fMovieWriter.get();
	else if (fGifInUse)
		settings.gifWriter = fGifWriter.get();

	std::unique_ptr<KovoRenderMgrBase> manager;
	if (AnimWndFactory())
		manager = AnimWndFactory()(threaded);
	else if (threaded)
		manager = std::make_unique<KovoThreadedRenderMgr>();
	else
		manager = std::make_unique<KovoRenderMgr>();
	settings.document = &document;
	settings.targetImage = fFrameImage.get();
	// Worker 0 renders into an image of its own; it copies each frame into ours to be shown.
	if (auto* workers = dynamic_cast<KovoThreadedRenderMgr*>(manager.get()))
		workers->SetPreviewImage(fFrameImage.get());
	(void)manager->Begin(&settings);
	const int32_t comp = settings.exportLayerCompIndex;
	if (comp >= 0 && comp < document.CountLayerComps())
		document.ApplyLayerComp(document.GetLayerComp(comp), 2);

	int32_t renderedFrame = manager->CurrentFrame();
	int32_t writtenFrame = manager->WrittenFrame();
	double lastRefresh = 0.0;
	const auto start = std::chrono::steady_clock::now();
	bool stopped = false;
	for (;;) {
		if (fStop.load()) {
			stopped = true;
			break;
		}
		if (!manager->RenderNext())
			break;
		if (Lock(kAnimWndProgressWait)) {
			const double seconds
			    = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			_ProgressPass(*manager, renderedFrame, writtenFrame, lastRefresh, seconds);
			(void)Unlock();
		}
		if (threaded)
			std::this_thread::sleep_for(kAnimWndThreadedPoll);
	}
	manager->Stop();
	const bool failed = manager->Failed();
	// Why the render failed and its file was not put in place, for the window to tell.
	std::string failure;
	if (failed) {
		failure = manager->FailureText();
		std::fprintf(stderr, "The export of %s failed: %s\n", settings.savePath.Buffer(),
		    failure.c_str());
	}

	if (settings.movieWriter != nullptr) {
		// A stopped run keeps the frames encoded so far; a failed render leaves nothing.
		if (failed) {
			fMovieWriter->Discard();
		} else {
			if (!stopped)
				fMovieWriter->UpdateBackEndPath();
			if (fMovieWriter->Close()) {
				fMovieWritten = true;
			} else {
				const VD_String& why = fMovieWriter->CloseFailure();
				std::fprintf(stderr, "%s\n",
				    UnableToFinishText("movie", why, settings.savePath.Buffer()).Buffer());
				// Its frames were all rendered, but no movie was put in place: say so, and why.
				if (!stopped)
					failure = NotFinishedSentence(Localize("/Windows/Animation/MovieNotFinished="
					                                       "The movie could not be finished."),
					    why);
			}
		}
	}
	// A 3D raster rendering made goes with the run.
	settings.AdoptRaster(std::unique_ptr<VD_Raster3D>());
	settings.raster = nullptr;
	if (settings.gifWriter != nullptr) {
		if (failed)
			fGifWriter->Discard();
		else if (!fGifWriter->Close()) {
			const VD_String& why = fGifWriter->CloseFailure();
			std::fprintf(stderr, "%s\n",
			    UnableToFinishText("animated GIF", why, settings.savePath.Buffer()).Buffer());
			if (!stopped)
				failure = NotFinishedSentence(Localize("/Windows/Animation/GifNotFinished="
				                                       "The animated GIF could not be finished."),
				    why);
		}
		settings.gifWriter = nullptr;
	}
	manager.reset();
	settings.workImage = nullptr;
	fDone = true;
	if (!failure.empty() && !fStop.load()) {
		{
			const std::lock_guard<std::mutex> hold(fFailureLock);
			fFailure = failure;
		}
		_PostToSelf(kFailedMessage);
	} else if (!stopped && !fStop.load()) {
		_PostToSelf(kCloseMessage);
	}
	if (watcher != nullptr)
		watcher->Resume();
}

void AnimWnd::_ProgressPass(KovoRenderMgrBase& manager, int32_t& renderedFrame,
    int32_t& writtenFrame, double& lastRefresh, double seconds)
{
	Progress& progress = fProgress;
	progress.workers = std::clamp(manager.WorkerCount(), 1, kMaxCpuBars);
	for (int32_t j = 0; j < progress.workers; j++)
		progress.rendered[j] = manager.RenderedFraction(j);
	progress.encoder = fSettings->movieWriter != nullptr || fSettings->gifWriter != nullptr;
	progress.gif = fSettings->gifWriter != nullptr;
	progress.written = progress.encoder ? manager.WrittenFraction() : 0.0f;
	progress.percent = AnimWndRoundPercent(manager.RenderedFraction(-1));

	// The bars' number or the encoder bar changes at once; the rest at most about once a
	// second, and only when a frame position moved.
	bool post = progress.workers != fPostedWorkers || (progress.encoder && !fProgressPosted);
	if (seconds > lastRefresh + 1.0
	    && (manager.CurrentFrame() != renderedFrame || manager.WrittenFrame() != writtenFrame)) {
		renderedFrame = manager.CurrentFrame();
		writtenFrame = manager.WrittenFrame();
		lastRefresh = seconds;
		post = true;
	}
	if (post) {
		fPostedWorkers = progress.workers;
		fProgressPosted = true;
		_PostToSelf(kKeepAwakeMessage);
	}
}

// #pragma mark - Interface thread

void AnimWnd::_ShowProgress()
{
	if (fLayer == nullptr || fCpuBars.empty())
		return;
	const Progress progress = fProgress;
	const int32_t wanted = progress.workers;
	bool changed = false;
	while (CountCpuBars() > wanted) {
		VD_ProgressBar* bar = fCpuBars.back();
		fCpuBars.pop_back();
		fLayer->RemoveView(bar);
		VD_Layer::DeleteView(bar);
		changed = true;
	}
	while (CountCpuBars() < wanted) {
		const int32_t i = CountCpuBars();
		fCpuBars.push_back(_NewBar(
		    i, VD_String("%s %i", Localize("/Windows/Animation/CPU=CPU"), i + 1).Buffer()));
		changed = true;
	}
	if (progress.encoder && fEncoderBar == nullptr) {
		fEncoderBar = _NewBar(CountCpuBars(),
		    progress.gif ? Localize("/Windows/Animation/AnimatedGIF=Animated GIF")
		                 : Localize("/Windows/Animation/VideoEncoding=Video Encoding"));
		changed = true;
	} else if (changed && fEncoderBar != nullptr) {
		fEncoderBar->MoveTo(0, _ContentTop() + CountCpuBars() * fEncoderBar->Height());
	}
	for (int32_t j = 0; j < CountCpuBars(); j++)
		fCpuBars[size_t(j)]->SetValue(progress.rendered[j]);
	if (fEncoderBar != nullptr && progress.encoder)
		fEncoderBar->SetValue(progress.written);
	if (fView != nullptr)
		fView->SetPercent(progress.percent);
	fLayer->DrawViews();
	fLayer->UpdateScreen();
}

void AnimWnd::HandleMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kKeepAwakeMessage:
		(void)KeepSystemAwake();
		_ShowProgress();
		return;
	case kFailedMessage: {
		std::string why;
		{
			const std::lock_guard<std::mutex> hold(fFailureLock);
			why = fFailure;
		}
		// Nothing was put in place: the person is told why before the window goes.
		_ReportOutputFailure(
		    Localize("/Windows/Animation/ExportFailed=The export failed"), why.c_str());
		if (CanClose())
			Close();
		return;
	}
	case kQuitMessage:
		if (!fStandAlone)
			break;
		[[fallthrough]];
	case kCloseMessage:
		if (CanClose())
			Close();
		return;
	default:
		break;
	}
	VD_Wnd::HandleMessage(message);
}

bool AnimWnd::CanClose()
{
	// A close delivered while this one waits for the worker is the same close.
	if (fInCloseTest || !VD_Wnd::CanClose())
		return false;
	fInCloseTest = true;
	struct Reset {
		bool& flag;
		~Reset() { flag = false; }
	} reset {fInCloseTest};
	if (!fDone.load() && !fCloseConfirmed) {
		const int32_t answer = VD_Alert(this, VD_ALERT_WARNING,
		    Localize("/Windows/Animation/RenderingInProgress=Rendering in progress."),
		    Localize("/Windows/Animation/AreYouSure=Are you sure you want to quit?"), nullptr,
		    Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"));
		if (answer != 1)
			return false;
		fCloseConfirmed = true;
	}
	Hide();
	_StopWorker();
	return true;
}

namespace {

bool sAnimWndStandAloneFailed = false;

} // namespace

bool AnimWnd::StandAloneFailed()
{
	return sAnimWndStandAloneFailed;
}

void AnimWnd::_ReportOutputFailure(const char* message, const char* why)
{
	if (fStandAlone)
		sAnimWndStandAloneFailed = true;
	if (fStandAlone && !vdp::SdlWindowSystem::HasRealDisplay()) {
		std::fprintf(stderr, "%s%s%s\n", message, why != nullptr && why[0] != '\0' ? ": " : "",
		    why != nullptr ? why : "");
		return;
	}
	(void)VD_Alert(this, VD_ALERT_WARNING, message, why, nullptr, Localize("/Strings/OK=OK"));
}

void AnimWnd::WindowDestroyed()
{
	EndTaskbarProgress(this);
	if (fMovieWritten.load() && !fSettings->savePath.IsEmpty()) {
		AppPrefs().previousExportedMovie = fSettings->savePath;
		OpenWithShell(fSettings->savePath.Buffer());
	}
	fReceiver.reset();
	if (fStandAlone) {
		if (VD_App* app = VD_App::Instance())
			app->Quit(false);
		else
			vdp::PostQuit(0);
	} else if (fOwner != nullptr) {
		fOwner->ForgetWindow(this);
	}
}

void AnimWnd::HandleCopyData(const void* bytes, int32_t length)
{
	// This window runs one export: another start that finds it only brings it forward.
	(void)bytes;
	(void)length;
	if (GetHWND() != nullptr) {
		Show();
		Focus();
	}
}
