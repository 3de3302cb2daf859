// What the document view draws over the layers, in the main window on the fake window system:
// the 3D axes of the View menu, the outside view's camera, the bone names with labels on and the
// discs under touching fingers. Each reaches the view as a person gives it: a menu command, a
// setting of the Display Quality pop-up, fingers on the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "developer/markerfiles.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/displaypopup.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "samplescene.h"
#include "test_picture.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_axis.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_media/pictures/vd_psdwriter.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"

namespace {

constexpr int32_t kViewDrawShow3DAxes = 3650;
// View > Right: the outside view looking along -x.
constexpr int32_t kViewDrawOutsideRight = 3627;
constexpr int32_t kViewDrawRedraw = 1001;

struct ViewPicture {
	int32_t width = 0;
	int32_t height = 0;
	// Red, green and blue of each pixel, row by row.
	std::vector<rgb_color> pixels;

	rgb_color At(VD_Point p) const
	{
		if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
			return rgb_color {0, 0, 0, 0};
		return pixels[size_t(p.y) * size_t(width) + size_t(p.x)];
	}
};

// The brightest channel is c and stands out from the other two.
bool ViewDrawIsPure(rgb_color color, int32_t channel)
{
	const int32_t values[3] = {color.r, color.g, color.b};
	for (int32_t i = 0; i < 3; i++) {
		if (i != channel && values[channel] - values[i] < 120)
			return false;
	}
	return values[channel] > 180;
}

// Some pixel of the 3 x 3 around the point is pure in the channel: a line two pixels wide drawn
// smoothly covers the pixel it passes through only in part when it runs along pixel edges.
bool ViewDrawPureNear(const ViewPicture& picture, VD_Point at, int32_t channel)
{
	for (int32_t dy = -1; dy <= 1; dy++) {
		for (int32_t dx = -1; dx <= 1; dx++) {
			if (ViewDrawIsPure(picture.At(VD_Point(at.x + dx, at.y + dy)), channel))
				return true;
		}
	}
	return false;
}

class ViewDrawingTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		fSavedAxes = MainLayer::AxesShown();
	}
	void TearDown() override
	{
		StopTouchInput();
		vdp::Touch::ReleaseAll();
		MultitouchEnabled = false;
		// The axes are a switch of the whole program: off again for the tests after this.
		if (MainLayer::AxesShown() != fSavedAxes && fMain->GetMainLayer() != nullptr)
			Choose(kViewDrawShow3DAxes);
		KovoWndCommandFixture::TearDown();
	}

	// The sample, changed by edit before it is saved, opened with File > Open.
	void OpenSample(const std::function<void(KovoDoc&)>& edit = {})
	{
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		if (edit)
			edit(*sample);
		const std::string path = fFolder.File("sample.kovoproj");
		ASSERT_EQ(sample->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		Command(3111, path);
		ASSERT_NE(fMain->CurrentDocument(), nullptr);
		ASSERT_NE(View(), nullptr);
	}

	KovoView* View() const { return fMain->GetMainLayer()->CurrentView(); }
	KovoDoc* Document() const { return fMain->CurrentDocument(); }

	// Chooses the menu item of the command: its menu sends it to its target.
	void Choose(int32_t command)
	{
		VD_MenuBar* bar = fMain->GetMainLayer()->MenuBar();
		ASSERT_NE(bar, nullptr);
		for (int32_t i = 0; i < bar->CountMenus(); i++) {
			VD_Menu* menu = bar->MenuAt(i);
			if (menu->ContainsMessage(command) && menu->MessageTarget() != nullptr) {
				menu->MessageTarget()->SendMessage(command);
				Pump();
				return;
			}
		}
		FAIL() << "no menu item sends " << command;
	}

	// Everything redraws, as after any change of the document.
	void Redraw()
	{
		fMain->GetMainLayer()->SendMessage(kViewDrawRedraw);
		Pump();
	}

	// The view's picture as it was last drawn, in view pixels (scale 1 on the fake system).
	ViewPicture Picture() const
	{
		ViewPicture picture;
		VD_PixelBuffer* image = View()->CurrentImage();
		if (image == nullptr)
			return picture;
		image->EnsureRowBytes();
		picture.width = image->width;
		picture.height = image->height;
		for (int32_t y = 0; y < image->height; y++) {
			const uint8_t* row = image->data + ptrdiff_t(y) * image->rowBytes;
			for (int32_t x = 0; x < image->width; x++)
				picture.pixels.push_back(rgb_color {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], 255});
		}
		return picture;
	}

	// Where a point of the world's 3D space lands in the view, through the matrix the view puts
	// before its own transform; turned first about y by angle.
	VD_Point Projected(const VD_Matrix& eye, float x, float y, float turnAboutY = 0.0f)
	{
		XGraphics& graphics = View()->Graphics();
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.Push();
		graphics.ApplyMatrix(eye);
		VD_Matrix turn;
		turn.Rotate(Y_AXIS, turnAboutY);
		graphics.ApplyMatrix(turn);
		VD_Point point;
		(void)graphics.WorldToScreen(VD_Vector2(x, y), point);
		graphics.Pop();
		return point;
	}

	// Pumps until the condition holds or ten seconds passed: touches come from a thread.
	bool PumpUntil(const std::function<bool()>& condition)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (std::chrono::steady_clock::now() < end) {
			Pump();
			if (condition())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		Pump();
		return condition();
	}

	bool fSavedAxes = false;
};

