#include "export/exportqueueworker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>

#include "commandline/documentloader.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorendermgrthreaded.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

constexpr int32_t kExportQueueAllComps = 20000;
constexpr int32_t kExportQueueProgressWait = 50;
constexpr int32_t kExportQueueItemWait = 3000;
constexpr int32_t kExportQueueThreadedSide = 4096;
constexpr int32_t kExportQueueLargeSide = 2048;
constexpr int32_t kExportQueueMovieLayerLimit = 9;
// Below-normal priority for the worker thread.
constexpr int kExportQueueNice = 5;

// The process's folder watcher is switched off for a whole run; suspensions nest, so runs of
// several windows and renders may overlap.
class ExportQueueWatcherPause {
public:
	ExportQueueWatcherPause()
	    : fWatcher(VD_FolderWatcher::Instance())
	{
		if (fWatcher != nullptr)
			fWatcher->Suspend();
	}
	~ExportQueueWatcherPause()
	{
		if (fWatcher != nullptr)
			fWatcher->Resume();
	}
	ExportQueueWatcherPause(const ExportQueueWatcherPause&) = delete;
	ExportQueueWatcherPause& operator=(const ExportQueueWatcherPause&) = delete;

private:
	VD_FolderWatcher* fWatcher;
};

int32_t ExportQueueProcessors()
{
	static const int32_t count = [] {
		const unsigned processors = std::thread::hardware_concurrency();
		return processors < 1 ? 1 : static_cast<int32_t>(processors);
	}();
	return count;
}

int32_t ExportQueueScaled(int32_t side, int32_t limit, int32_t larger)
{
	const double factor = static_cast<double>(limit) / static_cast<double>(larger);
	return static_cast<int32_t>(std::lround(static_cast<double>(side) * factor));
}

void ExportQueueLimit(int32_t& width, int32_t& height, int32_t maxWidth, int32_t maxHeight)
{
	if (width > maxWidth) {
		height = ExportQueueScaled(height, maxWidth, width);
		width = maxWidth;
	}
	if (height > maxHeight) {
		width = ExportQueueScaled(width, maxHeight, height);
		height = maxHeight;
	}
}

bool ExportQueueIsGif(const ExportFormat& format)
{
	VD_String name(format.name);
	name.ToLower();
	return name.Equals("animated gif") || name.Equals("gif");
}

VD_String ExportQueueJoin(const VD_String& folder, const VD_String& name)
{
	if (folder.IsEmpty())
		return name;
	VD_String joined(folder);
	if (!folder.EndsWith("/") && !name.StartsWith("/"))
		joined.AppendChar(VD_Path::kSeparator);
	joined.Append(name);
	return joined;
}

} // namespace

ExportQueueWindow::~ExportQueueWindow() = default;

ExportOutputSize ExportQueueOutputSize(
    const ExportFormat& format, bool halfSize, int32_t width, int32_t height)
{
	if (halfSize) {
		width /= 2;
		height /= 2;
	}
	if (format.Matches("Movie|AVI Movie"))
		width = (width + 3) / 4 * 4;
	if (format.kind == ExportFormat::kPreset) {
		width = (width + 3) / 4 * 4;
		height = (height + 3) / 4 * 4;
	}
	if (IsLegacyQuickTimeFormat(format.name.Buffer()))
		ExportQueueLimit(width, height, 4000, 4000);
	ExportOutputSize size;
	size.documentWidth = width;
	size.documentHeight = height;
	if (ExportQueueIsGif(format))
		ExportQueueLimit(width, height, 1920, 1080);
	size.frameWidth = width;
	size.frameHeight = height;
	return size;
}

int32_t ExportQueueMovieFrames(int32_t startFrame, int32_t endFrame, bool halfFps)
{
	int32_t frames = endFrame - startFrame + 1;
	if (halfFps)
		frames /= 2;
	return frames > 0 ? frames : 0;
}

VD_Path ExportQueueOutputPath(const VD_String& folder, const VD_String& baseName,
    const VD_String& documentName, const VD_String& compName, const ExportFormat& format,
    bool overwrite)
{
	VD_String base = baseName.BeforeLast('.');
	if (base.IsEmpty())
		base = documentName;
	if (!compName.IsEmpty()) {
		base.AppendChar('-');
		base.Append(compName);
	}
	base.SafeFileName();

	VD_String outFolder(folder);
	if (format.kind == ExportFormat::kImage || format.kind == ExportFormat::kSVG) {
		VD_Path sequence(ExportQueueJoin(folder, base).Buffer());
		if (!overwrite)
			sequence = sequence.MakeUnique("_");
		if (!sequence.IsFolder() && !sequence.CreateFolder(false, false))
			return VD_Path();
		outFolder = sequence;
	}
	const VD_String extension = format.FileExtension();
	auto named = [&](const VD_String& name) {
		VD_String file(name);
		if (!extension.IsEmpty()) {
			file.AppendChar('.');
			file.Append(extension);
		}
		return VD_Path(ExportQueueJoin(outFolder, file).Buffer());
	};
	VD_Path path = named(base);
	if (!overwrite) {
		for (int32_t n = 1; path.Exists() && n < 100000; n++) {
			VD_String numbered(base);
			numbered.Append(VD_String("%d", n));
			path = named(numbered);
		}
	}
	return path;
}

