// The main window's document services, run headless with the alerts answered as a person
// answers them: removing comments and tags, and installing a script folder.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alert_answers.h"
#include "mainwindow_fixture.h"
#include "app_test_util.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/menuscript.h"
#include "scripting/scriptinstaller.h"
#include "scripting/scriptmanager.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class KovoWndServicesTest : public MainWindowFixture {
protected:
	void TearDown() override
	{
		SetScriptFolderInstaller(nullptr);
		MainWindowFixture::TearDown();
	}
};

// A document with comments and tags on itself and on a layer.
std::unique_ptr<KovoDoc> AnnotatedDocument()
{
	auto document = std::make_unique<KovoDoc>();
	document->SetName("Picnic 100% done");
	document->SetUserComments("a comment");
	document->SetUserTags("outdoor, summer");
	auto layer = std::make_unique<MeshLayer>();
	layer->SetUserComments("layer note");
	layer->SetUserTags("sky");
	document->AddLayer(std::move(layer));
	return document;
}

TEST_F(KovoWndServicesTest, StripCommentsAndTagsDoesWhatTheButtonSays)
{
	const struct {
		const char* name;
		int32_t button;
		bool commentsGone;
		bool tagsGone;
	} cases[] = {
	    {"Remove All", 0, true, true},
	    {"Cancel", 1, false, false},
	    {"Remove Comments", 2, true, false},
	    {"Remove Tags", 3, false, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<KovoDoc> document = AnnotatedDocument();
		KovoLayer* layer = document->Layer(0);
		const int32_t undoBefore = document->UndoPosition();
		AlertAnswers answers(fFake);
		answers.Press(c.button);
		KovoWnd::StripCommentsAndTags(fMain, document.get());
		ASSERT_EQ(answers.Seen().size(), 1u);
		const SeenAlert& seen = answers.Seen()[0];
		EXPECT_EQ(seen.message,
		    "Are you sure you want to remove comments and tags from the document: Picnic 100% "
		    "done?");
		EXPECT_EQ(seen.informative, "Warning: This action is not Undoable.");
		EXPECT_EQ(seen.buttons, (std::vector<std::string> {"Remove All", "Cancel",
		                            "Remove Comments", "Remove Tags"}));
		EXPECT_EQ(seen.owner, "KovoWnd");
		EXPECT_EQ(std::string(document->UserComments()).empty(), c.commentsGone);
		EXPECT_EQ(std::string(layer->UserComments()).empty(), c.commentsGone);
		EXPECT_EQ(std::string(document->UserTags()).empty(), c.tagsGone);
		EXPECT_EQ(std::string(layer->UserTags()).empty(), c.tagsGone);
		EXPECT_EQ(document->UndoPosition(), undoBefore);
		EXPECT_FALSE(document->IsUndoable());
	}
}

TEST_F(KovoWndServicesTest, TheWindowsCommandWorksOnItsCurrentDocumentAndBeepsWithoutOne)
{
	const uint32_t beeps = vdp::BeepCount();
	AlertAnswers answers(fFake);
	fMain->StripCommentsAndTags();
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_TRUE(answers.Seen().empty());

	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	document->SetUserComments("a comment");
	document->SetUserTags("outdoor");
	answers.Press(2);
	fMain->StripCommentsAndTags();
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message,
	    std::string("Are you sure you want to remove comments and tags from the document: ")
	        + document->Name() + "?");
	EXPECT_STREQ(document->UserComments(), "");
	EXPECT_STREQ(document->UserTags(), "outdoor");
}

// What the installer stand-in was given; it copies the folder's menu scripts into the target's
// "Menu" folder, as the installer puts them.
struct InstallCall {
	std::string folder;
	std::string target;
};
std::vector<InstallCall> sInstallCalls;
bool sInstallSucceeds = true;

bool FakeInstaller(VD_Wnd*, const char* folder, const char* target)
{
	sInstallCalls.push_back({folder, target});
	if (!sInstallSucceeds)
		return false;
	std::error_code error;
	std::filesystem::create_directories(std::string(target) + "/Menu", error);
	std::filesystem::copy(std::string(folder) + "/menu", std::string(target) + "/Menu",
	    std::filesystem::copy_options::recursive, error);
	return !error;
}

bool HasMenuScript(ScriptManager& scripts, const char* table)
{
	for (const std::unique_ptr<MenuScript>& script : scripts.MenuScripts()) {
		if (std::string(script->tableName.Buffer()) == table)
			return true;
	}
	return false;
}

