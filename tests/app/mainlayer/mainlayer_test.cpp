#include "mainlayer/mainlayer.h"
#include "support/skip_missing.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer_window_fixture.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/views/held_gl_context.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabview.h"

namespace {

constexpr rgb_color kArm = {220, 110, 40, 255};

// Counts the current-document notifications and keeps the last one's document text.
class DocumentWatcher : public VD_Handler {
public:
	DocumentWatcher() { VD_NotificationCenter::Get()->AddObserver(this, MainLayer::kCurDocChangedNotification); }
	~DocumentWatcher() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		count++;
		last = message->GetString("KovoDoc").Buffer();
	}
	int32_t count = 0;
	std::string last;
};

// The main layer with two copies of the sample to show.
class MainLayerTest : public MainLayerWindowFixture<MainLayer> {
protected:
	void SetUp() override
	{
		MainLayerWindowFixture::SetUp();
		fDocA = BuildSampleScene();
		fDocB = BuildSampleScene();
	}

	// Where a world point of the document lands in the main layer, through a view.
	VD_Point LayerPointOf(KovoView* view, float x, float y)
	{
		VD_Point point;
		EXPECT_TRUE(view->Graphics().WorldToScreen(VD_Vector2(x, y), point));
		return view->ViewToLayer(point);
	}

	std::unique_ptr<KovoDoc> fDocA;
	std::unique_ptr<KovoDoc> fDocB;
};

// While it lives, views keep an OpenGL context that draws on the processor (Mesa's llvmpipe
// here), so that the OpenGL path is exercised.
class MainLayerAcceptsSoftwareOpenGL {
public:
	MainLayerAcceptsSoftwareOpenGL() { VD_GLView::SetAcceptsSoftwareRenderer(true); }
	~MainLayerAcceptsSoftwareOpenGL() { VD_GLView::SetAcceptsSoftwareRenderer(false); }
	MainLayerAcceptsSoftwareOpenGL(const MainLayerAcceptsSoftwareOpenGL&) = delete;
	MainLayerAcceptsSoftwareOpenGL& operator=(const MainLayerAcceptsSoftwareOpenGL&) = delete;
};

TEST_F(MainLayerTest, MainLayerLayout)
{
	EXPECT_EQ(fMain->ToolOptionsBar()->Width(), 1000);
	const VD_Rect library = fMain->LibraryButton()->Frame();
	EXPECT_EQ(library.right, 990);
	for (int32_t i = 0; i < 3; i++) {
		EXPECT_EQ(fMain->DockGroup(i)->Frame().left, 10000);
		EXPECT_EQ(fMain->DockGroup(i)->Frame().top, 10000);
	}
	// The status bar's last row is the layer's; the bottom bar directly above it.
	EXPECT_EQ(fMain->StatusBarView()->Frame().bottom, 699);
	EXPECT_EQ(fMain->PlaybackBar()->Frame().bottom + 1, fMain->StatusBarView()->Frame().top);
	// Without a document: no viewports.
	EXPECT_EQ(fMain->ViewportLayout(), 0);
	EXPECT_EQ(fMain->ViewportCount(), 0);
	EXPECT_EQ(fMain->CurrentView(), nullptr);
}

TEST_F(MainLayerTest, ThePlaybackRowSitsCentredUnderTheViewportsClearOfTheLayoutButtons)
{
	VD_LayoutView* row = fMain->PlaybackRow();
	ASSERT_NE(row, nullptr);
	EXPECT_EQ(fMain->PlaybackButton(3)->Message(), 1104);
	EXPECT_EQ(fMain->PlaybackButton(7)->Message(), 3387);
	const VD_Rect area = fMain->ViewportArea();
	int32_t expected = area.left + (area.Width() + 1) / 2 - (row->Width() + 1) / 2;
	if (fMain->ViewportToolBar() != nullptr)
		expected = std::min(expected, fMain->ViewportToolBar()->Frame().left - 9 - (row->Width() - 1));
	EXPECT_EQ(row->Frame().left, expected);
	// Vertically centred in the bottom bar.
	EXPECT_EQ(row->Frame().top, fMain->PlaybackBar()->Height() / 2 - row->Height() / 2);
	// Without a right-hand tab group the dock divider strip is off-screen.
	EXPECT_EQ(fMain->DockDividerRect().left, -1000);
	EXPECT_EQ(fMain->DockDividerRect().bottom, -900);
}

