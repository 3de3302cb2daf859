// The main window's panels following what a person does, through the routes a click takes: a
// row click and New Layer in the Layers panel, a tool's click in the document view, the row
// menu's layer commands, Undo and Redo, and closing the document; no panel keeping a layer
// that is gone; and the Timeline toolbar's media buttons following the current layer.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/keys/audioleveldlog.h"
#include "dialogs/keys/motiontrackingdlog.h"
#include "kovownd_command_fixture.h"
#include "mainwindow/documenttabwnd.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/statusbar.h"
#include "panels/style/stylewnd.h"
#include "panels/smallpanels/switchwnd.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "panels/timeline/timelinewnd.h"
#include "panels/tools/toolwnd.h"
#include "panels/tools/toolwnd_fixture.h"
#include "samplescene.h"
#include "support/skip_missing.h"
#include "test_picture.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "panels/layers/layerwnd.h"
#include "dialogs/layersettings/layersettings.h"
#include "lib_kovo/geometry/k_point.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "panels/layers/quicksettings.h"
#include "mainwindow/mainpanel.h"
#include "mainwindow/window_test_support.h"

namespace {

constexpr int32_t kUpkeepUndo = 3250;
constexpr int32_t kUpkeepRedo = 3251;
constexpr int32_t kUpkeepClose = 3112;
constexpr int32_t kUpkeepCopyLayer = 3257;
constexpr int32_t kUpkeepPasteLayer = 3258;

// The layers of a document at every depth.
int32_t AllLayers(const KovoDoc& document)
{
	VD_ArrayList layers;
	document.FlattenLayers(layers);
	return layers.Count();
}

// Two stub tools; the test makes the first one select shapes as the Select Shape tool does.
std::vector<StubTool> UpkeepTools()
{
	return StubGroup("Draw", 2);
}

constexpr const char* kUpkeepPickScript
    = "function T0:OnMouseDown(si, event)\n"
      "  local mesh = si:DrawingMesh()\n"
      "  if mesh == nil then return end\n"
      "  for i = 0, mesh:CountShapes() - 1 do mesh:Shape(i).fSelected = (i == PU_Next) end\n"
      "end\n";

// The dialogs the commands opened, by kind; each is cancelled at once.
struct UpkeepDialogsSeen {
	int32_t audioLevel = 0;
	int32_t motionTracking = 0;
	int32_t other = 0;
};
UpkeepDialogsSeen sUpkeepDialogs;

int32_t UpkeepCancelDialog(VD_Dialog* dialog)
{
	if (dynamic_cast<AudioLevelDlog*>(dialog) != nullptr)
		sUpkeepDialogs.audioLevel++;
	else if (dynamic_cast<MotionTrackingDlog*>(dialog) != nullptr)
		sUpkeepDialogs.motionTracking++;
	else
		sUpkeepDialogs.other++;
	delete dialog;
	return VD_Dialog::MSG_CANCEL;
}

class PanelUpkeepTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		fWasAdvanced = StyleWnd::Advanced();
		StyleWnd::SetAdvanced(true);
		Prefs().Set("NameColumnAutosizes", false);
		mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
		RegisterToolsPanel();
		RegisterStylePanel();
		fScripts.Load(UpkeepTools());
		fMain->GetMainLayer()->SetScriptManager(fScripts.bed.manager.get());
		BeforeOpening();
		if (IsSkipped() || HasFatalFailure())
			return;
		// The sample as the program opens it: from its file, through File > Open.
		fSamplePath = fFolder.Folder("sample") + "/sample.kovoproj";
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		ASSERT_EQ(sample->SaveToFile(fSamplePath.c_str(), 3, "", false, nullptr, 0, false), 0);
		Command(3111, fSamplePath);
		ASSERT_NE(fMain->CurrentDocument(), nullptr);
		// The Rig's row shows its children, as after a click on its disclosure triangle.
		auto* rig = dynamic_cast<GroupLayer*>(Document()->LayerByName("Rig"));
		ASSERT_NE(rig, nullptr);
		rig->Expand(true);
		// The second tool is for vector layers only: a change of the current layer's kind
		// changes the tools shown.
		ASSERT_EQ(
		    fScripts.bed.Run("function T1:IsRelevant(si) return si:DrawingMesh() ~= nil end"), "");
		for (int32_t command : {3684, 3685, 3686, 3687})
			Command(command);
		ASSERT_NE(Layers(), nullptr);
		ASSERT_NE(Timeline(), nullptr);
		ASSERT_NE(Tools(), nullptr);
		ASSERT_NE(Style(), nullptr);
		DrawWindow();
	}
	void TearDown() override
	{
		for (int32_t kind = 0; kind < mainpanel::kKindCount; kind++)
			mainpanel::SetMaker(kind, nullptr);
		StyleWnd::SetAdvanced(fWasAdvanced);
		Prefs().Remove("NameColumnAutosizes");
		KovoWndCommandFixture::TearDown();
	}

	// What a fixture sets before the sample opens and the panels are made.
	virtual void BeforeOpening() { }

	LayerWnd* Layers() const { return dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers)); }
	TimelineWnd* Timeline() const
	{
		return dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	}
	ToolWnd* Tools() const { return dynamic_cast<ToolWnd*>(fMain->Panel(mainpanel::kTools)); }
	StyleWnd* Style() const { return dynamic_cast<StyleWnd*>(fMain->Panel(mainpanel::kStyle)); }
	KovoDoc* Document() const { return fMain->CurrentDocument(); }

	// The whole window draws, its panels included, as when it is shown.
	void DrawWindow()
	{
		fMain->GetMainLayer()->DrawViews();
		Pump();
	}
	void ClickAt(const VD_View& view, VD_Point local, int32_t button = 1)
	{
		const VD_Point p = view.ViewToWindow(local);
		fFake->InjectMouseDown(fMain->GetHWND(), button, p.x, p.y);
		fFake->InjectMouseUp(fMain->GetHWND(), button, p.x, p.y);
		Pump();
	}
	// A click on the layer's row in the Layers panel, on its name. The row of the current
	// layer is not clicked: a click on the name of the selected row starts renaming it.
	void ClickRow(const char* name)
	{
		VD_Table* table = Layers()->Table();
		int32_t row = -1;
		for (int32_t i = 0; i < table->CountVisibleRows(); i++) {
			if (std::string(static_cast<KovoLayer*>(table->ItemAtVisibleRow(i))->Name()) == name)
				row = i;
		}
		ASSERT_GE(row, 0) << name << " has no row";
		if (std::string(Document()->CurrentLayer()->Name()) == name)
			return;
		const VD_Rect rect = table->VisibleRowRect(row);
		const VD_Rect column = table->ColumnRectForColumn(table->ColumnByID("Name"));
		ClickAt(*table, VD_Point((column.left + column.right) / 2, (rect.top + rect.bottom) / 2));
	}
	// A command of the Layers panel's menus (New Layer, the row menu), as the chosen item sends
	// it to the panel.
	void LayersCommand(int32_t code)
	{
		VD_Message message(code);
		Layers()->HandleMessage(&message);
		Pump();
	}
	// The item's state in the menu bar, brought up to date as when its menu opens.
	bool MenuItemEnabled(int32_t command)
	{
		MainLayer* main = fMain->GetMainLayer();
		main->UpdateMenuStates();
		for (int32_t i = 0; i < main->MenuBar()->CountMenus(); i++) {
			VD_Menu* menu = main->MenuBar()->MenuAt(i);
			if (menu->ContainsMessage(command))
				return menu->IsEnabled(command);
		}
		ADD_FAILURE() << command << " is in no menu";
		return false;
	}
	// An Edit menu command, which the menu bar sends to the main layer.
	void EditCommand(int32_t code)
	{
		VD_Message message(code);
		fMain->GetMainLayer()->HandleMessage(&message);
		Pump();
	}
	// The layers the Timeline's rows show, in row order, without repeats.
	std::vector<const KovoLayer*> TimelineLayers() const
	{
		std::vector<const KovoLayer*> layers;
		for (int32_t i = 0; i < Timeline()->CountRows(); i++) {
			const KovoLayer* layer = Timeline()->Row(i)->layer;
			if (layers.empty() || layers.back() != layer)
				layers.push_back(layer);
		}
		return layers;
	}
	// Keys the Timeline's shown rows hold (the row placeholder aside).
	int32_t TimelineKeys() const
	{
		int32_t keys = 0;
		for (int32_t i = 0; i < Timeline()->CountRows(); i++) {
			if (!Timeline()->IsRowShown(i))
				continue;
			const AnimVal& merged = Timeline()->Row(i)->mergedKeys;
			for (int32_t k = 0; k < merged.CountKeys(); k++)
				keys += merged.GetKeyWhen(k) != TimelineChannelData::kPlaceholderFrame;
		}
		return keys;
	}
	// Every open panel draws, and takes a click in its middle (the Timeline in its rows).
	void EveryPanelDrawsAndTakesAClick()
	{
		DrawWindow();
		for (VD_View* panel : std::initializer_list<VD_View*> {Layers(), Tools(), Style()}) {
			if (panel != nullptr && panel->FindLayer() != nullptr)
				ClickAt(*panel, VD_Point(panel->Width() / 2, panel->Height() / 2));
		}
		if (TimelineWnd* timeline = Timeline()) {
			const VD_Rect area = timeline->ChannelAreaRect();
			ClickAt(
			    *timeline, VD_Point(timeline->FrameX(12), area.top + TimelineWnd::kRowHeight / 2));
		}
		DrawWindow();
	}

	bool fWasAdvanced = false;
	StubToolScripts fScripts;
	std::string fSamplePath;
};

