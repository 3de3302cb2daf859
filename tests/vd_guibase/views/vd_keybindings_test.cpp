#include "vd_guibase/views/vd_keybindings.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/keybindings_sample_p.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

constexpr uint32_t kShift = 1;
constexpr uint32_t kCtrl = 2;

class RecordingHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }

	std::vector<int32_t> codes;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
	const size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	if (at != std::string::npos)
		text.replace(at, from.size(), to);
	return text;
}

class KeyBindingsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		path = folder / "KeyBindings.json";
		WriteTextFile(path, kSampleKeyBindings);
		ASSERT_TRUE(VD_KeyBindings::Create(path.c_str(), 7));
		manager = VD_KeyBindings::Instance();
		ASSERT_NE(manager, nullptr);
	}

	void TearDown() override { VD_KeyBindings::Destroy(); }

	ScratchFolder folder;
	std::string path;
	VD_KeyBindings* manager = nullptr;
	RecordingHandler handler;
};

TEST_F(KeyBindingsTest, CreateSetsUpTheManager)
{
	EXPECT_TRUE(manager->enabled);
	EXPECT_FALSE(manager->resolveConflictsOnReload);
	EXPECT_FALSE(manager->includeMenuGroups);
	EXPECT_FALSE(manager->includeToolGroups);
	EXPECT_EQ(manager->expectedVersion, 7);
	EXPECT_EQ(manager->platformMask, 8u);
	EXPECT_EQ(manager->filePath, path.c_str());
	ASSERT_NE(manager->FindActionByID("/Windows/Main/Save"), nullptr);
}

TEST_F(KeyBindingsTest, CreateFailsForAnotherVersionOrNoFile)
{
	EXPECT_FALSE(VD_KeyBindings::Create(path.c_str(), 8));
	EXPECT_EQ(VD_KeyBindings::Instance(), nullptr);
	EXPECT_FALSE(VD_KeyBindings::Create((folder / "missing.json").c_str(), 7));
	EXPECT_EQ(VD_KeyBindings::Instance(), nullptr);
}

TEST_F(KeyBindingsTest, ControlShiftSDoesNotFireControlS)
{
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 100), 0);
	EXPECT_TRUE(manager->HandleKeyDown('S', kCtrl)) << "upper case is lowered";
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl | kShift));
	EXPECT_FALSE(manager->HandleKeyDown('s', 0));
	EXPECT_EQ(handler.codes, (std::vector<int32_t> {100}));

	ASSERT_EQ(manager->BindAction("/Windows/Main/SaveAs", &handler, 101), 0);
	EXPECT_TRUE(manager->HandleKeyDown('s', kCtrl | kShift));
	EXPECT_TRUE(manager->HandleKeyDown('s', kCtrl));
	EXPECT_EQ(handler.codes, (std::vector<int32_t> {100, 101, 100}));
	EXPECT_FALSE(manager->HandleKeyUp('s', kCtrl)) << "bound for press only";
}

TEST_F(KeyBindingsTest, MenuAndToolGroupsAreNotDispatched)
{
	EXPECT_EQ(manager->BindAction("/Menus/File/Open", &handler, 1), 0);
	EXPECT_EQ(manager->BindAction("[TOOL]Pen", &handler, 2), 0);
	EXPECT_FALSE(manager->HandleKeyDown('o', kCtrl));
	EXPECT_FALSE(manager->HandleKeyDown('p', 0));
	EXPECT_TRUE(handler.codes.empty());

	manager->includeMenuGroups = true;
	manager->includeToolGroups = true;
	manager->Rebuild();
	EXPECT_TRUE(manager->HandleKeyDown('o', kCtrl));
	EXPECT_TRUE(manager->HandleKeyDown('p', 0));
	EXPECT_EQ(handler.codes, (std::vector<int32_t> {1, 2}));
}

