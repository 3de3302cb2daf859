#include "vd_media/pictures/vd_imagecache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

class ImageCacheTest : public testing::Test {
protected:
	// Files of 4 x 2 pixels (32 bytes in the cache) named a.png, b.png, c.png.
	void SetUp() override
	{
		for (const char* name : {"a.png", "b.png", "c.png"}) {
			VD_BaseImage image;
			MakeSolid(image, 4, 2, 0xFF102030);
			ASSERT_EQ(SaveImageFile(fDir.File(name).c_str(), &image), 0);
		}
	}
	std::string File(const char* name) const { return fDir.File(name); }

	MediaTempDir fDir;
};

TEST(CompareCachedImagePathsTest, ComparesBytesExactly)
{
	const struct {
		const char* a;
		const char* b;
		int result;
	} cases[] = {
	    {"/art/tex.png", "/art/tex.png", 0},
	    {"/Art/Tex.PNG", "/art/tex.png", -1},
	    {"/art/tex.png", "/Art/Tex.PNG", 1},
	    {"", "", 0},
	    {"a", "b", -1},
	    {"B", "a", -1},
	    {"ab", "a", 1},
	    {"a", "ab", -1},
	    // "Z" is not folded, so it sorts before "_".
	    {"Z", "_", -1},
	    // Bytes of multi-byte characters compare as unsigned.
	    {"\xC3\x89", "\xC3\xA9", -1},
	    {"\xC3\xA9", "a", 1},
	};
	for (const auto& c : cases)
		EXPECT_EQ(CompareCachedImagePaths(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(CachedImageTest, OwnPixelsAreFreedWithoutACache)
{
	VD_CachedImage image;
	EXPECT_EQ(image.LoadedWidth(), -1);
	EXPECT_EQ(image.LoadedHeight(), -1);
	EXPECT_EQ(image.SharedEntry(), nullptr);
	EXPECT_TRUE(image.Path().IsEmpty());
	ASSERT_EQ(image.Allocate(5, 6, 32), 0);
	EXPECT_EQ(image.LoadedWidth(), 5);
	EXPECT_EQ(image.LoadedHeight(), 6);
	image.Free();
	EXPECT_EQ(image.Pixels(), nullptr);
	EXPECT_EQ(image.LoadedWidth(), 5);
	// Refresh does nothing without an entry.
	image.Refresh();
	EXPECT_EQ(image.Pixels(), nullptr);
}

TEST_F(ImageCacheTest, PathsDifferingInCaseAreTwoEntries)
{
	// A second file whose name differs only in case, with other pixels.
	{
		VD_BaseImage image;
		MakeSolid(image, 3, 3, 0xFF405060);
		ASSERT_EQ(SaveImageFile(File("A.png").c_str(), &image), 0);
	}
	VD_ImageCache cache;
	VD_CachedImage lower;
	VD_CachedImage upper;
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &lower, 0, nullptr, false), 0);
	ASSERT_EQ(cache.GetImage(File("A.png").c_str(), &upper, 0, nullptr, false), 0);

	EXPECT_EQ(cache.EntryCount(), 2);
	EXPECT_EQ(cache.HandedOutCount(), 2);
	ASSERT_NE(lower.SharedEntry(), nullptr);
	ASSERT_NE(upper.SharedEntry(), nullptr);
	EXPECT_NE(lower.SharedEntry(), upper.SharedEntry());
	EXPECT_EQ(lower.SharedEntry()->ReferenceCount(), 1);
	EXPECT_EQ(upper.SharedEntry()->ReferenceCount(), 1);
	EXPECT_EQ(lower.LoadedWidth(), 4);
	EXPECT_EQ(upper.LoadedWidth(), 3);
	EXPECT_STREQ(upper.Path().Buffer(), File("A.png").c_str());
	EXPECT_EQ(cache.CachedBytes(), 32u + 36u);

	// A path in another case that names no file is a miss, not a hit.
	VD_CachedImage missing;
	EXPECT_NE(cache.GetImage(File("A.PNG").c_str(), &missing, 0, nullptr, false), 0);
	EXPECT_EQ(cache.EntryCount(), 2);

	lower.Free();
	EXPECT_EQ(cache.EntryCount(), 1);
	upper.Free();
	EXPECT_EQ(cache.EntryCount(), 0);
	EXPECT_EQ(cache.CachedBytes(), 0u);
}

TEST_F(ImageCacheTest, AHitIgnoresTheMaximumSize)
{
	VD_ImageCache cache;
	VD_CachedImage full;
	VD_CachedImage limited;
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &full, 0, nullptr, false), 0);
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &limited, 2, nullptr, false), 0);
	EXPECT_EQ(limited.Width(), 4);

	VD_CachedImage reducedFirst;
	VD_CachedImage fullLater;
	ASSERT_EQ(cache.GetImage(File("b.png").c_str(), &reducedFirst, 2, nullptr, false), 0);
	ASSERT_EQ(cache.GetImage(File("b.png").c_str(), &fullLater, 0, nullptr, false), 0);
	EXPECT_EQ(reducedFirst.Width(), 2);
	EXPECT_EQ(fullLater.Width(), 2);
	EXPECT_EQ(fullLater.Height(), 1);
}

