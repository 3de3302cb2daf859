// The Style panel in the main window on the fake window system: its targets, commands, colour
// drags and picks, docking on a small work area, and its swatch menu over temporary folders.
#include "panels/style/stylewnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "samplescene.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/mesh3doptions.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/shapeeffects/ss_halo.h"
#include "lib_kovo/styles/styledlog.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/mainpanel.h"
#include "panels/timeline/timelinewnd.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/mainpanel.h"

namespace {

constexpr rgb_color kStyleTestRed = {200, 10, 10, 255};
constexpr rgb_color kStyleTestBlue = {10, 10, 200, 255};

// Writes a w x h image whose pixel (x, y) is (x * 10, y * 10, 77).
void StyleTestWriteImage(const std::string& path, int32_t w, int32_t h)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(w, h, 32), 0);
	image.Buffer()->EnsureRowBytes();
	for (int32_t y = 0; y < h; y++) {
		for (int32_t x = 0; x < w; x++) {
			uint8_t* p = image.Pixels() + size_t(y) * size_t(image.Buffer()->rowBytes) + size_t(x) * 4;
			p[0] = 77;
			p[1] = uint8_t(y * 10);
			p[2] = uint8_t(x * 10);
			p[3] = 255;
		}
	}
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
}

// The recording application whose main window is the test's: scripts reach it.
class StyleWndTestApp : public RouterRecordingApp {
public:
	VD_Wnd* MainWindow() override { return mainWindow; }
	VD_Wnd* mainWindow = nullptr;
};

// The program's Timeline, keeping the codes its handler is given.
class StyleWndTestTimeline : public TimelineWnd {
public:
	using TimelineWnd::TimelineWnd;
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		TimelineWnd::HandleMessage(message);
	}
	std::vector<int32_t> codes;
};

class StyleWndTest : public KovoWndCommandFixture {
protected:
	std::unique_ptr<VD_App> MakeApp() override
	{
		auto app = std::make_unique<StyleWndTestApp>();
		fStyleApp = app.get();
		fRecording = app.get();
		return app;
	}

	void SetUp() override
	{
		vdp::SetWorkAreaOverride(0, 0, 1280, 1024);
		KovoWndCommandFixture::SetUp();
		AppPrefs().advancedStyle = true;
		fFactory = fFolder.Folder("factory");
		fUser = fFolder.Folder("user");
		StyleWnd::SetFactorySwatchFolders(fFactory.c_str(), nullptr);
		StyleWnd::SetUserSwatchFolder(fUser.c_str());
		RegisterStylePanel();
	}
	void TearDown() override
	{
		StyleWnd::SetFactorySwatchFolders(nullptr, nullptr);
		StyleWnd::SetUserSwatchFolder(nullptr);
		mainpanel::SetMaker(mainpanel::kStyle, nullptr);
		KovoWndCommandFixture::TearDown();
		vdp::ClearWorkAreaOverride();
	}

	// A new document and the panel; the document's current layer is a vector layer.
	StyleWnd& Open(bool withDocument = true)
	{
		fStyleApp->mainWindow = fMain;
		if (withDocument)
			Command(3110);
		Command(3687);
		panel = dynamic_cast<StyleWnd*>(fMain->Panel(mainpanel::kStyle));
		EXPECT_NE(panel, nullptr);
		return *panel;
	}
	KovoDoc* Doc() { return fMain->CurrentDocument(); }
	K_Mesh* Mesh()
	{
		KovoLayer* layer = Doc()->CurrentLayer();
		return layer != nullptr && layer->LayerType() == LT_VECTOR
		    ? static_cast<MeshLayer*>(layer)->Mesh()
		    : nullptr;
	}
	// A shape added to the current vector layer with the fill colour, selected when asked.
	K_Shape* AddShape(rgb_color fill, bool selected)
	{
		auto shape = std::make_unique<K_Shape>();
		shape->fMyStyle.fFillCol.SetValue(0, fill);
		shape->fMyStyle.fFillCol.SetCurFrame(0);
		shape->fHasOutline = true;
		shape->fSelected = selected;
		return Mesh()->AddShape(std::move(shape));
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		panel->HandleMessage(&message);
		Pump();
	}
	void Send(VD_Message& message)
	{
		panel->HandleMessage(&message);
		Pump();
	}
	std::string Json() { return DocumentStateJson(*Doc()); }
	float WidthAfter(const char* typed)
	{
		panel->WidthField()->SetValue(typed, false, false);
		Send(StyleWnd::kWidth);
		return panel->WidthField()->FloatValue();
	}

	StyleWnd* panel = nullptr;
	StyleWndTestApp* fStyleApp = nullptr;
	std::string fFactory;
	std::string fUser;
};

// #pragma mark - Targets

TEST_F(StyleWndTest, EnteringTheDefaultsLeavesOneKeyAtFrameZeroPerColour)
{
	Open();
	K_Shape& defaults = StyleWnd::NewShapeDefaults();
	defaults.fMyStyle.fFillCol.SetValue(0, kStyleTestRed);
	defaults.fMyStyle.fFillCol.SetValue(10, kStyleTestBlue);
	defaults.fMyStyle.fLineCol.SetValue(0, kStyleTestRed);
	defaults.fMyStyle.fLineCol.SetValue(20, kStyleTestBlue);
	Doc()->SetCurFrame(10);
	panel->SetCurrentStyle(nullptr);
	panel->SetCurrentShape(&defaults);
	EXPECT_EQ(defaults.fMyStyle.fFillCol.CountKeys(), 1);
	EXPECT_EQ(defaults.fMyStyle.fLineCol.CountKeys(), 1);
	EXPECT_EQ(defaults.fMyStyle.fFillCol.GetKeyWhen(0), 0);
	// The colour at the document's frame is the one kept.
	EXPECT_EQ(AnimColor::ToRGB(defaults.fMyStyle.fFillCol.GetValue(0)).b, kStyleTestBlue.b);
}

