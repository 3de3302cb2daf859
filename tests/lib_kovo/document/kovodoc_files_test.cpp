#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/vdziparchive.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/fs/vdp_savesinprogress.h"
#include "lib_kovo/docfile_test_util.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

void WriteWhole(const std::string& path, const std::string& text)
{
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file << text;
}

// Replaces the first occurrence, failing the test when it is not there.
std::string FilesReplaced(std::string text, const std::string& from, const std::string& to)
{
	const size_t at = text.find(from);
	EXPECT_NE(at, std::string::npos) << from;
	if (at != std::string::npos)
		text.replace(at, from.size(), to);
	return text;
}

// A package member's bytes; empty when the package or the member is missing.
std::string Member(const std::string& package, const char* name)
{
	VDZipArchive archive;
	if (!archive.Open(package.c_str()))
		return {};
	const archive_item* item = archive.FindItem(name);
	if (item == nullptr)
		return {};
	const VDZipItemData data = archive.ExtractItem(item);
	std::string bytes(data.fData != nullptr ? data.fData : "", static_cast<size_t>(data.fSize));
	delete[] data.fData;
	return bytes;
}

bool HasUnzip()
{
	return std::system("command -v unzip >/dev/null 2>&1") == 0;
}

struct FilesLoadResult {
	std::unique_ptr<KovoDoc> document;
	bool loaded = false;
	int32_t code = 0;
	std::string domain;
	std::string message;
};

FilesLoadResult Load(const std::string& path, bool acceptNewer = false)
{
	FilesLoadResult result;
	result.document = std::make_unique<KovoDoc>();
	VD_Error* error = nullptr;
	result.loaded = result.document->LoadFromFile(path.c_str(), true, acceptNewer, &error);
	if (error != nullptr) {
		result.code = error->fCode;
		result.domain = error->fDomain->Buffer();
		result.message = error->fMessage->Buffer();
		DeleteOwnedError(error);
	}
	return result;
}

// The sample document with fixed dates and a soundtrack beside its files, in a fresh folder
// that is removed afterwards.
class KovoDocFilesTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp")
		    + "/kovo-docfiles-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		KovoModelState::Instance().saveOnionSkins = false;
		KovoModelState::Instance().documentThumbnailSize = 128;
		AddSampleContent(fDocument);
		fDocument.SetShape(640, 360);
		fDocument.SetSoundtrackPath(Path("audio/music.wav").c_str());
		fDocument.SetCreatedDate("Mon Jan  5 10:00:00 2026");
		fDocument.SetModifiedDate("Tue Jan  6 11:00:00 2026");
		fDocument.ClearDirty();
	}

	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(fFolder, ignored);
		KovoModelState::Instance().documentThumbnailSize = 512;
	}

	std::string Path(const char* name) const { return fFolder + "/" + name; }

	// The names in the folder, sorted.
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (const auto& entry : fs::directory_iterator(fFolder))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	std::unique_ptr<VD_BaseImage> Image(int32_t width, int32_t height) const
	{
		auto image = std::make_unique<VD_BaseImage>();
		EXPECT_EQ(image->Allocate(width, height, 32), 0);
		image->Fill(rgb_color {200, 40, 40, 255});
		return image;
	}

	std::string fFolder;
	KovoDoc fDocument;
};

} // namespace

TEST_F(KovoDocFilesTest, PackageNames)
{
	EXPECT_STREQ(fDocument.PackageName(KovoDoc::kPackageUnused), "");
	EXPECT_STREQ(fDocument.PackageName(KovoDoc::kPackageProjectName), "Project");
	EXPECT_STREQ(fDocument.PackageName(KovoDoc::kPackageProjectExtension), ".kovoproj");
	EXPECT_STREQ(fDocument.PackageName(KovoDoc::kPackageFormerProjectExtension), ".zeltoproj");
	EXPECT_STREQ(fDocument.PackageName(KovoDoc::kPackagePreviewName), "preview");
	EXPECT_STREQ(fDocument.PackageName(KovoDoc::kPackagePreviewExtension), ".jpg");
}

