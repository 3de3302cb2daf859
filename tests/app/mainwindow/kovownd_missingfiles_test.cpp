// The main window's questions about missing files, answered as a person answers them: directly,
// and from inside the wait of a document's open on its background task.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alert_answers.h"
#include "mainwindow_fixture.h"
#include "app_test_util.h"
#include "test_picture.h"
#include "application/kovo.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class MissingFilesTest : public MainWindowFixture {
protected:
	TempFolder fFolder;
};

LocateFileRequest LocateRequest(VD_String& path, MissingFileSearch& search, const char* missing,
    const char* suffix)
{
	LocateFileRequest request;
	request.path = missing;
	request.suffix = suffix;
	request.locatePath = &path;
	request.search = &search;
	return request;
}

TEST_F(MissingFilesTest, YesAndAChosenFileAnswerTheRequestAndRememberItsFolder)
{
	ASSERT_TRUE(WriteTestPicture(fFolder.File("a.png")));
	VD_String path("C:\\Old\\Show\\A.PNG*Sky*");
	MissingFileSearch search("/work/show.kovo", true);
	LocateFileRequest request = LocateRequest(path, search, "C:\\Old\\Show\\A.PNG", "*Sky*");
	AlertAnswers answers(fFake);
	answers.Press(0);
	fChosen.push_back(fFolder.File("a.png"));
	fMain->AskToLocateFile(request);

	EXPECT_STREQ(path.Buffer(), (fFolder.File("a.png") + "*Sky*").c_str());
	EXPECT_EQ(search.LocatedCount(), 1);
	EXPECT_STREQ(search.LocatedFolder(0), fFolder.Path().c_str());
	EXPECT_TRUE(search.AskUser());
	ASSERT_EQ(answers.Seen().size(), 1u);
	const SeenAlert& seen = answers.Seen()[0];
	EXPECT_EQ(seen.kind, 1);
	EXPECT_EQ(seen.message, "There is a file missing. Would you like to locate it manually?");
	EXPECT_EQ(seen.informative, "The following file could not be located: A.PNG");
	EXPECT_EQ(seen.buttons, (std::vector<std::string> {"Yes", "No"}));
	EXPECT_EQ(seen.checkBox, "Don't ask again for this document.");
	ASSERT_EQ(fRequests.size(), 1u);
	EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kOpen);
	EXPECT_EQ(fRequests[0].title, "Find A.PNG");
	ASSERT_EQ(fRequests[0].filters.size(), 1u);
	EXPECT_EQ(fRequests[0].filters[0].name, "pngFiles");
	EXPECT_EQ(fRequests[0].filters[0].patterns, std::vector<std::string> {"*.png"});
}

TEST_F(MissingFilesTest, ACancelOrAFolderAsksAgainAndNoLeavesThePath)
{
	VD_String path("/gone/notes");
	MissingFileSearch search("/work/show.kovo", true);
	LocateFileRequest request = LocateRequest(path, search, "/gone/notes", "");
	AlertAnswers answers(fFake);
	answers.Press(0);
	answers.Press(0);
	answers.Press(0);
	answers.Press(1, true);
	fChosen = {"", fFolder.Path(), fFolder.File("absent.txt")};
	fMain->AskToLocateFile(request);
	EXPECT_EQ(answers.Seen().size(), 4u);
	EXPECT_EQ(answers.Pending(), 0u);
	EXPECT_STREQ(path.Buffer(), "/gone/notes");
	EXPECT_EQ(search.LocatedCount(), 0);
	// The check box on the last question ends the questions for this read.
	EXPECT_FALSE(search.AskUser());
	// Without an extension the pattern is "*." and the label the word alone.
	ASSERT_EQ(fRequests.size(), 3u);
	EXPECT_EQ(fRequests[0].filters[0].name, "Files");
	EXPECT_EQ(fRequests[0].filters[0].patterns, std::vector<std::string> {"*."});
}

