// Layer Settings' Bones, Depth Sort, Note, Patch and Switch pages over fixture documents, the
// dialog's messages driven directly: which layers get them, loads that set every widget both
// ways, writing only what changed or what copy-all asks for, and lip sync from the Switch page.
#include "dialogs/layersettings/layersettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "support/skip_missing.h"
#include "dialogs/keys/lipsync.h"
#include "dialogs/text/textoptionsview.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/text_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

int32_t sLsObjAlerts = 0;

// The dialog's own alerts. A picture the test program's resources lack is alerted once per
// process, by whichever test first draws it: not counted, so that a test alone counts as in
// its suite.
int32_t LsObjCountAlert(VD_View*, int32_t, const char*, const char* text, const char*, const char*,
    const char*, const char*)
{
	if (text == nullptr || std::strcmp(text, "Missing resource image!") != 0)
		sLsObjAlerts++;
	return 0;
}

class LsObjTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		sLsObjAlerts = 0;
		fSavedAlert = AlertHook();
		SetAlertHook(&LsObjCountAlert);
		fDoc = std::make_unique<KovoDoc>();
		fDoc->SetDimensions(640, 480);
		LipSync::SetAnalyserPath(VD_Path(fFolder.File("no analyser").c_str()));
	}
	void TearDown() override
	{
		vdp::SetChooser({});
		LipSync::SetAnalyserPath(VD_Path());
		fDialog.reset();
		fDoc.reset();
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	template <typename T> T* Add(const char* name, GroupLayer* parent = nullptr)
	{
		auto layer = std::make_unique<T>();
		layer->SetName(name);
		T* raw = layer.get();
		if (parent != nullptr)
			parent->AddLayer(std::move(layer), true);
		else
			fDoc->AddLayer(std::move(layer));
		return raw;
	}
	// The first layer current, every listed one selected.
	void Select(std::initializer_list<KovoLayer*> layers)
	{
		KovoLayer* first = *layers.begin();
		fDoc->SetSelLayer(first, false, false);
		fDoc->SetCurrentLayer(first);
		if (layers.size() > 1) {
			for (KovoLayer* layer : layers)
				layer->SetSecondarySelection(true);
		}
		(void)fDoc->CountSelectedLayers();
	}
	LayerDlog& Open()
	{
		fDialog.reset();
		fDialog = std::make_unique<LayerDlog>(fWindow, fDoc.get(), fDoc->CurrentLayer());
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void PressOK() { fDialog->UpdateValues(true); }
	std::vector<std::string> Tabs() const
	{
		std::vector<std::string> labels;
		VD_TabView* tabs = fDialog->TabView();
		for (int32_t i = 0; tabs != nullptr && i < tabs->TabCount(); i++)
			labels.emplace_back(tabs->LabelAt(i));
		return labels;
	}
	static void Choose(VD_PopupMenu* popup, int32_t message)
	{
		VD_Message chosen(message);
		popup->HandleMessage(&chosen);
	}

	TempFolder fFolder;
	std::unique_ptr<KovoDoc> fDoc;
	std::unique_ptr<LayerDlog> fDialog;
	VD_AlertFunction fSavedAlert = nullptr;
};

using LsObjLabels = std::vector<std::string>;

bool LsObjHas(const std::vector<std::string>& labels, const char* label)
{
	return std::find(labels.begin(), labels.end(), label) != labels.end();
}

} // namespace

