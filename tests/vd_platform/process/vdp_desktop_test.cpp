#include "vd_platform/process/vdp_desktop.h"

#include <chrono>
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
