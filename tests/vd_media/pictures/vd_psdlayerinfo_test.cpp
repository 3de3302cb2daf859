#include "vd_media/pictures/vd_psdlayerinfo.h"

#include <gtest/gtest.h>

namespace {

TEST(PsdLayerInfoTest, Decode)
{
	struct Case {
		const char* text;
		int32_t layerIndex;
		int32_t layerId;
		const char* path;
		const char* name;
	};
	const Case cases[] = {
	    {"3|12|Group/Sub/Face", 3, 12, "Group/Sub/Face", "Face"},
	    {"Face", -1, -2, "", ""},
	    {"5", 5, -2, "", ""},
	    {"4|9|Face/Eyes", 4, 9, "Face/Eyes", "Eyes"},
	    // Negative numbers are never read.
	    {"-1|-2|Top", -1, -2, "Top", "Top"},
	    {"7||Top", 7, -2, "Top", "Top"},
	    {"|3|", -1, 3, "", ""},
	    // The path is what follows the last separator.
	    {"1|2|a|b", 1, 2, "b", "b"},
	    {"1x|2|A", -1, 2, "A", "A"},
	    {"99999999999|2|A", -1, 2, "A", "A"},
	    {"", -1, -2, "", ""},
	};
	for (const Case& c : cases) {
		VD_PsdLayerInfo info;
		info.Decode("8|8|Stale/Old");
		info.Decode(c.text);
		EXPECT_EQ(info.layerIndex, c.layerIndex) << c.text;
		EXPECT_EQ(info.layerId, c.layerId) << c.text;
		EXPECT_STREQ(info.path.Buffer(), c.path) << c.text;
		EXPECT_STREQ(info.name.Buffer(), c.name) << c.text;
	}
	VD_PsdLayerInfo info;
	info.Decode("2|3|X");
	info.Decode(nullptr);
	EXPECT_EQ(info.layerIndex, -1);
	EXPECT_EQ(info.layerId, -2);
	EXPECT_TRUE(info.path.IsEmpty());
}

TEST(PsdLayerInfoTest, EncodeRoundTrips)
{
	VD_PsdLayerInfo info;
	EXPECT_STREQ(info.Encode().Buffer(), "-1|-2|");
	info.layerIndex = 4;
	info.layerId = 9;
	info.path.Set("Face/Eyes");
	EXPECT_STREQ(info.Encode().Buffer(), "4|9|Face/Eyes");
	VD_PsdLayerInfo back;
	back.Decode(info.Encode().Buffer());
	EXPECT_EQ(back.layerIndex, 4);
	EXPECT_EQ(back.layerId, 9);
	EXPECT_STREQ(back.name.Buffer(), "Eyes");
}

} // namespace
