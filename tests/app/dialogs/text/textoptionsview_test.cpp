// The Insert Text dialog's options view on the fake back end, its messages driven directly:
// clamped number and width fields, fill and stroke, the creation boxes, the style pop-ups and
// their notifications, the word-balloon types and poses, and the live preview with its
// snapshot.
#include "dialogs/text/textoptionsview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "dialogs/text/textdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/text_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_uifonts.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/lists/vd_textlist.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_nativetexteditor.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "support/fifo_watch.h"

namespace {

// A balloon document whose first layer holds one action per entry, each as long as its frames.
bool TextOptWriteBalloon(const std::string& path, const std::vector<std::pair<std::string, int32_t>>& actions)
{
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	TextTestAddOutline(*owned->Mesh(), {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}});
	for (const auto& [name, frames] : actions) {
		owned->ActivateAction(name.c_str());
		owned->fRotationZ.SetValue(frames, 1.0f);
		owned->ActivateAction(nullptr);
	}
	document.AddLayer(std::move(owned));
	return document.SaveToFile(path.c_str(), 1, "", false, nullptr, 0, false) == 0;
}

std::vector<std::string> TextOptMenuLabels(VD_PopupMenu* popup)
{
	std::vector<std::string> labels;
	VD_Menu* menu = popup->Menu();
	for (int32_t i = 0; i < menu->CountItems(); i++)
		labels.emplace_back(menu->ItemLabelAt(i).Buffer());
	return labels;
}

class TextOptionsViewTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		ASSERT_FALSE(TextTestDejaVuFace().empty()) << "DejaVu Sans (fonts-dejavu-core) is missing";
		KovoModelState& state = KovoModelState::Instance();
		fSavedSettings = state.insertText;
		fSavedFilesDir = state.editableFilesDir;
		state.insertText.SetPreferenceDefaults();
		state.editableFilesDir.Set(fFolder.Path().c_str());
		fDoc = std::make_unique<KovoDoc>();
		fDoc->SetDimensions(640, 480);
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName("Layer 1");
		fDrawing = layer.get();
		fDoc->AddLayer(std::move(layer));
		fDoc->SetCurrentLayer(fDrawing);
		fDoc->SetSelLayer(fDrawing, false, false);
	}
	void TearDown() override
	{
		CloseView();
		fDoc.reset();
		KovoModelState& state = KovoModelState::Instance();
		state.insertText = fSavedSettings;
		state.editableFilesDir = fSavedFilesDir;
		WidgetFixture::TearDown();
	}

	// A view outside any window: no preview is ever made.
	TextOptionsView& Open(bool textLayerMode = false, bool noVectorLayer = false)
	{
		CloseView();
		fOwned = std::make_unique<TextOptionsView>(fDoc.get(), nullptr, textLayerMode, noVectorLayer);
		fView = fOwned.get();
		fView->UpdateValues(false);
		return *fView;
	}
	// A view in the fixture's active window: it previews.
	TextOptionsView& OpenInWindow(TextLayer* layer = nullptr)
	{
		CloseView();
		fView = new TextOptionsView(fDoc.get(), layer, false, false);
		Add(fView, 0, 0);
		fView->UpdateValues(false);
		return *fView;
	}
	void CloseView()
	{
		if (fOwned != nullptr) {
			fOwned.reset();
		} else if (fView != nullptr) {
			fRoot->RemoveChild(fView);
			delete fView;
		}
		fView = nullptr;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fView->HandleMessage(&message);
	}
	// Text typed into a field and committed: the field's message reaches the view.
	void Type(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
		Send(field->MessageCode());
	}
	// A click on a box: its value flips and its message goes out.
	void Toggle(VD_CheckBox* box, int32_t code)
	{
		box->SetValue(!box->Value(), false, false);
		Send(code);
	}
	// An item chosen from a pop-up: checked there and passed up to the view.
	static void Choose(VD_PopupMenu* popup, int32_t code)
	{
		VD_Message message(code);
		popup->HandleMessage(&message);
	}
	void Activate(bool on)
	{
		VD_Message message(VD_Wnd::MSG_WINDOW_ACTIVATED);
		message.SetPtr("Window", fWindow);
		message.Set("Activate", on);
		VD_NotificationCenter::Get()->Notify(&message);
	}
	InsertTextParams& Settings() { return KovoModelState::Instance().insertText; }
	int32_t CountTextLayers() const
	{
		int32_t count = 0;
		for (int32_t i = 0; i < fDoc->CountLayers(); i++)
			count += fDoc->Layer(i)->LayerType() == LT_TEXT ? 1 : 0;
		return count;
	}
	std::string BalloonFolder()
	{
		const std::string folder = fFolder.Path() + "/Word Balloons";
		std::filesystem::create_directories(folder);
		return folder;
	}

	TempFolder fFolder;
	std::unique_ptr<KovoDoc> fDoc;
	MeshLayer* fDrawing = nullptr;
	TextOptionsView* fView = nullptr;
	std::unique_ptr<TextOptionsView> fOwned;
	InsertTextParams fSavedSettings;
	VD_Path fSavedFilesDir;
};

TEST_F(TextOptionsViewTest, NumberFieldsAreClampedAndShowTheClampedValue)
{
	TextOptionsView& view = Open();
	struct Case {
		VD_TextControl* field;
		const char* typed;
		const char* shown;
		int32_t InsertTextParams::*stored;
		VD_Slider* slider;
	} cases[] = {
	    {view.ScaleField(), "5", "10", &InsertTextParams::TextSize, view.ScaleSlider()},
	    {view.ScaleField(), "900", "500", &InsertTextParams::TextSize, view.ScaleSlider()},
	    {view.ScaleField(), "75", "75", &InsertTextParams::TextSize, view.ScaleSlider()},
	    {view.KerningField(), "-300", "-200", &InsertTextParams::Kerning, view.KerningSlider()},
	    {view.LeadingField(), "-700", "-500", &InsertTextParams::Leading, view.LeadingSlider()},
	    {view.BalloonSizeField(), "5", "20", &InsertTextParams::BalloonSize, view.BalloonSizeSlider()},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.typed);
		Type(c.field, c.typed);
		EXPECT_STREQ(c.field->Value(), c.shown);
		EXPECT_EQ(Settings().*c.stored, std::atoi(c.shown));
		EXPECT_EQ(c.slider->Value(), std::atoi(c.shown));
	}
}

