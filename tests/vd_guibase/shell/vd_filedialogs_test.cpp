#include "vd_guibase/shell/vd_filedialogs.h"

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/process/vdp_filechooser.h"

namespace {

// Keeps a copy of every message it is sent.
class ReplyProbe : public VD_Handler {
public:
	void SendMessage(VD_Message* message) override { replies.emplace_back(*message); }
	using VD_Handler::SendMessage;

	std::vector<VD_Message> replies;
};

// Replaces the chooser with one that records its request and gives a fixed answer.
class FileDialogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		vdp::SetChooser([this](const vdp::ChooserRequest& request) {
			requests.push_back(request);
			return answer;
		});
	}
	void TearDown() override { vdp::SetChooser({}); }

	void Answer(std::vector<std::string> paths, int32_t filterIndex = -1)
	{
		vdp::ChooserAnswer chosen;
		chosen.paths = std::move(paths);
		chosen.filterIndex = filterIndex;
		answer = chosen;
	}

	std::vector<vdp::ChooserRequest> requests;
	std::optional<vdp::ChooserAnswer> answer;
	ReplyProbe probe;
};

std::vector<VD_DocumentFormat> TwoFormats()
{
	return {{"Project", "proj", 3}, {"Package", "pack", 1}};
}

TEST_F(FileDialogTest, SaveWithTwoFormatsAnswersTheChosenFormat)
{
	Answer({"/work/scene.pack"}, 1);
	auto formats = TwoFormats();
	ShowSaveFileDialog(nullptr, "Save", &probe, 77, nullptr, "/work", 0, &formats);

	ASSERT_EQ(requests.size(), 1u);
	const vdp::ChooserRequest& request = requests[0];
	EXPECT_EQ(request.kind, vdp::ChooserKind::kSave);
	EXPECT_EQ(request.fileName, "Untitled");
	EXPECT_EQ(request.folder, "/work");
	ASSERT_EQ(request.filters.size(), 2u);
	EXPECT_EQ(request.filters[0].name, "Project");
	EXPECT_EQ(request.filters[0].patterns, std::vector<std::string> {"*.proj"});
	EXPECT_EQ(request.filters[1].name, "Package");
	EXPECT_EQ(request.filters[1].patterns, std::vector<std::string> {"*.pack"});

	ASSERT_EQ(probe.replies.size(), 1u);
	EXPECT_EQ(probe.replies[0].fWhat, 77);
	EXPECT_STREQ(probe.replies[0].GetString("path").Buffer(), "/work/scene.pack");
	EXPECT_STREQ(probe.replies[0].GetString("documentformat").Buffer(), "1");
}

TEST_F(FileDialogTest, CancelSendsNothing)
{
	answer.reset();
	auto formats = TwoFormats();
	ShowSaveFileDialog(nullptr, "Save", &probe, 77, "/work/scene.dat", nullptr, 0, &formats);
	SaveFile(nullptr, "Save", &probe, 77, "/work/scene.dat", nullptr);
	EXPECT_FALSE(OpenFile(nullptr, "Open", &probe, 77, nullptr, nullptr, nullptr, false));
	EXPECT_FALSE(SelectFolder(nullptr, "Folder", &probe, 77));
	EXPECT_EQ(requests.size(), 4u);
	EXPECT_TRUE(probe.replies.empty());
}

// Choosers that cannot tell which filter was in use: the chosen name decides, else the first.
TEST_F(FileDialogTest, FormatFollowsTheChosenExtensionWhenTheChooserCannotTell)
{
	struct Case {
		const char* chosen;
		const char* path;
		const char* format;
	};
	const Case cases[] = {
	    {"/w/a.PACK", "/w/a.PACK", "1"},
	    {"/w/a.proj", "/w/a.proj", "3"},
	    // No extension: the first format's is added.
	    {"/w/a", "/w/a.proj", "3"},
	    // An extension of no format stays and the first format is reported.
	    {"/w/a.txt", "/w/a.txt", "3"},
	};
	auto formats = TwoFormats();
	for (const Case& c : cases) {
		probe.replies.clear();
		Answer({c.chosen});
		ShowSaveFileDialog(nullptr, "Save", &probe, 5, nullptr, nullptr, 0, &formats);
		ASSERT_EQ(probe.replies.size(), 1u) << c.chosen;
		EXPECT_STREQ(probe.replies[0].GetString("path").Buffer(), c.path) << c.chosen;
		EXPECT_STREQ(probe.replies[0].GetString("documentformat").Buffer(), c.format) << c.chosen;
	}
}

