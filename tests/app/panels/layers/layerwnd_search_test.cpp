// The Layers panel's search bar: the term syntax, each search kind's test, the kind a document
// keeps, the bar's layout, the script functions and the search a document's view keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layerwnd_panel_fixture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/layercomp.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scripting_test_util.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "mainwindow/mainpanel.h"

namespace {

using LayerWndSearchTest = LayerWndPanelFixture;

using LayerWndSearchNames = std::vector<std::string>;

} // namespace

TEST_F(LayerWndSearchTest, TermsJoinWithCommasAlternateWithBarsAndExcludeWithMinus)
{
	for (const char* name :
	    {"Eye", "Mouth", "Eye mouth", "Arm left", "Arm right", "Leg ~x", "Caf\xC3\xA9", "a-b"})
		AddLayer(name);
	OpenPanel();
	const LayerWndSearchNames all
	    = {"a-b", "Caf\xC3\xA9", "Leg ~x", "Arm right", "Arm left", "Eye mouth", "Mouth", "Eye"};
	ASSERT_EQ(Rows(), all);
	struct Case {
		const char* text;
		LayerWndSearchNames rows;
	};
	const Case cases[] = {
	    {"eye,mouth", {"Eye mouth"}},
	    {"EYE | mouth", {"Eye mouth", "Mouth", "Eye"}},
	    {"arm,-left", {"Arm right"}},
	    {"~x", {"Leg ~x"}},
	    {"   ", {}},
	    {",", {}},
	    {" , |,", {}},
	    {"-", all},
	    {"cafe\xCC\x81", {"Caf\xC3\xA9"}},
	    {"a-b", {"a-b"}},
	    {"arm,-x-left", {"Arm right"}},
	    {"", all},
	};
	for (const Case& c : cases) {
		Search(1, c.text);
		EXPECT_EQ(Rows(), c.rows) << '"' << c.text << '"';
	}
	// The groups as parsed: alternatives of terms, lower-cased and trimmed, empty ones kept.
	Search(1, " Eye , MOUTH|\t-Left ,");
	const std::vector<std::vector<std::string>> groups = {{"eye", "mouth"}, {"-left", ""}};
	EXPECT_EQ(fPanel->SearchTerms(), groups);
}

TEST_F(LayerWndSearchTest, EachKindTestsItsOwnText)
{
	auto* head = AddLayer<GroupLayer>("Head");
	auto* parts = AddLayer<GroupLayer>("Parts", head);
	MeshLayer* pupil = AddLayer("Pupil", parts);
	MeshLayer* loose = AddLayer("Loose");
	auto* maskedBone = AddLayer<BoneLayer>("Rig");
	maskedBone->SetGroupMask(GROUP_MASK_SHOW_ALL);
	auto* plainBone = AddLayer<BoneLayer>("Rig 2");
	auto* maskedGroup = AddLayer<GroupLayer>("Masked");
	maskedGroup->SetGroupMask(GROUP_MASK_HIDE_ALL);
	KovoLayerRef reference;
	reference.fSameDoc = true;
	reference.fLayerUUID.Set(pupil->UUID());
	MeshLayer* copy = AddLayer("Copy");
	copy->SetLayerRefInfo(reference);
	maskedGroup->SetLayerRefInfo(reference);
	loose->SetUserTags("wip,face");
	copy->SetUserComments("Fix the outline");
	OpenPanel();

	// Group name: a layer two levels down shows when the outer group's name matches.
	Search(2, "head");
	EXPECT_TRUE(Listed(pupil));
	EXPECT_TRUE(Listed(parts));
	EXPECT_TRUE(Listed(head));
	EXPECT_FALSE(Listed(loose)) << "a top-level layer that is no group never matches";
	Search(2, "parts");
	EXPECT_TRUE(Listed(pupil));
	EXPECT_FALSE(Listed(head));
	// An exclusion passes on the first enclosing name that lacks it.
	Search(2, "-head");
	EXPECT_TRUE(Listed(pupil));
	EXPECT_TRUE(Listed(maskedGroup));
	EXPECT_FALSE(Listed(head));
	EXPECT_FALSE(Listed(loose));

	// Kind: both words, and a reference of any kind.
	Search(4, "bone,masked");
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Rig"}));
	Search(4, "reference");
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Copy", "Masked"}));
	(void)plainBone;

	Search(8, "FACE");
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Loose"}));
	Search(9, "outline");
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Copy"}));
}

