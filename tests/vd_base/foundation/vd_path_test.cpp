#include "vd_base/foundation/vd_path.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::string CurrentFolder()
{
	char buffer[4096];
	return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

struct TextCase {
	const char* path;
	const char* expected;
};

} // namespace

TEST(VD_Path, Identity)
{
	VD_Path path("/a/b.png");
	EXPECT_STREQ(path.ClassName(), "VD_Path");
	EXPECT_TRUE(path.IsKindOf("VD_Path"));
	EXPECT_TRUE(path.IsKindOf("VD_String"));
	EXPECT_TRUE(path.IsKindOf("VD_Object"));
	EXPECT_FALSE(path.IsKindOf("VD_StringList"));
	EXPECT_FALSE(path.IsKindOf(nullptr));
	std::string description = path.Describe();
	EXPECT_EQ(description.rfind("VD_Path ("), 0u);
	EXPECT_NE(description.find("\"/a/b.png\""), std::string::npos);
}

TEST(VD_Path, ConstructionAndAssignment)
{
	VD_Path empty(static_cast<const char*>(nullptr));
	EXPECT_TRUE(empty.IsEmpty());
	EXPECT_EQ(VD_Path().Capacity(), 32);

	VD_Path path("/a/b");
	VD_Path copy(path);
	EXPECT_TRUE(copy.Equals("/a/b"));
	VD_String text("/c");
	copy = text;
	EXPECT_TRUE(copy.Equals("/c"));
	copy = "/d";
	EXPECT_TRUE(copy.Equals("/d"));
	copy = copy.Buffer();
	EXPECT_TRUE(copy.Equals("/d"));
	copy = path;
	EXPECT_TRUE(copy.Equals("/a/b"));

	// Equality is byte for byte.
	EXPECT_FALSE(VD_Path("/a/b").Equals("/A/b"));
	EXPECT_FALSE(VD_Path("/a/b").Equals("/a\\b"));
}

TEST(VD_Path, ParentFolder)
{
	const TextCase cases[] = {
	    {"/a/b.png", "/a"},
	    {"/b.png", "/"},
	    {"/", ""},
	    {"b.png", ""},
	    {"/a/", "/a"},
	    {"a/b/c", "a/b"},
	    // The foreign separator is not one here.
	    {"a\\b", ""},
	    {"/x/a\\b", "/x"},
	};
	for (const TextCase& c : cases)
		EXPECT_STREQ(VD_Path(c.path).ParentFolder().Buffer(), c.expected) << c.path;
}

TEST(VD_Path, FileName)
{
	const TextCase cases[] = {
	    {"/a/b.png", "b.png"},
	    {"img.png", ""},
	    {"/a/", ""},
	    {"a\\b.png", "b.png"},
	    {"/x\\a/b.png", "b.png"},
	    {"/x/a\\b.png", "b.png"},
	    {"a\\", ""},
	};
	for (const TextCase& c : cases)
		EXPECT_STREQ(VD_Path(c.path).FileName().Buffer(), c.expected) << c.path;
}

TEST(VD_Path, NameWithoutExtension)
{
	const TextCase cases[] = {
	    {"img.png", "img"},
	    {"/a/b.tar.gz", "b.tar"},
	    {"/a/b", "b"},
	    {"/a.d/b", "b"},
	    {"x\\y.png", "y"},
	    {"/a/x\\y.png", "y"},
	    {"/a/.hidden", ""},
	};
	for (const TextCase& c : cases)
		EXPECT_STREQ(VD_Path(c.path).NameWithoutExtension().Buffer(), c.expected) << c.path;
}

TEST(VD_Path, Extension)
{
	const TextCase cases[] = {
	    {"/A.B/Img.PNG", "png"},
	    {"/a.b/img", ""},
	    {"/old.dir/readme", ""},
	    {"/dir/ARCHIVE.TAR.GZ", "gz"},
	    {"a.b\\c", ""},
	    {"noext", ""},
	    {"name.", ""},
	    {"x.Lnk", "lnk"},
	};
	for (const TextCase& c : cases)
		EXPECT_STREQ(VD_Path(c.path).Extension().Buffer(), c.expected) << c.path;
}

TEST(VD_Path, ComponentsAndPrefixes)
{
	std::unique_ptr<VD_StringList> parts(VD_Path("/a/b").Components());
	ASSERT_EQ(parts->Count(), 3);
	EXPECT_STREQ(parts->StringAt(0), "");
	EXPECT_STREQ(parts->StringAt(1), "a");
	EXPECT_STREQ(parts->StringAt(2), "b");

	VD_Path path("/a/b");
	EXPECT_TRUE(path.BeginsWith(VD_String("/a")));
	EXPECT_TRUE(path.BeginsWith(VD_String("")));
	EXPECT_TRUE(path.BeginsWith(VD_String("/a/b")));
	EXPECT_FALSE(path.BeginsWith(VD_String("/a/b/c")));
	EXPECT_FALSE(path.BeginsWith(VD_String("/A")));

	EXPECT_TRUE(VD_Path("").IsRelative());
	EXPECT_TRUE(VD_Path("a/b").IsRelative());
	EXPECT_TRUE(VD_Path("C:\\x").IsRelative());
	EXPECT_FALSE(VD_Path("/").IsRelative());
	EXPECT_FALSE(VD_Path("/a").IsRelative());
}