TEST_F(MainLayerTest, TheStatusBarMovesToTheTopWithThePreference)
{
	KovoModelState::Instance().topStatusBar = true;
	fMain->ArrangePanels();
	EXPECT_EQ(fMain->StatusBarView()->Frame().top, fMain->ToolOptionsBar()->Frame().bottom + 1);
	EXPECT_EQ(fMain->PlaybackBar()->Frame().bottom, 698);
	const VD_Rect area = fMain->ViewportArea();
	EXPECT_EQ(area.top, fMain->StatusBarView()->Frame().bottom + 1);
	EXPECT_EQ(area.bottom, fMain->PlaybackBar()->Frame().top - 1);
}

TEST_F(MainLayerTest, DocumentsSwitchAndCloseWithoutAViewKeepingOne)
{
	DocumentWatcher watcher;
	fMain->SetDocument(fDocA.get());
	EXPECT_EQ(fMain->Document(), fDocA.get());
	ASSERT_EQ(fMain->ViewportCount(), 1);
	KovoView* single = fMain->Viewport(0);
	EXPECT_EQ(fMain->CurrentView(), single);
	EXPECT_EQ(single->Document(), fDocA.get());
	EXPECT_TRUE(single->RefreshEnabled());
	EXPECT_FALSE(single->IsMultiView());
	EXPECT_EQ(fMain->FocusView(), single);
	EXPECT_EQ(watcher.count, 1);
	EXPECT_NE(watcher.last, "0");
	// The single view covers the viewport area.
	const VD_Rect area = fMain->ViewportArea();
	EXPECT_EQ(single->Frame().left, area.left);
	EXPECT_EQ(single->Frame().bottom, area.bottom);

	fMain->SetViewportLayout(4, false, true);
	ASSERT_EQ(fMain->ViewportCount(), 4);
	for (int32_t i = 0; i < 4; i++)
		EXPECT_TRUE(fMain->Viewport(i)->IsMultiView());

	// Another document: a single view again, on the new document only.
	fMain->SetDocument(fDocB.get());
	ASSERT_EQ(fMain->ViewportCount(), 1);
	EXPECT_EQ(fMain->ViewportLayout(), 1);
	EXPECT_EQ(fMain->Viewport(0)->Document(), fDocB.get());
	EXPECT_EQ(watcher.count, 2);

	fMain->ClearDocument();
	EXPECT_EQ(fMain->Document(), nullptr);
	EXPECT_EQ(fMain->ViewportCount(), 0);
	EXPECT_EQ(fMain->CurrentView(), nullptr);
	EXPECT_EQ(watcher.count, 3);
	EXPECT_EQ(watcher.last, "0");
	// Closing the documents now leaves nothing pointing at them.
	fDocA.reset();
	fDocB.reset();
	fMain->RedrawViewports();
	Pump();
}

TEST_F(MainLayerTest, ChoosingTheShownLayoutAgainKeepsItsViews)
{
	fMain->SetDocument(fDocA.get());
	fMain->SetViewportLayout(2, false, true);
	KovoView* left = fMain->Viewport(0);
	KovoView* right = fMain->Viewport(1);
	left->SetViewZoom(3.0f);
	left->SetTracingImage("/nowhere/trace.png");
	fMain->SetViewportLayout(2, false, true);
	EXPECT_EQ(fMain->Viewport(0), left);
	EXPECT_EQ(fMain->Viewport(1), right);
	EXPECT_FLOAT_EQ(left->ViewZoom(), 3.0f);
	// Another layout rebuilds, carrying tracing over by slot.
	fMain->SetViewportLayout(1, false, true);
	ASSERT_EQ(fMain->ViewportCount(), 1);
	EXPECT_TRUE(fMain->Viewport(0)->IsTracingOn());
	EXPECT_STREQ(fMain->Viewport(0)->TracingImagePath().Buffer(), "/nowhere/trace.png");
}