TEST_F(LsObjTest, BoneGroupSwitchNoteAndPatchLayersGetTheirPages)
{
	auto* group = Add<GroupLayer>("group");
	auto* bone = Add<BoneLayer>("bone");
	auto* switchLayer = Add<SwitchLayer>("switch");
	auto* note = Add<NoteLayer>("note");
	auto* patch = Add<PatchLayer>("patch");
	const struct {
		KovoLayer* layer;
		std::vector<const char*> with;
		std::vector<const char*> without;
	} cases[] = {
	    {group, {"Depth Sort", "Masking"}, {"Bones", "Switch"}},
	    {bone, {"Bones", "Depth Sort"}, {"Switch"}},
	    {switchLayer, {"Bones", "Switch"}, {"Depth Sort"}},
	    {note, {"Note"}, {"Bones", "Depth Sort", "Switch", "Patch"}},
	    {patch, {"Patch"}, {"Note"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.layer->Name());
		Select({c.layer});
		Open();
		const LsObjLabels tabs = Tabs();
		for (const char* label : c.with)
			EXPECT_TRUE(LsObjHas(tabs, label)) << label;
		for (const char* label : c.without)
			EXPECT_FALSE(LsObjHas(tabs, label)) << label;
	}
	// A note layer opens on its Note page.
	Select({note});
	Open();
	fDialog->UpdateValues(false);
	EXPECT_STREQ(fDialog->TabView()->LabelAt(fDialog->TabView()->CurrentTab()), "Note");
}

// #pragma mark - Bones

TEST_F(LsObjTest, BindingModeZeroShowsNeitherButtonAndStaysUntilOneIsChosen)
{
	auto* bone = Add<BoneLayer>("bone");
	auto* other = Add<SwitchLayer>("other");
	bone->Skeleton()->fBindingMode = 0;
	other->Skeleton()->fBindingMode = REGION_BINDING;
	other->SetGrandpaBone(false);
	Select({bone, other});
	Open();
	EXPECT_FALSE(fDialog->FlexibleBindingButton()->Value());
	EXPECT_FALSE(fDialog->RegionBindingButton()->Value());
	EXPECT_TRUE(fDialog->NestedLayerControlBox()->Value());
	PressOK();
	EXPECT_EQ(bone->Skeleton()->fBindingMode, 0);
	EXPECT_EQ(other->Skeleton()->fBindingMode, REGION_BINDING);
	EXPECT_FALSE(other->IsGrandpaBone());

	// Flexible chosen reaches both; the untouched nested-control box reaches neither.
	fDialog->FlexibleBindingButton()->SetValue(true, false, false);
	PressOK();
	EXPECT_EQ(bone->Skeleton()->fBindingMode, FLEXI_BINDING);
	EXPECT_EQ(other->Skeleton()->fBindingMode, FLEXI_BINDING);
	EXPECT_FALSE(other->IsGrandpaBone());

	// A reload after the mode changed elsewhere clears the button it no longer matches.
	bone->Skeleton()->fBindingMode = 0;
	fDialog->UpdateAllTabs(false, false);
	EXPECT_FALSE(fDialog->FlexibleBindingButton()->Value());

	fDialog->BonesCopyAllBox()->SetValue(true, false, false);
	PressOK();
	EXPECT_TRUE(other->IsGrandpaBone());
	EXPECT_EQ(bone->Skeleton()->fBindingMode, 0);
}

// #pragma mark - Depth Sort

TEST_F(LsObjTest, UntouchedDepthSortLeavesBothGroupsAndCopyAllCopiesIt)
{
	auto* shown = Add<GroupLayer>("shown");
	auto* other = Add<GroupLayer>("other");
	other->SetDepthSorted(true);
	other->SetDistanceSorted(true);
	Select({shown, other});
	Open();
	EXPECT_FALSE(fDialog->SortByDepthBox()->Value());
	// Enabled as the depth box asks.
	EXPECT_FALSE(fDialog->SortByDistanceBox()->IsEnabled());
	EXPECT_TRUE(fDialog->AnimatedLayerOrderBox()->IsEnabled());
	PressOK();
	EXPECT_FALSE(shown->IsDepthSorted());
	EXPECT_TRUE(other->IsDepthSorted());
	EXPECT_TRUE(other->IsDistanceSorted());

	fDialog->DepthSortCopyAllBox()->SetValue(true, false, false);
	PressOK();
	EXPECT_FALSE(other->IsDepthSorted());
	EXPECT_FALSE(other->IsDistanceSorted());
}

TEST_F(LsObjTest, AReloadShowsDepthSortingTurnedOffSinceAndOKKeepsItOff)
{
	auto* group = Add<GroupLayer>("group");
	Select({group});
	Open();
	fDialog->SortByDepthBox()->SetValue(true, false, false);
	Send(LayerDlog::kDepthSortToggled);
	Send(LayerDlog::kApply);
	ASSERT_TRUE(group->IsDepthSorted());
	EXPECT_TRUE(fDialog->SortByDistanceBox()->IsEnabled());

	// Turned off by an undo: the reload shows it off.
	fDoc->Undo();
	auto* restored = static_cast<GroupLayer*>(fDoc->LayerByName("group"));
	ASSERT_NE(restored, nullptr);
	ASSERT_FALSE(restored->IsDepthSorted());
	fDialog->UpdateAllTabs(false, false);
	ASSERT_NE(fDialog->SortByDepthBox(), nullptr);
	EXPECT_FALSE(fDialog->SortByDepthBox()->Value());

	// Turned off elsewhere while the dialog shows the layer: the same.
	Select({restored});
	Open();
	fDialog->SortByDepthBox()->SetValue(true, false, false);
	Send(LayerDlog::kApply);
	restored->SetDepthSorted(false);
	fDialog->UpdateAllTabs(false, false);
	EXPECT_FALSE(fDialog->SortByDepthBox()->Value());
	EXPECT_FALSE(fDialog->SortByDistanceBox()->IsEnabled());
	PressOK();
	EXPECT_FALSE(restored->IsDepthSorted());
}

// #pragma mark - Note

TEST_F(LsObjTest, ANoteTextLosesItsQuotesAndReachesOthersOnlyWhenChanged)
{
	auto* note = Add<NoteLayer>("note");
	auto* other = Add<NoteLayer>("other");
	note->SetNoteText("first");
	other->SetNoteText("own");
	Select({note, other});
	Open();
	EXPECT_STREQ(fDialog->NoteTextField()->Value(), "first");
	PressOK();
	EXPECT_STREQ(other->NoteText(), "own");

	fDialog->NoteTextField()->SetValue("He said \"hi\"", false, false);
	PressOK();
	EXPECT_STREQ(note->NoteText(), "He said hi");
	EXPECT_STREQ(other->NoteText(), "He said hi");
}

// #pragma mark - Patch

TEST_F(LsObjTest, APatchWithoutATargetOffersItsVectorSiblingsAndTakesTheFirst)
{
	auto* group = Add<GroupLayer>("group");
	auto* first = Add<MeshLayer>("first", group);
	(void)Add<NoteLayer>("note", group);
	auto* second = Add<MeshLayer>("second", group);
	auto* patch = Add<PatchLayer>("patch", group);
	Select({patch});
	Open();
	const VD_ArrayList& targets = fDialog->PatchTargets();
	ASSERT_EQ(targets.Count(), 2);
	EXPECT_EQ(targets.ItemAt(0), first);
	EXPECT_EQ(targets.ItemAt(1), second);
	EXPECT_EQ(fDialog->PatchTargetMenu()->Menu()->FirstCheckedMsg(), LayerDlog::kLayerItemFirst);
	PressOK();
	EXPECT_EQ(patch->TargetLayer(), first);

	// The reload checks the target's item; choosing the other sets it.
	fDialog->UpdateAllTabs(false, false);
	Choose(fDialog->PatchTargetMenu(), LayerDlog::kLayerItemFirst + 1);
	PressOK();
	EXPECT_EQ(patch->TargetLayer(), second);
	fDialog->UpdateAllTabs(false, false);
	EXPECT_EQ(
	    fDialog->PatchTargetMenu()->Menu()->FirstCheckedMsg(), LayerDlog::kLayerItemFirst + 1);
}

TEST_F(LsObjTest, APatchWithoutVectorSiblingsKeepsItsTarget)
{
	auto* group = Add<GroupLayer>("group");
	auto* elsewhere = Add<MeshLayer>("elsewhere");
	auto* patch = Add<PatchLayer>("patch", group);
	patch->SetTargetLayer(elsewhere);
	KovoLayer* before = patch->TargetLayer();
	Select({patch});
	Open();
	EXPECT_EQ(fDialog->PatchTargets().Count(), 0);
	EXPECT_EQ(fDialog->PatchTargetMenu()->Menu()->CountItems(), 0);
	PressOK();
	EXPECT_EQ(patch->TargetLayer(), before);
}

// #pragma mark - Switch

TEST_F(LsObjTest, SwitchFlagsReachOthersOnlyWhenChanged)
{
	auto* shown = Add<SwitchLayer>("shown");
	auto* other = Add<SwitchLayer>("other");
	other->SetInterpMode(true);
	other->SetFBFLayer(true);
	Select({shown, other});
	Open();
	EXPECT_FALSE(fDialog->SwitchInterpolateCheck()->Value());
	PressOK();
	EXPECT_TRUE(other->InterpMode());
	EXPECT_TRUE(other->IsFBFLayer());

	fDialog->SwitchFrameByFrameCheck()->SetValue(true, false, false);
	PressOK();
	EXPECT_TRUE(shown->IsFBFLayer());
	EXPECT_FALSE(shown->InterpMode());
	EXPECT_TRUE(other->InterpMode());
}

TEST_F(LsObjTest, ASwitchDataFileChosenReachesOthersOnlyWhenNewOrCopiedToAll)
{
	const std::string data = fFolder.Write("keys.dat", "KovoSwitch1\n3 b\n");
	auto* shown = Add<SwitchLayer>("shown");
	auto* other = Add<SwitchLayer>("other");
	for (SwitchLayer* layer : {shown, other}) {
		(void)Add<MeshLayer>("a", layer);
		(void)Add<MeshLayer>("b", layer);
	}
	Select({shown, other});
	Open();
	std::optional<std::string> answer;
	vdp::SetChooser([&answer](const vdp::ChooserRequest&) -> std::optional<vdp::ChooserAnswer> {
		if (!answer)
			return std::nullopt;
		return vdp::ChooserAnswer {{*answer}, 0};
	});
	// The menu's items reach the dialog through the shown page.
	fDialog->TabView()->SelectTabWithLabel("Switch");
	VD_Menu* menu = fDialog->SwitchSourcePopup()->Menu();
	EXPECT_TRUE(menu->IsChecked(LayerDlog::kSwitchSourceNone));

	// Cancelled: None stays checked and nothing is applied.
	Choose(fDialog->SwitchSourcePopup(), LayerDlog::kSwitchDataFile);
	EXPECT_TRUE(menu->IsChecked(LayerDlog::kSwitchSourceNone));
	EXPECT_FALSE(menu->IsChecked(LayerDlog::kSwitchDataFile));
	PressOK();
	EXPECT_STREQ(shown->SourceFile(), "");

	answer = data;
	Choose(fDialog->SwitchSourcePopup(), LayerDlog::kSwitchDataFile);
	EXPECT_TRUE(menu->IsChecked(LayerDlog::kSwitchDataFile));
	EXPECT_EQ(std::string(fDialog->SwitchDataPath().Buffer()), data);
	PressOK();
	EXPECT_EQ(std::string(shown->SourceFile()), data);
	EXPECT_EQ(std::string(other->SourceFile()), data);
	EXPECT_STREQ(other->SwitchValues()->GetValue(3), "b");

	// The dialog's layer has the file already: only copy-all gives it to the other.
	other->SetSourceFile(nullptr);
	fDialog->UpdateAllTabs(false, false);
	EXPECT_TRUE(fDialog->SwitchDataPath().IsEmpty());
	answer = data;
	Choose(fDialog->SwitchSourcePopup(), LayerDlog::kSwitchDataFile);
	PressOK();
	EXPECT_STREQ(other->SourceFile(), "");
	Choose(fDialog->SwitchSourcePopup(), LayerDlog::kSwitchDataFile);
	fDialog->SwitchCopyAllCheck()->SetValue(true, false, false);
	PressOK();
	EXPECT_EQ(std::string(other->SourceFile()), data);
}

TEST_F(LsObjTest, ASoundLayerChosenLipSyncsEverySelectedSwitchWithItsOwnChildren)
{
	const std::string path = fFolder.File("tone.wav");
	WriteTone(path);
	auto* sound = Add<AudioLayer>("voice");
	ASSERT_EQ(sound->SetAudioFile(path.c_str(), false, true), 0);
	auto* shown = Add<SwitchLayer>("shown");
	(void)Add<MeshLayer>("Closed", shown);
	(void)Add<MeshLayer>("Open", shown);
	auto* other = Add<SwitchLayer>("other");
	(void)Add<MeshLayer>("shut", other);
	(void)Add<MeshLayer>("wide", other);
	auto* lonely = Add<SwitchLayer>("lonely");
	(void)Add<MeshLayer>("only", lonely);
	lonely->SwitchValues()->SetValue(4, "only");
	Select({shown, other, lonely});
	Open();
	VD_Menu* menu = fDialog->SwitchSourcePopup()->Menu();
	ASSERT_EQ(menu->ItemLabel(LayerDlog::kLayerItemFirst), VD_String("voice"));
	Choose(fDialog->SwitchSourcePopup(), LayerDlog::kLayerItemFirst);
	PressOK();
	// Each switch keyed from the tone with its own children, ending on its first child one frame
	// after the sound.
	const struct {
		SwitchLayer* layer;
		std::vector<std::string> names;
	} keyed[] = {{shown, {"Closed", "Open"}}, {other, {"shut", "wide"}}};
	for (const auto& k : keyed) {
		SCOPED_TRACE(k.layer->Name());
		const AnimString* values = k.layer->SwitchValues();
		ASSERT_GT(values->CountKeys(), 2);
		for (int32_t id = 1; id < values->CountKeys(); id++)
			EXPECT_TRUE(LsObjHas(k.names, values->GetValueByID(id))) << values->GetValueByID(id);
		EXPECT_EQ(values->GetKeyWhen(values->CountKeys() - 1), 25);
		EXPECT_EQ(std::string(values->GetValueByID(values->CountKeys() - 1)), k.names[0]);
	}
	// The one-child switch alerts and keeps its key.
	EXPECT_EQ(sLsObjAlerts, 1);
	EXPECT_STREQ(lonely->SwitchValues()->GetValue(4), "only");
}

// #pragma mark - Text

TEST_F(LsObjTest, TheTextPageGivesOtherTextLayersWhatChangedAndCopyAllKeepsTheirOwnText)
{
	auto* text = Add<TextLayer>("text");
	auto* other = Add<TextLayer>("other");
	InsertTextParams mine = text->GetTextSettings();
	mine.Text = "Hello";
	mine.TextSize = 100;
	mine.Fill = true;
	mine.Kerning = 0;
	mine.Justification = 1;
	text->SetTextParams(&mine);
	InsertTextParams theirs = mine;
	theirs.Text = "Own";
	theirs.Kerning = 40;
	theirs.Justification = 2;
	other->SetTextParams(&theirs);
	Select({text, other});
	Open();
	// A text layer opens on its Text page.
	VD_TabView* tabs = fDialog->TabView();
	ASSERT_NE(tabs, nullptr);
	EXPECT_TRUE(LsObjHas(Tabs(), "Text"));
	EXPECT_STREQ(tabs->LabelAt(tabs->CurrentTab()), "Text");
	ASSERT_NE(fDialog->TextOptions(), nullptr);
	ASSERT_NE(fDialog->TextCopyAllBox(), nullptr);
	EXPECT_STREQ(fDialog->TextOptions()->TextEntry()->Value(), "Hello");

	// Nothing touched: the other layer keeps its own settings.
	PressOK();
	EXPECT_EQ(other->GetTextSettings().Kerning, 40);
	EXPECT_EQ(other->GetTextSettings().Justification, 2);
	EXPECT_STREQ(other->GetTextSettings().Text.Buffer(), "Own");

	// Copy-all gives it every setting of this one but its own text.
	fDialog->TextCopyAllBox()->SetValue(true, false, false);
	PressOK();
	EXPECT_EQ(other->GetTextSettings().Kerning, 0);
	EXPECT_EQ(other->GetTextSettings().Justification, 1);
	EXPECT_STREQ(other->GetTextSettings().Text.Buffer(), "Own");

	// A changed text reaches both, without copy-all.
	fDialog->TextCopyAllBox()->SetValue(false, false, false);
	fDialog->TextOptions()->TextEntry()->SetValue("Changed", false, false);
	PressOK();
	EXPECT_STREQ(text->GetTextSettings().Text.Buffer(), "Changed");
	EXPECT_STREQ(other->GetTextSettings().Text.Buffer(), "Changed");
}

// The height of the text layer's outlines, built first when it has none.
float LsTextHeight(TextLayer& layer)
{
	layer.BuildTextMesh();
	const K_Mesh& mesh = *layer.TextMesh();
	float low = 1e30f;
	float high = -1e30f;
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		low = std::min(low, mesh.Point(i)->fPos.y);
		high = std::max(high, mesh.Point(i)->fPos.y);
	}
	return high - low;
}