TEST_F(LayerWndSearchTest, CompNamesMatchOnlyTheirLayersAndTildeExcludesThere)
{
	MeshLayer* a = AddLayer("A");
	MeshLayer* b = AddLayer("B");
	AddLayer("C");
	OpenPanel();
	Search(3, "front");
	EXPECT_TRUE(Rows().empty()) << "no comps: every layer hidden";

	fDoc->AddLayerCompWithName("Front")->AddLayer(a);
	fDoc->AddLayerCompWithName("Back")->AddLayer(b);
	struct Case {
		const char* text;
		LayerWndSearchNames rows;
	};
	for (const Case& c : {Case {"front", {"A"}}, Case {"~front", {"B"}}, Case {"-back", {"A"}},
	         Case {"front|back", {"B", "A"}}, Case {"side", {}}}) {
		Search(3, c.text);
		EXPECT_EQ(Rows(), c.rows) << c.text;
	}
}

TEST_F(LayerWndSearchTest, LayersOfHiddenBoneGroupsGoWhileTheFieldIsEmpty)
{
	auto* bones = AddLayer<BoneLayer>("Bones");
	K_Skeleton* skeleton = bones->Skeleton();
	skeleton->AddBone(0);
	skeleton->AddBone(0);
	K_BoneGroup* group = skeleton->AddGroup();
	group->AddBone(0);
	group->AddBone(1);
	const K_Bone* shown = group->ActiveBone(true);
	ASSERT_NE(shown, nullptr);
	const int32_t shownID = shown == skeleton->Bone(0) ? 0 : 1;
	MeshLayer* hidden = AddLayer("Hidden arm", bones);
	hidden->SetLayerParentBone(1 - shownID);
	MeshLayer* visible = AddLayer("Shown arm", bones);
	visible->SetLayerParentBone(shownID);
	bones->Expand(true);
	OpenPanel();
	ASSERT_TRUE(Listed(hidden));

	fPanel->BoneGroupButton()->SetValue(true, false, false);
	VD_Message toggle(LayerWnd::kBoneGroupButton);
	fPanel->HandleMessage(&toggle);
	EXPECT_TRUE(LayerWnd::HideBoneGroupsState());
	EXPECT_FALSE(Listed(hidden));
	EXPECT_TRUE(Listed(visible));
	EXPECT_TRUE(Listed(bones));

	fPanel->SetSearchContextValue("arm", false);
	EXPECT_TRUE(Listed(hidden)) << "typed text brings them back into consideration";
	fPanel->SetSearchContextValue("", false);
	EXPECT_FALSE(Listed(hidden));
	fPanel->HandleMessage(&toggle);
	EXPECT_FALSE(LayerWnd::HideBoneGroupsState());
	EXPECT_TRUE(Listed(hidden));
}

TEST_F(LayerWndSearchTest, ThePopUpKindsFilterByLabelAndVisibility)
{
	MeshLayer* red = AddLayer("Red");
	red->SetLabelColor(1);
	MeshLayer* off = AddLayer("Off");
	off->SetVisible(false);
	off->SetShownOnTimeline(false);
	AddLayer("Plain")->SetShownOnTimeline(true);
	OpenPanel();
	fDoc->SetCurrentLayer(red);
	struct Case {
		int32_t kind;
		const char* index;
		LayerWndSearchNames rows;
	};
	const Case cases[] = {
	    {5, "1", {"Red"}},
	    {5, "0", {"Plain", "Off"}},
	    {6, "0", {"Plain", "Red"}},
	    {6, "1", {"Off"}},
	    {6, "2", {"Plain", "Off", "Red"}},
	    {7, "1", {"Off"}},
	};
	for (const Case& c : cases) {
		Search(c.kind, c.index, true);
		EXPECT_EQ(Rows(), c.rows) << c.kind << " " << c.index;
		VD_String value;
		fPanel->GetSearchContextValue(value, true);
		EXPECT_STREQ(value.Buffer(), c.index);
	}
	// The current layer always counts as shown on the timeline.
	red->SetShownOnTimeline(false);
	Search(7, "0", true);
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Plain", "Red"}));
}

