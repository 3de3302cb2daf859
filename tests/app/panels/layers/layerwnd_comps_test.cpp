// The Layers panel's layer comps: the Layer Comps menu and its submenus, new, update, rename and
// delete with their questions answered as a person does, and showing, hiding and exposing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layerwnd_panel_fixture.h"
#include "lib_kovo/layers/layercomp.h"
#include "mainwindow/alert_answers.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

using LayerWndCompsTest = LayerWndPanelFixture;

std::vector<std::string> LayerWndCompsItems(const VD_Menu* menu)
{
	std::vector<std::string> labels;
	for (int32_t i = 0; menu != nullptr && i < menu->CountItems(); i++)
		labels.emplace_back(menu->ItemLabelAt(i).Buffer());
	return labels;
}

std::vector<std::string> LayerWndCompsNames(const KovoDoc& document)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < document.CountLayerComps(); i++)
		names.emplace_back(document.GetLayerComp(i)->Name());
	return names;
}

} // namespace

TEST_F(LayerWndCompsTest, TheMenuListsTheCommandsAndEnablesCompItemsOnlyWithComps)
{
	AddLayer("A");
	OpenPanel();
	VD_Menu* menu = fPanel->LayerCompsMenu();
	ASSERT_NE(menu, nullptr);
	const std::vector<std::string> labels = {"New Layer Comp...", "Update Layer Comp",
	    "Rename Layer Comp", "", "Expose Layer Comp", "Show Layer Comp", "Hide Layer Comp",
	    "Show All Layers", "Hide All Layers", "", "Expose Layer Comp on Timeline",
	    "Show Layer Comp on Timeline", "Set Timeline Visibility Off", "", "Delete Layer Comp"};
	EXPECT_EQ(LayerWndCompsItems(menu), labels);
	const int32_t submenuItems[] = {1, 2, 4, 5, 6, 10, 11, 12, 14};
	for (int32_t index : submenuItems) {
		EXPECT_NE(menu->ItemSubmenu(index), nullptr) << index;
		EXPECT_FALSE(menu->ItemAtIndex(index).enabled) << index;
	}
	EXPECT_STREQ(menu->ItemSubmenu(6)->Title().Buffer(), "Hide Layer Comp");
	EXPECT_TRUE(menu->ItemAtIndex(7).enabled);
	EXPECT_TRUE(menu->ItemAtIndex(8).enabled);
	EXPECT_TRUE(menu->ItemAtIndex(0).enabled);

	fDoc->AddLayerCompWithName("Walk");
	fDoc->AddLayerCompWithName("Idle");
	// A script's new comps reach the menus through the notification.
	VD_Message added(LayerWnd::kCompsAddedByScript);
	added.SetPtr("KovoDoc", fDoc.get());
	fPanel->HandleMessage(&added);
	for (int32_t index : submenuItems) {
		EXPECT_TRUE(menu->ItemAtIndex(index).enabled) << index;
		EXPECT_EQ(LayerWndCompsItems(menu->ItemSubmenu(index)),
		    std::vector<std::string>({"Idle", "Walk"}))
		    << index;
	}
	EXPECT_EQ(menu->ItemSubmenu(5)->ItemMessage(1), LayerWnd::kShowLayerComp);
	EXPECT_EQ(menu->ItemSubmenu(14)->ItemMessage(0), LayerWnd::kDeleteLayerComp);
}

