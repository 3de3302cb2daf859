#include "vd_base/foundation/vd_message.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// The text form of a message, written to a memory stream.
std::string TextForm(const VD_Message& message, bool withWhat, int32_t indent = 0)
{
	VD_MemStream stream;
	stream.OpenForWriting(0);
	for (int32_t i = 0; i < indent; i++)
		stream.IncreaseIndent();
	message.WriteText(stream, withWhat);
	return std::string(stream.Data(), size_t(stream.Size()));
}

void ReadTextForm(VD_Message& message, const std::string& text)
{
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text.data(), int32_t(text.size())), 0);
	message.ReadText(stream);
}

std::string ReadFile(const std::string& path)
{
	std::string text;
	if (FILE* file = fopen(path.c_str(), "rb")) {
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
			text.append(buffer, n);
		fclose(file);
	}
	return text;
}

void WriteFile(const std::string& path, const std::string& text)
{
	FILE* file = fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(fwrite(text.data(), 1, text.size(), file), text.size());
	fclose(file);
}

} // namespace

TEST(VD_MessageTest, Identity)
{
	VD_Message message(42);
	EXPECT_EQ(message.fWhat, 42);
	EXPECT_STREQ(message.ClassName(), "VD_Message");
	EXPECT_TRUE(message.IsKindOf("VD_Message"));
	EXPECT_TRUE(message.IsKindOf("VD_Object"));
	EXPECT_FALSE(message.IsKindOf("VD_String"));
	EXPECT_FALSE(message.IsKindOf(nullptr));
	EXPECT_EQ(VD_Message().fWhat, 0);
}

TEST(VD_MessageTest, TableGrowsByDoubling)
{
	VD_Message message;
	EXPECT_EQ(message.Capacity(), 2);
	message.Set("a", "1");
	message.Set("b", "2");
	EXPECT_EQ(message.Capacity(), 2);
	// Replacing while full also grows first.
	message.Set("b", "3");
	EXPECT_EQ(message.Capacity(), 4);
	message.Set("c", "4");
	message.Set("d", "5");
	EXPECT_EQ(message.Capacity(), 4);
	message.Set("e", "6");
	EXPECT_EQ(message.Capacity(), 8);
	EXPECT_EQ(message.CountKeys(), 5);
	EXPECT_STREQ(message.GetString("b").Buffer(), "3");
	EXPECT_STREQ(message.GetKeyName(4), "e");
}

// A text taken from the message's own table survives the table growing under it.
TEST(VD_MessageTest, StoringItsOwnTextWhileGrowing)
{
	VD_Message message;
	message.Set("first", "some text long enough to live on the heap");
	message.Set("second", "x");
	const char* text = nullptr;
	ASSERT_TRUE(message.FindString("first", text));
	message.Set(message.GetKeyName(1), text);
	message.Set("third", "y");
	message.Set("fourth", "z");
	// Full again: a new name taken from the table itself.
	ASSERT_EQ(message.CountKeys(), message.Capacity());
	ASSERT_TRUE(message.FindString("first", text));
	message.Set(text, message.GetKeyName(2));
	EXPECT_STREQ(message.GetString("second").Buffer(), "some text long enough to live on the heap");
	EXPECT_EQ(message.CountKeys(), 5);
	EXPECT_STREQ(message.GetKeyName(4), "some text long enough to live on the heap");
	EXPECT_STREQ(message.GetString(message.GetKeyName(4)).Buffer(), "third");
}