TEST_F(ViewDrawingTest, Show3DAxesDrawsTheThreeAxesAtTheOriginAndHidesThemAgain)
{
	OpenSample();
	ASSERT_FALSE(MainLayer::AxesShown());
	VD_Matrix camera;
	Document()->GetCameraMatrix(Document()->CurFrame(), camera);
	const VD_Point xAxis = Projected(camera, 0.3f, 0.0f);
	const VD_Point yAxis = Projected(camera, 0.0f, 0.3f);
	const ViewPicture before = Picture();
	ASSERT_GT(before.width, 0);
	EXPECT_FALSE(ViewDrawPureNear(before, xAxis, 0));
	EXPECT_FALSE(ViewDrawPureNear(before, yAxis, 1));

	Choose(kViewDrawShow3DAxes);
	ASSERT_TRUE(MainLayer::AxesShown());
	const ViewPicture shown = Picture();
	EXPECT_TRUE(ViewDrawPureNear(shown, xAxis, 0)) << Describe(shown.At(xAxis));
	EXPECT_TRUE(ViewDrawPureNear(shown, yAxis, 1)) << Describe(shown.At(yAxis));
	// The axes end half a unit from the origin.
	EXPECT_FALSE(ViewDrawPureNear(shown, Projected(camera, 0.6f, 0.0f), 0));
	EXPECT_FALSE(ViewDrawPureNear(shown, Projected(camera, 0.0f, 0.6f), 1));

	// From the right, z runs across the view in blue, and the camera stands where it films from.
	Choose(kViewDrawOutsideRight);
	ASSERT_TRUE(Document()->IsOutsideViewEnabled());
	VD_Matrix outside;
	Document()->GetOutsideViewMatrix(outside);
	const float quarter = -std::numbers::pi_v<float> / 2.0f;
	const VD_Point zAxis = Projected(outside, 0.3f, 0.0f, quarter);
	const ViewPicture side = Picture();
	EXPECT_TRUE(ViewDrawPureNear(side, zAxis, 2)) << Describe(side.At(zAxis));
	EXPECT_TRUE(ViewDrawPureNear(side, Projected(outside, 0.0f, 0.3f), 1));
	const auto glyphPixels = [](const ViewPicture& picture) {
		int32_t count = 0;
		for (const rgb_color& pixel : picture.pixels)
			count += pixel.r == 152 && pixel.g == 152 && pixel.b == 203 ? 1 : 0;
		return count;
	};
	EXPECT_GT(glyphPixels(side), 20);

	// Hide 3D Axes: the axes go, the camera stays.
	Choose(kViewDrawShow3DAxes);
	EXPECT_FALSE(MainLayer::AxesShown());
	const ViewPicture hidden = Picture();
	EXPECT_FALSE(ViewDrawPureNear(hidden, zAxis, 2)) << Describe(hidden.At(zAxis));
	EXPECT_FALSE(ViewDrawPureNear(hidden, Projected(outside, 0.0f, 0.3f), 1));
	EXPECT_GT(glyphPixels(hidden), 20);
}