// Return and Escape in Layer Settings are the dialog's: with no control focused they do not
// reach the main window, where they would clear the document's selection or commit the tool.
TEST_F(PanelUpkeepTest, EscapeAndReturnInLayerSettingsLeaveTheSelectionAlone)
{
	ClickRow("Arm");
	auto* arm = dynamic_cast<MeshLayer*>(Document()->CurrentLayer());
	ASSERT_NE(arm, nullptr);
	K_Mesh& mesh = *arm->Mesh();
	ASSERT_GT(mesh.CountPoints(), 0);
	mesh.SelectAll();
	Command(3679);
	LayerDlog* settings = Layers()->SettingsDialog();
	ASSERT_NE(settings, nullptr);
	VD_Wnd* window = settings->DialogWindow();
	ASSERT_NE(window, nullptr);
	for (int32_t key : {vdp::kVkEscape, vdp::kVkReturn}) {
		settings->SetFocusView(nullptr);
		fFake->InjectKeyDown(window->GetHWND(), key);
		fFake->InjectKeyUp(window->GetHWND(), key);
		Pump();
		for (int32_t i = 0; i < mesh.CountPoints(); i++)
			ASSERT_TRUE(mesh.Point(i)->fSelected) << "key " << key << ", point " << i;
		if (Layers()->SettingsDialog() != settings)
			break;
	}
}