TEST_F(TextOptionsViewTest, WidthFieldsAreClampedAndStoredOverTheDocumentHeight)
{
	TextOptionsView& view = Open();
	// 1/243 of 480 pixels, to two decimals.
	EXPECT_STREQ(view.WidthField()->Value(), "1.98");
	Type(view.WidthField(), "0.1");
	EXPECT_STREQ(view.WidthField()->Value(), "0.25");
	EXPECT_FLOAT_EQ(Settings().LineWidth, 0.25f / 480.0f);
	Type(view.WidthField(), "300");
	EXPECT_STREQ(view.WidthField()->Value(), "256");
	Type(view.WidthField(), "2");
	EXPECT_FLOAT_EQ(Settings().LineWidth, 2.0f / 480.0f);
	Type(view.BalloonWidthField(), "0.1");
	EXPECT_STREQ(view.BalloonWidthField()->Value(), "0.25");
	EXPECT_FLOAT_EQ(Settings().BalloonLineWidth, 0.25f / 480.0f);
	// Reading every widget clamps the same way.
	view.WidthField()->SetValue("1000", false, false);
	view.UpdateValues(true);
	EXPECT_STREQ(view.WidthField()->Value(), "256");
	EXPECT_FLOAT_EQ(Settings().LineWidth, 256.0f / 480.0f);
}

TEST_F(TextOptionsViewTest, FillAndStrokeAreNeverBothOff)
{
	TextOptionsView& view = Open();
	ASSERT_TRUE(view.FillBox()->Value());
	ASSERT_FALSE(view.StrokeBox()->Value());
	Toggle(view.FillBox(), TextOptionsView::kFill);
	EXPECT_FALSE(view.FillBox()->Value());
	EXPECT_TRUE(view.StrokeBox()->Value());
	EXPECT_FALSE(view.FillSwatch()->IsEnabled());
	EXPECT_TRUE(view.LineSwatch()->IsEnabled());
	Toggle(view.StrokeBox(), TextOptionsView::kStroke);
	EXPECT_TRUE(view.FillBox()->Value());
	EXPECT_FALSE(view.StrokeBox()->Value());
	EXPECT_FALSE(view.WidthField()->IsEnabled());
	view.UpdateValues(true);
	EXPECT_TRUE(Settings().Fill);
	EXPECT_FALSE(Settings().Stroke);
}

TEST_F(TextOptionsViewTest, CreateTextLayerChecksAndLocksCreateOneShape)
{
	Settings().OneFill = false;
	TextOptionsView& view = Open();
	ASSERT_NE(view.OneShapeBox(), nullptr);
	EXPECT_FALSE(view.OneShapeBox()->Value());
	Toggle(view.MakeLayerBox(), TextOptionsView::kMakeLayer);
	EXPECT_TRUE(view.OneShapeBox()->Value());
	EXPECT_FALSE(view.OneShapeBox()->IsEnabled());
	Toggle(view.MakeLayerBox(), TextOptionsView::kMakeLayer);
	EXPECT_TRUE(view.OneShapeBox()->Value());
	EXPECT_TRUE(view.OneShapeBox()->IsEnabled());
	view.UpdateValues(true);
	EXPECT_TRUE(Settings().OneFill);
	EXPECT_FALSE(Settings().MakeLayer);
}

TEST_F(TextOptionsViewTest, TextLayerModeHasNoCreationBoxesAndNoVectorLayerLocksThem)
{
	Settings().OneFill = false;
	Settings().MakeLayer = false;
	{
		TextOptionsView& view = Open(true, false);
		EXPECT_EQ(view.OneShapeBox(), nullptr);
		EXPECT_EQ(view.MakeLayerBox(), nullptr);
		view.UpdateValues(true);
		EXPECT_TRUE(Settings().OneFill);
		EXPECT_TRUE(Settings().MakeLayer);
	}
	Settings().OneFill = false;
	Settings().MakeLayer = false;
	TextOptionsView& view = Open(false, true);
	EXPECT_TRUE(view.OneShapeBox()->Value());
	EXPECT_TRUE(view.MakeLayerBox()->Value());
	EXPECT_FALSE(view.OneShapeBox()->IsEnabled());
	EXPECT_FALSE(view.MakeLayerBox()->IsEnabled());
}

TEST_F(TextOptionsViewTest, TheFirst99DocumentStylesAreOffered)
{
	for (int32_t i = 0; i < 120; i++) {
		auto style = std::make_unique<K_Style>();
		style->fName.Set(("Style " + std::to_string(i)).c_str());
		fDoc->AddStyle(std::move(style));
	}
	TextOptionsView& view = Open();
	for (int32_t which = 0; which < 2; which++) {
		const std::vector<std::string> labels = TextOptMenuLabels(view.StylePopup(which));
		ASSERT_EQ(labels.size(), 100u);
		EXPECT_EQ(labels.front(), "<None>");
		EXPECT_EQ(labels[1], "Style 0");
		EXPECT_EQ(labels.back(), "Style 98");
		EXPECT_EQ(view.StylePopup(which)->Menu()->FirstCheckedMsg(),
		    which == 0 ? TextOptionsView::kStyle1None : TextOptionsView::kStyle2None);
	}
	Choose(view.StylePopup(1), TextOptionsView::kStyle2None + 5);
	EXPECT_STREQ(Settings().InheritedStyle2.Buffer(), "Style 4");
	Choose(view.StylePopup(1), TextOptionsView::kStyle2None);
	EXPECT_STREQ(Settings().InheritedStyle2.Buffer(), "");
}