TEST_F(ImageCacheTest, KeepFlagHoldsUnreferencedEntries)
{
	VD_ImageCache cache;
	cache.SetKeepUnreferenced(true);
	EXPECT_TRUE(cache.KeepUnreferenced());
	{
		VD_CachedImage image;
		ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &image, 0, nullptr, false), 0);
	}
	EXPECT_EQ(cache.EntryCount(), 1);
	EXPECT_EQ(cache.CachedBytes(), 32u);

	// Found again without the file.
	ASSERT_EQ(std::remove(File("a.png").c_str()), 0);
	VD_CachedImage again;
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &again, 0, nullptr, false), 0);
	EXPECT_EQ(again.SharedEntry()->ReferenceCount(), 1);
	again.Free();

	VD_CachedImage other;
	ASSERT_EQ(cache.GetImage(File("b.png").c_str(), &other, 0, nullptr, false), 0);
	EXPECT_EQ(cache.EntryCount(), 2);
	cache.PurgeUnreferenced();
	EXPECT_EQ(cache.EntryCount(), 1);
	EXPECT_EQ(cache.CachedBytes(), 32u);
	EXPECT_NE(other.Pixels(), nullptr);
}

TEST_F(ImageCacheTest, TrimDeletesOnlyUnreferencedEntries)
{
	// Room for two entries of 32 bytes.
	VD_ImageCache cache(64);
	cache.SetKeepUnreferenced(true);
	VD_CachedImage held;
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &held, 0, nullptr, false), 0);
	{
		VD_CachedImage dropped;
		ASSERT_EQ(cache.GetImage(File("b.png").c_str(), &dropped, 0, nullptr, false), 0);
	}
	EXPECT_EQ(cache.EntryCount(), 2);

	VD_CachedImage third;
	ASSERT_EQ(cache.GetImage(File("c.png").c_str(), &third, 0, nullptr, false), 0);
	EXPECT_EQ(cache.EntryCount(), 2);
	EXPECT_EQ(cache.CachedBytes(), 64u);
	EXPECT_EQ(held.SharedEntry()->ReferenceCount(), 1);

	// Over the budget with every entry in use: nothing goes.
	VD_ImageCache tiny(1);
	VD_CachedImage one;
	VD_CachedImage two;
	ASSERT_EQ(tiny.GetImage(File("a.png").c_str(), &one, 0, nullptr, false), 0);
	ASSERT_EQ(tiny.GetImage(File("c.png").c_str(), &two, 0, nullptr, false), 0);
	tiny.Trim();
	EXPECT_EQ(tiny.EntryCount(), 2);
	EXPECT_EQ(tiny.CachedBytes(), 64u);
}

TEST_F(ImageCacheTest, FailedLoadLeavesNothingBehind)
{
	VD_ImageCache cache;
	VD_CachedImage image;
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &image, 0, nullptr, false), 0);
	fDir.Write("anim.gif", "GIF89a");
	EXPECT_EQ(cache.GetImage(File("anim.gif").c_str(), &image, 0, nullptr, false), -8);
	EXPECT_EQ(cache.GetImage(File("missing.png").c_str(), &image, 0, nullptr, false), -6);
	EXPECT_EQ(image.Pixels(), nullptr);
	EXPECT_EQ(image.SharedEntry(), nullptr);
	// The image held the only share of a.png, which went with its Free.
	EXPECT_EQ(cache.EntryCount(), 0);
	EXPECT_EQ(cache.HandedOutCount(), 0);
}

