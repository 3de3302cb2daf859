#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

std::vector<std::string> Paths(const VD_PathList& list)
{
	std::vector<std::string> paths;
	for (int32_t i = 0; i < list.Count(); i++)
		paths.emplace_back(list.StringAt(i));
	return paths;
}

ExportSettingsEntry EntryStartingAt(int32_t startFrame)
{
	ExportSettings settings;
	settings.Reset();
	settings.startFrame = startFrame;
	return ExportSettingsEntry(settings);
}

class ExportSettingsStoreTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_exportstore_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fStorePath = fFolder + "/Kovo.exporter.settings";
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	std::string MakeFolder(const std::string& name)
	{
		const std::string path = fFolder + "/" + name;
		std::filesystem::create_directories(path);
		return path;
	}

	std::string MakeFile(const std::string& name, const std::string& text = "x")
	{
		const std::string path = fFolder + "/" + name;
		std::ofstream(path) << text;
		return path;
	}

	std::string StoreText() const
	{
		std::ifstream file(fStorePath);
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

	// The "path" members of the written "export_settings_list", in order.
	std::vector<std::string> WrittenEntryPaths() const
	{
		const std::string text = StoreText();
		VD_JSONReader reader;
		EXPECT_TRUE(reader.Parse(text.c_str(), text.size()));
		std::vector<std::string> paths;
		reader.ForEachInArray("export_settings_list", [&](int32_t) {
			VD_String path;
			reader.GetString("path", path);
			paths.emplace_back(path.Buffer());
			return true;
		});
		return paths;
	}

	std::string fFolder;
	std::string fStorePath;
};

TEST_F(ExportSettingsStoreTest, NewStoreHasFactoryDefaults)
{
	const ExportSettingsStore store(fStorePath.c_str());
	EXPECT_EQ(std::string(store.Path().Buffer()), fStorePath);
	EXPECT_FALSE(store.IsModified());
	EXPECT_EQ(store.ExportFolders().Count(), 0);
	EXPECT_EQ(store.ExportProfiles().Count(), 0);
	EXPECT_EQ(
	    std::string(store.DefaultOptions().outputFormat.Key().Buffer()), "Preset|MP4 (MPEG4-AAC)");
	EXPECT_EQ(store.DefaultOptions().animGIF_numColors, 256);
}

TEST_F(ExportSettingsStoreTest, RecentFoldersKeepTwentyNewestFirst)
{
	ExportSettingsStore store(fStorePath.c_str());
	for (int i = 1; i <= 20; i++)
		store.AddExportFolder(("/f" + std::to_string(i)).c_str());
	EXPECT_TRUE(store.IsModified());
	ASSERT_EQ(store.ExportFolders().Count(), 20);
	EXPECT_STREQ(store.ExportFolders().StringAt(0), "/f20");
	EXPECT_STREQ(store.ExportFolders().StringAt(19), "/f1");

	// A folder already listed moves to the front without a duplicate.
	store.AddExportFolder("/f5");
	ASSERT_EQ(store.ExportFolders().Count(), 20);
	EXPECT_STREQ(store.ExportFolders().StringAt(0), "/f5");
	EXPECT_EQ(store.ExportFolders().IndexOf("/f5"), 0);
	EXPECT_STREQ(store.ExportFolders().StringAt(1), "/f20");

	// The 21st distinct folder drops the oldest.
	store.AddExportFolder("/f21");
	ASSERT_EQ(store.ExportFolders().Count(), 20);
	EXPECT_STREQ(store.ExportFolders().StringAt(0), "/f21");
	EXPECT_EQ(store.ExportFolders().IndexOf("/f1"), -1);

	store.RemoveExportFolder("/f20");
	EXPECT_EQ(store.ExportFolders().Count(), 19);
	EXPECT_EQ(store.ExportFolders().IndexOf("/f20"), -1);
	store.RemoveExportFolder("/nowhere");
	EXPECT_EQ(store.ExportFolders().Count(), 19);
}

TEST_F(ExportSettingsStoreTest, RecentProfilesKeepTen)
{
	ExportSettingsStore store(fStorePath.c_str());
	for (int i = 1; i <= 12; i++)
		store.AddExportProfile(("/p" + std::to_string(i) + ".profile").c_str());
	EXPECT_EQ(Paths(store.ExportProfiles()),
	    (std::vector<std::string> {"/p12.profile", "/p11.profile", "/p10.profile", "/p9.profile",
	        "/p8.profile", "/p7.profile", "/p6.profile", "/p5.profile", "/p4.profile",
	        "/p3.profile"}));
	store.AddExportProfile("/p3.profile");
	EXPECT_EQ(store.ExportProfiles().Count(), 10);
	EXPECT_STREQ(store.ExportProfiles().StringAt(0), "/p3.profile");
	store.ClearExportProfiles();
	EXPECT_EQ(store.ExportProfiles().Count(), 0);
}

