#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_guibase/views/vd_view.h"

// A view that draws with OpenGL. It owns a context of its own with an off-screen framebuffer the
// size of its area in device pixels (there are no child windows to draw into); each frame is
// read back into the view's area of its layer's offscreen image, so menus and pop-ups stay on
// top and the layer's copies to the window carry it. The context exists while the view is in a
// window; subclasses draw in DrawGL, with one layout unit per projection unit and y downwards.
//
// Every context creation is guarded by a marker file in the user preferences folder that exists
// only while the creation runs: a marker found at the next attempt means that creation never
// returned, and the view then does without OpenGL for that attempt.
class VD_GLView : public VD_View {
public:
	// The marker's file name in the user preferences folder.
	static constexpr const char* kInitTestName = "VD_OpenGLInitTest";

	VD_GLView(int32_t width, int32_t height, int32_t followFlags);
	// Releases a context still held (a view should leave its window first).
	~VD_GLView() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	// The fixed size, all three.
	VD_Point MinimumSize() override;
	VD_Point PreferredSize() override;
	VD_Point MaximumSize() override;
	// Resizes the framebuffer to the view's new area and paints a frame at once. The children
	// are not told.
	void FrameChanged() override;
	// The last frame read back, into the layer's image, then the children.
	void Draw() override;
	// False: the view's pixels are in its layer's image, which the layer copies as usual.
	bool DrawsOwnWindow() override;
	// The drawing hook, called with the context current and the two-dimensional state set;
	// empty here.
	virtual void DrawGL();

	// Switched on in a window without a context, the guarded creation runs; switched off with a
	// context, the context goes.
	void SetUseOpenGL(bool use);
	bool UsesOpenGL() const { return fUseOpenGL; }
	// Makes the context and its framebuffer and paints the first frame; nothing when there is
	// one. Failing, the view does without OpenGL (UsesOpenGL answers false).
	void CreateContext();
	void DestroyContext();
	// Sets GLPixelScale to the view's pixel scale, makes the context current on the framebuffer
	// and sets the viewport to the view's area in device pixels.
	void MakeCurrent();
	// Paints one frame and shows it in the layer's image; nothing without a context. A context
	// that cannot be made current is given up: HasContext() answers false afterwards.
	void BeginFrame();
	bool HasContext() const { return fSurface != nullptr; }
	bool IsContextCurrent() const { return fSurface != nullptr && fContextCurrent; }
	// The framebuffer's size in device pixels; (0, 0) without a context.
	VD_Point FramebufferSize() const;

	// The marker-file guard: Begin answers false (and clears the view's use of OpenGL) when a
	// marker was left by a creation that never returned, removing it; else it leaves a marker
	// and answers true. End removes the marker. Without an application object there is no
	// preferences folder and nothing to guard.
	static bool BeginOpenGLInitTest(VD_GLView* view);
	static void EndOpenGLInitTest();
	// Whether a view that falls back to drawing without OpenGL says so on the standard error;
	// off by default, since the fallback is the usual case on machines without OpenGL.
	static void SetReportsFallback(bool report);
	// Whether the renderer's name (GL_RENDERER) is one of Mesa's rasterisers that draw on the
	// processor, where OpenGL has no graphics hardware behind it.
	static bool IsSoftwareRenderer(const char* renderer);
	// Whether views keep a context whose renderer draws on the processor. Off by default: there
	// the views' own software drawing shows the same for less, without the round trip through
	// OpenGL. The tests of the OpenGL path switch it on.
	static void SetAcceptsSoftwareRenderer(bool accept);

private:
	struct Surface;

	// The guarded creation of AttachedToWindow.
	void _GuardedCreate();
	// The view's area in device pixels, from its frame in the window.
	VD_Point _PixelSize() const;
	// Runs the frame's state set-up and DrawGL, then reads the pixels back.
	void _PaintCurrent();
	// Copies the last frame into the layer's image over the view's visible area; true when
	// something was copied.
	bool _CopyFrameToLayer();

	VD_Point fSize;
	bool fUseOpenGL = true;
	bool fContextCurrent = false;
	std::unique_ptr<Surface> fSurface;
	// The last frame read back: 32-bit BGRA rows top to bottom.
	std::vector<uint8_t> fFrame;
	VD_Point fFrameSize;
};
