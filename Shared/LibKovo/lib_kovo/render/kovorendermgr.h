#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagecache.h"

class FrameFileWriter;
class KovoLayer;
class VD_PsdWriter;
class XGraphics;

// The per-frame file of an output path: the text before the file name's last dot, "_", the
// frame as "%05d", then the dot and the extension; without a dot the path, "_" and the frame.
// Backslashes become the separator.
VD_Path FrameFileName(const char* path, int32_t frame);
// The same with a counter as "%03d" before the frame (one file per layer of a frame).
VD_Path LayerFrameFileName(const char* path, int32_t counter, int32_t frame);
// "what: path (the system's reason)", the reason left out when the system gave none.
std::string WriteFailureText(const char* what, const VD_Path& path, int cause);
// The number a frame carries in file names: at half rate the frames are counted from
// masterStartFrame without gaps (masterStartFrame + (frame - masterStartFrame) / 2).
int32_t OutputFrameNumber(const ExportSettings& settings, int32_t frame);
// A layer composition's name as one file or folder name inside the output folder: every
// character a file name cannot hold, the separators among them, becomes "_". False, with an
// empty name, when the name is empty, "." or "..": those would name the output folder itself or
// the one above it.
bool LayerCompFileName(const char* compName, VD_String& fileName);

// Allocates the image as 32-bit pixels of the size in zeroed pages of its own, at least bytes of
// them (the pixels' bytes when fewer), which hold memory only where written; fresh tells whether
// it got them, rather than the heap's zeros where no pages could be mapped. False when neither
// could be had.
[[nodiscard]] bool AllocateInFreshPages(
    VD_BaseImage& image, int32_t width, int32_t height, size_t bytes, bool& fresh);

// Renders a frame range on the calling thread, one render pass of one top-level layer per step,
// and hands every finished frame to the output the settings name: image files (one per frame or
// one per layer and frame), a layered Photoshop file per frame, an SVG file per frame, a movie
// writer or an animated-GIF writer. Files are written whole or not at all.
//
// Everything a frame needs is read from the settings and their document, so a worker can run
// one manager on its own copy of both.
class KovoRenderMgr : public KovoRenderMgrBase {
public:
	KovoRenderMgr();
	~KovoRenderMgr() override;

	int32_t Begin(ExportSettings* settings) override;
	bool RenderNext() override;
	int32_t CurrentFrame() const override { return fCurrentFrame; }
	int32_t WrittenFrame() const override { return fWrittenFrame; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t worker) const override;
	float WrittenFraction() const override;

	// One byte per frame of a parent's range, set to 1 when a frame's output is complete; base
	// is the frame of the first byte. Not owned; null detaches.
	void SetFrameDoneFlags(uint8_t* flags, int32_t base);
	// Whether image frames are encoded and written on a thread of their own while the next
	// frame draws (the default), or on the rendering thread before it goes on. Workers of a
	// threaded render already keep the processors busy: they write their frames themselves.
	// A write in flight when they are turned off still completes; the writer's copy of the frame
	// goes with the next frame.
	void SetBackgroundWrites(bool on) { fBackgroundWrites = on; }
	// The target's pixels lie in memory of this many bytes from its first; 0 (the default) for
	// no more than the pixels. A PNG frame written on the rendering thread is then encoded in that
	// memory, with no buffer of its size beside it, and the target's pixels are undefined until
	// the next frame clears them: only for a target nobody reads between frames.
	void SetTargetScratchBytes(size_t bytes) { fTargetScratchBytes = bytes; }
	// Waits for the frame file in flight and takes its outcome, so that nothing of its encoding
	// is held any more; a write that failed fails the render at its next step.
	void FinishFrameFile() { _TakeFrameFileResult(true); }
	// The bytes of the padded drawing buffer the last finished frame had written, counted in
	// whole pages: its pages hold memory only once drawn.
	int64_t DrawnBytes() const { return fDrawnBytes; }
	// Takes every finished frame in place of the output the settings name (a threaded render
	// hands its workers' frames to the movie or GIF writer this way): the frame's pixels and
	// number. False, with why set, when it could not take the frame: the render then fails.
	using FrameSink = std::function<bool(VD_BaseImage& frame, int32_t frameNumber, std::string& why)>;
	void SetFrameSink(FrameSink sink) { fFrameSink = std::move(sink); }

