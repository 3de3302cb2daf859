#include "vd_guibase/views/vd_glview.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "../shell/window_test_support.h"
#include "support/skip_missing.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/views/held_gl_context.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

constexpr int32_t kGlFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

bool Exists(const std::string& path)
{
	struct stat info { };
	return ::stat(path.c_str(), &info) == 0;
}

// Draws a red quad over (10, 10) .. (60, 40) on black and records what it saw while drawing.
class RedQuadView : public VD_GLView {
public:
	RedQuadView(int32_t width, int32_t height, std::string marker = std::string())
	    : VD_GLView(width, height, kGlFollow)
	    , fMarker(std::move(marker))
	{
	}

	void DrawGL() override
	{
		frames++;
		glGetIntegerv(GL_VIEWPORT, viewport);
		glGetDoublev(GL_PROJECTION_MATRIX, projection);
		scale = GLPixelScale;
		markerWhileDrawing = !fMarker.empty() && Exists(fMarker);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glColor4f(1, 0, 0, 1);
		glBegin(GL_QUADS);
		glVertex2f(10, 10);
		glVertex2f(60, 10);
		glVertex2f(60, 40);
		glVertex2f(10, 40);
		glEnd();
	}

	int32_t frames = 0;
	GLint viewport[4] = {};
	GLdouble projection[16] = {};
	int32_t scale = 0;
	bool markerWhileDrawing = false;

private:
	std::string fMarker;
};

// A window on a screen of the given dpi with one layer 300 x 200 holding the views given, an
// application object whose preferences folder is in a scratch folder.
class GLViewTest : public ::testing::Test {
protected:
	GLViewTest()
	    : fHome("HOME", fScratch.Path().c_str())
	    , fConfig("XDG_CONFIG_HOME", (fScratch / "config").c_str())
	{
	}

	void SetUp() override
	{
		(void)RecordMainThread();
		// Small frames: llvmpipe drawing on the calling thread starts faster than a pool.
		setenv("LP_NUM_THREADS", "0", 0);
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		UseTallScreen(*fake, 192);
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		// Mesa's llvmpipe is what these tests have: the OpenGL path is exercised on it.
		VD_GLView::SetAcceptsSoftwareRenderer(true);
		fApp = std::make_unique<VD_App>("Kovo Test");
		fMarker = std::string(fApp->UserPrefsDir().Buffer()) + "/" + VD_GLView::kInitTestName;
	}

	void TearDown() override
	{
		VD_GLView::SetAcceptsSoftwareRenderer(false);
		if (fWindow != nullptr && vdp::NativeWindow::IsLive(fNative))
			fWindow->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
		fApp.reset();
	}

	// The layer goes into the window, which attaches its views.
	VD_Layer* ShowLayer(VD_View* view, VD_Point at)
	{
		fWindow = new VD_Wnd("GL", VD_Rect(100, 100, 399, 299), false, 0, nullptr);
		fNative = fWindow->GetHWND();
		auto* layer = new VD_Layer(15);
		layer->SetSize(300, 200);
		view->MoveTo(at.x, at.y);
		layer->AddView(view);
		fWindow->AddLayer(layer, false, false, false);
		return layer;
	}

	ScratchFolder fScratch;
	ScopedEnvironment fHome;
	ScopedEnvironment fConfig;
	std::unique_ptr<VD_App> fApp;
	std::string fMarker;
	VD_Wnd* fWindow = nullptr;
	vdp::NativeWindow* fNative = nullptr;
};

#define SKIP_WITHOUT_CONTEXT(view)                                                                 \
	if (!(view).HasContext())                                                                      \
	KOVO_SKIP_MISSING()                                                                            \
	    << "no OpenGL context can be made here (EGL with Mesa); the GL view is not "               \
	       "exercised"

