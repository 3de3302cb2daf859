// New Workspace on a temporary content folder: the templates menu and preview, the project item,
// the view that follows the templates folder, and the command copying a template and opening the
// project made in it, with the choosers answered by the fixture.
#include "dialogs/document/kovoworkspacedialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/mainwindow_fixture.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

namespace fs = std::filesystem;

// The names a folder listing gives, in its order, without hidden entries.
std::vector<std::string> WorkspaceTestListing(const std::string& folder)
{
	std::vector<std::string> names;
	VD_DirIterator entries(folder.c_str(), false);
	while (const char* name = entries.Next())
		names.emplace_back(name);
	return names;
}

class KovoWorkspaceDialogTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		KovoModelState::Instance().editableFilesDir = fContent.Path().c_str();
	}
	void TearDown() override
	{
		fDialog.reset();
		MainWindowFixture::TearDown();
	}
	std::string Templates() const { return fContent.File("Workspace Templates"); }
	void MakeTemplate(const std::string& name)
	{
		fs::create_directories(Templates() + "/" + name + "/images");
		fContent.Write("Workspace Templates/" + name + "/notes.txt", name);
		fContent.Write("Workspace Templates/" + name + "/.hidden", "x");
	}
	KovoWorkspaceDialog& Open()
	{
		fDialog = std::make_unique<KovoWorkspaceDialog>(fMain, &fChoice);
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	std::vector<std::string> PreviewLabels() const
	{
		std::vector<std::string> labels;
		PreviewList* preview = fDialog->Preview();
		for (int32_t i = 0; i < preview->CountAllItems(); i++)
			labels.emplace_back(preview->ItemAt(i)->label.Buffer());
		return labels;
	}
	std::vector<bool> PreviewDocuments() const
	{
		std::vector<bool> documents;
		PreviewList* preview = fDialog->Preview();
		for (int32_t i = 0; i < preview->CountAllItems(); i++) {
			auto* info = static_cast<PreviewInfo*>(preview->ItemAt(i));
			EXPECT_TRUE(info->IsKindOf("PreviewInfo"));
			documents.push_back(info->isDocument);
		}
		return documents;
	}
	// While the command's dialog runs, the test acts on it and ends it with OK or Cancel.
	void WhileTheDialogRuns(std::function<void(KovoWorkspaceDialog&)> act, int32_t end)
	{
		fFake->InjectEvent([this, act, end] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsModalLoopRunning() || window->CountLayers() == 0)
					continue;
				auto* dialog = dynamic_cast<KovoWorkspaceDialog*>(window->GetLayer(0));
				if (dialog == nullptr)
					continue;
				fSawDialog = true;
				act(*dialog);
				VD_Message message(end);
				(void)dialog->HandleModalWindowMessage(&message, true);
				return;
			}
		});
	}

	TempFolder fContent;
	WorkspaceChoice fChoice;
	std::unique_ptr<KovoWorkspaceDialog> fDialog;
	bool fSawDialog = false;
};

TEST_F(KovoWorkspaceDialogTest, TwoTemplateFoldersAndAFileGiveAMenuOfTwoAndAPreview)
{
	MakeTemplate("Cartoon");
	MakeTemplate("Comic");
	fContent.Write("Workspace Templates/readme.txt", "not a template");
	const std::vector<std::string> order = WorkspaceTestListing(Templates());
	std::vector<std::string> folders;
	for (const std::string& name : order) {
		if (name != "readme.txt")
			folders.push_back(name);
	}
	ASSERT_EQ(folders.size(), 2u);

	KovoWorkspaceDialog& dialog = Open();
	EXPECT_STREQ(dialog.WindowName().Buffer(), "NewWorkspaceDialog");
	EXPECT_TRUE(dialog.ShowsTemplates());
	ASSERT_EQ(dialog.Templates().size(), 2u);
	VD_Menu* menu = dialog.TemplateMenu()->Menu();
	ASSERT_EQ(menu->CountItems(), 2);
	for (int32_t i = 0; i < 2; i++) {
		EXPECT_EQ(std::string(menu->ItemLabelAt(i).Buffer()), folders[size_t(i)]);
		EXPECT_EQ(menu->ItemMessage(i), KovoWorkspaceDialog::kFirstTemplate + i);
	}
	EXPECT_TRUE(menu->IsItemCheckedAt(0));
	EXPECT_FALSE(menu->IsItemCheckedAt(1));
	EXPECT_EQ(dialog.Selected(), 0);
	EXPECT_FALSE(dialog.ProjectBox()->Value());
	EXPECT_EQ(PreviewLabels(), WorkspaceTestListing(Templates() + "/" + folders[0]));
	EXPECT_EQ(PreviewDocuments(), (std::vector<bool> {false, false}));

	// The second template chosen; OK hands it back with the box's state.
	Send(KovoWorkspaceDialog::kFirstTemplate + 1);
	EXPECT_EQ(dialog.Selected(), 1);
	Send(KovoWorkspaceDialog::kFirstTemplate + 2);
	EXPECT_EQ(dialog.Selected(), 1);
	dialog.UpdateValues(true);
	EXPECT_EQ(std::string(fChoice.templatePath.Buffer()), Templates() + "/" + folders[1]);
	EXPECT_FALSE(fChoice.createProject);
}