TEST_F(TextOptionsViewTest, AChosenStyleFollowsItsRenameAndFallsBackToNoneWhenDeleted)
{
	K_Style* ink = nullptr;
	for (const char* name : {"Ink", "Edge"}) {
		auto style = std::make_unique<K_Style>();
		style->fName.Set(name);
		if (ink == nullptr)
			ink = style.get();
		fDoc->AddStyle(std::move(style));
	}
	Settings().InheritedStyle1.Set("Ink");
	Settings().InheritedStyle2.Set("Edge");
	TextOptionsView& view = Open();
	EXPECT_EQ(view.StylePopup(0)->Menu()->FirstCheckedLabel(), VD_String("Ink"));
	EXPECT_EQ(view.StylePopup(1)->Menu()->FirstCheckedLabel(), VD_String("Edge"));

	ink->fName.Set("Ink 2");
	fDoc->RenameStyle("Ink", "Ink 2");
	EXPECT_EQ(view.StylePopup(0)->Menu()->FirstCheckedLabel(), VD_String("Ink 2"));
	EXPECT_STREQ(Settings().InheritedStyle1.Buffer(), "Ink 2");
	view.UpdateValues(true);
	EXPECT_STREQ(Settings().InheritedStyle1.Buffer(), "Ink 2");

	(void)fDoc->RemoveStyle(ink);
	EXPECT_EQ(view.StylePopup(0)->Menu()->FirstCheckedMsg(), TextOptionsView::kStyle1None);
	EXPECT_STREQ(Settings().InheritedStyle1.Buffer(), "");
	EXPECT_EQ(view.StylePopup(1)->Menu()->FirstCheckedLabel(), VD_String("Edge"));
	EXPECT_EQ(TextOptMenuLabels(view.StylePopup(0)), (std::vector<std::string> {"<None>", "Edge"}));

	// Another document's change is not this view's.
	KovoDoc other;
	auto style = std::make_unique<K_Style>();
	style->fName.Set("Elsewhere");
	other.AddStyle(std::move(style));
	EXPECT_EQ(TextOptMenuLabels(view.StylePopup(0)), (std::vector<std::string> {"<None>", "Edge"}));
}

TEST_F(TextOptionsViewTest, BalloonTypesTakeTheirNamesFromStylesTxt)
{
	const std::string folder = BalloonFolder();
	for (const char* name : {"Oval", "Cloud", "Spiky"})
		ASSERT_TRUE(TextOptWriteBalloon(folder + "/" + name + ".kovo", {{"No Tail", 1}}));
	std::ofstream(folder + "/notes.txt") << "not a balloon";
	std::ofstream(folder + "/Styles.txt", std::ios::binary)
	    << "Oval=Oval Balloon\r\n#Cloud=Cloud\r\n\nSpiky=\rCloudy\n=Nameless\n";
	TextOptionsView& view = Open();
	std::set<std::pair<std::string, std::string>> listed;
	for (const BalloonStyleEntry& entry : view.BalloonStyles())
		listed.emplace(entry.path.NameWithoutExtension().Buffer(), entry.displayName.Buffer());
	EXPECT_EQ(listed, (std::set<std::pair<std::string, std::string>> {
	                      {"Oval", "Oval Balloon"}, {"Cloud", "Cloud"}, {"Spiky", "Spiky"}}));
	const std::vector<std::string> labels = TextOptMenuLabels(view.BalloonPopup());
	ASSERT_EQ(labels.size(), 5u);
	EXPECT_EQ(labels[0], "<none>");
	EXPECT_EQ(labels[1], "");

	const auto pairs = ReadBalloonStyleNames(VD_Path((folder + "/Styles.txt").c_str()));
	ASSERT_EQ(pairs.size(), 1u);
	EXPECT_STREQ(pairs[0].first.Buffer(), "Oval");
	EXPECT_STREQ(pairs[0].second.Buffer(), "Oval Balloon");
	EXPECT_TRUE(ReadBalloonStyleNames(VD_Path((folder + "/missing.txt").c_str())).empty());
}

// A FIFO in the place of the balloons' names file is never opened: the open would wait for a
// writer that never comes.
TEST(TextOptionsViewBalloonFile, AFifoInTheNamesPlaceIsNeverOpened)
{
	TempFolder folder;
	const std::string fifo = folder.File("Styles.txt");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	EXPECT_FALSE(FifoReaderWaits(
	    fifo, [&] { EXPECT_TRUE(ReadBalloonStyleNames(VD_Path(fifo.c_str())).empty()); }));
}

TEST_F(TextOptionsViewTest, TheApplicationsBalloonsComeFirstAndANameNamesOneDocument)
{
	const std::string stock = fFolder.Path() + "/share/kovo/Word Balloons";
	std::filesystem::create_directories(stock);
	ASSERT_TRUE(TextOptWriteBalloon(stock + "/Oval.kovo", {{"No Tail", 1}}));
	std::ofstream(stock + "/Styles.txt") << "Oval=Oval Balloon\n";
	ASSERT_TRUE(TextOptWriteBalloon(BalloonFolder() + "/Oval.kovo", {{"No Tail", 1}}));
	ScopedEnvironment dataDirs("XDG_DATA_DIRS", fFolder.Path() + "/share");
	TextOptionsView& view = Open();
	ASSERT_EQ(view.BalloonStyles().size(), 2u);
	EXPECT_EQ(view.BalloonStyles()[0].path, VD_Path((stock + "/Oval.kovo").c_str()));
	EXPECT_STREQ(view.BalloonStyles()[0].displayName.Buffer(), "Oval Balloon");
	EXPECT_STREQ(view.BalloonStyles()[1].displayName.Buffer(), "Oval");
}