TEST_F(StyleWndTest, AttachingADocumentResetsAnAlmostClearDefaultFillAndTheThickness)
{
	Open();
	K_Shape& defaults = StyleWnd::NewShapeDefaults();
	defaults.fMyStyle.fFillCol.SetValue(0, rgb_color {1, 2, 3, 15});
	defaults.fMyStyle.fFillCol.SetCurFrame(0, false);
	defaults.f3DThickness.SetValue(0, 7.0f);
	panel->SetDocument(Doc());
	const rgb_color fill = defaults.fMyStyle.fFillCol.CurRGB();
	const rgb_color expected = KovoModelState::Instance().fillCol;
	EXPECT_EQ(fill.r, expected.r);
	EXPECT_EQ(fill.a, expected.a);
	EXPECT_FLOAT_EQ(defaults.f3DThickness.GetValue(0), 0.125f);
}

TEST_F(StyleWndTest, DeselectingAShapeCopiesItsStyleIntoTheDefaults)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	shape->fMyStyle.fLineWidth = 0.02f;
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_EQ(panel->CurrentShape(), shape);
	EXPECT_EQ(LastEditedShape(), shape);
	shape->fSelected = false;
	Send(StyleWnd::kPanelsUpdate);
	EXPECT_TRUE(panel->EditingDefaults());
	K_Shape& defaults = StyleWnd::NewShapeDefaults();
	EXPECT_EQ(defaults.fMyStyle.fFillCol.CurRGB().r, kStyleTestRed.r);
	EXPECT_FLOAT_EQ(defaults.fMyStyle.fLineWidth, 0.02f);
}

TEST_F(StyleWndTest, AnInheritedLineColourDisablesTheLineSwatchUnlessTheShapeDefinesItToo)
{
	Open();
	auto style = std::make_unique<K_Style>();
	style->fName = "Lines";
	style->fDefineLineCol = true;
	K_Style* lines = style.get();
	Doc()->AddStyle(std::move(style));
	K_Shape* shape = AddShape(kStyleTestRed, true);
	shape->fInheritedStyle = lines;
	shape->fInheritedStyleName = lines->fUUID;
	shape->fMyStyle.fDefineLineCol = false;
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_EQ(panel->CurrentShape(), shape);
	EXPECT_FALSE(panel->LineSwatch()->IsEnabled());
	EXPECT_TRUE(panel->DefineLineColorBox()->IsEnabled());
	shape->fMyStyle.fDefineLineCol = true;
	panel->Refresh();
	EXPECT_TRUE(panel->LineSwatch()->IsEnabled());
}

TEST_F(StyleWndTest, AScriptShapeAfterAnUndoNeverReadsTheShapeTheUndoFreed)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_EQ(LastEditedShape(), shape);
	Doc()->PrepUndo(Doc()->CurrentLayer());
	shape->fMyStyle.fFillCol.SetValue(0, kStyleTestBlue);
	Doc()->Undo();
	// The shape is gone with the layer the undo replaced; new shapes take the defaults.
	EXPECT_NE(LastEditedShape(), shape);
	K_Shape made;
	StyleNewShape(made, 0, Doc()->Height(), false, false, Mesh());
	EXPECT_EQ(LastEditedShapeIn(Mesh()), &StyleWnd::NewShapeDefaults());
	// Drawing validates the panel's own targets too: what it edits is a shape of the mesh now
	// (the allocator may give a new shape the old one's address).
	panel->Draw();
	K_Shape* edited = panel->CurrentShape();
	bool inMesh = false;
	for (int32_t i = 0; i < Mesh()->CountShapes(); i++)
		inMesh = inMesh || Mesh()->Shape(i) == edited;
	EXPECT_TRUE(edited == nullptr || inMesh || panel->EditingDefaults());
}

TEST_F(StyleWndTest, AScriptShapeTakesTheStyleOfTheShapeLastEdited)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	shape->fMyStyle.fLineWidth = 0.03f;
	Send(StyleWnd::kPanelsUpdate);
	K_Shape made;
	StyleNewShape(made, 0, Doc()->Height(), false, false, Mesh());
	EXPECT_FLOAT_EQ(made.fMyStyle.fLineWidth, 0.03f);
	EXPECT_EQ(made.fMyStyle.fFillCol.CurRGB().r, kStyleTestRed.r);
}

TEST_F(StyleWndTest, TheMainLayersRefreshBringsAnimatedColoursToTheFrame)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	shape->fMyStyle.fFillCol.SetValue(10, kStyleTestBlue);
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_EQ(panel->CurrentShape(), shape);
	EXPECT_EQ(panel->FillSwatch()->Value().r, kStyleTestRed.r);
	shape->fMyStyle.fFillCol.SetCurFrame(10);
	fMain->GetMainLayer()->SendMessage(1000);
	Pump();
	EXPECT_EQ(panel->FillSwatch()->Value().b, kStyleTestBlue.b);
}

TEST_F(StyleWndTest, AScriptsDeselectionSendsThePanelBackToTheDefaults)
{
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_FALSE(panel->EditingDefaults());
	{
		ScriptInterface script(Doc(), nullptr);
		script.DeselectShapes();
	}
	Pump();
	EXPECT_TRUE(panel->EditingDefaults());
}

TEST_F(StyleWndTest, TheCloseTestWritesWhetherThePanelIsOpen)
{
	Open(false);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_STREQ(Prefs().GetString("StyleWnd_Open").Buffer(), "TRUE");
	// The window's teardown closed it.
	ASSERT_EQ(fMain->Panel(mainpanel::kStyle), nullptr);
	ASSERT_TRUE(fMain->CanClose());
	EXPECT_STREQ(Prefs().GetString("StyleWnd_Open").Buffer(), "FALSE");
}

// #pragma mark - Commands

TEST_F(StyleWndTest, TheWidthFieldIsClampedAndStepped)
{
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	EXPECT_FLOAT_EQ(WidthAfter("300"), 256.0f);
	EXPECT_FLOAT_EQ(WidthAfter("0.1"), 0.25f);
	EXPECT_FLOAT_EQ(panel->CurrentStyle()->fLineWidth, 0.25f / float(Doc()->Height()));
	const struct {
		const char* from;
		bool increase;
		float to;
	} steps[] = {{"10", true, 20.0f}, {"9", true, 10.0f}, {"0.5", true, 1.0f},
	    {"15", false, 10.0f}, {"20", false, 10.0f}, {"150", true, 170.0f}, {"1", false, 0.25f}};
	for (const auto& step : steps) {
		panel->WidthField()->SetValue(step.from, false, false);
		Send(step.increase ? StyleWnd::kIncreaseWidth : StyleWnd::kDecreaseWidth);
		EXPECT_FLOAT_EQ(panel->WidthField()->FloatValue(), step.to) << step.from;
	}
}