// The box of the pixels that differ between two pictures of the same size; empty when none.
VD_Rect ViewDrawDifference(const ViewPicture& a, const ViewPicture& b)
{
	VD_Rect box(1 << 20, 1 << 20, -1, -1);
	for (int32_t y = 0; y < a.height; y++) {
		for (int32_t x = 0; x < a.width; x++) {
			const rgb_color p = a.At(VD_Point(x, y));
			const rgb_color q = b.At(VD_Point(x, y));
			if (p.r == q.r && p.g == q.g && p.b == q.b)
				continue;
			box.Set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
			    std::max(box.bottom, y));
		}
	}
	return box;
}

TEST_F(ViewDrawingTest, ANamedBoneShowsItsNameWithLabelsOnInTheSecondFontForASmartBone)
{
	// The Upper Arm's label is on in the file, as the bone tools set it.
	auto named = [](KovoDoc& document) {
		auto* rig = dynamic_cast<BoneLayer*>(document.LayerByName("Rig"));
		ASSERT_NE(rig, nullptr);
		K_Bone* upper = rig->Skeleton()->Bone(0);
		ASSERT_STREQ(upper->fName.Buffer(), "Upper Arm");
		upper->ShowLabel(true);
	};
	OpenSample(named);
	auto* rig = dynamic_cast<BoneLayer*>(Document()->LayerByName("Rig"));
	ASSERT_NE(rig, nullptr);
	ASSERT_TRUE(rig->Skeleton()->Bone(0)->IsLabelShowing());
	// The rig is the layer being edited: its bones are drawn.
	Document()->SetCurrentLayer(rig);
	Redraw();
	KovoView* view = View();
	// The view's renderer has the interface's fonts for labels: none were given by this test.
	EXPECT_EQ(view->Graphics().LabelFont(0), CurrentSecondaryFont);
	EXPECT_EQ(view->Graphics().LabelFont(1), CurrentItalicFont);
	ASSERT_NE(CurrentSecondaryFont, CurrentItalicFont);

	DisplayPopup* popup = fMain->GetMainLayer()->QualityPopup();
	ASSERT_NE(popup, nullptr);
	int32_t labels = -1;
	for (int32_t i = 0; i < DisplayPopup::kBoxCount; i++)
		labels = DisplayPopup::BoxBit(i) == 0x800 ? i : labels;
	ASSERT_GE(labels, 0);
	auto setLabels = [&](bool on) {
		popup->UpdateValues(false);
		popup->Box(labels)->SetValue(on, false, false);
		VD_Message changed(DisplayPopup::kBoxChanged);
		popup->HandleMessage(&changed);
		Pump();
	};
	setLabels(false);
	const ViewPicture without = Picture();
	setLabels(true);
	ASSERT_NE(fMain->GetMainLayer()->ViewQualityFlags() & 0x800, 0u);
	const ViewPicture with = Picture();
	// The name: a short line of text that ends at the bone's base, level with it.
	const VD_Rect label = ViewDrawDifference(without, with);
	ASSERT_GE(label.right, label.left) << "no label drawn";
	EXPECT_GT(label.Width(), 25);
	EXPECT_LT(label.Height(), 30);
	VD_Matrix camera;
	Document()->GetCameraMatrix(Document()->CurFrame(), camera);
	const VD_Point base = Projected(camera, -0.5f, 0.0f);
	EXPECT_NEAR(label.right, base.x, 3);
	EXPECT_LE(label.top, base.y + 2);
	EXPECT_GE(label.bottom, base.y - 2);

	// A smart bone: an action named after it. Its name is drawn in the second font.
	rig->ActivateAction("Upper Arm", true);
	rig->ActivateAction(nullptr);
	ASSERT_TRUE(rig->HasSmartBoneAction(rig->Skeleton()->Bone(0)));
	Redraw();
	const ViewPicture smart = Picture();
	const VD_Rect changed = ViewDrawDifference(with, smart);
	ASSERT_GE(changed.right, changed.left) << "the smart bone's name looks the same";
	// Only the name changed, on its line and up to the base: the bones are drawn as before.
	EXPECT_LE(changed.right, label.right + 4);
	EXPECT_GE(changed.top, label.top - 4);
	EXPECT_LE(changed.bottom, label.bottom + 4);
}