TEST_F(KovoWndServicesTest, AChosenFolderGoesToTheInstallerAndTheScriptsReload)
{
	TempFolder content;
	KovoModelState::Instance().editableFilesDir = content.Path().c_str();
	TempFolder picked;
	picked.Folder("tool");
	picked.Write("tool/x.lua", "ScriptName = \"XTool\"\n");
	picked.Folder("menu");
	picked.Folder("menu/Tidy");
	picked.Write("menu/Tidy/tidy.lua",
	    "ScriptName = \"TidyUp\"\nTidyUp = {}\nfunction TidyUp:UILabel() return \"Tidy\" end\n");
	SetScriptFolderInstaller(&FakeInstaller);

	// The first pass explains the layout and asks for the folder; the chooser's answer comes
	// back to the window as the command with "path".
	fChosen.push_back(picked.Path());
	AlertAnswers answers(fFake);
	answers.Press(0);
	fMain->InstallScript(nullptr);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].kind, 3);
	EXPECT_EQ(answers.Seen()[0].message, "Script Installation");
	EXPECT_NE(answers.Seen()[0].informative.find(
	              "Your Script Folder\n--> menu\n--> ScriptResources\n--> tool\n--> utility\n\n"),
	    std::string::npos);
	EXPECT_EQ(answers.Seen()[0].buttons,
	    (std::vector<std::string> {"Select A Script Folder", "Cancel"}));
	ASSERT_EQ(fRequests.size(), 1u);
	EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kFolder);
	EXPECT_EQ(fRequests[0].title, "Select A Script Folder To Install");
	// The chooser's answer reaches the window's command router, which installs the folder.
	ASSERT_EQ(sInstallCalls.size(), 1u);
	EXPECT_EQ(sInstallCalls[0].folder, picked.Path());
	EXPECT_TRUE(HasMenuScript(fApp->Scripts(), "TidyUp"));
	sInstallCalls.clear();
	VD_Message reply(KovoWnd::kInstallScriptCommand);
	reply.Set("path", picked.Path().c_str());
	fMain->InstallScript(&reply);
	ASSERT_EQ(sInstallCalls.size(), 1u);
	EXPECT_EQ(sInstallCalls[0].folder, picked.Path());
	EXPECT_EQ(sInstallCalls[0].target, content.File("Scripts"));
	EXPECT_TRUE(HasMenuScript(fApp->Scripts(), "TidyUp"));

	// Cancel in the explanation asks for no folder.
	answers.Press(1);
	fMain->InstallScript(nullptr);
	EXPECT_EQ(fRequests.size(), 1u);
	EXPECT_EQ(answers.Pending(), 0u);
}

TEST_F(KovoWndServicesTest, AFailedInstallationReloadsNothing)
{
	TempFolder content;
	KovoModelState::Instance().editableFilesDir = content.Path().c_str();
	TempFolder picked;
	picked.Folder("menu");
	picked.Folder("menu/Tidy");
	picked.Write("menu/Tidy/tidy.lua",
	    "ScriptName = \"TidyUp\"\nTidyUp = {}\nfunction TidyUp:UILabel() return \"Tidy\" end\n");
	SetScriptFolderInstaller(&FakeInstaller);
	sInstallSucceeds = false;
	sInstallCalls.clear();
	VD_Message reply(KovoWnd::kInstallScriptCommand);
	reply.Set("path", picked.Path().c_str());
	// The stand-in failed after copying nothing; even files put there meanwhile stay unloaded.
	std::filesystem::create_directories(content.File("Scripts/Menu"));
	std::filesystem::copy(picked.File("menu"), content.File("Scripts/Menu"),
	    std::filesystem::copy_options::recursive);
	fMain->InstallScript(&reply);
	sInstallSucceeds = true;
	EXPECT_EQ(sInstallCalls.size(), 1u);
	EXPECT_FALSE(HasMenuScript(fApp->Scripts(), "TidyUp"));
}

TEST_F(KovoWndServicesTest, WithoutAContentFolderTheSetUpIsOfferedFirst)
{
	// A content folder that no longer exists counts as none.
	for (const bool stale : {false, true}) {
		SCOPED_TRACE(stale ? "a folder that is gone" : "no folder set");
		TempFolder gone;
		KovoModelState::Instance().editableFilesDir
		    = stale ? VD_Path((gone.Path() + "/missing").c_str()) : VD_Path();
		TempFolder chosen;
		fRequests.clear();
		AlertAnswers answers(fFake);
		answers.Press(1);
		fMain->InstallScript(nullptr);
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].kind, 2);
		EXPECT_EQ(answers.Seen()[0].message,
		    "To install a script you must first set up a folder for your custom content.");
		EXPECT_EQ(answers.Seen()[0].informative,
		    "Would you like to set up a custom content folder now?");
		EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string> {"Yes", "No"}));
		EXPECT_TRUE(fRequests.empty());

		// Yes: the chosen place is handed to the application, which names the content folder
		// there; nothing is installed yet.
		fChosen = {chosen.Path()};
		answers.Press(0);
		fMain->InstallScript(nullptr);
		ASSERT_EQ(fRequests.size(), 1u);
		EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kFolder);
		EXPECT_EQ(fRequests[0].title, "Choose a Folder For Your Custom Content");
		const VD_Path content = KovoModelState::Instance().editableFilesDir;
		EXPECT_STREQ(content.Buffer(), chosen.File("Kovo Vantor").c_str());
		EXPECT_EQ(answers.Pending(), 0u);
	}
}

} // namespace
