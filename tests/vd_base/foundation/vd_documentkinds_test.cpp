#include "vd_base/foundation/vd_documentkinds.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_string.h"

TEST(DocumentKinds, ExtensionByKind)
{
	EXPECT_STREQ(DocumentKindExtension(5, false).Buffer(), "kovoexport");
	EXPECT_STREQ(DocumentKindExtension(5, true).Buffer(), ".kovoexport");
	EXPECT_STREQ(DocumentKindExtension(14, false).Buffer(), "zeltoexport");
	EXPECT_TRUE(DocumentKindExtension(200, true).IsEmpty());
	EXPECT_TRUE(DocumentKindExtension(-1, false).IsEmpty());
}

TEST(DocumentKinds, ExtensionTestsAreExact)
{
	for (const char* extension :
	    {"kovo", "kovox", "kovoproj", "zelto", "zeltox", "zeltoproj", "zlto"})
		EXPECT_TRUE(IsDocumentExtension(extension)) << extension;
	for (const char* extension : {"KOVO", "kovo ", "kovostyle", "", ".kovo"})
		EXPECT_FALSE(IsDocumentExtension(extension)) << extension;
	EXPECT_FALSE(IsDocumentExtension(nullptr));

	for (const char* extension : {"flecko", "fleckox", "fleckoproj"})
		EXPECT_TRUE(IsFleckoExtension(extension)) << extension;
	EXPECT_FALSE(IsFleckoExtension("brvx"));
	EXPECT_FALSE(IsFleckoExtension(nullptr));

	for (const char* extension : {"stridan", "stridanx", "stridanproj", "brvx"})
		EXPECT_TRUE(IsStridanExtension(extension)) << extension;
	EXPECT_FALSE(IsStridanExtension("Brvx"));
	EXPECT_FALSE(IsStridanExtension(nullptr));
}
