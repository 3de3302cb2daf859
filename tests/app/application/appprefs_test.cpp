#include "application/appprefs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "archive/vdziparchive.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/secrets/vdp_secrets.h"
#include "support/fifo_watch.h"

namespace {

// A secret store kept in memory, available or not as the test asks.
class AppPrefsMemorySecrets : public vdp::SecretStore {
public:
	bool IsAvailable() override { return available; }
	bool Store(const char* application, const char* key, const std::string& secret) override
	{
		if (!available)
			return false;
		secrets[std::string(application) + "/" + key] = secret;
		return true;
	}
	bool Lookup(const char* application, const char* key, std::string& secret) override
	{
		auto it = secrets.find(std::string(application) + "/" + key);
		if (!available || it == secrets.end())
			return false;
		secret = it->second;
		return true;
	}
	bool Clear(const char* application, const char* key) override
	{
		secrets.erase(std::string(application) + "/" + key);
		return available;
	}

	bool available = true;
	std::map<std::string, std::string> secrets;
};

class AppPrefsTest : public ::testing::Test {
protected:
	AppPrefsTest()
	{
		vdp::SetSecretStore(&fSecrets);
		SetCredentialStoreUse(true);
		SetDefaultPrefs();
	}
	~AppPrefsTest() override
	{
		// The process-wide values go back to what the other tests expect.
		SetDefaultPrefs();
		FreePrefs();
		KovoModelState& state = KovoModelState::Instance();
		state.ApplyPreferenceDefaults();
		// The two model values whose preference default differs from a fresh start.
		state.saveOnionSkins = false;
		state.autoScaleVectorImport = false;
		vdp::SetSecretStore(nullptr);
	}

	static std::string Text(const VD_Message& prefs, const char* key)
	{
		return prefs.GetString(key).Buffer();
	}