struct ExportQueueWorker::Item {
	VD_String documentPath;
	std::unique_ptr<KovoDoc> document;
	std::unique_ptr<ExportSettings> settings;
	std::unique_ptr<KovoRenderMgrBase> manager;
	std::unique_ptr<VD_MovieWriter> movieWriter;
	std::unique_ptr<VD_GifWriter> gifWriter;
	VD_Path soundtrack;
	VD_BaseImage frameImage;
	VD_String outputName;
	bool threaded = false;
	std::chrono::steady_clock::time_point started;
};

ExportQueueWorker::ExportQueueWorker(ExportQueueWindow& window)
    : fWindow(window)
{
}

ExportQueueWorker::~ExportQueueWorker()
{
	Stop();
}

void ExportQueueWorker::SetRenderManagerFactory(RenderManagerFactory factory)
{
	fFactory = std::move(factory);
}

bool ExportQueueWorker::Start()
{
	if (fThread.joinable() && !fFinished.load())
		return false;
	if (fThread.joinable())
		fThread.join();
	fStop = false;
	fFinished = false;
	fFailed.RemoveAll();
	fOutputs.RemoveAll();
	fThread = std::thread([this] {
		(void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kExportQueueNice);
		_Run();
	});
	return true;
}

void ExportQueueWorker::Stop()
{
	fStop = true;
	Join();
}