// A document saved before text was scaled by the em: "Hg" in Noto Sans at size 256 with the
// shapes laid out then, from font units as they are. With 1000 units to the em they are the
// shapes the em scaling gives at 125, as 125 * 2048 / 1000 = 256.
std::string LsWriteOldTextDocument(TempFolder& folder, const std::string& face)
{
	KovoDoc document;
	document.SetDimensions(640, 480);
	auto owned = std::make_unique<TextLayer>();
	TextLayer* layer = owned.get();
	InsertTextParams params = layer->GetTextSettings();
	params.FontName.Set(face.c_str());
	params.Text.Set("Hg");
	params.TextSize = 125;
	params.Fill = true;
	params.FillCol = {0, 0, 0, 255};
	params.LineCol = {0, 0, 0, 255};
	params.Leading = 0;
	params.Kerning = 0;
	params.BalloonStyle.Set("");
	layer->SetTextParams(&params);
	document.AddLayer(std::move(owned));
	layer->BuildTextMesh();
	layer->TextSettings().TextSize = 256;
	const std::string path = folder.File("old.kovoproj");
	if (document.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false) != 0)
		return "";
	const std::regex scaled(R"(\s*"emscaled"\s*:\s*(true|false)\s*,)");
	return folder.Write("old.kovoproj", std::regex_replace(FileText(path), scaled, ""));
}