TEST_F(TextOptionsViewTest, NoBalloonDisablesEveryBalloonWidgetAndAnEmptyTextTheSize)
{
	const std::string folder = BalloonFolder();
	ASSERT_TRUE(TextOptWriteBalloon(folder + "/Oval.kovo", {{"No Tail", 1}}));
	TextOptionsView& view = Open();
	for (VD_View* widget : std::initializer_list<VD_View*> {view.BalloonFillBox(),
	         view.BalloonStrokeBox(), view.BalloonFillSwatch(), view.BalloonLineSwatch(),
	         view.BalloonWidthField(), view.BalloonSizeSlider(), view.BalloonSizeField(),
	         view.ProportionalBox(), view.FlipVBox(), view.FlipHBox()})
		EXPECT_FALSE(widget->IsEnabled());
	Choose(view.BalloonPopup(), TextOptionsView::kFirstBalloon);
	EXPECT_STREQ(Settings().BalloonStyle.Buffer(), "Oval");
	EXPECT_TRUE(view.BalloonSizeSlider()->IsEnabled());
	EXPECT_TRUE(view.FlipVBox()->IsEnabled());
	Type(view.TextEntry(), "");
	EXPECT_FALSE(view.BalloonSizeSlider()->IsEnabled());
	EXPECT_FALSE(view.BalloonSizeField()->IsEnabled());
	Choose(view.BalloonPopup(), TextOptionsView::kBalloonNone);
	EXPECT_STREQ(Settings().BalloonStyle.Buffer(), "");
	EXPECT_STREQ(Settings().BalloonPoses.Buffer(), "");
	EXPECT_EQ(view.CountPoses(), 0);
	EXPECT_FALSE(view.FlipVBox()->IsEnabled());
}

TEST_F(TextOptionsViewTest, OnlyTheFirstHundredOneFrameActionsBecomePoses)
{
	const std::string folder = BalloonFolder();
	std::vector<std::pair<std::string, int32_t>> many;
	for (int32_t i = 0; i < 120; i++)
		many.emplace_back("Pose " + std::to_string(i), 1);
	ASSERT_TRUE(TextOptWriteBalloon(folder + "/Many.kovo", many));
	ASSERT_TRUE(TextOptWriteBalloon(folder + "/Mixed.kovo", {{"No Tail", 1}, {"Long", 12}, {"Straight", 1}}));

	Settings().BalloonStyle.Set("Many");
	TextOptionsView& view = Open();
	ASSERT_EQ(view.CountPoses(), 100);
	EXPECT_STREQ(view.PoseName(99).Buffer(), "Pose 99");
	EXPECT_EQ(view.PoseSlider(99)->Maximum(), 100);

	Settings().BalloonStyle.Set("Mixed");
	testing::internal::CaptureStdout();
	view.BuildPoseControls();
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(printed, "Balloon: \"Mixed.kovo\": Pose \"Long\" - duration != 1! Skipping.\n");
	ASSERT_EQ(view.CountPoses(), 2);
	EXPECT_STREQ(view.PoseName(0).Buffer(), "No Tail");
	EXPECT_STREQ(view.PoseName(1).Buffer(), "Straight");
	EXPECT_STREQ(view.PoseDisplayName("Midddle In Short").Buffer(), "Middle In Short");
	EXPECT_STREQ(view.PoseDisplayName("Unlisted").Buffer(), "Unlisted");

	// A balloon that cannot be read gives no poses; the type stays chosen.
	std::ofstream(folder + "/Broken.kovo") << "not a document";
	Settings().BalloonStyle.Set("Broken");
	view.BuildPoseControls();
	EXPECT_EQ(view.CountPoses(), 0);
	EXPECT_EQ(view.PosePanel(), nullptr);
}

TEST_F(TextOptionsViewTest, PosesRoundTripThroughTheirTabbedText)
{
	const std::string folder = BalloonFolder();
	ASSERT_TRUE(TextOptWriteBalloon(folder + "/Oval.kovo", {{"No Tail", 1}, {"Straight", 1}}));
	ASSERT_TRUE(TextOptWriteBalloon(folder + "/Cloud.kovo", {{"No Tail", 1}}));
	Settings().BalloonStyle.Set("Oval");
	Settings().BalloonPoses.Set("No Tail\t30\t");
	TextOptionsView& view = Open();
	ASSERT_EQ(view.CountPoses(), 2);
	EXPECT_EQ(view.PoseSlider(0)->Value(), 30);
	EXPECT_STREQ(view.PoseField(0)->Value(), "30");
	EXPECT_EQ(view.PoseSlider(1)->Value(), 0);
	EXPECT_STREQ(view.PoseField(1)->Value(), "0");

	Type(view.PoseField(1), "150");
	EXPECT_STREQ(view.PoseField(1)->Value(), "100");
	EXPECT_EQ(view.PoseSlider(1)->Value(), 100);
	EXPECT_STREQ(Settings().BalloonPoses.Buffer(), "No Tail\t30\tStraight\t100\t");
	Type(view.PoseField(0), "-5");
	EXPECT_STREQ(view.PoseField(0)->Value(), "0");
	view.PoseSlider(0)->SetValue(40, false, false);
	Send(TextOptionsView::kFirstPoseSlider);
	EXPECT_STREQ(view.PoseField(0)->Value(), "40");
	EXPECT_STREQ(Settings().BalloonPoses.Buffer(), "No Tail\t40\tStraight\t100\t");

	// The same type chosen again keeps the poses; another resets them.
	int32_t oval = -1;
	int32_t cloud = -1;
	for (size_t i = 0; i < view.BalloonStyles().size(); i++) {
		const VD_String name = view.BalloonStyles()[i].path.NameWithoutExtension();
		(name == VD_String("Oval") ? oval : cloud) = int32_t(i);
	}
	Choose(view.BalloonPopup(), TextOptionsView::kFirstBalloon + oval);
	EXPECT_STREQ(Settings().BalloonPoses.Buffer(), "No Tail\t40\tStraight\t100\t");
	Choose(view.BalloonPopup(), TextOptionsView::kFirstBalloon + cloud);
	ASSERT_EQ(view.CountPoses(), 1);
	EXPECT_STREQ(Settings().BalloonPoses.Buffer(), "No Tail\t0\t");
}

