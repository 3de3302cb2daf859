#include "support/skip_missing.h"

#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SkipMissingRun {
	int status = -1;
	std::string output;
};

// This program again, running the case below alone, with the variable set to the value given or
// taken out of its environment.
SkipMissingRun RunMissingCase(const char* required)
{
	std::array<char, 4096> self {};
	const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
	SkipMissingRun run;
	if (length <= 0)
		return run;
	std::string command = "env -u KOVO_TEST_REQUIRE_TOOLS ";
	if (required != nullptr)
		command += "KOVO_TEST_REQUIRE_TOOLS=" + std::string(required) + " ";
	command += "'" + std::string(self.data(), size_t(length))
	    + "' --gtest_filter=SkipMissingChild.DISABLED_NeedsAMissingTool"
	      " --gtest_also_run_disabled_tests 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return run;
	char buffer[512];
	while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
		run.output.append(buffer, n);
	const int status = pclose(pipe);
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return run;
}

} // namespace

// Run by the test below in a child process: it never runs in the suite itself.
TEST(SkipMissingChild, DISABLED_NeedsAMissingTool)
{
	KOVO_SKIP_MISSING() << "frobnicate is not installed (scripts/install-deps test)";
	std::puts("went on past the missing tool");
}

// Where the test may skip, what is missing skips it; under scripts/test it fails the test with the
// same reason. Either way the test stops there.
TEST(SkipMissing, SkipsUnlessTheTestScriptRequiresWhatIsMissing)
{
	const struct {
		const char* required;
		int status;
		const char* result;
	} cases[] = {
	    {nullptr, 0, "[  SKIPPED ] SkipMissingChild.DISABLED_NeedsAMissingTool"},
	    {"", 0, "[  SKIPPED ] SkipMissingChild.DISABLED_NeedsAMissingTool"},
	    {"1", 1, "[  FAILED  ] SkipMissingChild.DISABLED_NeedsAMissingTool"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.required != nullptr ? c.required : "(unset)");
		const SkipMissingRun run = RunMissingCase(c.required);
		EXPECT_EQ(run.status, c.status) << run.output;
		EXPECT_NE(run.output.find(c.result), std::string::npos) << run.output;
		EXPECT_NE(run.output.find("frobnicate is not installed (scripts/install-deps test)"),
		    std::string::npos)
		    << run.output;
		EXPECT_EQ(run.output.find("went on past"), std::string::npos) << run.output;
	}
}