TEST_F(LayerWndCompsTest, ANewCompTakesTheVisibleLayersAfterANameAndCancelRecordsNothing)
{
	MeshLayer* shown = AddLayer("Shown");
	MeshLayer* hidden = AddLayer("Hidden");
	hidden->SetVisible(false);
	auto* group = AddLayer<GroupLayer>("Group");
	MeshLayer* inner = AddLayer("Inner", group);
	OpenPanel();
	fDoc->ClearDirty();
	const int32_t undo = fDoc->UndoPosition();
	const uint32_t beeps = vdp::BeepCount();

	LayerWndTextAnswers answers(fFake);
	answers.Cancel();
	EXPECT_EQ(fPanel->NewLayerComp(fWindow), nullptr);
	EXPECT_EQ(fDoc->CountLayerComps(), 0);
	EXPECT_EQ(fDoc->UndoPosition(), undo);
	EXPECT_FALSE(fDoc->IsModified());

	answers.Type("");
	answers.Type("Walk");
	LayerComp* comp = fPanel->NewLayerComp(fWindow);
	ASSERT_NE(comp, nullptr);
	EXPECT_EQ(answers.Pending(), 0u);
	ASSERT_EQ(answers.Prompts().size(), 3u);
	EXPECT_EQ(answers.Prompts()[1], "Enter a name for the new layer comp:");
	EXPECT_EQ(vdp::BeepCount(), beeps + 1) << "the empty name beeps and asks again";
	EXPECT_STREQ(comp->Name(), "Walk");
	EXPECT_TRUE(comp->ContainsLayer(shown));
	EXPECT_FALSE(comp->ContainsLayer(hidden));
	EXPECT_TRUE(comp->ContainsLayer(group));
	EXPECT_TRUE(comp->ContainsLayer(inner));
	EXPECT_FALSE(comp->AutoAddsSwitchLayerChildren());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(LayerWndCompsItems(fPanel->CompSubmenu(LayerWnd::kShowMenu)),
	    std::vector<std::string>({"Walk"}));

	// Nothing visible: an empty comp; the preference marks switch children.
	Prefs().Set("NewCompsAutoIncludeSwitchChildren", true);
	fPanel->SetAllLayersVisible(false);
	answers.Type("Empty");
	LayerComp* empty = fPanel->NewLayerComp(fWindow);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->CountLayers(), 0);
	EXPECT_TRUE(empty->AutoAddsSwitchLayerChildren());
	Prefs().Remove("NewCompsAutoIncludeSwitchChildren");
}

