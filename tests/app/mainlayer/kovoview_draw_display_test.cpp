// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end: the
// sample in the main window with View > Show 3D Axes chosen and the Upper Arm's name shown, as
// the screen shows them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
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