TEST_F(ExportSettingsStoreTest, ChangesMarkTheStoreAndWriteClearsTheMark)
{
	ExportSettingsStore store(fStorePath.c_str());
	store.Write();
	EXPECT_FALSE(std::filesystem::exists(fStorePath)) << "an unchanged store writes nothing";

	store.AddExportFolder(MakeFolder("out").c_str());
	EXPECT_TRUE(store.IsModified());
	store.Write();
	EXPECT_FALSE(store.IsModified());
	EXPECT_TRUE(std::filesystem::exists(fStorePath));
	EXPECT_FALSE(std::filesystem::exists(fStorePath + ".temp"));

	store.SetEntry("/doc.kovo", EntryStartingAt(1));
	EXPECT_TRUE(store.IsModified());
	store.Clear();
	EXPECT_FALSE(store.IsModified());
	EXPECT_EQ(store.FindEntry("/doc.kovo"), nullptr);
}

TEST_F(ExportSettingsStoreTest, FailedSaveKeepsTheChanges)
{
	const std::string unwritable = fFolder + "/missing/Kovo.exporter.settings";
	ExportSettingsStore store(unwritable.c_str());
	store.AddExportFolder("/somewhere");
	store.Write();
	EXPECT_TRUE(store.IsModified());

	ExportSettingsStore noPath("");
	noPath.AddExportFolder("/somewhere");
	noPath.Write();
	EXPECT_TRUE(noPath.IsModified());
}

TEST_F(ExportSettingsStoreTest, FileRoundTrip)
{
	const std::string out1 = MakeFolder("out1");
	const std::string out2 = MakeFolder("out2");
	const std::string profile = MakeFile("web.profile");
	const std::string document = MakeFile("scene.kovo");

	ExportSettingsStore store(fStorePath.c_str());
	store.AddExportFolder(out1.c_str());
	store.AddExportFolder(out2.c_str());
	store.AddExportProfile(profile.c_str());
	ExportSettings defaults;
	defaults.Reset();
	defaults.outputFormat = ExportFormat::ParseKey("Image|PNG");
	defaults.halfSize = true;
	store.SetDefaultOptions(defaults);
	ExportSettingsEntry entry = EntryStartingAt(7);
	entry.exportTime.Set("Wed Mar  4 05:06:07 2026");
	store.SetEntry(document.c_str(), entry);
	store.Write();

	// Members in their order, pretty-printed.
	const std::string text = StoreText();
	const size_t folders = text.find("\"export_folders\"");
	const size_t profiles = text.find("\"export_profiles\"");
	const size_t defaultOptions = text.find("\"default_options\"");
	const size_t list = text.find("\"export_settings_list\"");
	ASSERT_NE(folders, std::string::npos);
	EXPECT_LT(folders, profiles);
	EXPECT_LT(profiles, defaultOptions);
	EXPECT_LT(defaultOptions, list);
	EXPECT_NE(list, std::string::npos);
	EXPECT_NE(text.find('\n'), std::string::npos);
	EXPECT_NE(text.find("\"export_time\": \"Wed Mar  4 05:06:07 2026\""), std::string::npos)
	    << text;

	ExportSettingsStore loaded(fStorePath.c_str());
	EXPECT_TRUE(loaded.Read());
	EXPECT_FALSE(loaded.IsModified());
	EXPECT_EQ(Paths(loaded.ExportFolders()), (std::vector<std::string> {out2, out1}));
	EXPECT_EQ(Paths(loaded.ExportProfiles()), (std::vector<std::string> {profile}));
	EXPECT_EQ(std::string(loaded.DefaultOptions().outputFormat.Key().Buffer()), "Image|PNG");
	EXPECT_TRUE(loaded.DefaultOptions().halfSize);
	const ExportSettingsEntry* found = loaded.FindEntry(document.c_str());
	ASSERT_NE(found, nullptr);
	EXPECT_TRUE(found->valid);
	EXPECT_EQ(found->settings.startFrame, 7);
	EXPECT_EQ(std::string(found->exportTime.Buffer()), "Wed Mar  4 05:06:07 2026");

	// Reading again gives the same lists, without doubles.
	EXPECT_TRUE(loaded.Read());
	EXPECT_EQ(Paths(loaded.ExportFolders()), (std::vector<std::string> {out2, out1}));
	EXPECT_EQ(Paths(loaded.ExportProfiles()), (std::vector<std::string> {profile}));
}

