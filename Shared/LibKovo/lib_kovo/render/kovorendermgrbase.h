#pragma once

#include <cstdint>
#include <string>

class ExportSettings;

// A render driven step by step: Begin once, then RenderNext until it answers false. Between
// calls the caller polls the progress, shows the target image and may stop the render. One
// manager serves one frame range.
class KovoRenderMgrBase {
public:
	KovoRenderMgrBase() = default;
	KovoRenderMgrBase(const KovoRenderMgrBase&) = delete;
	KovoRenderMgrBase& operator=(const KovoRenderMgrBase&) = delete;
	virtual ~KovoRenderMgrBase();

	// Attaches the settings (not owned) and prepares the range; the first frame.
	virtual int32_t Begin(ExportSettings* settings) = 0;
	// One step; true while there is more to do.
	virtual bool RenderNext() = 0;
	virtual int32_t CurrentFrame() const = 0;
	virtual int32_t WrittenFrame() const = 0;
	virtual int32_t WorkerCount() const = 0;
	// The share of the range rendered, by one worker.
	virtual float RenderedFraction(int32_t worker) const = 0;
	// The share of the range handed to a movie or GIF writer.
	virtual float WrittenFraction() const = 0;
	virtual void Stop();
	virtual void SetPaused(int32_t paused);

	// Why a render ended before its range was complete; kNone after a whole render.
	enum class Failure : int32_t { kNone = 0, kWrite, kEmptyRange, kRender };
	virtual Failure FailureKind() const { return fFailure; }
	// The cause, for the console; empty without a failure.
	virtual std::string FailureText() const { return fFailureText; }
	bool Failed() const { return FailureKind() != Failure::kNone; }

protected:
	// The frame step of the range (2 at half rate, never below 1) and its first frame as the
	// range's start.
	static void PrepareFrameSteps(ExportSettings& settings);
	// The text both managers give a range whose end lies before its start.
	static std::string EmptyRangeText(int32_t startFrame, int32_t endFrame);
	// Keeps the first failure only: later ones are its consequences.
	void SetFailure(Failure kind, const std::string& text);

private:
	Failure fFailure = Failure::kNone;
	std::string fFailureText;
};