TEST_F(ViewDrawingTest, TouchingFingersShowDiscsUntilLifted)
{
	OpenSample();
	KovoView* view = View();
	// A touch device at work: the touch input runs and takes the window's touches.
	MultitouchEnabled = true;
	StartTouchInput();
	const VD_Point first(view->Width() / 3, view->Height() / 2);
	const VD_Point second(2 * view->Width() / 3, view->Height() / 2);
	// Outside the discs: 40 view units above the first finger.
	const VD_Point clear(first.x, first.y - 40);
	const ViewPicture before = Picture();
	auto client = [&](VD_Point p) { return view->ViewToWindow(p); };
	vdp::NativeWindow* native = fMain->GetHWND();
	fFake->InjectFingerDown(native, 1, float(client(first).x), float(client(first).y));
	fFake->InjectFingerDown(native, 2, float(client(second).x), float(client(second).y));
	// The selection colour at half cover over what the view shows there.
	auto reddened = [](rgb_color now, rgb_color was) {
		return now.r >= was.r && now.g < was.g - 40 && now.b < was.b - 40;
	};
	ASSERT_TRUE(PumpUntil([&] {
		const ViewPicture now = Picture();
		return reddened(now.At(first), before.At(first)) && reddened(now.At(second), before.At(second));
	})) << Describe(Picture().At(first));
	const ViewPicture touched = Picture();
	// Discs of 16 units: inside at 12, not at 20.
	EXPECT_TRUE(reddened(touched.At(VD_Point(first.x + 12, first.y)), before.At(VD_Point(first.x + 12, first.y))));
	EXPECT_EQ(Describe(touched.At(VD_Point(first.x + 20, first.y))),
	    Describe(before.At(VD_Point(first.x + 20, first.y))));
	EXPECT_EQ(Describe(touched.At(clear)), Describe(before.At(clear)));

	// The second finger lifts: its disc goes, the first stays.
	fFake->InjectFingerUp(native, 2, float(client(second).x), float(client(second).y));
	ASSERT_TRUE(PumpUntil([&] {
		return Describe(Picture().At(second)) == Describe(before.At(second));
	}));
	EXPECT_TRUE(reddened(Picture().At(first), before.At(first)));
	fFake->InjectFingerUp(native, 1, float(client(first).x), float(client(first).y));
	ASSERT_TRUE(PumpUntil([&] {
		return Describe(Picture().At(first)) == Describe(before.At(first));
	}));
}

} // namespace

namespace {

// Exit codes of the developer run below.
enum ViewDrawDebugResult : int {
	kViewDrawDebugPassed = 0,
	kViewDrawDebugNotInDebugMode = 1,
	kViewDrawDebugNoSample = 2,
	kViewDrawDebugNoTextWhileHeld = 4,
	kViewDrawDebugTextAfterRelease = 8,
	kViewDrawDebugTextBeforePress = 16,
};

// The main window of a program started with the developer's debug marker in its shared data
// folder: the switch is looked up once per process, so this runs in a process of its own.
class ViewDrawDebugRun : public ViewDrawingTest {
public:
	int Run()
	{
		SetUp();
		int result = _Check();
		if (HasFatalFailure())
			result |= kViewDrawDebugNoSample;
		TearDown();
		return result;
	}
	void TestBody() override {}

protected:
	std::unique_ptr<VD_App> MakeApp() override
	{
		std::unique_ptr<VD_App> app = ViewDrawingTest::MakeApp();
		const std::string share = fShared.Path() + "/share";
		setenv("XDG_DATA_DIRS", share.c_str(), 1);
		const std::string folder = share + "/Vardel/" + app->fFolderName.Buffer() + "/"
		    + app->MajorVersion().Buffer();
		std::filesystem::create_directories(folder);
		std::ofstream(folder + "/EnableDebugMode.txt") << "";
		return app;
	}

private:
	// The frame-rate text's pixels, in (53, 104, 255), inside the view's top left corner.
	int32_t _RatePixels()
	{
		const ViewPicture picture = Picture();
		int32_t count = 0;
		for (int32_t y = 0; y < std::min(picture.height, 40); y++) {
			for (int32_t x = 0; x < std::min(picture.width, 200); x++) {
				const rgb_color p = picture.At(VD_Point(x, y));
				// The glyphs' edges blend into the background: blue well above red.
				count += p.b - p.r > 60 && p.b > p.g ? 1 : 0;
			}
		}
		return count;
	}

