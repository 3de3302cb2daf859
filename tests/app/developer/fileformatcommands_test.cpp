// The developer commands run headless against a stand-in for the file-format tool, their
// choosers and alerts answered as a person answers them.
#include "developer/fileformatcommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/kovo.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/mainwindow_fixture.h"
#include "mainwindow/kovownd.h"

namespace {

// The stand-in tool: every run's argument list is kept; a run whose last argument names a
// file in sFailing fails with "broken <name>".
std::vector<std::vector<std::string>> sRuns;
std::vector<std::string> sFailing;
int32_t sConverted = 0;
std::string sLastWritten;

class FakeRun : public FileFormatRun {
public:
	explicit FakeRun(std::vector<std::string> arguments)
	    : fArguments(std::move(arguments))
	{
	}
	int32_t Run() override { return _Result(); }
	int32_t RunInteractive() override { return _Result(); }
	int32_t ConvertedCount() const override { return sConverted; }
	VD_String LastWrittenPath() const override { return VD_String(sLastWritten.c_str()); }
	VD_String ResultText() const override
	{
		const std::string name = VD_Path(fArguments.back().c_str()).FileName().Buffer();
		return VD_String(((fFailed ? "broken " : "fine ") + name).c_str());
	}

private:
	int32_t _Result()
	{
		const std::string last = fArguments.back();
		for (const std::string& failing : sFailing) {
			if (last.ends_with(failing))
				fFailed = true;
		}
		return fFailed ? 1 : 0;
	}
	std::vector<std::string> fArguments;
	bool fFailed = false;
};

std::unique_ptr<FileFormatRun> MakeFakeRun(const VD_StringList& arguments)
{
	std::vector<std::string> list;
	for (int32_t i = 0; i < arguments.Count(); i++)
		list.emplace_back(arguments.StringAt(i));
	sRuns.push_back(list);
	return std::make_unique<FakeRun>(list);
}

class FileFormatCommandsTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		sRuns.clear();
		sFailing.clear();
		sConverted = 0;
		sLastWritten.clear();
		SetFileFormatRunMaker(&MakeFakeRun);
		vdp::SetDesktopOpener([this](const std::string& target) {
			fOpened.push_back(target);
			return true;
		});
	}
	void TearDown() override
	{
		SetFileFormatRunMaker(nullptr);
		MainWindowFixture::TearDown();
	}

	static VD_Message WithPath(int32_t code, const std::string& path)
	{
		VD_Message message(code);
		message.Set("path", path.c_str());
		return message;
	}

	std::vector<std::string> fOpened;
};

TEST_F(FileFormatCommandsTest, ConversionsAskForFilesWithTheirTitlesAndPatterns)
{
	const struct {
		int32_t code;
		const char* title;
		const char* filter;
		std::vector<std::string> patterns;
	} cases[] = {
	    {3768, "Convert Legacy files", "Document Files",
	        {"*.zlto", "*.kovobrush", "*.brvx", "*.flecko"}},
	    {3769, "Convert Legacy files", "Document Files",
	        {"*.zlto", "*.kovobrush", "*.brvx", "*.flecko"}},
	    {3770, "Convert Kovo file(s)", "Document Files", {"*.kovo", "*.kovoproj"}},
	    {3771, "Convert to JSON", "Document Files", {"*.kovo", "*.kovoproj"}},
	    {3772, "Convert JSON to Kovo Compressed", "JSON Files", {"*.json"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.code);
		fRequests.clear();
		VD_Message command(c.code);
		ConvertDocumentsCommand(fMain, &command);
		ASSERT_EQ(fRequests.size(), 1u);
		EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kOpenMultiple);
		EXPECT_EQ(fRequests[0].title, c.title);
		ASSERT_EQ(fRequests[0].filters.size(), 1u);
		EXPECT_EQ(fRequests[0].filters[0].name, c.filter);
		EXPECT_EQ(fRequests[0].filters[0].patterns, c.patterns);
	}
	// Other codes do nothing.
	fRequests.clear();
	VD_Message other(3773);
	ConvertDocumentsCommand(fMain, &other);
	EXPECT_TRUE(fRequests.empty());
	EXPECT_TRUE(sRuns.empty());
}