TEST_F(ExportSettingsStoreTest, DeletedFoldersAndProfilesAreDropped)
{
	const std::string kept = MakeFolder("kept");
	const std::string gone = MakeFolder("gone");
	const std::string keptProfile = MakeFile("kept.profile");
	const std::string goneProfile = MakeFile("gone.profile");
	const std::string folderProfile = MakeFolder("folder.profile");

	ExportSettingsStore store(fStorePath.c_str());
	store.AddExportFolder(kept.c_str());
	store.AddExportFolder(gone.c_str());
	store.AddExportProfile(keptProfile.c_str());
	store.AddExportProfile(goneProfile.c_str());
	store.AddExportProfile(folderProfile.c_str());
	store.Write();
	std::filesystem::remove(gone);
	std::filesystem::remove(goneProfile);

	ExportSettingsStore loaded(fStorePath.c_str());
	EXPECT_TRUE(loaded.Read());
	EXPECT_EQ(Paths(loaded.ExportFolders()), (std::vector<std::string> {kept}));
	EXPECT_EQ(Paths(loaded.ExportProfiles()), (std::vector<std::string> {keptProfile}));
}

TEST_F(ExportSettingsStoreTest, EntriesOfDeletedDocumentsAreNotWritten)
{
	const std::string kept = MakeFile("kept.kovo");
	const std::string deleted = MakeFile("deleted.kovo");
	ExportSettingsStore store(fStorePath.c_str());
	store.SetEntry(deleted.c_str(), EntryStartingAt(1));
	store.SetEntry(kept.c_str(), EntryStartingAt(2));
	std::filesystem::remove(deleted);
	store.Write();
	EXPECT_EQ(WrittenEntryPaths(), (std::vector<std::string> {kept}));
	// Still in memory until the store is cleared or read again.
	ASSERT_NE(store.FindEntry(deleted.c_str()), nullptr);
	EXPECT_EQ(store.FindEntry(deleted.c_str())->settings.startFrame, 1);
	EXPECT_TRUE(store.Read());
	EXPECT_EQ(store.FindEntry(deleted.c_str()), nullptr);
	EXPECT_NE(store.FindEntry(kept.c_str()), nullptr);
}

TEST_F(ExportSettingsStoreTest, SetEntryReplacesAndMovesToTheEnd)
{
	const std::string a = MakeFile("a.kovo");
	const std::string b = MakeFile("b.kovo");
	const std::string c = MakeFile("c.kovo");
	ExportSettingsStore store(fStorePath.c_str());
	store.SetEntry(a.c_str(), EntryStartingAt(1));
	store.SetEntry(b.c_str(), EntryStartingAt(2));
	store.SetEntry(c.c_str(), EntryStartingAt(3));
	store.SetEntry(a.c_str(), EntryStartingAt(4));
	EXPECT_EQ(store.FindEntry(a.c_str())->settings.startFrame, 4);
	// Storing the stored entry again is safe.
	store.SetEntry(b.c_str(), *store.FindEntry(b.c_str()));
	EXPECT_EQ(store.FindEntry(b.c_str())->settings.startFrame, 2);
	store.Write();
	EXPECT_EQ(WrittenEntryPaths(), (std::vector<std::string> {c, a, b}));

	store.RemoveEntry(c.c_str());
	EXPECT_EQ(store.FindEntry(c.c_str()), nullptr);
	EXPECT_TRUE(store.IsModified());
	store.Write();
	EXPECT_EQ(WrittenEntryPaths(), (std::vector<std::string> {a, b}));
}