TEST(VD_MessageTest, TypedValuesTravelAsText)
{
	VD_Message message;
	message.Set("bool", true);
	message.Set("off", false);
	message.Set("int", -17);
	message.Set("float", 1.5f);
	message.Set("tenth", 0.1);
	message.Set("point", VD_Point(3, -4));
	message.Set("rect", VD_Rect(1, 2, 3, 4));
	message.Set("v2", VD_Vector2(0.5f, -1.0f));
	message.Set("v3", VD_Vector3(1.0f, 2.0f, 3.25f));
	message.Set("color", rgb_color {1, 2, 3, 4});
	message.Set("null", static_cast<const char*>(nullptr));
	int local = 0;
	message.SetPtr("ptr", &local);
	void* bookmark = &local;
	message.SetPath("path", "/a/b.png", &bookmark);
	EXPECT_EQ(bookmark, nullptr);

	const std::vector<std::pair<const char*, const char*>> texts
	    = {{"bool", "TRUE"}, {"off", "FALSE"}, {"int", "-17"}, {"float", "1.500000"},
	        {"tenth", "0.100000"}, {"point", "3 -4"}, {"rect", "1 2 3 4"},
	        {"v2", "0.500000 -1.000000"}, {"v3", "1.000000 2.000000 3.250000"},
	        {"color", "1 2 3 4"}, {"null", ""}, {"path", "/a/b.png"}};
	for (const auto& [name, text] : texts)
		EXPECT_STREQ(message.GetString(name).Buffer(), text) << name;

	EXPECT_TRUE(message.GetBool("bool"));
	EXPECT_EQ(message.GetInt("int"), -17);
	EXPECT_EQ(message.GetFloat("tenth"), 0.1f);
	EXPECT_EQ(message.GetPtr("ptr"), &local);
	const VD_Point point = message.GetPoint("point");
	EXPECT_EQ(point.x, 3);
	EXPECT_EQ(point.y, -4);
	const VD_Rect rect = message.GetRect("rect");
	EXPECT_EQ(rect.left, 1);
	EXPECT_EQ(rect.bottom, 4);
	EXPECT_EQ(message.GetVector2("v2").y, -1.0f);
	EXPECT_EQ(message.GetVector3("v3").z, 3.25f);
	const rgb_color color = message.GetColor("color");
	EXPECT_EQ(color.r, 1);
	EXPECT_EQ(color.a, 4);
	VD_Path path;
	bookmark = &local;
	EXPECT_TRUE(message.GetPath("path", path, &bookmark));
	EXPECT_STREQ(path.Buffer(), "/a/b.png");
	EXPECT_EQ(bookmark, nullptr);
	// Paths written on other systems come back with "/" separators.
	message.Set("windows", "C:\\docs\\a.png");
	EXPECT_TRUE(message.GetPath("windows", path));
	EXPECT_STREQ(path.Buffer(), "C:/docs/a.png");
	EXPECT_FALSE(message.GetPath("absent", path));
}

TEST(VD_MessageTest, BooleanRule)
{
	VD_Message message;
	const std::vector<std::pair<const char*, bool>> cases = {{"TRUE", true}, {"true", true},
	    {"True", true}, {"1", true}, {"2", false}, {"yes", false}, {"", false}, {"01", false}};
	for (const auto& [text, expected] : cases) {
		message.Set("b", text);
		EXPECT_EQ(message.GetBool("b"), expected) << text;
		bool value = !expected;
		EXPECT_TRUE(message.FindBool("b", value));
		EXPECT_EQ(value, expected) << text;
	}
	EXPECT_FALSE(message.GetBool("absent"));
	bool value = true;
	EXPECT_FALSE(message.FindBool("absent", value));
	EXPECT_TRUE(value);
}

TEST(VD_MessageTest, AbsentAndMalformedValues)
{
	VD_Message message;
	message.Set("word", "abc");
	message.Set("short", "5");
	message.Set("color", "300 20 -4 128");
	message.Set("partial", "9 8");

	EXPECT_STREQ(message.GetString("absent").Buffer(), "");
	EXPECT_EQ(message.GetInt("absent"), 0);
	EXPECT_EQ(message.GetInt("word"), 0);
	EXPECT_EQ(message.GetFloat("word"), 0.0f);
	EXPECT_EQ(message.GetPtr("absent"), nullptr);
	EXPECT_EQ(message.GetPtr("word"), nullptr);
	EXPECT_EQ(message.GetMessage("word"), nullptr);

	int32_t i = 7;
	EXPECT_TRUE(message.FindInt("word", i));
	EXPECT_EQ(i, 7);
	EXPECT_FALSE(message.FindInt("absent", i));
	float f = 7;
	EXPECT_TRUE(message.FindFloat("word", f));
	EXPECT_EQ(f, 7.0f);

	const VD_Point point = message.GetPoint("short");
	EXPECT_EQ(point.x, 5);
	EXPECT_EQ(point.y, 0);
	VD_Point kept(1, 2);
	EXPECT_TRUE(message.FindPoint("short", kept));
	EXPECT_EQ(kept.x, 5);
	EXPECT_EQ(kept.y, 2);
	VD_Rect rect(1, 1, 1, 1);
	EXPECT_FALSE(message.FindRect("absent", rect));
	EXPECT_EQ(message.GetRect("absent").right, 0);

	rgb_color black = message.GetColor("absent");
	EXPECT_EQ(black.r, 0);
	EXPECT_EQ(black.a, 255);
	rgb_color color = message.GetColor("color");
	EXPECT_EQ(color.r, 255);
	EXPECT_EQ(color.g, 20);
	EXPECT_EQ(color.b, 0);
	EXPECT_EQ(color.a, 128);
	color = message.GetColor("partial");
	EXPECT_EQ(color.r, 9);
	EXPECT_EQ(color.g, 8);
	EXPECT_EQ(color.b, 0);
	EXPECT_EQ(color.a, 255);
}

