// The destination menu over a store of recent folders: items and codes, selecting, the folder of
// a save path and the remove buttons' close feedback.
#include "export/exportdestinationmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_kovo/render/exportsettingsstore.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class ExportDestinationMenuTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		// Added newest first: A ends at the front.
		for (const char* folder : {"/C", "/B", "/A"})
			fStore.AddExportFolder(folder);
	}

	ExportSettingsStore fStore {"/nonexistent/Kovo.exporter.settings"};
};

std::vector<int32_t> ExportDestinationMessages(const VD_Menu& menu)
{
	std::vector<int32_t> messages;
	for (int32_t i = 0; i < menu.CountItems(); i++)
		messages.push_back(menu.ItemAtIndex(i).message);
	return messages;
}

} // namespace

TEST_F(ExportDestinationMenuTest, ItemsAndCodes)
{
	ExportDestinationMenu menu("Destination", &fStore, false);
	const std::vector<int32_t> expected
	    = {6420, 0, 6441, 0, 6421, 6422, 6423, 6442, 6443, 6444};
	std::vector<int32_t> messages = ExportDestinationMessages(menu);
	std::sort(messages.begin() + 4, messages.end());
	EXPECT_EQ(messages, expected);
	EXPECT_STREQ(menu.ItemLabel(6421).Buffer(), "/A");
	EXPECT_STREQ(menu.ItemLabel(6423).Buffer(), "/C");
	EXPECT_STREQ(menu.ItemLabel(6420).Buffer(), "Desktop");
	EXPECT_TRUE(menu.IsOptionItem(6443));
	EXPECT_EQ(menu.FirstCheckedMsg(), 6420);
	EXPECT_STREQ(menu.FolderForCode(6422).Buffer(), "/B");
	EXPECT_STREQ(menu.FolderForRemoveCode(6444).Buffer(), "/C");
	EXPECT_STREQ(menu.FolderForCode(6424).Buffer(), "");
	EXPECT_STREQ(menu.FolderForCode(6441).Buffer(), "");
	EXPECT_EQ(menu.CodeForFolder("/B"), 6422);
	EXPECT_EQ(menu.CodeForFolder("/D"), -1);

	EXPECT_TRUE(ExportDestinationMenu::IsChooseFolderCode(6441));
	EXPECT_FALSE(ExportDestinationMenu::IsRecentFolderCode(6441));
	EXPECT_TRUE(ExportDestinationMenu::IsRemoveCode(6442));
	EXPECT_FALSE(ExportDestinationMenu::IsMenuCode(6442));
	EXPECT_TRUE(ExportDestinationMenu::IsMenuCode(6420));

	ExportDestinationMenu same("Destination", &fStore, true);
	EXPECT_STREQ(same.ItemLabel(6420).Buffer(), "Same folder as project file");
	ExportDestinationMenu bare("Destination", nullptr, true);
	EXPECT_EQ(bare.CountItems(), 3);
	bare.SelectFolder("/X");
	EXPECT_EQ(bare.FirstCheckedMsg(), 6420);
	EXPECT_STREQ(bare.CurrentFolder().Buffer(), "");
}

TEST_F(ExportDestinationMenuTest, SelectingAFolder)
{
	ExportDestinationMenu menu("Destination", &fStore, false);
	menu.SelectFolder("/B");
	EXPECT_EQ(menu.FirstCheckedMsg(), 6422);
	EXPECT_STREQ(menu.CurrentFolder().Buffer(), "/B");

	menu.SelectFolder("/D");
	EXPECT_EQ(menu.FirstCheckedMsg(), 6421);
	EXPECT_STREQ(menu.ItemLabel(6421).Buffer(), "/D");
	EXPECT_STREQ(menu.ItemLabel(6424).Buffer(), "/C");
	EXPECT_STREQ(fStore.ExportFolders().StringAt(0), "/D");

	menu.SelectFolder("");
	EXPECT_EQ(menu.FirstCheckedMsg(), 6420);
	EXPECT_STREQ(menu.CurrentFolder().Buffer(), "");

	// The twentieth folder drops out when another comes first.
	for (int32_t i = 0; i < 20; i++)
		menu.SelectFolder(("/F" + std::to_string(i)).c_str());
	EXPECT_EQ(fStore.ExportFolders().Count(), 20);
	EXPECT_EQ(menu.CodeForFolder("/F0"), 6440);
	menu.SelectFolder("/G");
	EXPECT_EQ(menu.CodeForFolder("/F0"), -1);
	EXPECT_FALSE(menu.ContainsMessage(6441 + 1 + 20));
}

TEST_F(ExportDestinationMenuTest, AtMostTwentyFoldersAreListed)
{
	ExportSettingsStore store("/nonexistent/other.settings");
	ExportDestinationMenu menu("Destination", &store, false);
	for (int32_t i = 0; i < 25; i++)
		store.AddExportFolder(("/F" + std::to_string(i)).c_str());
	menu.Rebuild();
	int32_t folders = 0;
	for (int32_t i = 0; i < menu.CountItems(); i++) {
		const int32_t message = menu.ItemAtIndex(i).message;
		if (ExportDestinationMenu::IsRecentFolderCode(message))
			folders++;
		EXPECT_LT(message, 6462);
	}
	EXPECT_LE(folders, 20);
	EXPECT_EQ(menu.FindItemIndex(6441), 2);
}

TEST_F(ExportDestinationMenuTest, CurrentPathTakesTheFolderOfAFile)
{
	ExportDestinationMenu menu("Destination", &fStore, false);
	menu.SetCurrentPath("/Out/movie.mp4");
	EXPECT_STREQ(menu.CurrentFolder().Buffer(), "/Out");
	menu.SetCurrentPath("/Out");
	EXPECT_STREQ(menu.CurrentFolder().Buffer(), "/Out");
	// The items stay as they are.
	EXPECT_EQ(menu.FirstCheckedMsg(), 6420);
}

TEST_F(ExportDestinationMenuTest, RemoveButtonFlashesOnlyForTheCurrentFolder)
{
	ExportDestinationMenu menu("Destination", &fStore, false);
	menu.SelectFolder("/B");
	auto feedback = [&](int32_t code) {
		const int32_t index = menu.FindItemIndex(code);
		EXPECT_GE(index, 0);
		menu.RemoveButtonChosen(menu.ItemAtIndex(index));
		return menu.ItemAtIndex(menu.FindItemIndex(code)).chooseMessage;
	};
	EXPECT_EQ(feedback(6443), VD_Menu::kBlinkMessage);
	EXPECT_EQ(feedback(6442), VD_Menu::kChooseNowMessage);
	EXPECT_EQ(feedback(6444), VD_Menu::kChooseNowMessage);
	// A current save path counts by its folder.
	menu.SetCurrentPath("/A/movie.mp4");
	EXPECT_EQ(feedback(6442), VD_Menu::kBlinkMessage);
	// Without a current folder every remove button flashes.
	menu.Reset();
	EXPECT_EQ(feedback(6444), VD_Menu::kBlinkMessage);
	// The first item is never changed.
	menu.SetItemFeedback(6420, VD_Menu::kChooseNowMessage);
	EXPECT_EQ(menu.ItemAtIndex(0).chooseMessage, 0);
}
