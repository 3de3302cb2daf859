#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/anim_test_support.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_message.h"

namespace {

// Gives a channel varied records: every field away from its default, a Bezier key, a selected
// key, and an action with keys of its own.
void Decorate(AnimChannel& channel)
{
	InterpSetting interp;
	channel.GetKeyInterp(0, interp);
	interp.interpMode = INTERP_NOISY;
	interp.val1 = 0.75f;
	interp.val2 = -2.5f;
	interp.interval = 3;
	interp.hold = 2;
	interp.stagger = true;
	interp.tags = 17;
	channel.SetKeyInterp(0, interp);
	channel.SetKeyInterp(10, INTERP_BEZIER, 0.1f, 0.5f);
	channel.GetKeyInterp(10, interp);
	interp.SetBezierOutAngle(0, 0.3f);
	interp.SetBezierInAngle(1, -0.7f);
	interp.SetBezierOutPercentage(2, 0.6f);
	interp.SetBezierInPercentage(0, 0.15f);
	channel.SetKeyInterp(10, interp);
	channel.SetKeySelected(10, true);
}

struct Kind {
	const char* name;
	std::function<std::unique_ptr<AnimChannel>()> make;
	std::function<std::string(const AnimChannel&, int32_t)> valueText;
};

template <typename C, typename T> std::unique_ptr<AnimChannel> Make(T a, T b, T c)
{
	auto channel = std::make_unique<C>(a);
	channel->SetValue(10, b);
	channel->SetValue(25, c);
	Decorate(*channel);
	channel->ActivateAction("walk");
	channel->SetValue(4, b);
	channel->SetValue(8, c);
	channel->ActivateAction("");
	channel->SetLayerChannelFlag(true);
	return channel;
}

// Three decimals: the file forms keep six, so values read back may differ in the last bits of a
// float.
std::string Text(float value)
{
	char text[32];
	snprintf(text, sizeof(text), "%.3f", value);
	return std::string(text) == "-0.000" ? "0.000" : text;
}

std::string Text(bool value)
{
	return value ? "1" : "0";
}

std::string Text(const VD_Vector2& value)
{
	return Text(value.x) + "," + Text(value.y);
}

std::string Text(const VD_Vector3& value)
{
	return Text(value.x) + "," + Text(value.y) + "," + Text(value.z);
}

std::string Text(const VD_ColorVector& value)
{
	return Text(value.r) + "," + Text(value.g) + "," + Text(value.b) + "," + Text(value.a);
}

template <typename C> std::string ValueText(const AnimChannel& channel, int32_t frame)
{
	return Text(static_cast<const C&>(channel).GetValue(frame));
}

std::vector<Kind> Kinds()
{
	return {
	    {"AnimVal", [] { return Make<AnimVal>(0.5f, -3.25f, 10.0f); }, ValueText<AnimVal>},
	    {"AnimBool", [] { return Make<AnimBool>(false, true, false); }, ValueText<AnimBool>},
	    {"AnimVec2",
	        [] {
		        return Make<AnimVec2>(
		            VD_Vector2(1.0f, 2.0f), VD_Vector2(-4.5f, 0.125f), VD_Vector2(7.0f, 8.0f));
	        },
	        ValueText<AnimVec2>},
	    {"AnimVec3",
	        [] {
		        return Make<AnimVec3>(VD_Vector3(1.0f, 2.0f, 3.0f), VD_Vector3(-1.0f, 0.5f, 9.0f),
		            VD_Vector3(0.0f, 0.0f, -6.0f));
	        },
	        ValueText<AnimVec3>},
	    {"AnimColor",
	        [] {
		        return Make<AnimColor>(VD_ColorVector(0.1f, 0.2f, 0.3f, 1.0f),
		            VD_ColorVector(1.0f, 0.0f, 0.5f, 0.25f),
		            VD_ColorVector(0.0f, 1.0f, 1.0f, 0.0f));
	        },
	        ValueText<AnimColor>},
	    {"AnimString",
	        [] {
		        auto channel = std::make_unique<AnimString>("first \"quoted\"");
		        channel->SetValue(10, "back\\slash");
		        channel->SetValue(25, "");
		        Decorate(*channel);
		        channel->ActivateAction("walk");
		        channel->SetValue(4, "a b");
		        channel->ActivateAction("");
		        channel->SetLayerChannelFlag(true);
		        return std::unique_ptr<AnimChannel>(std::move(channel));
	        },
	        [](const AnimChannel& channel, int32_t frame) {
		        const char* text = static_cast<const AnimString&>(channel).GetValue(frame);
		        return std::string(text != nullptr ? text : "(null)");
	        }},
	};
}

void ExpectSameValues(const Kind& kind, const AnimChannel& a, const AnimChannel& b)
{
	for (int32_t frame = -2; frame <= 40; frame++)
		EXPECT_EQ(kind.valueText(a, frame), kind.valueText(b, frame)) << "frame " << frame;
	ASSERT_EQ(a.CountActions(), b.CountActions());
	for (int32_t i = 0; i < a.CountActions(); i++) {
		EXPECT_STREQ(a.ActionName(i), b.ActionName(i));
		for (int32_t frame = 0; frame <= 10; frame++)
			EXPECT_EQ(kind.valueText(*a.Action(i), frame), kind.valueText(*b.Action(i), frame));
	}
}

class AnimChannelIoTest : public testing::Test {
protected:
	DefaultInterpScope fLinear;
	ConsoleCapture fConsole;
};

TEST_F(AnimChannelIoTest, EveryKindRoundTripsThroughJson)
{
	for (const Kind& kind : Kinds()) {
		SCOPED_TRACE(kind.name);
		const std::unique_ptr<AnimChannel> source = kind.make();
		const std::string text = JsonOf(*source);
		const std::unique_ptr<AnimChannel> read = kind.make();
		read->Clear(0);
		read->DeleteAllActions();
		ASSERT_TRUE(ReadJsonInto(*read, text)) << text;
		EXPECT_EQ(JsonOf(*read), text);
		EXPECT_TRUE(read->LayerChannelFlag());
		EXPECT_TRUE(read->IsKeySelected(10));
		ExpectSameValues(kind, *source, *read);
	}
	EXPECT_TRUE(fConsole.Lines().empty());
}

TEST_F(AnimChannelIoTest, EveryKindRoundTripsThroughTheOlderTextForm)
{
	for (const Kind& kind : Kinds()) {
		SCOPED_TRACE(kind.name);
		const std::unique_ptr<AnimChannel> source = kind.make();
		const std::string text = LegacyOf(*source);
		const std::unique_ptr<AnimChannel> read = kind.make();
		read->DeleteAllActions();
		std::string error;
		ASSERT_TRUE(ReadLegacyInto(*read, text, &error)) << error << "\n" << text;
		EXPECT_EQ(LegacyOf(*read), text);
		EXPECT_EQ(JsonOf(*read), JsonOf(*source));
		ExpectSameValues(kind, *source, *read);
	}
}

TEST_F(AnimChannelIoTest, EveryKindCopiesWhole)
{
	for (const Kind& kind : Kinds()) {
		SCOPED_TRACE(kind.name);
		const std::unique_ptr<AnimChannel> source = kind.make();
		const std::unique_ptr<AnimChannel> copy = source->NewOfSameKind();
		copy->CopyThroughJSON(*source, true, false);
		EXPECT_EQ(JsonOf(*copy), JsonOf(*source));
		ExpectSameValues(kind, *source, *copy);
	}
}

TEST_F(AnimChannelIoTest, SplitVectorsRoundTrip)
{
	AnimVec3 source(VD_Vector3(1.0f, 2.0f, 3.0f));
	source.SetValue(10, VD_Vector3(4.0f, 5.0f, 6.0f));
	source.SplitDimensions(true);
	source.DimensionChannel(1)->SetValue(5, 50.0f);
	source.DimensionChannel(2)->SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
	source.SyncSplitDimensionsBack();
	ASSERT_TRUE(source.AreDimensionsSplit());

	AnimVec3 fromJson;
	ASSERT_TRUE(ReadJsonInto(fromJson, JsonOf(source)));
	EXPECT_TRUE(fromJson.AreDimensionsSplit());
	EXPECT_EQ(JsonOf(fromJson), JsonOf(source));
	EXPECT_FLOAT_EQ(fromJson.GetValue(5).y, 50.0f);
	EXPECT_FLOAT_EQ(fromJson.GetValue(5).z, 3.0f);

	AnimVec3 fromText;
	std::string error;
	ASSERT_TRUE(ReadLegacyInto(fromText, LegacyOf(source), &error)) << error;
	EXPECT_TRUE(fromText.AreDimensionsSplit());
	EXPECT_EQ(LegacyOf(fromText), LegacyOf(source));

	AnimVec3 copy(source);
	EXPECT_TRUE(copy.AreDimensionsSplit());
	EXPECT_NE(copy.DimensionChannel(0), source.DimensionChannel(0));
	EXPECT_EQ(JsonOf(copy), JsonOf(source));
}

TEST_F(AnimChannelIoTest, JsonKeysAndFlagsMember)
{
	AnimVal channel(2.0f);
	channel.SetKeySelected(0, true);
	VD_JSONWriter plain;
	channel.WriteJSON(plain, true, false);
	EXPECT_STREQ(plain.OutputText(),
	    "{\"type\":\"Val\",\"ref\":false,\"mute\":false,\"when\":[0],\"val\":[2.0],\"interp\":[{"
	    "\"mode\":0,\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,\"stagger\":false,"
	    "\"tags\":0,\"f\":1}]}");

	// A project file keeps no selection.
	VD_JSONDocWriter project;
	project.SetProjectPath("/tmp/a.kovoproj");
	channel.WriteJSON(project, true, false);
	EXPECT_EQ(std::string(project.OutputText()).find("\"f\""), std::string::npos);

	// Without keys only the type (and actions) remain.
	VD_JSONWriter bare;
	channel.WriteJSON(bare, true, true);
	EXPECT_STREQ(bare.OutputText(), "{\"type\":\"Val\"}");

	// A reader with a project path ignores stored flags.
	VD_JSONDocReader projectReader;
	projectReader.SetProjectPath("/tmp/a.kovoproj");
	const std::string text = plain.OutputText();
	ASSERT_TRUE(projectReader.Parse(text.c_str(), text.size()));
	AnimVal read;
	EXPECT_TRUE(read.ReadJSON(projectReader, true, false));
	EXPECT_FALSE(read.IsKeySelected(0));
	EXPECT_FLOAT_EQ(read.GetValue(0), 2.0f);
}

TEST_F(AnimChannelIoTest, MalformedJsonKeepsTheKeys)
{
	const char* bad[] = {
	    // frames out of order
	    "{\"type\":\"Val\",\"when\":[5,1],\"val\":[1.0,2.0],\"interp\":[{\"mode\":0},{\"mode\":0}]"
	    "}",
	    // fewer values than keys
	    "{\"type\":\"Val\",\"when\":[0,5],\"val\":[1.0],\"interp\":[{\"mode\":0},{\"mode\":0}]}",
	    // values of another kind
	    "{\"type\":\"Val\",\"when\":[0],\"val\":[\"x\"],\"interp\":[{\"mode\":0}]}",
	    // another channel kind
	    "{\"type\":\"Vec2\",\"when\":[0],\"val\":[{\"x\":1.0,\"y\":2.0}],\"interp\":[{\"mode\":0}]"
	    "}",
	    // a frame that is not an integer
	    "{\"type\":\"Val\",\"when\":[0.5],\"val\":[1.0],\"interp\":[{\"mode\":0}]}",
	    // a record without its mode
	    "{\"type\":\"Val\",\"when\":[0],\"val\":[1.0],\"interp\":[{}]}",
	};
	for (const char* text : bad) {
		SCOPED_TRACE(text);
		AnimVal channel(7.0f);
		channel.SetValue(3, 8.0f);
		const std::string before = JsonOf(channel);
		EXPECT_FALSE(ReadJsonInto(channel, text));
		EXPECT_EQ(JsonOf(channel), before);
	}
}

// Numbers read as their six-decimal text would: what the writer writes comes back exactly, and
// finer digits, exponents and signs of hand-written files keep the meaning they have always had.
TEST_F(AnimChannelIoTest, JsonNumbersReadAsTheirSixDecimalText)
{
	struct Case {
		const char* number;
		float expected;
	};
	const Case cases[] = {
	    {"2", 2.0f},
	    {"-3", -3.0f},
	    {"0.728608", std::strtof("0.728608", nullptr)},
	    {"0.1234567", std::strtof("0.123457", nullptr)},
	    {"1e-7", 0.0f},
	    {"-1e-7", -0.0f},
	    {"-0.0", -0.0f},
	    {"0.0078125", std::strtof("0.007812", nullptr)},
	    {"2.5e3", 2500.0f},
	    {"16777217", 16777216.0f},
	    {"3e38", std::strtof("300000000000000000000000000000000000000", nullptr)},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.number);
		AnimVal channel(7.0f);
		const std::string text = std::string("{\"type\":\"Val\",\"when\":[0],\"val\":[")
		    + test.number + "],\"interp\":[{\"mode\":0,\"val1\":" + test.number + "}]}";
		ASSERT_TRUE(ReadJsonInto(channel, text));
		EXPECT_EQ(channel.GetValue(0), test.expected);
		EXPECT_EQ(std::signbit(channel.GetValue(0)), std::signbit(test.expected));
		InterpSetting interp;
		channel.GetKeyInterp(0, interp);
		EXPECT_EQ(interp.val1, test.expected);
	}
}