// The shipped shortcuts file holds the Style panel's and the Timeline's actions: each can be
// given a key, as Edit Keyboard Shortcuts gives one, and the key runs its command on the panel.
TEST_F(StyleWndTest, KeysGivenToTheStyleAndTimelineActionsReachThePanels)
{
	const std::string file = std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
	ASSERT_TRUE(VD_KeyBindings::Create(file.c_str(), ReadKeyBindingsFileVersion(file.c_str())));
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	mainpanel::SetMaker(mainpanel::kTimeline, [](KovoWnd& window, KovoDoc* document) {
		return static_cast<VD_DockingView*>(new StyleWndTestTimeline(&window, document));
	});
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	Command(3686);
	auto* timeline = dynamic_cast<StyleWndTestTimeline*>(fMain->Panel(mainpanel::kTimeline));
	ASSERT_NE(timeline, nullptr);

	constexpr uint32_t kModifiers = 1 | 2 | 4;
	int32_t key = 'a';
	const auto give = [&](const char* action) {
		VD_KeyBindingNode* node = bindings->FindActionByID(action);
		if (node == nullptr)
			return 0;
		while (!bindings->IsShortcutFree(key, kModifiers))
			key++;
		node->SetUserBinding(key, kModifiers);
		node->keyCode = key;
		node->modifiers = kModifiers;
		return key++;
	};
	const struct {
		const char* action;
		int32_t command;
	} timelineActions[] = {{"/Windows/Timeline/Menus/Interpolation/SetSmooth", 7032},
	    {"/Windows/Timeline/Menus/Interpolation/SetLinear", 7034},
	    {"/Windows/Timeline/Menus/Interpolation/SetEaseInOut", 7033},
	    {"/Windows/Timeline/Menus/Interpolation/SetEaseIn", 7038},
	    {"/Windows/Timeline/Menus/Interpolation/SetEaseOut", 7039},
	    {"/Windows/Timeline/Menus/Interpolation/SetBezier", 7040},
	    {"/Windows/Timeline/Menus/Interpolation/SetStep", 7035},
	    {"/Windows/Timeline/Menus/Interpolation/SetNoisy", 7036},
	    {"/Windows/Timeline/Menus/Interpolation/SetCycle", 7037},
	    {"/Windows/Timeline/PreviousSelectedKey", 1109}, {"/Windows/Timeline/NextSelectedKey", 1110},
	    {"/Windows/Timeline/ZoomIn", 7112}, {"/Windows/Timeline/ZoomOut", 7113},
	    {"/Windows/Timeline/PanUp", 7110}, {"/Windows/Timeline/PanDown", 7111},
	    {"/Windows/Timeline/AutoZoom", 7114}};
	std::vector<std::pair<int32_t, int32_t>> timelineKeys;
	for (const auto& action : timelineActions) {
		const int32_t given = give(action.action);
		EXPECT_NE(given, 0) << action.action << " is not in the shortcuts file";
		if (given != 0)
			timelineKeys.emplace_back(given, action.command);
	}
	const int32_t increase = give("/Windows/Style/IncreaseLineWidth");
	const int32_t decrease = give("/Windows/Style/DecreaseLineWidth");
	ASSERT_NE(increase, 0);
	ASSERT_NE(decrease, 0);
	bindings->Rebuild();

	for (const auto& [given, command] : timelineKeys) {
		timeline->codes.clear();
		EXPECT_TRUE(bindings->HandleKeyDown(given, kModifiers)) << command;
		EXPECT_EQ(timeline->codes, std::vector<int32_t> {command});
	}
	panel->WidthField()->SetValue("10", false, false);
	EXPECT_TRUE(bindings->HandleKeyDown(increase, kModifiers));
	EXPECT_FLOAT_EQ(panel->WidthField()->FloatValue(), 20.0f);
	EXPECT_TRUE(bindings->HandleKeyDown(decrease, kModifiers));
	EXPECT_FLOAT_EQ(panel->WidthField()->FloatValue(), 10.0f);

	Command(3686);
	Command(3687);
	mainpanel::SetMaker(mainpanel::kTimeline, nullptr);
	VD_KeyBindings::Destroy();
}

TEST_F(StyleWndTest, NewStylesAreNumberedPastTheNamesTaken)
{
	Open();
	for (const char* names : {"123", "23"}) {
		while (Doc()->CountStyles() > 0)
			Doc()->RemoveStyle(Doc()->StyleByID(0)).reset();
		for (const char* n = names; *n != '\0'; n++) {
			auto style = std::make_unique<K_Style>();
			style->fName = VD_String("Style %c", *n);
			Doc()->AddStyle(std::move(style));
		}
		const int32_t before = Doc()->CountStyles();
		Send(StyleWnd::kNewStyle);
		ASSERT_EQ(Doc()->CountStyles(), before + 1) << names;
		EXPECT_STREQ(Doc()->StyleByID(before)->fName.Buffer(), "Style 4") << names;
	}
}

TEST_F(StyleWndTest, NamesLoseTheirQuotesAndAnEmptyStyleNameIsNumbered)
{
	Open();
	for (int32_t i = 0; i < 3; i++) {
		auto style = std::make_unique<K_Style>();
		style->fName = VD_String("S%d", i);
		Doc()->AddStyle(std::move(style));
	}
	panel->SetCurrentStyle(Doc()->StyleByID(1));
	panel->NameField()->SetValue("", false, false);
	Send(StyleWnd::kName);
	EXPECT_STREQ(Doc()->StyleByID(1)->fName.Buffer(), "Style 3");
	panel->NameField()->SetValue("My \"big\" style", false, false);
	Send(StyleWnd::kName);
	EXPECT_STREQ(Doc()->StyleByID(1)->fName.Buffer(), "My big style");
	K_Shape* shape = AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	panel->NameField()->SetValue("\"Hand\"", false, false);
	Send(StyleWnd::kName);
	EXPECT_STREQ(shape->Name(), "Hand");
}