TEST_F(TextOptionsViewTest, ThePreviewNoteShowsOnTallScreensOnly)
{
	const auto noteShown = [&] {
		TextOptionsView& view = Open();
		auto* first = dynamic_cast<VD_StaticText*>(view.ChildAt(0));
		return first != nullptr
		    && first->Text() == VD_String("Text is previewed on the artboard while this window is selected");
	};
	vdp::SetWorkAreaOverride(0, 0, 1280, 1200);
	EXPECT_TRUE(noteShown());
	// 700 units high once the bottom margin is kept free.
	vdp::SetWorkAreaOverride(0, 0, 1280, 740);
	EXPECT_FALSE(noteShown());
	vdp::ClearWorkAreaOverride();
}

TEST_F(TextOptionsViewTest, TheFontFilterNarrowsTheListAndTheChosenFontIsStored)
{
	TextOptionsView& view = Open();
	const int32_t all = view.FontList()->CountItems();
	ASSERT_GT(all, 1);
	EXPECT_EQ(view.FontList()->SelItem(), 0);
	EXPECT_STREQ(Settings().FontName.Buffer(), view.FontList()->GetItem(0));
	view.FontFilter()->SetValue("Bold", false, false);
	Send(TextOptionsView::kFontFilter);
	const int32_t shown = view.FontList()->CountItems();
	EXPECT_GT(shown, 0);
	EXPECT_LT(shown, all);
	for (int32_t i = 0; i < shown; i++)
		EXPECT_NE(std::string(view.FontList()->GetItem(i)).find("Bold"), std::string::npos);

	// A stored font that is no longer installed selects the first.
	Settings().FontName.Set("No Such Font");
	view.FontFilter()->SetValue("", false, false);
	Send(TextOptionsView::kFontFilter);
	view.UpdateValues(false);
	EXPECT_EQ(view.FontList()->SelItem(), 0);
	EXPECT_STREQ(Settings().FontName.Buffer(), view.FontList()->GetItem(0));
}

// The font list as the dialog fills it: every installed outline face once (one face in two
// packages, each face of a collection), none without outlines; the longest name, too long for
// the list, keeps its words whole and shows whole as its row's tool tip.
TEST_F(TextOptionsViewTest, TheFontListOffersEachFaceOnceWithItsWordsWhole)
{
	// The system's fonts folders, and interface fonts of their size, for this test only.
	const std::vector<VD_Path> folders = GetFontsFolders();
	ASSERT_EQ(folders.size(), 1u);
	struct Restore {
		VD_Path folder;
		~Restore()
		{
			SetFontsFolder(folder.Buffer());
			ScanFonts(true);
		}
	} restore {folders[0]};
	SetFontsFolder(nullptr);
	ScanFonts(true);
	ASSERT_TRUE(UseInstalledFonts());
	TextOptionsView& view = OpenInWindow();
	VD_TextList* list = view.FontList();
	std::set<std::string> names;
	int32_t longest = -1;
	for (int32_t i = 0; i < list->CountItems(); i++) {
		const std::string name = list->GetItem(i);
		EXPECT_TRUE(names.insert(name).second) << name << " is offered twice";
		if (longest < 0 || name.size() > strlen(list->GetItem(longest)))
			longest = i;
	}
	for (const char* name :
	    {"Liberation Sans Bold", "Noto Sans CJK JP Regular", "Noto Sans CJK KR Regular"})
		EXPECT_EQ(names.count(name), 1u) << name << " (scripts/install-deps test)";
	EXPECT_EQ(names.count("Noto Color Emoji Regular"), 0u);

	ASSERT_GE(longest, 0);
	const std::string name = list->GetItem(longest);
	list->ScrollItemIntoView(longest);
	DrawAll();
	Pump();
	VD_TableColumn* column = list->Table()->ColumnAt(0);
	auto* cell = dynamic_cast<VD_TextControl*>(column->CellViewForRow(longest));
	ASSERT_NE(cell, nullptr);
	const std::string shown = cell->DisplayText().Buffer();
	ASSERT_NE(shown, name) << "the longest name fits the list";
	std::set<std::string> words;
	std::istringstream whole(name);
	for (std::string word; whole >> word;)
		words.insert(word);
	std::istringstream parts(shown);
	for (std::string word; parts >> word;) {
		if (word != "\xE2\x80\xA6") {
			EXPECT_EQ(words.count(word), 1u) << word << " of " << shown;
		}
	}
	EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos);
	VD_String tip;
	list->ToolTipForCell(list->Table(), list->Table()->ItemAtVisibleRow(longest), column, tip);
	EXPECT_EQ(tip, name.c_str());
}