TEST_F(KovoWorkspaceDialogTest, TheProjectBoxAddsTheProjectDocumentAtTheTop)
{
	MakeTemplate("Cartoon");
	KovoWorkspaceDialog& dialog = Open();
	const std::vector<std::string> entries = PreviewLabels();
	dialog.ProjectBox()->SetValue(true, false, false);
	Send(KovoWorkspaceDialog::kProjectBoxChanged);
	std::vector<std::string> withProject = {"Cartoon.kovo"};
	withProject.insert(withProject.end(), entries.begin(), entries.end());
	EXPECT_EQ(PreviewLabels(), withProject);
	EXPECT_EQ(PreviewDocuments(), (std::vector<bool> {true, false, false}));
	EXPECT_EQ(dialog.Preview()->ItemAt(0)->image, dialog.Preview()->DocumentImage());
	EXPECT_EQ(dialog.Preview()->ItemAt(1)->image, dialog.Preview()->FolderImage());
	dialog.ProjectBox()->SetValue(false, false, false);
	Send(KovoWorkspaceDialog::kProjectBoxChanged);
	EXPECT_EQ(PreviewLabels(), entries);
}

TEST_F(KovoWorkspaceDialogTest, TheViewFollowsTheTemplatesFolderWithoutReopening)
{
	KovoWorkspaceDialog& dialog = Open();
	// The templates folder is made for the content folder.
	EXPECT_TRUE(fs::is_directory(Templates()));
	EXPECT_FALSE(dialog.ShowsTemplates());
	EXPECT_EQ(dialog.CancelButton(), dialog.CloseButton());
	EXPECT_EQ(dialog.OKButton(), dialog.CloseButton());

	MakeTemplate("Cartoon");
	Send(KovoWorkspaceDialog::kTemplatesChanged);
	EXPECT_TRUE(dialog.ShowsTemplates());
	EXPECT_EQ(dialog.TemplateMenu()->Menu()->CountItems(), 1);
	EXPECT_EQ(PreviewLabels(), WorkspaceTestListing(Templates() + "/Cartoon"));

	MakeTemplate("Comic");
	Send(KovoWorkspaceDialog::kTemplatesChanged);
	EXPECT_EQ(dialog.TemplateMenu()->Menu()->CountItems(), 2);

	fs::remove_all(Templates() + "/Cartoon");
	fs::remove_all(Templates() + "/Comic");
	Send(KovoWorkspaceDialog::kTemplatesChanged);
	EXPECT_FALSE(dialog.ShowsTemplates());
	EXPECT_EQ(dialog.CancelButton(), dialog.CloseButton());
}

TEST_F(KovoWorkspaceDialogTest, TheShownDialogNoticesATemplateAddedInsideTheFolder)
{
	bool before = true;
	bool after = false;
	WhileTheDialogRuns(
	    [this, &before, &after](KovoWorkspaceDialog& dialog) {
		    before = dialog.ShowsTemplates();
		    MakeTemplate("Cartoon");
		    // The dialog's own look at the folder, a second later.
		    fFake->AdvanceClock(1100);
		    for (int32_t pass = 0; pass < 20 && !dialog.ShowsTemplates(); pass++)
			    (void)vdp::MessagePump::Shared().PumpOne(false);
		    after = dialog.ShowsTemplates();
	    },
	    VD_Dialog::MSG_CANCEL);
	fMain->SendMessage(3157);
	EXPECT_TRUE(fSawDialog);
	EXPECT_FALSE(before);
	EXPECT_TRUE(after);
}

TEST_F(KovoWorkspaceDialogTest, WithoutAContentFolderThereAreNoTemplates)
{
	KovoModelState::Instance().editableFilesDir = VD_Path();
	EXPECT_TRUE(WorkspaceTemplatesFolder().IsEmpty());
	KovoWorkspaceDialog& dialog = Open();
	EXPECT_FALSE(dialog.ShowsTemplates());
	EXPECT_TRUE(dialog.Templates().empty());
}

TEST_F(KovoWorkspaceDialogTest, TheBoxUntickedCopiesTheTemplateOnly)
{
	MakeTemplate("Cartoon");
	TempFolder places;
	const std::string destination = places.File("Spot");
	fChosen.push_back(destination);
	WhileTheDialogRuns([](KovoWorkspaceDialog&) {}, VD_Dialog::MSG_OK);
	fMain->SendMessage(3157);
	EXPECT_TRUE(fSawDialog);
	ASSERT_EQ(fRequests.size(), 1u);
	EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kSave);
	EXPECT_EQ(FileText(destination + "/notes.txt"), "Cartoon");
	EXPECT_TRUE(fs::is_directory(destination + "/images"));
	EXPECT_FALSE(fs::exists(destination + "/Spot.kovo"));
	EXPECT_EQ(fMain->CountDocuments(), 0);
}

