#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/shell/vd_wnd.h"

class AnimLayer;
class AnimView;
class ExportFormat;
class ExportSettings;
class KovoDoc;
class KovoRenderMgrBase;
class KovoWnd;
class VD_BaseImage;
class VD_GifWriter;
class VD_MenuBar;
class VD_MovieWriter;
class VD_ProgressBar;

namespace vdp {
class InstanceReceiver;
}

// The Export Animation progress window: renders a copy of a document on a worker thread and
// shows one bar per render thread, an encoder bar for movies and animated GIFs, and a preview of
// the frame being rendered. Inside the program its owner is the main window; stand-alone it is
// the only window of the process, with a File menu, listening under "KovoExporterProgressWnd",
// and the process quits when it goes.
class AnimWnd : public VD_Wnd {
public:
	static constexpr int32_t kCloseMessage = 6501;
	static constexpr int32_t kKeepAwakeMessage = 6503;
	// The run failed: the window tells why, then closes.
	static constexpr int32_t kFailedMessage = 6504;
	static constexpr int32_t kQuitMessage = -1010;
	// The window has room for this many CPU bars, whatever the render manager reports.
	static constexpr int32_t kMaxCpuBars = 32;
	// The program's icon resource the stand-alone window shows.
	static constexpr int32_t kIconResource = 134;

	using RenderManagerFactory = std::function<std::unique_ptr<KovoRenderMgrBase>(bool threaded)>;

	// Copies the document (which is not touched afterwards), takes the settings, sizes the
	// output, makes the frame image, asks to keep the system awake, centres the window and shows
	// it, which sets the run up and starts the worker. owner is the main window (null
	// stand-alone); fitOutputSize applies half size and the sizes movie formats need.
	AnimWnd(const VD_Rect& frame, const KovoDoc& document, std::unique_ptr<ExportSettings> settings,
	    KovoWnd* owner, bool fitOutputSize, bool standAlone);
	~AnimWnd() override;

	// The stand-alone setting, the only window of a process started to render with a progress
	// window: the document's size plus a margin, centred in the work area, at the document's own
	// output size. The window is shown and running when this returns; the process's loop ends
	// when it goes (through VD_App::Quit without the quit operation).
	static AnimWnd* OpenStandAlone(const KovoDoc& document, std::unique_ptr<ExportSettings> settings);

	void HandleMessage(VD_Message* message) override;
	void WillOpen() override;
	bool CanClose() override;
	void WindowDestroyed() override;
	void HandleCopyData(const void* bytes, int32_t length) override;

	// Logical processors (at least 1), capped by the "MaxRenderThreads" preference.
	static int32_t RenderThreadCount();
	// The output size from the document's: with fit, half size, the multiple of 4 AVI movies
	// need, multiples of 4 for presets and the legacy QuickTime limit of 4000.
	static void OutputSize(const ExportFormat& format, bool halfSize, bool fit, int32_t& width,
	    int32_t& height);
	// The frame of the window the main window opens: the document's size plus 32, within the
	// work area less 96, centred in it.
	static VD_Rect FrameInWorkArea(int32_t documentWidth, int32_t documentHeight,
	    const VD_Rect& workArea);
	// Replaces the render managers the workers make (tests); null restores the real ones.
	static void SetRenderManagerFactory(RenderManagerFactory factory);
	// The live windows, interface thread only.
	static const std::vector<AnimWnd*>& LiveWindows();

	// The main window goes first: it is not told when this window goes.
	void ForgetOwner() { fOwner = nullptr; }
	bool IsDone() const { return fDone.load(); }
	// Waits, answering the worker's sends to the interface thread, until the run is done or
	// the time (milliseconds) passed; whether it is done.
	bool WaitUntilDone(int32_t milliseconds);
	bool IsWorkerRunning() const { return fWorker.joinable(); }
	bool IsStandAlone() const { return fStandAlone; }
	// A stand-alone window of this process could not write its output: the process ends with
	// a failure status.
	static bool StandAloneFailed();
	int32_t ReservedBars() const { return fReservedBars; }
	int32_t CountCpuBars() const { return int32_t(fCpuBars.size()); }
	VD_ProgressBar* CpuBar(int32_t index) const;
	VD_ProgressBar* EncoderBar() const { return fEncoderBar; }
	AnimView* Preview() const { return fView; }
	AnimLayer* Layer() const { return fLayer; }
	VD_MenuBar* MenuBar() const { return fMenuBar; }
	const VD_BaseImage* FrameImage() const { return fFrameImage.get(); }
	const KovoDoc* DocumentCopy() const { return fDocument.get(); }
	const ExportSettings& Settings() const { return *fSettings; }
	// The endpoint another start of the program finds this window by; empty inside the program.
	const char* EndpointPath() const;

private:
	// What the worker's progress passes leave for the interface thread, under the window's
	// mutex.
	struct Progress {
		int32_t workers = 1;
		float rendered[kMaxCpuBars] = {};
		float written = 0.0f;
		int32_t percent = 0;
		bool encoder = false;
		bool gif = false;
	};

	void _StartWorker();
	// Asks the worker to stop and waits for it.
	void _StopWorker();
	// false when the time passed first; a negative time waits without limit.
	bool _WaitForWorker(int32_t milliseconds);
	void _WorkerMain();
	// The worker's pass over the render manager's progress, window mutex held.
	void _ProgressPass(KovoRenderMgrBase& manager, int32_t& renderedFrame,
	    int32_t& writtenFrame, double& lastRefresh, double seconds);
	// Brings the bars and the preview in line with the last progress (interface thread).
	void _ShowProgress();
	VD_ProgressBar* _NewBar(int32_t index, const char* text);
	void _DrawFirstFrame();
	void _PostToSelf(int32_t code);
	int32_t _ContentTop() const;

	std::unique_ptr<KovoDoc> fDocument;
	std::unique_ptr<ExportSettings> fSettings;
	KovoWnd* fOwner;
	bool fStandAlone;
	// Tells why the output cannot be written: an alert on a screen, the console for a
	// stand-alone window without one, where nobody could press the alert's button.
	void _ReportOutputFailure(const char* message, const char* why);
	std::unique_ptr<VD_MovieWriter> fMovieWriter;
	std::unique_ptr<VD_GifWriter> fGifWriter;
	std::unique_ptr<VD_BaseImage> fFrameImage;
	VD_Path fSoundtrack;
	std::thread fWorker;
	std::atomic<bool> fStop {false};
	std::atomic<bool> fDone {false};
	std::atomic<bool> fWorkerEnded {true};
	bool fInCloseTest = false;
	// Set by the worker when its run finished and a movie was put in place.
	std::atomic<bool> fMovieWritten {false};
	// Why the run failed, set by the worker before it posts kFailedMessage.
	std::mutex fFailureLock;
	std::string fFailure;
	bool fMovieInUse = false;
	bool fGifInUse = false;
	bool fOpened = false;
	bool fCloseConfirmed = false;
	int32_t fReservedBars = 1;
	std::vector<VD_ProgressBar*> fCpuBars;
	VD_ProgressBar* fEncoderBar = nullptr;
	AnimView* fView = nullptr;
	AnimLayer* fLayer = nullptr;
	VD_MenuBar* fMenuBar = nullptr;
	std::unique_ptr<VD_MenuBar> fPendingMenuBar;
	int32_t fMenuBarHeight = 0;
	Progress fProgress;
	bool fProgressPosted = false;
	int32_t fPostedWorkers = 1;
	std::unique_ptr<vdp::InstanceReceiver> fReceiver;
};