TEST_F(MainLayerTest, TheSideBySideDividerStopsSixtyFourFromTheEdge)
{
	fMain->SetDocument(fDocA.get());
	fMain->SetViewportLayout(2, false, false);
	const VD_Rect area = fMain->ViewportArea();
	const VD_Rect left = fMain->Viewport(0)->Frame();
	const VD_Rect right = fMain->Viewport(1)->Frame();
	EXPECT_EQ(left.right, area.left + 1000 / 2 - 2);
	EXPECT_EQ(right.left, left.right + 6);
	fMain->MoveViewportDivider(VD_Point(10, 300), 1);
	EXPECT_EQ(fMain->Viewport(0)->Frame().right, area.left + 64 - 3);
	EXPECT_EQ(fMain->Viewport(1)->Frame().left, area.left + 64 + 3);
	EXPECT_EQ(fMain->Viewport(1)->Frame().right, area.right);
}

TEST_F(MainLayerTest, TheDocumentIsDrawnInTheMainWindow)
{
	fMain->SetDocument(fDocA.get());
	fDocA->SetCurrentLayer(nullptr);
	fMain->DrawViews();
	KovoView* view = fMain->Viewport(0);
	// The arm's upper half at frame 0 lies along y = 0 left of the elbow.
	const rgb_color arm = MainPixel(LayerPointOf(view, -0.25f, 0.0f));
	EXPECT_TRUE(NearColor(arm, kArm, 2)) << Describe(arm);
	// Outside the document frame: the view's background.
	const rgb_color back = KovoModelState::Instance().viewBackColor;
	const rgb_color outside = MainPixel(view->ViewToLayer(VD_Point(3, 3)));
	EXPECT_TRUE(NearColor(outside, back, 2)) << Describe(outside);

	// Two views: the arm in each.
	fMain->SetViewportLayout(2, false, false);
	fMain->DrawViews();
	for (int32_t i = 0; i < 2; i++) {
		KovoView* half = fMain->Viewport(i);
		const rgb_color seen = MainPixel(LayerPointOf(half, -0.25f, 0.0f));
		EXPECT_TRUE(NearColor(seen, kArm, 2)) << i << " " << Describe(seen);
	}
	// The divider between them is not the views' background.
	const int32_t dividerX = fMain->Viewport(0)->Frame().right + 3;
	const rgb_color divider = MainPixel(VD_Point(dividerX, fMain->ViewportArea().top + 50));
	EXPECT_FALSE(NearColor(divider, back, 2));
}

TEST_F(MainLayerTest, ATwoViewLayoutNeverEntersGPUMode)
{
	const MainLayerAcceptsSoftwareOpenGL accept;
	fMain->SetDocument(fDocA.get());
	KovoView* single = fMain->Viewport(0);
	// Made before the acceptance, the view may have done without: it tries again.
	single->SetUseOpenGL(true);
	fMain->DrawViews();
	Advance(100);
	if (!single->HasContext())
		KOVO_SKIP_MISSING() << "no OpenGL context can be made here (EGL with Mesa)";
	fDocA->SetCurrentLayer(nullptr);
	fMain->DrawViews();
	Advance(100);
	EXPECT_TRUE(single->GPUMode());
	// Drawn through the context, read back into the layer's image.
	single->Refresh();
	const rgb_color arm = MainPixel(LayerPointOf(single, -0.25f, 0.0f));
	EXPECT_TRUE(NearColor(arm, kArm, 8)) << Describe(arm);
	const rgb_color outside = MainPixel(single->ViewToLayer(VD_Point(4, 4)));
	EXPECT_TRUE(NearColor(outside, KovoModelState::Instance().viewBackColor, 8)) << Describe(outside);
	fMain->SetViewportLayout(2, false, false);
	for (int32_t round = 0; round < 3; round++) {
		fMain->DrawViews();
		Advance(100);
		for (int32_t i = 0; i < 2; i++)
			EXPECT_FALSE(fMain->Viewport(i)->GPUMode()) << round << " " << i;
	}
}