TEST_F(KovoWorkspaceDialogTest, TheBoxTickedMakesTheProjectNamedAfterTheWorkspaceAndOpensIt)
{
	MakeTemplate("Cartoon");
	TempFolder places;
	const std::string destination = places.File("Spot");
	fChosen.push_back(destination);
	WhileTheDialogRuns(
	    [](KovoWorkspaceDialog& dialog) { dialog.ProjectBox()->SetValue(true, false, false); },
	    VD_Dialog::MSG_OK);
	fMain->SendMessage(3157);
	Pump();
	EXPECT_TRUE(fSawDialog);
	EXPECT_EQ(FileText(destination + "/notes.txt"), "Cartoon");
	ASSERT_TRUE(fs::is_regular_file(destination + "/Spot.kovo"));
	ASSERT_EQ(fMain->CountDocuments(), 1);
	EXPECT_EQ(std::string(fMain->CurrentDocument()->FilePath()), destination + "/Spot.kovo");
}

TEST_F(KovoWorkspaceDialogTest, CancelInTheDialogOrTheChooserMakesNothing)
{
	MakeTemplate("Cartoon");
	TempFolder places;
	WhileTheDialogRuns([](KovoWorkspaceDialog&) {}, VD_Dialog::MSG_CANCEL);
	fMain->SendMessage(3157);
	EXPECT_TRUE(fSawDialog);
	EXPECT_TRUE(fRequests.empty());

	fSawDialog = false;
	fChosen.push_back("");
	WhileTheDialogRuns([](KovoWorkspaceDialog&) {}, VD_Dialog::MSG_OK);
	fMain->SendMessage(3157);
	EXPECT_TRUE(fSawDialog);
	EXPECT_EQ(fRequests.size(), 1u);
	EXPECT_TRUE(fs::is_empty(places.Path()));
	EXPECT_EQ(fMain->CountDocuments(), 0);
}

TEST_F(KovoWorkspaceDialogTest, ACopyThatFailsIsReportedAndMakesNoProject)
{
	MakeTemplate("Cartoon");
	TempFolder places;
	// A file where the workspace folder should go.
	const std::string destination = places.Write("Spot", "a file");
	fChosen.push_back(destination);
	WhileTheDialogRuns(
	    [](KovoWorkspaceDialog& dialog) { dialog.ProjectBox()->SetValue(true, false, false); },
	    VD_Dialog::MSG_OK);
	AlertAnswers answers(fFake);
	answers.Press(0);
	fMain->SendMessage(3157);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "The workspace could not be created.");
	EXPECT_EQ(answers.Seen()[0].informative,
	    "The template could not be copied completely to " + destination + ".");
	EXPECT_EQ(FileText(destination), "a file");
	EXPECT_EQ(fMain->CountDocuments(), 0);
}

TEST(WorkspaceTemplateCopy, LinksAreSkippedAndNeverWrittenThrough)
{
	TempFolder outside;
	outside.Write("secret.txt", "secret");
	TempFolder source;
	source.Write("notes.txt", "notes");
	source.Write(".settings", "dot file");
	source.Folder(".git");
	source.Write(".git/config", "x");
	source.Folder("images");
	source.Write("images/a.png", "png");
	fs::create_symlink(outside.File("secret.txt"), source.File("linked.txt"));
	fs::create_symlink(outside.Path(), source.File("linkedfolder"));
	TempFolder target;
	const std::string destination = target.File("Spot");
	// An existing workspace folder whose file is a link out of it: replaced, not written through.
	fs::create_directories(destination);
	fs::create_symlink(outside.File("secret.txt"), destination + "/notes.txt");
	ASSERT_TRUE(CopyWorkspaceTemplate(VD_Path(source.Path().c_str()), VD_Path(destination.c_str())));
	EXPECT_EQ(FileText(outside.File("secret.txt")), "secret");
	EXPECT_FALSE(fs::is_symlink(destination + "/notes.txt"));
	EXPECT_EQ(FileText(destination + "/notes.txt"), "notes");
	EXPECT_EQ(FileText(destination + "/.settings"), "dot file");
	EXPECT_EQ(FileText(destination + "/images/a.png"), "png");
	EXPECT_FALSE(fs::exists(fs::symlink_status(destination + "/linked.txt")));
	EXPECT_FALSE(fs::exists(fs::symlink_status(destination + "/linkedfolder")));
	EXPECT_FALSE(fs::exists(destination + "/.git"));

	// A linked folder at the destination is not copied into.
	fs::create_symlink(outside.Path(), destination + "/images2");
	source.Folder("images2");
	source.Write("images2/b.png", "png");
	EXPECT_FALSE(CopyWorkspaceTemplate(VD_Path(source.Path().c_str()), VD_Path(destination.c_str())));
	EXPECT_FALSE(fs::exists(outside.File("b.png")));
	// Nor into the template itself.
	EXPECT_FALSE(CopyWorkspaceTemplate(
	    VD_Path(source.Path().c_str()), VD_Path(source.File("images/inner").c_str())));
}

} // namespace