TEST_F(LayerWndSearchTest, TheKindComesBackWithTheDocumentButNotItsValue)
{
	AddLayer("One");
	OpenPanel();
	// No stored kind: Name contains..., and choosing one stores it without a change mark.
	EXPECT_EQ(fPanel->GetSearchContext(), 1);
	fDoc->ClearDirty();
	fPanel->SetSearchContext(4);
	EXPECT_EQ(fDoc->Metadata().GetString("layerwnd_searchcontext"), VD_String("5081"));
	EXPECT_FALSE(fDoc->IsModified());

	struct Case {
		const char* stored;
		int32_t kindAfter;
	};
	// The panel shows kind 4 before each document arrives.
	const Case cases[] = {{"5082", 5}, {"5077", 0}, {"5083", 4}, {"5086", 4}, {"-1", 4},
	    {"50800", 4}, {"5080x", 4}, {"", 4}};
	for (const Case& c : cases) {
		fPanel->SetSearchContext(4);
		fPanel->SetSearchContextValue("one", false);
		KovoDoc other;
		other.Metadata().Set("layerwnd_searchcontext", c.stored);
		fPanel->SetDocument(&other);
		EXPECT_EQ(fPanel->GetSearchContext(), c.kindAfter) << '"' << c.stored << '"';
		fPanel->SetDocument(fDoc.get());
	}
	KovoDoc stored;
	stored.Metadata().Set("layerwnd_searchcontext", "5079");
	fPanel->SetSearchContextValue("one", false);
	fPanel->SetDocument(&stored);
	EXPECT_EQ(fPanel->GetSearchContext(), 2);
	VD_String value("x");
	fPanel->GetSearchContextValue(value, false);
	EXPECT_STREQ(value.Buffer(), "") << "choosing a kind empties the field";
	fPanel->SetDocument(fDoc.get());
}

TEST_F(LayerWndSearchTest, PopUpValuesOutOfRangeChangeNothingAndDoNotRefilter)
{
	MeshLayer* a = AddLayer("A");
	a->SetLabelColor(3);
	AddLayer("B");
	OpenPanel();
	fPanel->SetSearchContext(5);
	VD_String value;
	fPanel->GetSearchContextValue(value, true);
	EXPECT_STREQ(value.Buffer(), "12") << "Any Color";
	fPanel->GetSearchContextValue(value, false);
	EXPECT_STREQ(value.Buffer(), "5108");
	EXPECT_EQ(Rows(), LayerWndSearchNames({"B", "A"}));

	fPanel->SetSearchContextValue("3", true);
	EXPECT_EQ(Rows(), LayerWndSearchNames({"A"}));
	// A change the filter has not seen yet stays unseen when nothing is set.
	a->SetLabelColor(4);
	for (const char* bad : {"12", "-1", "99"}) {
		fPanel->SetSearchContextValue(bad, true);
		fPanel->GetSearchContextValue(value, true);
		EXPECT_STREQ(value.Buffer(), "3") << bad;
		EXPECT_EQ(Rows(), LayerWndSearchNames({"A"})) << bad;
	}
	fPanel->SetSearchContextValue("5100", false);
	EXPECT_EQ(Rows(), LayerWndSearchNames({"A"}));
	fPanel->SetSearchContextValue("5108", false);
	EXPECT_EQ(Rows(), LayerWndSearchNames({"B", "A"}));

	fPanel->SetSearchContext(6);
	fPanel->SetSearchContextValue("1", true);
	fPanel->SetSearchContextValue("3", true);
	fPanel->GetSearchContextValue(value, true);
	EXPECT_STREQ(value.Buffer(), "1");

	// No Filter: an empty value, and setting one only reapplies the empty filter.
	fPanel->SetSearchContext(0);
	fPanel->SetSearchContextValue("abc", false);
	fPanel->GetSearchContextValue(value, false);
	EXPECT_STREQ(value.Buffer(), "");
	EXPECT_EQ(Rows(), LayerWndSearchNames({"B", "A"}));
}