// Another thread holds the view's context when the layer redraws, or when the view's picture is
// captured: the view draws the document without the context, where it had left its cleared area
// blank and captured what no context held.
TEST_F(MainLayerTest, AViewWhoseContextIsHeldElsewhereStillShowsTheDocument)
{
	const MainLayerAcceptsSoftwareOpenGL accept;
	fMain->SetDocument(fDocA.get());
	fDocA->SetCurrentLayer(nullptr);
	KovoView* single = fMain->Viewport(0);
	const auto armPixels = [](VD_BaseImage& image) {
		VD_PixelBuffer* buffer = image.Buffer();
		int32_t count = 0;
		if (buffer == nullptr || buffer->data == nullptr)
			return count;
		buffer->EnsureRowBytes();
		for (int32_t y = 0; y < buffer->height; y++) {
			const uint8_t* row = buffer->data + size_t(y) * size_t(buffer->rowBytes);
			for (int32_t x = 0; x < buffer->width; x++) {
				const uint8_t* p = row + size_t(x) * 4;
				count += NearColor(rgb_color {p[2], p[1], p[0], 255}, kArm, 8) ? 1 : 0;
			}
		}
		return count;
	};
	const struct {
		const char* route;
		std::function<void()> draw;
		std::function<void()> check;
	} routes[] = {
	    {"the layer redrawn", [&] { fMain->DrawViews(); },
	        [&] {
		        const rgb_color arm = MainPixel(LayerPointOf(single, -0.25f, 0.0f));
		        EXPECT_TRUE(NearColor(arm, kArm, 8)) << Describe(arm);
		        // Drawn again, as the redraw timer does: without a context, the document still.
		        single->Refresh();
		        EXPECT_TRUE(NearColor(MainPixel(LayerPointOf(single, -0.25f, 0.0f)), kArm, 8));
	        }},
	    {"the picture captured", nullptr, [&] {
		     VD_BaseImage image;
		     single->CaptureImage(image);
		     EXPECT_GT(armPixels(image), 100);
	     }},
	};
	for (const auto& each : routes) {
		SCOPED_TRACE(each.route);
		// Made before the acceptance, or given up by the route before, the view tries again.
		single->SetUseOpenGL(true);
		fMain->DrawViews();
		Advance(100);
		if (!single->HasContext())
			KOVO_SKIP_MISSING() << "no OpenGL context can be made here (EGL with Mesa)";
		fMain->DrawViews();
		Advance(100);
		ASSERT_TRUE(single->GPUMode());
		single->MakeCurrent();
		ASSERT_TRUE(single->IsContextCurrent());
		bool held = false;
		{
			const HeldGLContext elsewhere;
			if (!elsewhere.Named())
				KOVO_SKIP_MISSING() << "EGL gives no eglGetCurrentDisplay or eglGetCurrentSurface";
			held = elsewhere.Held();
			if (held && each.draw)
				each.draw();
			if (held)
				each.check();
		}
		ASSERT_TRUE(held) << "the other thread could not take the context";
		EXPECT_FALSE(single->HasContext());
	}
}

// At the middle frame the elbow bends the arm into a concave outline; a plain OpenGL polygon
// filled it as a fan and painted a wedge between the upper arm and the forearm.
TEST_F(MainLayerTest, GPUModeFillsTheBentArmWithoutAWedge)
{
	const MainLayerAcceptsSoftwareOpenGL accept;
	fMain->SetDocument(fDocA.get());
	KovoView* single = fMain->Viewport(0);
	// Made before the acceptance, the view may have done without: it tries again.
	single->SetUseOpenGL(true);
	fMain->DrawViews();
	Advance(100);
	if (!single->HasContext())
		KOVO_SKIP_MISSING() << "no OpenGL context can be made here (EGL with Mesa)";
	fDocA->SetCurrentLayer(nullptr);
	fDocA->Refresh(36, true, false);
	fMain->DrawViews();
	Advance(100);
	ASSERT_TRUE(single->GPUMode());
	single->Refresh();
	// Inside the bend, outside the arm: the background, as at an empty place of the document.
	const rgb_color empty = MainPixel(LayerPointOf(single, 0.5f, 0.5f));
	const rgb_color bend = MainPixel(LayerPointOf(single, -0.3f, 0.36f));
	EXPECT_FALSE(NearColor(empty, kArm, 8)) << Describe(empty);
	EXPECT_TRUE(NearColor(bend, empty, 8)) << Describe(bend) << " " << Describe(empty);
	// The upper arm itself, halfway to the elbow.
	const rgb_color upper = MainPixel(LayerPointOf(single, -0.265f, 0.086f));
	EXPECT_TRUE(NearColor(upper, kArm, 8)) << Describe(upper);
}