TEST_F(StyleWndTest, DeleteUnusedKeepsTheStylesShapesUse)
{
	Open();
	K_Style* kept = nullptr;
	for (int32_t i = 0; i < 3; i++) {
		auto style = std::make_unique<K_Style>();
		style->fName = VD_String("S%d", i);
		if (i == 1)
			kept = style.get();
		Doc()->AddStyle(std::move(style));
	}
	K_Shape* shape = AddShape(kStyleTestRed, false);
	shape->fInheritedStyle = kept;
	shape->fInheritedStyleName = kept->fUUID;
	StyleWnd::NewShapeDefaults().fInheritedStyle = Doc()->StyleByID(0);
	StyleWnd::NewShapeDefaults().fInheritedStyleName = Doc()->StyleByID(0)->fUUID;
	Send(StyleWnd::kDeleteUnused);
	ASSERT_EQ(Doc()->CountStyles(), 1);
	EXPECT_EQ(Doc()->StyleByID(0), kept);
	EXPECT_EQ(StyleWnd::NewShapeDefaults().fInheritedStyle, nullptr);
}

TEST_F(StyleWndTest, ChoosingTheSameEffectAgainDoesNothing)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	VD_Menu* menu = nullptr;
	Send(StyleWnd::kPanelsUpdate);
	menu = panel->FillEffect1Popup()->Menu();
	int32_t effect = 0;
	for (int32_t i = 0; i < menu->CountItems() && effect == 0; i++) {
		const int32_t message = menu->ItemMessage(i);
		if (message >= kShapeEffectFirst && message <= kShapeEffectLast && menu->IsEnabled(message))
			effect = message;
	}
	ASSERT_NE(effect, 0);
	shape->fMyStyle.SetFillEffect(std::unique_ptr<K_ShapeStyle>(CreateShapeEffect(effect)));
	const K_ShapeStyle* before = shape->fMyStyle.FillEffect();
	ASSERT_NE(before, nullptr);
	panel->Refresh();
	EXPECT_TRUE(menu->IsChecked(effect));
	const int32_t position = Doc()->UndoPosition();
	// The pop-up checks the chosen item before its message arrives: the same item again.
	Send(effect);
	EXPECT_EQ(Doc()->UndoPosition(), position);
	EXPECT_EQ(shape->fMyStyle.FillEffect(), before);
}

TEST_F(StyleWndTest, AColourOfTheCurrentLayerIsKeyedAtTheCurrentFrame)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	KovoLayer* layer = Doc()->CurrentLayer();
	Doc()->SetCurFrame(12);
	layer->SetCurFrame(12, false, false);
	shape->fMyStyle.fFillCol.SetCurFrame(12);
	panel->FillSwatch()->SetValue(kStyleTestBlue, false, false);
	Send(StyleWnd::kFillColor);
	EXPECT_TRUE(shape->fMyStyle.fFillCol.HasKey(12));
	EXPECT_EQ(AnimColor::ToRGB(shape->fMyStyle.fFillCol.GetValue(0)).r, kStyleTestRed.r);
	EXPECT_EQ(AnimColor::ToRGB(shape->fMyStyle.fFillCol.GetValue(12)).b, kStyleTestBlue.b);
}

TEST_F(StyleWndTest, AColourInTheChildOfAFrameByFrameSwitchIsKeyedAtFrameZero)
{
	Open();
	auto owned = std::make_unique<SwitchLayer>();
	owned->SetFBFLayer(true);
	auto child = std::make_unique<MeshLayer>();
	child->SetName("Drawing 1");
	MeshLayer* drawing = child.get();
	(void)owned->AddLayer(std::move(child), false);
	owned->SwitchValues()->SetValue(0, "Drawing 1");
	SwitchLayer* switchLayer = owned.get();
	(void)Doc()->AddLayer(std::move(owned));
	Doc()->SetCurrentLayer(switchLayer);
	Doc()->Refresh(12, false, false);
	ASSERT_EQ(Doc()->GetDrawingLayer(), drawing);
	auto added = std::make_unique<K_Shape>();
	added->fMyStyle.fFillCol.SetValue(0, kStyleTestRed);
	added->fHasOutline = true;
	added->fSelected = true;
	K_Shape* shape = drawing->Mesh()->AddShape(std::move(added));
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_EQ(panel->CurrentShape(), shape);
	panel->FillSwatch()->SetValue(kStyleTestBlue, false, false);
	Send(StyleWnd::kFillColor);
	EXPECT_FALSE(shape->fMyStyle.fFillCol.HasKey(12));
	EXPECT_EQ(shape->fMyStyle.fFillCol.CountKeys(), 1);
	EXPECT_EQ(AnimColor::ToRGB(shape->fMyStyle.fFillCol.GetValue(0)).b, kStyleTestBlue.b);
}

TEST_F(StyleWndTest, ThreeDLayersEditTheirMaterials)
{
	Open();
	auto layer = std::make_unique<Mesh3DLayer>();
	Mesh3DLayer* threeD = layer.get();
	K_Mesh3D* mesh = threeD->Mesh();
	ASSERT_EQ(mesh->CountMaterials(), 1);
	K_Material3D* second = mesh->CreateNewMaterial("Second");
	mesh->MaterialAt(0)->fColor = kStyleTestRed;
	Doc()->AddLayer(std::move(layer));
	Doc()->SetCurrentLayer(threeD);
	Send(StyleWnd::kPanelsUpdate);
	// None selected: the first becomes current, drawing no edges of its own.
	K_Material3D* first = mesh->MaterialAt(0);
	EXPECT_EQ(panel->CurrentMaterial(), first);
	EXPECT_TRUE(first->fSelected);
	EXPECT_FALSE(first->fDrawEdges);
	EXPECT_EQ(panel->FillSwatch()->Value().r, kStyleTestRed.r);
	panel->FillSwatch()->SetValue(kStyleTestBlue, false, false);
	Send(StyleWnd::kFillColor);
	EXPECT_EQ(first->fColor.b, kStyleTestBlue.b);
	// The first material's stroke is the layer's edges.
	panel->StrokeBox()->SetValue(false, false, false);
	Send(StyleWnd::kStroke);
	EXPECT_FALSE(threeD->Options().fSilhouetteEdges);
	EXPECT_FALSE(threeD->Options().fCreaseEdges);
	// The Shapes menu chooses another material by name.
	const int32_t item = StyleWnd::kShapesFirst + 2;
	ASSERT_STREQ(panel->ShapesPopup()->Menu()->ItemLabel(item).Buffer(), "Second");
	Send(item);
	EXPECT_EQ(panel->CurrentMaterial(), second);
	EXPECT_FALSE(first->fSelected);
	panel->StrokeBox()->SetValue(false, false, false);
	Send(StyleWnd::kStroke);
	EXPECT_FALSE(second->fDrawEdges);
}