// Text written with exact numbers, as a render's copies and snapshot are, reads back the very
// floats written when the reader is told so; a file's text is still read to six decimals.
TEST_F(AnimChannelIoTest, ExactNumbersReadBackTheFloatsWritten)
{
	for (const float value : {20.0f / 255.0f, 1.0f / 3.0f, 123.456789f, -7.0000005f, 3.0f}) {
		SCOPED_TRACE(value);
		AnimVal source(value);
		VD_JSONWriter writer;
		writer.SetExactNumbers(true);
		source.WriteJSON(writer, true, false);
		const std::string text(writer.OutputText(), writer.OutputLength());
		char sixDecimals[64];
		std::snprintf(sixDecimals, sizeof(sixDecimals), "%f", double(value));
		for (const bool exact : {false, true}) {
			SCOPED_TRACE(exact ? "exact" : "six decimals");
			VD_JSONReader reader;
			reader.SetReadsExactNumbers(exact);
			ASSERT_TRUE(reader.Parse(text.c_str(), text.size()));
			AnimVal read(0.0f);
			ASSERT_TRUE(read.ReadJSON(reader, true, false));
			EXPECT_EQ(read.GetValue(0), exact ? value : std::strtof(sixDecimals, nullptr));
		}
	}
}

// Frames and flags of the wrong kind or range, and numbers beyond a float, are refused whole.
TEST_F(AnimChannelIoTest, JsonValuesOutOfKindOrRange)
{
	const char* bad[] = {
	    "{\"type\":\"Val\",\"when\":[4294967295],\"val\":[1.0],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":\"Val\",\"when\":[-2147483649],\"val\":[1.0],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":\"Val\",\"when\":[true],\"val\":[1.0],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":\"Val\",\"when\":[0],\"val\":[1e39],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":\"Val\",\"when\":[0],\"val\":[true],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":\"Val\",\"when\":[0],\"val\":[9223372036854775807],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":7,\"when\":[0],\"val\":[1.0],\"interp\":[{\"mode\":0}]}",
	    "{\"type\":null,\"when\":[0],\"val\":[1.0],\"interp\":[{\"mode\":0}]}",
	    // stored flags of another kind, read where flags count
	    "{\"type\":\"Val\",\"when\":[0],\"val\":[1.0],\"interp\":[{\"mode\":0,\"f\":null}]}",
	};
	for (const char* text : bad) {
		SCOPED_TRACE(text);
		AnimVal channel(7.0f);
		channel.SetValue(3, 8.0f);
		const std::string before = JsonOf(channel);
		EXPECT_FALSE(ReadJsonInto(channel, text));
		EXPECT_EQ(JsonOf(channel), before);
	}

	// Without a type the channel reads; a value beyond a float leaves an interpolation setting
	// as it was.
	AnimVal channel(7.0f);
	ASSERT_TRUE(ReadJsonInto(
	    channel, "{\"when\":[0],\"val\":[1.5],\"interp\":[{\"mode\":0,\"val1\":1e39,\"f\":1}]}"));
	EXPECT_EQ(channel.GetValue(0), 1.5f);
	InterpSetting interp;
	channel.GetKeyInterp(0, interp);
	EXPECT_FLOAT_EQ(interp.val1, 0.1f);
	EXPECT_TRUE(channel.IsKeySelected(0));
}