TEST_F(ImageCacheTest, AllocateStopsSharing)
{
	VD_ImageCache cache;
	VD_CachedImage keeper;
	VD_CachedImage image;
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &keeper, 0, nullptr, false), 0);
	ASSERT_EQ(cache.GetImage(File("a.png").c_str(), &image, 0, nullptr, false), 0);
	VD_CachedImage* entry = keeper.SharedEntry();
	ASSERT_EQ(entry->ReferenceCount(), 2);

	ASSERT_EQ(image.Allocate(3, 3, 32), 0);
	EXPECT_EQ(image.SharedEntry(), nullptr);
	EXPECT_EQ(entry->ReferenceCount(), 1);
	EXPECT_NE(image.Pixels(), keeper.Pixels());
	EXPECT_EQ(image.LoadedWidth(), 3);
	EXPECT_EQ(cache.HandedOutCount(), 1);

	image.Free();
	EXPECT_EQ(image.Pixels(), nullptr);
	EXPECT_EQ(entry->ReferenceCount(), 1);
	EXPECT_EQ(cache.EntryCount(), 1);
}

TEST_F(ImageCacheTest, PhotoshopLayerEntriesAreKeyedByReference)
{
	PsdTestFile file;
	file.width = 2;
	file.height = 2;
	PsdTestLayer layer;
	layer.bottom = 2;
	layer.right = 2;
	layer.name = "Face";
	layer.channels = {RawChannel(3, std::string(4, '\xFF')), RawChannel(0, std::string(4, '\xFF')),
	    RawChannel(1, std::string(4, '\0')), RawChannel(2, std::string(4, '\0'))};
	file.layers.push_back(layer);
	file.mergedData = std::string(12, '\x40');
	fDir.Write("p.psd", BuildPsd(file));
	const std::string psd = File("p.psd");

	VD_ImageCache cache;
	VD_String reference("0|-2|Face");
	VD_CachedImage byReference;
	ASSERT_EQ(cache.GetImage(psd.c_str(), &byReference, 0, &reference, false), 0);
	const std::string key = psd + "*0|-2|Face*";
	EXPECT_STREQ(byReference.Path().Buffer(), key.c_str());
	EXPECT_EQ(PixelAt(byReference, 0, 0), 0xFFFF0000u);

	// The key passed as the path, or the same path and reference again, find the entry.
	VD_CachedImage byKey;
	ASSERT_EQ(cache.GetImage(key.c_str(), &byKey, 0, &reference, false), 0);
	VD_CachedImage again;
	ASSERT_EQ(cache.GetImage(psd.c_str(), &again, 0, &reference, false), 0);
	EXPECT_EQ(cache.EntryCount(), 1);
	EXPECT_EQ(byKey.SharedEntry(), byReference.SharedEntry());
	EXPECT_EQ(again.SharedEntry(), byReference.SharedEntry());

	// The plain path is another entry (the merged image).
	VD_CachedImage merged;
	ASSERT_EQ(cache.GetImage(psd.c_str(), &merged, 0, nullptr, false), 0);
	EXPECT_EQ(cache.EntryCount(), 2);
	EXPECT_NE(merged.SharedEntry(), byReference.SharedEntry());
}

TEST_F(ImageCacheTest, TwoThreadsShareAndReleaseSafely)
{
	VD_ImageCache cache;
	const std::string paths[] = {File("a.png"), File("b.png"), File("a.png")};
	std::vector<std::thread> threads;
	std::vector<int> failures(4, 0);
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&, t] {
			VD_CachedImage images[3];
			for (int round = 0; round < 150; round++) {
				for (int i = 0; i < 3; i++) {
					VD_CachedImage& image = images[(i + t) % 3];
					if (cache.GetImage(paths[i].c_str(), &image, 0, nullptr, false) != 0
					    || image.Width() != 4)
						failures[t]++;
				}
				if (round % 3 == t % 3)
					images[round % 3].Free();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int t = 0; t < 4; t++)
		EXPECT_EQ(failures[t], 0) << "thread " << t;
	EXPECT_EQ(cache.EntryCount(), 0);
	EXPECT_EQ(cache.HandedOutCount(), 0);
	EXPECT_EQ(cache.CachedBytes(), 0u);
}