TEST_F(LayerWndSearchTest, TheBarKeepsTheKindPopUpNarrowOnNarrowPanelsAndTheValueBeside)
{
	OpenPanel();
	VD_PopupMenu* kind = fPanel->SearchKindPopup();
	ASSERT_GT(fPanel->SearchKindWidth(), 70);
	struct Case {
		int32_t width;
		int32_t kindIndex;
	};
	for (const Case& c : {Case {180, 1}, Case {201, 6}, Case {202, 1}, Case {233, 6},
	         Case {260, 7}, Case {400, 6}, Case {1200, 6}, Case {1200, 1}}) {
		fPanel->SetSearchContext(c.kindIndex);
		fPanel->SetSize(c.width, kHeight);
		const int32_t W = c.width - 1;
		// Never narrower than the chosen kind's label needs, on a panel of usual width.
		const int32_t label = kind->WidthForLabel(kind->CurrentLabel().Buffer());
		const int32_t expected
		    = c.width < 202 ? 70 : std::max(std::min(fPanel->SearchKindWidth(), W - 131), label);
		EXPECT_EQ(kind->Width(), expected) << c.width;
		EXPECT_LE(kind->Width(), std::max({70, W - 131, label})) << c.width;
		const int32_t right = kind->Frame().right;
		if (c.kindIndex == 1) {
			EXPECT_EQ(fPanel->SearchField()->Frame().left, right + 4);
			EXPECT_EQ(fPanel->SearchField()->Width(), W - right - 8);
			EXPECT_TRUE(fPanel->SearchField()->IsEnabled());
			EXPECT_EQ(fPanel->VisibilityPopup()->Frame().left, -1000);
		} else {
			VD_PopupMenu* shown = c.kindIndex == 6 ? fPanel->VisibilityPopup()
			                                       : fPanel->TimelineVisibilityPopup();
			EXPECT_EQ(shown->Frame().left, right + 4);
			EXPECT_GE(shown->Width(), 120) << c.width;
			EXPECT_LE(shown->Width(), 150) << c.width;
			EXPECT_EQ(fPanel->SearchField()->Frame().left, -3000);
			EXPECT_FALSE(fPanel->SearchField()->IsEnabled());
		}
		EXPECT_EQ(fPanel->LabelPopup()->Frame().left, -2000);
	}
	// The table starts below the bar.
	EXPECT_GE(Table()->Frame().top, kind->Frame().bottom);
}

TEST_F(LayerWndSearchTest, ThePopUpsAndTheFieldSendTheirMessagesToThePanel)
{
	MeshLayer* a = AddLayer("Arm");
	AddLayer("Leg");
	OpenPanel();
	// A kind chosen in the kind pop-up's menu reaches the panel as its code.
	VD_Message tags(LayerWnd::kSearchTags);
	fPanel->SearchKindPopup()->HandleMessage(&tags);
	EXPECT_EQ(fPanel->GetSearchContext(), 8);
	a->SetUserTags("limb");
	fPanel->SearchField()->SetValue("limb", false, false);
	VD_Message typed(LayerWnd::kSearchText);
	fPanel->SearchField()->HandleMessage(&typed);
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Arm"}));
	// Choosing a kind empties the field and resets the pop-ups.
	fPanel->LabelPopup()->Menu()->UncheckAll();
	VD_Message name(LayerWnd::kSearchName);
	fPanel->SearchKindPopup()->HandleMessage(&name);
	EXPECT_STREQ(fPanel->SearchField()->Value(), "");
	EXPECT_TRUE(fPanel->LabelPopup()->Menu()->IsChecked(LayerWnd::kAnyColor));
	EXPECT_EQ(Rows(), LayerWndSearchNames({"Leg", "Arm"}));
}