// The text typed into the entry box in a script the interface font lacks (Devanagari, Han)
// draws as that script's glyphs, not as the font's missing-glyph boxes; the box wraps the
// line, places the caret and takes clicks by the widths of the glyphs drawn.
TEST_F(TextOptionsViewTest, TheTextEntryDrawsScriptsTheInterfaceFontLacks)
{
	ASSERT_TRUE(UseInstalledFonts());
	UIFontMetrics metrics;
	ASSERT_TRUE(ReadSystemFontMetrics(metrics));
	const int32_t pixels = PlanUIFonts(nullptr, &metrics).normalSize;
	// No face has this code point of the last private-use plane: it draws as the box.
	const std::string box = "\xF4\x8F\xBF\xBD";
	const struct {
		const char* typed;
		int32_t characters;
		const char* family;
	} cases[] = {
	    {"\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", 6,
	        "Noto Sans Devanagari"},
	    {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 3, "Noto Sans CJK JP"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.family);
		vdp::FontMatch match;
		ASSERT_TRUE(vdp::MatchFont(entry.family, pixels, 0, match));
		ASSERT_EQ(match.family, entry.family) << "fonts-noto-core and fonts-noto-cjk are needed";
		std::unique_ptr<VD_Font> reference = LoadFontFile(match.path.c_str(), match.faceIndex);
		ASSERT_TRUE(reference && reference->SetPixelSize(pixels));
		const int32_t width = reference->StringWidth(entry.typed);

		TextOptionsView& view = OpenInWindow();
		// Shown whole, as in the dialog.
		view.ResizeTo(kWidth, kHeight);
		view.Layout();
		VD_TextControl* field = view.TextEntry();
		DrawAll();
		const VD_Rect area = field->ViewToWindow(field->TextArea());
		Click(VD_Point((area.left + area.right) / 2, (area.top + area.bottom) / 2));
		ASSERT_NE(field->NativeEditor(), nullptr);
		// The entry opens with its text selected: what is typed replaces it.
		TypeText(entry.typed);
		ASSERT_EQ(field->NativeEditor()->Text(), entry.typed);

		const VD_Rect line(area.left, area.top, area.right, area.top + field->Font()->Height() - 1);
		auto pixelsOf = [&](int32_t caretFrame) {
			field->SetCaretFrame(caretFrame);
			DrawAll();
			std::vector<uint32_t> out;
			for (int32_t y = line.top; y <= line.bottom; y++) {
				for (int32_t x = line.left; x <= line.right; x++) {
					const rgb_color c = PixelAt(x, y);
					out.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
				}
			}
			return out;
		};
		const std::vector<uint32_t> withCaret = pixelsOf(0);
		const std::vector<uint32_t> text = pixelsOf(12);
		const VD_Rect ink = InkBounds(line);
		SavePng("textentry_fallback");
		ASSERT_LE(ink.left, ink.right) << "nothing drawn";
		EXPECT_NEAR(ink.right - ink.left + 1, width, 3);

		// The caret stands right after the last glyph (its smoothed edge a pixel either side).
		int32_t caret = INT32_MAX;
		for (size_t i = 0; i < text.size(); i++) {
			if (text[i] != withCaret[i])
				caret = std::min(caret, line.left + int32_t(i % size_t(line.right - line.left + 1)));
		}
		EXPECT_NEAR(caret, area.left + width, 1);
		EXPECT_GE(caret, ink.right - 1);

		// The same number of missing-glyph boxes draws otherwise.
		std::string boxes;
		for (int32_t i = 0; i < entry.characters; i++)
			boxes += box;
		field->NativeEditor()->SetText(boxes.c_str());
		EXPECT_NE(pixelsOf(12), text) << "the typed text draws as boxes";
		field->SetFocus(false);
	}

	// Han characters, one em each, fill the line as their widths say: the caret after a run
	// longer than a line is on the second line, and a click between two characters lands
	// between them.
	vdp::FontMatch match;
	ASSERT_TRUE(vdp::MatchFont("Noto Sans CJK JP", pixels, 0, match));
	std::unique_ptr<VD_Font> reference = LoadFontFile(match.path.c_str(), match.faceIndex);
	ASSERT_TRUE(reference && reference->SetPixelSize(pixels));
	const char* han = "\xE4\xB8\xAD";
	const int32_t em = reference->StringWidth(han);
	ASSERT_GT(em, 0);
	TextOptionsView& view = OpenInWindow();
	view.ResizeTo(kWidth, kHeight);
	view.Layout();
	VD_TextControl* field = view.TextEntry();
	DrawAll();
	const VD_Rect area = field->ViewToWindow(field->TextArea());
	Click(VD_Point((area.left + area.right) / 2, (area.top + area.bottom) / 2));
	ASSERT_NE(field->NativeEditor(), nullptr);
	const int32_t perLine = (area.right - area.left + 1) / em;
	std::string run;
	for (int32_t i = 0; i < perLine + 2; i++)
		run += han;
	TypeText(run.c_str());
	ASSERT_EQ(field->NativeEditor()->Text(), run);
	const int32_t lineHeight = field->Font()->Height();
	const VD_Rect second(area.left, area.top + lineHeight, area.right, area.top + 2 * lineHeight - 1);
	field->SetCaretFrame(12);
	DrawAll();
	const VD_Rect ink = InkBounds(second);
	ASSERT_LE(ink.left, ink.right) << "nothing on the second line";
	EXPECT_NEAR(ink.right - ink.left + 1, 2 * em, 2);

	const int32_t middle = area.top + lineHeight / 2;
	Click(VD_Point(area.left + em + em / 4, middle));
	EXPECT_EQ(field->NativeEditor()->Caret(), 3);
	Click(VD_Point(area.left + 3 * em - em / 4, middle));
	EXPECT_EQ(field->NativeEditor()->Caret(), 9);
	field->SetFocus(false);
}

// #pragma mark - Preview

TEST_F(TextOptionsViewTest, ActivationPreviewsAndDeactivationLeavesTheDocumentAsBefore)
{
	const std::string before = DocumentStateJson(*fDoc);
	TextOptionsView& view = OpenInWindow();
	// Loading the widgets in the focused window shows the preview at once.
	ASSERT_EQ(CountTextLayers(), 1);
	ASSERT_NE(view.TargetLayer(), nullptr);
	EXPECT_EQ(fDoc->CurrentLayer(), view.TargetLayer());
	EXPECT_STREQ(view.TargetLayer()->TextSettings().Text.Buffer(), "Text");
	Type(view.TextEntry(), "Hello");
	EXPECT_STREQ(view.TargetLayer()->TextSettings().Text.Buffer(), "Hello");
	EXPECT_EQ(CountTextLayers(), 1);

	Activate(false);
	EXPECT_EQ(CountTextLayers(), 0);
	EXPECT_EQ(DocumentStateJson(*fDoc), before);
	EXPECT_EQ(fDoc->TempStateDepth(), 0);
	// Other users of the settings see only accepted values meanwhile.
	EXPECT_STREQ(Settings().Text.Buffer(), "Text");

	Activate(true);
	ASSERT_EQ(CountTextLayers(), 1);
	EXPECT_STREQ(view.TargetLayer()->TextSettings().Text.Buffer(), "Hello");
	EXPECT_STREQ(Settings().Text.Buffer(), "Hello");
	Activate(false);
	EXPECT_EQ(DocumentStateJson(*fDoc), before);
}