TEST_F(StyleWndTest, PasteGivesTheSelectedShapesTheCopiedStyleAndNoStyleOfAClosedDocument)
{
	Open();
	auto style = std::make_unique<K_Style>();
	style->fName = "Gone";
	K_Style* gone = style.get();
	Doc()->AddStyle(std::move(style));
	K_Shape* source = AddShape(kStyleTestBlue, true);
	source->fMyStyle.fLineWidth = 0.04f;
	source->fInheritedStyle = gone;
	source->fInheritedStyleName = gone->fUUID;
	Send(StyleWnd::kPanelsUpdate);
	Send(StyleWnd::kCopy);
	Doc()->ClearDirty();
	ASSERT_TRUE(fMain->CloseDocument());
	Command(3110);
	panel = dynamic_cast<StyleWnd*>(fMain->Panel(mainpanel::kStyle));
	ASSERT_NE(panel, nullptr);
	K_Shape* target = AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_EQ(panel->CurrentShape(), target);
	const int32_t before = Doc()->UndoPosition();
	Send(StyleWnd::kPaste);
	EXPECT_EQ(Doc()->UndoPosition(), before + 1);
	EXPECT_FLOAT_EQ(target->fMyStyle.fLineWidth, 0.04f);
	EXPECT_EQ(target->fMyStyle.fFillCol.CurRGB().b, kStyleTestBlue.b);
	EXPECT_EQ(target->fInheritedStyle, nullptr);
	EXPECT_TRUE(target->fInheritedStyleName.IsEmpty());
}

TEST_F(StyleWndTest, ResetGivesTheShapeTheDefaultStyleWithoutDefineFlagsOrStyles)
{
	Open();
	auto style = std::make_unique<K_Style>();
	style->fName = "S";
	K_Style* named = style.get();
	Doc()->AddStyle(std::move(style));
	K_Shape* shape = AddShape(kStyleTestBlue, true);
	shape->fInheritedStyle = named;
	shape->fInheritedStyleName = named->fUUID;
	shape->fMyStyle.fLineWidth = 0.5f;
	Send(StyleWnd::kPanelsUpdate);
	Send(StyleWnd::kReset);
	EXPECT_EQ(shape->fInheritedStyle, nullptr);
	EXPECT_FALSE(shape->fMyStyle.fDefineFillCol);
	EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, KovoModelState::Instance().kovoLineWidth);
	EXPECT_EQ(shape->fMyStyle.fFillCol.CurRGB().r, KovoModelState::Instance().fillCol.r);
}

TEST_F(StyleWndTest, APressInTheBrushBoxReleasedOutsideOpensNothing)
{
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	VD_PadView* box = panel->BrushBox();
	ASSERT_NE(box, nullptr);
	VD_Rect frame = box->Frame();
	for (VD_View* up = box->Parent(); up != nullptr && up != panel; up = up->Parent())
		frame.Offset(up->Origin().x, up->Origin().y);
	const int32_t before = Doc()->UndoPosition();
	panel->MouseDown(VD_Point(frame.left + 2, frame.top + 2), 1, 0, nullptr);
	panel->MouseUp(VD_Point(frame.right + 30, frame.top + 2), 1, 0, nullptr);
	Pump();
	EXPECT_FALSE(panel->EffectDialogOpen());
	EXPECT_EQ(Doc()->UndoPosition(), before);
}

TEST_F(StyleWndTest, NoneHidesTheSwatchImageAndASwatchShowsItAgain)
{
	StyleTestWriteImage(fFactory + "/a.png", 4, 4);
	Open();
	ASSERT_NE(panel->SwatchView(), nullptr);
	Send(StyleWnd::kSwatchNone);
	EXPECT_TRUE(panel->SwatchesHidden());
	EXPECT_EQ(panel->SwatchView(), nullptr);
	EXPECT_STREQ(Prefs().GetString("StyleWndHideSwatches").Buffer(), "TRUE");
	Send(StyleWnd::kSwatchNone + 1);
	EXPECT_FALSE(panel->SwatchesHidden());
	EXPECT_NE(panel->SwatchView(), nullptr);
}

TEST_F(StyleWndTest, ADocumentSwatchNamingNoItemSelectsTheFirstSwatch)
{
	StyleTestWriteImage(fFactory + "/b.png", 3, 3);
	StyleTestWriteImage(fFactory + "/a.png", 5, 5);
	Open();
	Doc()->SetColorPalette("nothing.png");
	panel->BuildSwatchMenu(true);
	Pump();
	EXPECT_EQ(panel->SwatchItem(), panel->SwatchPopup()->Menu()->ItemMessage(2));
	EXPECT_STREQ(panel->SwatchPopup()->Menu()->ItemLabel(panel->SwatchItem()).Buffer(), "a.png");
	EXPECT_EQ(StyleWnd::SwatchImage().Width(), 5);
}