TEST_F(KovoDocFilesTest, StandaloneJsonReadsBackAndWritesAgainByteIdentical)
{
	const std::string path = Path("scene.kovoproj");
	fDocument.MarkModified();
	fDocument.SetModifiedDate("Tue Jan  6 11:00:00 2026");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 3, "saved", false, nullptr, 0, true), 0);
	EXPECT_FALSE(fDocument.IsDirty());
	EXPECT_FALSE(fDocument.IsSaving());
	EXPECT_EQ(fDocument.Version(), KovoDoc::kFormatVersion);
	const std::string first = ReadWhole(path);
	EXPECT_EQ(first.rfind("{\n  \"mime_type\"", 0), 0u) << first.substr(0, 40);
	EXPECT_NE(first.find("\"audio/music.wav\""), std::string::npos);

	FilesLoadResult read = Load(path);
	ASSERT_TRUE(read.loaded) << read.message;
	EXPECT_FALSE(read.document->IsLoading());
	EXPECT_FALSE(read.document->LoadFailed());
	EXPECT_EQ(read.document->CountLayers(), 3);
	EXPECT_STREQ(read.document->SoundtrackPath().Buffer(), Path("audio/music.wav").c_str());
	const std::string again = Path("again.kovoproj");
	ASSERT_EQ(read.document->SaveToFile(again.c_str(), 3, "saved", false, nullptr, 0, true), 0);
	EXPECT_EQ(ReadWhole(again), first);
	EXPECT_EQ(Names(), (std::vector<std::string> {"again.kovoproj", "scene.kovoproj"}));
}

TEST_F(KovoDocFilesTest, PackageHoldsProjectAndPreviewAndReadsBack)
{
	const std::string path = Path("scene.kovo");
	const auto image = Image(320, 180);
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 1, nullptr, true, image.get(), 0, false), 0);
	const std::string project = Member(path, "Project.kovoproj");
	ASSERT_FALSE(project.empty());
	EXPECT_EQ(project.rfind("{\"mime_type\"", 0), 0u);
	const std::string preview = Member(path, "preview.jpg");
	ASSERT_GE(preview.size(), 2u);
	EXPECT_EQ(static_cast<unsigned char>(preview[0]), 0xFF);
	EXPECT_EQ(static_cast<unsigned char>(preview[1]), 0xD8);
	EXPECT_TRUE(Member(path, "Project.zeltoproj").empty());
	// The project carries the same preview as Base64 text ("/9j/" is the JPEG start marker).
	EXPECT_NE(project.find("\"thumbnail\":\"/9j/"), std::string::npos);
	// The preview's longer side is the thumbnail size; the document's proportions stay.
	WriteWhole(Path("preview.jpg"), preview);
	VD_BaseImage previewImage;
	ASSERT_EQ(ReadImageFile(Path("preview.jpg").c_str(), &previewImage), 0);
	EXPECT_EQ(previewImage.Width(), 128);
	EXPECT_EQ(previewImage.Height(), 72);
	std::remove(Path("preview.jpg").c_str());
	if (HasUnzip()) {
		const std::string command = "unzip -tq '" + path + "' >/dev/null 2>&1";
		EXPECT_EQ(std::system(command.c_str()), 0);
	} else {
		std::fprintf(stderr, "unzip is not installed: the package is not tested with it\n");
	}

	FilesLoadResult read = Load(path);
	ASSERT_TRUE(read.loaded) << read.message;
	const std::string again = Path("again.kovo");
	ASSERT_EQ(read.document->SaveToFile(again.c_str(), 1, nullptr, true, image.get(), 0, false), 0);
	EXPECT_EQ(Member(again, "Project.kovoproj"), project);
	EXPECT_EQ(Member(again, "preview.jpg"), preview);
	// The scaled preview file is gone once the package holds it.
	EXPECT_EQ(Names(), (std::vector<std::string> {"again.kovo", "scene.kovo"}));
}

TEST_F(KovoDocFilesTest, OnlyFilesWithAnImageGetAThumbnailMember)
{
	const auto image = Image(320, 180);
	KovoDocWriter memory;
	(void)fDocument.WriteJson(memory, nullptr, true, image.get(), 0);
	std::string copy;
	memory.WithOutput([&](const char* out, size_t length) { copy.assign(out, length); });
	EXPECT_EQ(copy.find("\"thumbnail\""), std::string::npos);

	const std::string path = Path("scene.kovoproj");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 3, nullptr, true, nullptr, 0, false), 0);
	EXPECT_EQ(ReadWhole(path).find("\"thumbnail\""), std::string::npos);
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 3, nullptr, true, image.get(), 0, false), 0);
	EXPECT_NE(ReadWhole(path).find("\"thumbnail\":\"/9j/"), std::string::npos);
	// The scaled preview was made in the private temporary folder, not beside the document.
	EXPECT_EQ(Names(), std::vector<std::string> {"scene.kovoproj"});
}

