// Texts between runs of the program: what is heard, what is refused, and how long a sender waits.
#include "vd_platform/process/vdp_instancechannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "vd_platform/pump/vdp_messagepump.h"

namespace {

constexpr char kMarker[] = "0b5e61f2-7c1d-4a8e-9f3b-2d6c8e4a1f70";
constexpr char kName[] = "13.5.4TestApp.MainWnd";

class InstanceChannelTest : public testing::Test {
protected:
	void SetUp() override
	{
		const char* saved = std::getenv("XDG_RUNTIME_DIR");
		fHadRuntime = saved != nullptr;
		if (fHadRuntime)
			fSavedRuntime = saved;
		std::string pattern = testing::TempDir() + "vdp-instance-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fRuntime = pattern;
		setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
		fPump.BindToCurrentThread();
	}
	void TearDown() override
	{
		fReceiver.reset();
		if (fHadRuntime)
			setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
		else
			unsetenv("XDG_RUNTIME_DIR");
		std::error_code ignored;
		std::filesystem::remove_all(fRuntime, ignored);
	}

	void Listen(vdp::InstanceReceiverOptions options = {})
	{
		options.marker = kMarker;
		options.pump = &fPump;
		fReceiver = vdp::InstanceReceiver::Listen(kName, std::move(options),
		    [this](const std::string& text) { fTexts.push_back(text); });
		ASSERT_NE(fReceiver, nullptr);
	}
	// Runs the pump until count texts arrived, or gives up after long enough for any loaded machine.
	void PumpUntil(size_t count)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (fTexts.size() < count && std::chrono::steady_clock::now() < deadline)
			fPump.PumpOne(false);
	}
	// A plain socket bound where the receiver would listen; -1 on failure.
	static int BoundSocket()
	{
		const std::string path = vdp::InstanceEndpointPath(kName);
		const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un address {};
		address.sun_family = AF_UNIX;
		std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
		if (path.empty() || fd < 0
		    || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
			if (fd >= 0)
				close(fd);
			return -1;
		}
		return fd;
	}
	// An accepted text sent after the ones under test: being delivered alone, it shows that
	// nothing before it was.
	void ExpectOnlyTheFollowingTextArrives()
	{
		const std::string last = std::string(kMarker) + "\t/last";
		ASSERT_EQ(vdp::SendInstanceText(kName, last, 2000), vdp::InstanceSendResult::kAccepted);
		PumpUntil(1);
		ASSERT_EQ(fTexts.size(), 1u);
		EXPECT_EQ(fTexts[0], last);
	}

	std::string fRuntime;
	std::string fSavedRuntime;
	bool fHadRuntime = false;
	vdp::MessagePump fPump;
	std::unique_ptr<vdp::InstanceReceiver> fReceiver;
	std::vector<std::string> fTexts;
};

TEST_F(InstanceChannelTest, AMarkedTextIsAcknowledgedAndDeliveredOnThePumpThread)
{
	Listen();
	const std::string text = std::string(kMarker) + "\t/home/a.kovo\t/home/b c.kovo";
	EXPECT_EQ(vdp::SendInstanceText(kName, text, 2000), vdp::InstanceSendResult::kAccepted);
	PumpUntil(1);
	ASSERT_EQ(fTexts.size(), 1u);
	EXPECT_EQ(fTexts[0], text);

	// Only the user may enter the socket's folder.
	struct stat folder;
	ASSERT_EQ(stat((fRuntime + "/kovo-instances").c_str(), &folder), 0);
	EXPECT_EQ(folder.st_mode & 0777, 0700u);
	EXPECT_EQ(fReceiver->Path().rfind(fRuntime + "/kovo-instances/", 0), 0u);
}

TEST_F(InstanceChannelTest, TextsTheReceiverMustNotHearAreRefused)
{
	struct Case {
		const char* what;
		std::string text;
	};
	const std::vector<Case> cases = {
	    {"no marker", "\t/home/a.kovo"},
	    {"marker not at the start", std::string(" ") + kMarker + "\t/home/a.kovo"},
	    {"another marker", "00000000-0000-0000-0000-000000000000\t/home/a.kovo"},
	    {"over the cap", std::string(kMarker) + "\t/" + std::string(200, 'x')},
	};
	vdp::InstanceReceiverOptions options;
	options.maxBytes = 128;
	Listen(options);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(vdp::SendInstanceText(kName, c.text, 2000), vdp::InstanceSendResult::kRefused);
	}
	ExpectOnlyTheFollowingTextArrives();
}

