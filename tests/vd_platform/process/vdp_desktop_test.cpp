#include "vd_platform/process/vdp_desktop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

// A folder put alone on PATH holding a stand-in "zenity" that records its arguments, one per
// line, prints the answer and exits with the given code.
class FakeZenity {
public:
	FakeZenity(const std::string& answer, int exitCode)
	{
		WriteTextFile(fFolder / "zenity",
		    "#!/bin/sh\n: > \"" + (fFolder / "args")
		        + "\"\nfor a in \"$@\"; do printf '%s\\n' "
		          "\"$a\" >> \""
		        + (fFolder / "args") + "\"; done\nprintf '%s\\n' '" + answer + "'\nexit "
		        + std::to_string(exitCode) + "\n");
		chmod((fFolder / "zenity").c_str(), 0755);
		fPath.emplace("PATH", fFolder.Path().c_str());
	}
	std::string Arguments() const { return ReadTextFile(fFolder / "args"); }

private:
	ScratchFolder fFolder;
	std::optional<ScopedEnvironment> fPath;
};

// The desktop's answer, which may come from another thread, waited for as long as a loaded
// machine may need; shared so that an answer after a failed wait has somewhere to go.
class OpenerAnswer {
public:
	static std::function<void(bool)> To(const std::shared_ptr<OpenerAnswer>& answer)
	{
		return [answer](bool opened) {
			std::lock_guard<std::mutex> lock(answer->fLock);
			answer->fAnswers.push_back(opened);
			answer->fArrived.notify_all();
		};
	}
	// The answers so far, once there is one or the wait ran out.
	std::vector<bool> Wait()
	{
		std::unique_lock<std::mutex> lock(fLock);
		fArrived.wait_for(lock, std::chrono::seconds(60), [this] { return !fAnswers.empty(); });
		return fAnswers;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<bool> fAnswers;
};

} // namespace

TEST(DesktopOpener, CanBeReplacedAndRestored)
{
	std::vector<std::string> seen;
	vdp::SetDesktopOpener([&](const std::string& target) {
		seen.push_back(target);
		return target != "/refused";
	});
	EXPECT_TRUE(vdp::OpenWithDesktop("/some folder/a;b"));
	EXPECT_FALSE(vdp::OpenWithDesktop("/refused"));
	EXPECT_EQ(seen, (std::vector<std::string> {"/some folder/a;b", "/refused"}));
	vdp::SetDesktopOpener(nullptr);

	// Restored: without xdg-open on PATH nothing can be started.
	ScratchFolder empty;
	ScopedEnvironment path("PATH", empty.Path().c_str());
	EXPECT_FALSE(vdp::OpenWithDesktop("/tmp"));
	EXPECT_FALSE(vdp::OpenWithDesktop(""));
}

TEST(DesktopOpener, NeverHandsOverASwitch)
{
	// A stand-in opener on PATH that would leave a mark if it were started.
	ScratchFolder bin;
	WriteTextFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n");
	chmod((bin / "xdg-open").c_str(), 0755);
	ScopedEnvironment path("PATH", bin.Path().c_str());
	EXPECT_FALSE(vdp::OpenWithDesktop("--help"));
	ASSERT_TRUE(vdp::OpenWithDesktop("/some file"));
	// The opener runs on its own: wait for its mark as long as a loaded machine may need.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (ReadTextFile(bin / "opened").empty() && std::chrono::steady_clock::now() < deadline)
		usleep(10000);
	EXPECT_EQ(ReadTextFile(bin / "opened"), "/some file");
}

// xdg-open's exit code says whether a program opened the target (3: none found, 4: it failed).
TEST(DesktopOpener, AnswersWhetherTheOpenerOpenedTheTarget)
{
	const struct {
		int exitCode;
		bool opened;
	} cases[] = {{0, true}, {3, false}, {4, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.exitCode);
		ScratchFolder bin;
		WriteTextFile(bin / "xdg-open", "#!/bin/sh\nexit " + std::to_string(c.exitCode) + "\n");
		chmod((bin / "xdg-open").c_str(), 0755);
		ScopedEnvironment path("PATH", bin.Path().c_str());
		auto answer = std::make_shared<OpenerAnswer>();
		vdp::OpenWithDesktop("/some file", OpenerAnswer::To(answer));
		EXPECT_EQ(answer->Wait(), std::vector<bool> {c.opened});
	}

	// Told at once, on the calling thread: an opener that cannot start, a switch, a replaced
	// opener's answer.
	std::vector<bool> told;
	auto tell = [&told](bool opened) { told.push_back(opened); };
	{
		ScratchFolder empty;
		ScopedEnvironment path("PATH", empty.Path().c_str());
		vdp::OpenWithDesktop("/tmp", tell);
	}
	vdp::OpenWithDesktop("--help", tell);
	vdp::SetDesktopOpener([](const std::string& target) { return target == "/shown"; });
	vdp::OpenWithDesktop("/shown", tell);
	vdp::OpenWithDesktop("/not shown", tell);
	vdp::SetDesktopOpener(nullptr);
	EXPECT_EQ(told, (std::vector<bool> {false, false, true, false}));
}