TEST_F(ImageCacheTest, ProcessWideCacheIsMadeAgainAfterDeletion)
{
	VD_ImageCache* cache = GetImageCache();
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(GetImageCache(), cache);
	EXPECT_EQ(cache->ByteBudget(), 0x100000000u);
	VD_CachedImage image;
	ASSERT_EQ(cache->GetImage(File("a.png").c_str(), &image, 0, nullptr, false), 0);

	// An image still sharing when the cache ends is left empty, not dangling.
	DeleteImageCache();
	EXPECT_EQ(image.SharedEntry(), nullptr);
	EXPECT_EQ(image.Pixels(), nullptr);
	VD_ImageCache* fresh = GetImageCache();
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(fresh->EntryCount(), 0);
	DeleteImageCache();
}

} // namespace

// Callers asking for one file at once share one decode; a file refused is remembered with why and
// not tried again until it changes on disk.
TEST_F(ImageCacheTest, AFileIsDecodedOnceAndARefusalRememberedUntilItChanges)
{
	VD_ImageCache cache;
	{
		std::vector<std::thread> threads;
		std::vector<VD_CachedImage> images(6);
		std::vector<int32_t> results(images.size(), -1);
		for (size_t t = 0; t < images.size(); t++) {
			threads.emplace_back([&, t] {
				results[t] = cache.GetImage(File("a.png").c_str(), &images[t], 0, nullptr, false);
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		for (size_t t = 0; t < images.size(); t++) {
			EXPECT_EQ(results[t], 0);
			EXPECT_EQ(images[t].SharedEntry(), images[0].SharedEntry());
		}
		EXPECT_EQ(cache.DecodeCount(), 1u);
	}

	// A PNG signature and nothing a PNG reader takes.
	fDir.Write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'Z'));
	const std::string broken = File("broken.png");
	VD_CachedImage image;
	const int32_t refused = cache.GetImage(broken.c_str(), &image, 0, nullptr, false);
	ASSERT_NE(refused, 0);
	const uint64_t decodes = cache.DecodeCount();
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(cache.GetImage(broken.c_str(), &image, 0, nullptr, false), refused);
		EXPECT_EQ(image.Pixels(), nullptr);
	}
	EXPECT_EQ(cache.DecodeCount(), decodes);
	EXPECT_EQ(cache.RefusedCount(), 1);

	// The file made readable is another file: it is read.
	{
		VD_BaseImage fixed;
		MakeSolid(fixed, 3, 5, 0xFF405060);
		ASSERT_EQ(SaveImageFile(broken.c_str(), &fixed), 0);
	}
	ASSERT_EQ(cache.GetImage(broken.c_str(), &image, 0, nullptr, false), 0);
	EXPECT_EQ(image.Width(), 3);
	EXPECT_EQ(cache.DecodeCount(), decodes + 1);
}

// While a render holds the cache, an entry whose last user lets it go stays for the next one (a
// worker's copy of the document, the next pass of a sequence); the last hold drops it.
TEST_F(ImageCacheTest, AHoldKeepsIdleEntriesUntilItGoes)
{
	DeleteImageCache();
	VD_ImageCache* cache = GetImageCache();
	{
		const VD_ImageCache::Hold render;
		const VD_ImageCache::Hold worker;
		{
			VD_CachedImage image;
			ASSERT_EQ(cache->GetImage(File("b.png").c_str(), &image, 0, nullptr, false), 0);
		}
		EXPECT_EQ(cache->EntryCount(), 1);
		VD_CachedImage again;
		ASSERT_EQ(cache->GetImage(File("b.png").c_str(), &again, 0, nullptr, false), 0);
		EXPECT_EQ(cache->DecodeCount(), 1u);
		again.Free();
		EXPECT_EQ(cache->EntryCount(), 1);
	}
	EXPECT_EQ(cache->EntryCount(), 0);
	// Without a hold an entry goes with its last user.
	{
		VD_CachedImage image;
		ASSERT_EQ(cache->GetImage(File("b.png").c_str(), &image, 0, nullptr, false), 0);
	}
	EXPECT_EQ(cache->EntryCount(), 0);
	DeleteImageCache();
}
