#include "commandline/commandlinerenderer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commandline/documentloader.h"
#include "export/animwnd.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "lib_kovo/render/kovorendermgrthreaded.h"
#include "lib_kovo/layers/layercomp.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_media/movies/vd_finishfailure.h"
#include "vd_media/movies/vd_gifwriter.h"
#include "vd_media/movies/vd_moviewriter.h"
#include "vd_platform/process/vdp_stopsignals.h"
#include "vd_platform/window/vdp_keepawake.h"

namespace {

constexpr int32_t kLargeSide = 2048;
// Larger frames render on one thread: every worker would hold frame buffers of its own.
constexpr int32_t kThreadedSide = 4096;
// How often the calling thread looks at the workers of a threaded render. Short, because the
// workers' movie frames are handed to the writer a few per look.
constexpr auto kThreadedPoll = std::chrono::milliseconds(20);

// The processors, asked once per process; at least 1.
int32_t ProcessorCount()
{
	static const int32_t count = [] {
		const unsigned processors = std::thread::hardware_concurrency();
		return processors < 1 ? 1 : static_cast<int32_t>(processors);
	}();
	return count;
}

const char* YesNo(bool on)
{
	return on ? "YES" : "NO";
}

bool HardwareAccelerationPreference()
{
	VD_App* app = VD_App::Instance();
	bool enabled = true;
	if (app != nullptr)
		(void)app->GetPrefs().FindBool("MediaHardwareAccelerationEnabled", enabled);
	return enabled;
}

// The temporary soundtrack of one movie render, removed however the render ends.
class TemporarySoundtrack {
public:
	TemporarySoundtrack() = default;
	TemporarySoundtrack(const TemporarySoundtrack&) = delete;
	TemporarySoundtrack& operator=(const TemporarySoundtrack&) = delete;
	~TemporarySoundtrack()
	{
		if (!fPath.IsEmpty())
			(void)fPath.Delete();
	}
	void Set(const VD_Path& path) { fPath = path; }
	const VD_Path& Path() const { return fPath; }

private:
	VD_Path fPath;
};

bool EqualsNoCase(const char* a, const char* b)
{
	VD_String first(a);
	VD_String second(b);
	first.ToLower();
	second.ToLower();
	return first.Equals(second);
}

// The index of the first composition named comp, ignoring case; -1 when none.
int32_t FindLayerComp(const KovoDoc& document, const char* comp)
{
	for (int32_t i = 0; i < document.CountLayerComps(); i++) {
		if (EqualsNoCase(document.GetLayerComp(i)->Name(), comp))
			return i;
	}
	return -1;
}

// Keeps the system awake for the length of a document's render.
class KeepAwake {
public:
	KeepAwake() { Renew(); }
	~KeepAwake() { (void)vdp::SetThreadExecutionState(vdp::kExecutionContinuous); }
	KeepAwake(const KeepAwake&) = delete;
	KeepAwake& operator=(const KeepAwake&) = delete;
	void Renew()
	{
		(void)vdp::SetThreadExecutionState(
		    vdp::kExecutionContinuous | vdp::kExecutionSystemRequired);
	}
};

// The signal that asked the run to stop; 0 while none has. Set by the handler.
std::atomic<int> sStopSignal {0};

void OnStopSignal(int signal)
{
	sStopSignal.store(signal);
}

} // namespace

const char* CommandLineRenderer::_StopSignalName()
{
	const int signal = sStopSignal.load();
	if (signal == 0)
		return nullptr;
	const char* name = vdp::StopSignals::Name(signal);
	return name != nullptr ? name : "a signal";
}

int32_t CommandLineRenderer::Run()
{
	int32_t result = ParseArguments();
	if (result == 0) {
		if (inputs.Count() == 0) {
			result = ReportError(kErrorNoDocument, "No input file specified.", nullptr);
		} else if (uiMode) {
			result = RenderWithProgressWindow();
		} else {
			// The signals a job runner or a terminal stops a job with stop the run after the frame
			// in hand, instead of ending the process in the middle of a file.
			sStopSignal.store(0);
			const vdp::StopSignals stops(&OnStopSignal);
			result = RenderAll();
		}
	}
	if (!uiMode && pause && console)
		(void)Pause();
	return result;
}

