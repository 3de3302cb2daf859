#include "vd_guibase/views/vd_keybindingnode.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::string Owned(VD_String* text)
{
	std::unique_ptr<VD_String> holder(text);
	return holder->Buffer();
}

std::unique_ptr<VD_KeyBindingNode> Action(const char* id, std::initializer_list<const char*> keys,
    std::initializer_list<const char*> modifiers)
{
	auto node = std::make_unique<VD_KeyBindingNode>(false);
	node->actionDescriptionKey = id;
	for (const char* key : keys)
		node->keyEntries->Append(key);
	for (const char* modifier : modifiers)
		node->modifierEntries->Append(modifier);
	node->SetPlatformTags(0, CurrentPlatformTags());
	return node;
}

TEST(KeyNames, ParseTable)
{
	struct Case {
		const char* text;
		int32_t code;
	} cases[] = {
	    {"", 0},
	    {"A", 'a'},
	    {"z", 'z'},
	    {"5", '5'},
	    {"[", '['},
	    {"\\u0022", '"'},
	    {"\\u005C", '\\'},
	    {"VD_KEY_F1", -20},
	    {"VD_KEY_F12", -31},
	    {"VD_KEY_F20", -39},
	    {"VD_KEY_F21", 0},
	    {"VD_KEY_F0", 0},
	    {"VD_KEY_F", 0},
	    {"Return", 0},
	};
	for (const Case& c : cases)
		EXPECT_EQ(ParseKeyName(c.text), c.code) << c.text;
	EXPECT_EQ(ParseKeyName(nullptr), 0);
}

TEST(KeyNames, FormatIsTheInverse)
{
	EXPECT_EQ(Owned(FormatKeyName(0)), "");
	EXPECT_EQ(Owned(FormatKeyName('"')), "\\u0022");
	EXPECT_EQ(Owned(FormatKeyName('\\')), "\\u005C");
	EXPECT_EQ(Owned(FormatKeyName(-20)), "VD_KEY_F1");
	EXPECT_EQ(Owned(FormatKeyName(-39)), "VD_KEY_F20");
	EXPECT_EQ(Owned(FormatKeyName('k')), "k");
	for (int32_t code : std::initializer_list<int32_t> {'a', '0', '"', '\\', -20, -25, -39})
		EXPECT_EQ(ParseKeyName(Owned(FormatKeyName(code)).c_str()), code) << code;
}

TEST(ModifierNames, ParseAndFormat)
{
	EXPECT_EQ(ParseModifierNames(""), 0u);
	EXPECT_EQ(ParseModifierNames("shift"), 1u);
	EXPECT_EQ(ParseModifierNames("alt shift cmd-ctrl"), 7u);
	EXPECT_EQ(ParseModifierNames("cmd-ctrl  bogus Shift"), 2u);
	EXPECT_EQ(Owned(FormatModifierNames(0)), "");
	EXPECT_EQ(Owned(FormatModifierNames(2)), "cmd-ctrl");
	EXPECT_EQ(Owned(FormatModifierNames(7)), "alt shift cmd-ctrl");
	EXPECT_EQ(Owned(FormatModifierNames(5)), "alt shift");
}

TEST(PlatformTags, ParseAndFormat)
{
	EXPECT_EQ(ParsePlatformTags("mac All win32"), 0u);
	EXPECT_EQ(ParsePlatformTags("win"), 12u);
	EXPECT_EQ(ParsePlatformTags("mac linux"), 18u);
	EXPECT_EQ(ParsePlatformTags("win32  other"), 4u);
	EXPECT_EQ(Owned(FormatPlatformTags(12)), "win");
	EXPECT_EQ(Owned(FormatPlatformTags(20)), "win32 linux");
	EXPECT_EQ(Owned(FormatPlatformTags(8)), "win64");
	EXPECT_EQ(Owned(FormatPlatformTags(0)), "");
	EXPECT_EQ(Owned(FormatPlatformTags(30)), "mac win linux");
}

TEST(KeyBindingNode, AppliesHere)
{
	VD_KeyBindingNode node(false);
	EXPECT_FALSE(node.appliesHere);
	struct Case {
		const char* tags;
		bool applies;
	} cases[] = {{"win32", false}, {"win", true}, {"win64", true}, {"All", true}, {"", true},
	    {"mac linux", false}};
	for (const Case& c : cases) {
		node.SetPlatformTags(ParsePlatformTags(c.tags), CurrentPlatformTags());
		EXPECT_EQ(node.appliesHere, c.applies) << c.tags;
	}
	node.SetPlatformTags(4, 0);
	EXPECT_TRUE(node.appliesHere);
}

TEST(KeyBindingNode, ActionKinds)
{
	struct Case {
		bool group;
		const char* key;
		int32_t kind;
	} cases[] = {
	    {false, "/Menus/File/Save", 1},
	    {false, "[TOOL]Draw", 2},
	    {false, "[TOOLGROUP]Draw", 0},
	    {false, "/Windows/Timeline/Play", 3},
	    {false, "/Dialogs/Export/Go", 3},
	    {false, "/Other/Thing", 0},
	    {true, "/Menus/File", 1},
	    {true, "[TOOLGROUP]Draw", 2},
	    {true, "[TOOL]Draw", 0},
	    {true, "/Windows/Style", 3},
	};
	for (const Case& c : cases) {
		VD_KeyBindingNode node(c.group);
		(c.group ? node.groupNameKey : node.actionDescriptionKey) = c.key;
		EXPECT_EQ(node.ActionKind(), c.kind) << c.key;
	}
}

