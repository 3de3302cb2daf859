#include "vd_guibase/shell/vd_stringtable.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/registry/vdp_registry.h"

namespace {

class StringTableTest : public ::testing::Test {
protected:
	// Writes the table as the Strings file of the code under the resources folder and loads it.
	bool LoadText(const std::string& text, const char* code = "EN")
	{
		WriteTables(fResources, text, code);
		return fTable.Load(VD_Path(), VD_Path(fResources.c_str()), code);
	}

	void WriteTables(const std::string& folder, const std::string& text, const char* code)
	{
		(void)VD_Path((folder + "/Strings").c_str()).CreateFolder(false, true);
		WriteTextFile(folder + "/Strings/Strings." + code + ".txt", text);
	}

	ScratchFolder fScratch;
	std::string fResources = fScratch / "Resources";
	std::string fCustom = fScratch / "Custom App Resources";
	VD_StringTable fTable;
};

TEST_F(StringTableTest, WithoutTableGivesDefaults)
{
	EXPECT_FALSE(fTable.IsLoaded());
	EXPECT_STREQ(fTable.Localize("/Strings/OK=OK"), "OK");
	EXPECT_STREQ(fTable.Localize("/Dialogs/X/Y=a=b"), "a=b");
	EXPECT_STREQ(fTable.Localize("/Strings/OK"), "");
	EXPECT_STREQ(fTable.Localize(nullptr), "");
	const char* path = "/Strings/OK";
	EXPECT_EQ(fTable.LookupString(path), path);
}

TEST_F(StringTableTest, TranslatesKnownKeysAndFallsBackOtherwise)
{
	ASSERT_TRUE(LoadText("/Strings/OK=Aceptar\n/Dialogs/Title=Titulo\n"));
	EXPECT_STREQ(fTable.Localize("/Strings/OK=OK"), "Aceptar");
	EXPECT_STREQ(fTable.Localize("/Dialogs/Title=Title"), "Titulo");
	EXPECT_STREQ(fTable.Localize("/Dialogs/X/Y=a=b"), "a=b");
	EXPECT_STREQ(fTable.Localize("/Strings/Cancel=Cancel"), "Cancel");
	// Without "=" the empty top-level name is looked up, never the path.
	EXPECT_STREQ(fTable.Localize("/Strings/OK"), "");
	EXPECT_STREQ(fTable.LookupString("/Strings/OK"), "Aceptar");
	const char* missing = "/Strings/Nope";
	EXPECT_EQ(fTable.LookupString(missing), missing);
	const char* missingLevel = "/Nope/OK";
	EXPECT_EQ(fTable.LookupString(missingLevel), missingLevel);
}

TEST_F(StringTableTest, TextBeforeFirstSlashIsIgnored)
{
	ASSERT_TRUE(LoadText("\xEF\xBB\xBF/Strings/OK=Bien\nx=y\nzz/Top=t\n"));
	// A byte-order mark before the first key does no harm.
	EXPECT_STREQ(fTable.Localize("/Strings/OK=OK"), "Bien");
	// A key without a slash is stored under the empty name, found by a key without "=".
	EXPECT_STREQ(fTable.Localize("/Strings/OK"), "y");
	EXPECT_STREQ(fTable.Localize("Strings/Top=d"), "t");
	EXPECT_STREQ(fTable.Localize("/Top=d"), "t");
}

TEST_F(StringTableTest, LinesAreTakenAsTheyStand)
{
	ASSERT_TRUE(LoadText("/Strings/OK = Bien\r\n/Strings/A=\n/Strings/B\r/Strings/C=x=y\r\n"
	                     "/Strings/D=one\n/Strings/D=two"));
	EXPECT_STREQ(fTable.Localize("/Strings/OK=OK"), "OK");
	EXPECT_STREQ(fTable.Localize("/Strings/OK =OK"), " Bien");
	EXPECT_STREQ(fTable.Localize("/Strings/A=a"), "a");
	EXPECT_STREQ(fTable.Localize("/Strings/B=b"), "b");
	EXPECT_STREQ(fTable.Localize("/Strings/C=c"), "x=y");
	// The later line wins; the last line needs no line end.
	EXPECT_STREQ(fTable.Localize("/Strings/D=d"), "two");
}

TEST_F(StringTableTest, EmptyElementsAreNames)
{
	ASSERT_TRUE(LoadText("/A//B=empty level\n/A/=empty entry\n"));
	EXPECT_STREQ(fTable.Localize("/A//B=d"), "empty level");
	EXPECT_STREQ(fTable.Localize("/A/=d"), "empty entry");
	EXPECT_STREQ(fTable.Localize("/A/B=d"), "d");
}

TEST_F(StringTableTest, KeyThatIsEntryAndLevel)
{
	ASSERT_TRUE(LoadText("/A/B/C=y\n/A/B=x\n"));
	EXPECT_STREQ(fTable.Localize("/A/B/C=d"), "y");
	EXPECT_STREQ(fTable.Localize("/A/B=d"), "x");

	ASSERT_TRUE(LoadText("/A/B=x\n/A/B/C=y\n"));
	EXPECT_STREQ(fTable.Localize("/A/B/C=d"), "y");
	EXPECT_STREQ(fTable.Localize("/A/B=d"), "msg");
}

TEST_F(StringTableTest, OverlongLineEndsTheReading)
{
	const std::string fits = "/S/L=" + std::string(VD_StringTable::kMaxLineBytes - 5, 'a');
	ASSERT_EQ(fits.size(), size_t(VD_StringTable::kMaxLineBytes));
	ASSERT_TRUE(LoadText("/S/A=1\n" + fits + "\n/S/B=2\n"));
	EXPECT_EQ(std::string(fTable.Localize("/S/L=d")), fits.substr(5));
	EXPECT_STREQ(fTable.Localize("/S/B=d"), "2");

	const std::string tooLong = fits + "a";
	ASSERT_TRUE(LoadText("/S/A=1\n" + tooLong + "\n/S/B=2\n"));
	EXPECT_TRUE(fTable.IsLoaded());
	EXPECT_STREQ(fTable.Localize("/S/A=d"), "1");
	EXPECT_STREQ(fTable.Localize("/S/L=d"), "d");
	EXPECT_STREQ(fTable.Localize("/S/B=d"), "d");
}

TEST_F(StringTableTest, RingReusesSlotAfter128Calls)
{
	const char* first = fTable.Localize("/X=first");
	EXPECT_STREQ(first, "first");
	for (int32_t i = 1; i < VD_StringTable::kRingSize - 1; i++)
		(void)fTable.Localize("/X=other");
	EXPECT_STREQ(first, "first");
	const char* again = fTable.Localize("/X=last");
	EXPECT_NE(again, first);
	EXPECT_EQ(fTable.Localize("/X=reused"), first);
	EXPECT_STREQ(first, "reused");
}

TEST_F(StringTableTest, CustomFolderComesFirstAndIsNotMerged)
{
	WriteTables(fResources, "/S/A=shipped\n/S/B=shipped\n", "FR");
	WriteTables(fCustom, "/S/A=custom\n", "FR");
	ASSERT_TRUE(fTable.Load(VD_Path(fCustom.c_str()), VD_Path(fResources.c_str()), "FR"));
	EXPECT_STREQ(fTable.Localize("/S/A=d"), "custom");
	EXPECT_STREQ(fTable.Localize("/S/B=d"), "d");

	// No custom file for the code: the shipped one.
	WriteTables(fResources, "/S/A=en\n", "EN");
	ASSERT_TRUE(fTable.Load(VD_Path(fCustom.c_str()), VD_Path(fResources.c_str()), ""));
	EXPECT_STREQ(fTable.Localize("/S/A=d"), "en");

	// The code is used as stored, letter case included.
	EXPECT_FALSE(fTable.Load(VD_Path(fCustom.c_str()), VD_Path(fResources.c_str()), "fr"));
	EXPECT_FALSE(fTable.IsLoaded());
	EXPECT_STREQ(fTable.Localize("/S/A=d"), "d");
}

TEST_F(StringTableTest, ByteSizeTextsFollowTheLastLoadedTable)
{
	ASSERT_TRUE(
	    LoadText("/Application/kbstring=Ko\n/Application/bytesformatwin=%Iu octets %s%n\n"));
	EXPECT_STREQ(KilobyteText().Buffer(), "Ko");
	EXPECT_STREQ(MegabyteText().Buffer(), "MB");
	EXPECT_STREQ(GigabyteText().Buffer(), "GB");
	// The text is not a format: only the count token changes.
	EXPECT_STREQ(ByteCountText(1234567).Buffer(), "1234567 octets %s%n");

	// A failed load keeps them.
	EXPECT_FALSE(fTable.Load(VD_Path(), VD_Path((fScratch / "none").c_str()), "EN"));
	EXPECT_STREQ(KilobyteText().Buffer(), "Ko");

	ASSERT_TRUE(LoadText("/Strings/OK=OK\n"));
	EXPECT_STREQ(ByteCountFormat().Buffer(), "%Iu bytes");
	EXPECT_STREQ(ByteCountText(7).Buffer(), "7 bytes");
}

class CurrentTableTest : public StringTableTest {
protected:
	void TearDown() override { SetCurrentStringTable(nullptr); }
};

TEST_F(CurrentTableTest, LocalizeUsesTheCurrentTable)
{
	EXPECT_STREQ(Localize("/Strings/OK=OK"), "OK");
	ASSERT_TRUE(LoadText("/Strings/OK=Aceptar\n/Strings/Locale=ES\n"));
	SetCurrentStringTable(&fTable);
	EXPECT_STREQ(Localize("/Strings/OK=OK"), "Aceptar");
	// Texts of the lower layers go through it too.
	EXPECT_STREQ(LocalizeText("/Strings/OK=OK"), "Aceptar");
	EXPECT_STREQ(GetUILocale(), "ES");
	EXPECT_STREQ(GetUILanguageName(), "Spanish");
	SetCurrentStringTable(nullptr);
	EXPECT_STREQ(Localize("/Strings/OK=OK"), "OK");
	EXPECT_STREQ(LocalizeText("/Strings/OK=OK"), "OK");
}

TEST_F(CurrentTableTest, LanguageNamesOfCodes)
{
	const struct {
		const char* code;
		const char* name;
	} cases[] = {
	    {"EN", "English"},
	    {"FR", "French"},
	    {"DE", "German"},
	    {"ES", "Spanish"},
	    {"JA", "Japanese"},
	    {"ZH_CN", "Chinese (Simplified)"},
	    {"ZH_HK", "Chinese (Traditional)"},
	    {"RU", "Russian"},
	    {"fr", "English"},
	    {"PT", "English"},
	};
	SetCurrentStringTable(&fTable);
	for (const auto& c : cases) {
		ASSERT_TRUE(LoadText(std::string("/Strings/Locale=") + c.code + "\n"));
		EXPECT_STREQ(GetUILanguageName(), c.name) << c.code;
	}
	// The table's own declaration counts, not the file's name.
	ASSERT_TRUE(LoadText("/Strings/Locale=DE\n", "fr"));
	EXPECT_STREQ(GetUILanguageName(), "German");
}

TEST(InstallerLanguageTest, CodesOfInstallerNames)
{
	const struct {
		const char* name;
		const char* code;
	} cases[] = {
	    {"english", "EN"},
	    {"german", "DE"},
	    {"french", "FR"},
	    {"spanish", "ES"},
	    {"chinese", "ZH_CN"},
	    {"chinese_traditional", "ZH_HK"},
	    {"japanese", "JA"},
	    {"russian", "RU"},
	    {"German", "EN"},
	    {"", "EN"},
	    {nullptr, "EN"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(LanguageCodeForInstallerName(c.name), c.code) << (c.name ? c.name : "null");
}

class InstallerRegistryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* old = std::getenv("XDG_CONFIG_HOME");
		fHadOld = old != nullptr;
		if (fHadOld)
			fOld = old;
		setenv("XDG_CONFIG_HOME", fScratch.Path().c_str(), 1);
	}
	void TearDown() override
	{
		if (fHadOld)
			setenv("XDG_CONFIG_HOME", fOld.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
	}
	void Store(const char* valueName, const std::u16string& text)
	{
		ASSERT_EQ(vdp::RegistrySetValue(vdp::RegistryRoot::LocalMachine, "SOFTWARE\\Vardel\\Kovo",
		              valueName, vdp::kRegString, text.c_str(), uint32_t((text.size() + 1) * 2)),
		    vdp::kRegOk);
	}

	ScratchFolder fScratch;
	bool fHadOld = false;
	std::string fOld;
};

TEST_F(InstallerRegistryTest, ReadsTheRecordedLanguage)
{
	EXPECT_STREQ(InstallerLanguageName("", "13.5.4").Buffer(), "english");
	// Nothing recorded: no name, and English.
	EXPECT_STREQ(InstallerLanguageName("Kovo", "13.5.4").Buffer(), "");
	EXPECT_STREQ(InstallerLanguageCode("Kovo", "13.5.4").Buffer(), "EN");

	Store("Installer Language 13.5.4", u"japanese");
	Store("Installer Language", u"french");
	EXPECT_STREQ(InstallerLanguageName("Kovo", "13.5.4").Buffer(), "japanese");
	EXPECT_STREQ(InstallerLanguageCode("Kovo", "13.5.4").Buffer(), "JA");
	EXPECT_STREQ(InstallerLanguageCode("Kovo", nullptr).Buffer(), "FR");
	EXPECT_STREQ(InstallerLanguageCode("Kovo", "12.0").Buffer(), "EN");
}

} // namespace

TEST(FormatWithTexts, TakesOnlyTheTextsItIsGiven)
{
	const struct {
		const char* format;
		std::initializer_list<const char*> texts;
		const char* result;
	} cases[] = {
	    {"Remove from %s?", {"50% done"}, "Remove from 50% done?"},
	    {"by %s on %s.", {"Kovo", "Monday"}, "by Kovo on Monday."},
	    {"%s and %s and %s", {"a", "b"}, "a and b and %s"},
	    {"100%% of %s", {"it"}, "100% of it"},
	    {"%d %x %n", {"unused"}, "%d %x %n"},
	    {"%s", {nullptr}, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.format);
		EXPECT_STREQ(FormatWithTexts(c.format, c.texts).Buffer(), c.result);
	}
}
