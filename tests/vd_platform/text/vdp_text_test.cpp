#include "vd_platform/text/vdp_text.h"

#include <cstring>
#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct NfdCase {
	const char* name;
	std::string input;
	std::string expected;
};

TEST(VdpNormalizeNFD, DecomposesAndOrdersMarks)
{
	const NfdCase cases[] = {
	    {"empty", "", ""},
	    {"ascii", "Cafe 42", "Cafe 42"},
	    {"precomposed e acute", "Caf\xC3\xA9", "Cafe\xCC\x81"},
	    {"already decomposed", "Cafe\xCC\x81", "Cafe\xCC\x81"},
	    // U+1E69 (s with dot below and dot above) decomposes fully, below-mark first.
	    {"two marks", "\xE1\xB9\xA9", "s\xCC\xA3\xCC\x87"},
	    // Marks given in the wrong canonical order are reordered (dot below, class 220,
	    // before acute, class 230).
	    {"canonical order", "a\xCC\x81\xCC\xA3", "a\xCC\xA3\xCC\x81"},
	    // Hangul syllable U+AC00 splits into its two jamo.
	    {"hangul", "\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1"},
	    // Compatibility characters stay: the ligature U+FB01 is not canonical-decomposable.
	    {"compatibility kept", "\xEF\xAC\x81", "\xEF\xAC\x81"},
	    {"outside the BMP", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
	};
	for (const NfdCase& c : cases) {
		std::string out = "stale";
		EXPECT_TRUE(vdp::NormalizeNFD(c.input, out)) << c.name;
		EXPECT_EQ(out, c.expected) << c.name;
	}
}

TEST(VdpNormalizeNFD, RejectsMalformedUtf8)
{
	const std::string cases[] = {
	    "\xC0\x80", // overlong NUL
	    "ab\x80", // stray continuation byte
	    "\xED\xA0\x80", // encoded surrogate
	    "\xF4\x90\x80\x80", // above U+10FFFF
	    "x\xE2\x82", // cut short
	};
	for (const std::string& input : cases) {
		std::string out = "stale";
		EXPECT_FALSE(vdp::NormalizeNFD(input, out)) << input;
		EXPECT_TRUE(out.empty());
	}
}

TEST(VdpNewUuid, LowerCaseGroupsAndFresh)
{
	std::set<std::string> seen;
	for (int i = 0; i < 64; i++) {
		char text[vdp::kUuidTextSize];
		std::memset(text, 'X', sizeof text);
		vdp::NewUuid(text);
		ASSERT_EQ(std::strlen(text), 36u);
		for (int k = 0; k < 36; k++) {
			const char c = text[k];
			if (k == 8 || k == 13 || k == 18 || k == 23)
				EXPECT_EQ(c, '-') << text;
			else
				EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text;
		}
		EXPECT_TRUE(seen.insert(text).second) << "repeated " << text;
	}
}

// Random identities: version 4, RFC 4122 variant, none repeated over several batches of the
// random source, and a forked process does not repeat its parent's next ones.
TEST(VdpNewUuid, RandomVersionAndForkedProcessesDiffer)
{
	std::set<std::string> seen;
	for (int i = 0; i < 1000; i++) {
		char text[vdp::kUuidTextSize];
		vdp::NewUuid(text);
		EXPECT_EQ(text[14], '4') << text;
		EXPECT_NE(std::strchr("89ab", text[19]), nullptr) << text;
		ASSERT_TRUE(seen.insert(text).second) << "repeated " << text;
	}
	int pipe[2];
	ASSERT_EQ(::pipe(pipe), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		char text[vdp::kUuidTextSize];
		vdp::NewUuid(text);
		const ssize_t wrote = write(pipe[1], text, sizeof text);
		_exit(wrote == ssize_t(sizeof text) ? 0 : 1);
	}
	char fromChild[vdp::kUuidTextSize] = {};
	EXPECT_EQ(read(pipe[0], fromChild, sizeof fromChild), ssize_t(sizeof fromChild));
	int status = 0;
	waitpid(child, &status, 0);
	close(pipe[0]);
	close(pipe[1]);
	char mine[vdp::kUuidTextSize];
	vdp::NewUuid(mine);
	EXPECT_STRNE(fromChild, mine);
	EXPECT_TRUE(seen.insert(fromChild).second) << "repeated " << fromChild;
}

} // namespace