TEST_F(MainLayerTest, QualityFlagsFollowTheCurrentViewAndTheSingleLayout)
{
	KovoModelState& state = KovoModelState::Instance();
	const uint32_t saved = state.displayQualityFlags;
	fMain->SetViewQualityFlags(0x6);
	EXPECT_EQ(state.displayQualityFlags, 0x6u);
	fMain->SetDocument(fDocA.get());
	fMain->SetViewQualityFlags(0x1FE);
	EXPECT_EQ(fMain->ViewQualityFlags(), 0x1FEu);
	EXPECT_EQ(state.displayQualityFlags, 0x1FEu);
	fMain->SetViewportLayout(2, false, false);
	fMain->SetViewQualityFlags(0x2);
	EXPECT_EQ(fMain->CurrentView()->QualityFlags(), 0x2u);
	EXPECT_EQ(state.displayQualityFlags, 0x1FEu);
	state.displayQualityFlags = saved;
}

TEST_F(MainLayerTest, TheShippedKeyBindingsReachTheMainLayer)
{
	const std::string file = std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
	ASSERT_TRUE(VD_KeyBindings::Create(file.c_str(), ReadKeyBindingsFileVersion(file.c_str())));
	struct Case {
		const char* identifier;
		int32_t message;
	};
	const Case cases[] = {{"/Windows/MainLayer/ReloadToolsAndBrushes", 3016},
	    {"/Windows/MainLayer/ActivatePreviousTool", 3019},
	    {"/Windows/MainLayer/CurrentEditView/RotateViewLeft", 3017},
	    {"/Windows/MainLayer/CurrentEditView/RotateViewRight", 3018},
	    {"/Windows/MainLayer/StepBackInterval", 3020}, {"/Windows/MainLayer/StepForwardInterval", 3021},
	    {"/Windows/MainLayer/NewFrame", 3007}, {"/Windows/MainLayer/DuplicateFrame", 3009},
	    {"/Windows/MainLayer/DeleteFrame", 3008}, {"/Windows/MainLayer/LockLayer", 3265},
	    {"/Windows/MainLayer/UnlockLayer", 3266}};
	{
		MainLayer layer(VD_Rect(0, 0, 399, 299));
		VD_KeyBindings* bindings = VD_KeyBindings::Instance();
		for (const Case& c : cases) {
			SCOPED_TRACE(c.identifier);
			VD_KeyBindingNode* action = bindings->FindActionByID(c.identifier);
			ASSERT_NE(action, nullptr);
			EXPECT_EQ(action->handler, &layer);
			EXPECT_EQ(action->messageCode, c.message);
			// No default key where none is given.
			EXPECT_EQ(action->keyCode, 0);
		}
	}
	// The layer gone, no action keeps it.
	for (const Case& c : cases)
		EXPECT_EQ(VD_KeyBindings::Instance()->FindActionByID(c.identifier)->handler, nullptr);
	VD_KeyBindings::Destroy();
}

