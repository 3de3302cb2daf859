// The render-option configurations dialog over a temporary content folder: creating with its
// name checks, deleting and the selection after it, editing, renaming and the preferences file.
#include "dialogs/export/renderoptionsconfigsdlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/renderoptionsprefs.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

std::vector<std::string> sRocTestEntries;
std::vector<std::string> sRocTestAlerts;
int32_t sRocTestAnswer = 0;

bool RocTestPrompt(VD_Wnd*, const char*, const char*, VD_String& text)
{
	if (sRocTestEntries.empty())
		return false;
	text.Set(sRocTestEntries.front().c_str());
	sRocTestEntries.erase(sRocTestEntries.begin());
	return true;
}

int32_t RocTestAlert(VD_View*, int32_t, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sRocTestAlerts.emplace_back(message != nullptr ? message : "");
	return sRocTestAnswer;
}

class RenderOptionsConfigsDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		char folderTemplate[] = "/tmp/kovo_renderconfigs_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fConfigs = fFolder + "/content/Render Options";
		std::filesystem::create_directories(fConfigs);
		std::filesystem::create_directories(fFolder + "/prefs");
		fSavedContent = KovoModelState::Instance().editableFilesDir;
		KovoModelState::Instance().editableFilesDir = VD_Path((fFolder + "/content").c_str());
		RenderOptionsConfigsDlog::SetNamePrompt(&RocTestPrompt);
		RenderOptionsConfigsDlog::SetPrefsFolderForTesting((fFolder + "/prefs").c_str());
		fSavedAlert = AlertHook();
		SetAlertHook(&RocTestAlert);
		sRocTestEntries.clear();
		sRocTestAlerts.clear();
		sRocTestAnswer = 0;
	}

	void TearDown() override
	{
		SetAlertHook(fSavedAlert);
		RenderOptionsConfigsDlog::SetNamePrompt(nullptr);
		RenderOptionsConfigsDlog::SetPrefsFolderForTesting(nullptr);
		KovoModelState::Instance().editableFilesDir = fSavedContent;
		std::filesystem::remove_all(fFolder);
		WidgetFixture::TearDown();
	}

	void MakeConfiguration(const std::string& name)
	{
		RenderOptions options;
		options.Set((fConfigs + "/" + name + ".json").c_str());
		ASSERT_EQ(options.Save(), 0);
	}

	std::string SelectedName(const RenderOptionsConfigsDlog& dialog) const
	{
		const RenderOptions* selected = dialog.ConfigurationAt(dialog.SelectedIndex());
		return selected != nullptr ? selected->Name().Buffer() : "";
	}

	VD_Message PrefsMessage() const
	{
		RenderOptionsPrefs prefs((fFolder + "/prefs").c_str());
		VD_Message message;
		(void)prefs.Load(message);
		return message;
	}

	static void Select(RenderOptionsConfigsDlog& dialog, int32_t position)
	{
		dialog.ConfigurationMenu()->UncheckAll();
		dialog.ConfigurationMenu()->CheckItemAt(position);
		VD_Message message(RenderOptionsConfigsDlog::kSelect);
		dialog.HandleMessage(&message);
	}

	std::string fFolder;
	std::string fConfigs;
	VD_Path fSavedContent;
	VD_AlertFunction fSavedAlert = nullptr;
};

} // namespace

TEST(RenderOptionsConfigsNameTest, CleanName)
{
	EXPECT_STREQ(RenderOptionsConfigsDlog::CleanName("  a/b ").Buffer(), "a_b");
	EXPECT_STREQ(RenderOptionsConfigsDlog::CleanName("<>:\"/\\|?*^").Buffer(), "__________");
	EXPECT_STREQ(RenderOptionsConfigsDlog::CleanName(" \t ").Buffer(), "");
	EXPECT_STREQ(RenderOptionsConfigsDlog::CleanName("\xC3\xA9t\xC3\xA9 ").Buffer(), "\xC3\xA9t\xC3\xA9");
}

