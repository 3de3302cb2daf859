// The render cache: numbered frame names, the purge by age, and what the purge never touches.
#include "export/rendercache.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/drawing/vd_baseimage.h"

namespace {

class RenderCacheTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSavedContent = KovoModelState::Instance().editableFilesDir;
		fSavedCount = AppPrefs().maxRenderCacheFiles;
		KovoModelState::Instance().editableFilesDir = VD_Path(fFolder.Folder("content").c_str());
		AppPrefs().maxRenderCacheFiles = 100;
		fDocument.SetShape(8, 6);
		fDocument.SetFilePath(fFolder.File("walk.kovo").c_str());
		ASSERT_EQ(fFrame.Allocate(8, 6, 32), 0);
		fFrame.Fill(rgb_color {0, 0, 0, 0});
	}
	void TearDown() override
	{
		KovoModelState::Instance().editableFilesDir = fSavedContent;
		AppPrefs().maxRenderCacheFiles = fSavedCount;
	}
	std::string Cache() const { return fFolder.File("content/Render Cache"); }
	// A file in the cache folder, modified at the given second.
	std::string Aged(const std::string& name, time_t seconds)
	{
		const std::string path = Cache() + "/" + name;
		std::filesystem::create_directories(Cache());
		fFolder.Write("content/Render Cache/" + name, "x");
		const timeval times[2] = {{seconds, 0}, {seconds, 0}};
		EXPECT_EQ(utimes(path.c_str(), times), 0);
		return path;
	}
	std::vector<std::string> Listing() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(Cache()))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	TempFolder fFolder;
	VD_Path fSavedContent;
	int32_t fSavedCount = 100;
	KovoDoc fDocument;
	VD_BaseImage fFrame;
};

} // namespace

TEST_F(RenderCacheTest, FramesAreNumberedAndAFreedNumberIsReused)
{
	fDocument.SetCurFrame(5);
	const VD_Path first = SaveFrameToRenderCache(fDocument, fFrame);
	EXPECT_EQ(std::string(first.Buffer()), Cache() + "/walk - Frame 5 - Render 1.png");
	const VD_Path second = SaveFrameToRenderCache(fDocument, fFrame);
	EXPECT_EQ(std::string(second.Buffer()), Cache() + "/walk - Frame 5 - Render 2.png");
	EXPECT_TRUE(std::filesystem::is_regular_file(second.Buffer()));
	// The frame is a PNG of the document's size.
	EXPECT_EQ(FileText(second.Buffer()).substr(1, 3), "PNG");

	ASSERT_TRUE(std::filesystem::remove(first.Buffer()));
	EXPECT_STREQ(SaveFrameToRenderCache(fDocument, fFrame).Buffer(), first.Buffer());

	// A folder of the next name is passed over.
	std::filesystem::create_directories(Cache() + "/walk - Frame 5 - Render 3.png");
	EXPECT_EQ(std::string(SaveFrameToRenderCache(fDocument, fFrame).Buffer()),
	    Cache() + "/walk - Frame 5 - Render 4.png");

	// A document never saved is "Untitled".
	KovoDoc untitled;
	untitled.SetShape(8, 6);
	untitled.SetCurFrame(12);
	EXPECT_EQ(std::string(SaveFrameToRenderCache(untitled, fFrame).Buffer()),
	    Cache() + "/Untitled - Frame 12 - Render 1.png");
}

TEST_F(RenderCacheTest, NothingIsWrittenWithoutAContentFolderOrWithACountOfZero)
{
	AppPrefs().maxRenderCacheFiles = 0;
	EXPECT_TRUE(SaveFrameToRenderCache(fDocument, fFrame).IsEmpty());
	AppPrefs().maxRenderCacheFiles = -4;
	EXPECT_TRUE(SaveFrameToRenderCache(fDocument, fFrame).IsEmpty());
	EXPECT_FALSE(std::filesystem::exists(Cache() + "/walk - Frame 0 - Render 1.png"));
	AppPrefs().maxRenderCacheFiles = 10;
	KovoModelState::Instance().editableFilesDir = VD_Path();
	EXPECT_TRUE(RenderCacheFolder().IsEmpty());
	EXPECT_TRUE(SaveFrameToRenderCache(fDocument, fFrame).IsEmpty());
}