	int _Check()
	{
		OpenSample();
		if (HasFatalFailure())
			return kViewDrawDebugNoSample;
		if (!IsDebugModeEnabled())
			return kViewDrawDebugNotInDebugMode;
		int result = kViewDrawDebugPassed;
		Redraw();
		if (_RatePixels() != 0)
			result |= kViewDrawDebugTextBeforePress;
		// A press in the view, held while the view redraws.
		KovoView* view = View();
		const VD_Point at = view->ViewToWindow(VD_Point(view->Width() / 2, view->Height() - 20));
		fFake->InjectMouseDown(fMain->GetHWND(), 1, at.x, at.y);
		Pump();
		Redraw();
		if (_RatePixels() < 10)
			result |= kViewDrawDebugNoTextWhileHeld;
		fFake->InjectMouseUp(fMain->GetHWND(), 1, at.x, at.y);
		Pump();
		Redraw();
		if (_RatePixels() != 0)
			result |= kViewDrawDebugTextAfterRelease;
		return result;
	}

	TempFolder fShared;
};

// In developer debug mode the view shows how fast it redraws while a button is held on it.
TEST(ViewDrawingDebugTest, HoldingAButtonShowsTheDrawingRateInDebugModeOnly)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(std::_Exit(ViewDrawDebugRun().Run()), ::testing::ExitedWithCode(kViewDrawDebugPassed),
	    "");
}

} // namespace

namespace {

// With two viewports, the one that has the keys is marked by a soft shadow inside its edges.
TEST_F(ViewDrawingTest, TheViewportWithTheKeysHasASoftShadowInsideItsEdges)
{
	OpenSample();
	// The tool bar's two-viewport button.
	fMain->GetMainLayer()->SendMessage(MainLayer::kSingleViewCommand + 1);
	Pump();
	MainLayer* main = fMain->GetMainLayer();
	ASSERT_EQ(main->ViewportCount(), 2);
	KovoView* current = main->CurrentView();
	KovoView* other = main->Viewport(0) == current ? main->Viewport(1) : main->Viewport(0);
	ASSERT_NE(current, nullptr);
	ASSERT_NE(other, nullptr);
	ASSERT_TRUE(current->IsMultiView());
	current->SetFocus(true);
	Redraw();
	ASSERT_TRUE(current->HasFocus());
	ASSERT_FALSE(other->HasFocus());
	auto pixel = [](KovoView* view, VD_Point at) {
		VD_PixelBuffer* image = view->CurrentImage();
		image->EnsureRowBytes();
		const uint8_t* p = image->data + ptrdiff_t(at.y) * image->rowBytes + ptrdiff_t(at.x) * 4;
		return rgb_color {p[2], p[1], p[0], 255};
	};
	// Inside the frame-zero mark, away from the document frame: the background, shaded.
	const VD_Point edge(3, current->Height() / 2);
	const VD_Point inside(20, current->Height() / 2);
	const rgb_color back = pixel(other, edge);
	EXPECT_EQ(Describe(pixel(other, inside)), Describe(back));
	const rgb_color shaded = pixel(current, edge);
	EXPECT_LT(shaded.r + 10, back.r) << Describe(shaded);
	EXPECT_LT(shaded.g + 10, back.g) << Describe(shaded);
	// The shade fades towards the inside.
	EXPECT_EQ(Describe(pixel(current, inside)), Describe(back));
	const rgb_color deeper = pixel(current, VD_Point(6, current->Height() / 2));
	EXPECT_GT(deeper.r, shaded.r);
}

} // namespace