TEST_F(RenderOptionsConfigsDlogTest, MakingNewConfigurations)
{
	MakeConfiguration("Web");
	RenderOptionsConfigsDlog dialog(nullptr, false);
	EXPECT_EQ(dialog.SelectedIndex(), -1);
	EXPECT_FALSE(dialog.DeleteButton()->IsEnabled());

	sRocTestEntries = {"  a/b "};
	dialog.MakeNewConfiguration();
	EXPECT_TRUE(std::filesystem::exists(fConfigs + "/a_b.json"));
	EXPECT_EQ(SelectedName(dialog), "a_b");
	EXPECT_STREQ(dialog.NameField()->Value(), "a_b");
	EXPECT_TRUE(dialog.DeleteButton()->IsEnabled());
	EXPECT_TRUE(sRocTestAlerts.empty());

	// An existing name and a name of blanks are refused and asked again.
	sRocTestEntries = {"Web", "   ", "Print"};
	dialog.MakeNewConfiguration();
	ASSERT_EQ(sRocTestAlerts.size(), 2u);
	EXPECT_EQ(sRocTestAlerts[0], "There is already a configuration named Web.");
	EXPECT_EQ(sRocTestAlerts[1], "The configuration name must be a valid file name.");
	EXPECT_EQ(SelectedName(dialog), "Print");
	EXPECT_EQ(dialog.Configurations().Count(), 3);
	// The menu lists them sorted, after Factory Defaults and a separator.
	EXPECT_STREQ(dialog.ConfigurationMenu()->ItemLabelAt(2).Buffer(), "Print");
	EXPECT_STREQ(dialog.ConfigurationMenu()->ItemLabelAt(3).Buffer(), "Web");
	EXPECT_STREQ(dialog.ConfigurationMenu()->ItemLabelAt(4).Buffer(), "a_b");

	// Cancel creates nothing and keeps the selection.
	sRocTestEntries.clear();
	dialog.MakeNewConfiguration();
	EXPECT_EQ(SelectedName(dialog), "Print");
	EXPECT_EQ(dialog.ConfigurationMenu()->FirstChecked(), 2);
}

TEST_F(RenderOptionsConfigsDlogTest, WithoutContentFolderNothingIsCreated)
{
	KovoModelState::Instance().editableFilesDir = VD_Path("");
	RenderOptionsConfigsDlog dialog(nullptr, false);
	sRocTestEntries = {"Web"};
	dialog.MakeNewConfiguration();
	ASSERT_EQ(sRocTestAlerts.size(), 1u);
	EXPECT_EQ(dialog.Configurations().Count(), 0);
	EXPECT_EQ(sRocTestEntries.size(), 1u);
}

TEST_F(RenderOptionsConfigsDlogTest, DeletingSelectsTheNextThenThePrevious)
{
	for (const char* name : {"Gamma", "Alpha", "Beta"})
		MakeConfiguration(name);
	RenderOptionsConfigsDlog dialog(nullptr, false);
	Select(dialog, 2);
	EXPECT_EQ(SelectedName(dialog), "Alpha");

	sRocTestAnswer = 1;
	dialog.DeleteConfiguration();
	EXPECT_EQ(dialog.Configurations().Count(), 3);

	sRocTestAnswer = 0;
	dialog.DeleteConfiguration();
	EXPECT_FALSE(std::filesystem::exists(fConfigs + "/Alpha.json"));
	EXPECT_EQ(SelectedName(dialog), "Gamma");
	dialog.DeleteConfiguration();
	EXPECT_EQ(SelectedName(dialog), "Beta");
	dialog.DeleteConfiguration();
	EXPECT_EQ(dialog.SelectedIndex(), -1);
	EXPECT_STREQ(dialog.NameField()->Value(), "Factory Defaults");
	EXPECT_EQ(dialog.ConfigurationMenu()->FirstChecked(), 0);
}