TEST_F(PanelUpkeepTest, TheTimelineFollowsARowClickAndNewLayerWithoutReopening)
{
	KovoDoc* document = Document();
	ClickRow("Rig");
	ASSERT_EQ(document->CurrentLayer()->Name(), std::string("Rig"));
	EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {document->CurrentLayer()});
	const int32_t rigKeys = TimelineKeys();
	EXPECT_GT(rigKeys, 0);

	LayersCommand(LayerWnd::kVectorLayer);
	KovoLayer* made = document->CurrentLayer();
	ASSERT_NE(std::string(made->Name()), "Rig");
	EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {made});
	EXPECT_EQ(TimelineKeys(), 0);

	ClickRow("Rig");
	EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {document->CurrentLayer()});
	EXPECT_EQ(TimelineKeys(), rigKeys);
	EveryPanelDrawsAndTakesAClick();
}

TEST_F(PanelUpkeepTest, AfterEveryStructuralCommandEachPanelDrawsAndTakesAClick)
{
	struct Step {
		const char* name;
		const char* row;
		int32_t layersCommand;
		int32_t editCommand;
		// File > Import Image with the picture chosen.
		bool import = false;
		// The step adds a layer to the document.
		bool adds = false;
	};
	const std::string picture = fFolder.File("red.png");
	ASSERT_TRUE(WriteTestPicture(picture));
	// Each row names the row clicked first (none: the command works on the current layer).
	const Step steps[] = {
	    {"convert to switch", "Rig", LayerWnd::kConvertToSwitch, 0},
	    {"undo the conversion", nullptr, 0, kUpkeepUndo},
	    {"redo the conversion", nullptr, 0, kUpkeepRedo},
	    {"convert to bone", "Rig", LayerWnd::kConvertToBone, 0},
	    {"new vector layer", nullptr, LayerWnd::kVectorLayer, 0},
	    {"undo the new layer", nullptr, 0, kUpkeepUndo},
	    {"redo the new layer", nullptr, 0, kUpkeepRedo},
	    {"duplicate", "Arm", LayerWnd::kDuplicateLayer, 0},
	    {"group", nullptr, LayerWnd::kGroupWithSelection, 0},
	    {"delete", nullptr, LayerWnd::kDeleteLayer, 0},
	    {"undo the delete", nullptr, 0, kUpkeepUndo},
	    {"redo the delete", nullptr, 0, kUpkeepRedo},
	    {"copy the layer", nullptr, 0, kUpkeepCopyLayer},
	    {"paste the layer", nullptr, 0, kUpkeepPasteLayer, false, true},
	    {"undo the paste", nullptr, 0, kUpkeepUndo},
	    {"import a picture", nullptr, 0, 0, true, true},
	    {"undo the import", nullptr, 0, kUpkeepUndo},
	};
	for (const Step& step : steps) {
		SCOPED_TRACE(step.name);
		if (step.row != nullptr)
			ClickRow(step.row);
		const int32_t layersBefore = AllLayers(*Document());
		if (step.layersCommand != 0)
			LayersCommand(step.layersCommand);
		if (step.editCommand != 0)
			EditCommand(step.editCommand);
		if (step.import)
			Command(KovoWnd::kImportImage, picture);
		if (step.adds) {
			EXPECT_EQ(AllLayers(*Document()), layersBefore + 1);
		}
		EveryPanelDrawsAndTakesAClick();
		ASSERT_NE(Document(), nullptr);
		// The Timeline shows the current layer's rows, never one the document let go.
		for (const KovoLayer* layer : TimelineLayers())
			EXPECT_TRUE(Document()->IsLayerValid(layer));
		EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {Document()->CurrentLayer()});
	}
	// The switch the Rig became shows its own rows.
	ClickRow("Rig");
	LayersCommand(LayerWnd::kConvertToSwitch);
	ASSERT_EQ(Document()->CurrentLayer()->LayerType(), LT_SWITCH);
	EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {Document()->CurrentLayer()});

	// Closing the document leaves the panels with none, drawing and taking clicks.
	Document()->ClearDirty();
	Command(kUpkeepClose);
	ASSERT_EQ(fMain->CurrentDocument(), nullptr);
	EXPECT_EQ(Timeline()->CountRows(), 0);
	EveryPanelDrawsAndTakesAClick();
}