TEST_F(FileDialogTest, SaveProposesTheDefaultName)
{
	Answer({"/Work/scene"});
	ShowSaveFileDialog(nullptr, "Save", &probe, 5, "/Work/scene.dat", nullptr, 0, nullptr);
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].fileName, "scene");
	// No formats: every file, no "documentformat", and the default extension is added.
	ASSERT_EQ(requests[0].filters.size(), 1u);
	EXPECT_EQ(requests[0].filters[0].name, "All Files");
	ASSERT_EQ(probe.replies.size(), 1u);
	EXPECT_STREQ(probe.replies[0].GetString("path").Buffer(), "/Work/scene.dat");
	EXPECT_FALSE(probe.replies[0].HasKey("documentformat"));

	probe.replies.clear();
	SaveFile(nullptr, "Save", &probe, 5, "/Work/scene.dat", nullptr);
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1].folder, "/Work/");
	EXPECT_EQ(requests[1].fileName, "scene.dat");
	ASSERT_EQ(probe.replies.size(), 1u);
	EXPECT_STREQ(probe.replies[0].GetString("path").Buffer(), "/Work/scene.dat");
}

TEST_F(FileDialogTest, SaveOfADocumentKindOffersItsFilter)
{
	Answer({"/w/x"});
	// Kind 1 is a main document kind; its own extension is added to a bare name.
	ShowSaveFileDialog(nullptr, "Save", &probe, 5, nullptr, nullptr, 1, nullptr);
	ASSERT_EQ(requests.size(), 1u);
	ASSERT_EQ(requests[0].filters.size(), 1u);
	ASSERT_EQ(requests[0].filters[0].patterns.size(), 1u);
	const std::string pattern = requests[0].filters[0].patterns[0];
	ASSERT_EQ(pattern.compare(0, 2, "*."), 0);
	ASSERT_EQ(probe.replies.size(), 1u);
	EXPECT_EQ(
	    std::string(probe.replies[0].GetString("path").Buffer()), "/w/x." + pattern.substr(2));
}

TEST_F(FileDialogTest, OpenFilters)
{
	Answer({"/w/a.png"});
	EXPECT_TRUE(OpenFile(nullptr, "Open", &probe, 9, nullptr, nullptr, nullptr, false));
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].kind, vdp::ChooserKind::kOpen);
	ASSERT_EQ(requests[0].filters.size(), 1u);
	EXPECT_EQ(requests[0].filters[0].name, "All Files");
	EXPECT_EQ(requests[0].filters[0].patterns, std::vector<std::string> {"*.*"});
	ASSERT_EQ(probe.replies.size(), 1u);
	EXPECT_STREQ(probe.replies[0].GetString("path").Buffer(), "/w/a.png");

	EXPECT_TRUE(OpenFile(nullptr, "Open", &probe, 9, "Images", "*.png; *.jpg", "/w", false));
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1].folder, "/w");
	EXPECT_EQ(requests[1].filters[0].name, "Images");
	EXPECT_EQ(requests[1].filters[0].patterns, (std::vector<std::string> {"*.png", "*.jpg"}));
}

TEST_F(FileDialogTest, OpenSeveralAnswersASubMessageOfPaths)
{
	Answer({"/w/a.png", "/w/b.png"});
	EXPECT_TRUE(OpenFile(nullptr, "Open", &probe, 9, nullptr, nullptr, nullptr, true));
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].kind, vdp::ChooserKind::kOpenMultiple);
	ASSERT_EQ(probe.replies.size(), 1u);
	VD_Message* paths = probe.replies[0].GetMessage("path");
	ASSERT_NE(paths, nullptr);
	ASSERT_EQ(paths->CountKeys(), 2);
	EXPECT_STREQ(paths->GetKeyName(0), "/w/a.png");
	EXPECT_STREQ(paths->GetKeyName(1), "/w/b.png");
	EXPECT_STREQ(paths->GetString("/w/a.png").Buffer(), "");
}