TEST_F(FileFormatCommandsTest, ConversionsBuildTheToolsArgumentsAndReportTheCount)
{
	const struct {
		const char* name;
		int32_t code;
		int32_t converted;
		bool failing;
		const char* target;
		// Empty: no alert.
		const char* message;
		bool opensTheFile;
	} cases[] = {
	    {"compressed", 3768, 2, false, "kovo", "2 file(s) converted to Kovo Compressed format.",
	        false},
	    {"project, none converted", 3769, 0, false, "kovoproj",
	        "0 file(s) converted to Kovo Project format.", false},
	    {"legacy", 3770, 2, false, "zlto", "2 file(s) converted to Kovo (Legacy) format.", false},
	    {"JSON, one", 3771, 1, false, "json", "", true},
	    {"JSON, two", 3771, 2, false, "json", "2 file(s) converted to JSON.", false},
	    {"JSON, none", 3771, 0, false, "json", "", false},
	    {"JSON to compressed", 3772, 2, false, "kovo",
	        "2 file(s) converted to Kovo Compressed format.", false},
	    {"a failure", 3768, 1, true, "kovo", "broken b.zlto", false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		sRuns.clear();
		fOpened.clear();
		sConverted = c.converted;
		sLastWritten = "/work/a.json";
		sFailing = c.failing ? std::vector<std::string> {"b.zlto"} : std::vector<std::string>();
		// Several files arrive as a sub-message whose names are the paths.
		VD_Message command(c.code);
		auto paths = std::make_unique<VD_Message>();
		paths->Set("/work/a.zlto", "");
		paths->Set("/work/b.zlto", "");
		command.Set("path", std::move(paths));
		AlertAnswers answers(fFake);
		if (c.message[0] != '\0')
			answers.Press(0);
		ConvertDocumentsCommand(fMain, &command);
		ASSERT_EQ(sRuns.size(), 1u);
		EXPECT_EQ(sRuns[0], (std::vector<std::string> {"-ff-convert", c.target, "-quiet",
		                        "-rename-on-conflict", "/work/a.zlto", "/work/b.zlto"}));
		if (c.message[0] != '\0') {
			ASSERT_EQ(answers.Seen().size(), 1u);
			EXPECT_EQ(answers.Seen()[0].message, c.message);
			EXPECT_EQ(answers.Seen()[0].buttons, std::vector<std::string> {"OK"});
		} else {
			EXPECT_EQ(answers.Pending(), 0u);
			EXPECT_TRUE(answers.Seen().empty());
		}
		EXPECT_EQ(fOpened, c.opensTheFile ? std::vector<std::string> {"/work/a.json"}
		                                  : std::vector<std::string>());
	}

	// One file arrives as the value itself.
	sRuns.clear();
	sConverted = 1;
	AlertAnswers answers(fFake);
	answers.Press(0);
	const VD_Message single = WithPath(3769, "/work/walk.zlto");
	ConvertDocumentsCommand(fMain, &single);
	ASSERT_EQ(sRuns.size(), 1u);
	EXPECT_EQ(sRuns[0].back(), "/work/walk.zlto");
	EXPECT_EQ(sRuns[0].size(), 5u);
}

TEST_F(FileFormatCommandsTest, SingleDocumentTestsAskForOneFileAndShowTheToolsText)
{
	const struct {
		const char* name;
		void (*command)(KovoWnd*, const VD_Message*);
		int32_t code;
		std::vector<std::string> patterns;
		const char* mode;
	} cases[] = {
	    {"new format", &TestNewFormatDocument, 3765, {"*.kovo", "*.kovoproj"},
	        "-fileformat-newformat"},
	    {"round trip", &TestRoundTripDocument, 3761,
	        {"*.zlto", "*.brvx", "*.flecko", "*.kovobrush"}, "-fileformat-roundtrip"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		fRequests.clear();
		sRuns.clear();
		VD_Message command(c.code);
		c.command(fMain, &command);
		ASSERT_EQ(fRequests.size(), 1u);
		EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kOpen);
		EXPECT_EQ(fRequests[0].title, "Open Document");
		EXPECT_EQ(fRequests[0].filters[0].name, "Document Files");
		EXPECT_EQ(fRequests[0].filters[0].patterns, c.patterns);
		EXPECT_TRUE(sRuns.empty());

		for (const bool failing : {false, true}) {
			sFailing = failing ? std::vector<std::string> {"walk.kovo"} : std::vector<std::string>();
			AlertAnswers answers(fFake);
			answers.Press(0);
			const VD_Message chosen = WithPath(c.code, "/work/walk.kovo");
			c.command(fMain, &chosen);
			ASSERT_EQ(answers.Seen().size(), 1u);
			EXPECT_EQ(answers.Seen()[0].message, failing ? "broken walk.kovo" : "fine walk.kovo");
		}
		ASSERT_EQ(sRuns.size(), 2u);
		EXPECT_EQ(sRuns[0], (std::vector<std::string> {c.mode, "-quiet", "/work/walk.kovo"}));
	}
}

// The report's lines with the date and the elapsed time checked and replaced.
std::string FixedFolderReport(const std::string& report)
{
	static const std::regex date("^Report date: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
	                             "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
	static const std::regex elapsed("Elapsed Time: [0-9]+(\\.[0-9]+)? seconds\\.\n$");
	EXPECT_TRUE(std::regex_search(report, date)) << report;
	EXPECT_TRUE(std::regex_search(report, elapsed)) << report;
	return std::regex_replace(std::regex_replace(report, date, "DATE\n"), elapsed, "ELAPSED\n");
}

TEST_F(FileFormatCommandsTest, FolderTestsWriteTheirReportInThePrivateTemporaryFolder)
{
	TempFolder folder;
	folder.Write("a.kovo", "");
	folder.Write("b.kovo", "");
	folder.Write(".hidden.kovo", "");
	folder.Write("c.compressed.zelto", "");
	folder.Write("notes.txt", "");
	folder.Folder("sub");
	folder.Write("sub/d.kovo", "");
	folder.Folder("x.kovo");
	sFailing = {"b.kovo"};

	for (const int32_t code : {3766, 3767}) {
		const bool recurse = code == 3767;
		SCOPED_TRACE(recurse ? "recursive" : "one folder");
		sRuns.clear();
		fOpened.clear();
		const VD_Message chosen = WithPath(code, folder.Path());
		TestNewFormatFolder(fMain, &chosen);
		ASSERT_EQ(fOpened.size(), 1u);
		const std::string report = fOpened[0];
		EXPECT_TRUE(report.ends_with(".ff_report.txt")) << report;
		EXPECT_EQ(VD_Path(report.c_str()).ParentFolder(), GetTempFolder());

		// The file system's order decides the order: rebuild the expected text from the runs.
		std::vector<std::string> tested;
		std::string expected = "DATE\n\n";
		for (const std::vector<std::string>& run : sRuns) {
			ASSERT_EQ(run.size(), 3u);
			EXPECT_EQ(run[0], "-fileformat-newformat");
			EXPECT_EQ(run[1], "-quiet");
			tested.push_back(run[2].substr(folder.Path().size() + 1));
			if (recurse)
				expected += run[2] + "\n";
			const std::string name = VD_Path(run[2].c_str()).FileName().Buffer();
			expected += (name == "b.kovo" ? "broken " : "fine ") + name + "\n";
		}
		std::sort(tested.begin(), tested.end());
		const std::vector<std::string> wanted = recurse
		    ? std::vector<std::string> {"a.kovo", "b.kovo", "sub/d.kovo"}
		    : std::vector<std::string> {"a.kovo", "b.kovo"};
		EXPECT_EQ(tested, wanted);
		expected += recurse ? "3 files tested. 1 errors.\n" : "2 files tested. 1 errors.\n";
		expected += "ELAPSED\n";
		EXPECT_EQ(FixedFolderReport(FileText(report)), expected);
	}

	// The round trip's own outputs are not tested again; the first pass asks for the folder.
	TempFolder trips;
	trips.Write("walk.zlto", "");
	for (const char* written : {"walk.v11.zlto", "walk.roundtrip.zlto",
	         "walk.roundtrip.compressed.zlto", "walk.roundtrip.uncompressed.zlto"})
		trips.Write(written, "");
	sRuns.clear();
	const VD_Message chosen = WithPath(3762, trips.Path());
	TestRoundTripFolder(fMain, &chosen);
	ASSERT_EQ(sRuns.size(), 1u);
	EXPECT_EQ(sRuns[0], (std::vector<std::string> {"-fileformat-roundtrip", "-quiet",
	                        trips.File("walk.zlto")}));
	VD_Message ask(3763);
	TestRoundTripFolder(fMain, &ask);
	ASSERT_EQ(fRequests.size(), 1u);
	EXPECT_EQ(fRequests[0].kind, vdp::ChooserKind::kFolder);
	EXPECT_EQ(fRequests[0].title, "Choose folder for test files");
}

TEST_F(FileFormatCommandsTest, AFolderWithoutDocumentsSaysSoAndOpensNoReport)
{
	TempFolder folder;
	folder.Write("notes.txt", "");
	AlertAnswers answers(fFake);
	answers.Press(0);
	const VD_Message chosen = WithPath(3766, folder.Path());
	TestNewFormatFolder(fMain, &chosen);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "No files found to test.");
	EXPECT_TRUE(fOpened.empty());
	EXPECT_TRUE(sRuns.empty());
}

TEST_F(FileFormatCommandsTest, WithoutTheToolEveryRunSaysItIsMissing)
{
	SetFileFormatRunMaker(nullptr);
	AlertAnswers answers(fFake);
	answers.Press(0);
	const VD_Message chosen = WithPath(3768, "/work/a.zlto");
	ConvertDocumentsCommand(fMain, &chosen);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message,
	    "The file-format tools are not available in this version.");
}

} // namespace