TEST(VD_MessageTest, TextTests)
{
	VD_Message message;
	const struct {
		const char* text;
		bool number;
		bool integer;
		bool boolean;
	} cases[] = {
	    {"-5", true, false, false},
	    {"1e3", true, false, false},
	    {"0.5", true, false, false},
	    {"5x", false, false, false},
	    {"", false, false, false},
	    {"123", true, true, false},
	    {"False", false, false, true},
	    {"TRUE", false, false, true},
	    {"1.5 ", false, false, false},
	};
	for (const auto& c : cases) {
		message.Set("t", c.text);
		EXPECT_EQ(message.IsNumber("t"), c.number) << c.text;
		EXPECT_EQ(message.IsInteger("t"), c.integer) << c.text;
		EXPECT_EQ(message.IsBool("t"), c.boolean) << c.text;
	}
	EXPECT_FALSE(message.IsNumber("absent"));
	EXPECT_FALSE(message.IsInteger("absent"));
	EXPECT_FALSE(message.IsBool("absent"));
}

TEST(VD_MessageTest, KeysAndSubMessages)
{
	VD_Message message;
	message.Set("a", "1");
	auto sub = std::make_unique<VD_Message>(5);
	sub->Set("inner", 3);
	message.Set("sub", std::move(sub));
	message.Set("c", "3");

	EXPECT_EQ(message.IndexOfKey("sub"), 1);
	EXPECT_EQ(message.IndexOfKey("Sub"), -1);
	EXPECT_STREQ(message.GetString("sub").Buffer(), "msg");
	EXPECT_TRUE(message.HasSubMessage("sub"));
	EXPECT_TRUE(message.HasSubMessageAt(1));
	EXPECT_FALSE(message.HasSubMessageAt(0));
	EXPECT_FALSE(message.HasSubMessageAt(3));
	VD_Message* found = nullptr;
	EXPECT_TRUE(message.FindMessage("sub", found));
	EXPECT_EQ(found->GetInt("inner"), 3);
	EXPECT_FALSE(message.FindMessage("a", found));
	EXPECT_STREQ(message.GetKeyName(7), "");

	// Storing a text replaces the sub-message.
	message.Set("sub", "plain");
	EXPECT_FALSE(message.HasSubMessage("sub"));

	message.Remove("a");
	EXPECT_EQ(message.CountKeys(), 2);
	EXPECT_STREQ(message.GetKeyName(0), "sub");
	EXPECT_STREQ(message.GetKeyName(1), "c");
	message.Remove("absent");
	EXPECT_EQ(message.CountKeys(), 2);

	message.RenameKeyAt(1, "d");
	message.RenameKeyAt(9, "x");
	EXPECT_STREQ(message.GetString("d").Buffer(), "3");

	message.Set("sub2", std::make_unique<VD_Message>());
	const int32_t capacity = message.Capacity();
	message.ClearKeys();
	EXPECT_EQ(message.CountKeys(), 0);
	EXPECT_EQ(message.Capacity(), capacity);
	// A slot reused after clearing carries no stale sub-message.
	message.Set("x", "1");
	message.Set("y", "2");
	message.Set("z", "3");
	for (int32_t i = 0; i < message.CountKeys(); i++)
		EXPECT_FALSE(message.HasSubMessageAt(i)) << i;
}

