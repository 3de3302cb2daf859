// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end: the
// sample in the main window with View > Show 3D Axes chosen and the Upper Arm's name shown, as
// the screen shows them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "mainlayer/kovoview.h"
#include "mainwindow/mainwindow_display_fixture.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_axis.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

class ViewDrawingOnDisplay : public MainWindowOnDisplay {
protected:
	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		fSavedDisable = AppPrefs().disableAllOpenGL;
		// The software picture: the screen is compared with the window's own pixels.
		AppPrefs().disableAllOpenGL = true;
	}
	void TearDown() override
	{
		if (fApp != nullptr) {
			if (MainLayer::AxesShown())
				ChooseMenuCommand(3650);
			AppPrefs().disableAllOpenGL = fSavedDisable;
		}
		MainWindowOnDisplay::TearDown();
	}

	// With KOVO_KEEP_SCREENSHOT_DIR set, the screen as a PPM file of the name in that folder.
	static void KeepScreenshot(VD_BaseImage& screen, const std::string& name)
	{
		const char* folder = std::getenv("KOVO_KEEP_SCREENSHOT_DIR");
		if (folder == nullptr || folder[0] == '\0')
			return;
		std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
		out << "P6\n" << screen.Width() << " " << screen.Height() << "\n255\n";
		for (int32_t y = 0; y < screen.Height(); y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(screen.RowAddress(y));
			for (int32_t x = 0; x < screen.Width(); x++) {
				const char rgb[3] = {char((row[x] >> 16) & 0xFF), char((row[x] >> 8) & 0xFF),
				    char(row[x] & 0xFF)};
				out.write(rgb, 3);
			}
		}
	}

	bool fSavedDisable = false;
};

