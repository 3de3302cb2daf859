#include "vd_guibase/views/vd_shortcutrules.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/views/vd_keybindingnode.h"

namespace {

constexpr uint32_t kRuleShift = 1;
constexpr uint32_t kRuleCtrl = 2;
constexpr uint32_t kAlt = 4;
constexpr int32_t kF1 = -20;
constexpr int32_t kF4 = -23;

TEST(ShortcutRules, ValidateTable)
{
	struct Case {
		int32_t key;
		uint32_t bits;
		int32_t kind;
		bool allowed;
	} cases[] = {
	    {'a', kAlt, 0, false},
	    {'a', kAlt | kRuleShift, 0, true},
	    {'.', kRuleCtrl, 0, false},
	    {'.', kRuleCtrl | kRuleShift, 0, true},
	    {kF4, kRuleCtrl | kAlt, 0, true},
	    {kF4, kRuleCtrl, 0, false},
	    {kF4, kAlt, 0, false},
	    {kF4, 0, 0, false},
	    {kF4, kRuleShift, 0, true},
	    {kF1, kRuleCtrl, 0, true},
	    {kF1, kRuleShift, 0, false},
	    {kF1, 0, 0, false},
	    {-21, 0, 0, false},
	    {-21, kRuleShift, 0, true},
	    {-29, 0, 0, false},
	    {-25, 0, 0, true},
	    {'t', kRuleShift, 2, true},
	    {'t', 0, 2, true},
	    {'t', kRuleCtrl, 2, false},
	    {'t', kAlt | kRuleShift, 2, false},
	    {'s', 0, 1, false},
	    {'s', kRuleCtrl, 1, true},
	    {'s', 0, 3, true},
	    {'s', 0, 0, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(ValidateShortcut(c.key, c.bits, c.kind), c.allowed)
		    << c.key << " " << c.bits << " kind " << c.kind;
}

TEST(ShortcutRules, ReservedKeysAndNoKey)
{
	for (int32_t kind = 0; kind <= 3; kind++) {
		for (uint32_t bits = 0; bits <= 7; bits++) {
			EXPECT_TRUE(ValidateShortcut(0, bits, kind));
			EXPECT_FALSE(ValidateShortcut(' ', bits, kind));
			for (int32_t key = -13; key <= -1; key++)
				EXPECT_FALSE(ValidateShortcut(key, bits, kind)) << key;
		}
	}
}

TEST(ShortcutRules, ReasonIsTheFirstRefusingRule)
{
	VD_String reason;
	EXPECT_FALSE(ValidateShortcut(-1, kRuleCtrl, 1, &reason));
	EXPECT_TRUE(reason.StartsWith("The arrows, tab, space")) << reason.Buffer();
	EXPECT_FALSE(ValidateShortcut('s', 0, 1, &reason));
	EXPECT_EQ(reason, "Menu commands must include a modifier key such as shift, alt or control");
	EXPECT_FALSE(ValidateShortcut('a', kAlt, 2, &reason));
	EXPECT_EQ(reason, "Tool shortcuts may only include the Shift modifier");
	EXPECT_FALSE(ValidateShortcut(kF4, kAlt, 0, &reason));
	EXPECT_EQ(reason, "The shortcut you entered is reserved for use by the System");
	reason = "untouched";
	EXPECT_TRUE(ValidateShortcut('s', kRuleCtrl, 1, &reason));
	EXPECT_EQ(reason, "untouched");
}

// A tree built by hand: actions carry their resolved shortcut and customised flag.
class ShortcutTree : public ::testing::Test {
protected:
	ShortcutTree()
	    : root(true)
	{
		root.SetPlatformTags(0, CurrentPlatformTags());
	}

	VD_KeyBindingNode* Group(VD_KeyBindingNode* parent, const char* key, uint32_t tags = 0)
	{
		auto* group = new VD_KeyBindingNode(true);
		group->groupNameKey = key;
		group->SetPlatformTags(tags, CurrentPlatformTags());
		parent->AppendChild(group);
		return group;
	}

	VD_KeyBindingNode* Action(VD_KeyBindingNode* parent, const char* id, int32_t key, uint32_t bits,
	    bool customised = false)
	{
		auto* action = new VD_KeyBindingNode(false);
		action->actionDescriptionKey = id;
		action->keyCode = key;
		action->modifiers = bits;
		action->customised = customised;
		action->keyEntries->Append("EN x");
		action->SetPlatformTags(0, CurrentPlatformTags());
		parent->AppendChild(action);
		return action;
	}

	VD_KeyBindingNode root;
};

TEST_F(ShortcutTree, ValidateClearsOnlyTheKeyCode)
{
	VD_KeyBindingNode* menus = Group(&root, "/Menus/File");
	VD_KeyBindingNode* bad = Action(menus, "/Menus/File/Open", 'o', 0);
	VD_KeyBindingNode* good = Action(menus, "/Menus/File/Save", 's', kRuleCtrl);
	VD_KeyBindingNode* tool = Action(&root, "[TOOL]Pen", 'p', kRuleCtrl);
	EXPECT_TRUE(ValidateKeyBindings(&root, false));
	EXPECT_EQ(bad->keyCode, 0);
	EXPECT_EQ(bad->modifiers, 0u);
	EXPECT_EQ(bad->keyEntries->Count(), 1);
	EXPECT_EQ(good->keyCode, 's');
	EXPECT_EQ(tool->keyCode, 0);
	EXPECT_EQ(tool->modifiers, kRuleCtrl);
	EXPECT_FALSE(ValidateKeyBindings(&root, false));
}

TEST_F(ShortcutTree, ValidateStopsAtFirstOnlyAtItsOwnLevel)
{
	VD_KeyBindingNode* group = Group(&root, "/Menus/A");
	VD_KeyBindingNode* first = Action(group, "/Menus/A/1", 'a', 0);
	VD_KeyBindingNode* second = Action(group, "/Menus/A/2", 'b', 0);
	VD_KeyBindingNode* later = Action(&root, "/Menus/B", 'c', 0);
	EXPECT_TRUE(ValidateKeyBindings(&root, true));
	EXPECT_EQ(first->keyCode, 0);
	EXPECT_EQ(second->keyCode, 0) << "a group below is walked to its end";
	EXPECT_EQ(later->keyCode, 'c') << "the top level stopped";
}

TEST_F(ShortcutTree, ValidateIgnoresActionsThatDoNotApply)
{
	VD_KeyBindingNode* action = Action(&root, "/Menus/Mac", 'm', 0);
	action->SetPlatformTags(2, CurrentPlatformTags());
	EXPECT_FALSE(ValidateKeyBindings(&root, false));
	EXPECT_EQ(action->keyCode, 'm');
}

TEST_F(ShortcutTree, FirstDefaultKeepsTheShortcut)
{
	VD_KeyBindingNode* first = Action(&root, "/A", 'k', kRuleCtrl);
	VD_KeyBindingNode* second = Action(Group(&root, "/G"), "/B", 'k', kRuleCtrl);
	VD_ArrayList used;
	EXPECT_TRUE(ResolveShortcutConflicts(used, &root, false));
	EXPECT_EQ(first->keyCode, 'k');
	EXPECT_EQ(second->keyCode, 0);
	EXPECT_EQ(second->modifiers, 0u);
}

TEST_F(ShortcutTree, DefaultBeatsCustomisedWhicheverComesFirst)
{
	for (bool customisedFirst : {true, false}) {
		VD_KeyBindingNode tree(true);
		tree.SetPlatformTags(0, CurrentPlatformTags());
		VD_KeyBindingNode* a = Action(&tree, "/A", 'k', kRuleCtrl, customisedFirst);
		VD_KeyBindingNode* b = Action(&tree, "/B", 'k', kRuleCtrl, !customisedFirst);
		VD_ArrayList used;
		EXPECT_TRUE(ResolveShortcutConflicts(used, &tree, false));
		VD_KeyBindingNode* winner = customisedFirst ? b : a;
		VD_KeyBindingNode* loser = customisedFirst ? a : b;
		EXPECT_EQ(winner->keyCode, 'k');
		EXPECT_EQ(loser->keyCode, 0);
		ASSERT_EQ(used.Count(), 1);
		EXPECT_EQ(used.ItemAt(0), winner);
	}
}

TEST_F(ShortcutTree, CustomisedThenTwoDefaults)
{
	VD_KeyBindingNode* custom = Action(&root, "/A", 'k', kRuleCtrl, true);
	VD_KeyBindingNode* firstDefault = Action(&root, "/B", 'k', kRuleCtrl);
	VD_KeyBindingNode* secondDefault = Action(&root, "/C", 'k', kRuleCtrl);
	VD_KeyBindingNode* other = Action(&root, "/D", 'j', kRuleCtrl);
	VD_ArrayList used;
	EXPECT_TRUE(ResolveShortcutConflicts(used, &root, false));
	EXPECT_EQ(custom->keyCode, 0);
	EXPECT_EQ(firstDefault->keyCode, 'k');
	EXPECT_EQ(secondDefault->keyCode, 0);
	EXPECT_EQ(other->keyCode, 'j');
	EXPECT_EQ(used.Count(), 2);
}

TEST_F(ShortcutTree, StopAtFirstChangesNothingAtItsLevel)
{
	VD_KeyBindingNode* a = Action(&root, "/A", 'k', kRuleCtrl);
	VD_KeyBindingNode* b = Action(&root, "/B", 'k', kRuleCtrl);
	VD_ArrayList used;
	EXPECT_TRUE(ResolveShortcutConflicts(used, &root, true));
	EXPECT_EQ(a->keyCode, 'k');
	EXPECT_EQ(b->keyCode, 'k');
}

TEST_F(ShortcutTree, NoClashNoChange)
{
	Action(&root, "/A", 'k', kRuleCtrl);
	Action(&root, "/B", 'k', kRuleCtrl | kRuleShift);
	Action(&root, "/C", 0, 0);
	Action(&root, "/D", 0, 0);
	VD_ArrayList used;
	EXPECT_FALSE(ResolveShortcutConflicts(used, &root, false));
	EXPECT_EQ(used.Count(), 2);
}

} // namespace