TEST(VD_MessageTest, AssignCopiesDeeply)
{
	VD_Message source(9);
	source.Set("a", "1");
	auto sub = std::make_unique<VD_Message>(2);
	sub->Set("b", "2");
	source.Set("sub", std::move(sub));

	VD_Message copy;
	copy.Set("old", "x");
	copy.Assign(source);
	EXPECT_EQ(copy.fWhat, 9);
	EXPECT_EQ(copy.CountKeys(), 2);
	EXPECT_FALSE(copy.HasKey("old"));
	ASSERT_NE(copy.GetMessage("sub"), nullptr);
	EXPECT_NE(copy.GetMessage("sub"), source.GetMessage("sub"));
	EXPECT_EQ(copy.GetMessage("sub")->fWhat, 2);
	source.GetMessage("sub")->Set("b", "changed");
	EXPECT_STREQ(copy.GetMessage("sub")->GetString("b").Buffer(), "2");

	copy.Assign(copy);
	EXPECT_EQ(copy.CountKeys(), 2);
	VD_Message constructed(source);
	EXPECT_EQ(TextForm(constructed, true), TextForm(source, true));
}

TEST(VD_MessageTest, TextFormOrderAndLayout)
{
	VD_Message message(12);
	message.Set("a", "lower");
	message.Set("B", "upper");
	message.Set("A", "first");
	message.Set("path", "C:\\dir\\file");
	auto sub = std::make_unique<VD_Message>(3);
	sub->Set("x", "1");
	message.Set("sub", std::move(sub));

	EXPECT_EQ(TextForm(message, false),
	    "\"A\"\t\"first\"\n"
	    "\"B\"\t\"upper\"\n"
	    "\"a\"\t\"lower\"\n"
	    "\"path\"\t\"C:\\\\dir\\\\file\"\n"
	    "\"VD_Message_submessage\"\t\"sub\"\n"
	    "\"x\"\t\"1\"\n"
	    "\"VD_Message_end\"\t\"TRUE\"\n"
	    "\"VD_Message_end\"\t\"TRUE\"\n");
	// The table keeps its own order.
	EXPECT_STREQ(message.GetKeyName(0), "a");

	message.Remove("path");
	message.Remove("a");
	message.Remove("B");
	EXPECT_EQ(TextForm(message, true, 1),
	    "\"what\"\t\"12\"\n"
	    "\t\"A\"\t\"first\"\n"
	    "\t\"VD_Message_submessage\"\t\"sub\"\n"
	    "\"what\"\t\"3\"\n"
	    "\t\"x\"\t\"1\"\n"
	    "\t\"VD_Message_end\"\t\"TRUE\"\n"
	    "\t\"VD_Message_end\"\t\"TRUE\"\n");
	EXPECT_EQ(TextForm(VD_Message(-7), true), "\"what\"\"-7\"\n\"VD_Message_end\"\t\"TRUE\"\n");
}

// File names may hold double quotes; the stream's escaping carries them through.
TEST(VD_MessageTest, DoubleQuotesSurviveTheTextForm)
{
	VD_Message message;
	message.Set("say \"hi\"", "a \"quoted\" name\\");
	const std::string text = TextForm(message, false);
	EXPECT_EQ(
	    text, "\"say \\\"hi\\\"\"\t\"a \\\"quoted\\\" name\\\\\"\n\"VD_Message_end\"\t\"TRUE\"\n");
	EXPECT_STREQ(message.GetString("say \"hi\"").Buffer(), "a \"quoted\" name\\");

	VD_Message read;
	ReadTextForm(read, text);
	EXPECT_STREQ(read.GetString("say \"hi\"").Buffer(), "a \"quoted\" name\\");

	VD_Message copy;
	copy.CopyFrom(message);
	EXPECT_STREQ(copy.GetString("say \"hi\"").Buffer(), "a \"quoted\" name\\");
}

