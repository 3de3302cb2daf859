#include "lib_kovo/document/kovodocwriter.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

std::string Output(const KovoDocWriter& writer)
{
	std::string text;
	writer.WithOutput([&](const char* output, size_t length) {
		EXPECT_EQ(output[length], '\0');
		text.assign(output, length);
	});
	return text;
}

VD_Message SampleMessage()
{
	VD_Message message(5);
	message.Set("a", "12");
	message.Set("b", "1.5");
	message.Set("c", "TRUE");
	message.Set("d", "-3");
	message.Set("e", "x");
	return message;
}

TEST(KovoDocWriterTest, MessagesWriteTextsAsTheKindsTheyRead)
{
	const VD_Message message = SampleMessage();
	KovoDocWriter memory;
	memory.WriteMessage(nullptr, message);
	EXPECT_EQ(Output(memory), R"({"what":5,"a":12,"b":1.5,"c":true,"d":-3.0,"e":"x"})");

	KovoDocWriter file("/tmp/film.kovo", RootedPathSet(), false);
	file.StartObject();
	file.WriteMessage("m", message);
	file.EndObject();
	EXPECT_EQ(Output(file), R"({"m":{"a":12,"b":1.5,"c":true,"d":-3.0,"e":"x"}})");
}

TEST(KovoDocWriterTest, MessageTextsThatAreNotPlainNumbersStayText)
{
	VD_Message message(0);
	message.Set("inf", "inf");
	message.Set("hex", "0x10");
	// Too large for a 32-bit integer: a real, never a wrapped integer.
	message.Set("huge", "99999999999");
	message.Set("empty", "");
	message.Set("quo\"te", "say \"hi\"");
	auto sub = std::make_unique<VD_Message>(9);
	sub->Set("k", "false");
	message.Set("sub", std::move(sub));
	KovoDocWriter memory;
	memory.WriteMessage(nullptr, message);
	EXPECT_EQ(Output(memory),
	    R"({"what":0,"inf":"inf","hex":"0x10","huge":99999997952.0,)"
	    R"("empty":"","quote":"say hi","sub":{"what":9,"k":false}})");
}

TEST(KovoDocWriterTest, MessageComesBackWithItsCodeAsAParameter)
{
	KovoDocWriter writer;
	writer.StartObject();
	writer.WriteMessage("m", SampleMessage());
	writer.EndObject();
	KovoDocReader reader;
	ASSERT_TRUE(ParseWriterOutput(reader, writer, nullptr));
	VD_Message back(1);
	ASSERT_TRUE(reader.ReadMessage("m", back));
	EXPECT_EQ(back.fWhat, 1);
	EXPECT_EQ(back.GetInt("what"), 5);
	EXPECT_EQ(back.GetInt("a"), 12);
	EXPECT_EQ(back.GetFloat("d"), -3.0f);
	EXPECT_TRUE(back.GetBool("c"));
	EXPECT_STREQ(back.GetString("e").Buffer(), "x");
}

TEST(KovoDocWriterTest, AMessageCopiedTwiceKeepsOneCode)
{
	VD_Message copied(0);
	copied.Set("what", int32_t(5));
	copied.Set("a", "x");
	KovoDocWriter writer;
	writer.WriteMessage(nullptr, copied);
	EXPECT_EQ(Output(writer), R"({"what":5,"a":"x"})");
}

TEST(KovoDocWriterTest, ScalarsValueObjectsAndNullKeys)
{
	KovoDocWriter writer;
	writer.WriteObject(nullptr, [](KovoDocWriter& w) {
		w.WriteString("s", "t");
		w.WriteInt("i", -2);
		w.WriteUInt("u", 4000000000u);
		w.WriteBool("b", false);
		w.WriteDouble("d", 3.0);
		w.WriteArray("list", [](KovoDocWriter& a) {
			a.WriteStringValue("v");
			a.WriteIntValue(1);
			a.WriteBoolValue(true);
			a.WriteDoubleValue(0.25);
			a.WriteVector2Value(VD_Vector2(1.0f, 2.0f));
			a.WriteVector3Value(VD_Vector3(1.0f, 2.0f, 3.5f));
			a.WriteColorVectorValue(VD_ColorVector(0.5f, 0.0f, 1.0f, 1.0f));
		});
		w.WriteColor("c", rgb_color {1, 2, 3, 4});
		w.WritePsdLayerBounds(VD_Rect(1, 2, 3, 4));
	});
	EXPECT_EQ(Output(writer),
	    R"({"s":"t","i":-2,"u":4000000000,"b":false,"d":3.0,"list":["v",1,true,0.25,)"
	    R"({"x":1.0,"y":2.0},{"x":1.0,"y":2.0,"z":3.5},{"r":0.5,"g":0.0,"b":1.0,"a":1.0}],)"
	    R"("c":{"r":1,"g":2,"b":3,"a":4},)"
	    R"("psd_layer_bounds":{"top":2,"left":1,"right":3,"bottom":4}})");

	// What the writer wrote the reader takes back with the kinds it expects.
	KovoDocReader reader;
	ASSERT_TRUE(ParseWriterOutput(reader, writer, nullptr));
	double d = 0.0;
	EXPECT_TRUE(reader.GetDouble("d", d, true));
	EXPECT_EQ(d, 3.0);
	VD_Rect rect;
	EXPECT_TRUE(reader.ReadPsdLayerBounds(rect));
	EXPECT_EQ(rect.left, 1);
	EXPECT_EQ(rect.top, 2);
	EXPECT_EQ(rect.right, 3);
	EXPECT_EQ(rect.bottom, 4);
}

TEST(KovoDocWriterTest, SaveToFileNeedsATargetPath)
{
	char folder[] = "/tmp/kovo-docwriter-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/out.json";

	KovoDocWriter memory;
	memory.StartObject();
	memory.EndObject();
	EXPECT_EQ(memory.SaveToFile(), -6);

	KovoDocWriter writer(path.c_str(), RootedPathSet(), true);
	writer.StartObject();
	writer.WriteInt("n", 1);
	writer.EndObject();
	EXPECT_EQ(writer.SaveToFile(), 0);
	VD_String saved;
	ASSERT_TRUE(saved.LoadFromFile(path.c_str()));
	EXPECT_EQ(std::string(saved.Buffer()), Output(writer));
	EXPECT_NE(std::string(saved.Buffer()).find("\n  \"n\": 1"), std::string::npos);

	unlink(path.c_str());
	rmdir(folder);
}

} // namespace