TEST(VD_Path, Append)
{
	struct {
		const char* path;
		const char* component;
		const char* expected;
	} cases[] = {
	    {"/a/", "x", "/a/x"},
	    {"/a", "/x", "/a/x"},
	    {"/a", "x", "/a/x"},
	    {"", "x", "x"},
	    {"/a", nullptr, "/a"},
	    {"/a", "", "/a/"},
	    {"/", "x", "/x"},
	};
	for (const auto& c : cases) {
		VD_Path path(c.path);
		path.Append(c.component);
		EXPECT_STREQ(path.Buffer(), c.expected)
		    << c.path << " + " << (c.component ? c.component : "null");
	}
	VD_Path path("/a");
	path.Append(VD_String("b"));
	EXPECT_STREQ(path.Buffer(), "/a/b");
}

TEST(VD_Path, AppendExtension)
{
	struct {
		const char* path;
		const char* extension;
		const char* expected;
	} cases[] = {
	    {"/a/img.", "png", "/a/img.png"},
	    {"/a/img/", "png", "/a/img.png"},
	    {"/a/img", ".png", "/a/img.png"},
	    {"/a/img", "png", "/a/img.png"},
	    {"/a/img", "", "/a/img."},
	    {"/a/img", nullptr, "/a/img."},
	};
	for (const auto& c : cases) {
		VD_Path path(c.path);
		path.AppendExtension(c.extension);
		EXPECT_STREQ(path.Buffer(), c.expected) << c.path;
	}
}

TEST(VD_Path, SeparatorForms)
{
	VD_Path path("a\\b/c\\d");
	path.ToBackslashes();
	EXPECT_STREQ(path.Buffer(), "a/b/c/d");
	path = "x\\y";
	path.ToSlashes();
	EXPECT_STREQ(path.Buffer(), "x/y");
	path.SetToSeparator();
	EXPECT_STREQ(path.Buffer(), "/");
}

TEST(VD_Path, MakeAbsolute)
{
	std::string cwd = CurrentFolder();
	ASSERT_FALSE(cwd.empty());
	std::string base = cwd == "/" ? "" : cwd;
	struct {
		const char* path;
		std::string expected;
	} cases[] = {
	    {"/x", "/x"},
	    {"/x/../y", "/x/../y"},
	    {"C:", base + "/C:"},
	    {"", cwd},
	    {"a/./b/../c", base + "/a/c"},
	    {"sub/", base + "/sub/"},
	};
	for (const auto& c : cases) {
		VD_Path path(c.path);
		path.MakeAbsolute();
		EXPECT_EQ(std::string(path.Buffer()), c.expected) << c.path;
	}
}

TEST(VD_Path, NumberedVariant)
{
	EXPECT_STREQ(VD_Path("/out/Shot.PNG").NumberedVariant(3, "_").Buffer(), "/out/Shot_3.png");
	EXPECT_STREQ(VD_Path("/out/Shot").NumberedVariant(2, "_").Buffer(), "/out/Shot_2");
	EXPECT_STREQ(VD_Path("/out/Shot.png").NumberedVariant(4, nullptr).Buffer(), "/out/Shot4.png");
	EXPECT_STREQ(
	    VD_Path("/out/a.png").NumberedVariant(1, " - Render ").Buffer(), "/out/a - Render 1.png");
	EXPECT_STREQ(VD_Path("Shot.png").NumberedVariant(1, "_").Buffer(), "Shot_1.png");
	EXPECT_STREQ(VD_Path("/Shot.png").NumberedVariant(1, "_").Buffer(), "/Shot_1.png");
}

TEST(VD_Path, FromUrl)
{
	const TextCase cases[] = {
	    {"file:///home/a%20b/c.png", "/home/a b/c.png"},
	    {"file://localhost/x/y", "/x/y"},
	    {"FILE:///x", "/x"},
	    {"file:/x", "/x"},
	    {"file:///a%23b%22c%3Cd%3Ee%25f", "/a#b\"c<d>e%f"},
	    {"file:///caf%C3%A9", "/caf\xC3\xA9"},
	    // Escaped twice: the second pass turns it plain.
	    {"file:///a%253Cb", "/a<b"},
	    {"file:///bad%zzescape%", "/bad%zzescape%"},
	    {"file:///nul%00byte", ""},
	    {"file://server/share/x", ""},
	    {"file://", ""},
	    {"http://example.com/x", ""},
	    {"file:relative", ""},
	    {"", ""},
	};
	for (const TextCase& c : cases)
		EXPECT_STREQ(VD_Path::FromUrl(c.path).Buffer(), c.expected) << c.path;
	EXPECT_TRUE(VD_Path::FromUrl(nullptr).IsEmpty());
}

TEST(VD_Path, NewUuidString)
{
	VD_String first = NewUuidString();
	VD_String second = NewUuidString();
	ASSERT_EQ(first.Length(), 36);
	EXPECT_FALSE(first.Equals(second));
	for (int32_t i = 0; i < first.Length(); i++) {
		char c = first.CharAt(i);
		if (i == 8 || i == 13 || i == 18 || i == 23)
			EXPECT_EQ(c, '-') << i;
		else
			EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << i;
	}
}