// xdg-open's generic fallback waits for the program it found, a player, and ends with 4 when
// the player ends with a failure, which may be long after the movie was watched: a failure after
// the player ran says nothing of the opening. An opener that found no program did not open the
// target, however long it looked.
TEST(DesktopOpener, AFailureAfterTheProgramRanIsNoFailureToOpen)
{
	const struct {
		const char* opener;
		bool opened;
	} cases[] = {{"\"${0%/*}/player\" \"$1\" || exit 4\n", true},
	    {"\"${0%/*}/player\" \"$1\" || exit 3\n", false}};
	// Started together, so that the players' runs overlap.
	std::vector<std::unique_ptr<ScratchFolder>> bins;
	std::vector<std::shared_ptr<OpenerAnswer>> answers;
	for (const auto& c : cases) {
		bins.push_back(std::make_unique<ScratchFolder>());
		const ScratchFolder& bin = *bins.back();
		WriteTextFile(bin / "xdg-open", std::string("#!/bin/sh\n") + c.opener);
		// Watched for a while longer than the opener's own checks can take, then ended badly.
		WriteTextFile(bin / "player", "#!/bin/sh\nsleep 6\nexit 1\n");
		chmod((bin / "xdg-open").c_str(), 0755);
		chmod((bin / "player").c_str(), 0755);
		ScopedEnvironment path("PATH", (bin.Path() + ":/usr/bin:/bin").c_str());
		answers.push_back(std::make_shared<OpenerAnswer>());
		vdp::OpenWithDesktop("/some file", OpenerAnswer::To(answers.back()));
	}
	for (size_t i = 0; i < answers.size(); i++)
		EXPECT_EQ(answers[i]->Wait(), std::vector<bool> {cases[i].opened}) << cases[i].opener;
}

TEST(Choosers, CanBeReplaced)
{
	vdp::SetFileChooser([](const std::string& title, const std::vector<std::string>& filters) {
		return std::optional<std::string>(title + "|" + std::to_string(filters.size()));
	});
	vdp::SetFolderChooser(
	    [](const std::string& title) { return std::optional<std::string>("/folder/" + title); });
	EXPECT_EQ(vdp::ChooseFile("Pick", {"Images | *.png"}), "Pick|1");
	EXPECT_EQ(vdp::ChooseFolder("x"), "/folder/x");
	vdp::SetFileChooser(nullptr);
	vdp::SetFolderChooser(nullptr);
}

TEST(Choosers, StartZenityWithoutAShell)
{
	FakeZenity zenity("/chosen/my file.png", 0);
	EXPECT_EQ(
	    vdp::ChooseFile("Choose; a \"file\"", {"Images | *.png *.jpg"}), "/chosen/my file.png");
	EXPECT_EQ(zenity.Arguments(),
	    "--file-selection\n--title=Choose; a \"file\"\n--file-filter=Images | *.png *.jpg\n");

	EXPECT_EQ(vdp::ChooseFolder("Where"), "/chosen/my file.png");
	EXPECT_EQ(zenity.Arguments(), "--file-selection\n--directory\n--title=Where\n");
}

TEST(Choosers, CancelGivesNothing)
{
	FakeZenity zenity("/ignored", 1);
	EXPECT_FALSE(vdp::ChooseFile("t", {}).has_value());
	EXPECT_FALSE(vdp::ChooseFolder("t").has_value());

	ScratchFolder empty;
	ScopedEnvironment path("PATH", empty.Path().c_str());
	EXPECT_FALSE(vdp::ChooseFolder("no zenity").has_value());
}
