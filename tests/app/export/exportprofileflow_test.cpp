#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "export/exportprofileflow.h"
#include "lib_kovo/render/batchprofile.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

// A queue window half on batch profiles: its queue is a list of document paths.
class ExportProfileFlowTestWindow : public ExportProfileFlow {
public:
	explicit ExportProfileFlowTestWindow(const std::string& prefsFolder)
	    : ExportProfileFlow(
	        "/Windows/BatchExport/", "BatchExportProfiles=Batch Export Profiles", 5402, 5451)
	    , recent(prefsFolder.c_str())
	{
	}

	std::vector<std::string> queue;
	std::unique_ptr<BatchProfile> current;
	BatchRecentProfiles recent;
	VD_Handler answers;

protected:
	VD_Wnd* ProfileWindow() override { return nullptr; }
	VD_Handler* ProfileAnswerHandler() override { return &answers; }
	VD_Path CurrentProfilePath() const override { return current ? current->path : VD_Path(); }
	bool ReadAndApplyProfile(const VD_Path& path) override
	{
		BatchProfile profile;
		profile.path.Set(path.Buffer());
		if (!profile.Read())
			return false;
		for (int32_t i = 0; i < profile.CountItems(); i++)
			queue.emplace_back(profile.ItemAt(i)->documentPath.Buffer());
		return true;
	}
	bool WriteProfile(const VD_Path& path) override
	{
		auto profile = std::make_unique<BatchProfile>();
		profile->path.Set(path.Buffer());
		ExportSettings settings;
		settings.Reset();
		for (const std::string& document : queue)
			profile->AddItem(document.c_str(), settings, nullptr, nullptr);
		if (!profile->Write())
			return false;
		current = std::move(profile);
		return true;
	}
	void RememberProfile(const VD_Path& path) override { recent.Add(path.Buffer()); }
};

class ExportProfileFlowTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_profileflow_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fWindow = std::make_unique<ExportProfileFlowTestWindow>(fFolder);
		ExportProfileFlow::Dialogs dialogs;
		dialogs.openFile = [this](VD_Wnd*, const char* title, VD_Handler*, int32_t code,
		                       const char* description, const char* pattern, const char* folder) {
			fShown.push_back({title, description, pattern, folder != nullptr ? folder : "", code});
		};
		dialogs.saveFile = [this](VD_Wnd*, const char* title, VD_Handler*, int32_t code,
		                       const char* defaultPath, const char* folder) {
			fShown.push_back({title, defaultPath, "", folder != nullptr ? folder : "", code});
		};
		dialogs.quickAlert = [this](VD_Wnd*, const char* message, int32_t, const char*) {
			fAlerts.emplace_back(message);
		};
		dialogs.applicationName = [] { return VD_String("Kovo"); };
		fWindow->SetDialogs(std::move(dialogs));
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	void Open(const std::string& path)
	{
		VD_Message message(5402);
		message.Set("path", path.c_str());
		fWindow->OpenProfile(&message);
	}

	void Save(const std::string& path)
	{
		VD_Message message(5451);
		message.Set("path", path.c_str());
		fWindow->SaveProfile(&message);
	}

	struct Shown {
		std::string title;
		std::string text;
		std::string pattern;
		std::string folder;
		int32_t code;
	};

	std::string fFolder;
	std::unique_ptr<ExportProfileFlowTestWindow> fWindow;
	std::vector<Shown> fShown;
	std::vector<std::string> fAlerts;
};

} // namespace