TEST_F(StyleWndTest, TurningAdvancedOffBuildsTheCompactLayoutNoNarrowerThanBefore)
{
	Open();
	const int32_t wide = StyleWnd::PanelWidth();
	EXPECT_GE(wide, 232);
	EXPECT_GE(wide, panel->LayoutView()->Width());
	panel->AdvancedBox()->SetValue(false, false, false);
	Send(StyleWnd::kAdvanced);
	EXPECT_FALSE(StyleWnd::Advanced());
	EXPECT_EQ(panel->NameField(), nullptr);
	EXPECT_NE(panel->FillSwatch(), nullptr);
	// The panel keeps the width of the widest layout it has built.
	EXPECT_EQ(StyleWnd::PanelWidth(), std::max(wide, panel->LayoutView()->Width()));
	EXPECT_GE(panel->Width(), StyleWnd::PanelWidth());
	// The compact Effect pop-up shows every effect's name whole.
	ASSERT_NE(panel->FillEffect1Popup(), nullptr);
	EXPECT_GE(panel->FillEffect1Popup()->Width(), panel->FillEffect1Popup()->WidthForItems());
	EXPECT_GT(panel->FillEffect1Popup()->Width(), 70);
}

TEST_F(StyleWndTest, AnAltPickColoursTheSelectedPointsInOneUndoStep)
{
	Open();
	K_Mesh* mesh = Mesh();
	const int32_t first = mesh->AddPoint(VD_Vector2(0, 0), -1, 0);
	const int32_t second = mesh->AddPoint(VD_Vector2(1, 0), first, 0);
	(void)mesh->AddPoint(VD_Vector2(2, 0), second, 0);
	ASSERT_GE(mesh->CountPoints(), 3);
	for (int32_t i = 0; i < mesh->CountPoints(); i++)
		mesh->Point(i)->fSelected = i % 2 == 0;
	const int32_t before = Doc()->UndoPosition();
	VD_Message message(StyleWnd::kPointColor);
	message.Set(kColorMessageKey, "10 20 30 255");
	Send(message);
	EXPECT_EQ(Doc()->UndoPosition(), before + 1);
	for (int32_t i = 0; i < mesh->CountPoints(); i++) {
		EXPECT_EQ(mesh->Point(i)->fColored, i % 2 == 0) << i;
		if (i % 2 == 0) {
			EXPECT_EQ(mesh->Point(i)->fColor.CurRGB().b, 30) << i;
		}
	}
}

TEST_F(StyleWndTest, TheThicknessFieldIsClamped)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_NE(panel->ThicknessField(), nullptr);
	const struct {
		const char* typed;
		float kept;
	} cases[] = {{"500", 100.0f}, {"0.0001", 0.001f}, {"2.5", 2.5f}};
	for (const auto& c : cases) {
		panel->ThicknessField()->SetValue(c.typed, false, false);
		Send(StyleWnd::kThickness);
		EXPECT_FLOAT_EQ(panel->ThicknessField()->FloatValue(), c.kept) << c.typed;
		EXPECT_FLOAT_EQ(shape->f3DThickness.CurValue(), c.kept) << c.typed;
	}
}

// #pragma mark - Colour drags and picks

TEST_F(StyleWndTest, AColourDragIsOneUndoStep)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	const int32_t before = Doc()->UndoPosition();
	Send(StyleWnd::kColorBegin);
	for (uint8_t g = 0; g < 5; g++) {
		panel->FillSwatch()->SetValue(rgb_color {10, uint8_t(g * 40), 10, 255}, false, false);
		Send(StyleWnd::kFillColor);
	}
	Send(StyleWnd::kColorEnd);
	EXPECT_EQ(Doc()->UndoPosition(), before);
	panel->FillSwatch()->SetValue(kStyleTestBlue, false, false);
	Send(StyleWnd::kFillColor);
	EXPECT_EQ(Doc()->UndoPosition(), before + 1);
	K_Mesh* mesh = Mesh();
	for (int32_t i = 0; i < mesh->CountShapes(); i++)
		EXPECT_EQ(mesh->Shape(i)->fMyStyle.fFillCol.CurRGB().b, kStyleTestBlue.b);
	// The edited shape is found again at its place: the first selected one from the top.
	EXPECT_EQ(panel->CurrentShape(), mesh->Shape(1));
	(void)shape;
	Doc()->Undo();
	EXPECT_EQ(Mesh()->Shape(0)->fMyStyle.fFillCol.CurRGB().r, kStyleTestRed.r);
}

TEST_F(StyleWndTest, ACancelledColourDragLeavesTheDocumentAsItWas)
{
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	const std::string before = Json();
	Send(StyleWnd::kColorBegin);
	EXPECT_FALSE(KovoView::FullQualityDrawing());
	panel->FillSwatch()->SetValue(kStyleTestBlue, false, false);
	Send(StyleWnd::kFillColor);
	Send(StyleWnd::kColorEnd);
	EXPECT_TRUE(KovoView::FullQualityDrawing());
	EXPECT_EQ(Json(), before);
	EXPECT_EQ(Doc()->TempStateDepth(), 0);
}

TEST_F(StyleWndTest, AColourDragOverAFullSnapshotStackRestoresNoOtherSnapshot)
{
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	for (int32_t i = 0; i < KovoDoc::kTempSnapshotCount; i++)
		Doc()->PushTempState(nullptr);
	const int32_t depth = Doc()->TempStateDepth();
	Send(StyleWnd::kColorBegin);
	Send(StyleWnd::kColorEnd);
	EXPECT_EQ(Doc()->TempStateDepth(), depth);
	while (Doc()->TempStateDepth() > 0)
		Doc()->DiscardTempState();
}

TEST_F(StyleWndTest, APickDragOnTheSwatchImageIsOneUndoStep)
{
	StyleTestWriteImage(fFactory + "/grid.png", 20, 10);
	Open();
	AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	ASSERT_TRUE(StyleWnd::SwatchImage().HasPixels());
	const VD_Rect rect = panel->SwatchImageRect();
	const int32_t before = Doc()->UndoPosition();
	const VD_Point first(rect.left + 1, rect.top + 1);
	panel->MouseDown(first, 1, 0, nullptr);
	panel->MouseMoved(VD_Point(rect.left + rect.Width() / 2, rect.top + 2), 0, nullptr);
	panel->MouseMoved(VD_Point(rect.right, rect.bottom), 0, nullptr);
	panel->MouseUp(VD_Point(rect.right, rect.bottom), 1, 0, nullptr);
	EXPECT_EQ(Doc()->UndoPosition(), before + 1);
	// The last pick: the image's last column and row.
	const rgb_color picked = panel->CurrentStyle()->fFillCol.CurRGB();
	EXPECT_EQ(picked.r, 190);
	EXPECT_EQ(picked.g, 90);
	EXPECT_EQ(picked.b, 77);
}