TEST_F(AnimChannelIoTest, OlderTextFormLooksLikeTheLineFormat)
{
	AnimVal channel(1.5f);
	channel.SetValue(12, -2.0f);
	channel.SetKeyInterp(12, INTERP_STEP, 0.1f, 0.5f);
	channel.Mute(true);
	EXPECT_EQ(LegacyOf(channel),
	    "[\n"
	    "\tref false\n"
	    "\tmute true\n"
	    "\tkeys 2\n"
	    "\tkey 0 0 0.1 0.5 1 0 false 0 0 1.5\n"
	    "\tkey 12 3 0.1 0.5 1 0 false 0 0 -2\n"
	    "]\n");
}

TEST_F(AnimChannelIoTest, OlderTextCanKeepKeysAndActions)
{
	AnimVal channel(1.0f);
	channel.SetValue(8, 2.0f);
	channel.ActivateAction("a");
	channel.SetValue(3, 3.0f);
	channel.ActivateAction("");

	// A block without keys keeps the keys when asked to, and sets what it names.
	VD_MemStream stream;
	const std::string text = "[\n\tmute true\n]\n";
	ASSERT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	ASSERT_TRUE(channel.ReadLegacy(stream, false, true));
	EXPECT_TRUE(channel.IsMuted());
	EXPECT_EQ(channel.CountKeys(), 2);
	// Read without actions, the channel's own actions stay.
	ASSERT_NE(channel.ActionByName("a"), nullptr);
	EXPECT_TRUE(channel.ActionByName("a")->HasKey(3));
}