TEST_F(ExportProfileFlowTest, TheChoosersComeWithoutAPath)
{
	fWindow->OpenProfile(nullptr);
	fWindow->SaveProfile(nullptr);
	ASSERT_EQ(fShown.size(), 2u);
	EXPECT_EQ(fShown[0].title, "Open an export profile");
	EXPECT_EQ(fShown[0].text, "Kovo Batch Export Profiles");
	EXPECT_EQ(fShown[0].pattern, "*.kovoexport;*.zeltoexport;*.json");
	EXPECT_EQ(fShown[0].folder, "");
	EXPECT_EQ(fShown[0].code, 5402);
	EXPECT_EQ(fShown[1].title, "Save As");
	EXPECT_EQ(fShown[1].text, "Export Profile.kovoexport");
	EXPECT_EQ(fShown[1].folder, "");
	EXPECT_EQ(fShown[1].code, 5451);
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(ExportProfileFlowTest, SavingGivesTheProfileExtensionAndProposesItNextTime)
{
	fWindow->queue = {"/docs/a.kovo", "/docs/b.kovo"};
	for (const char* name : {"queue", "queue.json"}) {
		SCOPED_TRACE(name);
		Save(fFolder + "/" + name);
		EXPECT_TRUE(std::filesystem::is_regular_file(fFolder + "/queue.kovoexport"));
		EXPECT_FALSE(std::filesystem::exists(fFolder + "/" + name));
		std::filesystem::remove(fFolder + "/queue.kovoexport");
	}
	Save(fFolder + "/queue");
	EXPECT_TRUE(fAlerts.empty());
	EXPECT_EQ(
	    std::string(fWindow->recent.RecentProfile(0).Buffer()), fFolder + "/queue.kovoexport");

	fWindow->SaveProfile(nullptr);
	fWindow->OpenProfile(nullptr);
	ASSERT_EQ(fShown.size(), 2u);
	EXPECT_EQ(fShown[0].text, "queue.kovoexport");
	EXPECT_EQ(fShown[0].folder, fFolder);
	EXPECT_EQ(fShown[1].folder, fFolder);
}

TEST_F(ExportProfileFlowTest, AFailedSaveAlertsAndKeepsTheCurrentProfile)
{
	Save(fFolder + "/kept");
	ASSERT_TRUE(fAlerts.empty());
	Save(fFolder + "/no folder/lost");
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0], "A disk error prevented saving the export profile!");
	EXPECT_STREQ(fWindow->current->path.Buffer(), (fFolder + "/kept.kovoexport").c_str());
	EXPECT_TRUE(fWindow->recent.RecentProfile(1).IsEmpty());
}

TEST_F(ExportProfileFlowTest, OpeningAppliesAndRemembersOrAlertsAndLeavesTheQueue)
{
	fWindow->queue = {"/docs/a.kovo"};
	Save(fFolder + "/one");
	Save(fFolder + "/two");
	fWindow->queue.clear();

	Open(fFolder + "/one.kovoexport");
	Open(fFolder + "/one.kovoexport");
	EXPECT_EQ(fWindow->queue, (std::vector<std::string> {"/docs/a.kovo", "/docs/a.kovo"}));
	// Opened twice, it moves to the top rather than being added again.
	EXPECT_EQ(std::string(fWindow->recent.RecentProfile(0).Buffer()), fFolder + "/one.kovoexport");
	EXPECT_EQ(std::string(fWindow->recent.RecentProfile(1).Buffer()), fFolder + "/two.kovoexport");
	EXPECT_TRUE(fWindow->recent.RecentProfile(2).IsEmpty());
	// A profile that is opened does not become the current one.
	EXPECT_STREQ(fWindow->current->path.Buffer(), (fFolder + "/two.kovoexport").c_str());

	std::ofstream(fFolder + "/bad.kovoexport") << "{\"Items\": 3}";
	Open(fFolder + "/bad.kovoexport");
	Open(fFolder + "/none.kovoexport");
	EXPECT_EQ(fWindow->queue.size(), 2u);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[0], "The export profile could not be loaded!");
	EXPECT_EQ(std::string(fWindow->recent.RecentProfile(0).Buffer()), fFolder + "/one.kovoexport");
}

TEST_F(ExportProfileFlowTest, TheRecentMenuFollowsTheSlots)
{
	VD_Menu menu("Recent");
	for (int32_t i = 0; i < 10; i++)
		menu.AddItem("?", 0, 5410 + i);
	menu.AddItem("Clear", 0, 5450);
	fWindow->queue = {"/docs/a.kovo"};
	Save(fFolder + "/one");
	Save(fFolder + "/two");
	UpdateBatchRecentProfilesMenu(&menu, fWindow->recent);
	EXPECT_STREQ(menu.ItemLabel(5410).Buffer(), "two.kovoexport");
	EXPECT_STREQ(menu.ItemLabel(5411).Buffer(), "one.kovoexport");
	EXPECT_TRUE(menu.IsEnabled(5411));
	EXPECT_STREQ(menu.ItemLabel(5412).Buffer(), "-");
	EXPECT_FALSE(menu.IsEnabled(5412));
	EXPECT_TRUE(menu.IsEnabled(5450));

	// A deleted profile shows "-" disabled; with none left, clearing is disabled too.
	std::filesystem::remove(fFolder + "/one.kovoexport");
	std::filesystem::remove(fFolder + "/two.kovoexport");
	UpdateBatchRecentProfilesMenu(&menu, fWindow->recent);
	EXPECT_STREQ(menu.ItemLabel(5410).Buffer(), "-");
	EXPECT_FALSE(menu.IsEnabled(5410));
	EXPECT_FALSE(menu.IsEnabled(5450));
	UpdateBatchRecentProfilesMenu(nullptr, fWindow->recent);
}