TEST_F(KovoDocFilesTest, PackageWithoutThumbnailHasNoPreview)
{
	const std::string path = Path("scene.kovox");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 2, nullptr, false, nullptr, 0, false), 0);
	EXPECT_FALSE(Member(path, "Project.kovoproj").empty());
	EXPECT_TRUE(Member(path, "preview.jpg").empty());
	EXPECT_EQ(Member(path, "Project.kovoproj").find("\"thumbnail\""), std::string::npos);
}

TEST_F(KovoDocFilesTest, FormerProductPackageKeepsItsProjectName)
{
	const std::string path = Path("scene.zelto");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 10, nullptr, false, nullptr, 0, false), 0);
	EXPECT_FALSE(Member(path, "Project.zeltoproj").empty());
	EXPECT_TRUE(Member(path, "Project.kovoproj").empty());
	FilesLoadResult read = Load(path);
	ASSERT_TRUE(read.loaded) << read.message;
	EXPECT_EQ(read.document->CountLayers(), 3);
}

TEST_F(KovoDocFilesTest, OlderTextReadsBackAndWritesAgainByteIdentical)
{
	const std::string path = Path("scene.zlto");
	fDocument.MarkModified();
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 21, nullptr, false, nullptr, 56, false), 0);
	EXPECT_EQ(fDocument.TextVersion(), KovoDoc::kTextFormatVersion);
	EXPECT_FALSE(fDocument.IsDirty());
	const std::string first = ReadWhole(path);
	EXPECT_EQ(first.find("{\""), std::string::npos);
	EXPECT_NE(first.find("soundtrack \"audio/music.wav\""), std::string::npos) << first;

	FilesLoadResult read = Load(path);
	ASSERT_TRUE(read.loaded) << read.message;
	EXPECT_EQ(read.document->CountLayers(), 3);
	const std::string again = Path("again.zlto");
	ASSERT_EQ(read.document->SaveToFile(again.c_str(), 21, nullptr, false, nullptr, 56, false), 0);
	EXPECT_EQ(ReadWhole(again), first);
	EXPECT_EQ(Names(), (std::vector<std::string> {"again.zlto", "scene.zlto"}));
}

TEST_F(KovoDocFilesTest, RefusedJsonDocumentsGiveTheirRecords)
{
	const std::string path = Path("scene.kovoproj");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 3, nullptr, false, nullptr, 0, false), 0);
	const std::string good = ReadWhole(path);
	const size_t layersAt = good.find("\"layers\":[");
	ASSERT_NE(layersAt, std::string::npos);
	const size_t layersEnd = good.find(",\"documentviewstate\"");
	const std::string noLayers = good.substr(0, layersAt) + "\"layers\":[]"
	    + (layersEnd == std::string::npos ? std::string("}") : good.substr(layersEnd));

	struct Case {
		const char* name;
		std::string text;
		int32_t code;
		const char* domain;
		std::string message;
	};
	const Case cases[] = {
	    {"newer version", FilesReplaced(good, "\"version\":1040", "\"version\":1041"), -19,
	        "KovoDocError", "The version of the file is newer and may load or render properly."},
	    {"newer major version", FilesReplaced(good, "\"major_version\":1", "\"major_version\":2"), -1,
	        "KovoDocError", "The version of the file is newer than the application can read."},
	    {"no mime type", FilesReplaced(good, "\"mime_type\"", "\"mime_kind\""), -1, "KovoDocError",
	        "Bad Header: mime_type"},
	    {"no version", FilesReplaced(good, "\"version\":1040", "\"versio\":1040"), -1, "KovoDocError",
	        "Bad Header: version"},
	    {"integer fps", FilesReplaced(good, "\"fps\":24.0", "\"fps\":24"), -1, "KovoDocError",
	        "Type mismatch: got INT expected DOUBLE at /project_data/fps"},
	    {"empty layers", noLayers, -1, "KovoDocError",
	        "The document is not a valid Kovo document. No layers were found."},
	    {"not JSON", "{\"mime_type\":", 0, "KovoDocReaderError", "Failed to parse JSON document"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		WriteWhole(path, c.text);
		FilesLoadResult read = Load(path);
		EXPECT_FALSE(read.loaded);
		EXPECT_TRUE(read.document->LoadFailed());
		EXPECT_FALSE(read.document->IsLoading());
		EXPECT_EQ(read.domain, c.domain);
		if (c.code != 0) {
			EXPECT_EQ(read.code, c.code);
		}
		EXPECT_EQ(read.message, c.message);
	}

	WriteWhole(path, cases[0].text);
	FilesLoadResult newer = Load(path, true);
	EXPECT_TRUE(newer.loaded) << newer.message;
	EXPECT_EQ(newer.document->Version(), 1041);
	EXPECT_FALSE(newer.document->IsLoading());
}