int32_t CommandLineRenderer::RenderWithProgressWindow()
{
	document.reset();
	auto settings = std::make_unique<ExportSettings>();
	int32_t result = ApplyToSettings(*settings);
	if (result != 0)
		return result;
	// Only the first document renders in this mode; the others were only checked.
	result = LoadDocument(inputs.StringAt(0), document, *settings);
	if (result != 0)
		return result;
	VD_Path savePath(BuildOutputPath(0, *settings, layerComp.Buffer()));
	if (savePath.IsEmpty())
		return ReportError(kErrorBadCompName,
		    "The layer composition name cannot name a folder: %s", layerComp.Buffer());
	savePath.MakeAbsolute();
	// Told before the window opens: the writer would only say it cannot make the file.
	const VD_Path outputFolder = savePath.ParentFolder();
	if (!outputFolder.IsFolder())
		return ReportError(kErrorNoOutputFolder, "The output folder does not exist: %s",
		    outputFolder.Buffer());
	settings->savePath = savePath;
	// A composition of the very name given, "all" included: there is no expansion here.
	if (!layerComp.IsEmpty()) {
		const int32_t index = FindLayerComp(*document, layerComp.Buffer());
		if (index >= 0)
			settings->exportLayerCompIndex = index;
	}
	const VD_Rect frame
	    = ProgressWindowFrame(document->Width(), document->Height(), ScreenWorkArea());
	// The window copies the document and takes the settings; it shows itself and starts.
	progressWindow = new AnimWnd(frame, *document, std::move(settings), nullptr, false, true);
	return 0;
}

VD_Rect CommandLineRenderer::ProgressWindowFrame(
    int32_t width, int32_t height, const VD_Rect& workArea)
{
	const int32_t areaWidth = workArea.right - workArea.left + 1;
	const int32_t areaHeight = workArea.bottom - workArea.top + 1;
	VD_Rect frame(0, 0, std::min(width + 32, areaWidth - 95), std::min(height + 32, areaHeight - 95));
	const int32_t dx = (areaWidth + 1) / 2 - (frame.right - frame.left + 1) / 2;
	const int32_t dy = (areaHeight + 1) / 2 - (frame.bottom - frame.top + 1) / 2;
	return VD_Rect(frame.left + workArea.left + dx, frame.top + workArea.top + dy,
	    frame.right + workArea.left + dx, frame.bottom + workArea.top + dy);
}