TEST_F(MissingFilesTest, TheThirtyThirdLocatedFolderTakesTheFirstEntryAgain)
{
	MissingFileSearch search("/work/show.kovo", true);
	for (int32_t i = 0; i <= MissingFileSearch::kLocatedFolderCount; i++) {
		const std::string folder = fFolder.Folder("f" + std::to_string(i));
		ASSERT_TRUE(WriteTestPicture(folder + "/a.png"));
		VD_String path("/gone/a.png");
		LocateFileRequest request = LocateRequest(path, search, "/gone/a.png", "");
		AlertAnswers answers(fFake);
		answers.Press(0);
		fChosen.push_back(folder + "/a.png");
		fMain->AskToLocateFile(request);
		ASSERT_STREQ(path.Buffer(), (folder + "/a.png").c_str());
	}
	EXPECT_EQ(search.LocatedCount(), 1);
	EXPECT_STREQ(search.LocatedFolder(0), fFolder.File("f32").c_str());
	EXPECT_STREQ(search.LocatedFolder(1), fFolder.File("f1").c_str());
	EXPECT_STREQ(search.LocatedFolder(31), fFolder.File("f31").c_str());
}

// A document whose two pictures were moved after it was saved, opened by the controller while
// the main window waits with its progress window.
class MissingFilesOpenTest : public MissingFilesTest {
protected:
	std::string MovedPicturesDocument()
	{
		fFolder.Folder("pictures");
		EXPECT_TRUE(WriteTestPicture(fFolder.File("pictures/a.png")));
		EXPECT_TRUE(WriteTestPicture(fFolder.File("pictures/b.png")));
		KovoDoc document;
		for (const char* name : {"a.png", "b.png"}) {
			auto layer = std::make_unique<ImageLayer>();
			layer->SetSourceImage(fFolder.File(std::string("pictures/") + name).c_str());
			document.AddLayer(std::move(layer));
		}
		fFolder.Folder("show");
		const std::string path = fFolder.File("show/show.kovoproj");
		EXPECT_EQ(document.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		std::filesystem::rename(fFolder.File("pictures"), fFolder.File("moved"));
		return path;
	}
	std::unique_ptr<KovoDoc> Open(const std::string& path)
	{
		KovoDocController controller(VD_Path(fFolder.File("SourceRoots.json").c_str()));
		VD_Error* error = nullptr;
		std::unique_ptr<KovoDoc> document
		    = controller.OpenWithProgress(path.c_str(), fMain, nullptr, &error);
		DeleteOwnedError(error);
		return document;
	}
	static std::string Source(KovoDoc& document, int32_t index)
	{
		return static_cast<ImageLayer*>(document.Layer(index))->SourceImage().Buffer();
	}
};

TEST_F(MissingFilesOpenTest, TheQuestionIsAnsweredFromInsideTheOpenAndTheFolderServesTheNextFile)
{
	const std::string path = MovedPicturesDocument();
	AlertAnswers answers(fFake);
	answers.Press(0);
	fChosen.push_back(fFolder.File("moved/a.png"));
	std::unique_ptr<KovoDoc> document = Open(path);
	ASSERT_FALSE(document->LoadFailed());
	// One question: b.png was found in the folder where a.png was located.
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].informative, "The following file could not be located: a.png");
	EXPECT_EQ(Source(*document, 0), fFolder.File("moved/a.png"));
	EXPECT_EQ(Source(*document, 1), fFolder.File("moved/b.png"));
	EXPECT_TRUE(document->IsModified());
}

TEST_F(MissingFilesOpenTest, TheCheckBoxStopsTheQuestionsForThisOpenOnly)
{
	const std::string path = MovedPicturesDocument();
	for (int32_t open = 0; open < 2; open++) {
		SCOPED_TRACE(open);
		AlertAnswers answers(fFake);
		answers.Press(1, true);
		std::unique_ptr<KovoDoc> document = Open(path);
		EXPECT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Pending(), 0u);
		EXPECT_EQ(Source(*document, 1), fFolder.File("pictures/b.png"));
	}
}

} // namespace