TEST_F(KovoDocFilesTest, RefusedOlderTextDocumentsGiveTheReadersText)
{
	const std::string path = Path("scene.zlto");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 21, nullptr, false, nullptr, 0, false), 0);
	const std::string good = ReadWhole(path);
	struct Case {
		const char* name;
		std::string text;
		std::string message;
	};
	const Case cases[] = {
	    {"newer version", FilesReplaced(good, "version 56\n", "version 57\n"),
	        "This file is from a newer version of Kovo, and cannot be opened by this version."},
	    {"unknown keyword", FilesReplaced(good, "dimensions ", "bogus 1\ndimensions "),
	        "Unknown keyword: bogus at line 6"},
	    {"bad header", FilesReplaced(good, "application/x-vnd.vd_kovodoc", "text/plain"),
	        "Bad file header: text/plain"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		WriteWhole(path, c.text);
		FilesLoadResult read = Load(path);
		EXPECT_FALSE(read.loaded);
		EXPECT_TRUE(read.document->LoadFailed());
		EXPECT_FALSE(read.document->IsLoading());
		EXPECT_EQ(read.code, -5);
		EXPECT_EQ(read.domain, "KovoDocError");
		EXPECT_EQ(read.message, c.message);
	}
}

TEST_F(KovoDocFilesTest, MissingAndDamagedFilesGiveTheirRecords)
{
	FilesLoadResult older = Load(Path("missing.zlto"));
	EXPECT_FALSE(older.loaded);
	EXPECT_EQ(older.code, -6);
	EXPECT_EQ(older.domain, "KovoDocError");
	EXPECT_EQ(older.message, "Failed to open file");
	EXPECT_FALSE(older.document->IsLoading());

	FilesLoadResult json = Load(Path("missing.kovoproj"));
	EXPECT_FALSE(json.loaded);
	EXPECT_EQ(json.domain, "VD_DocumentWrapperError");
	EXPECT_EQ(json.message, std::string("Failed to open project. ") + std::strerror(ENOENT));
	EXPECT_FALSE(json.document->IsLoading());

	const std::string damaged = Path("damaged.zlto");
	WriteWhole(damaged, "not a document\n");
	FilesLoadResult text = Load(damaged);
	EXPECT_FALSE(text.loaded);
	EXPECT_EQ(text.code, -5);
	EXPECT_EQ(text.domain, "KovoDocError");
	EXPECT_FALSE(text.message.empty());
	EXPECT_FALSE(text.document->IsLoading());

	// A package without a project member.
	const std::string package = Path("empty.kovo");
	{
		VDZipArchive archive;
		ASSERT_TRUE(CreateZipArchive(archive, package.c_str(), nullptr));
		ASSERT_TRUE(AddFileToZipArchive(archive, "other.txt", "x", 1, nullptr));
		ASSERT_TRUE(archive.Close());
	}
	FilesLoadResult member = Load(package);
	EXPECT_FALSE(member.loaded);
	EXPECT_EQ(member.domain, "VD_DocumentWrapperError");
	EXPECT_EQ(member.message, "Project file not found.");

	std::unique_ptr<KovoDoc> created = KovoDoc::CreateFromFile(Path("missing.kovo").c_str());
	ASSERT_NE(created, nullptr);
	EXPECT_TRUE(created->LoadFailed());
	EXPECT_FALSE(created->IsLoading());
}