TEST_F(ExportSettingsStoreTest, HandWrittenFiles)
{
	const std::string document = MakeFile("doc.kovo");
	const std::string folder = MakeFolder("out");
	const std::string profile = MakeFile("p.profile");

	struct Case {
		const char* name;
		std::string text;
		std::vector<std::string> folders;
		std::vector<std::string> profiles;
		int32_t startFrame; // of the document's entry; -1 for none
	};
	const std::string entry = "{\"path\":\"" + document + "\",\"export_settings\":{"
	    + "\"renderMutedChannels\":true,\"startFrame\":";
	const std::vector<Case> cases = {
	    {"the later of two entries wins",
	        "{\"export_settings_list\":[" + entry + "1}}," + entry + "2}}]}", {}, {}, 2},
	    {"an element without settings is dropped",
	        "{\"export_settings_list\":[" + entry + "1}},{\"path\":\"" + document + "\"}]}", {}, {},
	        1},
	    {"a faulty entry ends the reading",
	        "{\"export_folders\":[\"" + folder + "\"],\"export_settings_list\":[" + entry
	            + "1}},{\"path\":\"/x\",\"export_settings\":{}},\"late\"]}",
	        {folder}, {}, 1},
	    {"a folder that is not a string ends the reading",
	        "{\"export_folders\":[3,\"" + folder + "\"],\"export_profiles\":[\"" + profile + "\"]}",
	        {}, {}, -1},
	    {"a profile that is not a string is skipped",
	        "{\"export_folders\":[\"" + folder + "\",\"" + folder + "\"],\"export_profiles\":[3,\""
	            + profile + "\"]}",
	        {folder}, {profile}, -1},
	    {"paths written with backslashes",
	        "{\"export_folders\":[\"" + std::string(folder).replace(folder.rfind('/'), 1, "\\\\")
	            + "\"]}",
	        {folder}, {}, -1},
	    {"not JSON", "{\"export_folders\":[", {}, {}, -1},
	    {"not an object", "[1,2]", {}, {}, -1},
	    {"an empty object", "{}", {}, {}, -1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		MakeFile("Kovo.exporter.settings", c.text);
		ExportSettingsStore store(fStorePath.c_str());
		EXPECT_TRUE(store.Read());
		EXPECT_FALSE(store.IsModified());
		EXPECT_EQ(Paths(store.ExportFolders()), c.folders);
		EXPECT_EQ(Paths(store.ExportProfiles()), c.profiles);
		const ExportSettingsEntry* found = store.FindEntry(document.c_str());
		if (c.startFrame < 0) {
			EXPECT_EQ(found, nullptr);
		} else {
			ASSERT_NE(found, nullptr);
			EXPECT_EQ(found->settings.startFrame, c.startFrame);
		}
	}
}

TEST_F(ExportSettingsStoreTest, ReadWithoutAFile)
{
	ExportSettingsStore store(fStorePath.c_str());
	store.AddExportFolder("/a");
	store.AddExportProfile("/p.profile");
	store.SetEntry("/doc.kovo", EntryStartingAt(1));
	EXPECT_FALSE(store.Read());
	// Read clears first; the profiles are kept.
	EXPECT_EQ(store.ExportFolders().Count(), 0);
	EXPECT_EQ(store.FindEntry("/doc.kovo"), nullptr);
	EXPECT_EQ(Paths(store.ExportProfiles()), (std::vector<std::string> {"/p.profile"}));
	EXPECT_FALSE(store.IsModified());

	ExportSettingsStore folderStore(fFolder.c_str());
	EXPECT_FALSE(folderStore.Read());
	ExportSettingsStore noPath("");
	EXPECT_FALSE(noPath.Read());
}

TEST_F(ExportSettingsStoreTest, ProfilesReadAfterTheOnesInMemoryUpToTen)
{
	std::string list;
	for (int i = 0; i < 12; i++) {
		std::string name = std::to_string(i);
		name.insert(0, 1, 'p');
		const std::string profile = MakeFile(name + ".profile");
		if (i > 0)
			list += ',';
		list += '"';
		list += profile;
		list += '"';
	}
	MakeFile("Kovo.exporter.settings", "{\"export_profiles\":[" + list + "]}");
	ExportSettingsStore store(fStorePath.c_str());
	store.AddExportProfile("/earlier.profile");
	EXPECT_TRUE(store.Read());
	ASSERT_EQ(store.ExportProfiles().Count(), 10);
	EXPECT_STREQ(store.ExportProfiles().StringAt(0), "/earlier.profile");
	EXPECT_EQ(std::string(store.ExportProfiles().StringAt(1)), fFolder + "/p0.profile");
}

// Counts the notifications of one code.
class CountingHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == kExporterDefaultOptionsChanged)
			fCount++;
	}

	int fCount = 0;
};

TEST_F(ExportSettingsStoreTest, SetDefaultOptionsDropsPathRangeAndPointersAndNotifies)
{
	RecordMainThread();
	CountingHandler handler;
	VD_NotificationCenter::Get()->AddObserver(&handler, kExporterDefaultOptionsChanged);

	ExportSettingsStore store(fStorePath.c_str());
	ExportSettings settings;
	settings.Reset();
	settings.savePath.Set("/out/shot.mp4");
	settings.startFrame = 3;
	settings.endFrame = 40;
	settings.masterStartFrame = 3;
	settings.frameInc = 2;
	settings.quality = 5;
	int dummy = 0;
	settings.document = reinterpret_cast<KovoDoc*>(&dummy);
	settings.targetImage = reinterpret_cast<VD_BaseImage*>(&dummy);
	store.SetDefaultOptions(settings);

	const ExportSettings& defaults = store.DefaultOptions();
	EXPECT_TRUE(defaults.savePath.IsEmpty());
	EXPECT_EQ(defaults.startFrame, 0);
	EXPECT_EQ(defaults.endFrame, 0);
	EXPECT_EQ(defaults.masterStartFrame, 0);
	EXPECT_EQ(defaults.frameInc, 2);
	EXPECT_EQ(defaults.quality, 5);
	EXPECT_EQ(defaults.document, nullptr);
	EXPECT_EQ(defaults.targetImage, nullptr);
	EXPECT_TRUE(store.IsModified());
	EXPECT_EQ(handler.fCount, 1);

	VD_NotificationCenter::Get()->RemoveObserver(&handler);
}

} // namespace
