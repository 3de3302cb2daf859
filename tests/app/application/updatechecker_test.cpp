// Update checks against appcast feeds kept in temporary files: what each feed answers, what the
// Help command and the automatic check show, the release page's opener, and the updater's quit
// request going through the main window's close test.
#include "application/updatechecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/alert_answers.h"
#include "mainwindow/mainwindow_fixture.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowloop.h"

namespace {

// An appcast with one item per (version, page); a page of "" leaves the link out.
std::string UpdateTestAppcast(const std::vector<std::pair<std::string, std::string>>& items)
{
	std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
	                   "<rss version=\"2.0\" "
	                   "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
	                   "<channel><title>Kovo</title>\n";
	for (const auto& [version, page] : items) {
		text += "<item><title>Kovo " + version + "</title>";
		if (!page.empty())
			text += "<link>" + page + "</link>";
		text += "<sparkle:version>" + version + "</sparkle:version></item>\n";
	}
	return text + "</channel></rss>\n";
}

std::string UpdateTestFileAddress(const std::string& path)
{
	return "file://" + path;
}

TEST(UpdateFeed, EachFeedGivesItsAnswer)
{
	TempFolder folder;
	const std::string newer = folder.Write("newer.xml",
	    UpdateTestAppcast({{"12.0", "https://example.org/kovo/12"},
	        {"99.0", "https://example.org/kovo/99"}, {"14.1", "https://example.org/kovo/14"}}));
	const std::string same
	    = folder.Write("same.xml", UpdateTestAppcast({{"13.5.4", "https://example.org/kovo/13"}}));
	const std::string older = folder.Write(
	    "older.xml", UpdateTestAppcast({{"13.5.3", "https://example.org/a"}, {"9", ""}}));
	// The version on the enclosure, as Sparkle feeds also give it, with a shown version.
	const std::string enclosure = folder.Write("enclosure.xml",
	    "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
	    "<item><enclosure url=\"https://example.org/k.exe\" sparkle:version=\"13.10\" "
	    "sparkle:shortVersionString=\"13.10 Pro\"/>"
	    "<sparkle:releaseNotesLink>https://example.org/notes</sparkle:releaseNotesLink></item>"
	    "</channel></rss>");
	const std::string broken = folder.Write("broken.xml", "<rss><channel><item>");
	const std::string notRss = folder.Write("atom.xml", "<feed><entry/></feed>");
	const std::string empty = folder.Write("empty.xml", "<rss><channel/></rss>");
	const std::string entities = folder.Write("entities.xml",
	    "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">]><rss><channel><item>"
	    "<title>&a;</title></item></channel></rss>");
	const std::string big = folder.Write("big.xml",
	    "<rss><channel>" + std::string(kUpdateFeedByteLimit + 10, ' ') + "</channel></rss>");

