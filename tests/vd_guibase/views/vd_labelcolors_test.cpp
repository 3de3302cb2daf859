#include "vd_guibase/views/vd_labelcolors.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

// The menu operations the label menu uses, with the widget set's ordering rules.
struct FakeMenu {
	struct Item {
		std::string label;
		int32_t command;
		bool checked;
	};

	void RemoveAllItems() { items.clear(); }
	void AddItem(const char* label, int32_t, int32_t command, int32_t, const char*)
	{
		items.push_back({label, command, false});
	}
	void AddItemAlphabetically(const char* label, int32_t, int32_t command)
	{
		auto at = items.begin();
		while (at != items.end() && std::strcmp(at->label.c_str(), label) <= 0)
			++at;
		items.insert(at, {label, command, false});
	}
	void InsertItem(int32_t index, const char* label, int32_t, int32_t command)
	{
		index = std::min<int32_t>(index, int32_t(items.size()));
		items.insert(items.begin() + index, {label, command, false});
	}

	std::vector<Item> items;
};

uint32_t Word(const rgb_color& c)
{
	uint32_t word;
	std::memcpy(&word, &c, sizeof(word));
	return word;
}

TEST(LabelColorsTest, ColoursOfIndexes)
{
	const LabelColors& table = LabelColors::Get();
	EXPECT_EQ(&table, &LabelColors::Get());
	EXPECT_EQ(Word(table.ColorOf(0)), 0xFF808080u);
	EXPECT_EQ(Word(table.ColorOf(1)), 0xFF585EEBu);
	EXPECT_EQ(Word(table.ColorOf(11)), 0xFF507FFFu);
	for (int32_t index : {12, -1, 1000})
		EXPECT_EQ(Word(table.ColorOf(index)), 0xFF808080u) << index;
}

TEST(LabelColorsTest, NamesOfIndexes)
{
	EXPECT_STREQ(LabelColorName(0), "Plain");
	EXPECT_STREQ(LabelColorName(10), "Cadet Blue");
	EXPECT_STREQ(LabelColorName(12), "Plain");
	EXPECT_STREQ(LabelColorName(-3), "Plain");
}

std::vector<std::string> Labels(const FakeMenu& menu)
{
	std::vector<std::string> labels;
	for (const auto& item : menu.items)
		labels.push_back(item.label);
	return labels;
}

TEST(LabelColorsTest, MenuIsPlainSeparatorThenSortedNames)
{
	FakeMenu menu;
	menu.AddItem("Old", 0, 5, 0, nullptr);
	menu.AddItem("Older", 0, 6, 0, nullptr);
	BuildLabelColorMenu(menu, 100);
	const std::vector<std::string> expected = {"Plain", "", "Blue", "Cadet Blue", "Coral", "Green",
	    "Orange", "Pink", "Purple", "Red", "Tan", "Turquoise", "Yellow"};
	EXPECT_EQ(Labels(menu), expected);
	ASSERT_EQ(menu.items.size(), 13u);
	EXPECT_EQ(menu.items[0].command, 100);
	EXPECT_EQ(menu.items[1].command, 0);
	for (const auto& item : menu.items) {
		EXPECT_FALSE(item.checked);
		if (item.command != 0) {
			EXPECT_STREQ(LabelColorName(item.command - 100), item.label.c_str());
		}
	}
}

TEST(LabelColorsTest, MenuFollowsTranslatedNames)
{
	ScratchFolder scratch;
	(void)VD_Path((scratch / "Strings").c_str()).CreateFolder(false, true);
	WriteTextFile(scratch / "Strings/Strings.DE.txt",
	    "/Menus/LayerColor/Plain=Ohne\n/Menus/LayerColor/Red=Rot\n/Menus/LayerColor/Blue=Blau\n"
	    "/Menus/LayerColor/Green=Gruen\n/Menus/LayerColor/Yellow=Gelb\n");
	VD_StringTable table;
	ASSERT_TRUE(table.Load(VD_Path(), VD_Path(scratch.Path().c_str()), "DE"));
	SetCurrentStringTable(&table);
	FakeMenu menu;
	BuildLabelColorMenu(menu, 0);
	SetCurrentStringTable(nullptr);
	const std::vector<std::string> expected = {"Ohne", "", "Blau", "Cadet Blue", "Coral", "Gelb",
	    "Gruen", "Orange", "Pink", "Purple", "Rot", "Tan", "Turquoise"};
	EXPECT_EQ(Labels(menu), expected);
	EXPECT_EQ(menu.items[10].command, 1);
}

} // namespace