TEST(GLViewSizeTest, TheFixedSizeIsMinimumPreferredAndMaximum)
{
	VD_GLView view(200, 100, kGlFollow);
	for (const VD_Point& size : {view.MinimumSize(), view.PreferredSize(), view.MaximumSize()}) {
		EXPECT_EQ(size.x, 200);
		EXPECT_EQ(size.y, 100);
	}
	EXPECT_EQ(view.Width(), 200);
	EXPECT_EQ(view.Height(), 100);
	EXPECT_TRUE(view.UsesOpenGL());
	EXPECT_FALSE(view.HasContext());
}

// Falling back to drawing without OpenGL is said only when asked for.
TEST_F(GLViewTest, TheFallbackIsReportedOnlyWhenAskedFor)
{
	for (const bool report : {false, true}) {
		SCOPED_TRACE(report);
		VD_GLView::SetReportsFallback(report);
		testing::internal::CaptureStderr();
		auto* view = new RedQuadView(200, 100);
		ShowLayer(view, VD_Point(20, 30));
		const std::string errors = testing::internal::GetCapturedStderr();
		const bool context = view->HasContext();
		fWindow->Close();
		fWindow = nullptr;
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		VD_GLView::SetReportsFallback(false);
		if (context)
			GTEST_SKIP() << "an OpenGL context was made here: no fallback to report";
		EXPECT_EQ(errors.find("no OpenGL context") != std::string::npos, report) << errors;
	}
}

TEST_F(GLViewTest, AtPixelScaleTwoTheQuadLandsInTheLayerImageWithADoubledViewport)
{
	auto* view = new RedQuadView(200, 100);
	VD_Layer* layer = ShowLayer(view, VD_Point(20, 30));
	SKIP_WITHOUT_CONTEXT(*view);
	ASSERT_EQ(fWindow->GetPixelScale(), 2);
	EXPECT_TRUE(view->IsContextCurrent());
	EXPECT_GE(view->frames, 1);
	EXPECT_EQ(view->scale, 2);
	EXPECT_EQ(view->viewport[2], 400);
	EXPECT_EQ(view->viewport[3], 200);
	EXPECT_EQ(view->FramebufferSize().x, 400);
	EXPECT_EQ(view->FramebufferSize().y, 200);
	// glOrtho(0, 200, 100, 0, -1, 1): x scaled by 2 / 200, y by -2 / 100.
	EXPECT_NEAR(view->projection[0], 2.0 / 200, 1e-6);
	EXPECT_NEAR(view->projection[5], -2.0 / 100, 1e-6);

	const VD_PlatformImage& image = layer->Image();
	const auto pixel = [&image](int32_t x, int32_t y) {
		const uint8_t* p = image.PixelAddress(x, y);
		return std::vector<int> {p[2], p[1], p[0]};
	};
	const std::vector<int> red {255, 0, 0};
	const std::vector<int> black {0, 0, 0};
	// The view sits at (20, 30) units, (40, 60) pixels; the quad covers units 10 .. 60 by
	// 10 .. 40 of it.
	const struct {
		int32_t x, y;
		const std::vector<int>& expected;
	} cases[] = {
	    {(20 + 11) * 2, (30 + 11) * 2, red},
	    {(20 + 59) * 2, (30 + 39) * 2, red},
	    {(20 + 35) * 2 + 1, (30 + 25) * 2 + 1, red},
	    {(20 + 5) * 2, (30 + 5) * 2, black},
	    {(20 + 61) * 2, (30 + 20) * 2, black},
	    {(20 + 199) * 2 + 1, (30 + 99) * 2 + 1, black},
	};
	for (const auto& c : cases)
		EXPECT_EQ(pixel(c.x, c.y), c.expected) << c.x << ", " << c.y;
	// Outside the view the layer keeps its own pixels.
	EXPECT_NE(pixel(10, 10), red);
	// The window shows the frame: its client surface (0xAARRGGBB) holds the layer's pixels.
	const auto shown = [this](int32_t x, int32_t y) {
		return fNative->Surface()[size_t(y) * size_t(fNative->Width()) + size_t(x)] & 0xFFFFFFu;
	};
	ASSERT_GT(fNative->Width(), (20 + 30) * 2) << fNative->Width() << " x " << fNative->Height();
	ASSERT_GT(fNative->Height(), (30 + 20) * 2);
	EXPECT_EQ(shown((20 + 30) * 2, (30 + 20) * 2), 0xFF0000u);
	EXPECT_EQ(shown((20 + 5) * 2, (30 + 5) * 2), 0u);

	// A redraw of the layer keeps the frame; the view answers false so the layer copies it.
	layer->DrawViews();
	EXPECT_EQ(pixel((20 + 30) * 2, (30 + 20) * 2), red);
	EXPECT_FALSE(view->DrawsOwnWindow());
}