TEST_F(KovoDocFilesTest, AutosaveKeepsTheModifiedFlagAndWritesCompactly)
{
	const std::string path = Path("autosave.kovoproj");
	fDocument.MarkModified();
	ASSERT_EQ(fDocument.Autosave(path.c_str(), 3), 0);
	EXPECT_TRUE(fDocument.IsDirty());
	const std::string text = ReadWhole(path);
	EXPECT_EQ(text.rfind("{\"mime_type\"", 0), 0u);
	EXPECT_NE(text.find("\"comment\":\"Autosave\""), std::string::npos);

	fDocument.ClearDirty();
	ASSERT_EQ(fDocument.Autosave(path.c_str(), 3), 0);
	EXPECT_FALSE(fDocument.IsDirty());
}

// Copies autosaved to one file go in place in the order they were taken: one taken earlier that
// finishes later leaves the newer in place, and nothing of its own behind.
TEST_F(KovoDocFilesTest, AnOlderAutosavedCopyFinishingLastLeavesTheNewerInPlace)
{
	const std::string path = Path("autosave.kovoproj");
	const uint64_t older = KovoDoc::TakeAutosaveOrder();
	const uint64_t newer = KovoDoc::TakeAutosaveOrder();
	EXPECT_GT(newer, older);
	// The copies told apart by their width.
	fDocument.SetDimensions(321, 200);
	ASSERT_EQ(fDocument.Autosave(path.c_str(), 3, newer), 0);
	fDocument.SetDimensions(123, 200);
	ASSERT_EQ(fDocument.Autosave(path.c_str(), 3, older), 0);
	EXPECT_NE(ReadWhole(path).find("\"width\":321"), std::string::npos);
	for (const auto& entry :
	    std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
		EXPECT_FALSE(KovoDoc::IsSaveTemporaryName(entry.path().filename().c_str())) << entry.path();
	// A copy taken after both goes in place.
	const uint64_t latest = KovoDoc::TakeAutosaveOrder();
	fDocument.SetDimensions(456, 200);
	ASSERT_EQ(fDocument.Autosave(path.c_str(), 3, latest), 0);
	EXPECT_NE(ReadWhole(path).find("\"width\":456"), std::string::npos);
}

TEST_F(KovoDocFilesTest, SaveAsFormatRewritesTheDocumentsOwnFile)
{
	const std::string path = Path("scene.zlto");
	fDocument.SetFilePath(path.c_str());
	fDocument.MarkModified();
	ASSERT_EQ(fDocument.SaveAsFormat(nullptr, false, nullptr, 21, false), 0);
	EXPECT_FALSE(fDocument.IsDirty());
	EXPECT_NE(ReadWhole(path).find("### static values"), std::string::npos);

	// A package kind writes JSON into the older-text path.
	ASSERT_EQ(fDocument.SaveAsFormat("converted", false, nullptr, 1, false), 0);
	const std::string project = Member(path, "Project.kovoproj");
	EXPECT_EQ(project.rfind("{\n  \"mime_type\"", 0), 0u);
	EXPECT_NE(project.find("\"comment\": \"converted\""), std::string::npos);
	EXPECT_EQ(Names(), std::vector<std::string> {"scene.zlto"});

	KovoDoc nowhere;
	nowhere.SetFilePath(Path("no-folder/scene.zlto").c_str());
	EXPECT_EQ(nowhere.SaveAsFormat(nullptr, false, nullptr, 21, false), -7);
	EXPECT_FALSE(nowhere.IsSaving());
}

TEST_F(KovoDocFilesTest, ReplacingKeepsPermissionsAndSavingFlag)
{
	const std::string path = Path("scene.kovoproj");
	WriteWhole(path, "old");
	ASSERT_EQ(chmod(path.c_str(), 0640), 0);
	fDocument.SetSaving(true);
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 3, nullptr, false, nullptr, 0, false), 0);
	EXPECT_TRUE(fDocument.IsSaving());
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
	EXPECT_NE(ReadWhole(path), "old");
}