TEST_F(ViewDrawingOnDisplay, TheScreenShowsTheAxesAndTheBoneName)
{
	fMain->OpenFile(KOVO_SAMPLE, false);
	ASSERT_TRUE(fSession.PumpUntil([this] { return fMain->CurrentDocument() != nullptr; }));
	MainLayer* main = fMain->GetMainLayer();
	KovoDoc* document = fMain->CurrentDocument();
	auto* rig = dynamic_cast<BoneLayer*>(document->LayerByName("Rig"));
	ASSERT_NE(rig, nullptr);
	K_Bone* upper = rig->Skeleton()->Bone(0);
	ASSERT_STREQ(upper->fName.Buffer(), "Upper Arm");
	upper->ShowLabel(true);
	document->SetCurrentLayer(rig);
	main->SetViewQualityFlags(main->ViewQualityFlags() | 0x800);
	ChooseMenuCommand(3650);
	ASSERT_TRUE(MainLayer::AxesShown());
	main->SendMessage(1001);
	fSession.Settle();

	VD_BaseImage screen;
	const vdp::NativeWindow& window = *fMain->GetHWND();
	ASSERT_TRUE(fSession.PumpUntil([&] {
		return CaptureScreen(screen) && DifferingFromSurface(screen, window) == 0;
	}));
	KeepScreenshot(screen, "axes-and-bone-name");

	// The axes' middles, where the screen shows the view; a line two pixels wide drawn smoothly
	// along pixel edges covers the pixel it passes through only in part, so any of the 3 x 3.
	KovoView* view = main->CurrentView();
	XGraphics& graphics = view->Graphics();
	const int32_t scale = std::max(fMain->GetPixelScale(), 1);
	auto pureNear = [&](const VD_Matrix& eye, float turn, VD_Vector2 world, int32_t channel) {
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.Push();
		graphics.ApplyMatrix(eye);
		VD_Matrix about;
		about.Rotate(Y_AXIS, turn);
		graphics.ApplyMatrix(about);
		VD_Point p;
		const bool seen = graphics.WorldToScreen(world, p);
		graphics.Pop();
		if (!seen)
			return false;
		const VD_Point at = view->ViewToWindow(p);
		for (int32_t dy = -1; dy <= 1; dy++) {
			const auto* row = reinterpret_cast<const uint32_t*>(
			    screen.RowAddress(window.Y() + at.y * scale + dy));
			for (int32_t dx = -1; dx <= 1; dx++) {
				const uint32_t pixel = row[window.X() + at.x * scale + dx];
				const int32_t rgb[3] = {int32_t((pixel >> 16) & 0xFF), int32_t((pixel >> 8) & 0xFF),
				    int32_t(pixel & 0xFF)};
				bool pure = rgb[channel] > 180;
				for (int32_t i = 0; i < 3; i++)
					pure = pure && (i == channel || rgb[channel] - rgb[i] >= 120);
				if (pure)
					return true;
			}
		}
		return false;
	};
	VD_Matrix camera;
	document->GetCameraMatrix(document->CurFrame(), camera);
	EXPECT_TRUE(pureNear(camera, 0.0f, VD_Vector2(0.3f, 0.0f), 0));
	EXPECT_TRUE(pureNear(camera, 0.0f, VD_Vector2(0.0f, 0.3f), 1));

	// A smart bone, with an action named after it: its name in the second label font (the
	// interface's italic) changes the screen only on the name's line.
	std::vector<uint32_t> plain;
	for (int32_t y = 0; y < screen.Height(); y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(screen.RowAddress(y));
		plain.insert(plain.end(), row, row + screen.Width());
	}
	rig->ActivateAction("Upper Arm", true);
	rig->ActivateAction(nullptr);
	ASSERT_TRUE(rig->HasSmartBoneAction(upper));
	main->SendMessage(1001);
	ASSERT_TRUE(fSession.PumpUntil([&] {
		return CaptureScreen(screen) && DifferingFromSurface(screen, window) == 0;
	}));
	KeepScreenshot(screen, "smart-bone-name");
	int32_t top = screen.Height();
	int32_t bottom = -1;
	for (int32_t y = 0; y < screen.Height(); y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(screen.RowAddress(y));
		for (int32_t x = 0; x < screen.Width(); x++) {
			if ((row[x] & 0xFFFFFFu) != (plain[size_t(y) * size_t(screen.Width()) + size_t(x)] & 0xFFFFFFu)) {
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
		}
	}
	ASSERT_GE(bottom, top) << "the smart bone's name looks the same";
	EXPECT_LT(bottom - top, 30);

	// View > Right: z runs across the screen in blue, the camera beside it.
	ChooseMenuCommand(3627);
	ASSERT_TRUE(document->IsOutsideViewEnabled());
	ASSERT_TRUE(fSession.PumpUntil([&] {
		return CaptureScreen(screen) && DifferingFromSurface(screen, window) == 0;
	}));
	KeepScreenshot(screen, "axes-from-the-right");
	VD_Matrix outside;
	document->GetOutsideViewMatrix(outside);
	EXPECT_TRUE(pureNear(outside, -1.5707964f, VD_Vector2(0.3f, 0.0f), 2));
	EXPECT_TRUE(pureNear(outside, 0.0f, VD_Vector2(0.0f, 0.3f), 1));
}

} // namespace

