#include "vd_base/foundation/vd_documentkinds.h"

#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

namespace {

struct KindCase {
	int32_t kind;
	const char* extension;
	bool package;
	bool json;
	bool legacy;
	const char* name;
	// The kind the extension maps to (the first row holding it).
	int32_t extensionKind;
};

const KindCase kKinds[] = {
    {1, "kovo", true, true, false, "Kovo", 1},
    {2, "kovox", true, true, false, "Kovo", 2},
    {3, "kovoproj", false, true, false, "Kovo", 3},
    {4, "kovostyle", true, true, false, "Kovo Style", 4},
    {5, "kovoexport", false, true, false, "Kovo Export", 5},
    {6, "kovoaction", false, true, false, "Kovo Action", 6},
    {7, "kovobrush", true, true, false, "Kovo Brush", 7},
    {10, "zelto", true, true, false, "Zelto Studio 11", 10},
    {11, "zeltox", true, true, false, "Zelto Studio 11", 11},
    {12, "zeltoproj", false, true, false, "Zelto Studio 11", 12},
    {20, "zlto", false, false, true, "Zelto Studio Legacy", 20},
    {21, "zlto", false, false, true, "Zelto Studio 11", 20},
    {22, "zlto", false, false, true, "Zelto Studio 10", 20},
    {23, "zlto", false, false, true, "Zelto Studio 9", 20},
    {13, "zeltostyle", true, true, false, "Zelto Studio 11 Style", 13},
    {14, "zeltoexport", false, true, false, "Zelto Studio 11 Export", 14},
    {30, "stridan", true, true, false, "Stridan", 30},
    {31, "stridanx", true, true, false, "Stridan", 31},
    {32, "stridanproj", false, true, false, "Stridan", 32},
    {33, "brvx", false, false, true, "Stridan", 33},
    {40, "flecko", true, true, false, "Flecko", 40},
    {41, "fleckox", true, true, false, "Flecko", 41},
    {42, "fleckoproj", false, true, false, "Flecko", 42},
    {43, "flecko", false, false, true, "Flecko", 40},
    {1000, "json", false, true, false, "JSON", 1000},
    {1001, "json", false, true, false, "JSON", 1000},
    {1002, "json", false, true, false, "JSON", 1000},
};

} // namespace

TEST(DocumentKinds, TableRowsInOrder)
{
	ASSERT_EQ(std::size(kKinds), size_t(kDocumentKindCount));
	for (int32_t i = 0; i < kDocumentKindCount; ++i) {
		const KindCase& c = kKinds[i];
		const DocumentKindRow& row = DocumentKindTable[i];
		EXPECT_EQ(row.kind, c.kind) << i;
		EXPECT_STREQ(row.extension, c.extension) << i;
		EXPECT_EQ(row.package != 0, c.package) << i;
		EXPECT_EQ(row.json != 0, c.json) << i;
		EXPECT_EQ(row.legacy != 0, c.legacy) << i;
		EXPECT_EQ(DocumentPatternTable[i].kind, c.kind) << i;
		EXPECT_EQ(std::string(DocumentPatternTable[i].pattern), std::string("*.") + c.extension);
	}
}

TEST(DocumentKinds, EveryKindByNumberAndByExtension)
{
	for (const KindCase& c : kKinds) {
		SCOPED_TRACE(c.kind);
		EXPECT_STREQ(DocumentKindName(c.kind).Buffer(), c.name);
		EXPECT_EQ(DocumentKindIsPackage(c.kind), c.package);
		EXPECT_EQ(DocumentKindIsJsonFormat(c.kind), c.json);
		EXPECT_EQ(DocumentKindIsLegacy(c.kind), c.legacy);
		EXPECT_STREQ(DocumentKindExtension(c.kind, false).Buffer(), c.extension);
		EXPECT_EQ(std::string(DocumentKindExtension(c.kind, true).Buffer()),
		    std::string(".") + c.extension);
		EXPECT_EQ(
		    std::string(DocumentKindPattern(c.kind).Buffer()), std::string("*.") + c.extension);
		EXPECT_EQ(DocumentKindForExtension(c.extension), c.extensionKind);

		const std::string path = std::string("/docs/My.Project.") + c.extension;
		EXPECT_EQ(DocumentKindForPath(path.c_str()), c.extensionKind);
		// The flags of an extension are those of the first row holding it.
		const KindCase* first = nullptr;
		for (const KindCase& k : kKinds) {
			if (k.kind == c.extensionKind)
				first = &k;
		}
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(ExtensionIsJsonFormat(path.c_str()), first->json);
		EXPECT_EQ(ExtensionIsLegacyFormat(path.c_str()), first->legacy);
		EXPECT_EQ(IsJsonFormatExtension(c.extension), first->json);
		EXPECT_EQ(IsLegacyFormatExtension(c.extension), first->legacy);
	}
}

TEST(DocumentKinds, UnknownKind)
{
	for (const int32_t kind : {200, 0, 8, 24, 44, 999, -1}) {
		EXPECT_STREQ(DocumentKindName(kind).Buffer(), "Unknown") << kind;
		EXPECT_FALSE(DocumentKindIsPackage(kind));
		EXPECT_FALSE(DocumentKindIsJsonFormat(kind));
		EXPECT_FALSE(DocumentKindIsLegacy(kind));
		EXPECT_TRUE(DocumentKindExtension(kind, true).IsEmpty());
		EXPECT_TRUE(DocumentKindPattern(kind).IsEmpty());
	}
	EXPECT_TRUE(IsMainDocumentKind(1));
	EXPECT_TRUE(IsMainDocumentKind(3));
	EXPECT_FALSE(IsMainDocumentKind(2));
	EXPECT_FALSE(IsMainDocumentKind(200));
}

