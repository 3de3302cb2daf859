// Paste Image: where the pasted PNG goes, its name, the import that follows, and the failures
// the user hears of.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "mainlayer/mainlayer_fixture.h"
#include "mainwindow/alert_answers.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/process/vdp_filechooser.h"

namespace {

bool sClipboardHoldsImage = true;

std::unique_ptr<VD_BaseImage> FakeClipboard(int32_t)
{
	if (!sClipboardHoldsImage)
		return nullptr;
	auto image = std::make_unique<VD_BaseImage>();
	if (image->Allocate(8, 6, 32) != 0)
		return nullptr;
	return image;
}

} // namespace

class PasteImageTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		fApp = std::make_unique<VD_App>("Kovo Test");
		InitImageFiles();
		sClipboardHoldsImage = true;
		MainLayer::SetPastedImageReader(&FakeClipboard);
		Prefs().Set("PasteImageWithDefaultName", "TRUE");
		Prefs().Set("ImagePasteSaveLocation", "CustomFolder");
		Prefs().Set("PastedImagesFolderPath", fFolder.Folder("pasted").c_str());
		vdp::SetChooser([this](const vdp::ChooserRequest& request) {
			fChooserRequests.push_back(request);
			return std::optional<vdp::ChooserAnswer>();
		});
		Open();
	}
	void TearDown() override
	{
		vdp::SetChooser({});
		MainLayer::SetPastedImageReader(nullptr);
		MainLayerFixture::TearDown();
		fApp.reset();
	}
	VD_Message& Prefs() { return fApp->GetPrefs(); }
	void Paste()
	{
		VD_Message paste(MainLayer::kPasteImageCommand);
		paste.Set("clipboard", "0");
		fMain->HandleMessage(&paste);
		Pump();
	}
	// The paths of the Import Image messages the main window received.
	std::vector<std::string> Imported() const
	{
		std::vector<std::string> paths;
		for (const VD_Message& message : fWnd->messages) {
			if (message.fWhat == 3142)
				paths.push_back(message.GetString("path").Buffer());
		}
		return paths;
	}

	TempFolder fFolder;
	std::unique_ptr<VD_App> fApp;
	std::vector<vdp::ChooserRequest> fChooserRequests;
};

TEST_F(PasteImageTest, ASecondPasteOnTheSameDayGetsUnderscoreTwo)
{
	Paste();
	Paste();
	const std::vector<std::string> paths = Imported();
	ASSERT_EQ(paths.size(), 2u);
	const std::string first = std::filesystem::path(paths[0]).filename().string();
	const std::string second = std::filesystem::path(paths[1]).filename().string();
	EXPECT_EQ(first.rfind("Image_", 0), 0u) << first;
	ASSERT_GT(first.size(), 4u);
	EXPECT_EQ(second, first.substr(0, first.size() - 4) + "_2.png");
	for (const std::string& path : paths) {
		EXPECT_EQ(std::filesystem::path(path).parent_path().string(), fFolder.File("pasted"));
		VD_BaseImage read;
		ASSERT_EQ(LoadImageFile(path.c_str(), &read, 0, false, nullptr, false), 0) << path;
		EXPECT_EQ(read.Width(), 8);
		EXPECT_EQ(read.Height(), 6);
	}
	EXPECT_EQ(MainLayer::PasteSourceKind(), 0);
}

TEST_F(PasteImageTest, ATypedNameStaysInsideTheChosenFolder)
{
	for (const char* typed : {"../x", "..\\..\\y.png", "...", "sub/../z.png"}) {
		fWnd->Clear();
		EXPECT_EQ(fMain->ChooseImageSaveLocation(VD_String(typed)), 0) << typed;
		const std::vector<std::string> paths = Imported();
		ASSERT_EQ(paths.size(), 1u) << typed;
		const std::filesystem::path path(paths[0]);
		EXPECT_EQ(path.parent_path().string(), fFolder.File("pasted")) << typed;
		EXPECT_TRUE(std::filesystem::is_regular_file(path)) << typed;
		EXPECT_NE(path.filename().string()[0], '.') << typed;
	}
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("x.png")));
}

TEST_F(PasteImageTest, AnEmptyClipboardGivesTheReadFailureMessage)
{
	sClipboardHoldsImage = false;
	AlertAnswers answers(fFake);
	answers.Press(0);
	Paste();
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message,
	    "Error: The image could not be pasted because an error occurred reading the data");
	EXPECT_TRUE(Imported().empty());
	EXPECT_TRUE(std::filesystem::is_empty(fFolder.File("pasted")));
}

TEST_F(PasteImageTest, AFileThatCannotBeWrittenGivesTheWriteFailure)
{
	EXPECT_EQ(fMain->SavePastedImage(VD_Path(fFolder.File("missing/folder/a.png").c_str()), false, 0),
	    -7);
	EXPECT_EQ(fMain->SavePastedImage(VD_Path(""), false, 0), -3);
	EXPECT_TRUE(Imported().empty());
}

TEST_F(PasteImageTest, WithoutAUsableFolderTheSaveDialogProposesTheName)
{
	Prefs().Set("PastedImagesFolderPath", fFolder.File("gone").c_str());
	EXPECT_EQ(fMain->ChooseImageSaveLocation(VD_String("logo.png")), 0);
	ASSERT_EQ(fChooserRequests.size(), 1u);
	EXPECT_EQ(std::filesystem::path(fChooserRequests[0].fileName).filename().string(), "logo.png");
	EXPECT_TRUE(Imported().empty());

	// The dialog's answer comes back as 3022 with the path, and is saved there.
	VD_Message answer(MainLayer::kPasteImageCommand);
	answer.Set("path", fFolder.File("chosen.png").c_str());
	fMain->HandleMessage(&answer);
	EXPECT_EQ(Imported(), std::vector<std::string> {fFolder.File("chosen.png")});
}

TEST_F(PasteImageTest, SharedResourcesAndLibraryFoldersAreMadeInTheContentFolder)
{
	Prefs().Set("EditableFilesDir", fFolder.Folder("content").c_str());
	Prefs().Set("ImagePasteSaveLocation", "SharedResources");
	EXPECT_EQ(fMain->ChooseImageSaveLocation(VD_String("a")), 0);
	Prefs().Set("ImagePasteSaveLocation", "LibraryPastedImages");
	EXPECT_EQ(fMain->ChooseImageSaveLocation(VD_String("b")), 0);
	EXPECT_EQ(Imported(), (std::vector<std::string> {fFolder.File("content/Shared Resources/a.png"),
	                          fFolder.File("content/Library/Pasted Images/b.png")}));
}