TEST_F(PanelUpkeepTest, ClosingTheOnlyDocumentDisablesEveryToolAndAClickChoosesNothing)
{
	ToolWnd* tools = Tools();
	ASSERT_GT(tools->CountGroups(), 0);
	Document()->ClearDirty();
	// File > Close (Ctrl+W).
	Command(kUpkeepClose);
	ASSERT_EQ(fMain->CountDocuments(), 0);

	const auto checked = [&] {
		std::set<int32_t> messages;
		for (int32_t g = 0; g < tools->CountGroups(); g++) {
			const VD_ToolBar* bar = tools->ToolBarAt(g);
			for (int32_t i = 0; i < VD_ToolBar::kMaxButtons; i++) {
				if (bar->ButtonMessage(i) == 0)
					continue;
				EXPECT_FALSE(bar->IsButtonEnabled(i)) << "cell " << i << " of group " << g;
				if (bar->IsButtonChecked(i))
					messages.insert(bar->ButtonMessage(i));
			}
		}
		return messages;
	};
	const std::set<int32_t> before = checked();
	ToolScript* tool = fMain->GetMainLayer()->CurrentTool();
	VD_ToolBar* bar = tools->ToolBarAt(0);
	const VD_Rect cell = bar->ButtonRect(1);
	ClickAt(*bar, VD_Point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
	EXPECT_EQ(checked(), before);
	EXPECT_EQ(fMain->GetMainLayer()->CurrentTool(), tool);

	// The frame fields and the status bar keep no number or tool hint of the document that
	// went.
	MainLayer* main = fMain->GetMainLayer();
	ASSERT_NE(main->FrameField(), nullptr);
	EXPECT_STREQ(main->FrameField()->Text().Buffer(), "");
	EXPECT_STREQ(main->EndFrameField()->Text().Buffer(), "");
	ASSERT_NE(main->GetStatusBar(), nullptr);
	EXPECT_STREQ(main->GetStatusBar()->Text().Buffer(), "");
	EXPECT_STREQ(main->GetStatusBar()->RightText().Buffer(), "");
}

TEST_F(PanelUpkeepTest, TheStylePanelFollowsEachShapeAToolSelects)
{
	ClickRow("Arm");
	KovoDoc* document = Document();
	auto* arm = dynamic_cast<MeshLayer*>(document->CurrentLayer());
	ASSERT_NE(arm, nullptr);
	K_Mesh* mesh = arm->Mesh();
	ASSERT_GE(mesh->CountShapes(), 2);
	StyleWnd* style = Style();
	ASSERT_NE(style->HeaderText(), nullptr);
	ASSERT_EQ(fScripts.bed.Run(kUpkeepPickScript), "");
	// The first tool, by a click on its cell.
	VD_ToolBar* bar = Tools()->ToolBarAt(0);
	const VD_Rect cell = bar->ButtonRect(0);
	ClickAt(*bar, VD_Point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
	ASSERT_NE(fMain->GetMainLayer()->CurrentTool(), nullptr);
	ASSERT_STREQ(fMain->GetMainLayer()->CurrentTool()->name.Buffer(), "T0");

	for (int32_t index : {0, 1}) {
		SCOPED_TRACE(index);
		// A tool's press selects the shape, as the Select Shape tool does; its release sends
		// the panels their refresh.
		ASSERT_EQ(fScripts.bed.Run(("PU_Next = " + std::to_string(index)).c_str()), "");
		K_Shape* shape = mesh->Shape(index);
		KovoView* view = fMain->GetMainLayer()->CurrentView();
		ASSERT_NE(view, nullptr);
		ClickAt(*view, VD_Point(view->Width() / 2, view->Height() / 2));
		EXPECT_STREQ(style->HeaderText()->Value().Buffer(), "SHAPE");
		const rgb_color fill = shape->fMyStyle.fFillCol.CurRGB();
		EXPECT_EQ(style->FillSwatch()->Value().r, fill.r);
		EXPECT_EQ(style->FillSwatch()->Value().g, fill.g);
		EXPECT_EQ(style->FillSwatch()->Value().b, fill.b);
		const rgb_color line = shape->fMyStyle.fLineCol.CurRGB();
		EXPECT_EQ(style->LineSwatch()->Value().r, line.r);
		EXPECT_EQ(style->LineSwatch()->Value().g, line.g);
		EXPECT_TRUE(style->FillBox()->IsEnabled());
		EXPECT_TRUE(style->StrokeBox()->IsEnabled());
		EXPECT_TRUE(shape->fSelected);
	}
}

TEST_F(PanelUpkeepTest, ADocumentSwitchAndAFrameChangeReachThePanels)
{
	ClickRow("Rig");
	KovoDoc* sample = Document();
	KovoLayer* rig = sample->CurrentLayer();
	// File > New: the panels show the new document's only layer.
	Command(3110);
	KovoDoc* made = Document();
	ASSERT_NE(made, sample);
	EXPECT_EQ(Timeline()->Document(), made);
	EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {made->CurrentLayer()});
	EXPECT_EQ(Layers()->Document(), made);

	// A press on the sample's tab brings its panels back, Rig's keys in the Timeline. The Layers
	// panel follows the document before the refresh: no panel shows another layer, nothing is
	// told.
	DocumentNoteRecorder told({MainLayer::kCurLayerChangedNotification});
	VD_TabBar* bar = fMain->TabBar()->TabBar();
	const auto clickTab = [&](KovoDoc* document) {
		const int32_t tab = fMain->TabPosition(fMain->IndexOfDocument(document));
		ClickAt(*bar, VD_Point(bar->TabLeft(tab) + bar->TabExtent(tab) / 2, bar->TabHeight() / 2));
	};
	clickTab(sample);
	ASSERT_EQ(Document(), sample);
	EXPECT_TRUE(told.notes.empty());
	EXPECT_EQ(TimelineLayers(), std::vector<const KovoLayer*> {rig});
	EXPECT_GT(TimelineKeys(), 0);

	// The first tool stops applying, as a tool made for frame 0 does once the frame moves: a
	// click in the Timeline's ruler moves the document off frame 0, and the Tools panel asks
	// its tools again.
	ASSERT_EQ(fScripts.bed.Run("function T0:IsEnabled(si) return PU_FrameZero end"), "");
	ASSERT_EQ(fScripts.bed.Run("PU_FrameZero = false"), "");
	ASSERT_EQ(sample->CurrentFrame(), 0);
	const VD_Rect ruler = Timeline()->RulerRect();
	ClickAt(*Timeline(), VD_Point(Timeline()->FrameX(6), (ruler.top + ruler.bottom) / 2));
	EXPECT_EQ(sample->CurrentFrame(), 6);
	const VD_ToolBar* tools = Tools()->ToolBarAt(0);
	int32_t cell = -1;
	for (int32_t i = 0; i < VD_ToolBar::kMaxButtons && cell < 0; i++) {
		if (tools->ButtonMessage(i) == ToolWnd::kFirstToolCommand)
			cell = i;
	}
	ASSERT_GE(cell, 0);
	EXPECT_FALSE(tools->IsButtonEnabled(cell));
	EveryPanelDrawsAndTakesAClick();

	// The switch selection panel shows no layer while one layer is selected: with it open, each
	// document brought forward is told to the panels with its current layer.
	mainpanel::SetMaker(mainpanel::kSwitchSelection, &GroupLayerSelectionWindow::Make);
	Command(3688);
	ASSERT_NE(fMain->Panel(mainpanel::kSwitchSelection), nullptr);
	ASSERT_EQ(sample->CountSelectedLayers(), 1);
	clickTab(made);
	clickTab(sample);
	const std::vector<std::pair<int32_t, KovoDoc*>> expected
	    = {{MainLayer::kCurLayerChangedNotification, made},
	        {MainLayer::kCurLayerChangedNotification, sample}};
	EXPECT_EQ(told.notes, expected);
}

TEST_F(PanelUpkeepTest, MuteChannelShowsTheModifiedMarkAtOnce)
{
	ClickRow("Rig");
	Document()->ClearDirty();
	fMain->TabBar()->RefreshModifiedMarks();
	TimelineWnd* timeline = Timeline();
	int32_t row = -1;
	for (int32_t i = 0; i < timeline->CountRows() && row < 0; i++) {
		if (timeline->IsRowShown(i) && timeline->CanMuteRow(i))
			row = i;
	}
	ASSERT_GE(row, 0);
	ASSERT_TRUE(timeline->PrepareChannelMenu(row));
	VD_Message mute(TimelineWnd::kMuteChannel);
	timeline->HandleMessage(&mute);
	Pump();
	EXPECT_TRUE(Document()->IsModified());
	EXPECT_TRUE(fMain->TabBar()->TabBar()->IsTabEditable(0));
}

// The docked Layers panel keeps its width whatever its columns need: a name wider than the
// panel is cut or scrolls, and neither the panel nor the viewports' right edge move. A width the
// user gives the right column stays theirs.
TEST_F(PanelUpkeepTest, TheLayersPanelKeepsItsWidthWhateverItsColumnsNeed)
{
	LayerWnd* layers = Layers();
	MainLayer* main = fMain->GetMainLayer();
	const int32_t width = layers->Width();
	const int32_t viewRight = main->ViewportArea().right;

	Prefs().Set("NameColumnAutosizes", true);
	ASSERT_GT(Document()->CountLayers(), 0);
	Document()->Layer(0)->SetName(
	    "A layer with a name far longer than the Layers panel is wide, and then some");
	layers->ReloadLayers();
	DrawWindow();
	EXPECT_GE(layers->Table()->ColumnByID("Name")->width, layers->NameColumnWidth(nullptr, 0));
	EXPECT_EQ(layers->Width(), width);
	EXPECT_EQ(main->ViewportArea().right, viewRight);

	// Narrowed by the user, the panel keeps that width through the next reloads.
	const int32_t narrowed = layers->Width() - 40;
	layers->SetSize(narrowed, layers->Height());
	layers->ReloadLayers();
	DrawWindow();
	EXPECT_EQ(layers->Width(), narrowed);
}

// The main window at 1000 x 800 and at 1280 x 720: the playback row lies whole in the bottom bar
// left of the layout buttons, the Timeline's options stand whole left of its zoom buttons, and
// the docked Layers panel shows five rows at the least.
TEST_F(PanelUpkeepTest, AtSmallSizesEveryBarControlFitsAndTheLayersPanelShowsFiveRows)
{
	MainLayer* main = fMain->GetMainLayer();
	for (const auto& [width, height] : {std::pair(1000, 800), std::pair(1280, 720)}) {
		SCOPED_TRACE(::testing::Message() << width << " x " << height);
		fMain->SetContentSize(width, height);
		Pump();
		DrawWindow();
		const VD_Rect row = main->PlaybackRow()->Frame();
		const VD_View* bar = main->PlaybackRow()->Parent();
		ASSERT_NE(bar, nullptr);
		EXPECT_GE(row.left, 0);
		ASSERT_NE(main->ViewportToolBar(), nullptr);
		EXPECT_LT(row.right, main->ViewportToolBar()->Frame().left);
		for (int32_t i = 0; i < 8; i++) {
			const VD_Rect button = main->PlaybackButton(i)->GetLayerFrame();
			EXPECT_GE(button.left, bar->GetLayerFrame().left) << "button " << i;
			EXPECT_LE(button.right, bar->GetLayerFrame().right) << "button " << i;
		}

		TimeLineToolbarView* options = Timeline()->Toolbar();
		ASSERT_NE(options, nullptr);
		const int32_t zoom = options->ZoomOutButton()->Frame().left;
		const std::vector<const VD_View*> controls = {options->InterpolationMenu(),
		    options->IntervalMenu(), options->OnionButton(), options->OnionPopupButton(),
		    options->RelativeKeysCheck(), options->AddMarkerButton(), options->AutoFreezeCheck()};
		for (const VD_View* control : controls) {
			EXPECT_GE(control->Frame().left, 0);
			EXPECT_LT(control->Frame().right, zoom);
		}

		VD_Table* table = Layers()->Table();
		EXPECT_GE(table->RowsArea().Height() / table->RowHeight(), 5)
		    << "rows area " << table->RowsArea().Height() << ", row " << table->RowHeight();
	}
}

} // namespace

