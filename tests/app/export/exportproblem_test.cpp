#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "export/exportproblem.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

namespace {

// Scripted answers for the alerts and choosers, with what they were shown.
class ExportProblemTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_exportproblem_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fDialogs.showSmartAlert = [this](VD_SmartAlert& alert, VD_Wnd*) {
			fAlerts.push_back(alert.fMessage.Buffer());
			fCheckBoxTexts.push_back(alert.fCheckBoxText.Buffer());
			alert.fCheckBoxState = fTickBox;
			return fButton;
		};
		fDialogs.openFile = [this](VD_Wnd*, const char* title, VD_Handler* handler, int32_t code,
		                        const char* description, const char* pattern) {
			fChooserTitle = title;
			fChooserDescription = description;
			fChooserPattern = pattern;
			if (fBeforeAnswer)
				fBeforeAnswer();
			if (fChosen.empty())
				return;
			VD_Message answer(code);
			answer.Set("path", fChosen.c_str());
			handler->SendMessage(&answer);
		};
		fDialogs.selectFolder
		    = [this](VD_Wnd*, const char* title, VD_Handler* handler, int32_t code) {
			      fChooserTitle = title;
			      VD_Message answer(code);
			      answer.Set("path", fChosen.c_str());
			      handler->SendMessage(&answer);
		      };
		fDialogs.quickAlert
		    = [this](VD_Wnd*, const char* message, int32_t, const char* informative) {
			      fAlerts.push_back(message);
			      fQuickInformative = informative;
		      };
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	std::string MakeFile(const std::string& name)
	{
		const std::string path = fFolder + "/" + name;
		std::ofstream(path) << "x";
		return path;
	}

	bool Report(
	    int32_t code, VD_Path& path, bool* askFlag, const char* extra = nullptr, bool batch = false)
	{
		return ReportExportProblem(fDialogs, batch ? "/Windows/BatchExport/" : "/Windows/Exporter/",
		    batch, nullptr, code, path, askFlag, extra);
	}

	std::string fFolder;
	ExportProblemDialogs fDialogs;
	int32_t fButton = 1;
	bool fTickBox = false;
	std::string fChosen;
	std::function<void()> fBeforeAnswer;
	std::vector<std::string> fAlerts;
	std::vector<std::string> fCheckBoxTexts;
	std::string fChooserTitle;
	std::string fChooserDescription;
	std::string fChooserPattern;
	std::string fQuickInformative;
};

} // namespace

TEST_F(ExportProblemTest, CancelWithSkipAllTickedSkipsTheOtherMissingProjects)
{
	// The profile loader asks only while the flag stays true.
	const std::vector<std::string> missing
	    = {fFolder + "/a.kovoproj", fFolder + "/b.kovoproj", fFolder + "/c.kovoproj"};
	fTickBox = true;
	bool ask = true;
	int skipped = 0;
	for (const std::string& name : missing) {
		VD_Path path(name.c_str());
		if (!ask) {
			skipped++;
			continue;
		}
		EXPECT_FALSE(Report(kExportProblemProjectMissing, path, &ask));
	}
	EXPECT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(skipped, 2);
	EXPECT_EQ(fCheckBoxTexts[0], "Skip all missing project files");
	EXPECT_EQ(fAlerts[0], "The project file shown below is missing! Would you like to locate it?");

	// Without the box the next missing project asks again.
	fTickBox = false;
	ask = true;
	VD_Path path(missing[0].c_str());
	EXPECT_FALSE(Report(kExportProblemProjectMissing, path, &ask));
	EXPECT_TRUE(ask);
}

TEST_F(ExportProblemTest, LocatingAProjectReplacesThePathOnlyWhenTheFileExists)
{
	const std::string missing = fFolder + "/scene.kovo";
	fButton = 0;
	fChosen = MakeFile("moved.kovo");
	VD_Path path(missing.c_str());
	EXPECT_TRUE(Report(kExportProblemProjectMissing, path, nullptr));
	EXPECT_STREQ(path.Buffer(), fChosen.c_str());
	EXPECT_EQ(fChooserTitle, "Find scene.kovo");
	EXPECT_EQ(fChooserDescription, "kovoFiles");
	EXPECT_EQ(fChooserPattern, "*.kovo");
	EXPECT_TRUE(fCheckBoxTexts[0].empty());

	// The chosen file is deleted while the chooser is open.
	fBeforeAnswer = [this] { std::filesystem::remove(fChosen); };
	VD_Path again(missing.c_str());
	EXPECT_FALSE(Report(kExportProblemProjectMissing, again, nullptr));
	EXPECT_STREQ(again.Buffer(), missing.c_str());

	// A cancelled chooser leaves the path too.
	fBeforeAnswer = nullptr;
	fChosen.clear();
	EXPECT_FALSE(Report(kExportProblemProjectMissing, again, nullptr));
	EXPECT_STREQ(again.Buffer(), missing.c_str());
}

TEST_F(ExportProblemTest, TheOtherProblemsByWindow)
{
	VD_Path project((fFolder + "/scene.kovoproj").c_str());
	EXPECT_FALSE(Report(kExportProblemProjectUnreadable, project, nullptr));
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fQuickInformative, project.Buffer());

	// The exporter knows only the project problems.
	VD_Path folder((fFolder + "/gone").c_str());
	fButton = 0;
	fChosen = fFolder;
	EXPECT_FALSE(Report(kExportProblemFolderMissing, folder, nullptr));
	EXPECT_FALSE(Report(kExportProblemLayerCompMissing, project, nullptr, "Walk"));
	EXPECT_FALSE(Report(-3, project, nullptr));
	EXPECT_EQ(fAlerts.size(), 1u);

	// The batch window locates a folder and names a missing composition.
	EXPECT_TRUE(Report(kExportProblemFolderMissing, folder, nullptr, nullptr, true));
	EXPECT_STREQ(folder.Buffer(), fFolder.c_str());
	EXPECT_EQ(fChooserTitle, "Find gone");
	EXPECT_FALSE(Report(kExportProblemLayerCompMissing, project, nullptr, "Walk", true));
	EXPECT_EQ(fAlerts.back(),
	    "The layer comp (Walk) designated to be exported from the file below was not found in "
	    "the project.");
}