TEST_F(InstanceChannelTest, AProcessOfAnotherUserIsCutOffUnheard)
{
	// The receiver is told to hear another user only, so this process's own credentials, as
	// the socket reports them, are those of a stranger.
	vdp::InstanceReceiverOptions options;
	options.heardUser = static_cast<int64_t>(getuid()) + 1;
	Listen(options);
	EXPECT_EQ(vdp::SendInstanceText(kName, std::string(kMarker) + "\t/home/a.kovo", 2000),
	    vdp::InstanceSendResult::kRefused);
	fReceiver.reset();
	Listen();
	ExpectOnlyTheFollowingTextArrives();
}

TEST_F(InstanceChannelTest, ATextOverTheCapIsNotEvenSent)
{
	EXPECT_EQ(vdp::SendInstanceText(
	              kName, std::string(kMarker) + std::string(vdp::kMaxInstanceText, 'x'), 2000),
	    vdp::InstanceSendResult::kRefused);
	EXPECT_EQ(vdp::SendInstanceText(kName, std::string(), 2000), vdp::InstanceSendResult::kRefused);
}

TEST_F(InstanceChannelTest, WithoutAReceiverNobodyAnswersAndAStaleSocketIsReplaced)
{
	EXPECT_FALSE(vdp::InstanceReceiverAnswers(kName, 500));
	EXPECT_EQ(vdp::SendInstanceText(kName, std::string(kMarker) + "\t/a", 500),
	    vdp::InstanceSendResult::kNoReceiver);

	// A socket left behind by a run that ended.
	const int stale = BoundSocket();
	ASSERT_GE(stale, 0);
	close(stale);
	EXPECT_EQ(vdp::SendInstanceText(kName, std::string(kMarker) + "\t/a", 500),
	    vdp::InstanceSendResult::kNoReceiver);

	Listen();
	EXPECT_TRUE(vdp::InstanceReceiverAnswers(kName, 500));
	// The probe brought no text: nothing is delivered for it.
	ExpectOnlyTheFollowingTextArrives();
}

TEST_F(InstanceChannelTest, ALiveReceiverKeepsItsNameAndRemovesItsSocketWhenItGoes)
{
	Listen();
	const std::string path = fReceiver->Path();
	EXPECT_EQ(vdp::InstanceReceiver::Listen(kName, {}, [](const std::string&) { }), nullptr);
	fReceiver.reset();
	EXPECT_FALSE(std::filesystem::exists(path));
	EXPECT_FALSE(vdp::InstanceReceiverAnswers(kName, 500));
}

TEST_F(InstanceChannelTest, ATextNotYetDeliveredGoesWithItsReceiver)
{
	Listen();
	ASSERT_EQ(vdp::SendInstanceText(kName, std::string(kMarker) + "\t/a", 2000),
	    vdp::InstanceSendResult::kAccepted);
	fReceiver.reset();
	for (int i = 0; i < 10; i++)
		fPump.PumpOne(false);
	EXPECT_TRUE(fTexts.empty());
}

TEST_F(InstanceChannelTest, ASenderGivesUpWhenTheReceiverNeverAnswers)
{
	// A socket that takes connections into its backlog and never reads them.
	const int silent = BoundSocket();
	ASSERT_GE(silent, 0);
	ASSERT_EQ(listen(silent, 4), 0);

	const auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(vdp::SendInstanceText(kName, std::string(kMarker) + "\t/a", 300),
	    vdp::InstanceSendResult::kTimedOut);
	const auto waited = std::chrono::steady_clock::now() - start;
	// It waited for its own time, and gave up then: a loaded machine only makes the wait longer,
	// never by a minute.
	EXPECT_GE(waited, std::chrono::milliseconds(250));
	EXPECT_LT(waited, std::chrono::seconds(60));
	close(silent);
}

} // namespace