	using Status = UpdateCheckAnswer::Status;
	const struct {
		const char* name;
		std::string address;
		Status status;
		const char* version;
		const char* page;
		const char* error;
	} cases[] = {
	    {"a newer version", UpdateTestFileAddress(newer), Status::kNewer, "99.0",
	        "https://example.org/kovo/99", ""},
	    {"the same version", UpdateTestFileAddress(same), Status::kLatest, "", "", ""},
	    {"older versions", UpdateTestFileAddress(older), Status::kLatest, "", "", ""},
	    {"on the enclosure", UpdateTestFileAddress(enclosure), Status::kNewer, "13.10 Pro",
	        "https://example.org/notes", ""},
	    {"malformed", UpdateTestFileAddress(broken), Status::kFailed, "", "",
	        "The update feed is not well-formed XML"},
	    {"not RSS", UpdateTestFileAddress(notRss), Status::kFailed, "", "",
	        "The update feed is not an appcast"},
	    {"no items", UpdateTestFileAddress(empty), Status::kFailed, "", "",
	        "The update feed lists no version."},
	    {"declared entities", UpdateTestFileAddress(entities), Status::kFailed, "", "",
	        "The update feed is refused: it declares a document type."},
	    {"oversized", UpdateTestFileAddress(big), Status::kFailed, "", "",
	        "The update feed is larger than 1024 KB and was not read."},
	    {"missing file", UpdateTestFileAddress(folder.File("gone.xml")), Status::kFailed, "", "",
	        "The update feed could not be fetched: "},
	    {"plain http", "http://example.org/appcast.xml", Status::kFailed, "", "",
	        "The update feed \"http://example.org/appcast.xml\" is not read: only https"},
	    {"another scheme", "ftp://example.org/appcast.xml", Status::kFailed, "", "",
	        "is not read: only https"},
	    {"no feed", "", Status::kNoFeed, "", "", ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const UpdateCheckAnswer answer = CheckUpdateFeed(c.address, "13.5.4", nullptr);
		EXPECT_EQ(answer.status, c.status) << answer.error;
		EXPECT_EQ(answer.version, c.version);
		EXPECT_EQ(answer.releasePage, c.page);
		if (c.error[0] == '\0') {
			EXPECT_EQ(answer.error, "");
		} else {
			EXPECT_NE(answer.error.find(c.error), std::string::npos) << answer.error;
		}
	}
}

TEST(UpdateFeed, NothingIsFetchedWithoutAFeedOrFromAPlainAddress)
{
	const int32_t before = UpdateFeedFetchCount();
	for (const char* address : {"", "http://example.org/a.xml", "HTTP://example.org/a.xml",
	         "ftp://example.org/a.xml", "/tmp/appcast.xml", "-o/tmp/x"}) {
		SCOPED_TRACE(address);
		std::string body = "left over";
		std::string error;
		EXPECT_FALSE(FetchUpdateFeed(address, body, error, nullptr));
		EXPECT_EQ(body, "");
		EXPECT_FALSE(error.empty());
	}
	EXPECT_EQ(UpdateFeedFetchCount(), before);
}

TEST(UpdateFeed, VersionsCompareByTheirNumbers)
{
	const struct {
		const char* a;
		const char* b;
		int32_t order;
	} cases[] = {
	    {"99.0", "13.5.4", 1}, {"13.5.4", "13.5.4", 0}, {"13.5", "13.5.0", 0},
	    {"13.10", "13.9", 1}, {"13.5.3", "13.5.4", -1}, {"013.5.4", "13.5.4", 0},
	    {"100000000000000000000", "99999999999999999999", 1}, {"14.0", "14.0beta", 1},
	    {"14.0 beta", "14.0 alpha", 1}, {"", "0", 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(CompareVersions(c.a, c.b), c.order);
		EXPECT_EQ(CompareVersions(c.b, c.a), -c.order);
	}
}

TEST(UpdateFeed, OnlyHttpsPagesAreOpenable)
{
	for (const char* page : {"https://example.org/kovo/99", "HTTPS://example.org/"})
		EXPECT_TRUE(IsOpenableReleasePage(page)) << page;
	for (const char* page : {"", "http://example.org/", "file:///etc/passwd", "https://",
	         "https:///path", "https://example.org/a b", "https://example.org/\n",
	         "javascript:alert(1)", "-https://example.org"})
		EXPECT_FALSE(IsOpenableReleasePage(page)) << page;
}

// The application whose main window is the fixture's, as the running program's is.
class UpdateTestKovo : public Kovo {
public:
	UpdateTestKovo(int32_t& status, VD_Wnd** window)
	    : Kovo(status)
	    , fWindow(window)
	{
	}
	VD_Wnd* MainWindow() override { return *fWindow; }

private:
	VD_Wnd** fWindow;
};

class UpdateCheckerTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		fMainWindow = fMain;
		vdp::SetProgramStarter([this](const std::vector<std::string>& argv) {
			fStarted.push_back(argv);
			return true;
		});
	}
	void TearDown() override
	{
		fChecker.reset();
		vdp::SetProgramStarter({});
		fMainWindow = nullptr;
		MainWindowFixture::TearDown();
	}
	std::unique_ptr<Kovo> MakeApplication() override
	{
		return std::make_unique<UpdateTestKovo>(fStatus, &fMainWindow);
	}