TEST_F(AnimChannelIoTest, MalformedOlderTextIsRefused)
{
	struct Bad {
		const char* text;
		const char* error;
	};
	const Bad bad[] = {
	    {" \n", "expected ["},
	    {"keys 1\n", "expected ["},
	    {"[\n\tref false\n", "unexpected end of channel"},
	    {"[\n\tkeys 2\n\tkey 0 0 0.1 0.5 1 0 false 0 0 1\n]\n", "expected key"},
	    {"[\n\tkeys 1\n\tkey 0 0 0.1 0.5 1 0 false 0 0 abc\n]\n", "bad key value"},
	    {"[\n\tkeys 2\n\tkey 5 0 0.1 0.5 1 0 false 0 0 1\n\tkey 5 0 0.1 0.5 1 0 false 0 0 1\n]\n",
	        "keys out of order"},
	    {"[\n\tkeys -1\n]\n", "bad key count"},
	    {"[\n\tmute maybe\n]\n", "bad mute"},
	    {"[\n\tcolour 5\n]\n", "unknown keyword colour"},
	    {"[\n\tref true\n]\n", "channel without keys"},
	    {"[\n\tkeys 1\n\tkey 0 9 0.1 0.5 1 0 false 0 0 0.1 0.1\n]\n", "bad key"},
	};
	for (const Bad& b : bad) {
		SCOPED_TRACE(b.text);
		AnimVal channel(7.0f);
		const std::string before = JsonOf(channel);
		std::string error;
		EXPECT_FALSE(ReadLegacyInto(channel, b.text, &error));
		EXPECT_NE(error.find(b.error), std::string::npos) << error;
		EXPECT_EQ(JsonOf(channel), before);
	}
	// Deeply nested actions stop instead of exhausting the stack.
	std::string nested;
	for (int32_t i = 0; i < 40; i++)
		nested += "[\n\tactions 1\n\taction \"a\"\n";
	AnimVal channel;
	std::string error;
	EXPECT_FALSE(ReadLegacyInto(channel, nested, &error));
	EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
}

TEST_F(AnimChannelIoTest, WebAnimationObject)
{
	AnimVal channel(1.0f);
	channel.SetValue(10, 2.5f);
	channel.SetKeyInterp(10, INTERP_EASE, 0.1f, 0.5f);
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	VD_Message options;
	channel.WriteWebAnimation(stream, options);
	const std::string text(stream.Data(), static_cast<size_t>(stream.Size()));
	EXPECT_EQ(text,
	    "{\"_vdType_\":\"AnimVal\",\\\n\"when\":[0,10],\\\n\"val\":[1,2.5],\\\n\"interp\":["
	    "{\"mode\":0,\"hold\":0,\"val1\":0.1,\"val2\":0.5},\\\n"
	    "{\"mode\":2,\"hold\":0,\"val1\":0.1,\"val2\":0.5}]}");

	AnimString text2("a\"b");
	VD_MemStream stringStream;
	(void)stringStream.OpenForWriting(0);
	text2.WriteWebAnimation(stringStream, options);
	const std::string written(stringStream.Data(), static_cast<size_t>(stringStream.Size()));
	EXPECT_NE(written.find("\"val\":[\"a\\\\\"b\"]"), std::string::npos) << written;
}

} // namespace
