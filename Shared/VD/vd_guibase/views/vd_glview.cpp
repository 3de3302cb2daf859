#include "vd_guibase/views/vd_glview.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

namespace {

// The framebuffer-object entry points, looked up once; null when the driver has none.
struct FramebufferCalls {
	PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
	PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
	PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
	PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
	PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
	PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
	PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
	PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
	PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

	bool Load()
	{
		genFramebuffers
		    = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
		deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(
		    eglGetProcAddress("glDeleteFramebuffers"));
		bindFramebuffer
		    = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
		genRenderbuffers
		    = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
		deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(
		    eglGetProcAddress("glDeleteRenderbuffers"));
		bindRenderbuffer
		    = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
		renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(
		    eglGetProcAddress("glRenderbufferStorage"));
		framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(
		    eglGetProcAddress("glFramebufferRenderbuffer"));
		checkFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(
		    eglGetProcAddress("glCheckFramebufferStatus"));
		return genFramebuffers != nullptr && deleteFramebuffers != nullptr
		    && bindFramebuffer != nullptr && genRenderbuffers != nullptr
		    && deleteRenderbuffers != nullptr && bindRenderbuffer != nullptr
		    && renderbufferStorage != nullptr && framebufferRenderbuffer != nullptr
		    && checkFramebufferStatus != nullptr;
	}
};

FramebufferCalls sCalls;

bool HasExtension(const char* list, const char* name)
{
	if (list == nullptr)
		return false;
	const size_t length = std::strlen(name);
	for (const char* found = std::strstr(list, name); found != nullptr;
	     found = std::strstr(found + length, name)) {
		const bool starts = found == list || found[-1] == ' ';
		const bool ends = found[length] == '\0' || found[length] == ' ';
		if (starts && ends)
			return true;
	}
	return false;
}

// One display for the process, opened at the first creation. The surfaceless platform needs no
// window system (headless runs); the default display is the fallback.
EGLDisplay SharedDisplay()
{
	static bool tried = false;
	static EGLDisplay display = EGL_NO_DISPLAY;
	if (tried)
		return display;
	tried = true;
	const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
	auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
	    eglGetProcAddress("eglGetPlatformDisplayEXT"));
	if (getPlatformDisplay != nullptr
	    && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
		EGLDisplay candidate
		    = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
		if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, nullptr, nullptr))
			display = candidate;
	}
	if (display == EGL_NO_DISPLAY) {
		EGLDisplay candidate = eglGetDisplay(EGL_DEFAULT_DISPLAY);
		if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, nullptr, nullptr))
			display = candidate;
	}
	if (display == EGL_NO_DISPLAY)
		std::fprintf(stderr, "VD_GLView: no EGL display\n");
	return display;
}

VD_Path MarkerPath(VD_Path folder)
{
	folder.Append(VD_GLView::kInitTestName);
	return folder;
}

// The preferences folder, made when missing (one level); false without an application object.
bool PrefsFolder(VD_Path& folder)
{
	VD_App* app = VD_App::Instance();
	if (app == nullptr)
		return false;
	folder = app->UserPrefsDir();
	struct stat info { };
	if (::stat(folder.Buffer(), &info) != 0 || !S_ISDIR(info.st_mode))
		(void)::mkdir(folder.Buffer(), 0700);
	return true;
}

} // namespace

// The view's own context, drawing into a framebuffer object: colour, depth and stencil as the
// double-buffered window format would have them (at least 24 colour, 16 depth and 1 stencil
// bits).
struct VD_GLView::Surface {
	EGLDisplay display = EGL_NO_DISPLAY;
	EGLContext context = EGL_NO_CONTEXT;
	// Only where the display cannot make a context current without a surface.
	EGLSurface pbuffer = EGL_NO_SURFACE;
	GLuint framebuffer = 0;
	GLuint color = 0;
	GLuint depthStencil = 0;
	VD_Point size;
	// The renderer's name once the context is current; null when the driver gives none.
	const char* renderer = nullptr;