int32_t CommandLineRenderer::RenderAll()
{
	// Checks the output choice once, before anything is rendered.
	{
		ExportSettings settings;
		const int32_t result = ApplyToSettings(settings);
		if (result != 0)
			return result;
	}
	int32_t firstError = 0;
	auto note = [&firstError](int32_t result) {
		if (firstError == 0)
			firstError = result;
	};
	// Every render starts from fresh settings, so nothing one document sets carries over.
	// Once the run was asked to stop, what is left is not begun.
	bool stopped = false;
	auto renderOne = [&](int32_t i, const VD_String& comp) {
		if (stopped)
			return;
		if (const char* signal = _StopSignalName()) {
			stopped = true;
			note(ReportError(kErrorStopped,
			    VD_String("The render was stopped by %s before %s.", signal, inputs.StringAt(i))
			        .Buffer(),
			    nullptr));
			return;
		}
		ExportSettings settings;
		if (int32_t result = ApplyToSettings(settings); result != 0) {
			note(result);
			return;
		}
		VD_Path savePath(BuildOutputPath(i, settings, comp.Buffer()));
		if (savePath.IsEmpty()) {
			note(ReportError(kErrorBadCompName,
			    "The layer composition name cannot name a folder: %s", comp.Buffer()));
			return;
		}
		// A relative output folder is taken from the current folder, once, so that every
		// writer and the writability checks see the same file.
		savePath.MakeAbsolute();
		settings.savePath = savePath;
		const int32_t result = RenderDocument(inputs.StringAt(i), settings, comp.Buffer());
		note(result);
		stopped = result == kErrorStopped;
	};

	const int32_t count = inputs.Count();
	for (int32_t i = 0; i < count && !stopped; i++) {
		// Read once: the compositions are listed from the copy the first render then uses.
		fPendingPath.Set(inputs.StringAt(i));
		fPendingDocument = LoadDocumentFile(fPendingPath.Buffer(), fPendingDamaged, fPendingCause);
		fPendingRead = true;
		VD_StringList comps;
		if (fPendingDocument != nullptr && !fPendingDocument->LoadFailed()) {
			for (int32_t c = 0; c < fPendingDocument->CountLayerComps(); c++)
				comps.Append(fPendingDocument->GetLayerComp(c)->Name());
		}
		VD_String comp = comps.Count() == 0 ? VD_String() : layerComp;
		VD_String lowered(comp);
		lowered.ToLower();
		if (lowered.Equals("all") && comps.Count() > 0) {
			bool named = false;
			for (int32_t c = 0; c < comps.Count(); c++)
				named = named || EqualsNoCase(comps.StringAt(c), "all");
			if (!named) {
				layerComp.Set("AllComps");
				lowered.Set("allcomps");
			}
		}
		if (comps.Count() == 0
		    || (!lowered.Equals("allcomps") && !lowered.Equals("alllayercomps"))) {
			renderOne(i, comp);
		} else {
			for (int32_t c = 0; c < comps.Count(); c++)
				renderOne(i, VD_String(comps.StringAt(c)));
		}
		fPendingDocument.reset();
		fPendingRead = false;
	}
	if (deleteDocument && fLoadedDocument)
		_DeleteTemporaryInputs();
	return firstError;
}

int32_t CommandLineRenderer::LoadDocument(
    const char* path, std::unique_ptr<KovoDoc>& document, ExportSettings& settings)
{
	bool damaged = false;
	std::string cause;
	if (fPendingRead && fPendingPath.Equals(path)) {
		document = std::move(fPendingDocument);
		damaged = fPendingDamaged;
		cause = fPendingCause;
		fPendingRead = false;
	} else {
		document = LoadDocumentFile(path, damaged, cause);
	}
	if (document == nullptr || document->LoadFailed()) {
		document.reset();
		if (damaged) {
			// The reader's own account follows the path: the member and the type it wanted,
			// the version it found.
			VD_String message("Unable to load document (corrupt): ");
			message.Append(path);
			if (!cause.empty()) {
				message.Append(" (");
				message.Append(cause.c_str());
				message.Append(")");
			}
			return ReportError(kErrorDocumentDamaged, message.Buffer(), nullptr);
		}
		if (!cause.empty()) {
			VD_String message("File could not be opened: ");
			message.Append(path);
			message.Append(" (");
			message.Append(cause.c_str());
			message.Append(")");
			return ReportError(kErrorDocumentMissing, message.Buffer(), nullptr);
		}
		return ReportError(kErrorDocumentMissing, "File could not be opened: %s", path);
	}
	(void)UpdateOutdatedReferences(*document);
	// Any simulation starts afresh; a range with a live one renders on one worker.
	document->ResetLayerState();
	document->SetFilePath(path);
	fLoadedDocument = true;

	settings.document = document.get();
	if (settings.startFrame < 0)
		settings.startFrame = document->StartFrame();
	if (settings.endFrame < 0)
		settings.endFrame = document->EffectiveEndFrame();

	int32_t width = document->Width();
	int32_t height = document->Height();
	AdjustOutputSize(settings, width, height);
	// Refused before any frame is made: a document file may ask for any size.
	if (!FrameWithinRenderBudget(width, height)) {
		settings.document = nullptr;
		document.reset();
		return ReportError(
		    kErrorFrameTooLarge, FrameTooLargeMessage(path, width, height).Buffer(), nullptr);
	}
	document->SetShape(width, height);
	return 0;
}