namespace {

// The number of pixels in which two pictures of the view differ; all of them when the sizes do.
size_t ViewDrawDifferingPixels(const ViewPicture& a, const ViewPicture& b)
{
	if (a.width != b.width || a.height != b.height)
		return std::max(a.pixels.size(), b.pixels.size());
	size_t differing = 0;
	for (size_t i = 0; i < a.pixels.size(); i++) {
		const rgb_color p = a.pixels[i];
		const rgb_color q = b.pixels[i];
		differing += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
	}
	return differing;
}

// Pixels that are not the view's background.
size_t ViewDrawDrawnPixels(const ViewPicture& picture)
{
	const rgb_color back = KovoModelState::Instance().viewBackColor;
	size_t drawn = 0;
	for (const rgb_color& p : picture.pixels)
		drawn += p.r != back.r || p.g != back.g || p.b != back.b ? 1 : 0;
	return drawn;
}

// A Photoshop file of one opaque layer whose header says CMYK, which the program cannot show
// and warns of; empty when it could not be written.
std::string ViewDrawCmykPsd(const std::string& path)
{
	constexpr int32_t kSide = 32;
	VD_BaseImage pixels;
	if (pixels.Allocate(kSide, kSide, 32) != 0)
		return std::string();
	pixels.Fill(rgb_color {51, 102, 204, 255});
	VD_PsdWriter writer;
	if (writer.Open(path.c_str()) != 0)
		return std::string();
	writer.Begin(kSide, kSide);
	writer.WriteLayerRecord("Box", "norm", 255, 7);
	writer.WriteLayerPixels(*pixels.Buffer());
	writer.Finish();
	if (writer.CloseFile() != 0)
		return std::string();
	// The colour mode is the header's 16-bit field at byte 24; 4 is CMYK.
	std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
	file.seekp(24);
	file.put(0);
	file.put(4);
	return file.good() ? path : std::string();
}

// What the test does while a Photoshop alert raised by a draw is up.
std::function<void()> sViewDrawPsdAlert;

bool ViewDrawPsdAlert(const char*, const char*, const char*)
{
	if (sViewDrawPsdAlert)
		sViewDrawPsdAlert();
	return false;
}

// The application object answering the main window, as in the program: warnings are shown
// over it.
class ViewDrawMainWindowApp : public RouterRecordingApp {
public:
	VD_Wnd* MainWindow() override { return mainWindow; }
	VD_Wnd* mainWindow = nullptr;
};

class ViewDrawingUnderAlertTest : public ViewDrawingTest {
protected:
	void SetUp() override
	{
		ViewDrawingTest::SetUp();
		fMainWindowApp->mainWindow = fMain;
	}
	void TearDown() override
	{
		ImageLayer::SetPsdAlertFunction(nullptr);
		sViewDrawPsdAlert = nullptr;
		fMainWindowApp->mainWindow = nullptr;
		ViewDrawingTest::TearDown();
	}
	std::unique_ptr<VD_App> MakeApp() override
	{
		auto app = std::make_unique<ViewDrawMainWindowApp>();
		fRecording = app.get();
		fMainWindowApp = app.get();
		return app;
	}

	// The sample with an image layer of the file below its shapes, or above them.
	ImageLayer* OpenSampleWithPicture(const std::string& file, bool below)
	{
		OpenSample([&](KovoDoc& document) {
			auto image = std::make_unique<ImageLayer>();
			image->SetSourceImage(file.c_str());
			image->SetName("Picture");
			if (below)
				document.InsertLayer(std::move(image), document.Layer(0), false);
			else
				(void)document.AddLayer(std::move(image));
		});
		for (int32_t i = 0; Document() != nullptr && i < Document()->CountLayers(); i++) {
			if (Document()->Layer(i)->LayerType() == LT_IMAGE)
				return static_cast<ImageLayer*>(Document()->Layer(i));
		}
		return nullptr;
	}