TEST_F(TextOptionsViewTest, APopupMenuKeepsThePreviewAndAShortcutCommandEndsIt)
{
	const std::string before = DocumentStateJson(*fDoc);
	TextOptionsView& view = OpenInWindow();
	ASSERT_EQ(CountTextLayers(), 1);
	VD_Message opened(VD_PopupMenu::MSG_MENU_OPENED);
	opened.SetPtr("VD_PopupMenu", view.JustificationPopup());
	VD_NotificationCenter::Get()->Notify(&opened);
	EXPECT_TRUE(view.IsPopupOpen());
	Activate(false);
	EXPECT_EQ(CountTextLayers(), 1);
	VD_Message closed(VD_PopupMenu::MSG_MENU_CLOSED);
	closed.SetPtr("VD_PopupMenu", view.JustificationPopup());
	VD_NotificationCenter::Get()->Notify(&closed);
	EXPECT_FALSE(view.IsPopupOpen());

	VD_Message shortcut(VD_Wnd::MSG_SHORTCUT_COMPLETED);
	shortcut.Set("Completed", false);
	VD_NotificationCenter::Get()->Notify(&shortcut);
	EXPECT_EQ(CountTextLayers(), 0);
	EXPECT_TRUE(view.IsPreviewSuspended());
	EXPECT_EQ(DocumentStateJson(*fDoc), before);
}

TEST_F(TextOptionsViewTest, CancelRestoresDocumentAndSettingsAndOkKeepsTheSettings)
{
	const std::string before = DocumentStateJson(*fDoc);
	{
		TextOptionsView& view = OpenInWindow();
		Type(view.TextEntry(), "Dropped");
		ASSERT_EQ(CountTextLayers(), 1);
		Send(VD_Dialog::MSG_CANCEL);
		EXPECT_EQ(CountTextLayers(), 0);
		EXPECT_EQ(DocumentStateJson(*fDoc), before);
		EXPECT_STREQ(Settings().Text.Buffer(), "Text");
		EXPECT_EQ(fRoot->Count(VD_Dialog::MSG_CANCEL), 1);
	}
	TextOptionsView& view = OpenInWindow();
	Type(view.TextEntry(), "Kept");
	Type(view.ScaleField(), "80");
	Send(VD_Dialog::MSG_OK);
	EXPECT_EQ(CountTextLayers(), 0);
	EXPECT_EQ(DocumentStateJson(*fDoc), before);
	EXPECT_STREQ(Settings().Text.Buffer(), "Kept");
	EXPECT_EQ(Settings().TextSize, 80);
	EXPECT_EQ(fRoot->Count(VD_Dialog::MSG_OK), 1);
	CloseView();
	EXPECT_STREQ(Settings().Text.Buffer(), "Kept");
}

// The preview marks the document changed while it shows; once it ends the document is as
// changed as it was before: an unchanged one asks for no save, a changed one still does.
TEST_F(TextOptionsViewTest, TheEndedPreviewLeavesTheDocumentsChangedMarkAsItWas)
{
	for (const bool changedBefore : {false, true}) {
		SCOPED_TRACE(changedBefore ? "changed before" : "unchanged before");
		fDoc->ClearDirty();
		if (changedBefore)
			fDoc->MarkModified();
		TextOptionsView& view = OpenInWindow();
		Type(view.TextEntry(), "Shown");
		ASSERT_EQ(CountTextLayers(), 1);
		EXPECT_TRUE(fDoc->IsModified());
		Activate(false);
		EXPECT_EQ(fDoc->IsModified(), changedBefore);
		Activate(true);
		ASSERT_EQ(CountTextLayers(), 1);
		Send(VD_Dialog::MSG_CANCEL);
		EXPECT_EQ(CountTextLayers(), 0);
		EXPECT_EQ(fDoc->IsModified(), changedBefore);
		CloseView();
	}
}

TEST_F(TextOptionsViewTest, EditingAnExistingLayerChangesItLiveAndUndoesItWhenThePreviewEnds)
{
	auto owned = std::make_unique<TextLayer>();
	TextLayer* text = owned.get();
	text->SetName("Words");
	fDoc->AddLayer(std::move(owned));
	InsertTextParams own = Settings();
	own.Text.Set("Old");
	text->SetTextParams(&own);
	fDoc->SetCurrentLayer(text);
	const std::string before = DocumentStateJson(*fDoc);
	Settings() = own;
	TextOptionsView& view = OpenInWindow(text);
	Type(view.TextEntry(), "New");
	EXPECT_STREQ(text->TextSettings().Text.Buffer(), "New");
	EXPECT_EQ(CountTextLayers(), 1);
	view.SetPreviewEnabled(false);
	EXPECT_EQ(fDoc->LayerByUUID(text->UUID()), text);
	EXPECT_STREQ(text->TextSettings().Text.Buffer(), "Old");
	EXPECT_EQ(DocumentStateJson(*fDoc), before);
}

