#include "vd_base/foundation/vd_statics.h"

#include <ctime>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_string.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

TEST(VD_Statics, CurrentTimeIsSecondsSince1970)
{
	// Between two readings of the system's clock, however long the machine kept us waiting.
	const int64_t before = static_cast<int64_t>(time(nullptr));
	const int64_t current = static_cast<int64_t>(CurrentTime());
	const int64_t after = static_cast<int64_t>(time(nullptr));
	EXPECT_GE(current, before);
	EXPECT_LE(current, after);
}

TEST(VD_Statics, CurrentTimeTextHasTheCtimeForm)
{
	const VD_String text = CurrentTimeText();
	const std::regex form("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
	                      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
	                      "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
	EXPECT_TRUE(std::regex_match(std::string(text.Buffer()), form)) << text.Buffer();
}

TEST(VD_Statics, SecondsSinceBootTruncatesTheTickCount)
{
	vdp::SetTickSource([]() -> uint32_t { return 12999u; });
	EXPECT_EQ(SecondsSinceBoot(), 12.0);
	vdp::SetTickSource([]() -> uint32_t { return 0xFFFFFFFFu; });
	EXPECT_EQ(SecondsSinceBoot(), 4294967.0);
	vdp::SetTickSource(nullptr);
	EXPECT_GE(SecondsSinceBoot(), 0.0);
}

TEST(VD_Statics, NewUuidText)
{
	const VD_String first = NewUuidText();
	const VD_String second = NewUuidText();
	const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
	EXPECT_TRUE(std::regex_match(std::string(first.Buffer()), form)) << first.Buffer();
	EXPECT_FALSE(first.Equals(second.Buffer()));
}

} // namespace