TEST_F(KeyBindingsTest, BindActionRefusesWhatDoesNotApply)
{
	EXPECT_EQ(manager->BindAction("/Windows/Old/Thing", &handler, 1), -4);
	EXPECT_EQ(manager->BindAction("/Nothing", &handler, 1), -4);
	VD_KeyBindings empty;
	EXPECT_EQ(empty.BindAction("/Windows/Main/Save", &handler, 1), -4);
	EXPECT_FALSE(empty.IsShortcutFree('q', kCtrl));
	EXPECT_EQ(empty.FindActionByID("/Windows/Main/Save"), nullptr);
	std::unique_ptr<VD_String> text(empty.ToFileText());
	EXPECT_TRUE(text->IsEmpty());
}

TEST_F(KeyBindingsTest, BatchRebuildsOnce)
{
	manager->batchOpen = true;
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 100), 0);
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl));
	manager->batchOpen = false;
	manager->Rebuild();
	EXPECT_TRUE(manager->HandleKeyDown('s', kCtrl));
}

TEST_F(KeyBindingsTest, RemoveHandlerStopsDispatch)
{
	RecordingHandler other;
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 100), 0);
	ASSERT_EQ(manager->BindAction("/Windows/Main/SaveAs", &other, 200), 0);
	manager->RemoveHandler(&handler);
	EXPECT_FALSE(manager->batchOpen);
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl));
	EXPECT_TRUE(manager->HandleKeyDown('s', kCtrl | kShift));
	VD_KeyBindingNode* save = manager->FindActionByID("/Windows/Main/Save");
	EXPECT_EQ(save->handler, nullptr);
	EXPECT_EQ(save->messageCode, 0);
	EXPECT_FALSE(save->onPress);
	EXPECT_TRUE(handler.codes.empty());
	EXPECT_EQ(other.codes, (std::vector<int32_t> {200}));
}

TEST_F(KeyBindingsTest, NothingFiresWhenDisabledOrWithoutCode)
{
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 0), 0);
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl));
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 5), 0);
	manager->enabled = false;
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl));
	EXPECT_TRUE(handler.codes.empty());
}

TEST_F(KeyBindingsTest, ReleaseBindings)
{
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 100), 0);
	VD_KeyBindingNode* save = manager->FindActionByID("/Windows/Main/Save");
	save->onPress = false;
	save->onRelease = true;
	manager->Rebuild();
	EXPECT_EQ(manager->releaseBound.Count(), 1);
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl));
	EXPECT_TRUE(manager->HandleKeyUp('s', kCtrl));
	EXPECT_EQ(handler.codes, (std::vector<int32_t> {100}));
}

TEST_F(KeyBindingsTest, LookupListsAreSortedAndSplit)
{
	ASSERT_EQ(manager->BindAction("/Windows/Main/SaveAs", &handler, 1), 0);
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 2), 0);
	ASSERT_EQ(manager->BindAction("/Windows/Style/IncreaseLineWidth", &handler, 3), 0);
	ASSERT_EQ(manager->BindAction("/Windows/Main/NoKey", &handler, 4), 0);
	ASSERT_EQ(manager->pressBound.Count(), 3);
	ASSERT_EQ(manager->pressUnbound.Count(), 1);
	EXPECT_TRUE(manager->pressBound.IsSorted());
	auto at
	    = [&](int32_t i) { return static_cast<VD_KeyBindingNode*>(manager->pressBound.ItemAt(i)); };
	EXPECT_EQ(at(0)->keyCode, ']');
	EXPECT_EQ(at(1)->modifiers, kCtrl);
	EXPECT_EQ(at(2)->modifiers, kCtrl | kShift);
}