TEST_F(RenderCacheTest, ThePurgeKeepsTheNewestOfTheCachesOwnFilesOnly)
{
	for (int32_t i = 1; i <= 5; i++)
		Aged("walk - Frame " + std::to_string(i) + " - Render 1.png", 1000000 + i * 10);
	// Not the cache's: a sub-folder, a link, a user's file, and names only near the pattern.
	std::filesystem::create_directories(Cache() + "/old - Frame 1 - Render 1.png");
	const std::string outside = fFolder.Write("mine.png", "keep");
	std::filesystem::create_symlink(outside, Cache() + "/link - Frame 1 - Render 1.png");
	Aged("holiday.png", 10);
	Aged("walk - Frame x - Render 1.png", 10);
	Aged("walk - Frame 1 - Render 1.png.txt", 10);
	Aged("notes Preview.txt", 10);
	Aged(".hidden - Frame 1 - Render 1.png", 10);

	struct Row {
		int32_t keep;
		std::vector<std::string> frames;
	} rows[] = {
	    {3, {"walk - Frame 3 - Render 1.png", "walk - Frame 4 - Render 1.png",
	            "walk - Frame 5 - Render 1.png"}},
	    {5, {"walk - Frame 3 - Render 1.png", "walk - Frame 4 - Render 1.png",
	            "walk - Frame 5 - Render 1.png"}},
	    {1, {"walk - Frame 5 - Render 1.png"}},
	    // A negative count reads as none kept.
	    {-3, {}},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.keep);
		AppPrefs().maxRenderCacheFiles = row.keep;
		PurgeRenderCache();
		std::vector<std::string> want = row.frames;
		for (const char* other : {".hidden - Frame 1 - Render 1.png", "holiday.png",
		         "link - Frame 1 - Render 1.png", "notes Preview.txt",
		         "old - Frame 1 - Render 1.png", "walk - Frame 1 - Render 1.png.txt",
		         "walk - Frame x - Render 1.png"})
			want.push_back(other);
		std::sort(want.begin(), want.end());
		EXPECT_EQ(Listing(), want);
	}
	EXPECT_EQ(FileText(outside), "keep");
	EXPECT_TRUE(std::filesystem::is_symlink(Cache() + "/link - Frame 1 - Render 1.png"));
}

TEST_F(RenderCacheTest, PreviewMoviesCountWithTheFramesByAge)
{
	Aged("walk Preview 1.mp4", 100);
	Aged("walk Preview.mp4", 200);
	Aged("walk Preview - Render 2.mp4", 300);
	Aged("walk - Frame 0 - Render 1.png", 400);
	Aged("holiday.mp4", 50);
	PurgeRenderCacheFolder(VD_Path(Cache().c_str()), 2);
	EXPECT_EQ(Listing(), (std::vector<std::string> {"holiday.mp4", "walk - Frame 0 - Render 1.png",
	                         "walk Preview - Render 2.mp4"}));

	const struct {
		const char* name;
		bool cache;
	} names[] = {
	    {"walk - Frame 5 - Render 1.png", true},
	    {"a - b - Frame -2 - Render 10.png", true},
	    {"walk - Frame 5 - Render 1.jpg", false},
	    {"walk - Frame 5 - Render .png", false},
	    {"walk Preview 3.mp4", true},
	    {"walk Preview.mp4", true},
	    {"Preview.mp4", false},
	    {"walk Preview 3.mov", false},
	    {"walk.mp4", false},
	    {"", false},
	    {"../walk - Frame 5 - Render 1.png", false},
	};
	for (const auto& row : names)
		EXPECT_EQ(IsRenderCacheFileName(row.name), row.cache) << row.name;
}

TEST_F(RenderCacheTest, TheMainLayerPreviewsGoIntoTheCacheOnceRegistered)
{
	fDocument.SetName("walk.kovo");
	RegisterRenderCacheHooks();
	const VD_Path movie = MainLayer::NextPreviewPath(fDocument);
	MainLayer::SetRenderCacheHooks({});
	EXPECT_EQ(std::string(movie.ParentFolder().Buffer()), Cache());
	EXPECT_TRUE(IsRenderCacheFileName(movie.FileName().Buffer())) << movie.Buffer();
}