TEST_F(RenderOptionsConfigsDlogTest, DefaultModeRecordsTheSelection)
{
	MakeConfiguration("Web");
	// Another user's key and an old time stamp.
	{
		VD_Message message;
		message.Set("OtherKey", "kept");
		message.Set(RenderOptionsPrefs::kLastUpdateKey, "1");
		ASSERT_TRUE(message.SaveToFile((fFolder + "/prefs/renderoptions.settings").c_str()));
	}
	RenderOptionsConfigsDlog dialog(nullptr, true);
	Select(dialog, 2);
	VD_Message message = PrefsMessage();
	VD_String value;
	ASSERT_TRUE(message.FindString(RenderOptionsPrefs::kDefaultConfigKey, value));
	EXPECT_STREQ(value.Buffer(), "Web");
	ASSERT_TRUE(message.FindString("OtherKey", value));
	EXPECT_STREQ(value.Buffer(), "kept");
	VD_Message onDisk;
	ASSERT_TRUE(onDisk.LoadFromFile((fFolder + "/prefs/renderoptions.settings").c_str()));
	ASSERT_TRUE(onDisk.FindString(RenderOptionsPrefs::kLastUpdateKey, value));
	EXPECT_GT(std::stoll(value.Buffer()), 1000000000LL);

	// A new dialog starts on the recorded default; Factory Defaults empties it.
	RenderOptionsConfigsDlog again(nullptr, true);
	EXPECT_EQ(SelectedName(again), "Web");
	Select(again, 0);
	ASSERT_TRUE(PrefsMessage().FindString(RenderOptionsPrefs::kDefaultConfigKey, value));
	EXPECT_STREQ(value.Buffer(), "");

	// Outside default mode the key stays as it is.
	RenderOptionsConfigsDlog plain(nullptr, false);
	Select(plain, 2);
	ASSERT_TRUE(PrefsMessage().FindString(RenderOptionsPrefs::kDefaultConfigKey, value));
	EXPECT_STREQ(value.Buffer(), "");
}

TEST_F(RenderOptionsConfigsDlogTest, EditingAndRenaming)
{
	MakeConfiguration("Web");
	MakeConfiguration("Print");
	RenderOptionsConfigsDlog dialog(nullptr, false);
	Select(dialog, 3);
	ASSERT_EQ(SelectedName(dialog), "Web");

	dialog.CheckBoxAt(1)->SetValue(true, false, false);
	dialog.CheckBoxAt(13)->SetValue(true, false, false);
	dialog.PresetBox()->SetValue(false, false, false);
	VD_Message changed(RenderOptionsConfigsDlog::kOptionChanged);
	dialog.HandleMessage(&changed);
	RenderOptions saved;
	saved.Set((fConfigs + "/Web.json").c_str());
	ASSERT_EQ(saved.Load(), 0);
	EXPECT_TRUE(saved.halfSize);
	EXPECT_EQ(saved.exportLayerCompIndex, RenderOptions::kAllLayerComps);
	EXPECT_STREQ(saved.outputFormatName.Buffer(), "");

	// A rename onto an existing name is refused and keeps the typed text.
	dialog.NameField()->SetValue("Print", false, false);
	EXPECT_FALSE(dialog.OnValidate());
	ASSERT_FALSE(sRocTestAlerts.empty());
	EXPECT_STREQ(dialog.NameField()->Value(), "Print");
	EXPECT_TRUE(std::filesystem::exists(fConfigs + "/Web.json"));

	dialog.NameField()->SetValue("Film", false, false);
	EXPECT_TRUE(dialog.OnValidate());
	EXPECT_TRUE(std::filesystem::exists(fConfigs + "/Film.json"));
	EXPECT_FALSE(std::filesystem::exists(fConfigs + "/Web.json"));
	EXPECT_EQ(SelectedName(dialog), "Film");
	EXPECT_EQ(dialog.ConfigurationMenu()->FirstCheckedLabel(), VD_String("Film"));

	// Factory Defaults cannot be edited.
	Select(dialog, 0);
	EXPECT_FALSE(dialog.CheckBoxAt(0)->IsEnabled());
	EXPECT_FALSE(dialog.DeleteButton()->IsEnabled());
	EXPECT_TRUE(dialog.OnValidate());
}