TEST_F(GLViewTest, MovingAndResizingPaintsAtOnceIntoTheNewArea)
{
	auto* view = new RedQuadView(200, 100);
	VD_Layer* layer = ShowLayer(view, VD_Point(0, 0));
	SKIP_WITHOUT_CONTEXT(*view);
	const int32_t frames = view->frames;
	view->MoveTo(50, 50);
	view->FrameChanged();
	EXPECT_GT(view->frames, frames);
	const uint8_t* p = layer->Image().PixelAddress((50 + 20) * 2, (50 + 20) * 2);
	EXPECT_EQ(p[2], 255);
	view->SetSizeQuietly(100, 60);
	view->FrameChanged();
	EXPECT_EQ(view->FramebufferSize().x, 200);
	EXPECT_EQ(view->FramebufferSize().y, 120);
	EXPECT_EQ(view->viewport[2], 200);
	EXPECT_EQ(view->viewport[3], 120);
}

TEST_F(GLViewTest, TheMarkerExistsOnlyWhileTheContextIsMade)
{
	auto* view = new RedQuadView(200, 100, fMarker);
	ShowLayer(view, VD_Point(0, 0));
	SKIP_WITHOUT_CONTEXT(*view);
	EXPECT_TRUE(view->markerWhileDrawing);
	EXPECT_FALSE(Exists(fMarker));
	EXPECT_TRUE(view->UsesOpenGL());
}

TEST_F(GLViewTest, ALeftoverMarkerDisablesOpenGLForOneViewOnce)
{
	if (FILE* file = std::fopen(fMarker.c_str(), "w"))
		std::fclose(file);
	auto* first = new RedQuadView(100, 50);
	VD_Layer* layer = ShowLayer(first, VD_Point(0, 0));
	EXPECT_FALSE(first->HasContext());
	EXPECT_FALSE(first->UsesOpenGL());
	EXPECT_EQ(first->frames, 0);
	EXPECT_FALSE(Exists(fMarker));

	auto* second = new RedQuadView(100, 50);
	second->MoveTo(0, 100);
	layer->AddView(second);
	SKIP_WITHOUT_CONTEXT(*second);
	EXPECT_TRUE(second->UsesOpenGL());
	EXPECT_FALSE(Exists(fMarker));
}

TEST_F(GLViewTest, AFolderNamedLikeTheMarkerDoesNotDisableOpenGL)
{
	ASSERT_EQ(::mkdir(fMarker.c_str(), 0700), 0);
	auto* view = new RedQuadView(100, 50);
	ShowLayer(view, VD_Point(0, 0));
	SKIP_WITHOUT_CONTEXT(*view);
	EXPECT_TRUE(view->UsesOpenGL());
	EXPECT_TRUE(Exists(fMarker));
}

TEST_F(GLViewTest, DetachingAndSwitchingOffReleaseTheContext)
{
	auto* view = new RedQuadView(100, 50);
	VD_Layer* layer = ShowLayer(view, VD_Point(0, 0));
	SKIP_WITHOUT_CONTEXT(*view);

	view->SetUseOpenGL(false);
	EXPECT_FALSE(view->HasContext());
	EXPECT_FALSE(view->IsContextCurrent());
	view->SetUseOpenGL(true);
	EXPECT_TRUE(view->HasContext());

	layer->RemoveView(view);
	EXPECT_FALSE(view->HasContext());
	EXPECT_FALSE(view->DrawsOwnWindow());
	EXPECT_EQ(view->FramebufferSize().x, 0);
	delete view;
}