void CommandLineRenderer::ReportDocument(KovoDoc& document, const char* comp)
{
	if (!verbose)
		return;
	Print(VD_String("Document Path: %s\n", document.FilePath()).Buffer());
	Print(VD_String("FPS: %.2f\n", static_cast<double>(document.Fps())).Buffer());
	Print(VD_String("Size: %dx%d\n", document.Width(), document.Height()).Buffer());
	Print(
	    VD_String("Frames: %d-%d\n", document.StartFrame(), document.EffectiveEndFrame()).Buffer());
	if (document.CountLayerComps() > 0)
		Print(VD_String("Number of Layer Comps: %d\n", document.CountLayerComps()).Buffer());
	if (comp != nullptr && comp[0] != '\0')
		Print(VD_String("Layer Comp: %s\n", comp).Buffer());
}

void CommandLineRenderer::ReportSettings(const ExportSettings& settings)
{
	if (!verbose)
		return;
	Print(VD_String("Save Path: %s\n", settings.savePath.Buffer()).Buffer());
	Print(VD_String("Output Format: %s\n", settings.outputFormat.name.Buffer()).Buffer());
	if (!settings.videoCodec.IsEmpty())
		Print(VD_String("Video Codec: %s\n", settings.videoCodec.Buffer()).Buffer());
	if (!settings.audioCodec.IsEmpty())
		Print(VD_String("Audio Codec: %s\n", settings.audioCodec.Buffer()).Buffer());
	Print(VD_String("Frames to render: %d-%d\n", settings.startFrame, settings.endFrame).Buffer());
	const struct {
		const char* label;
		bool on;
	} switches[] = {
	    {"Multi-threaded", settings.enableMultithreading},
	    {"Half Size", settings.halfSize},
	    {"Half FPS", settings.halfFps},
	    {"Anti-aliasing", settings.antialiasing},
	    {"Shape Effects", settings.shapeEffects},
	    {"Layer Effects", settings.layerEffects},
	    {"Reduced Particles", settings.reducedParticles},
	    {"Extra Image Quality", settings.extraImageQuality},
	    {"Use NTSC Safe Colors", settings.useNTSCColors},
	    {"Don't Premultiply", settings.dontPremultiply},
	    {"Variable Widths", settings.variableWidths},
	};
	for (const auto& entry : switches)
		Print(VD_String("%s: %s\n", entry.label, YesNo(entry.on)).Buffer());
	Print(VD_String("Pixel Depth: %d\n", settings.depth).Buffer());
	Print(VD_String(
	    "Hardware Acceleration: %s\n", HardwareAccelerationPreference() ? "Enabled" : "Disabled")
	          .Buffer());
}