// The Layers panel at its first size, as a first start makes it: no docked width stored, the
// Kind column shown, the names sized to fit, the interface's own font, a laptop's window or a
// larger one.
class FirstSizeUpkeepTest : public PanelUpkeepTest,
                            public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {
protected:
	void BeforeOpening() override
	{
		// The window is made again with the fonts: its widgets keep the ones they were made with.
		fFake->InjectClose(fMain->GetHWND());
		Pump();
		if (!UseInstalledFonts())
			KOVO_SKIP_MISSING() << "no installed interface font (scripts/install-deps)";
		Prefs().Set("NameColumnAutosizes", true);
		Prefs().Set("NoShowLayerKindColumn", false);
		Prefs().Remove("LayerWnd_docked_shape");
		OpenMainWindow();
		fMain->GetMainLayer()->SetScriptManager(fScripts.bed.manager.get());
		fMain->SetContentSize(GetParam().first, GetParam().second);
		Pump();
	}
};

// Every column lies whole inside the panel, the Kind column as wide as its widest text, and no
// horizontal scroll bar is needed; a vertical one can come without cutting the Kind column.
TEST_P(FirstSizeUpkeepTest, TheLayersPanelShowsItsColumnsWhole)
{
	LayerWnd* layers = Layers();
	VD_Table* table = layers->Table();
	DrawWindow();
	VD_TableColumn* kind = table->ColumnByID("Kind");
	ASSERT_NE(kind, nullptr);
	EXPECT_GE(kind->width, layers->KindColumnWidth(nullptr) + 2 * table->CellMargin());
	// A column's rectangle reaches to the next column's left edge: its last pixel is one before.
	const VD_Rect rows = table->RowsArea();
	for (int32_t i = 0; i < table->ColumnCount(); i++) {
		SCOPED_TRACE(table->ColumnAt(i)->identifier.Buffer());
		EXPECT_GE(table->ColumnRect(i).left, rows.left);
		EXPECT_LE(table->ColumnRect(i).right - 1, rows.right);
	}
	EXPECT_EQ(table->HorizontalScrollBar(), nullptr);
	// The view and the Timeline keep the rest of the window.
	const int32_t most = GetParam().first / 4;
	EXPECT_LE(layers->Width(), most);

	// Layers added until the rows scroll: the panel stays, and so does the Kind column where the
	// panel could take room for the scroll bar (the sample's tree asks for more than a quarter
	// of 1280).
	const int32_t width = layers->Width();
	for (int32_t added = 0; added < 30 && table->VerticalScrollBar() == nullptr; added++) {
		LayersCommand(LayerWnd::kVectorLayer);
		DrawWindow();
	}
	ASSERT_NE(table->VerticalScrollBar(), nullptr);
	EXPECT_EQ(layers->Width(), width);
	if (width < most) {
		EXPECT_LE(table->ColumnRectForColumn(kind).right - 1, table->RowsArea().right);
	}
}