	// Once an alert is up, runs seen and answers it with Return; event by event until the
	// deadline.
	void WhenAnAlertIsUp(std::function<void()> seen, std::chrono::steady_clock::time_point deadline)
	{
		fFake->InjectEvent([this, seen, deadline] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsKindOf("SmartAlertWnd") || window->modalDone)
					continue;
				seen();
				fFake->InjectKeyDown(native, vdp::kVkReturn);
				fFake->InjectKeyUp(native, vdp::kVkReturn);
				return;
			}
			if (std::chrono::steady_clock::now() < deadline)
				WhenAnAlertIsUp(seen, deadline);
		});
	}

	ViewDrawMainWindowApp* fMainWindowApp = nullptr;
};

// A picture changed on disk into one that cannot be read, reloaded as the window becomes
// active again (a dialog over it closed), is told over the view's whole picture: the warning's
// modal run never shows the view half drawn, without the shapes above the picture.
TEST_F(ViewDrawingUnderAlertTest, APictureUnreadableAtADrawIsToldOverTheWholePicture)
{
	const std::string file = fFolder.File("photo.png");
	ASSERT_TRUE(WriteTestPicture(file, {40, 200, 40, 255}));
	ImageLayer* image = OpenSampleWithPicture(file, true);
	ASSERT_NE(image, nullptr);
	Redraw();
	ASSERT_GT(ViewDrawDrawnPixels(Picture()), 0u);

	(void)fFolder.Write("photo.png", "this is text, not a picture");
	// A later time than the one read: the reload compares them.
	std::filesystem::last_write_time(
	    file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
	std::optional<ViewPicture> underAlert;
	WhenAnAlertIsUp([&] { underAlert = Picture(); },
	    std::chrono::steady_clock::now() + std::chrono::seconds(20));
	fFake->InjectMessage(fMain->GetHWND(), vdp::kWmActivate, vdp::kWaActive, 0);
	ASSERT_TRUE(PumpUntil([&] { return underAlert.has_value(); })) << "no warning was shown";
	EXPECT_STREQ(image->PlaceholderName(), "lib_kovo/unreadable_img");
	Redraw();
	const ViewPicture after = Picture();
	ASSERT_GT(ViewDrawDrawnPixels(after), 0u);
	EXPECT_EQ(ViewDrawDifferingPixels(*underAlert, after), 0u);
}

// A draw that waits in a modal alert of its own (a Photoshop file it cannot show) while the
// window draws its layers again (as a resize does) ends with the whole picture: the layer
// painted over what the draw had done by then, so the draw runs again.
TEST_F(ViewDrawingUnderAlertTest, ARedrawWhileTheViewsDrawWaitsInAnAlertLeavesTheWholePicture)
{
	const std::string file = ViewDrawCmykPsd(fFolder.File("cmyk.psd"));
	ASSERT_FALSE(file.empty());
	ImageLayer::SetShowPsdErrors(true);
	ImageLayer::SetPsdAlertFunction(&ViewDrawPsdAlert);
	ImageLayer* image = OpenSampleWithPicture(file, false);
	ASSERT_NE(image, nullptr);
	Redraw();
	const ViewPicture whole = Picture();
	ASSERT_GT(ViewDrawDrawnPixels(whole), 0u);

	std::optional<ViewPicture> drawnSoFar;
	sViewDrawPsdAlert = [&] {
		drawnSoFar = Picture();
		fMain->GetMainLayer()->DrawViews();
	};
	image->UnloadImage();
	Redraw();
	ASSERT_TRUE(drawnSoFar.has_value()) << "the draw raised no alert";
	ASSERT_GT(ViewDrawDrawnPixels(*drawnSoFar), 0u) << "the shapes below were not drawn yet";
	EXPECT_EQ(ViewDrawDifferingPixels(whole, Picture()), 0u);
}

} // namespace