TEST(KeyBindingNode, ResolvesUserThenLanguageThenEnglish)
{
	struct Case {
		std::initializer_list<const char*> keys;
		std::initializer_list<const char*> modifiers;
		const char* language;
		bool ignoreUser;
		int32_t key;
		uint32_t bits;
		bool customised;
	} cases[] = {
	    {{"EN s"}, {"EN cmd-ctrl"}, "EN", false, 's', 2, false},
	    {{"EN s", "User "}, {"EN cmd-ctrl", "User "}, "EN", false, 0, 0, true},
	    {{"EN s", "User k"}, {"EN cmd-ctrl", "User alt"}, "EN", true, 's', 2, true},
	    {{"EN s", "User k"}, {"EN cmd-ctrl", "User alt"}, "EN", false, 'k', 4, true},
	    {{"EN s", "DE t"}, {}, "DE", false, 't', 0, false},
	    {{"DE t", "EN s"}, {}, "DE", false, 't', 0, false},
	    {{"FR t"}, {}, "DE", false, 0, 0, false},
	    {{"EN s", "EN q"}, {}, "/Strings/Locale", false, 's', 0, false},
	    {{"DE t", "DE u"}, {}, "DE", false, 'u', 0, false},
	};
	for (const Case& c : cases) {
		auto node = Action("/X", c.keys, c.modifiers);
		int32_t key = -99;
		uint32_t bits = 99;
		EXPECT_EQ(node->ResolveBinding(key, bits, c.ignoreUser, c.language), c.customised);
		EXPECT_EQ(key, c.key) << *c.keys.begin();
		EXPECT_EQ(bits, c.bits) << *c.keys.begin();
	}
	VD_KeyBindingNode group(true);
	int32_t key = 5;
	uint32_t bits = 5;
	EXPECT_FALSE(group.ResolveBinding(key, bits, false, "EN"));
	EXPECT_EQ(key, 0);
	EXPECT_EQ(bits, 0u);
}

TEST(KeyBindingNode, SetUserBinding)
{
	auto node = Action("/X", {"EN s"}, {"EN cmd-ctrl"});
	node->SetUserBinding('k', 4);
	EXPECT_TRUE(node->customised);
	ASSERT_EQ(node->keyEntries->Count(), 2);
	EXPECT_STREQ(node->keyEntries->StringAt(1), "User k");
	EXPECT_STREQ(node->modifierEntries->StringAt(1), "User alt");
	EXPECT_EQ(node->keyCode, 0) << "resolution happens later";

	// A second override replaces the first.
	node->SetUserBinding(0, 1);
	ASSERT_EQ(node->keyEntries->Count(), 2);
	EXPECT_STREQ(node->keyEntries->StringAt(1), "User ");
	EXPECT_STREQ(node->modifierEntries->StringAt(1), "User shift");

	// The default pair drops the override.
	node->SetUserBinding('s', 2);
	EXPECT_FALSE(node->customised);
	EXPECT_EQ(node->keyEntries->Count(), 1);
	EXPECT_EQ(node->modifierEntries->Count(), 1);
	int32_t key = 0;
	uint32_t bits = 0;
	EXPECT_FALSE(node->ResolveBindingEN(key, bits));
	EXPECT_EQ(key, 's');
}

TEST(KeyBindingNode, SearchesSkipWhatDoesNotApply)
{
	VD_KeyBindingNode root(true);
	root.SetPlatformTags(0, CurrentPlatformTags());
	auto* elsewhere = new VD_KeyBindingNode(true);
	elsewhere->groupNameKey = "/Mac";
	elsewhere->SetPlatformTags(2, CurrentPlatformTags());
	root.AppendChild(elsewhere);
	auto macAction = Action("/Both", {"EN k"}, {"EN cmd-ctrl"});
	macAction->keyCode = 'k';
	macAction->modifiers = 2;
	elsewhere->AppendChild(macAction.release());
	auto* here = new VD_KeyBindingNode(true);
	here->groupNameKey = "/Here";
	here->SetPlatformTags(0, CurrentPlatformTags());
	root.AppendChild(here);
	auto action = Action("/Both", {"EN j"}, {"EN cmd-ctrl"});
	action->keyCode = 'j';
	action->modifiers = 2;
	VD_KeyBindingNode* hereAction = action.get();
	here->AppendChild(action.release());

	EXPECT_EQ(root.FindActionByID("/Both"), hereAction);
	EXPECT_EQ(root.FindGroupByKey("/Mac"), nullptr);
	EXPECT_EQ(root.FindGroupByKey("/Here"), here);
	EXPECT_TRUE(root.IsShortcutFree('k', 2));
	EXPECT_FALSE(root.IsShortcutFree('j', 2));
	EXPECT_TRUE(root.IsShortcutFree('j', 3));
	EXPECT_TRUE(root.IsShortcutFree(0, 0));
	VD_ArrayList list;
	root.CollectActionsWithShortcut('j', 2, list);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_EQ(list.ItemAt(0), hereAction);
	hereAction->keyCode = 0;
	list.RemoveAll();
	root.CollectActionsWithShortcut(0, 2, list);
	EXPECT_EQ(list.Count(), 0);
}

} // namespace