TEST_F(FileDialogTest, SelectFolderRepliesOnlyForAnExistingFolder)
{
	char scratch[] = "/tmp/kovo_folder_XXXXXX";
	ASSERT_NE(mkdtemp(scratch), nullptr);
	Answer({scratch});
	EXPECT_TRUE(SelectFolder(nullptr, "Folder", &probe, 4));
	ASSERT_EQ(probe.replies.size(), 1u);
	EXPECT_STREQ(probe.replies[0].GetString("path").Buffer(), scratch);

	// A path that is no folder: the chooser answered, but nothing is sent.
	probe.replies.clear();
	Answer({std::string(scratch) + "/missing"});
	EXPECT_TRUE(SelectFolder(nullptr, "Folder", &probe, 4));
	EXPECT_TRUE(probe.replies.empty());
	rmdir(scratch);
}

TEST_F(FileDialogTest, NumericLocaleIsCAfterwards)
{
	answer.reset();
	vdp::SetChooser([](const vdp::ChooserRequest&) {
		// A chooser that leaves another numeric locale behind, where one is installed.
		setlocale(LC_NUMERIC, "");
		return std::optional<vdp::ChooserAnswer>();
	});
	ShowSaveFileDialog(nullptr, "Save", &probe, 5, nullptr, nullptr, 0, nullptr);
	EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

} // namespace

namespace {

std::string sFileDialogCurrentFolder;

VD_String FileDialogCurrentFolder()
{
	return VD_String(sFileDialogCurrentFolder.c_str());
}

// A chooser whose caller names no folder never opens in the process's working folder: the
// current document's folder, else the last folder chosen in, else the documents folder.
TEST_F(FileDialogTest, AChooserWithoutAFolderOpensWhereTheWorkIs)
{
	char pattern[] = "/tmp/kovo-chooser-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string base = pattern;
	const std::string home = base + "/home";
	const std::string last = base + "/last";
	const std::string current = base + "/current";
	for (const std::string& folder : {home, last, current})
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	const char* savedHome = std::getenv("HOME");
	const std::string keptHome = savedHome != nullptr ? savedHome : "";
	setenv("HOME", home.c_str(), 1);
	SetChooserFolderHook(nullptr);

	// A choice in a folder that is gone since: the documents folder (the home folder without
	// a desktop's own answer).
	Answer({base + "/gone/a.txt"});
	(void)OpenFile(nullptr, "Open", &probe, 5, nullptr, nullptr, nullptr, false);
	Answer({last + "/b.txt"});
	(void)OpenFile(nullptr, "Open", &probe, 5, nullptr, nullptr, nullptr, false);
	// The folder of the last choice.
	SaveFile(nullptr, "Save", &probe, 6, "c.txt", nullptr);
	// The current document's folder wins over it; a folder the caller names wins over both.
	sFileDialogCurrentFolder = current;
	SetChooserFolderHook(&FileDialogCurrentFolder);
	(void)SelectFolder(nullptr, "Pick", &probe, 7, nullptr);
	(void)OpenFile(nullptr, "Open", &probe, 5, nullptr, nullptr, last.c_str(), false);
	// A current document never saved answers nothing: the last folder again.
	sFileDialogCurrentFolder.clear();
	(void)OpenFile(nullptr, "Open", &probe, 5, nullptr, nullptr, nullptr, false);
	SetChooserFolderHook(nullptr);

	ASSERT_EQ(requests.size(), 6u);
	EXPECT_EQ(requests[0].folder, home);
	EXPECT_EQ(requests[1].folder, home);
	EXPECT_EQ(requests[2].folder, last);
	EXPECT_EQ(requests[3].folder, current);
	EXPECT_EQ(requests[4].folder, last);
	EXPECT_EQ(requests[5].folder, last);

	if (savedHome != nullptr)
		setenv("HOME", keptHome.c_str(), 1);
	else
		unsetenv("HOME");
	for (const std::string& folder : {home, last, current})
		(void)rmdir(folder.c_str());
	(void)rmdir(base.c_str());
}

} // namespace