	void StartChecker(const std::string& feed, bool automatic)
	{
		VD_Message& prefs = fApp->GetPrefs();
		if (feed.empty())
			prefs.Remove(kUpdateFeedURLKey);
		else
			prefs.Set(kUpdateFeedURLKey, feed.c_str());
		prefs.Set(kAutomaticallyCheckForUpdatesKey, automatic);
		fChecker = std::make_unique<UpdateChecker>();
		fChecker->Start();
	}
	// Pumps, a pass at a time, until the running check's answer has been handled, then some
	// passes more, so that an alert it shows has come and been answered.
	void WaitForAnswer()
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (UpdaterIsChecking() && std::chrono::steady_clock::now() < deadline) {
			(void)vdp::MessagePump::Shared().PumpOne(false);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		for (int32_t pass = 0; pass < 50; pass++)
			(void)vdp::MessagePump::Shared().PumpOne(false);
	}

	TempFolder fFolder;
	VD_Wnd* fMainWindow = nullptr;
	std::unique_ptr<UpdateChecker> fChecker;
	std::vector<std::vector<std::string>> fStarted;
};

TEST_F(UpdateCheckerTest, CheckForUpdatesReportsANewerVersionAndOpensOnlyOnTheButton)
{
	const std::string feed = fFolder.Write(
	    "appcast.xml", UpdateTestAppcast({{"99.0", "https://example.org/kovo/99"}}));
	StartChecker(UpdateTestFileAddress(feed), false);
	EXPECT_TRUE(UpdaterIsInitialised());
	EXPECT_EQ(UpdaterShutdownRequestCallback(), &RequestQuitForUpdate);
	EXPECT_FALSE(UpdaterIsChecking());
	// "Later" starts nothing; "Open Release Page" hands the page to the desktop's opener.
	for (const int32_t button : {1, 0}) {
		SCOPED_TRACE(button);
		AlertAnswers answers(fFake);
		answers.Press(button);
		fMain->SendMessage(KovoWnd::kCheckForUpdates);
		WaitForAnswer();
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message, "Kovo 99.0 is available");
		EXPECT_EQ(answers.Seen()[0].informative, "You are running version 13.5.4.");
		EXPECT_EQ(answers.Seen()[0].buttons,
		    (std::vector<std::string> {"Open Release Page", "Later"}));
		EXPECT_EQ(answers.Seen()[0].owner, "KovoWnd");
	}
	ASSERT_EQ(fStarted.size(), 1u);
	EXPECT_EQ(fStarted[0], (std::vector<std::string> {"xdg-open", "https://example.org/kovo/99"}));
}

