#include "vd_base/drawing/vd_texturecache.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vd_base/drawing/drawing_test_util.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_texturecacheentry.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { sContext = new GLTestContext(64, 64); }
	static void TearDownTestSuite()
	{
		delete sContext;
		sContext = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(fContext.IsValid()) << "no off-screen OpenGL context";
		fCache = std::make_unique<VD_TextureCache>();
	}

	// Level 0 of the entry's texture as 0xAARRGGBB words, row 0 first.
	std::vector<uint32_t> TexturePixels(VD_TextureCacheEntry* entry)
	{
		std::vector<uint32_t> pixels(size_t(entry->width) * entry->height);
		fCache->BindTexture(entry);
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
		return pixels;
	}

	GLint MinFilter(VD_TextureCacheEntry* entry)
	{
		fCache->BindTexture(entry);
		GLint filter = 0;
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
		return filter;
	}

	static inline GLTestContext* sContext = nullptr;
	GLTestContext& fContext = *sContext;
	std::unique_ptr<VD_TextureCache> fCache;
};

TEST(TextureCacheExtensionTest, MatchesWholeWordsUpToTheFirstEmptyWord)
{
	const char* kName = "GL_ARB_texture_non_power_of_two";
	struct Case {
		const char* extensions;
		bool found;
	};
	const Case cases[] = {
	    {"GL_ARB_texture_non_power_of_two", true},
	    {"GL_A GL_ARB_texture_non_power_of_two GL_B", true},
	    {"GL_A GL_B", false},
	    {"GL_A  GL_ARB_texture_non_power_of_two", false},
	    {" GL_ARB_texture_non_power_of_two", false},
	    {"GL_ARB_texture_non_power_of_two_x", false},
	    {"gl_arb_texture_non_power_of_two", false},
	    {"", false},
	    {nullptr, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(VD_TextureCache::HasExtension(c.extensions, kName), c.found)
		    << (c.extensions ? c.extensions : "(null)");
	}
}

TEST_F(TextureCacheTest, MesaHasNonPowerOfTwoTextures)
{
	EXPECT_FALSE(fCache->powerOfTwoOnly);
	EXPECT_TRUE(fCache->mipmaps);
	EXPECT_EQ(fCache->budgetBytes, 268435456u);
	EXPECT_EQ(fCache->maxTextureBytes, 16777216u);
}

TEST_F(TextureCacheTest, SharesBySourceAndDeletesWithTheLastUse)
{
	auto image = MakeImage32(16, 16, 0xFF102030);
	VD_TextureCacheEntry* first = fCache->Acquire(image->Buffer(), true, false, false);
	ASSERT_NE(first, nullptr);
	VD_TextureCacheEntry* second = fCache->Acquire(image->Buffer(), false, true, true);
	EXPECT_EQ(second, first);
	EXPECT_EQ(first->useCount, 2);
	EXPECT_FALSE(first->grey) << "a shared entry keeps the arguments it was made with";
	const GLuint name = first->textureName;
	EXPECT_TRUE(glIsTexture(name));

	fCache->Release(first);
	EXPECT_EQ(fCache->entries.Count(), 1);
	EXPECT_TRUE(glIsTexture(name));
	fCache->Release(second);
	EXPECT_EQ(fCache->entries.Count(), 0);
	EXPECT_FALSE(glIsTexture(name));

	fCache->Release(nullptr);
	fCache->BindTexture(nullptr);
}

TEST_F(TextureCacheTest, UploadsPixelsInTheFrameworkOrder)
{
	auto image = MakeImage32(4, 2, 0x80FF4010);
	reinterpret_cast<uint32_t*>(image->RowAddress(1))[3] = 0xFF0000FF;
	VD_TextureCacheEntry* entry = fCache->Acquire(image->Buffer(), false, false, false);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->width, 4u);
	EXPECT_EQ(entry->height, 2u);
	EXPECT_EQ(entry->copy, nullptr);
	const std::vector<uint32_t> pixels = TexturePixels(entry);
	EXPECT_EQ(pixels[0], 0x80FF4010u);
	EXPECT_EQ(pixels[7], 0xFF0000FFu);

	const GLuint first = entry->textureName;
	fCache->Upload(entry);
	EXPECT_NE(entry->textureName, 0u);
	if (entry->textureName != first) {
		EXPECT_FALSE(glIsTexture(first)) << "a second upload replaces the texture";
	}
	EXPECT_EQ(TexturePixels(entry)[7], 0xFF0000FFu);
	fCache->Release(entry);
}