// A width stored by an earlier run is the user's: the next start takes it as it is.
TEST_P(FirstSizeUpkeepTest, AStoredWidthIsKeptAtTheNextStart)
{
	const int32_t stored = MainLayer::MinRightColumnWidth;
	ASSERT_LT(stored, Layers()->Width());
	fFake->InjectClose(fMain->GetHWND());
	Pump();
	Prefs().Set("LayerWnd_docked_shape", VD_Point(stored, 257));
	OpenMainWindow();
	fMain->GetMainLayer()->SetScriptManager(fScripts.bed.manager.get());
	fMain->SetContentSize(GetParam().first, GetParam().second);
	Command(3111, fSamplePath);
	for (int32_t command : {3684, 3685, 3686, 3687})
		Command(command);
	ASSERT_NE(Layers(), nullptr);
	ASSERT_TRUE(Layers()->IsDocked());
	DrawWindow();
	EXPECT_EQ(Layers()->Width(), stored);
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstSizeUpkeepTest,
    ::testing::Values(std::pair(1280, 720), std::pair(1366, 768), std::pair(1920, 1080)));

TEST_F(PanelUpkeepTest, TheSequencersMediaButtonsAreEnabledExactlyWhenTheirCommandsActAsInTheMenu)
{
	AudioLevelDlog::RegisterMaker();
	MotionTrackingDlog::RegisterMakers();
	sUpkeepDialogs = UpkeepDialogsSeen();
	MainLayer::SetDialogRunner(&UpkeepCancelDialog);
	TimeLineToolbarView* toolbar = Timeline()->Toolbar();
	ASSERT_NE(toolbar, nullptr);
	ASSERT_FALSE(Timeline()->ToolbarCondensed());
	VD_TabBar* tabs = toolbar->ModeTabs();
	ClickAt(*tabs, VD_Point(tabs->TabLeft(1) + tabs->WidthAt(1) / 2, tabs->Height() / 2));
	ASSERT_EQ(Timeline()->ViewMode(), TimelineWnd::kSequencerMode);
	DrawWindow();
	VD_ShortButton* restart = toolbar->RestartAudioButton();
	VD_ShortButton* level = toolbar->AudioLevelButton();
	VD_ShortButton* track = toolbar->TrackLayerButton();
	ASSERT_NE(restart->FindLayer(), nullptr) << "the sequencer shows its media buttons";
	const auto clickEach = [&] {
		for (VD_ShortButton* button : {level, track})
			ClickAt(*button, VD_Point(button->Width() / 2, button->Height() / 2));
	};

	// A bone layer without sound and with no movie beside it: nothing to act on.
	ClickRow("Arm");
	ClickRow("Rig");
	ASSERT_EQ(std::string(Document()->CurrentLayer()->Name()), "Rig");
	EXPECT_FALSE(restart->IsEnabled());
	EXPECT_FALSE(level->IsEnabled());
	EXPECT_FALSE(track->IsEnabled());
	EXPECT_EQ(track->IsEnabled(), MenuItemEnabled(3383));
	EXPECT_EQ(level->IsEnabled(), MenuItemEnabled(3390));
	clickEach();
	EXPECT_EQ(sUpkeepDialogs.audioLevel + sUpkeepDialogs.motionTracking + sUpkeepDialogs.other, 0)
	    << "a disabled button opens nothing";

	// A movie holding tracking points beside the Rig, and a sound layer, both at the top.
	auto movieOwned = std::make_unique<ImageLayer>();
	ImageLayer* movie = movieOwned.get();
	movie->SetName("Movie");
	movie->SetSourceImage("/nonexistent/clip.mp4");
	ASSERT_TRUE(movie->IsMovieLayer());
	auto point = std::make_unique<TrackingPoint>(0);
	point->BeginTracking(0);
	movie->AdoptTrackingPoint(std::move(point));
	auto soundOwned = std::make_unique<AudioLayer>();
	soundOwned->SetName("Sound");
	(void)Document()->AddLayer(std::move(movieOwned));
	(void)Document()->AddLayer(std::move(soundOwned));
	EditCommand(MainLayer::kPanelsUpdate);
	DrawWindow();

	ClickRow("Arm");
	ClickRow("Rig");
	EXPECT_FALSE(restart->IsEnabled());
	EXPECT_FALSE(level->IsEnabled());
	EXPECT_TRUE(track->IsEnabled());
	EXPECT_EQ(track->IsEnabled(), MenuItemEnabled(3383));
	EXPECT_EQ(level->IsEnabled(), MenuItemEnabled(3390));
	clickEach();
	EXPECT_EQ(sUpkeepDialogs.motionTracking, 1);
	EXPECT_EQ(sUpkeepDialogs.audioLevel, 0);

	// The sound layer: both audio buttons act on it; the movie stands beside it too.
	ClickRow("Sound");
	ASSERT_EQ(std::string(Document()->CurrentLayer()->Name()), "Sound");
	EXPECT_TRUE(restart->IsEnabled());
	EXPECT_TRUE(level->IsEnabled());
	EXPECT_TRUE(track->IsEnabled());
	EXPECT_EQ(track->IsEnabled(), MenuItemEnabled(3383));
	EXPECT_EQ(level->IsEnabled(), MenuItemEnabled(3390));
	clickEach();
	EXPECT_EQ(sUpkeepDialogs.audioLevel, 1);
	EXPECT_EQ(sUpkeepDialogs.motionTracking, 2);
	EXPECT_EQ(sUpkeepDialogs.other, 0);

	// The Arm inside the Rig has no movie among its siblings.
	ClickRow("Arm");
	EXPECT_FALSE(track->IsEnabled());
	EXPECT_EQ(track->IsEnabled(), MenuItemEnabled(3383));
	MainLayer::SetDialogRunner(nullptr);
}