TEST_F(UpdateCheckerTest, CheckForUpdatesSaysWhatElseTheFeedAnswers)
{
	const std::string latest = fFolder.Write(
	    "latest.xml", UpdateTestAppcast({{"13.5.4", "https://example.org/kovo/13"}}));
	const std::string plainPage
	    = fFolder.Write("plain.xml", UpdateTestAppcast({{"99.0", "http://example.org/kovo/99"}}));
	const std::string broken = fFolder.Write("broken.xml", "<rss><channel>");
	const struct {
		const char* name;
		std::string feed;
		std::string message;
		std::string informative;
		std::vector<std::string> buttons;
	} cases[] = {
	    {"the latest", UpdateTestFileAddress(latest), "You are running the latest version",
	        "Kovo 13.5.4 is the newest version.", {"OK"}},
	    {"a page that is not https", UpdateTestFileAddress(plainPage), "Kovo 99.0 is available",
	        "You are running version 13.5.4. The update feed names no https release page for it.",
	        {"OK"}},
	    {"a malformed feed", UpdateTestFileAddress(broken), "Kovo could not check for updates.",
	        "The update feed is not well-formed XML: no element found at line 1.", {"OK"}},
	    {"a plain http feed", "http://example.org/appcast.xml",
	        "Kovo could not check for updates.",
	        "The update feed \"http://example.org/appcast.xml\" is not read: only https "
	        "addresses (and file: for a feed on this machine) are accepted.",
	        {"OK"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		StartChecker(c.feed, false);
		AlertAnswers answers(fFake);
		answers.Press(0);
		fMain->SendMessage(KovoWnd::kCheckForUpdates);
		WaitForAnswer();
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message, c.message);
		EXPECT_EQ(answers.Seen()[0].informative, c.informative);
		EXPECT_EQ(answers.Seen()[0].buttons, c.buttons);
		fChecker.reset();
		EXPECT_FALSE(UpdaterIsInitialised());
	}
	EXPECT_TRUE(fStarted.empty());
}

TEST_F(UpdateCheckerTest, WithoutAFeedNothingIsFetchedAndTheCommandSaysSo)
{
	const int32_t fetches = UpdateFeedFetchCount();
	StartChecker("", true);
	EXPECT_FALSE(UpdaterIsChecking());
	AlertAnswers answers(fFake);
	answers.Press(0);
	fMain->SendMessage(KovoWnd::kCheckForUpdates);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Kovo cannot check for updates.");
	EXPECT_EQ(answers.Seen()[0].informative, "No update feed is set for this installation.");
	EXPECT_EQ(UpdateFeedFetchCount(), fetches);
	EXPECT_FALSE(UpdaterIsChecking());
}

TEST_F(UpdateCheckerTest, TheAutomaticCheckPostsItsAnswerOnceAndIsQuietOtherwise)
{
	const std::string newer = fFolder.Write(
	    "newer.xml", UpdateTestAppcast({{"99.0", "https://example.org/kovo/99"}}));
	const std::string latest = fFolder.Write(
	    "latest.xml", UpdateTestAppcast({{"13.5.4", "https://example.org/kovo/13"}}));
	const std::string broken = fFolder.Write("broken.xml", "not xml");
	const struct {
		const char* name;
		std::string feed;
		bool automatic;
		size_t alerts;
		int32_t fetches;
	} cases[] = {
	    {"a newer version", UpdateTestFileAddress(newer), true, 1, 1},
	    {"the latest", UpdateTestFileAddress(latest), true, 0, 1},
	    {"a failure", UpdateTestFileAddress(broken), true, 0, 1},
	    {"automatic check off", UpdateTestFileAddress(newer), false, 0, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const int32_t fetches = UpdateFeedFetchCount();
		{
			// An alert that should not come is answered all the same, so nothing hangs.
			AlertAnswers answers(fFake);
			answers.Press(1);
			StartChecker(c.feed, c.automatic);
			EXPECT_EQ(UpdaterIsChecking(), c.automatic);
			WaitForAnswer();
			EXPECT_EQ(answers.Seen().size(), c.alerts);
			if (c.alerts == 1) {
				EXPECT_EQ(answers.Seen()[0].message, "Kovo 99.0 is available");
			}
		}
		// Once only: nothing more comes.
		Advance(500, 50);
		EXPECT_FALSE(UpdaterIsChecking());
		EXPECT_EQ(UpdateFeedFetchCount(), fetches + c.fetches);
		fChecker.reset();
	}
	EXPECT_TRUE(fStarted.empty());
}

TEST_F(UpdateCheckerTest, TheAutomaticSettingIsReadAndWrittenThroughTheUpdater)
{
	fApp->GetPrefs().Remove(kAutomaticallyCheckForUpdatesKey);
	EXPECT_EQ(UpdaterGetAutomaticCheckForUpdates(), 0);
	UpdaterSetAutomaticCheckForUpdates(1);
	EXPECT_EQ(UpdaterGetAutomaticCheckForUpdates(), 1);
	EXPECT_STREQ(fApp->GetPrefs().GetString(kAutomaticallyCheckForUpdatesKey).Buffer(), "TRUE");
	UpdaterSetAutomaticCheckForUpdates(0);
	EXPECT_EQ(UpdaterGetAutomaticCheckForUpdates(), 0);
}

TEST_F(UpdateCheckerTest, AQuitRequestBeforeTheMainWindowDoesNothing)
{
	fMainWindow = nullptr;
	fMain->NewDocument();
	fMain->CurrentDocument()->MarkModified();
	const int32_t pending = vdp::MessagePump::Shared().PendingCount();
	RequestQuitForUpdate();
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), pending);
	{
		AlertAnswers answers(fFake);
		answers.Press(2);
		for (int32_t pass = 0; pass < 50; pass++)
			(void)vdp::MessagePump::Shared().PumpOne(false);
		EXPECT_TRUE(answers.Seen().empty());
	}
	Pump();
	EXPECT_EQ(fMain->CountDocuments(), 1);
	EXPECT_NE(fMain->GetHWND(), nullptr);
}