void ExportQueueWorker::Join()
{
	if (!fThread.joinable() || fThread.get_id() == std::this_thread::get_id())
		return;
	// A render's document notifications wait for the interface thread: waiting there, they are
	// answered, or the worker could never end.
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	if (pump.IsPumpThread()) {
		while (!fFinished.load()) {
			if (!pump.DeliverQueued())
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}
	fThread.join();
}

void ExportQueueWorker::_Run()
{
	{
		// The outputs written here are no change a watched folder should report.
		const ExportQueueWatcherPause pause;
		_RunQueue();
	}
	fFinished = true;
}

void ExportQueueWorker::_RunQueue()
{
	bool emptied = false;
	while (!fStop.load()) {
		if (fWindow.RunState() == 2) {
			if (fItem != nullptr && fItem->manager != nullptr)
				fItem->manager->SetPaused(1);
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			continue;
		}
		if (fItem != nullptr && fItem->manager != nullptr)
			fItem->manager->SetPaused(0);
		if (fRemovalPending) {
			// The head item is done: its removal, never its render, is what is retried.
			if (_RemoveHead())
				fRemovalPending = false;
			continue;
		}
		if (fItem == nullptr) {
			bool empty = false;
			if (!_SetUpNext(empty)) {
				if (empty) {
					emptied = true;
					break;
				}
				continue;
			}
		}
		if (fItem->manager->RenderNext()) {
			if (fWindow.LockQueue(kExportQueueProgressWait))
				_ReportProgress();
			if (fItem->threaded)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			continue;
		}
		_FinishItem();
	}
	if (fItem != nullptr && fItem->manager != nullptr)
		fItem->manager->Stop();
	_Release();
	if (emptied) {
		// Tried in short steps so that a stop waiting for this thread under the window's lock
		// is never blocked: the stop sends the finish code itself.
		while (!fStop.load()) {
			if (fWindow.LockQueue(kExportQueueProgressWait)) {
				fWindow.FinishExport();
				fWindow.UnlockQueue();
				break;
			}
		}
	}
}

bool ExportQueueWorker::_RemoveHead()
{
	if (!fWindow.LockQueue(kExportQueueItemWait))
		return false;
	fWindow.RemoveFirstItem();
	fWindow.UnlockQueue();
	return true;
}

void ExportQueueWorker::_Fail(const char* path, const char* why)
{
	fFailed.Append(path);
	fAllComps = false;
	fCompCount = 0;
	fCompIndex = -1;
	if (fWindow.LockQueue(kExportQueueItemWait)) {
		fWindow.PostStatus(VD_String("Could not export %s: %s", path, why).Buffer());
		fWindow.RemoveFirstItem();
		fWindow.UnlockQueue();
	} else {
		fRemovalPending = true;
	}
	_Release();
}

bool ExportQueueWorker::_SetUpNext(bool& empty)
{
	empty = false;
	auto item = std::make_unique<Item>();
	item->settings = std::make_unique<ExportSettings>();
	bool have = false;
	while (!fStop.load()) {
		if (fWindow.LockQueue(kExportQueueProgressWait)) {
			have = fWindow.HeadItem(item->documentPath, *item->settings);
			fWindow.UnlockQueue();
			empty = !have;
			break;
		}
	}
	if (!have)
		return false;
	fItem = std::move(item);
	Item& it = *fItem;
	ExportSettings& settings = *it.settings;
	const VD_String path(it.documentPath);
	it.started = std::chrono::steady_clock::now();

	bool damaged = false;
	std::string cause;
	it.document = LoadDocumentFile(path.Buffer(), damaged, cause);
	if (it.document == nullptr) {
		std::string why = damaged ? "the document is damaged" : "the document is missing";
		if (!cause.empty())
			why += " (" + cause + ")";
		_Fail(path.Buffer(), why.c_str());
		return false;
	}
	KovoDoc& document = *it.document;
	document.ResetLayerState();
	document.SetFilePath(path.Buffer());

	settings.document = &document;
	settings.targetImage = &it.frameImage;
	settings.workImage = fWindow.WorkImage();
	if (settings.exportEntireAnimation) {
		settings.startFrame = document.StartFrame();
		settings.endFrame
		    = document.RawEndFrame() < 1 ? document.AnimDuration() : document.RawEndFrame();
	}

	const int32_t compSetting = settings.exportLayerCompIndex;
	if (compSetting == kExportQueueAllComps) {
		fAllComps = true;
		fCompCount = document.CountLayerComps();
		fCompIndex = fCompIndex + 1;
	} else if (compSetting < 0) {
		fAllComps = false;
		fCompCount = 0;
		fCompIndex = -1;
	} else {
		fAllComps = false;
		fCompCount = 1;
		fCompIndex = compSetting;
	}
	settings.exportLayerCompIndex = fCompIndex;
	const bool compExists = fCompIndex >= 0 && fCompIndex < document.CountLayerComps();

	const ExportOutputSize size = ExportQueueOutputSize(
	    settings.outputFormat, settings.halfSize, document.Width(), document.Height());
	// A document file may ask for any size: a frame beyond the budget is refused before its
	// output folder or frame is made.
	if (!FrameWithinRenderBudget(size.documentWidth, size.documentHeight)) {
		_Fail(path.Buffer(),
		    FrameTooLargeMessage(path.Buffer(), size.documentWidth, size.documentHeight).Buffer());
		return false;
	}

	const VD_Path documentPath(path.Buffer());
	const VD_String documentName = VD_String(documentPath.FileName()).BeforeLast('.');
	VD_String folder;
	VD_String baseName;
	if (!settings.savePath.IsEmpty()) {
		folder = settings.savePath.ParentFolder();
		baseName = settings.savePath.FileName();
	} else {
		folder = documentPath.ParentFolder();
		baseName = documentName;
	}
	const VD_String compName(
	    fCompCount >= 1 && compExists ? document.GetLayerComp(fCompIndex)->Name() : "");
	const VD_Path output = ExportQueueOutputPath(folder, baseName, documentName, compName,
	    settings.outputFormat, settings.overwriteExistingFiles);
	if (output.IsEmpty()) {
		_Fail(path.Buffer(), "the output folder cannot be made");
		return false;
	}
	settings.savePath = output;
	it.outputName = output.FileName();

	document.SetShape(size.documentWidth, size.documentHeight);
	if (it.frameImage.Allocate(size.frameWidth, size.frameHeight, 32) != 0) {
		_Fail(path.Buffer(), "the frame image cannot be made");
		return false;
	}
	it.frameImage.Buffer()->Fill(document.BackCol());
	fWindow.PostProgress(it.outputName.Buffer(), 0, 0);

	const int32_t kind = settings.outputFormat.kind;
	if (kind == ExportFormat::kMovie || kind == ExportFormat::kPreset) {
		it.movieWriter = std::make_unique<VD_MovieWriter>();
		it.soundtrack = document.SoundtrackTempWav(settings.startFrame, settings.endFrame);
		if (!it.soundtrack.IsEmpty())
			it.movieWriter->SetPath(it.soundtrack.Buffer());
		it.movieWriter->fThirdSetting = settings.mediaPluginOptions;
		if (settings.outputFormat.Matches("Movie|QuickTime Movie")) {
			it.movieWriter->fQuickTimeCodec = settings.videoCodec;
			it.movieWriter->fPixelDepth = settings.depth;
		}
		float rate = document.Fps();
		if (settings.halfFps)
			rate /= 2.0f;
		const int32_t frames
		    = ExportQueueMovieFrames(settings.startFrame, settings.endFrame, settings.halfFps);
		const VD_String key = settings.outputFormat.Key();
		if (!it.movieWriter->Open(settings.savePath.Buffer(), rate, static_cast<uint32_t>(frames),
		        it.frameImage, key.Buffer(), nullptr)) {
			it.movieWriter->Discard();
			it.movieWriter.reset();
			_Fail(path.Buffer(), "the movie cannot be written");
			return false;
		}
		settings.movieWriter = it.movieWriter.get();
	} else if (kind == ExportFormat::kAnimatedGIF) {
		it.gifWriter = std::make_unique<VD_GifWriter>();
		it.gifWriter->fColorCount = settings.animGIF_numColors;
		it.gifWriter->fDither = settings.animGIF_dithering;
		it.gifWriter->fTransparency = settings.animGIF_transparency;
		it.gifWriter->fFrameDifferencing = settings.animGIF_frameDifferencing;
		VD_String palette;
		if (document.Metadata().FindString("gifPalette", palette))
			it.gifWriter->fPaletteText = palette;
		if (it.gifWriter->Open(settings.savePath.Buffer()) != 0) {
			it.gifWriter.reset();
			_Fail(path.Buffer(), "the animated GIF cannot be written");
			return false;
		}
		settings.gifWriter = it.gifWriter.get();
	}

	it.threaded = settings.enableMultithreading && ExportQueueProcessors() > 1
	    && document.Width() <= kExportQueueThreadedSide
	    && document.Height() <= kExportQueueThreadedSide
	    && document.CountMovieLayers() < kExportQueueMovieLayerLimit && !document.Scan3DLayers();
	if (document.Width() > kExportQueueLargeSide || document.Height() > kExportQueueLargeSide)
		settings.extraImageQuality = false;
	if (fFactory) {
		it.manager = fFactory(it.threaded);
	} else if (it.threaded) {
		it.manager = std::make_unique<KovoThreadedRenderMgr>();
	} else {
		it.manager = std::make_unique<KovoRenderMgr>();
	}
	(void)it.manager->Begin(&settings);
	if (compExists)
		document.ApplyLayerComp(document.GetLayerComp(fCompIndex), 2);
	fLastPercent = -1;
	return true;
}

void ExportQueueWorker::_ReportProgress()
{
	const int32_t percent
	    = static_cast<int32_t>(std::lround(fItem->manager->RenderedFraction(-1) * 100.0));
	if (percent == fLastPercent) {
		fWindow.UnlockQueue();
		return;
	}
	fLastPercent = percent;
	fWindow.UnlockQueue();
	const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
	    std::chrono::steady_clock::now() - fItem->started);
	fWindow.PostProgress(
	    fItem->outputName.Buffer(), percent, static_cast<int32_t>(elapsed.count()));
}