// ---- What the main window tells the panels on activation and at the document's close ----

// Coming to the front with no file of the document changed, the window has the Layers panel
// refresh a moment later (bringing the current row into view) instead of updating every panel.
TEST_F(PanelUpkeepTest, ActivationWithNothingReloadedRefreshesTheLayersPanelALittleLater)
{
	ASSERT_EQ(Layers()->RenameTimer(), 0);
	vdp::NativeWindow* native = fMain->GetHWND();
	native->SystemActivated(false, nullptr);
	Pump();
	native->SystemActivated(true, nullptr);
	Pump();
	EXPECT_NE(Layers()->RenameTimer(), 0);
	Advance(200);
	EXPECT_EQ(Layers()->RenameTimer(), 0);
}

// Close and Quit stop the playback before the save question: after Cancel nothing plays on.
TEST_F(PanelUpkeepTest, CloseAndQuitStopThePlaybackBeforeAskingToSave)
{
	MainLayer* main = fMain->GetMainLayer();
	for (int32_t command : {3112, static_cast<int32_t>(KovoWnd::kQuit)}) {
		SCOPED_TRACE(command);
		VD_Message play(MainLayer::kPlayStop);
		main->HandleMessage(&play);
		ASSERT_TRUE(main->IsPlaying());
		Document()->MarkModified();
		fAlerts.clear();
		AnswerAlerts({2});
		Command(command);
		ASSERT_EQ(fAlerts.size(), 1u);
		EXPECT_NE(fAlerts[0].find("Save changes to the document"), std::string::npos) << fAlerts[0];
		EXPECT_FALSE(main->IsPlaying());
		EXPECT_NE(Document(), nullptr);
	}
}

// The Layers panel's quick-settings pop-up edits a layer of the document: closing the document
// closes it.
TEST_F(PanelUpkeepTest, ClosingTheDocumentClosesTheLayersPanelsPopUp)
{
	LayersCommand(LayerWnd::kQuickSettingsCommand);
	LayerPopup* popup = Layers()->QuickSettingsPopup();
	ASSERT_NE(popup, nullptr);
	ASSERT_NE(popup->Window(), nullptr);
	Command(kUpkeepClose);
	ASSERT_EQ(Document(), nullptr);
	EXPECT_EQ(popup->Window(), nullptr);
}

// The docked panels keep the shapes they had at the close: a right column widened by its
// divider is as wide when the window opens again with the stored preferences.
TEST_F(PanelUpkeepTest, AWidenedRightColumnIsAsWideAfterARestart)
{
	MainLayer* main = fMain->GetMainLayer();
	const int32_t before = Layers()->Width();
	const VD_Rect strip = main->DockDividerRect();
	ASSERT_GE(strip.left, 0);
	const VD_Point press(strip.left + 2, strip.top + 50);
	fFake->InjectMouseMove(fMain->GetHWND(), press.x, press.y);
	fFake->InjectMouseDown(fMain->GetHWND(), 1, press.x, press.y);
	fFake->InjectMouseMove(fMain->GetHWND(), press.x - 60, press.y);
	fFake->InjectMouseUp(fMain->GetHWND(), 1, press.x - 60, press.y);
	Pump();
	const int32_t widened = Layers()->Width();
	ASSERT_EQ(widened, before + 60);

	// Closed as a window manager asks; the preferences go to their file and are read again.
	fFake->InjectClose(fMain->GetHWND());
	Pump();
	ASSERT_TRUE(fApp->SaveUserPrefs());
	Prefs().ClearKeys();
	fApp->LoadPreferences();
	ASSERT_TRUE(Prefs().HasKey("LayerWnd_docked_shape"));
	EXPECT_TRUE(Prefs().HasKey("DocumentTabWnd_docked_shape"));

	OpenMainWindow();
	fMain->GetMainLayer()->SetScriptManager(fScripts.bed.manager.get());
	for (int32_t command : {3684, 3685, 3686, 3687})
		Command(command);
	ASSERT_NE(Layers(), nullptr);
	ASSERT_TRUE(Layers()->IsDocked());
	EXPECT_EQ(Layers()->Width(), widened);
}

