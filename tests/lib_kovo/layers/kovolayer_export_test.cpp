#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "lib_kovo/json_text_util.h"
#include "vd_base/foundation/vd_jsonstack_p.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

class WebLayer : public KovoLayer {
public:
	void SetRawName(const char* name) { fName.Set(name); }
	void SetTiming(int32_t offset) { fTimingOffset = offset; }
};

std::string WriteWeb(const KovoLayer& layer, int32_t kind = KovoLayer::kExportWebAnimation)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	VD_Message options;
	layer.WriteWebAnimation(stream, kind, options);
	return std::string(stream.Data() != nullptr ? stream.Data() : "", size_t(stream.Size()));
}


std::vector<std::string> MemberKeys(const std::string& written, JsonStackDocument& document)
{
	const std::string json = PageScriptJson("{" + written + "}");
	document.Parse(json.c_str());
	std::vector<std::string> keys;
	if (document.HasParseError() || !document.IsObject()) {
		ADD_FAILURE() << "not JSON: " << json;
		return keys;
	}
	// Through a const view: the mutable member iterators' != is ambiguous to clang in C++20.
	const JsonStackDocument& parsed = document;
	for (auto it = parsed.MemberBegin(); it != parsed.MemberEnd(); ++it)
		keys.emplace_back(it->name.GetString());
	return keys;
}

const std::vector<std::string> kCommonKeys = {"name", "origin", "parentBone", "visible",
    "scaleCompensation", "rotateToFollow", "faceCamera", "maskingMode", "blendingMode",
    "isImmuneToCamera", "timingOffset"};

TEST(LayerWebAnimation, DefaultLayerWritesOnlyTheCommonMembers)
{
	WebLayer layer;
	layer.SetRawName("Arm");
	const std::string text = WriteWeb(layer);
	JsonStackDocument document;
	EXPECT_EQ(MemberKeys(text, document), kCommonKeys);
	EXPECT_STREQ(document["maskingMode"].GetString(), "MASKED");
	EXPECT_STREQ(document["blendingMode"].GetString(), "NORMAL");
	EXPECT_STREQ(document["name"].GetString(), "Arm");
	EXPECT_EQ(document["parentBone"].GetInt(), -1);
	EXPECT_EQ(document["timingOffset"].GetInt(), 0);
	// Every member ends with a comma, a backslash and a line feed.
	EXPECT_EQ(text.substr(text.size() - 3), ",\\\n");
	EXPECT_NE(text.find("\"origin\":{\"x\":0,\"y\":0},\\\n"), std::string::npos);
}