// A stored text layer keeps the size of its saved shapes through an edit of its colour in
// Layer Settings, also once saved and opened again; an edit of its text or size lays it out
// scaled by the em, 2048 / 1000 times the old size for Noto Sans, and stays so when reopened.
TEST_F(LsObjTest, AStoredTextKeepsItsSizeUntilItsTextOrSizeIsEdited)
{
	const std::string face = TextTestFamilyFace("Noto Sans");
	if (face.empty())
		KOVO_SKIP_MISSING() << "Noto Sans (fonts-noto-core) is not installed";
	const std::string old = LsWriteOldTextDocument(fFolder, face);
	ASSERT_FALSE(old.empty());
	const struct {
		const char* edit;
		const char* text;
		int32_t size;
		rgb_color fill;
		float growth;
	} cases[] = {
	    {"colour", "Hg", 256, {200, 0, 0, 255}, 1.0f},
	    {"text", "gH", 256, {0, 0, 0, 255}, 2.048f},
	    {"size", "Hg", 200, {0, 0, 0, 255}, 2.048f * 200.0f / 256.0f},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.edit);
		fDialog.reset();
		fDoc = KovoDoc::CreateFromFile(old.c_str());
		ASSERT_FALSE(fDoc->LoadFailed());
		auto* layer = dynamic_cast<TextLayer*>(fDoc->Layer(0));
		ASSERT_NE(layer, nullptr);
		const float stored = LsTextHeight(*layer);
		ASSERT_GT(stored, 0.0f);
		Select({layer});
		Open();
		TextOptionsView* options = fDialog->TextOptions();
		ASSERT_NE(options, nullptr);
		options->FillSwatch()->SetValue(row.fill, false, false);
		options->TextEntry()->SetValue(row.text, false, false);
		options->ScaleSlider()->SetValue(row.size, false, false);
		options->ScaleField()->SetValue(row.size, false, false);
		PressOK();
		layer = dynamic_cast<TextLayer*>(fDoc->Layer(0));
		ASSERT_NE(layer, nullptr);
		ASSERT_EQ(layer->GetTextSettings().FillCol.r, row.fill.r);
		ASSERT_EQ(layer->GetTextSettings().TextSize, row.size);
		EXPECT_NEAR(LsTextHeight(*layer), stored * row.growth, stored * 0.01f);

		// Saved and opened again, a colour edit lays it out at the same size.
		fDialog.reset();
		const std::string saved = fFolder.File("saved.kovoproj");
		ASSERT_EQ(fDoc->SaveToFile(saved.c_str(), 3, "", false, nullptr, 0, false), 0);
		fDoc = KovoDoc::CreateFromFile(saved.c_str());
		ASSERT_FALSE(fDoc->LoadFailed());
		layer = dynamic_cast<TextLayer*>(fDoc->Layer(0));
		ASSERT_NE(layer, nullptr);
		EXPECT_EQ(layer->IsEmScaled(), row.growth != 1.0f);
		Select({layer});
		Open();
		fDialog->TextOptions()->FillSwatch()->SetValue(rgb_color {0, 0, 200, 255}, false, false);
		PressOK();
		layer = dynamic_cast<TextLayer*>(fDoc->Layer(0));
		ASSERT_NE(layer, nullptr);
		ASSERT_EQ(layer->GetTextSettings().FillCol.b, 200);
		EXPECT_NEAR(LsTextHeight(*layer), stored * row.growth, stored * 0.01f);
	}
}

TEST_F(LsObjTest, AnUndoneTextChangeReloadsIntoTheTextPage)
{
	auto* text = Add<TextLayer>("text");
	InsertTextParams mine = text->GetTextSettings();
	mine.Text = "Before";
	mine.TextSize = 100;
	mine.Fill = true;
	text->SetTextParams(&mine);
	Select({text});
	Open();
	fDialog->TextOptions()->TextEntry()->SetValue("After", false, false);
	PressOK();
	ASSERT_STREQ(static_cast<TextLayer*>(fDoc->CurrentLayer())->GetTextSettings().Text.Buffer(),
	    "After");
	fDoc->Undo();
	fDialog->UpdateValues(false);
	ASSERT_NE(fDialog->TextOptions(), nullptr);
	EXPECT_STREQ(fDialog->TextOptions()->TextEntry()->Value(), "Before");
	// The reloaded page writes nothing back at the next OK.
	PressOK();
	auto* now = static_cast<TextLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(now, nullptr);
	EXPECT_STREQ(now->GetTextSettings().Text.Buffer(), "Before");
}