// While another thread holds the view's context, the view cannot make it current: it gives the
// context up instead of painting with none current and showing the frame read back from it.
TEST_F(GLViewTest, AContextHeldByAnotherThreadIsGivenUpAtTheNextFrame)
{
	auto* view = new RedQuadView(100, 50);
	VD_Layer* layer = ShowLayer(view, VD_Point(0, 0));
	SKIP_WITHOUT_CONTEXT(*view);
	view->MakeCurrent();
	ASSERT_TRUE(view->IsContextCurrent());
	bool held = false;
	const int32_t frames = view->frames;
	{
		const HeldGLContext elsewhere;
		if (!elsewhere.Named())
			KOVO_SKIP_MISSING() << "EGL gives no eglGetCurrentDisplay or eglGetCurrentSurface";
		held = elsewhere.Held();
		if (held)
			view->BeginFrame();
	}
	ASSERT_TRUE(held) << "the other thread could not take the context";
	EXPECT_EQ(view->frames, frames) << "a frame was painted with no context current";
	EXPECT_FALSE(view->HasContext());
	EXPECT_FALSE(view->IsContextCurrent());
	EXPECT_FALSE(view->UsesOpenGL());
	// The layer's next drawing goes without OpenGL and makes no context again.
	layer->DrawViews();
	EXPECT_FALSE(view->HasContext());
}

// The renderer names of Mesa's processor rasterisers, and of drivers with graphics hardware.
TEST(GLViewRendererTest, SoftwareRenderersAreToldByName)
{
	const struct {
		const char* name;
		bool software;
	} cases[] = {
	    {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
	    {"softpipe", true},
	    {"Software Rasterizer", true},
	    {"Mesa X11 swrast", true},
	    {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
	    {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
	    {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
	    {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
	    {"", false},
	    {nullptr, false},
	};
	for (const auto& one : cases) {
		SCOPED_TRACE(one.name != nullptr ? one.name : "(null)");
		EXPECT_EQ(VD_GLView::IsSoftwareRenderer(one.name), one.software);
	}
}

// Where the context's renderer draws on the processor, a view does without OpenGL unless told
// to accept it; with graphics hardware it keeps its context either way.
TEST_F(GLViewTest, AViewDoesWithoutOpenGLThatDrawsOnTheProcessor)
{
	auto* probe = new RedQuadView(100, 50);
	ShowLayer(probe, VD_Point(0, 0));
	SKIP_WITHOUT_CONTEXT(*probe);
	probe->MakeCurrent();
	const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
	const std::string name = renderer != nullptr ? renderer : "";
	const bool software = VD_GLView::IsSoftwareRenderer(name.c_str());
	fWindow->Close();
	fWindow = nullptr;
	while (vdp::MessagePump::Shared().PumpOne(false)) { }

	VD_GLView::SetAcceptsSoftwareRenderer(false);
	for (int32_t round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		auto* view = new RedQuadView(100, 50);
		ShowLayer(view, VD_Point(0, 0));
		EXPECT_EQ(view->HasContext(), !software) << name;
		EXPECT_EQ(view->UsesOpenGL(), !software);
		// Switched on again, it still does without.
		view->SetUseOpenGL(true);
		EXPECT_EQ(view->HasContext(), !software);
		fWindow->Close();
		fWindow = nullptr;
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
}

TEST(GLViewNoWindowTest, SwitchingOnOutsideAWindowMakesNoContext)
{
	VD_GLView view(100, 50, kGlFollow);
	view.SetUseOpenGL(false);
	view.SetUseOpenGL(true);
	EXPECT_FALSE(view.HasContext());
	view.BeginFrame();
	view.MakeCurrent();
	EXPECT_FALSE(view.IsContextCurrent());
}

} // namespace