TEST_F(KovoDocFilesTest, GuessableTemporaryNamesAreNotWrittenThrough)
{
	// Links planted at the names a predictable save would use lead to a file that must stay.
	const std::string victim = Path("victim");
	WriteWhole(victim, "keep me");
	for (const char* planted : {"scene.kovoproj.temp", "saving_.temp", "scene.temp"})
		ASSERT_EQ(symlink(victim.c_str(), Path(planted).c_str()), 0);
	const std::string path = Path("scene.kovoproj");
	ASSERT_EQ(fDocument.SaveToFile(path.c_str(), 3, nullptr, false, nullptr, 0, false), 0);
	EXPECT_EQ(ReadWhole(victim), "keep me");
	EXPECT_EQ(Names(),
	    (std::vector<std::string> {
	        "saving_.temp", "scene.kovoproj", "scene.kovoproj.temp", "scene.temp", "victim"}));
}

// While its writer runs, a save is in progress for a process that ends on its own (a lost
// display) to wait for, and its temporary file bears a name a later start knows as a save's.
TEST_F(KovoDocFilesTest, ASaveIsInProgressUntilItsFileIsInPlace)
{
	struct Seen {
		std::string name;
		bool othersWait = false;
	} seen;
	const auto write = [](const char* temporary, void* context) -> int32_t {
		auto& seen = *static_cast<Seen*>(context);
		seen.name = std::filesystem::path(temporary).filename().string();
		std::thread other(
		    [&] { seen.othersWait = !vdp::WaitForSavesInProgress(std::chrono::milliseconds(0)); });
		other.join();
		std::ofstream out(temporary);
		out << "written";
		return out ? 0 : -1;
	};
	ASSERT_EQ(KovoDoc::WriteFileBeside(Path("scene.txt").c_str(), write, &seen), 0);
	EXPECT_TRUE(seen.othersWait);
	EXPECT_TRUE(KovoDoc::IsSaveTemporaryName(seen.name.c_str())) << seen.name;
	EXPECT_TRUE(vdp::WaitForSavesInProgress(std::chrono::milliseconds(0)));
	EXPECT_EQ(Names(), std::vector<std::string> {"scene.txt"});
}

TEST_F(KovoDocFilesTest, BareFileNameSavesIntoTheCurrentFolder)
{
	char previous[4096];
	ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
	ASSERT_EQ(chdir(fFolder.c_str()), 0);
	const int32_t result
	    = fDocument.SaveToFile("bare.kovoproj", 3, nullptr, false, nullptr, 0, false);
	ASSERT_EQ(chdir(previous), 0);
	EXPECT_EQ(result, 0);
	EXPECT_EQ(Names(), std::vector<std::string> {"bare.kovoproj"});
}

TEST_F(KovoDocFilesTest, SaveWhereNoFileCanBeMadeFails)
{
	// A file where the folder should be: no temporary file can be made beside the target.
	WriteWhole(Path("not-a-folder"), "x");
	fDocument.MarkModified();
	for (const auto& [name, kind] : {std::pair {"not-a-folder/scene.kovo", 1},
	         std::pair {"not-a-folder/a.kovoproj", 3}, std::pair {"not-a-folder/a.zlto", 21}}) {
		SCOPED_TRACE(name);
		EXPECT_NE(
		    fDocument.SaveToFile(Path(name).c_str(), kind, nullptr, false, nullptr, 0, false), 0);
		EXPECT_TRUE(fDocument.IsDirty());
		EXPECT_FALSE(fDocument.IsSaving());
	}
	EXPECT_EQ(Names(), std::vector<std::string> {"not-a-folder"});
	EXPECT_EQ(ReadWhole(Path("not-a-folder")), "x");
}

namespace {

// Lowers the process's file-size limit, so that writes past it fail as on a full disk; the
// signal such a write raises is ignored for the time.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t bytes)
	{
		fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
		getrlimit(RLIMIT_FSIZE, &fOld);
		rlimit lowered = fOld;
		lowered.rlim_cur = bytes;
		fSet = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &fOld);
		std::signal(SIGXFSZ, fOldHandler);
	}
	bool IsSet() const { return fSet; }

private:
	rlimit fOld {};
	void (*fOldHandler)(int) = nullptr;
	bool fSet = false;
};

} // namespace