// Without a document the tools are still asked whether they apply (to an empty new document):
// Reload Scripts after the last document closed leaves out a tool that does not apply.
TEST_F(PanelUpkeepTest, WithoutADocumentReloadScriptsAsksTheToolsWhetherTheyApply)
{
	constexpr int32_t kReloadScripts = 3016;
	const auto shown = [this] { return fScripts.bed.manager->VisibleTools().size(); };
	Document()->ClearDirty();
	Command(kUpkeepClose);
	ASSERT_EQ(fMain->CountDocuments(), 0);
	fScripts.SetRelevant("T1", false);
	EditCommand(kReloadScripts);
	ASSERT_EQ(fScripts.bed.manager->ToolScripts().size(), UpkeepTools().size());
	EXPECT_EQ(shown(), UpkeepTools().size() - 1);
	ASSERT_NE(Tools(), nullptr);
}

// A Timeline standing in for the real one: keeps the codes it receives.
class UpkeepTimelineRecorder : public VD_DockingView, public MainPanel {
public:
	explicit UpkeepTimelineRecorder(KovoWnd& window)
	    : VD_DockingView("Timeline", VD_Rect(0, 0, 599, 149), false, 0, &window, "TimelineWnd")
	{
	}
	const char* ClassName() const override { return "TimelineWnd"; }
	void HandleMessage(VD_Message* message) override { Codes().push_back(message->fWhat); }
	static std::vector<int32_t>& Codes()
	{
		static std::vector<int32_t> codes;
		return codes;
	}
};

VD_DockingView* MakeUpkeepTimelineRecorder(KovoWnd& window, KovoDoc*)
{
	return new UpkeepTimelineRecorder(window);
}

// When the tools that apply change, the Timeline gets its full update (1007) along with the
// Tools panel's new buttons.
TEST_F(PanelUpkeepTest, AChangeOfTheToolsThatApplyUpdatesTheWholeTimeline)
{
	Command(3686);
	ASSERT_EQ(Timeline(), nullptr);
	mainpanel::SetMaker(mainpanel::kTimeline, &MakeUpkeepTimelineRecorder);
	Command(3686);
	ASSERT_NE(fMain->Panel(mainpanel::kTimeline), nullptr);
	ASSERT_EQ(
	    fScripts.bed.Run("function T1:IsRelevant(si) return si.layer:Name() ~= 'Arm' end"), "");
	UpkeepTimelineRecorder::Codes().clear();
	ClickRow("Arm");
	const std::vector<int32_t>& codes = UpkeepTimelineRecorder::Codes();
	EXPECT_NE(std::find(codes.begin(), codes.end(), 1007), codes.end());
	EXPECT_EQ(fScripts.bed.manager->VisibleTools().size(), UpkeepTools().size() - 1);
}

// Layers added one by one until the rows need a scroll bar, then taken back: the docked Layers
// panel and the viewports' right edge stay where they were at every count.
TEST_F(PanelUpkeepTest, TheLayersPanelsWidthStaysAsLayersComeAndGo)
{
	LayerWnd* layers = Layers();
	VD_Table* table = layers->Table();
	MainLayer* main = fMain->GetMainLayer();
	const int32_t first = layers->Width();
	const int32_t viewRight = main->ViewportArea().right;
	const auto check = [&] {
		DrawWindow();
		EXPECT_EQ(layers->Width(), first);
		EXPECT_EQ(main->ViewportArea().right, viewRight);
	};
	bool scrolled = false;
	int32_t added = 0;
	for (; added < 30 && !scrolled; added++) {
		SCOPED_TRACE(::testing::Message() << added + 1 << " added");
		LayersCommand(LayerWnd::kVectorLayer);
		check();
		scrolled = table->VerticalScrollBar() != nullptr;
	}
	EXPECT_TRUE(scrolled);
	for (; added > 0; added--) {
		SCOPED_TRACE(::testing::Message() << added - 1 << " left");
		EditCommand(kUpkeepUndo);
		check();
	}
}

// The search kind pop-up shows its label whole in the panel at its first width, in one narrowed
// by the user to its least, and for every kind chosen.
TEST_F(PanelUpkeepTest, TheLayersPanelsSearchKindShowsItsLabelWhole)
{
	LayerWnd* layers = Layers();
	VD_PopupMenu* kinds = layers->SearchKindPopup();
	ASSERT_NE(kinds, nullptr);
	VD_Point least;
	VD_Point most;
	layers->GetSizeLimits(least, most);
	for (int32_t width : {layers->Width(), least.x}) {
		layers->SetSize(width, layers->Height());
		for (int32_t kind = LayerWnd::kSearchName; kind <= LayerWnd::kSearchComments; kind++) {
			SCOPED_TRACE(::testing::Message() << "width " << width << ", kind " << kind);
			layers->SetSearchContext(kind - LayerWnd::kSearchNoFilter);
			DrawWindow();
			EXPECT_GE(kinds->Width(), kinds->WidthForLabel(kinds->CurrentLabel().Buffer()))
			    << kinds->CurrentLabel().Buffer();
			EXPECT_LE(kinds->Frame().right, layers->Width() - 1);
		}
	}
}
