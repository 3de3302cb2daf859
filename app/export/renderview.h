#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_guibase/views/vd_view.h"

class KovoDoc;
class KovoRenderMgrBase;

// The Render window's view: owns the frame image, renders the document's current frame into it
// on a worker thread, and draws it zoomed and panned over a checkerboard. The worker renders into
// an image of its own and copies each step into the frame under the frame mutex, so drawing never
// sees a half-written or reallocated frame. When the worker ends without being stopped it posts
// the window kFrameDone.
class RenderView : public VD_View {
public:
	static constexpr int32_t kFrameDone = 4801;
	// A render step copied into the frame: the window redraws the view.
	static constexpr int32_t kFrameStep = 4808;
	static constexpr float kMinZoom = 0.1f;
	static constexpr float kMaxZoom = 4.0f;
	using RenderManagerFactory = std::function<std::unique_ptr<KovoRenderMgrBase>()>;

	// frame in the layer's coordinates (inclusive edges); the document is not owned.
	RenderView(const VD_Rect& frame, KovoDoc* document, bool render);
	~RenderView() override;

	void UpdateScreen() override;
	using VD_View::UpdateScreen;
	void DetachedFromWindow() override;
	// Draws, then starts the worker once.
	void LayerRefreshed() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void Draw() override;

	// Stops the worker after its current step and waits for it; nothing once it was waited for.
	void StopRender();
	void SetPanOffset(VD_Point offset);
	VD_Point PanOffset() const { return fOffset; }
	void SetZoom(float zoom);
	float Zoom() const { return fZoom; }
	// The zoom a wheel turn gives from zoom (invert: the preference that turns the wheel round).
	static float WheelZoom(float zoom, float distance, bool invert);
	bool IsDone() const { return fDone.load(); }
	bool IsWorkerRunning() const { return fWorker.joinable(); }
	// The frame, for reading on the interface thread: hold FrameLock while reading pixels.
	VD_BaseImage& FrameImage() { return fFrame; }
	std::mutex& FrameLock() { return fFrameLock; }
	// Where the frame's top-left corner went at the last drawing, and its drawn size.
	VD_Rect DrawnFrame() const { return fDrawn; }
	// Replaces the render manager the worker makes (tests); null restores the real one.
	static void SetRenderManagerFactory(RenderManagerFactory factory);

private:
	void _RenderThread();
	void _DrawInto(class VD_Graphics& graphics);

	VD_BaseImage fFrame;
	std::mutex fFrameLock;
	KovoDoc* fDocument;
	std::atomic<bool> fHasDocument {true};
	bool fRender;
	std::atomic<bool> fStop {false};
	std::atomic<bool> fDone {false};
	std::atomic<bool> fWorkerEnded {true};
	std::atomic<bool> fRedrawPosted {false};
	std::thread fWorker;
	float fZoom = 1.0f;
	VD_Point fOffset;
	bool fDragging = false;
	VD_Point fLast;
	rgb_color fBackground = {192, 192, 192, 255};
	VD_BaseImage fChecker;
	VD_Rect fDrawn;
};