	// Asked at the end of every frame for the next one to render, in place of stepping by the
	// settings' frame increment: a frame past the end (or not past the current one) ends the
	// range. Workers of a threaded render take their frames from one counter this way.
	using FrameSource = std::function<int32_t()>;
	void SetFrameSource(FrameSource source) { fFrameSource = std::move(source); }

	// One render pass of one top-level layer; false when the frame has no more layers. A
	// manager that renders frames its own way overrides it.
	virtual bool RenderStep();

private:
	void _FirstCall();
	// Prepares the current frame; false when the work buffers cannot be allocated.
	bool _StartFrame();
	void _ClearTarget();
	// A clear padded drawing buffer of the size; false when it cannot be had.
	bool _AllocateFrameBuffer(int32_t width, int32_t height);
	// Clears a padded buffer: the drawing buffer, or one a layer composited through.
	void _ClearPadded(VD_PixelBuffer& buffer);
	void _BeginDrawing();
	void _StartPsdFile();
	// The next layer to render from layerIndex on, for the current frame; null past the last.
	KovoLayer* _NextRenderableLayer(bool needPasses);
	bool _DrawModeStep(KovoLayer* layer, bool single);
	bool _FullRenderStep(KovoLayer* layer, bool single);
	void _CombineStereo();
	void _FinishPixels();
	void _WriteOutput(bool frameComplete);
	// False, with the failure set, when the file could not be written whole.
	[[nodiscard]] bool _WriteFrameFile(const VD_Path& path);
	// Hands the frame to the file writer's thread; doneFrame is the frame whose done byte its
	// file completes, -1 for none.
	void _StartFrameFile(const VD_Path& path, int32_t doneFrame);
	// Takes the outcome of the file in flight, waiting for it or only when it is finished:
	// its done byte, or the write failure.
	void _TakeFrameFileResult(bool wait);
	void _DestroyPsd();
	// The range is over: the renderer stops drawing and the auxiliary renderer is destroyed.
	void _EndRange();
	// The frame's document rendering frame (the settings' document, or none).
	class KovoDoc* _Document() const;

	ExportSettings* fSettings = nullptr;
	bool fFlipForMovie = false;
	VD_BaseImage fFrameBuffer;
	VD_BaseImage fLayerBuffer;
	std::unique_ptr<XGraphics> fRenderer;
	VD_BaseImage fAuxBuffer;
	bool fFrameInitPending = true;
	bool fLayerComposites = false;
	bool fFirstCall = true;
	int32_t fLayerIndex = 0;
	int32_t fPassIndex = 0;
	int32_t fCurrentFrame = 0;
	int32_t fWrittenFrame = 0;
	int32_t fStereoPass = -1;
	VD_BaseImage fLeftEyeImage;
	VD_BaseImage fPixelationImage;
	uint8_t* fFrameDoneFlags = nullptr;
	int32_t fFrameDoneBase = 0;
	int32_t fLayerFileCounter = 0;

	// Whether the renderer draws straight into the target (draw mode without effects).
	bool fDirectDrawing = false;
	bool fFinished = false;
	// Set by a step that finished a layer (its last pass).
	bool fLayerDone = false;
	// The layer composites only because a layered file needs its pixels: no effect pass.
	bool fForcedComposite = false;
	// The layer of the current step, the one whose passes run.
	KovoLayer* fStepLayer = nullptr;
	// The layered Photoshop file of the frame, written under fPsdTempPath and put in place at
	// its end.
	std::unique_ptr<VD_PsdWriter> fPsdWriter;
	VD_Path fPsdTempPath;
	VD_Path fPsdPath;
	// Encodes and writes image frames while the next frame draws.
	std::unique_ptr<FrameFileWriter> fFileWriter;
	bool fBackgroundWrites = true;
	size_t fTargetScratchBytes = 0;
	int64_t fDrawnBytes = 0;
	FrameSink fFrameSink;
	FrameSource fFrameSource;
	// Keeps the pictures the range decodes while it renders: a picture shown again later in the
	// range is not decoded again.
	std::unique_ptr<VD_ImageCache::Hold> fPictureHold;
};