	AppPrefsMemorySecrets fSecrets;
};

// The limit on what one package member may inflate to comes from its preference, 256 MiB by
// default.
TEST_F(AppPrefsTest, ThePackageMemberLimitFollowsItsPreference)
{
	SetDefaultPrefs();
	EXPECT_EQ(ZipItemBudget(), int64_t(256) << 20);
	VD_Message prefs;
	prefs.Set("MaxPackageMemberMB", "64");
	ReadPrefs(prefs);
	EXPECT_EQ(ZipItemBudget(), int64_t(64) << 20);
	VD_Message written;
	WritePrefs(written);
	EXPECT_EQ(Text(written, "MaxPackageMemberMB"), "64");
	SetZipItemBudget(kDefaultZipItemBudget);
}

TEST_F(AppPrefsTest, TheTableHoldsEveryKeyOnce)
{
	EXPECT_EQ(AppPreferenceKeyCount(), 161);
	std::set<std::string> keys;
	for (int32_t i = 0; i < AppPreferenceKeyCount(); i++)
		EXPECT_TRUE(keys.insert(AppPreferenceKey(i)).second) << AppPreferenceKey(i);
	EXPECT_EQ(AppPreferenceKey(-1), nullptr);
	EXPECT_EQ(AppPreferenceKey(AppPreferenceKeyCount()), nullptr);
}

TEST_F(AppPrefsTest, ReadingConvertsAsTheKeysAsk)
{
	TempFolder folder;
	const std::string movie = folder.Write("movie.mp4", "x");
	const std::string longText(1500, 'a');
	KovoModelState& state = KovoModelState::Instance();
	const struct {
		const char* name;
		std::map<std::string, std::string> file;
		std::function<void()> check;
	} cases[] = {
	    {"first run: defaults, quality bit 4 forced",
	        {},
	        [&] {
		        EXPECT_EQ(state.displayQualityFlags, 3710u);
		        EXPECT_EQ(AppPrefs().documentFileFormat, 1);
		        EXPECT_TRUE(AppPrefs().invertWheelZoom);
		        EXPECT_EQ(state.projWidth, 1280);
		        EXPECT_STREQ(AppPrefs().startupFile.Buffer(), "Startup");
	        }},
	    {"colour channels clamped",
	        {{"KovoColSel", "300 -5 10 255"}},
	        [&] {
		        const uint8_t expected[4] = {255, 0, 10, 255};
		        EXPECT_EQ(std::memcmp(state.selectionColor, expected, 4), 0);
	        }},
	    {"a colour short of four numbers is kept",
	        {{"KovoColFill", "1 2 3"}},
	        [&] { EXPECT_EQ(state.fillCol.r, 255); }},
	    {"QualityFlags 0", {{"QualityFlags", "0"}},
	        [&] { EXPECT_EQ(state.displayQualityFlags, 542u); }},
	    {"QualityFlags bits 0 and 12", {{"QualityFlags", "4097"}},
	        [&] { EXPECT_EQ(state.displayQualityFlags, 542u); }},
	    {"inserted text cut to 1,024 bytes", {{"InsertTextText", longText}},
	        [&] { EXPECT_EQ(state.insertText.Text.Length(), 1024); }},
	    {"ExportID above 100,000", {{"ExportID", "200000"}},
	        [&] { EXPECT_EQ(AppPrefs().exportID, 0); }},
	    {"ExportID kept", {{"ExportID", "99"}}, [&] { EXPECT_EQ(AppPrefs().exportID, 99); }},
	    {"a format that is no number", {{"KovoDocumentFileFormat", "zip"}},
	        [&] { EXPECT_EQ(AppPrefs().documentFileFormat, 1); }},
	    {"a format", {{"KovoDocumentFileFormat", "3"}},
	        [&] { EXPECT_EQ(AppPrefs().documentFileFormat, 3); }},
	    {"an integer that is no number is kept", {{"ProjWidth", "wide"}},
	        [&] { EXPECT_EQ(state.projWidth, 1280); }},
	    {"InvertWheelZoom always on", {{"InvertWheelZoom", "FALSE"}},
	        [&] { EXPECT_TRUE(AppPrefs().invertWheelZoom); }},
	    {"a flag in mixed case", {{"AutoSave", "FALSE"}, {"GapFilling", "tRuE"}},
	        [&] {
		        EXPECT_FALSE(AppPrefs().autoSave);
		        EXPECT_TRUE(state.gapFilling);
	        }},
	    {"1 and yes read as false", {{"ZoomBox", "1"}, {"SMPTE", "yes"}},
	        [&] {
		        EXPECT_FALSE(state.zoomBox);
		        EXPECT_FALSE(state.useSMPTE);
	        }},
	    {"a deleted movie is forgotten", {{"PreviousExportedMovie", folder.File("gone.mp4")}},
	        [&] { EXPECT_TRUE(AppPrefs().previousExportedMovie.IsEmpty()); }},
	    {"an existing movie is kept", {{"PreviousExportedMovie", movie}},
	        [&] { EXPECT_STREQ(AppPrefs().previousExportedMovie.Buffer(), movie.c_str()); }},
	    {"reals", {{"ProjFPS", "30.5"}, {"KovoLineWidth", "x"}},
	        [&] {
		        EXPECT_FLOAT_EQ(state.projFps, 30.5f);
		        EXPECT_FLOAT_EQ(state.kovoLineWidth, 4.0f / 720.0f);
	        }},
	    {"texts unchanged", {{"KeyBindingsFileName", "Mine.json"}},
	        [&] { EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Mine.json"); }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		SetDefaultPrefs();
		VD_Message prefs;
		for (const auto& [key, value] : c.file)
			prefs.Set(key.c_str(), value.c_str());
		ReadPrefs(prefs);
		c.check();
	}
}

// A FIFO where the last exported movie was is forgotten without being opened: the open would
// hold the program's start until a writer came.
TEST_F(AppPrefsTest, AFifoInThePreviousMoviesPlaceIsForgottenUnopened)
{
	TempFolder folder;
	const std::string fifo = folder.File("movie.mp4");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	SetDefaultPrefs();
	VD_Message prefs;
	prefs.Set("PreviousExportedMovie", fifo.c_str());
	EXPECT_FALSE(FifoReaderWaits(fifo, [&] { ReadPrefs(prefs); }));
	EXPECT_TRUE(AppPrefs().previousExportedMovie.IsEmpty());
}

TEST_F(AppPrefsTest, WritingGivesTheTextForms)
{
	VD_Message prefs;
	prefs.Set("publishingPortalURL", "https://earlier.example");
	prefs.Set("EnableDebugMenu", "TRUE");
	WritePrefs(prefs);
	EXPECT_EQ(Text(prefs, "ProjFPS"), "24.000000");
	EXPECT_EQ(Text(prefs, "KovoLineWidth"), "0.005556");
	EXPECT_EQ(Text(prefs, "ProjDofBlur"), "0.016667");
	EXPECT_EQ(Text(prefs, "DefaultOpacity"), "0.100000");
	EXPECT_EQ(Text(prefs, "KovoColLine"), "0 0 0 255");
	EXPECT_EQ(Text(prefs, "QualityFlags"), "3694");
	EXPECT_EQ(Text(prefs, "AutoSave"), "TRUE");
	EXPECT_EQ(Text(prefs, "UseMannexLibrary"), "TRUE");
	EXPECT_EQ(Text(prefs, "PreferredExportFormat"), "Preset|MP4 (MPEG4-AAC)");
	EXPECT_FALSE(prefs.HasKey("PackrelServer"));
	// An empty address and a clear flag leave what the file held.
	EXPECT_EQ(Text(prefs, "publishingPortalURL"), "https://earlier.example");
	EXPECT_EQ(Text(prefs, "EnableDebugMenu"), "TRUE");
	// One of the start-up words comes with an empty access record.
	EXPECT_EQ(Text(prefs, "StartupFile"), "Startup");
	EXPECT_TRUE(prefs.HasKey("StartupFile_sec"));

	VD_Message withPath;
	withPath.Set("StartupFile_sec", "grant");
	AppPrefs().startupFile.Set("/home/me/scene.kovo");
	WritePrefs(withPath);
	EXPECT_EQ(Text(withPath, "StartupFile"), "/home/me/scene.kovo");
	EXPECT_EQ(Text(withPath, "StartupFile_sec"), "grant");
}

TEST_F(AppPrefsTest, WrittenValuesReadBackAsTheyWere)
{
	KovoModelState& state = KovoModelState::Instance();
	state.projWidth = 640;
	state.fillCol = {1, 2, 3, 4};
	AppPrefs().autoUpdateToolList = true;
	AppPrefs().keyBindingsFileName.Set("Set.json");
	AppPrefs().maxTimelineLayers = 42;
	VD_Message prefs;
	WritePrefs(prefs);
	SetDefaultPrefs();
	ReadPrefs(prefs);
	EXPECT_EQ(state.projWidth, 640);
	EXPECT_EQ(state.fillCol.b, 3);
	EXPECT_TRUE(AppPrefs().autoUpdateToolList);
	EXPECT_STREQ(AppPrefs().keyBindingsFileName.Buffer(), "Set.json");
	EXPECT_EQ(AppPrefs().maxTimelineLayers, 42);
}

TEST(AppPrefsCredentials, EveryByteRoundTrips)
{
	std::string all;
	for (int c = 0; c < 256; c++)
		all.push_back(static_cast<char>(c));
	VD_String text;
	text.AppendBytes(all.data(), static_cast<int32_t>(all.size()));
	VD_String encoded(text);
	EncodeCredential(encoded);
	EXPECT_EQ(encoded.Length(), 256);
	EXPECT_NE(std::string(encoded.Buffer(), 256), all);
	VD_String back(encoded);
	DecodeCredential(back);
	EXPECT_EQ(std::string(back.Buffer(), 256), all);
	VD_String reverse(text);
	DecodeCredential(reverse);
	EncodeCredential(reverse);
	EXPECT_EQ(std::string(reverse.Buffer(), 256), all);
	for (int c = 0; c < 256; c++) {
		const bool printable = c >= 33 && c <= 126;
		EXPECT_EQ(encoded.Buffer()[c] == static_cast<char>(c), !printable) << c;
	}
}

TEST(AppPrefsCredentials, EdgeCases)
{
	VD_String empty;
	EncodeCredential(empty);
	EXPECT_EQ(empty.Length(), 0);
	// Controls and UTF-8 letters stay as they are.
	VD_String outside("\t\xC3\xA9\n");
	EncodeCredential(outside);
	EXPECT_STREQ(outside.Buffer(), "\t\xC3\xA9\n");
	// The top of the range wraps to the bottom and back.
	VD_String high("~");
	EncodeCredential(high);
	EXPECT_LT(static_cast<unsigned char>(high.Buffer()[0]), '~');
	DecodeCredential(high);
	EXPECT_STREQ(high.Buffer(), "~");
}

TEST_F(AppPrefsTest, PasswordsGoToTheSecretStoreNeverTheFile)
{
	AppPrefs().ytu.Set("me@example.com");
	AppPrefs().ytp.Set("s3cret!");
	AppPrefs().pkp.Set("other");
	VD_Message prefs;
	// A password an older version left in the file goes from it.
	prefs.Set("PKP", "old");
	WritePrefs(prefs);
	EXPECT_FALSE(prefs.HasKey("YTP"));
	EXPECT_FALSE(prefs.HasKey("PKP"));
	EXPECT_EQ(fSecrets.secrets["Kovo Vantor/YTP"], "s3cret!");
	EXPECT_EQ(fSecrets.secrets["Kovo Vantor/PKP"], "other");
	// The user name is stored transformed, and the memory copy stays plain.
	ASSERT_TRUE(prefs.HasKey("YTU"));
	EXPECT_NE(Text(prefs, "YTU"), "me@example.com");
	EXPECT_STREQ(AppPrefs().ytu.Buffer(), "me@example.com");

	SetDefaultPrefs();
	AppPrefs().ytp.Set("");
	ReadPrefs(prefs);
	EXPECT_STREQ(AppPrefs().ytu.Buffer(), "me@example.com");
	EXPECT_STREQ(AppPrefs().ytp.Buffer(), "s3cret!");
}

TEST_F(AppPrefsTest, OnlyAChangedPasswordIsStoredAgainAndRunsWithoutSavingNeverAsk)
{
	AppPrefs().ytp.Set("one");
	VD_Message prefs;
	WritePrefs(prefs);
	fSecrets.secrets.clear();
	WritePrefs(prefs);
	EXPECT_TRUE(fSecrets.secrets.empty());
	AppPrefs().ytp.Set("two");
	WritePrefs(prefs);
	EXPECT_EQ(fSecrets.secrets["Kovo Vantor/YTP"], "two");

	SetCredentialStoreUse(false);
	fSecrets.secrets.clear();
	AppPrefs().ytp.Set("three");
	WritePrefs(prefs);
	EXPECT_TRUE(fSecrets.secrets.empty());
	fSecrets.secrets["Kovo Vantor/PKP"] = "kept";
	AppPrefs().pkp.Set("");
	ReadPrefs(prefs);
	EXPECT_STREQ(AppPrefs().pkp.Buffer(), "");
	SetCredentialStoreUse(true);
}

TEST_F(AppPrefsTest, OldTransformedPasswordsStillRead)
{
	VD_String stored("pa55 word");
	EncodeCredential(stored);
	VD_Message prefs;
	prefs.Set("YTP", stored.Buffer());
	ReadPrefs(prefs);
	EXPECT_STREQ(AppPrefs().ytp.Buffer(), "pa55 word");
}

TEST_F(AppPrefsTest, WithoutASecretServicePasswordsAreNotKept)
{
	fSecrets.available = false;
	AppPrefs().ytp.Set("s3cret!");
	VD_Message prefs;
	WritePrefs(prefs);
	EXPECT_FALSE(prefs.HasKey("YTP"));
	EXPECT_TRUE(fSecrets.secrets.empty());
	const std::string text = [&] {
		VD_String all;
		for (int32_t i = 0; i < prefs.CountKeys(); i++) {
			all.Append(prefs.GetKeyName(i));
			all.Append("=");
			all.Append(prefs.GetString(prefs.GetKeyName(i)));
			all.Append("\n");
		}
		return std::string(all.Buffer());
	}();
	EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

} // namespace