TEST(LayerWebAnimation, ChangedOrKeyedChannelsAddTheirMembers)
{
	struct Case {
		const char* key;
		void (*change)(WebLayer&);
	};
	const Case cases[] = {
	    {"translation", [](WebLayer& l) { l.fTranslation.SetValue(0, VD_Vector3(0.5f, 0, 0)); }},
	    {"translation", [](WebLayer& l) { l.fTranslation.SetValue(12, VD_Vector3(0, 0, 0)); }},
	    {"scale", [](WebLayer& l) { l.fScale.SetValue(0, VD_Vector3(1, 2, 1)); }},
	    {"rotationX", [](WebLayer& l) { l.fRotationX.SetValue(0, 0.1f); }},
	    {"rotationY", [](WebLayer& l) { l.fRotationY.SetValue(3, 0.0f); }},
	    {"rotationZ", [](WebLayer& l) { l.fRotationZ.SetValue(0, -0.1f); }},
	    {"flipH", [](WebLayer& l) { l.fFlipH.SetValue(0, true); }},
	    {"flipV", [](WebLayer& l) { l.fFlipV.SetValue(0, true); }},
	    {"shear", [](WebLayer& l) { l.fShear.SetValue(0, VD_Vector3(0, 0.2f, 0)); }},
	    {"visibility", [](WebLayer& l) { l.fVisibility.SetValue(0, false); }},
	    {"blur", [](WebLayer& l) { l.fBlur.SetValue(0, 0.01f); }},
	    {"alpha", [](WebLayer& l) { l.fAlpha.SetValue(0, 0.99f); }},
	    {"alpha", [](WebLayer& l) { l.fAlpha.SetValue(20, 1.0f); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.key);
		WebLayer layer;
		c.change(layer);
		JsonStackDocument document;
		std::vector<std::string> keys = MemberKeys(WriteWeb(layer), document);
		std::vector<std::string> expected = {c.key};
		expected.insert(expected.end(), kCommonKeys.begin(), kCommonKeys.end());
		EXPECT_EQ(keys, expected);
		ASSERT_TRUE(document[c.key].IsObject());
		EXPECT_TRUE(document[c.key].HasMember("_vdType_"));
	}
}

TEST(LayerWebAnimation, ChannelMembersKeepTheirOrder)
{
	WebLayer layer;
	layer.fAlpha.SetValue(0, 0.5f);
	layer.fTranslation.SetValue(0, VD_Vector3(1, 0, 0));
	layer.fVisibility.SetValue(0, false);
	JsonStackDocument document;
	std::vector<std::string> keys = MemberKeys(WriteWeb(layer), document);
	ASSERT_GE(keys.size(), 3u);
	EXPECT_EQ(keys[0], "translation");
	EXPECT_EQ(keys[1], "visibility");
	EXPECT_EQ(keys[2], "alpha");
}

TEST(LayerWebAnimation, NearlyOpaqueWritesNoAlpha)
{
	WebLayer layer;
	layer.fAlpha.SetValue(0, 0.9999995f);
	JsonStackDocument document;
	EXPECT_EQ(MemberKeys(WriteWeb(layer), document), kCommonKeys);
}

TEST(LayerWebAnimation, ModesOutsideTheirNamesWriteNoModeMember)
{
	WebLayer layer;
	layer.SetMaskingMode(8);
	layer.SetBlendingMode(10);
	JsonStackDocument document;
	std::vector<std::string> keys = MemberKeys(WriteWeb(layer), document);
	EXPECT_EQ(std::count(keys.begin(), keys.end(), "maskingMode"), 0);
	EXPECT_EQ(std::count(keys.begin(), keys.end(), "blendingMode"), 0);

	layer.SetMaskingMode(7);
	layer.SetBlendingMode(9);
	MemberKeys(WriteWeb(layer), document);
	EXPECT_STREQ(document["maskingMode"].GetString(), "CLEAR_ADD_MASK_INVIS");
	EXPECT_STREQ(document["blendingMode"].GetString(), "LUMINOSITY");
}

TEST(LayerWebAnimation, NameIsEscapedForTheScriptLiteral)
{
	WebLayer layer;
	layer.SetRawName("a'b\\c\"d");
	const std::string text = WriteWeb(layer);
	EXPECT_NE(text.find("\"name\":\"a\\'b\\\\\\\\c\\\\\"d\""), std::string::npos) << text;
	JsonStackDocument document;
	MemberKeys(text, document);
	EXPECT_STREQ(document["name"].GetString(), "a'b\\c\"d");
}

TEST(LayerWebAnimation, MetadataSteersTimingAndClickAction)
{
	WebLayer layer;
	layer.SetTiming(12);
	JsonStackDocument document;
	MemberKeys(WriteWeb(layer), document);
	EXPECT_EQ(document["timingOffset"].GetInt(), 12);

	layer.Metadata().Set("html_delayed_animation", "true");
	layer.Metadata().Set("html_export_click_action", "");
	MemberKeys(WriteWeb(layer), document);
	EXPECT_EQ(document["timingOffset"].GetInt(), -5000000);
	EXPECT_FALSE(document.HasMember("htmlClickAction"));

	layer.Metadata().Set("html_export_click_action", "http://x/");
	layer.Metadata().Set("html_export_action_in_new_window", "true");
	std::vector<std::string> keys = MemberKeys(WriteWeb(layer), document);
	ASSERT_GE(keys.size(), 2u);
	EXPECT_EQ(keys[keys.size() - 2], "htmlClickAction");
	EXPECT_EQ(keys.back(), "htmlClickActionNewWindow");
	EXPECT_STREQ(document["htmlClickAction"].GetString(), "http://x/");
	EXPECT_TRUE(document["htmlClickActionNewWindow"].GetBool());
}

TEST(LayerWebAnimation, OtherKindsWriteNothing)
{
	WebLayer layer;
	EXPECT_TRUE(WriteWeb(layer, KovoLayer::kExportFBX).empty());
	EXPECT_TRUE(WriteWeb(layer, 0).empty());
}

} // namespace