namespace {

// The framework's alerts shown as the widget set's. An alert met while one is being made (its
// icon reported missing) is not shown: that would never end.
int32_t WidgetSetAlert(VD_View*, int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2, const char* button3)
{
	static bool sShowing = false;
	if (sShowing)
		return -1;
	sShowing = true;
	const int32_t answer
	    = VD_Alert(nullptr, kind, message, informative, detail, button1, button2, button3);
	sShowing = false;
	return answer;
}

TEST_F(FileFormatCommandsTest, TheCopyTestAsksWhatToCopyAndTheOtherDebugCodesDoNothing)
{
	SetAlertHook(&WidgetSetAlert);
	AlertAnswers answers(fFake);
	answers.Press(2);
	VD_Message copy(kDebugTestCopyFileAsync);
	RunDebugCommand(fMain, &copy);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Would you like to test COPYING a file or a folder?");
	EXPECT_EQ(answers.Seen()[0].buttons, (std::vector<std::string> {"File", "Folder", "Cancel"}));
	EXPECT_TRUE(fRequests.empty());

	for (const int32_t code : {kDebugDoTest, kDebugTableDemo, kConvertToJSON}) {
		VD_Message other(code);
		RunDebugCommand(fMain, &other);
	}
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_TRUE(fRequests.empty());
	EXPECT_TRUE(sRuns.empty());
	SetAlertHook(nullptr);
}

} // namespace