TEST_F(TextureCacheTest, SizesFollowTheLimitAndThePowerOfTwoRule)
{
	auto wide = MakeImage32(1000, 300, 0xFF00FF00);
	VD_TextureCacheEntry* entry = fCache->Acquire(wide->Buffer(), true, true, false);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->width, 1000u);
	EXPECT_EQ(entry->height, 300u);
	EXPECT_TRUE(entry->copy == nullptr || !entry->copy->HasPixels());
	fCache->Release(entry);

	auto large = MakeImage32(3000, 1500, 0xFF0000FF);
	entry = fCache->Acquire(large->Buffer(), true, false, false);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->width, 2048u);
	EXPECT_EQ(entry->height, 1024u);
	fCache->Release(entry);

	fCache->powerOfTwoOnly = true;
	entry = fCache->Acquire(wide->Buffer(), true, true, false);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->width, 512u);
	EXPECT_EQ(entry->height, 512u);
	ASSERT_TRUE(entry->copy != nullptr && entry->copy->HasPixels());
	EXPECT_EQ(entry->copy->Width(), 512);
	EXPECT_EQ(*reinterpret_cast<uint32_t*>(entry->copy->PixelAddress(300, 400)), 0xFF00FF00u);
	fCache->Release(entry);

	auto tiny = MakeImage32(12, 3, 0xFF000000);
	entry = fCache->Acquire(tiny->Buffer(), true, false, false);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->width, 8u) << "sides below 16 give 8";
	EXPECT_EQ(entry->copy, nullptr) << "the copy goes when it is not to be kept";
	fCache->Release(entry);
}

TEST_F(TextureCacheTest, GreyEntriesUploadADesaturatedCopy)
{
	auto image = MakeImage32(8, 8, 0xFFFF0000);
	VD_TextureCacheEntry* entry = fCache->Acquire(image->Buffer(), true, true, true);
	ASSERT_NE(entry, nullptr);
	EXPECT_TRUE(entry->grey);
	ASSERT_TRUE(entry->copy && entry->copy->HasPixels());
	const uint32_t texel = TexturePixels(entry)[0];
	EXPECT_EQ(texel & 0xFF, (texel >> 8) & 0xFF);
	EXPECT_EQ(texel & 0xFF, (texel >> 16) & 0xFF);
	EXPECT_EQ(*reinterpret_cast<uint32_t*>(image->RowAddress(0)), 0xFFFF0000u)
	    << "the source is left as it was";
	fCache->Release(entry);
}

TEST_F(TextureCacheTest, FiltersFollowSmoothingAndMipmaps)
{
	auto smoothImage = MakeImage32(16, 16, 0xFFFFFFFF);
	auto sharpImage = MakeImage32(16, 16, 0xFF000000);
	VD_TextureCacheEntry* smooth = fCache->Acquire(smoothImage->Buffer(), true, false, false);
	VD_TextureCacheEntry* sharp = fCache->Acquire(sharpImage->Buffer(), false, false, false);
	ASSERT_TRUE(smooth && sharp);
	EXPECT_TRUE(smooth->mipmapped);
	EXPECT_FALSE(sharp->mipmapped);
	EXPECT_EQ(MinFilter(smooth), GL_LINEAR_MIPMAP_LINEAR);
	EXPECT_EQ(MinFilter(sharp), GL_NEAREST);
	fCache->Release(smooth);
	fCache->Release(sharp);
}

TEST_F(TextureCacheTest, OverBudgetLowersTheLimitAndMarksEntriesStale)
{
	fCache->budgetBytes = 1000000;
	auto a = MakeImage32(256, 256, 0xFF000000);
	auto b = MakeImage32(256, 256, 0xFF000000);
	auto c = MakeImage32(400, 400, 0xFF000000);
	VD_TextureCacheEntry* first = fCache->Acquire(a->Buffer(), true, false, false);
	VD_TextureCacheEntry* second = fCache->Acquire(b->Buffer(), true, false, false);
	ASSERT_TRUE(first && second);
	EXPECT_FALSE(first->stale);
	EXPECT_EQ(fCache->maxTextureBytes, 16777216u);

	VD_TextureCacheEntry* third = fCache->Acquire(c->Buffer(), true, false, false);
	ASSERT_NE(third, nullptr);
	EXPECT_EQ(fCache->maxTextureBytes, 750000u / 2);
	EXPECT_TRUE(first->stale);
	EXPECT_TRUE(second->stale);
	EXPECT_FALSE(third->stale);
	EXPECT_EQ(third->width, 256u) << "the largest side whose square fits the new limit";
	EXPECT_EQ(third->height, 256u);

	fCache->Release(first);
	fCache->Release(second);
	EXPECT_EQ(fCache->maxTextureBytes, 750000u / 2) << "the limit stays while textures exist";
	fCache->Release(third);
	EXPECT_EQ(fCache->maxTextureBytes, 16777216u);
}