	~Surface()
	{
		if (context != EGL_NO_CONTEXT) {
			if (eglMakeCurrent(display, pbuffer, pbuffer, context)) {
				if (framebuffer != 0) {
					sCalls.bindFramebuffer(GL_FRAMEBUFFER, 0);
					sCalls.deleteFramebuffers(1, &framebuffer);
				}
				if (color != 0)
					sCalls.deleteRenderbuffers(1, &color);
				if (depthStencil != 0)
					sCalls.deleteRenderbuffers(1, &depthStencil);
			}
			eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
			eglDestroyContext(display, context);
		}
		if (pbuffer != EGL_NO_SURFACE)
			eglDestroySurface(display, pbuffer);
	}

	bool Create(VD_Point pixels)
	{
		display = SharedDisplay();
		if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
			return false;
		const bool surfaceless
		    = HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
		const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
		    surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
		EGLConfig config = nullptr;
		EGLint count = 0;
		if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
			return false;
		context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
		if (context == EGL_NO_CONTEXT)
			return false;
		if (!surfaceless) {
			const EGLint one[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
			pbuffer = eglCreatePbufferSurface(display, config, one);
			if (pbuffer == EGL_NO_SURFACE)
				return false;
		}
		if (!eglMakeCurrent(display, pbuffer, pbuffer, context))
			return false;
		static const bool loaded = sCalls.Load();
		if (!loaded)
			return false;
		renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
		sCalls.genFramebuffers(1, &framebuffer);
		sCalls.genRenderbuffers(1, &color);
		sCalls.genRenderbuffers(1, &depthStencil);
		return Resize(pixels);
	}

	bool MakeCurrent() const
	{
		// Other code on this thread may have switched Mesa's dispatch to an OSMesa context
		// meanwhile, which EGL does not see: binding again from scratch restores ours.
		if (eglGetCurrentContext() == context)
			eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		if (!eglMakeCurrent(display, pbuffer, pbuffer, context))
			return false;
		sCalls.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		return true;
	}

	// Storage for the new size, cleared to black; the context must be current.
	bool Resize(VD_Point pixels)
	{
		if (pixels.x < 1 || pixels.y < 1)
			pixels = VD_Point(1, 1);
		if (!MakeCurrent())
			return false;
		sCalls.bindRenderbuffer(GL_RENDERBUFFER, color);
		sCalls.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pixels.x, pixels.y);
		sCalls.bindRenderbuffer(GL_RENDERBUFFER, depthStencil);
		sCalls.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, pixels.x, pixels.y);
		sCalls.bindRenderbuffer(GL_RENDERBUFFER, 0);
		sCalls.framebufferRenderbuffer(
		    GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
		sCalls.framebufferRenderbuffer(
		    GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
		if (sCalls.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
			return false;
		size = pixels;
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		return true;
	}
};

VD_GLView::VD_GLView(int32_t width, int32_t height, int32_t followFlags)
    : VD_View(followFlags)
    , fSize(width, height)
{
	SetSize(width, height);
}

VD_GLView::~VD_GLView() = default;

// #pragma mark - Attachment

void VD_GLView::AttachedToWindow()
{
	if (fUseOpenGL)
		_GuardedCreate();
	VD_View::AttachedToWindow();
}

void VD_GLView::DetachedFromWindow()
{
	DestroyContext();
	VD_View::DetachedFromWindow();
}

void VD_GLView::_GuardedCreate()
{
	if (!BeginOpenGLInitTest(this))
		return;
	CreateContext();
	EndOpenGLInitTest();
}

void VD_GLView::SetUseOpenGL(bool use)
{
	fUseOpenGL = use;
	VD_Layer* shown = FindLayer();
	if (shown == nullptr || shown->Window() == nullptr)
		return;
	if (use && fSurface == nullptr)
		_GuardedCreate();
	else if (!use && fSurface != nullptr)
		DestroyContext();
}

bool VD_GLView::BeginOpenGLInitTest(VD_GLView* view)
{
	VD_Path folder;
	if (!PrefsFolder(folder))
		return true;
	const VD_Path marker = MarkerPath(folder);
	struct stat info { };
	if (::stat(marker.Buffer(), &info) != 0 || S_ISDIR(info.st_mode)) {
		if (FILE* file = std::fopen(marker.Buffer(), "w"))
			std::fclose(file);
		return true;
	}
	std::fprintf(stderr, "VD_GLView: an earlier OpenGL start never returned; doing without\n");
	(void)::unlink(marker.Buffer());
	if (view != nullptr)
		view->fUseOpenGL = false;
	return false;
}

void VD_GLView::EndOpenGLInitTest()
{
	VD_Path folder;
	if (!PrefsFolder(folder))
		return;
	const VD_Path marker = MarkerPath(folder);
	struct stat info { };
	if (::stat(marker.Buffer(), &info) == 0 && !S_ISDIR(info.st_mode))
		(void)::unlink(marker.Buffer());
}

// #pragma mark - Sizes

VD_Point VD_GLView::MinimumSize()
{
	return fSize;
}

VD_Point VD_GLView::PreferredSize()
{
	return fSize;
}

VD_Point VD_GLView::MaximumSize()
{
	return fSize;
}

bool VD_GLView::DrawsOwnWindow()
{
	return false;
}

void VD_GLView::DrawGL()
{
}

// #pragma mark - The context

VD_Point VD_GLView::_PixelSize() const
{
	// Every device pixel of the view's units, as the viewport covers them.
	const int32_t s = GetPixelScale();
	return VD_Point(Width() * s, Height() * s);
}

VD_Point VD_GLView::FramebufferSize() const
{
	return fSurface != nullptr ? fSurface->size : VD_Point(0, 0);
}

namespace {

std::atomic<bool> sReportsFallback {false};
std::atomic<bool> sAcceptsSoftwareRenderer {false};
// Set once a context was made and found to draw on the processor: the display does not change
// within a run, so later views need not make one to find out.
std::atomic<bool> sSoftwareRendererSeen {false};

} // namespace

void VD_GLView::SetReportsFallback(bool report)
{
	sReportsFallback.store(report);
}

bool VD_GLView::IsSoftwareRenderer(const char* renderer)
{
	if (renderer == nullptr)
		return false;
	// Mesa's llvmpipe, softpipe and the classic swrast ("Software Rasterizer"), also when
	// another driver names them in its own name (zink on lavapipe says "llvmpipe").
	for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
		if (std::strstr(renderer, name) != nullptr)
			return true;
	}
	return false;
}

void VD_GLView::SetAcceptsSoftwareRenderer(bool accept)
{
	sAcceptsSoftwareRenderer.store(accept);
}

void VD_GLView::CreateContext()
{
	if (fSurface != nullptr)
		return;
	const bool refuseSoftware = !sAcceptsSoftwareRenderer.load();
	if (refuseSoftware && sSoftwareRendererSeen.load()) {
		fUseOpenGL = false;
		return;
	}
	auto surface = std::make_unique<Surface>();
	if (!surface->Create(_PixelSize())) {
		const EGLint error = eglGetError();
		if (sReportsFallback.load())
			std::fprintf(stderr, "VD_GLView: no OpenGL context (EGL error 0x%x)\n", error);
		surface.reset();
		fUseOpenGL = false;
		return;
	}
	if (IsSoftwareRenderer(surface->renderer)) {
		sSoftwareRendererSeen.store(true);
		if (refuseSoftware) {
			if (sReportsFallback.load())
				std::fprintf(stderr, "VD_GLView: OpenGL draws on the processor here (%s)\n",
				    surface->renderer);
			surface.reset();
			fUseOpenGL = false;
			return;
		}
	}
	fSurface = std::move(surface);
	MakeCurrent();
	_PaintCurrent();
}

void VD_GLView::DestroyContext()
{
	if (fSurface == nullptr)
		return;
	fSurface.reset();
	fContextCurrent = false;
	fFrame.clear();
	fFrameSize = VD_Point(0, 0);
}

void VD_GLView::MakeCurrent()
{
	if (fSurface == nullptr)
		return;
	GLPixelScale = GetPixelScale();
	fContextCurrent = fSurface->MakeCurrent();
	if (!fContextCurrent)
		return;
	glViewport(0, 0, Width() * GLPixelScale, Height() * GLPixelScale);
}

void VD_GLView::BeginFrame()
{
	if (fSurface == nullptr)
		return;
	MakeCurrent();
	if (!fContextCurrent) {
		// Painting on would read back whatever another context, or none, holds: the view
		// draws without OpenGL from here on.
		std::fprintf(stderr,
		    "VD_GLView: the OpenGL context cannot be made current (EGL error 0x%x); drawing "
		    "without it\n",
		    eglGetError());
		DestroyContext();
		fUseOpenGL = false;
		return;
	}
	_PaintCurrent();
}

void VD_GLView::_PaintCurrent()
{
	if (!fContextCurrent)
		return;
	GLSetUpViewFrame(Width(), Height());
	DrawGL();

	// In place of swapping buffers: the frame comes back into the layer's image.
	const VD_Point size = fSurface->size;
	fFrame.resize(size_t(size.x) * size_t(size.y) * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	glReadPixels(0, 0, size.x, size.y, GL_BGRA, GL_UNSIGNED_BYTE, fFrame.data());
	// OpenGL rows run bottom up.
	const size_t rowBytes = size_t(size.x) * 4;
	std::vector<uint8_t> row(rowBytes);
	for (int32_t y = 0; y < size.y / 2; y++) {
		uint8_t* upper = fFrame.data() + size_t(y) * rowBytes;
		uint8_t* lower = fFrame.data() + size_t(size.y - 1 - y) * rowBytes;
		std::memcpy(row.data(), upper, rowBytes);
		std::memcpy(upper, lower, rowBytes);
		std::memcpy(lower, row.data(), rowBytes);
	}
	fFrameSize = size;
	if (_CopyFrameToLayer()) {
		VD_Layer* shown = FindLayer();
		VD_Rect visible = LocalBounds();
		if (shown != nullptr && ClipToVisible(visible))
			shown->UpdateScreen(visible);
	}
}

bool VD_GLView::_CopyFrameToLayer()
{
	VD_Layer* shown = FindLayer();
	if (shown == nullptr || fFrame.empty())
		return false;
	VD_PlatformImage& image = shown->Image();
	if (!image.HasPixels() || image.BytesPerPixel() != 4)
		return false;
	VD_Rect visible = LocalBounds();
	if (!ClipToVisible(visible))
		return false;
	const int32_t s = GetPixelScale();
	const VD_Rect own = GetLayerFrame();
	// Device pixels of the image the view covers, and where they start in the frame.
	const int32_t left = visible.left * s;
	const int32_t top = visible.top * s;
	const int32_t right = std::min((visible.right + 1) * s, image.Width()) - 1;
	const int32_t bottom = std::min((visible.bottom + 1) * s, image.Height()) - 1;
	const int32_t frameLeft = left - own.left * s;
	const int32_t frameTop = top - own.top * s;
	const int32_t columns = std::min(right - left + 1, fFrameSize.x - frameLeft);
	if (columns < 1 || frameLeft < 0 || frameTop < 0)
		return false;
	for (int32_t y = top; y <= bottom; y++) {
		const int32_t frameRow = frameTop + (y - top);
		if (frameRow >= fFrameSize.y)
			break;
		const uint8_t* source
		    = fFrame.data() + (size_t(frameRow) * size_t(fFrameSize.x) + size_t(frameLeft)) * 4;
		std::memcpy(image.PixelAddress(left, y), source, size_t(columns) * 4);
	}
	return true;
}

void VD_GLView::FrameChanged()
{
	if (fSurface == nullptr)
		return;
	const VD_Point pixels = _PixelSize();
	if (pixels.x != fSurface->size.x || pixels.y != fSurface->size.y) {
		if (!fSurface->Resize(pixels)) {
			std::fprintf(stderr, "VD_GLView: the framebuffer cannot be resized\n");
			DestroyContext();
			fUseOpenGL = false;
			return;
		}
	}
	BeginFrame();
}

void VD_GLView::Draw()
{
	(void)_CopyFrameToLayer();
	VD_View::Draw();
}