TEST_F(LayerWndSearchTest, ScriptsReachTheMainWindowsPanelAndOnlyWhileItIsOpen)
{
	LayerWnd::RegisterMaker();
	fMain->NewDocument();
	ScriptingTestBed bed;
	KovoDoc* document = fMain->CurrentDocument();
	ScriptInterface face(document, nullptr);
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(&face, "ScriptInterface");
		lua_setglobal(bed.manager->State(), "si");
	}
	// Closed: today's answers.
	ASSERT_EQ(fMain->Panel(mainpanel::kLayers), nullptr);
	EXPECT_EQ(bed.Run("assert(si:LayersWindowGetSearchContext() == 0)"
	                  "si:LayersWindowSetSearchContext(5)"
	                  "assert(si:LayersWindowGetSearchContextValue() == '')"),
	    "");

	Command(3685);
	auto* panel = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(bed.Run("assert(si:LayersWindowGetSearchContext() == 1)"
	                  "si:LayersWindowSetSearchContext(10)"
	                  "assert(si:LayersWindowGetSearchContext() == 1)"
	                  "si:LayersWindowSetSearchContext(-1)"
	                  "si:LayersWindowSetSearchContext(5)"
	                  "assert(si:LayersWindowGetSearchContext() == 5)"
	                  "assert(si:LayersWindowGetSearchContextValue() == '12')"
	                  "si:LayersWindowSetSearchContextValue('4')"
	                  "assert(si:LayersWindowGetSearchContextValue() == '4')"
	                  "si:LayersWindowSetSearchContext(1)"
	                  "si:LayersWindowSetSearchContextValue('R3')"
	                  "assert(si:LayersWindowGetSearchContextValue() == 'R3')"),
	    "");
	EXPECT_STREQ(panel->SearchField()->Value(), "R3");
	EXPECT_EQ(panel->GetSearchContext(), 1);
	Command(3685);
	mainpanel::SetMaker(mainpanel::kLayers, nullptr);
}

TEST_F(LayerWndSearchTest, EachDocumentKeepsItsSearchAcrossSwitches)
{
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	fMain->NewDocument();
	fMain->NewDocument();
	Command(3685);
	auto* panel = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(panel, nullptr);
	ASSERT_EQ(panel->Document(), fMain->DocumentAt(1));
	// Each document's view is stored once with the panel open.
	fMain->SetCurrentDocument(0, true);
	fMain->SetCurrentDocument(1, true);
	panel->SetSearchContextValue("zzz", false);
	EXPECT_EQ(panel->Table()->CountVisibleRows(), 0);
	// The first document's stored kind is one that is not restored: the kind shown stays,
	// with the document's own (empty) text.
	fMain->DocumentAt(0)->Metadata().Set("layerwnd_searchcontext", "5083");

	fMain->SetCurrentDocument(0, true);
	EXPECT_EQ(panel->GetSearchContext(), 1);
	EXPECT_STREQ(panel->SearchField()->Value(), "");
	EXPECT_EQ(panel->Table()->CountVisibleRows(), 1);
	panel->SetSearchContext(2);
	panel->SetSearchContextValue("top", false);

	fMain->SetCurrentDocument(1, true);
	EXPECT_EQ(panel->GetSearchContext(), 1);
	EXPECT_STREQ(panel->SearchField()->Value(), "zzz");
	EXPECT_EQ(panel->Table()->CountVisibleRows(), 0) << "the kept search filters again";

	fMain->SetCurrentDocument(0, true);
	EXPECT_EQ(panel->GetSearchContext(), 2);
	EXPECT_STREQ(panel->SearchField()->Value(), "top");
	Command(3685);
	mainpanel::SetMaker(mainpanel::kLayers, nullptr);
}

TEST_F(LayerWndSearchTest, ANewOrOpenedDocumentIsTheOneThePanelShows)
{
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	fMain->NewDocument();
	Command(3685);
	auto* panel = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(panel, nullptr);
	panel->SetSearchContextValue("zzz", false);
	fMain->NewDocument();
	EXPECT_EQ(panel->Document(), fMain->CurrentDocument());
	EXPECT_STREQ(panel->SearchField()->Value(), "") << "the new document's own search";

	// Opened from a file while the panel is open.
	KovoDoc saved;
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName("Saved layer");
	saved.AddLayer(std::move(layer));
	const std::string path = fFolder.File("opened.kovoproj");
	ASSERT_EQ(saved.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	fMain->OpenFile(path.c_str(), false);
	Pump();
	ASSERT_EQ(fMain->CountDocuments(), 3);
	EXPECT_EQ(panel->Document(), fMain->CurrentDocument());
	ASSERT_EQ(panel->Table()->CountVisibleRows(), 1);
	EXPECT_STREQ(static_cast<KovoLayer*>(panel->Table()->ItemAtVisibleRow(0))->Name(),
	    "Saved layer");
	Command(3685);
	mainpanel::SetMaker(mainpanel::kLayers, nullptr);
}