TEST_F(TextureCacheTest, AnOversizedFirstSourceNeedsNoShare)
{
	fCache->budgetBytes = 1000;
	auto image = MakeImage32(32, 32, 0xFF000000);
	VD_TextureCacheEntry* entry = fCache->Acquire(image->Buffer(), true, false, false);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(fCache->maxTextureBytes, 16777216u);
	fCache->Release(entry);
}

TEST_F(TextureCacheTest, RejectsSourcesWithoutThirtyTwoBitPixels)
{
	VD_PixelBuffer empty;
	EXPECT_EQ(fCache->Acquire(&empty, true, false, false), nullptr);
	VD_BaseImage grey8;
	ASSERT_EQ(grey8.Allocate(8, 8, 8), 0);
	EXPECT_EQ(fCache->Acquire(grey8.Buffer(), true, false, false), nullptr);
	EXPECT_EQ(fCache->entries.Count(), 0);
}

// An entry that kept no copy and has another size than its source must not upload straight
// from the source: that reads beyond the source's pixels.
TEST_F(TextureCacheTest, RefreshWithoutACopyScalesTheSource)
{
	fCache->powerOfTwoOnly = true;
	auto image = MakeImage32(20, 10, 0xFF0000FF);
	VD_TextureCacheEntry* entry = fCache->Acquire(image->Buffer(), false, false, false);
	ASSERT_NE(entry, nullptr);
	ASSERT_EQ(entry->width, 16u);
	ASSERT_EQ(entry->copy, nullptr);
	image->Fill({0, 255, 0, 255});
	fCache->Refresh(entry);
	EXPECT_EQ(entry->copy, nullptr);
	for (uint32_t texel : TexturePixels(entry))
		ASSERT_EQ(texel, 0xFF00FF00u);
	fCache->Release(entry);
}

TEST_F(TextureCacheTest, RefreshUpdatesAKeptCopyAndADirectUpload)
{
	auto kept = MakeImage32(20, 10, 0xFF0000FF);
	auto direct = MakeImage32(6, 4, 0xFF0000FF);
	VD_TextureCacheEntry* scaled = nullptr;
	{
		fCache->powerOfTwoOnly = true;
		scaled = fCache->Acquire(kept->Buffer(), true, true, false);
		fCache->powerOfTwoOnly = false;
	}
	VD_TextureCacheEntry* same = fCache->Acquire(direct->Buffer(), false, false, false);
	ASSERT_TRUE(scaled && same);
	kept->Fill({255, 0, 0, 255});
	direct->Fill({255, 0, 0, 255});
	fCache->Refresh(scaled);
	fCache->Refresh(same);
	EXPECT_EQ(*reinterpret_cast<uint32_t*>(scaled->copy->PixelAddress(15, 15)), 0xFFFF0000u);
	for (uint32_t texel : TexturePixels(scaled))
		ASSERT_EQ(texel, 0xFFFF0000u);
	for (uint32_t texel : TexturePixels(same))
		ASSERT_EQ(texel, 0xFFFF0000u);
	fCache->Release(scaled);
	fCache->Release(same);
}

TEST_F(TextureCacheTest, TheProcessWideCacheIsMadeOnceAndFreed)
{
	VD_TextureCache* cache = GetGLTextureCache();
	ASSERT_NE(cache, nullptr);
	EXPECT_EQ(GetGLTextureCache(), cache);
	auto image = MakeImage32(8, 8, 0xFF000000);
	VD_TextureCacheEntry* entry = cache->Acquire(image->Buffer(), true, false, false);
	ASSERT_NE(entry, nullptr);
	const GLuint name = entry->textureName;
	FreeGLTextureCache();
	EXPECT_FALSE(glIsTexture(name)) << "textures in use go with the cache";
	VD_TextureCache* again = GetGLTextureCache();
	EXPECT_EQ(again->entries.Count(), 0);
	FreeGLTextureCache();
}

} // namespace