int32_t CommandLineRenderer::RenderDocument(
    const char* path, ExportSettings& settings, const char* comp)
{
	KeepAwake awake;
	std::unique_ptr<KovoDoc> document;
	int32_t result = LoadDocument(path, document, settings);
	if (result != 0)
		return result;

	VD_BaseImage frameImage;
	VD_BaseImage workImage;
	if (frameImage.Allocate(document->Width(), document->Height(), 32) != 0)
		return ReportError(kErrorCannotWrite, "Unable to allocate the frame image for %s", path);
	frameImage.Buffer()->Fill(document->BackCol());
	settings.targetImage = &frameImage;
	settings.workImage = &workImage;

	const VD_String compName(comp != nullptr ? comp : "");
	if (!compName.IsEmpty()) {
		const int32_t index = FindLayerComp(*document, compName.Buffer());
		if (index >= 0)
			settings.exportLayerCompIndex = index;
	}

	if (verbose) {
		Print((std::string(70, '-') + "\n").c_str());
		ReportDocument(*document, compName.Buffer());
		Print((std::string(10, '-') + "\n").c_str());
		ReportSettings(settings);
		Print((std::string(10, '-') + "\n").c_str());
	}

	// Declared before the writer so that the writer has let go of the sound file when it goes.
	TemporarySoundtrack soundtrack;
	std::unique_ptr<VD_MovieWriter> movieWriter;
	std::unique_ptr<VD_GifWriter> gifWriter;
	const int32_t kind = settings.outputFormat.kind;
	const int32_t total = settings.endFrame - settings.startFrame + 1;
	if (kind == ExportFormat::kMovie || kind == ExportFormat::kPreset) {
		float rate = document->Fps();
		int32_t frames = total;
		if (settings.halfFps) {
			rate /= 2.0f;
			frames /= 2;
		}
		// The writer makes its own file beside the path and puts it in place when the movie is
		// whole: nothing at the path changes before then.
		if (!settings.savePath.IsWritable()) {
			result = ReportError(kErrorCannotWrite,
			    "Unable to create movie for writing. Check path: %s", settings.savePath.Buffer());
		} else {
			movieWriter = std::make_unique<VD_MovieWriter>();
			if (settings.outputFormat.Matches("Movie|QuickTime Movie")) {
				movieWriter->fQuickTimeCodec = settings.videoCodec;
				movieWriter->fQualityLevel = settings.quality;
				movieWriter->fPixelDepth = settings.depth;
			}
			movieWriter->fHardwareAcceleration = HardwareAccelerationPreference();
			movieWriter->fThirdSetting = options;
			soundtrack.Set(document->SoundtrackTempWav(settings.startFrame, settings.endFrame));
			if (!soundtrack.Path().IsEmpty())
				movieWriter->SetPath(soundtrack.Path().Buffer());
			const VD_String key = settings.outputFormat.Key();
			if (!movieWriter->Open(settings.savePath.Buffer(), rate,
			        static_cast<uint32_t>(frames > 0 ? frames : 0), frameImage, key.Buffer(),
			        nullptr)) {
				const VD_Error* error = movieWriter->LastError();
				VD_String message;
				if (error != nullptr) {
					message = VD_String("Unable to create movie (Error Code: %d, Reason: %s): ",
					    error->fCode, error->fMessage ? error->fMessage->Buffer() : "");
				} else {
					message.Set("Unable to create movie (Unknown Error): ");
				}
				message.Append(settings.savePath);
				movieWriter->Discard();
				movieWriter.reset();
				result = ReportError(kErrorCannotWrite, message.Buffer(), nullptr);
			} else {
				settings.movieWriter = movieWriter.get();
			}
		}
	} else if (kind == ExportFormat::kAnimatedGIF) {
		if (!settings.savePath.IsWritable()) {
			result = ReportError(kErrorCannotWrite,
			    "Unable to create animated GIF for writing. Check path: %s",
			    settings.savePath.Buffer());
		} else {
			gifWriter = std::make_unique<VD_GifWriter>();
			gifWriter->fColorCount = settings.animGIF_numColors;
			gifWriter->fDither = settings.animGIF_dithering;
			gifWriter->fTransparency = settings.animGIF_transparency;
			gifWriter->fFrameDifferencing = settings.animGIF_frameDifferencing;
			VD_String palette;
			if (document->Metadata().FindString("gifPalette", palette))
				gifWriter->fPaletteText = palette;
			if (gifWriter->Open(settings.savePath.Buffer()) != 0) {
				gifWriter.reset();
				result = ReportError(kErrorCannotWrite,
				    "Unable to create animated GIF (Unknown Error): %s",
				    settings.savePath.Buffer());
			} else {
				settings.gifWriter = gifWriter.get();
			}
		}
	}

	if (result == 0) {
		// Large frames leave out the extra smoothing pass, for this render only.
		if (document->Width() > kLargeSide || document->Height() > kLargeSide)
			settings.extraImageQuality = false;
		std::unique_ptr<KovoRenderMgrBase> manager;
		KovoThreadedRenderMgr* threaded = nullptr;
		if (settings.enableMultithreading && ProcessorCount() >= 2 && !document->Scan3DLayers()
		    && document->Width() <= kThreadedSide && document->Height() <= kThreadedSide) {
			auto owned = std::make_unique<KovoThreadedRenderMgr>();
			threaded = owned.get();
			manager = std::move(owned);
		} else {
			manager = std::make_unique<KovoRenderMgr>();
		}
		(void)manager->Begin(&settings);
		if (settings.exportLayerCompIndex >= 0
		    && settings.exportLayerCompIndex < document->CountLayerComps())
			document->ApplyLayerComp(document->GetLayerComp(settings.exportLayerCompIndex), 2);

		const auto start = std::chrono::steady_clock::now();
		int32_t shownFrame = INT_MIN;
		// Looked at between steps: the frame in hand is finished first (a threaded render's
		// workers each finish theirs), so that every frame file there is whole.
		const char* stoppedBy = nullptr;
		for (;;) {
			if ((stoppedBy = _StopSignalName()) != nullptr) {
				manager->Stop();
				break;
			}
			if (!manager->RenderNext())
				break;
			// The workers render meanwhile; looking at them without a pause would only spin.
			// The pause ends early when a worker ends, so the render's end is seen at once.
			if (threaded != nullptr)
				(void)threaded->WaitForProgress(kThreadedPoll);
			if (!verbose || manager->CurrentFrame() == shownFrame)
				continue;
			const int32_t frame = manager->CurrentFrame();
			shownFrame = frame;
			const int32_t k = frame - settings.startFrame + 1;
			if (k > total)
				continue;
			VD_String line("Frame %d (%d/%d)", frame, k, total);
			if (k >= 1) {
				awake.Renew();
				const double elapsed
				    = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
				          .count();
				const double perFrame = elapsed / k;
				line.Append(VD_String(
				    "\t%0.2f secs/frame\t%0.2f secs remaining", perFrame, (total - k) * perFrame)
				                .Buffer());
			}
			line.AppendChar('\n');
			Print(line.Buffer());
		}
		// A render that ended early is no finished render: its movie or GIF is not put in place.
		const bool failed = manager->Failed() || stoppedBy != nullptr;
		if (stoppedBy != nullptr) {
			VD_String message("The render was stopped by %s: %s; ", stoppedBy, path);
			if (movieWriter != nullptr || gifWriter != nullptr) {
				message.Append("the unfinished ");
				message.Append(movieWriter != nullptr ? "movie" : "animated GIF");
				message.Append(" was removed and nothing was written to ");
				message.Append(settings.savePath.Buffer());
			} else {
				message.Append("the frames written before the stop are whole.");
			}
			result = ReportError(kErrorStopped, message.Buffer(), nullptr);
		} else if (failed) {
			const std::string why = manager->FailureText();
			if (manager->FailureKind() == KovoRenderMgrBase::Failure::kWrite)
				result = ReportError(kErrorCannotWrite, "%s", why.c_str());
			else
				result = ReportError(kErrorRenderFailed, "The render failed: %s", why.c_str());
		}
		if (movieWriter != nullptr) {
			if (failed) {
				movieWriter->Discard();
			} else if (!movieWriter->Close()) {
				result = ReportError(kErrorCannotWrite, "%s",
				    UnableToFinishText(
				        "movie", movieWriter->CloseFailure(), settings.savePath.Buffer())
				        .Buffer());
			}
			settings.movieWriter = nullptr;
			movieWriter.reset();
		}
		if (gifWriter != nullptr) {
			if (failed) {
				gifWriter->Discard();
			} else if (!gifWriter->Close()) {
				result = ReportError(kErrorCannotWrite, "%s",
				    UnableToFinishText(
				        "animated GIF", gifWriter->CloseFailure(), settings.savePath.Buffer())
				        .Buffer());
			}
			settings.gifWriter = nullptr;
			gifWriter.reset();
		}
		if (verbose && result == 0)
			Print("Done!\n");
	}
	CloseLog();
	settings.targetImage = nullptr;
	settings.workImage = nullptr;
	settings.document = nullptr;
	return result;
}