TEST_F(TextOptionsViewTest, TakenOutOfItsWindowTheViewKeepsItsValuesAndResumesWhenBack)
{
	const std::string before = DocumentStateJson(*fDoc);
	TextOptionsView& view = OpenInWindow();
	Type(view.TextEntry(), "Typed");
	ASSERT_EQ(CountTextLayers(), 1);
	fRoot->RemoveChild(&view);
	EXPECT_TRUE(view.IsDetached());
	EXPECT_EQ(CountTextLayers(), 0);
	EXPECT_EQ(DocumentStateJson(*fDoc), before);
	// Reading while detached gives the values typed, not the widgets.
	view.TextEntry()->SetValue("Elsewhere", false, false);
	view.UpdateValues(true);
	EXPECT_STREQ(Settings().Text.Buffer(), "Typed");

	Add(&view, 0, 0);
	EXPECT_FALSE(view.IsDetached());
	EXPECT_STREQ(view.TextEntry()->Value(), "Typed");
	ASSERT_EQ(CountTextLayers(), 1);
	EXPECT_STREQ(view.TargetLayer()->TextSettings().Text.Buffer(), "Typed");
}

TEST_F(TextOptionsViewTest, ThePreviewNeverRestoresASnapshotItDidNotPush)
{
	// A full stack refuses the preview's push: no preview, and the other snapshots stay.
	for (int32_t i = 0; i < KovoDoc::kTempSnapshotCount; i++)
		fDoc->PushTempState(nullptr);
	ASSERT_EQ(fDoc->TempStateDepth(), KovoDoc::kTempSnapshotCount);
	{
		TextOptionsView& view = OpenInWindow();
		EXPECT_FALSE(view.SnapshotTaken());
		EXPECT_EQ(CountTextLayers(), 0);
		Activate(false);
		EXPECT_EQ(fDoc->TempStateDepth(), KovoDoc::kTempSnapshotCount);
	}
	CloseView();
	while (fDoc->TempStateDepth() > 0)
		fDoc->DiscardTempState();

	// Another caller's snapshot stacked over the preview's is not restored in its place.
	TextOptionsView& view = OpenInWindow();
	ASSERT_TRUE(view.SnapshotTaken());
	fDoc->PushTempState(nullptr);
	Activate(false);
	EXPECT_EQ(fDoc->TempStateDepth(), 2);
}

// #pragma mark - The dialog

TEST_F(TextOptionsViewTest, TheDialogIsMadeForTheCommandWithItsFlags)
{
	TextDlog::RegisterMaker();
	mainlayerdialog::Request request;
	request.document = fDoc.get();
	request.flags = mainlayerdialog::kTextLayerOnly;
	Settings().InheritedStyle1.Set("Gone");
	std::unique_ptr<VD_Dialog> made(mainlayerdialog::Make(mainlayerdialog::kInsertText, request));
	mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, nullptr);
	auto* dialog = dynamic_cast<TextDlog*>(made.get());
	ASSERT_NE(dialog, nullptr);
	EXPECT_STREQ(dialog->Title().Buffer(), "Insert Text");
	EXPECT_STREQ(Settings().InheritedStyle1.Buffer(), "");
	dialog->UpdateValues(false);
	TextOptionsView* view = dialog->OptionsView();
	EXPECT_FALSE(view->MakeLayerBox()->IsEnabled());
	EXPECT_TRUE(view->MakeLayerBox()->Value());
	view->ScaleField()->SetValue("5", false, false);
	VD_Message typed(TextOptionsView::kScaleField);
	view->HandleMessage(&typed);
	EXPECT_TRUE(dialog->OnValidate());
	EXPECT_EQ(Settings().TextSize, 10);
	EXPECT_STREQ(view->ScaleField()->Value(), "10");
	EXPECT_FALSE(view->FontList()->SelItem() < 0);

	// The Layers panel's request: the text always becomes a layer, so no creation boxes.
	TextDlog::RegisterMaker();
	request.flags = mainlayerdialog::kTextLayerMode;
	std::unique_ptr<VD_Dialog> forLayers(mainlayerdialog::Make(mainlayerdialog::kInsertText, request));
	mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, nullptr);
	auto* layerDialog = dynamic_cast<TextDlog*>(forLayers.get());
	ASSERT_NE(layerDialog, nullptr);
	EXPECT_EQ(layerDialog->OptionsView()->MakeLayerBox(), nullptr);
	EXPECT_EQ(layerDialog->OptionsView()->OneShapeBox(), nullptr);
}

} // namespace

// The balloons the program ships are listed under the names their "Styles.txt" gives, each with
// its poses.
TEST_F(TextOptionsViewTest, TheShippedBalloonsAreListedByNameWithTheirPoses)
{
	ScopedEnvironment dataDirs("XDG_DATA_DIRS", KOVO_SHIPPED_SHARE);
	TextOptionsView& view = Open();
	std::set<std::pair<std::string, std::string>> listed;
	for (const BalloonStyleEntry& entry : view.BalloonStyles())
		listed.emplace(entry.path.NameWithoutExtension().Buffer(), entry.displayName.Buffer());
	EXPECT_EQ(listed, (std::set<std::pair<std::string, std::string>> {{"Speech", "Speech Balloon"},
	                      {"Thought", "Thought Balloon"}, {"Shout", "Shout"}}));
	const std::vector<std::string> labels = TextOptMenuLabels(view.BalloonPopup());
	EXPECT_EQ(labels.size(), 5u);

	struct Case {
		const char* balloon;
		std::vector<std::string> poses;
	};
	for (const Case& c : {Case {"Speech", {"No Tail", "Straight"}}, Case {"Thought", {"No Tail", "Straight"}},
	         Case {"Shout", {"No Tail"}}}) {
		SCOPED_TRACE(c.balloon);
		Settings().BalloonStyle.Set(c.balloon);
		view.BuildPoseControls();
		std::vector<std::string> poses;
		for (int32_t i = 0; i < view.CountPoses(); i++)
			poses.emplace_back(view.PoseName(i).Buffer());
		EXPECT_EQ(poses, c.poses);
	}
}