TEST_F(UpdateCheckerTest, AQuitRequestAsksAboutAModifiedDocumentAndCancelKeepsTheProgram)
{
	fMain->NewDocument();
	fMain->CurrentDocument()->MarkModified();
	AlertAnswers answers(fFake);
	// The save question's Cancel.
	answers.Press(2);
	// From a thread of its own, as the updater calls it.
	std::thread updater(&RequestQuitForUpdate);
	updater.join();
	Pump();
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_NE(answers.Seen()[0].message.find("Save changes to the document"), std::string::npos)
	    << answers.Seen()[0].message;
	EXPECT_EQ(fMain->CountDocuments(), 1);
	ASSERT_NE(fMain->GetHWND(), nullptr);
	EXPECT_TRUE(fMain->GetHWND()->IsVisible());
}

TEST(UpdateCheckerModes, TheApplicationWithoutTheFullInterfaceHasNoChecker)
{
	int32_t status = 0;
	Kovo app(status);
	EXPECT_EQ(app.Updater(), nullptr);
	EXPECT_FALSE(UpdaterIsInitialised());
	EXPECT_EQ(UpdaterShutdownRequestCallback(), nullptr);
}

TEST(UpdateCheckerModes, ACommandLineRenderNeverTouchesTheChecker)
{
	TempFolder folder;
	const std::string feed = folder.Write(
	    "appcast.xml", UpdateTestAppcast({{"99.0", "https://example.org/kovo/99"}}));
	VD_ArgumentList& arguments = VD_App::ProgramArguments();
	const VD_ArgumentList saved = arguments;
	arguments.RemoveAll();
	arguments.Append("kovo");
	arguments.Append("-r");
	const int32_t fetches = UpdateFeedFetchCount();
	{
		int32_t status = 0;
		Kovo app(status);
		app.GetPrefs().Set(kUpdateFeedURLKey, UpdateTestFileAddress(feed).c_str());
		app.GetPrefs().Set(kAutomaticallyCheckForUpdatesKey, true);
		app.Start(nullptr);
		EXPECT_EQ(app.Mode(), Kovo::StartMode::kCommandLineRender);
		EXPECT_EQ(app.Updater(), nullptr);
		EXPECT_FALSE(UpdaterIsInitialised());
		EXPECT_EQ(UpdaterShutdownRequestCallback(), nullptr);
	}
	EXPECT_EQ(UpdateFeedFetchCount(), fetches);
	EXPECT_FALSE(UpdaterIsChecking());
	arguments = saved;
	vdp::ClearQuit();
}

} // namespace