TEST_F(StyleWndTest, PicksClampAtTheImageEdges)
{
	StyleTestWriteImage(fFactory + "/wide.png", 400, 10);
	Open();
	ASSERT_TRUE(StyleWnd::SwatchImage().HasPixels());
	const VD_Rect rect = panel->SwatchImageRect();
	EXPECT_LT(panel->SwatchScale(), 1.0f);
	int32_t x = -1;
	int32_t y = -1;
	ASSERT_TRUE(panel->SwatchPixelAt(VD_Point(rect.left, rect.top), x, y));
	EXPECT_EQ(x, 0);
	ASSERT_TRUE(panel->SwatchPixelAt(VD_Point(rect.right + 40, rect.bottom + 40), x, y));
	EXPECT_EQ(y, 9);
	EXPECT_EQ(x, 399);
}

// #pragma mark - Docking

TEST_F(StyleWndTest, ASmallWorkAreaDocksTheAdvancedPanelCompactAndFloatingRestoresIt)
{
	vdp::SetWorkAreaOverride(0, 0, 1280, 767);
	Open();
	ASSERT_TRUE(panel->IsDocked());
	EXPECT_FALSE(StyleWnd::Advanced());
	EXPECT_EQ(panel->NameField(), nullptr);
	EXPECT_TRUE(panel->ShouldUndockAdvanced());
	EXPECT_STREQ(Prefs().GetString("ShouldUndockStyleAdvanced").Buffer(), "TRUE");
	Command(3673);
	panel = dynamic_cast<StyleWnd*>(fMain->Panel(mainpanel::kStyle));
	ASSERT_NE(panel, nullptr);
	EXPECT_TRUE(panel->IsFloating());
	EXPECT_TRUE(StyleWnd::Advanced());
	EXPECT_NE(panel->NameField(), nullptr);
}

TEST_F(StyleWndTest, TheDockedColumnIsAsWideAsThePanelsWidestLayout)
{
	// A column narrower than the layout, as a wider font or a longer translation makes it.
	const int32_t minimum = MainLayer::MinRightColumnWidth;
	MainLayer::MinRightColumnWidth = 120;
	vdp::SetWorkAreaOverride(0, 0, 1280, 1024);
	Open();
	ASSERT_TRUE(panel->IsDocked());
	const VD_View* group = panel->Parent();
	ASSERT_NE(group, nullptr);
	const int32_t raised = MainLayer::MinRightColumnWidth;
	MainLayer::MinRightColumnWidth = std::max(raised, minimum);
	EXPECT_GE(raised, StyleWnd::PanelWidth());
	EXPECT_GE(group->Width(), StyleWnd::PanelWidth());
}

TEST_F(StyleWndTest, AWorkAreaOf768DocksTheAdvancedPanel)
{
	vdp::SetWorkAreaOverride(0, 0, 1280, 768);
	Open();
	ASSERT_TRUE(panel->IsDocked());
	EXPECT_TRUE(StyleWnd::Advanced());
	EXPECT_NE(panel->NameField(), nullptr);
}

// On a 1366 x 768 screen the window a manager gives the program can have no room for the
// advanced panel, though the work area is 768 high: docked, the panel takes its compact layout
// and floating it again gives the advanced one back.
TEST_F(StyleWndTest, AWindowWithoutRoomForTheAdvancedPanelDocksItCompact)
{
	vdp::SetWorkAreaOverride(0, 0, 1366, 768);
	// The room the column gives: less than the advanced layout needs.
	fMain->SetContentSize(1351, 400);
	Open();
	ASSERT_TRUE(panel->IsDocked());
	EXPECT_FALSE(StyleWnd::Advanced());
	EXPECT_EQ(panel->NameField(), nullptr);
	EXPECT_TRUE(panel->ShouldUndockAdvanced());
	Command(3673);
	panel = dynamic_cast<StyleWnd*>(fMain->Panel(mainpanel::kStyle));
	ASSERT_NE(panel, nullptr);
	EXPECT_TRUE(panel->IsFloating());
	EXPECT_TRUE(StyleWnd::Advanced());
}

TEST_F(StyleWndTest, AdvancedOnASmallWorkAreaAsksAndCancelKeepsTheCompactDockedPanel)
{
	vdp::SetWorkAreaOverride(0, 0, 1280, 700);
	AppPrefs().advancedStyle = false;
	Open();
	ASSERT_TRUE(panel->IsDocked());
	ASSERT_EQ(panel->NameField(), nullptr);
	AnswerAlerts({1});
	panel->AdvancedBox()->SetValue(true, false, false);
	Send(StyleWnd::kAdvanced);
	EXPECT_EQ(fAlerts.size(), 1u);
	EXPECT_FALSE(StyleWnd::Advanced());
	EXPECT_FALSE(panel->AdvancedBox()->Value());
	EXPECT_TRUE(panel->IsDocked());
	EXPECT_EQ(panel->NameField(), nullptr);
}

// #pragma mark - Swatches

TEST_F(StyleWndTest, TheUsersSwatchBeatsTheFactoryFileOfTheSameLabel)
{
	StyleTestWriteImage(fFactory + "/same.png", 4, 4);
	StyleTestWriteImage(fUser + "/same.png", 6, 3);
	Open();
	VD_Menu* menu = panel->SwatchPopup()->Menu();
	int32_t item = 0;
	for (int32_t i = 0; i < menu->CountItems(); i++) {
		if (menu->ItemLabel(menu->ItemMessage(i)).Equals("same.png"))
			item = menu->ItemMessage(i);
	}
	ASSERT_NE(item, 0);
	Send(item);
	EXPECT_EQ(StyleWnd::SwatchImage().Width(), 6);
	EXPECT_STREQ(Doc()->ColorPalette(), "same.png");
	// The user folder holds a swatch: the menu offers hiding the factory ones.
	EXPECT_TRUE(menu->ContainsMessage(StyleWnd::kFactorySwatches));
}