TEST_F(LayerWndCompsTest, UpdatingWithAHiddenGroupTakesItsVisibleChildrenOnly)
{
	auto* group = AddLayer<GroupLayer>("Group");
	MeshLayer* child = AddLayer("Child", group);
	MeshLayer* off = AddLayer("Off", group);
	MeshLayer* top = AddLayer("Top");
	group->SetVisible(false);
	off->SetVisible(false);
	OpenPanel();
	LayerComp* comp = fDoc->AddLayerCompWithName("Pose");
	comp->AddLayer(top);
	top->SetVisible(false);
	fPanel->RebuildLayerCompMenus();
	fDoc->ClearDirty();
	const int32_t undo = fDoc->UndoPosition();

	fPanel->ChooseCompMenuItem(LayerWnd::kUpdateLayerComp, 0);
	EXPECT_TRUE(comp->ContainsLayer(child));
	EXPECT_FALSE(comp->ContainsLayer(group));
	EXPECT_FALSE(comp->ContainsLayer(off));
	EXPECT_FALSE(comp->ContainsLayer(top)) << "the list starts again";
	EXPECT_EQ(comp->CountLayers(), 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
}

TEST_F(LayerWndCompsTest, DeletingAsksUnlessAlwaysDeleteIsSet)
{
	AddLayer("A");
	OpenPanel();
	AlertAnswers alerts(fFake);
	for (const char* name : {"One", "Two", "Three"})
		fDoc->AddLayerCompWithName(name);
	fPanel->RebuildLayerCompMenus();

	// "Always delete" ticked, then No: nothing deleted and the preference untouched.
	alerts.Press(0, true);
	fPanel->DeleteLayerComp(fDoc->GetLayerComp(0), fWindow);
	ASSERT_EQ(alerts.Seen().size(), 1u);
	const SeenAlert& seen = alerts.Seen()[0];
	EXPECT_EQ(seen.kind, 1);
	EXPECT_EQ(seen.message, "The layer comp One will be permanently deleted.");
	EXPECT_EQ(seen.informative, "Are you sure you want to do this?");
	EXPECT_EQ(seen.buttons, std::vector<std::string>({"No", "Yes"}));
	EXPECT_EQ(seen.checkBox, "Always delete");
	EXPECT_EQ(fDoc->CountLayerComps(), 3);
	EXPECT_FALSE(Prefs().HasKey("AlwaysDeleteLayerComps"));

	// Yes without the tick: deleted, still asking next time.
	fDoc->ClearDirty();
	alerts.Press(1);
	fPanel->ChooseCompMenuItem(LayerWnd::kDeleteLayerComp, 2);
	EXPECT_EQ(LayerWndCompsNames(*fDoc), std::vector<std::string>({"One", "Three"}));
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_FALSE(Prefs().HasKey("AlwaysDeleteLayerComps"));
	EXPECT_EQ(LayerWndCompsItems(fPanel->CompSubmenu(LayerWnd::kDeleteMenu)),
	    std::vector<std::string>({"One", "Three"}));

	// Yes with the tick stores the preference; after it no question.
	alerts.Press(1, true);
	fPanel->DeleteLayerComp(fDoc->GetLayerComp(1), fWindow);
	EXPECT_TRUE(Prefs().GetBool("AlwaysDeleteLayerComps"));
	EXPECT_EQ(alerts.Seen().size(), 3u);
	LayerComp* last = fDoc->GetLayerComp(0);
	fPanel->DeleteLayerComp(last, fWindow);
	EXPECT_EQ(alerts.Seen().size(), 3u);
	EXPECT_EQ(fDoc->CountLayerComps(), 0);
	EXPECT_FALSE(fPanel->LayerCompsMenu()->ItemAtIndex(14).enabled);

	// A comp that is not the document's is left alone.
	LayerComp stray;
	fPanel->DeleteLayerComp(&stray, fWindow);
	EXPECT_EQ(alerts.Seen().size(), 3u);
}

TEST_F(LayerWndCompsTest, ExposeHideAndShowActOnTheCompsLayersAndMarkTheDocument)
{
	auto* group = AddLayer<GroupLayer>("Group");
	MeshLayer* member = AddLayer("Member", group);
	MeshLayer* sibling = AddLayer("Sibling", group);
	MeshLayer* outside = AddLayer("Outside");
	OpenPanel();
	LayerComp* nested = fDoc->AddLayerCompWithName("Nested");
	nested->AddLayer(member);
	LayerComp* whole = fDoc->AddLayerCompWithName("Whole");
	whole->AddLayer(group);
	whole->AddLayer(member);
	whole->AddLayer(sibling);
	fPanel->RebuildLayerCompMenus();
	const int32_t undo = fDoc->UndoPosition();

	// Expose a comp of one nested layer: its siblings and the group itself go.
	fDoc->ClearDirty();
	fPanel->ApplyCompCommand(nested, LayerWnd::kExposeLayerComp);
	EXPECT_TRUE(member->IsVisible());
	EXPECT_FALSE(sibling->IsVisible());
	EXPECT_FALSE(group->IsVisible());
	EXPECT_FALSE(outside->IsVisible());
	EXPECT_TRUE(fDoc->IsModified());

	// Show: the comp's layers appear, others stay.
	fDoc->ClearDirty();
	fPanel->ApplyCompCommand(whole, LayerWnd::kShowLayerComp);
	EXPECT_TRUE(group->IsVisible() && member->IsVisible() && sibling->IsVisible());
	EXPECT_FALSE(outside->IsVisible());
	EXPECT_TRUE(fDoc->IsModified());

	// Hide: the children go, the group stays.
	fDoc->ClearDirty();
	fPanel->ApplyCompCommand(whole, LayerWnd::kHideLayerComp);
	EXPECT_TRUE(group->IsVisible());
	EXPECT_FALSE(member->IsVisible());
	EXPECT_FALSE(sibling->IsVisible());
	EXPECT_TRUE(fDoc->IsModified());

	// The timeline: expose, off, show.
	fPanel->ApplyCompCommand(nested, LayerWnd::kExposeCompOnTimeline);
	EXPECT_TRUE(member->IsShownOnTimeline());
	EXPECT_FALSE(sibling->IsShownOnTimeline() || group->IsShownOnTimeline()
	    || outside->IsShownOnTimeline());
	fPanel->ApplyCompCommand(whole, LayerWnd::kShowCompOnTimeline);
	EXPECT_TRUE(sibling->IsShownOnTimeline() && group->IsShownOnTimeline());
	EXPECT_FALSE(outside->IsShownOnTimeline());
	fPanel->ApplyCompCommand(nested, LayerWnd::kCompTimelineOff);
	EXPECT_FALSE(member->IsShownOnTimeline());
	EXPECT_TRUE(sibling->IsShownOnTimeline());

	// Show All and Hide All reach nested layers; every action marks, none records a step.
	struct Case {
		int32_t code;
		int32_t index;
	};
	for (const Case& c :
	    {Case {LayerWnd::kHideAllLayers, -1}, Case {LayerWnd::kShowAllLayers, -1},
	        Case {LayerWnd::kShowLayerComp, 0}, Case {LayerWnd::kHideLayerComp, 1},
	        Case {LayerWnd::kExposeLayerComp, 0}, Case {LayerWnd::kShowCompOnTimeline, 1},
	        Case {LayerWnd::kCompTimelineOff, 1}, Case {LayerWnd::kExposeCompOnTimeline, 0}}) {
		fDoc->ClearDirty();
		if (c.index < 0) {
			VD_Message message(c.code);
			fPanel->HandleMessage(&message);
			const bool visible = c.code == LayerWnd::kShowAllLayers;
			for (KovoLayer* layer : std::vector<KovoLayer*> {group, member, sibling, outside})
				EXPECT_EQ(layer->IsVisible(), visible) << layer->Name();
		} else {
			fPanel->ChooseCompMenuItem(c.code, c.index);
		}
		EXPECT_TRUE(fDoc->IsModified()) << c.code;
		EXPECT_EQ(fDoc->UndoPosition(), undo) << c.code;
	}
}

TEST_F(LayerWndCompsTest, ShowClearsItsChecksEvenWithoutAComp)
{
	AddLayer("A");
	OpenPanel();
	fDoc->AddLayerCompWithName("Walk");
	fPanel->RebuildLayerCompMenus();
	VD_Menu* show = fPanel->CompSubmenu(LayerWnd::kShowMenu);
	show->CheckItemAt(0);
	// No item chosen in the submenu: no comp.
	VD_Message message(LayerWnd::kShowLayerComp);
	fPanel->HandleMessage(&message);
	EXPECT_FALSE(show->IsItemCheckedAt(0));
	show->CheckItemAt(0);
	fPanel->ChooseCompMenuItem(LayerWnd::kShowLayerComp, 7);
	EXPECT_FALSE(show->IsItemCheckedAt(0));
}

TEST_F(LayerWndCompsTest, ARenameThatSortsFirstMovesTheCompToTheTopOfEverySubmenu)
{
	AddLayer("A");
	OpenPanel();
	fDoc->AddLayerCompWithName("Beta");
	fDoc->AddLayerCompWithName("Gamma");
	fPanel->RebuildLayerCompMenus();
	const int32_t undo = fDoc->UndoPosition();
	LayerWndTextAnswers answers(fFake);
	answers.Cancel();
	fPanel->ChooseCompMenuItem(LayerWnd::kRenameLayerComp, 1);
	EXPECT_EQ(LayerWndCompsNames(*fDoc), std::vector<std::string>({"Beta", "Gamma"}));
	EXPECT_EQ(fDoc->UndoPosition(), undo);
	ASSERT_EQ(answers.Prompts().size(), 1u);
	EXPECT_EQ(answers.Prompts()[0], "Enter a new name for the layer comp Gamma:");

	const uint32_t beeps = vdp::BeepCount();
	fDoc->ClearDirty();
	answers.Type("");
	answers.Type("Alpha");
	fPanel->ChooseCompMenuItem(LayerWnd::kRenameLayerComp, 1);
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_EQ(LayerWndCompsNames(*fDoc), std::vector<std::string>({"Alpha", "Beta"}));
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	for (int32_t m = 0; m < LayerWnd::kCompMenuCount; m++) {
		EXPECT_EQ(LayerWndCompsItems(fPanel->CompSubmenu(m)),
		    std::vector<std::string>({"Alpha", "Beta"}))
		    << m;
	}
}

TEST_F(LayerWndCompsTest, AddingAndRemovingTheSelectionUsesTheCurrentLayerForOneOrNone)
{
	MeshLayer* a = AddLayer("A");
	MeshLayer* b = AddLayer("B");
	MeshLayer* c = AddLayer("C");
	OpenPanel();
	LayerComp* comp = fDoc->AddLayerCompWithName("Set");
	fDoc->SetCurrentLayer(b);
	fDoc->ClearDirty();
	fPanel->SetSelectedLayersInComp(true, comp);
	EXPECT_TRUE(comp->ContainsLayer(b));
	EXPECT_EQ(comp->CountLayers(), 1);
	EXPECT_TRUE(fDoc->IsModified());

	fDoc->SetCurrentLayer(a);
	a->SetSecondarySelection(true);
	c->SetSecondarySelection(true);
	ASSERT_EQ(fDoc->CountSelectedLayers(), 2);
	fPanel->SetSelectedLayersInComp(true, comp);
	EXPECT_EQ(comp->CountLayers(), 3);
	fPanel->SetSelectedLayersInComp(false, comp);
	EXPECT_EQ(comp->CountLayers(), 1);
	EXPECT_TRUE(comp->ContainsLayer(b));
	fPanel->SetSelectedLayersInComp(true, nullptr);
}