TEST_F(KovoDocFilesTest, FailedWriteLeavesTheTargetAndNoTemporaryFile)
{
	const auto image = Image(64, 36);
	struct Case {
		const char* name;
		int32_t kind;
	};
	for (const Case c : {Case {"scene.kovoproj", 3}, Case {"scene.kovo", 1},
	         Case {"scene.zelto", 10}, Case {"scene.zlto", 21}}) {
		SCOPED_TRACE(c.name);
		const std::string path = Path(c.name);
		WriteWhole(path, "the old contents");
		fDocument.MarkModified();
		int32_t result;
		{
			FileSizeLimit limit(200);
			ASSERT_TRUE(limit.IsSet());
			result = fDocument.SaveToFile(
			    path.c_str(), c.kind, "comment", true, image.get(), 0, false);
		}
		EXPECT_NE(result, 0);
		EXPECT_EQ(ReadWhole(path), "the old contents");
		EXPECT_EQ(Names(), std::vector<std::string> {c.name});
		EXPECT_TRUE(fDocument.IsDirty());
		EXPECT_FALSE(fDocument.IsSaving());
		std::remove(path.c_str());
	}

	fDocument.SetFilePath(Path("own.kovoproj").c_str());
	WriteWhole(Path("own.kovoproj"), "the old contents");
	{
		FileSizeLimit limit(200);
		EXPECT_NE(fDocument.SaveAsFormat(nullptr, false, nullptr, 3, false), 0);
	}
	EXPECT_EQ(ReadWhole(Path("own.kovoproj")), "the old contents");
	EXPECT_EQ(Names(), std::vector<std::string> {"own.kovoproj"});
}

// The older text writer checks the stream once at the end: a failure anywhere must still show.
TEST(KovoDocFilesStreamTest, WriteErrorsAreKeptUntilTheStreamIsOpenedAgain)
{
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full here";
	VD_FileStream stream;
	ASSERT_EQ(stream.Open("/dev/full", "w"), 0);
	EXPECT_FALSE(stream.HasWriteError());
	// Buffered: the failure shows only when the close stores the bytes.
	stream.WriteText("some text");
	EXPECT_FALSE(stream.Finish());
	EXPECT_TRUE(stream.HasWriteError());

	ASSERT_EQ(stream.Open("/dev/full", "w"), 0);
	EXPECT_FALSE(stream.HasWriteError());
	// Past the buffer: the short write itself sets the flag and later writes add nothing.
	const std::string big(1 << 20, 'x');
	stream.WriteText(big.c_str());
	EXPECT_TRUE(stream.HasWriteError());
	stream.WriteText("more");
	EXPECT_FALSE(stream.Finish());

	const std::string path
	    = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp")
	    + "/kovo-docfiles-stream-" + std::to_string(getpid());
	ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
	stream.WriteText("kept");
	EXPECT_TRUE(stream.Finish());
	EXPECT_FALSE(stream.HasWriteError());
	EXPECT_EQ(ReadWhole(path), "kept");
	std::remove(path.c_str());
}

namespace {

// Exit codes of the child that saves onto a full file system.
constexpr int kChildPassed = 0;
constexpr int kChildCannotMount = 77;

bool WriteProcFile(const char* path, const std::string& text)
{
	const int handle = open(path, O_WRONLY | O_CLOEXEC);
	if (handle < 0)
		return false;
	const bool written = write(handle, text.data(), text.size()) == ssize_t(text.size());
	close(handle);
	return written;
}

// In its own user and mount namespace: a 64 KiB file system over the folder, filled up but
// for the target, then a save that cannot fit. The exit code tells which check failed.
int SaveOntoFullFileSystem(
    KovoDoc& document, const std::string& folder, int32_t kind, const char* name)
{
	const uid_t uid = getuid();
	const gid_t gid = getgid();
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
		return kChildCannotMount;
	if (!WriteProcFile("/proc/self/setgroups", "deny")
	    || !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
	    || !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
		return kChildCannotMount;
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
	    || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
		return kChildCannotMount;

	const std::string path = folder + "/" + name;
	WriteWhole(path, "the old contents");
	{
		std::ofstream filler(folder + "/filler", std::ios::binary);
		const std::string block(4096, 'x');
		for (int i = 0; i < 64 && filler.good(); i++)
			filler << block << std::flush;
	}
	if (document.SaveToFile(path.c_str(), kind, nullptr, false, nullptr, 0, false) == 0)
		return 1;
	if (ReadWhole(path) != "the old contents")
		return 2;
	int entries = 0;
	for (const auto& entry : fs::directory_iterator(folder)) {
		(void)entry;
		entries++;
	}
	return entries == 2 ? kChildPassed : 3;
}

} // namespace

TEST_F(KovoDocFilesTest, SaveOntoAFullFileSystemLeavesTheTarget)
{
	const std::string mountPoint = Path("small");
	ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
	for (const auto& [name, kind] : {std::pair {"scene.kovo", 1}, std::pair {"scene.kovoproj", 3},
	         std::pair {"scene.zlto", 21}}) {
		SCOPED_TRACE(name);
		std::fflush(nullptr);
		const pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0)
			_exit(SaveOntoFullFileSystem(fDocument, mountPoint, kind, name));
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFEXITED(status));
		if (WEXITSTATUS(status) == kChildCannotMount)
			GTEST_SKIP() << "this machine does not let a test mount a small file system";
		EXPECT_EQ(WEXITSTATUS(status), kChildPassed);
	}
	// The mount lived and died with the child.
	EXPECT_TRUE(fs::is_empty(mountPoint));
}