TEST_F(KeyBindingsTest, ReloadKeepsBoundHandlers)
{
	ASSERT_EQ(manager->BindAction("/Windows/Style/IncreaseLineWidth", &handler, 10), 0);
	ASSERT_EQ(manager->BindAction("/Windows/Main/NoKey", &handler, 11), 0);
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 12), 0);

	std::string text = Replace(kSampleKeyBindings, R"("boundKey": "]")", R"("boundKey": "[")");
	text = Replace(text,
	    "\"modifiers\": \"\",\n\t\t\t\t\t\"actionDescriptionKey\": \"/Windows/Main/NoKey\",\n"
	    "\t\t\t\t\t\"boundKey\": \"\"",
	    "\"modifiers\": \"cmd-ctrl\",\n\t\t\t\t\t\"actionDescriptionKey\": "
	    "\"/Windows/Main/NoKey\",\n\t\t\t\t\t\"boundKey\": \"n\"");
	text = Replace(text, "/Windows/Main/Save\"", "/Windows/Main/Renamed\"");
	const std::string second = folder / "Second.json";
	WriteTextFile(second, text);
	ASSERT_TRUE(manager->ReloadFile(second.c_str()));
	EXPECT_EQ(manager->filePath, second.c_str());

	EXPECT_FALSE(manager->HandleKeyDown(']', 0));
	EXPECT_TRUE(manager->HandleKeyDown('[', 0));
	EXPECT_TRUE(manager->HandleKeyDown('n', kCtrl)) << "a new key moves it to the bound list";
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl)) << "its identifier is gone";
	EXPECT_EQ(handler.codes, (std::vector<int32_t> {10, 11}));
	EXPECT_EQ(manager->pressUnbound.Count(), 0);
}

TEST_F(KeyBindingsTest, ReloadKeepsReleaseBindingsForRelease)
{
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 100), 0);
	VD_KeyBindingNode* save = manager->FindActionByID("/Windows/Main/Save");
	save->onPress = false;
	save->onRelease = true;
	manager->Rebuild();
	ASSERT_TRUE(manager->ReloadFile(path.c_str()));
	manager->Rebuild();
	EXPECT_FALSE(manager->HandleKeyDown('s', kCtrl));
	EXPECT_TRUE(manager->HandleKeyUp('s', kCtrl));
	EXPECT_EQ(handler.codes, (std::vector<int32_t> {100}));
}

TEST_F(KeyBindingsTest, FailedReloadChangesNothing)
{
	ASSERT_EQ(manager->BindAction("/Windows/Main/Save", &handler, 12), 0);
	const std::string other = folder / "Other.json";
	WriteTextFile(other, Replace(kSampleKeyBindings, "\"7\"", "\"9\""));
	EXPECT_FALSE(manager->ReloadFile(other.c_str()));
	WriteTextFile(other, "{ not json");
	EXPECT_FALSE(manager->ReloadFile(other.c_str()));
	EXPECT_EQ(manager->filePath, path.c_str());
	EXPECT_TRUE(manager->HandleKeyDown('s', kCtrl));
}

TEST_F(KeyBindingsTest, ReloadValidatesAndResolvesClashesWhenAsked)
{
	std::string text = Replace(kSampleKeyBindings, R"("boundKey": "p")", R"("boundKey": "]")");
	text = Replace(text, R"("modifiers": "cmd-ctrl",
					"actionDescriptionKey": "/Menus/File/Open",)",
	    R"("modifiers": "",
					"actionDescriptionKey": "/Menus/File/Open",)");
	const std::string other = folder / "Clash.json";
	WriteTextFile(other, text);
	manager->resolveConflictsOnReload = true;
	ASSERT_TRUE(manager->ReloadFile(other.c_str()));
	EXPECT_EQ(manager->FindActionByID("/Menus/File/Open")->keyCode, 0) << "menus need a modifier";
	EXPECT_EQ(manager->FindActionByID("/Windows/Style/IncreaseLineWidth")->keyCode, ']');
	EXPECT_EQ(manager->FindActionByID("[TOOL]Pen")->keyCode, 0) << "the later one loses";
}