namespace {

// The main window as a person has it, its view drawn as it draws by default.
class ThinOutlinesOnDisplay : public MainWindowOnDisplay {};

// Outlines thinner than a pixel at the view's zoom keep ink along their whole length, as
// anti-aliased rasterisers draw hairlines: in a small window the view dropped the horizontal
// edges of rectangles and dashed ovals. Rectangles and an oval, outlined only, at zooms from 25%
// to 400%.
TEST_F(ThinOutlinesOnDisplay, ThinOutlinesKeepInkAlongTheirWholeLengthAtEveryZoom)
{
	std::vector<std::vector<VD_Vector2>> outlines = {
	    {{-0.9f, -0.7f}, {-0.2f, -0.7f}, {-0.2f, -0.1f}, {-0.9f, -0.1f}},
	    {{0.13f, 0.21f}, {0.77f, 0.21f}, {0.77f, 0.63f}, {0.13f, 0.63f}},
	    {{-0.6f, 0.3f}, {-0.35f, 0.3f}, {-0.35f, 0.45f}, {-0.6f, 0.45f}},
	};
	std::vector<VD_Vector2> oval;
	for (int32_t i = 0; i < 48; i++) {
		const float a = float(i) * 2.0f * 3.14159265f / 48.0f;
		oval.push_back(VD_Vector2(0.45f + 0.35f * std::cos(a), -0.4f + 0.22f * std::sin(a)));
	}
	outlines.push_back(oval);
	TempFolder folder;
	{
		KovoDoc document;
		document.SetDimensions(640, 360);
		document.SetBackCol(rgb_color {255, 255, 255, 255});
		auto layer = std::make_unique<MeshLayer>();
		for (const std::vector<VD_Vector2>& corners : outlines) {
			K_Mesh& mesh = *layer->Mesh();
			K_Shape* shape = AddMeshShape(mesh, AddMeshPolygon(mesh, corners, true), false);
			// 0.72 pixels wide in the frame at its size: a fifth of a pixel at 25%.
			shape->fMyStyle.fLineWidth = 0.004f;
			shape->fMyStyle.fLineCol.SetValue(0, rgb_color {0, 0, 0, 255});
			shape->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 0, 255}));
		}
		document.AddLayer(std::move(layer));
		// Another layer is the one edited: no curve of the outlined one is drawn over them.
		auto edited = std::make_unique<MeshLayer>();
		KovoLayer* current = edited.get();
		document.AddLayer(std::move(edited));
		document.SetCurrentLayer(current);
		ASSERT_EQ(document.SaveToFile(folder.File("thin.kovoproj").c_str(), 3, "", false, nullptr,
		              0, false),
		    0);
	}
	fMain->OpenFile(folder.File("thin.kovoproj").c_str(), false);
	ASSERT_TRUE(fSession.PumpUntil([this] { return fMain->CurrentDocument() != nullptr; }));
	MainLayer* main = fMain->GetMainLayer();
	KovoView* view = main->CurrentView();
	ASSERT_NE(view, nullptr);
	const vdp::NativeWindow& window = *fMain->GetHWND();
	const int32_t scale = std::max(fMain->GetPixelScale(), 1);
	for (const float zoom : {0.25f, 0.4f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 4.0f}) {
		SCOPED_TRACE("zoom " + std::to_string(zoom));
		view->SetViewZoom(zoom);
		main->SendMessage(1001);
		fSession.Settle();
		VD_BaseImage screen;
		ASSERT_TRUE(fSession.PumpUntil([&] {
			return CaptureScreen(screen) && DifferingFromSurface(screen, window) == 0;
		}));
		XGraphics& graphics = view->Graphics();
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		// The frame's paper, inside it where no outline passes.
		VD_Point middle;
		ASSERT_TRUE(graphics.WorldToScreen(VD_Vector2(0.0f, 0.0f), middle));
		const VD_Point paperAt = view->ViewToWindow(middle);
		const uint32_t paperPixel = reinterpret_cast<const uint32_t*>(
		    screen.RowAddress(window.Y() + paperAt.y * scale))[window.X() + paperAt.x * scale];
		const int32_t paper = int32_t(((paperPixel >> 16) & 0xFF) + ((paperPixel >> 8) & 0xFF)
		                          + (paperPixel & 0xFF))
		    / 3;
		int32_t checked = 0;
		for (size_t o = 0; o < outlines.size(); o++) {
			const std::vector<VD_Vector2>& corners = outlines[o];
			for (size_t c = 0; c < corners.size(); c++) {
				const VD_Vector2 a = corners[c];
				const VD_Vector2 b = corners[(c + 1) % corners.size()];
				for (int32_t step = 1; step < 10; step++) {
					VD_Point p;
					if (!graphics.WorldToScreen(a + (b - a) * (float(step) / 10.0f), p))
						continue;
					if (p.x < 2 || p.y < 2 || p.x >= view->Width() - 2 || p.y >= view->Height() - 2)
						continue;
					const VD_Point at = view->ViewToWindow(p);
					// The darkest of the pixels the outline passes through or touches.
					int32_t darkest = 255;
					for (int32_t dy = -1; dy <= 1; dy++) {
						const auto* row = reinterpret_cast<const uint32_t*>(
						    screen.RowAddress(window.Y() + at.y * scale + dy));
						for (int32_t dx = -1; dx <= 1; dx++) {
							const uint32_t pixel = row[window.X() + at.x * scale + dx];
							darkest = std::min<int32_t>(darkest,
							    int32_t(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3);
						}
					}
					checked++;
					EXPECT_GT(paper - darkest, 20) << "no ink on outline " << o << " edge " << c << " at "
					                        << p.x << "," << p.y;
				}
			}
		}
		EXPECT_GT(checked, 20);
	}
}

} // namespace