// Without escaping a double quote would end its token early; it is left out of the text.
TEST(VD_MessageTest, UnescapedStreamLeavesDoubleQuotesOut)
{
	VD_Message message;
	message.Set("k", "a\"b");
	VD_MemStream stream;
	stream.OpenForWriting(0);
	stream.SetEscaping(false);
	message.WriteText(stream, false);
	EXPECT_EQ(std::string(stream.Data(), size_t(stream.Size())),
	    "\"k\"\t\"ab\"\n\"VD_Message_end\"\t\"TRUE\"\n");
	EXPECT_STREQ(message.GetString("k").Buffer(), "a\"b");
}

TEST(VD_MessageTest, ReadingIsTolerant)
{
	VD_Message message(1);
	ReadTextForm(message,
	    "  \"a\" \"1\"\r\n\"b\"\n\n\"2\" \"what\" \"12x\" \"VD_Message_end\" \"TRUE\""
	    " \"c\" \"3\"");
	EXPECT_EQ(message.fWhat, 12);
	EXPECT_EQ(message.CountKeys(), 2);
	EXPECT_STREQ(message.GetString("b").Buffer(), "2");
	EXPECT_FALSE(message.HasKey("c"));

	// A non-numeric what keeps the code; a repeated name keeps the last value.
	ReadTextForm(message, "\"what\" \"x\" \"a\" \"1\" \"a\" \"2\"");
	EXPECT_EQ(message.fWhat, 12);
	EXPECT_EQ(message.CountKeys(), 1);
	EXPECT_STREQ(message.GetString("a").Buffer(), "2");

	// A stray character ends the message; the pairs before it stay.
	ReadTextForm(message, "\"a\" \"1\" x \"b\" \"2\"");
	EXPECT_EQ(message.CountKeys(), 1);

	// Inside a sub-message, the enclosing message stores it and reads on after the character.
	ReadTextForm(message, "\"VD_Message_submessage\" \"s\" \"x\" \"1\" ! \"after\" \"2\"");
	ASSERT_NE(message.GetMessage("s"), nullptr);
	EXPECT_EQ(message.GetMessage("s")->CountKeys(), 1);
	EXPECT_STREQ(message.GetString("after").Buffer(), "2");

	// A sub-message without its end line takes in every later pair.
	ReadTextForm(message, "\"VD_Message_submessage\" \"s\" \"x\" \"1\" \"y\" \"2\"");
	EXPECT_EQ(message.CountKeys(), 1);
	EXPECT_EQ(message.GetMessage("s")->CountKeys(), 2);

	// An unterminated token ends every level.
	ReadTextForm(message, "\"a\" \"1\" \"b\" \"unterminated");
	EXPECT_EQ(message.CountKeys(), 1);
	EXPECT_TRUE(message.HasKey("a"));
}

TEST(VD_MessageTest, HostileNestingEndsReadingWithoutCrashing)
{
	std::string text;
	for (int i = 0; i < 100000; i++)
		text += "\"VD_Message_submessage\"\"s\"";
	text += "\"x\"\"1\"";
	VD_Message message;
	ReadTextForm(message, text);
	int32_t depth = 0;
	for (VD_Message* level = &message; (level = level->GetMessage("s")) != nullptr;)
		depth++;
	EXPECT_GT(depth, 100);
	EXPECT_LT(depth, 100000);
}

TEST(VD_MessageTest, CopyFromGoesThroughTheTextForm)
{
	VD_Message source(77);
	source.Set("name", "back\\slash");
	source.Set("n", 5);
	auto sub = std::make_unique<VD_Message>(8);
	sub->Set("deep", "yes");
	source.Set("sub", std::move(sub));

	VD_Message copy(1);
	copy.Set("stale", "x");
	copy.CopyFrom(source);
	EXPECT_EQ(copy.fWhat, 77);
	EXPECT_FALSE(copy.HasKey("stale"));
	EXPECT_EQ(TextForm(copy, true), TextForm(source, true));
	ASSERT_NE(copy.GetMessage("sub"), nullptr);
	EXPECT_EQ(copy.GetMessage("sub")->fWhat, 8);

	copy.CopyFrom(copy);
	EXPECT_EQ(TextForm(copy, true), TextForm(source, true));
}

class VD_MessageFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vd_message_test.XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fPath = fFolder + "/.app.settings";
	}

	void TearDown() override
	{
		const std::string command = "rm -rf '" + fFolder + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}

	std::string fFolder;
	std::string fPath;
};