TEST_F(KeyBindingsTest, ShortcutQueries)
{
	EXPECT_FALSE(manager->IsShortcutFree('s', kCtrl));
	EXPECT_TRUE(manager->IsShortcutFree('t', kCtrl)) << "its group is for another platform";
	EXPECT_TRUE(manager->IsShortcutFree(0, 0));
	VD_ArrayList list;
	list.Append(manager->FindActionByID("[TOOL]Pen"));
	manager->ActionsWithShortcut('s', kCtrl, list);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_EQ(list.ItemAt(0), manager->FindActionByID("/Windows/Main/Save"));
	manager->ActionsWithShortcut(0, 0, list);
	EXPECT_EQ(list.Count(), 0);
}

class SuggestionTest : public ::testing::Test {
protected:
	SuggestionTest()
	{
		manager.root = std::make_unique<VD_KeyBindingNode>(true);
		manager.root->SetPlatformTags(0, CurrentPlatformTags());
	}

	std::string Describe(const std::vector<VD_Shortcut>& list)
	{
		std::string text;
		for (const VD_Shortcut& s : list) {
			text.push_back(char(s.keyCode));
			text.append(std::to_string(s.modifiers));
			text.push_back(' ');
		}
		return text;
	}

	VD_KeyBindings manager;
};

TEST_F(SuggestionTest, KeepsTheLastElevenOfTwenty)
{
	std::vector<VD_Shortcut> list {{'x', 9}};
	manager.SuggestShortcuts(VD_KeyBindingNode::kMenuAction, list);
	EXPECT_EQ(Describe(list), "j2 k2 l2 m2 n2 o2 p2 q2 r2 s2 t2 ");
	manager.SuggestShortcuts(VD_KeyBindingNode::kToolAction, list);
	EXPECT_EQ(Describe(list), "j0 k0 l0 m0 n0 o0 p0 q0 r0 s0 t0 ");
	manager.SuggestShortcuts(VD_KeyBindingNode::kWindowAction, list);
	EXPECT_EQ(Describe(list), "j5 k5 l5 m5 n5 o5 p5 q5 r5 s5 t5 ");
}

TEST_F(SuggestionTest, SkipsTakenShortcuts)
{
	auto* action = new VD_KeyBindingNode(false);
	action->SetPlatformTags(0, CurrentPlatformTags());
	action->keyCode = 'k';
	action->modifiers = kCtrl;
	manager.root->AppendChild(action);
	std::vector<VD_Shortcut> list;
	manager.SuggestShortcuts(VD_KeyBindingNode::kMenuAction, list);
	EXPECT_EQ(Describe(list), "j2 l2 m2 n2 o2 p2 q2 r2 s2 t2 u2 ");
	EXPECT_EQ(manager.CandidateShortcut('k', kCtrl, 1), nullptr);
	auto pair = manager.CandidateShortcut('k', kCtrl | kShift, 1);
	ASSERT_NE(pair, nullptr);
	EXPECT_EQ(*pair, (VD_Shortcut {'k', kCtrl | kShift}));
	EXPECT_EQ(manager.CandidateShortcut('a', 4, 0), nullptr) << "Alt+A is reserved";
	VD_KeyBindings empty;
	EXPECT_EQ(empty.CandidateShortcut('q', kCtrl, 1), nullptr);
}

TEST(AddBindingGroup, AddsUnderTheParent)
{
	EXPECT_EQ(AddBindingGroup("/G", 0), nullptr) << "no manager, no parent";
	VD_KeyBindingNode root(true);
	EXPECT_EQ(AddBindingGroup(nullptr, 0, &root), nullptr);
	VD_KeyBindingNode* tools = AddBindingGroup("[TOOLGROUP]Draw", 0, &root);
	ASSERT_NE(tools, nullptr);
	EXPECT_EQ(tools->groupTitle, "Draw");
	EXPECT_TRUE(tools->appliesHere);
	VD_KeyBindingNode* old = AddBindingGroup("/Old", 4, &root);
	EXPECT_FALSE(old->appliesHere);
	EXPECT_EQ(root.CountChildren(), 2);
	EXPECT_EQ(root.ChildAt(1), old);
}

} // namespace
