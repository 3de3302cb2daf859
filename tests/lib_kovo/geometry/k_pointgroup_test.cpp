#include "lib_kovo/geometry/k_pointgroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/geometry_test_util.h"

namespace {

TEST(KPointGroup, PointLooksUpTheMeshAndReportsBadIndices)
{
	MeshBuilder builder;
	builder.AddPoint(0.0f, 0.0f);
	builder.AddPoint(1.0f, 0.0f);
	K_PointGroup group;
	group.AddPointID(1);
	group.AddPointID(1);
	EXPECT_EQ(2, group.CountPoints());
	EXPECT_EQ(nullptr, group.Point(0)) << "no mesh yet";

	group.SetMesh(&builder.Mesh());
	EXPECT_EQ(builder.Mesh().Point(1), group.Point(1));
	ConsoleCapture console;
	EXPECT_EQ(nullptr, group.Point(2));
	EXPECT_EQ(nullptr, group.Point(-1));
	EXPECT_TRUE(console.Saw("K_PointGroup:Point - out of range"));
	EXPECT_TRUE(group.ContainsPointID(1));
	EXPECT_FALSE(group.ContainsPointID(0));
}

TEST(KPointGroup, CloneHasNoMesh)
{
	K_Mesh mesh;
	K_PointGroup group;
	group.SetMesh(&mesh);
	group.fName.Set("arm");
	group.AddPointID(4);
	std::unique_ptr<K_PointGroup> copy(group.Clone());
	EXPECT_EQ(nullptr, copy->Mesh());
	EXPECT_STREQ("arm", copy->Name());
	ASSERT_EQ(1, copy->CountPoints());
	EXPECT_EQ(4, copy->PointIDAt(0));
}

TEST(KPointGroup, JsonFormAndPointOffset)
{
	K_PointGroup group;
	group.fName.Set("left \"hand\"");
	group.AddPointID(0);
	group.AddPointID(7);
	EXPECT_EQ("{\"type\":\"PointGroup\",\"name\":\"left \\\"hand\\\"\",\"points\":[0,7]}",
	    JsonText([&](VD_JSONDocWriter& w) { group.WriteJSON(w); }));

	VD_JSONDocReader reader;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { group.WriteJSON(w); }, reader);
	K_PointGroup read;
	read.AddPointID(99);
	EXPECT_TRUE(read.ReadJSON(reader, 10));
	EXPECT_STREQ("left \"hand\"", read.Name());
	ASSERT_EQ(2, read.CountPoints());
	EXPECT_EQ(10, read.PointIDAt(0));
	EXPECT_EQ(17, read.PointIDAt(1));
}

TEST(KPointGroup, JsonPointsMustBeIntegers)
{
	VD_JSONDocReader reader;
	const char* text = "{\"name\":\"g\",\"points\":[1,\"two\"]}";
	ASSERT_TRUE(reader.Parse(text, std::strlen(text)));
	K_PointGroup read;
	EXPECT_THROW((void)read.ReadJSON(reader, 0), VD_JSONReader::TypeMismatch);
}

TEST(KPointGroup, LegacyRoundTripWithOffset)
{
	K_PointGroup group;
	group.fName.Set("tail");
	for (int32_t id : {3, 1, 2})
		group.AddPointID(id);
	LegacyText text(56);
	group.WriteLegacy(text.Writer());
	EXPECT_EQ("\"tail\" 3\n\t3 1 2 \n", text.Text());

	K_PointGroup read;
	ASSERT_TRUE(read.ReadLegacy(text.Reader(), 4));
	EXPECT_STREQ("tail", read.Name());
	ASSERT_EQ(3, read.CountPoints());
	EXPECT_EQ(7, read.PointIDAt(0));
	EXPECT_EQ(6, read.PointIDAt(2));
}

TEST(KPointGroup, LegacyReadFailsOnMissingTokens)
{
	LegacyText text(56);
	for (const char* bad : {"tail 3\n", "\"tail\" x\n", "\"tail\" 3\n\t1 2\n", "\"tail\" -1\n"}) {
		const std::string input = bad;
		K_PointGroup read;
		EXPECT_FALSE(read.ReadLegacy(text.Reader(&input), 0)) << bad;
	}
}

} // namespace