// The main layer built with the images the program ships, drawn at build time; the lower
// layers' alerts are caught instead of going to the console.
class MainLayerImagesTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fSavedHook = AlertHook();
		sAlerts.clear();
		SetAlertHook(&Record);
		KovoModelState& state = KovoModelState::Instance();
		fSavedShow = state.showPlayControlsAndViewSettings;
		state.showPlayControlsAndViewSettings = true;
	}
	void TearDown() override
	{
		KovoModelState::Instance().showPlayControlsAndViewSettings = fSavedShow;
		SetAlertHook(fSavedHook);
		SetCurrentResourceImages(nullptr);
		WidgetFixture::TearDown();
	}
	static int32_t Record(VD_View*, int32_t, const char* message, const char* informative,
	    const char* detail, const char*, const char*, const char*)
	{
		std::string text;
		for (const char* part : {message, informative, detail})
			text += std::string(part != nullptr ? part : "") + " ";
		sAlerts.push_back(text);
		return 0;
	}

	static inline std::vector<std::string> sAlerts;
	std::unique_ptr<VD_ResourceImages> fImages;
	VD_AlertFunction fSavedHook = nullptr;
	bool fSavedShow = true;
};

TEST_F(MainLayerImagesTest, EveryButtonFindsItsImageAndFitsItsBar)
{
	auto* window = new VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr);
	auto* main = new MainLayer(VD_Rect(0, 0, 999, 699));
	window->AddLayer(main, false, false, false);
	for (const std::string& alert : sAlerts)
		ADD_FAILURE() << "alert: " << alert;

	// Each image button is as big as its image: it must fit the bar that holds it.
	const int32_t barHeight = main->PlaybackBar()->Height();
	for (int32_t i = 0; i < 8; i++) {
		VD_Button* button = main->PlaybackButton(i);
		ASSERT_NE(button, nullptr);
		ASSERT_NE(button->Image(), nullptr);
		const int32_t top = main->PlaybackRow()->Frame().top + button->Frame().top;
		EXPECT_GE(top, 0) << "playback button " << i;
		EXPECT_LE(top + button->Height(), barHeight) << "playback button " << i;
	}
	ASSERT_NE(main->LibraryButton()->Image(), nullptr);
	EXPECT_LE(main->LibraryButton()->Height(), main->ToolOptionsBar()->Height());
	// The layout strips: four equal cells, the same size in every state.
	VD_ToolBar* layouts = main->ViewportToolBar();
	ASSERT_NE(layouts, nullptr);
	EXPECT_GE(layouts->Frame().top, 0);
	EXPECT_LE(layouts->Frame().bottom, barHeight - 1);
	const VD_Rect first = layouts->ButtonRect(0);
	const VD_Rect last = layouts->ButtonRect(3);
	EXPECT_EQ(last.right + 1, 4 * first.Width());
	window->Close();
	Pump();
}

// An image layer whose file is missing, or there but not a picture, shows the program's own
// placeholder for it; a placeholder the program lacks would stop the open with an alert.
TEST_F(MainLayerImagesTest, ImageLayersFindTheirPlaceholders)
{
	TempFolder folder;
	const struct {
		std::string path;
		const char* placeholder;
	} cases[] = {
	    {folder.File("gone.png"), "lib_kovo/missing_img"},
	    {folder.Write("notes.png", "this is text, not a picture"), "lib_kovo/unreadable_img"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.placeholder);
		KovoDoc document;
		auto layer = std::make_unique<ImageLayer>();
		ImageLayer* image = layer.get();
		document.AddLayer(std::move(layer));
		image->SetSourceImage(c.path.c_str());
		image->UnloadImage();
		EXPECT_NE(image->LoadImage(32, &document), 0);
		EXPECT_STREQ(image->PlaceholderName(), c.placeholder);
		ASSERT_NE(image->LoadedImage(), nullptr);
		EXPECT_GT(image->LoadedImage()->Width(), 16);
	}
	for (const std::string& alert : sAlerts)
		ADD_FAILURE() << "alert: " << alert;
}

// ---- on a real display -----------------------------------------------------------------------

bool ScreenNear(int32_t x, int32_t y, rgb_color expected, rgb_color* seen)
{
	uint8_t rgba[4] = {};
	if (!vdp::WindowSystem::Current()->ScreenPixel(x, y, rgba))
		return false;
	*seen = rgb_color {rgba[0], rgba[1], rgba[2], 255};
	return NearColor(*seen, expected, 3);
}