namespace {

// The document's text as the memory writer makes it.
std::string FilesWritten(KovoDoc& document)
{
	KovoDocWriter writer;
	document.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
	return text;
}

std::unique_ptr<MeshLayer> FilesBigVectorLayer(const char* name, const char* uuid)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	layer->SetUUID(uuid);
	for (int32_t i = 0; i < 2000; i++)
		layer->Mesh()->AddPoint(VD_Vector2(float(i) / 2000.0f, float(i % 7) / 7.0f), -1, 0);
	return layer;
}

} // namespace

// A project file read with its layers parsed one by one makes the document the whole parse of
// its text makes: written back, the two are the same bytes. Indented and compact texts, groups
// whose children are read one by one, big vector layers (trees past the reader's first pool),
// and a layer nesting past the recursive parser's depth, for which the whole text is parsed.
TEST_F(KovoDocFilesTest, FilesReadAsTheWholeParseReadsThem)
{
	static_cast<GroupLayer*>(fDocument.Layer(0))
	    ->AddLayer(FilesBigVectorLayer("big inner", "u-big-inner"), true);
	fDocument.AddLayer(FilesBigVectorLayer("big top", "u-big-top"));
	const int32_t layers = fDocument.CountLayers();
	const std::string saved = Path("saved.kovoproj");
	ASSERT_EQ(fDocument.SaveToFile(saved.c_str(), 3, "saved", false, nullptr, 0, true), 0);
	const std::string pretty = ReadWhole(saved);
	// Each big layer's tree is past the reader's first pool of 256 KiB.
	ASSERT_GT(pretty.size(), size_t(1200) << 10);
	std::string deep = pretty;
	const size_t layer = deep.find('{', deep.find("\"layers\": ["));
	ASSERT_NE(layer, std::string::npos);
	deep.insert(layer + 1, "\"deep\": " + std::string(300, '[') + std::string(300, ']') + ",");

	const std::vector<std::pair<const char*, std::string>> texts
	    = {{"indented", pretty}, {"compact", FilesWritten(fDocument)}, {"deep", deep}};
	for (const auto& [name, text] : texts) {
		SCOPED_TRACE(name);
		const std::string path = Path("read.kovoproj");
		WriteWhole(path, text);
		FilesLoadResult read = Load(path);
		ASSERT_TRUE(read.loaded) << read.message;
		EXPECT_EQ(read.document->CountLayers(), layers);

		KovoDoc whole;
		KovoDocReader reader(whole.SearchRoots(), path.c_str());
		ASSERT_TRUE(reader.Parse(text.data(), text.size(), nullptr));
		whole.SetLoading(true);
		whole.ReadJson(reader, false);
		whole.SetLoading(false);
		const std::string expected = FilesWritten(whole);
		EXPECT_EQ(expected.size(), FilesWritten(*read.document).size());
		EXPECT_TRUE(FilesWritten(*read.document) == expected);
		EXPECT_EQ(ReadWhole(path), text);
	}
}