TEST_F(StyleWndTest, TheMenuListsAtMost499Swatches)
{
	StyleTestWriteImage(fUser + "/first.png", 2, 2);
	for (int32_t i = 0; i < 505; i++)
		std::filesystem::copy_file(fUser + "/first.png", fUser + "/s" + std::to_string(i) + ".png");
	Open();
	VD_Menu* menu = panel->SwatchPopup()->Menu();
	int32_t swatches = 0;
	for (int32_t i = 0; i < menu->CountItems(); i++) {
		const int32_t message = menu->ItemMessage(i);
		if (message > StyleWnd::kSwatchNone && message <= StyleWnd::kSwatchLast)
			swatches++;
	}
	EXPECT_EQ(swatches, 499);
}

TEST_F(StyleWndTest, ADocumentNamingAnImageFileChecksCustomImage)
{
	StyleTestWriteImage(fFactory + "/plain.png", 4, 4);
	const std::string custom = fFolder.File("custom.png");
	StyleTestWriteImage(custom, 5, 7);
	Open();
	Doc()->SetColorPalette(custom.c_str());
	panel->BuildSwatchMenu(true);
	EXPECT_TRUE(panel->SwatchPopup()->Menu()->IsChecked(StyleWnd::kCustomImage));
	panel->SetDocument(Doc());
	Pump();
	EXPECT_EQ(StyleWnd::SwatchImage().Width(), 5);
	EXPECT_STREQ(Doc()->ColorPalette(), custom.c_str());
}

TEST_F(StyleWndTest, NoShowOrHideItemWithoutUserSwatches)
{
	StyleTestWriteImage(fFactory + "/plain.png", 4, 4);
	Open();
	EXPECT_FALSE(panel->SwatchPopup()->Menu()->ContainsMessage(StyleWnd::kFactorySwatches));
	EXPECT_TRUE(panel->SwatchPopup()->Menu()->ContainsMessage(StyleWnd::kCustomImage));
}

} // namespace

// New and Reset give a style the program's default fill colour, line colour and line width, as
// the Preferences dialog left them.
TEST_F(StyleWndTest, NewAndResetGiveTheDefaultStyle)
{
	Open();
	KovoModelState& state = KovoModelState::Instance();
	state.fillCol = {12, 34, 56, 255};
	state.lineCol = {70, 80, 90, 255};
	state.kovoLineWidth = 0.0125f;
	const auto expectDefaults = [](const K_Style& style) {
		const rgb_color fill = AnimColor::ToRGB(style.fFillCol.GetValue(0));
		const rgb_color line = AnimColor::ToRGB(style.fLineCol.GetValue(0));
		EXPECT_EQ(fill.r, 12);
		EXPECT_EQ(fill.g, 34);
		EXPECT_EQ(fill.b, 56);
		EXPECT_EQ(line.r, 70);
		EXPECT_EQ(line.g, 80);
		EXPECT_EQ(line.b, 90);
		EXPECT_FLOAT_EQ(style.fLineWidth, 0.0125f);
	};
	const int32_t before = Doc()->CountStyles();
	Send(StyleWnd::kNewStyle);
	ASSERT_EQ(Doc()->CountStyles(), before + 1);
	K_Style* style = Doc()->StyleByID(before);
	ASSERT_NE(style, nullptr);
	expectDefaults(*style);

	style->fFillCol.SetValue(0, kStyleTestRed);
	style->fLineCol.SetValue(0, kStyleTestBlue);
	style->fLineWidth = 0.5f;
	ASSERT_EQ(KovoModelState::Instance().styleWndStyle, style);
	Send(StyleWnd::kReset);
	expectDefaults(*style);
}

// An effect chosen in the panel at frame 24 is set at frame 0 through its dialog, not keyed at
// 24, and its OK records no undo step of its own.
TEST_F(StyleWndTest, AnEffectChosenAwayFromFrameZeroIsSetAtFrameZero)
{
	Open();
	K_Shape* shape = AddShape(kStyleTestRed, true);
	Send(StyleWnd::kPanelsUpdate);
	KovoLayer* layer = Doc()->CurrentLayer();
	Doc()->SetCurFrame(24);
	layer->SetCurFrame(24, false, false);
	panel->Refresh();
	VD_Menu* menu = panel->FillEffect1Popup()->Menu();
	int32_t halo = 0;
	for (int32_t i = 0; i < menu->CountItems() && halo == 0; i++) {
		const int32_t message = menu->ItemMessage(i);
		if (message < kShapeEffectFirst || message > kShapeEffectLast)
			continue;
		std::unique_ptr<K_ShapeStyle> effect(CreateShapeEffect(message));
		if (dynamic_cast<SS_Halo*>(effect.get()) != nullptr)
			halo = message;
	}
	ASSERT_NE(halo, 0);

	bool answered = false;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	std::function<void()> answer = [&] {
		fFake->InjectEvent([&] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsModalLoopRunning() || window->CountLayers() == 0)
					continue;
				auto* dialog = dynamic_cast<StyleDlog*>(window->GetLayer(0));
				if (dialog == nullptr)
					continue;
				VD_Message ok(VD_Dialog::MSG_OK);
				(void)dialog->HandleModalWindowMessage(&ok, true);
				answered = true;
				return;
			}
			if (std::chrono::steady_clock::now() < deadline)
				answer();
		});
	};
	answer();
	for (int32_t i = 0; i < menu->CountItems(); i++)
		menu->SetChecked(menu->ItemMessage(i), menu->ItemMessage(i) == halo);
	const int32_t position = Doc()->UndoPosition();
	Send(halo);
	ASSERT_TRUE(answered);
	auto* effect = dynamic_cast<SS_Halo*>(shape->fMyStyle.FillEffect());
	ASSERT_NE(effect, nullptr);
	EXPECT_TRUE(effect->fHaloRadius.HasKey(0));
	EXPECT_FALSE(effect->fHaloRadius.HasKey(24));
	EXPECT_FALSE(effect->fHaloColor.HasKey(24));
	// Choosing the effect is the one undo step.
	EXPECT_EQ(Doc()->UndoPosition(), position + 1);
}