// Writes the window's area of the screen as a PPM when KOVO_SCREENSHOT_DIR names a folder, to
// look at.
void SaveScreen(const VD_Rect& area, const char* name)
{
	const char* folder = std::getenv("KOVO_SCREENSHOT_DIR");
	if (folder == nullptr || *folder == '\0')
		return;
	const std::string path = std::string(folder) + "/" + name + ".ppm";
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return;
	std::fprintf(file, "P6\n%d %d\n255\n", area.Width(), area.Height());
	for (int32_t y = area.top; y <= area.bottom; y++) {
		for (int32_t x = area.left; x <= area.right; x++) {
			uint8_t rgba[4] = {};
			(void)vdp::WindowSystem::Current()->ScreenPixel(x, y, rgba);
			std::fwrite(rgba, 1, 3, file);
		}
	}
	std::fclose(file);
	std::printf("screenshot: %s\n", path.c_str());
}

TEST(MainLayerOnScreen, TheSampleIsDrawnInItsViewAndTwiceSideBySide)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || *display == '\0')
		KOVO_SKIP_MISSING() << "no X display: the test script runs this under Xvfb when it is installed";
	(void)RecordMainThread();
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		KOVO_SKIP_MISSING() << "SDL cannot open the X display " << display;
	VD_ThemeColors::SetThemeColors(0);
	KovoModelState& state = KovoModelState::Instance();
	const bool savedTop = state.topStatusBar;
	state.topStatusBar = false;

	// Borderless, away from the corner where other windows open on a shared display.
	constexpr int32_t kLeft = 211;
	constexpr int32_t kTop = 143;
	const VD_Rect frame(kLeft, kTop, kLeft + 799, kTop + 499);
	auto* window = new VD_Wnd("Kovo", frame, false, 4, nullptr);
	auto* main = new MainLayer(VD_Rect(0, 0, 799, 499));
	window->AddLayer(main, false, false, false);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	main->SetDocument(document.get());
	document->SetCurrentLayer(nullptr);
	window->Show();

	const auto waitFor = [&](int32_t x, int32_t y, rgb_color colour) {
		rgb_color seen {};
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!ScreenNear(x, y, colour, &seen) && std::chrono::steady_clock::now() < deadline) {
			while (vdp::MessagePump::Shared().PumpOne(false)) { }
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return ScreenNear(x, y, colour, &seen);
	};
	const auto onScreen = [&](KovoView* view, float x, float y) {
		VD_Point point;
		EXPECT_TRUE(view->Graphics().WorldToScreen(VD_Vector2(x, y), point));
		const VD_Point inLayer = view->ViewToLayer(point);
		return VD_Point(kLeft + inLayer.x, kTop + inLayer.y);
	};

	KovoView* view = main->Viewport(0);
	ASSERT_NE(view, nullptr);
	main->RedrawViewports();
	const VD_Point arm = onScreen(view, -0.25f, 0.0f);
	EXPECT_TRUE(waitFor(arm.x, arm.y, kArm)) << arm.x << "," << arm.y;
	const VD_Point outside = view->ViewToLayer(VD_Point(4, 4));
	EXPECT_TRUE(waitFor(kLeft + outside.x, kTop + outside.y, state.viewBackColor));
	SaveScreen(frame, "mainlayer_single");

	main->SetViewportLayout(2, false, false);
	main->RedrawViewports();
	for (int32_t i = 0; i < 2; i++) {
		const VD_Point seen = onScreen(main->Viewport(i), -0.25f, 0.0f);
		EXPECT_TRUE(waitFor(seen.x, seen.y, kArm)) << i;
	}
	// The divider between the two, where the single view showed the arm before.
	const int32_t dividerX = kLeft + main->Viewport(0)->Frame().right + 3;
	EXPECT_TRUE(waitFor(dividerX, arm.y, VD_ThemeColors::WidgetFill));
	SaveScreen(frame, "mainlayer_two");

	main->ClearDocument();
	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
	state.topStatusBar = savedTop;
}

} // namespace