VD_Path CommandLineRenderer::TemporaryCopyFolder()
{
	VD_Path folder;
	const char* cache = std::getenv("XDG_CACHE_HOME");
	if (cache != nullptr && cache[0] == '/') {
		folder.Set(cache);
	} else {
		const char* home = std::getenv("HOME");
		if (home == nullptr || home[0] != '/')
			return VD_Path();
		folder.Set(home);
		folder.Append(".cache");
	}
	folder.Append("Kovo Vantor");
	folder.Append("Render Copies");
	return folder;
}

bool CommandLineRenderer::IsTemporaryCopy(const char* path)
{
	return _WhyNotTemporaryCopy(path).empty();
}

namespace {

// A folder the program made itself: a real folder, not a link, owned by the user who runs it.
const char* WhyNotOwnFolder(const char* folder)
{
	struct stat info {};
	if (lstat(folder, &info) != 0)
		return "it does not exist";
	if (S_ISLNK(info.st_mode))
		return "it is a link, not a folder of its own";
	if (!S_ISDIR(info.st_mode))
		return "it is not a folder";
	if (info.st_uid != getuid())
		return "it does not belong to you";
	return nullptr;
}

} // namespace

std::string CommandLineRenderer::_WhyNotTemporaryCopy(const char* path)
{
	const VD_Path folder = TemporaryCopyFolder();
	if (folder.IsEmpty())
		return "there is no folder for render copies";
	if (path == nullptr || path[0] == '\0')
		return "no document was named";
	// The copies' folder and the one the program makes it in, each as it is, never followed
	// through a link: a link could make any folder of the user's pass for the copies' folder.
	for (const VD_Path& level : {folder.ParentFolder(), folder}) {
		if (const char* why = WhyNotOwnFolder(level.Buffer()))
			return std::string("the folder ") + level.Buffer() + " cannot hold render copies: " + why;
	}
	struct stat info {};
	if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
		return "it is not a file (a link into the copies' folder is not a copy)";
	// The document's folder as named: it must be the copies' folder itself, not a link to it.
	const VD_Path parent = VD_Path(path).ParentFolder();
	struct stat copies {};
	struct stat named {};
	if (lstat(folder.Buffer(), &copies) != 0
	    || lstat(parent.IsEmpty() ? "." : parent.Buffer(), &named) != 0 || !S_ISDIR(named.st_mode)
	    || named.st_dev != copies.st_dev || named.st_ino != copies.st_ino)
		return std::string("only the program's own render copies in ") + folder.Buffer()
		    + " are deleted";
	return std::string();
}

void CommandLineRenderer::_DeleteTemporaryInputs()
{
	for (int32_t i = 0; i < inputs.Count(); i++) {
		const char* path = inputs.StringAt(i);
		std::string why = _WhyNotTemporaryCopy(path);
		if (why.empty()) {
			// Removed by name inside the copies' folder opened without following a link, so
			// that nothing changed since the check can lead the removal elsewhere.
			const VD_Path folder = TemporaryCopyFolder();
			const int descriptor
			    = open(folder.Buffer(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
			const VD_String name = VD_Path(path).FileName();
			struct stat info {};
			if (descriptor < 0)
				why = "the copies' folder could not be opened";
			else if (fstatat(descriptor, name.Buffer(), &info, AT_SYMLINK_NOFOLLOW) != 0
			    || !S_ISREG(info.st_mode))
				why = "it is no longer a file";
			else if (unlinkat(descriptor, name.Buffer(), 0) != 0)
				why = std::strerror(errno);
			if (descriptor >= 0)
				close(descriptor);
		}
		if (!why.empty())
			Print(VD_String("Not deleting %s: %s.\n", path, why.c_str()).Buffer());
	}
	CloseLog();
	inputs.RemoveAll();
}