void ExportQueueWorker::_FinishItem()
{
	const bool failed = fItem->manager != nullptr && fItem->manager->Failed();
	const VD_String path(fItem->documentPath);
	const VD_String output(fItem->settings->savePath);
	bool written = !failed;
	if (fItem->movieWriter != nullptr) {
		if (failed)
			fItem->movieWriter->Discard();
		else
			written = fItem->movieWriter->Close();
		fItem->settings->movieWriter = nullptr;
		fItem->movieWriter.reset();
	}
	if (fItem->gifWriter != nullptr) {
		if (failed)
			fItem->gifWriter->Discard();
		else
			written = fItem->gifWriter->Close();
		fItem->settings->gifWriter = nullptr;
		fItem->gifWriter.reset();
	}
	_Release();
	if (written)
		fOutputs.Append(output.Buffer());
	else
		fFailed.Append(path.Buffer());

	const bool moreComps = fAllComps && fCompIndex + 1 < fCompCount;
	if (!fWindow.LockQueue(kExportQueueItemWait)) {
		if (!moreComps)
			fRemovalPending = true;
		return;
	}
	if (!written)
		fWindow.PostStatus(VD_String("Could not export %s", path.Buffer()).Buffer());
	if (!moreComps) {
		fWindow.RemoveFirstItem();
		fAllComps = false;
		fCompCount = 0;
		fCompIndex = -1;
	}
	fWindow.UnlockQueue();
	fWindow.SetTitleSuffix("");
}

void ExportQueueWorker::_Release()
{
	if (fItem == nullptr)
		return;
	if (fItem->movieWriter != nullptr) {
		fItem->movieWriter->Discard();
		fItem->movieWriter.reset();
	}
	if (fItem->gifWriter != nullptr) {
		fItem->gifWriter->Discard();
		fItem->gifWriter.reset();
	}
	fItem->manager.reset();
	if (!fItem->soundtrack.IsEmpty())
		(void)fItem->soundtrack.Delete();
	fItem->document.reset();
	fItem.reset();
}