TEST_F(VD_MessageFileTest, SettingsFileBytes)
{
	VD_Message settings(3);
	settings.Set("Volume", 0.8f);
	settings.Set("Name", "Take one");
	ASSERT_TRUE(settings.SaveToFile(fPath.c_str()));
	const std::string expected = "\"Name\"\t\"Take one\"\n"
	                             "\"Volume\"\t\"0.800000\"\n"
	                             "\"VD_Message_end\"\t\"TRUE\"\n";
	EXPECT_EQ(ReadFile(fPath), expected);
	EXPECT_NE(access((fPath + ".temp").c_str(), F_OK), 0);

	VD_Message loaded(5);
	ASSERT_TRUE(loaded.LoadFromFile(fPath.c_str()));
	EXPECT_EQ(loaded.fWhat, 5);
	EXPECT_EQ(TextForm(loaded, false), expected);

	// Saving what was loaded gives the same bytes.
	ASSERT_TRUE(loaded.SaveToFile(fPath.c_str()));
	EXPECT_EQ(ReadFile(fPath), expected);
}

TEST_F(VD_MessageFileTest, NestedSettingsRoundTrip)
{
	VD_Message settings;
	settings.Set("file", "/home/me/\"odd\" name.kovo");
	auto window = std::make_unique<VD_Message>();
	window->Set("Timeline_shape", VD_Point(640, 480));
	auto inner = std::make_unique<VD_Message>();
	inner->Set("flag", true);
	window->Set("inner", std::move(inner));
	settings.Set("windows", std::move(window));
	ASSERT_TRUE(settings.SaveToFile(fPath.c_str()));

	VD_Message loaded;
	ASSERT_TRUE(loaded.LoadFromFile(fPath.c_str()));
	EXPECT_EQ(TextForm(loaded, true), TextForm(settings, true));
	EXPECT_STREQ(loaded.GetString("file").Buffer(), "/home/me/\"odd\" name.kovo");
	EXPECT_EQ(loaded.GetMessage("windows")->GetPoint("Timeline_shape").y, 480);
	EXPECT_TRUE(loaded.GetMessage("windows")->GetMessage("inner")->GetBool("flag"));
}

TEST_F(VD_MessageFileTest, EmptyMessageTruncatesTheFile)
{
	WriteFile(fPath, "\"a\"\t\"1\"\n");
	VD_Message empty;
	ASSERT_TRUE(empty.SaveToFile(fPath.c_str()));
	EXPECT_EQ(ReadFile(fPath), "");
	VD_Message loaded;
	loaded.Set("x", "1");
	ASSERT_TRUE(loaded.LoadFromFile(fPath.c_str()));
	EXPECT_EQ(loaded.CountKeys(), 0);
}

TEST_F(VD_MessageFileTest, UnopenableFiles)
{
	VD_Message message;
	message.Set("x", "1");
	const std::string missing = fFolder + "/no/such/file";
	EXPECT_FALSE(message.SaveToFile(missing.c_str()));
	EXPECT_FALSE(message.SaveToFile(nullptr));
	EXPECT_FALSE(message.LoadFromFile(missing.c_str()));
	EXPECT_STREQ(message.GetString("x").Buffer(), "1");
}

// A save that cannot be stored whole reports failure, and the old settings survive.
TEST_F(VD_MessageFileTest, FailedSaveKeepsTheOldFile)
{
	VD_Message small;
	small.Set("a", "1");
	ASSERT_TRUE(small.SaveToFile(fPath.c_str()));
	const std::string before = ReadFile(fPath);

	VD_Message large;
	const std::string value(1000, 'v');
	for (int i = 0; i < 100; i++)
		large.Set(("key" + std::to_string(i)).c_str(), value.c_str());

	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
	rlimit limited = old;
	limited.rlim_cur = 4096;
	sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	const bool saved = large.SaveToFile(fPath.c_str());
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, previous);

	EXPECT_FALSE(saved);
	EXPECT_EQ(ReadFile(fPath), before);
	EXPECT_NE(access((fPath + ".temp").c_str(), F_OK), 0);
}