TEST(DocumentKinds, KindForExtensionText)
{
	const struct {
		const char* text;
		int32_t kind;
	} cases[] = {
	    {"kovo", 1},
	    {"KOVO", 1},
	    {".kovo", 1},
	    {".KovoProj", 3},
	    {"Project.kovo", 200},
	    {"..kovo", 200},
	    {"", 200},
	    {nullptr, 200},
	    {"zlto", 20},
	    {"flecko", 40},
	    {"json", 1000},
	    {"png", 200},
	};
	for (const auto& c : cases)
		EXPECT_EQ(DocumentKindForExtension(c.text), c.kind) << (c.text ? c.text : "null");
	EXPECT_EQ(DocumentKindForPath("/docs/Project"), 200);
	EXPECT_EQ(DocumentKindForPath("/docs.kovo/Project"), 200);
	EXPECT_EQ(DocumentKindForPath("C:\\docs\\Project.KOVOX"), 2);
	EXPECT_STREQ(LowercaseExtension("/a/B.KovoStyle").Buffer(), "kovostyle");
}

TEST(DocumentKinds, PathTests)
{
	EXPECT_TRUE(IsStyleExtension("/a/b.KOVOSTYLE"));
	EXPECT_TRUE(IsStyleExtension("b.zeltostyle"));
	EXPECT_FALSE(IsStyleExtension("b.kovo"));
	EXPECT_TRUE(IsExportPath("/a/b.ZeltoExport"));
	EXPECT_TRUE(IsExportPath("b.kovoexport"));
	EXPECT_FALSE(IsExportPath("b.kovoaction"));
}

TEST(DocumentKinds, ExtensionReplacement)
{
	EXPECT_STREQ(PathWithDocumentExtension("/a/Project.KOVO", 1).Buffer(), "/a/Project.KOVO");
	EXPECT_STREQ(PathWithDocumentExtension("/a/Project.KOVO", 3).Buffer(), "/a/Project.kovoproj");
	EXPECT_STREQ(PathWithDocumentExtension("/a/Project.kovo", 200).Buffer(), "/a/Project.kovo");
	EXPECT_STREQ(PathWithDocumentExtension("/a/Project", 1).Buffer(), "/a/Project");
	// A dot in a folder's name is not the file's extension: the file stays in its folder.
	EXPECT_STREQ(PathWithDocumentExtension("/a.b/Project", 1).Buffer(), "/a.b/Project");
	EXPECT_STREQ(PathWithDocumentExtension("/a.b/Project.zelto", 1).Buffer(), "/a.b/Project.kovo");
	EXPECT_STREQ(ReplaceExtension("/a.b/.hidden", "kovo").Buffer(), "/a.b/.hidden");

	EXPECT_STREQ(ReplaceExtension("/a/Project", "kovo").Buffer(), "/a/Project");
	EXPECT_STREQ(ReplaceExtension(".kovo", "zelto").Buffer(), ".kovo");
	EXPECT_STREQ(ReplaceExtension("a.b.c", "d").Buffer(), "a.b.d");
	EXPECT_STREQ(ReplaceExtension("x.", "kovo").Buffer(), "x.kovo");
}

TEST(DocumentKinds, ExtensionTestsAreExact)
{
	for (const char* extension :
	    {"kovo", "kovox", "kovoproj", "zelto", "zeltox", "zeltoproj", "zlto"})
		EXPECT_TRUE(IsDocumentExtension(extension)) << extension;
	for (const char* extension : {"Kovo", "KOVO", "kovo ", "kovostyle", "", ".kovo"})
		EXPECT_FALSE(IsDocumentExtension(extension)) << extension;
	EXPECT_FALSE(IsDocumentExtension(nullptr));

	const struct {
		bool (*test)(const char*);
		std::initializer_list<const char*> yes;
		std::initializer_list<const char*> no;
	} tests[] = {
	    {IsZeltoExtension, {"zelto", "zeltox", "zeltoproj"}, {"zlto", "Zelto", "kovo"}},
	    {IsStridanExtension, {"stridan", "stridanx", "stridanproj", "brvx"}, {"Brvx", "flecko"}},
	    {IsFleckoExtension, {"flecko", "fleckox", "fleckoproj"}, {"brvx", "FLECKO"}},
	    {IsStyleKindExtension, {"kovostyle", "zeltostyle"}, {"kovo", "KovoStyle"}},
	    {IsExportExtension, {"kovoexport", "zeltoexport"}, {"kovoaction"}},
	    {IsActionExtension, {"kovoaction"}, {"kovoexport", "KOVOACTION"}},
	    {IsJsonFormatExtension, {"kovo", "json", "flecko"}, {"zlto", "brvx", "png", "JSON"}},
	    {IsLegacyFormatExtension, {"zlto", "brvx"}, {"flecko", "kovo", "ZLTO"}},
	};
	for (const auto& t : tests) {
		for (const char* e : t.yes)
			EXPECT_TRUE(t.test(e)) << e;
		for (const char* e : t.no)
			EXPECT_FALSE(t.test(e)) << e;
		EXPECT_FALSE(t.test(nullptr));
	}
}
