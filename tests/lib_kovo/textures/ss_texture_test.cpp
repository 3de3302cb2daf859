#include "lib_kovo/textures/ss_texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTexRed = 0xFFFF0000u;
constexpr uint32_t kTexGreen = 0xFF00FF00u;
constexpr uint32_t kTexBlue = 0xFF0000FFu;
constexpr uint32_t kTexWhite = 0xFFFFFFFFu;

// An 8 x 8 picture of four quadrants (red, green / blue, white) in a folder removed afterwards.
class TexPictureFile {
public:
	TexPictureFile()
	{
		std::string pattern = (fs::temp_directory_path() / "kovo-tex-XXXXXX").string();
		const char* made = mkdtemp(pattern.data());
		fRoot = made != nullptr ? made : "";
		InitImageFiles();
		VD_BaseImage image;
		EXPECT_EQ(image.Allocate(8, 8, 32), 0);
		for (int32_t y = 0; y < 8; y++) {
			for (int32_t x = 0; x < 8; x++) {
				reinterpret_cast<uint32_t*>(image.RowAddress(y))[x]
				    = y < 4 ? (x < 4 ? kTexRed : kTexGreen) : (x < 4 ? kTexBlue : kTexWhite);
			}
		}
		fPath = (fs::path(fRoot) / "quadrants.png").string();
		EXPECT_EQ(SaveImageFile(fPath.c_str(), &image), 0);
	}
	~TexPictureFile()
	{
		std::error_code error;
		fs::remove_all(fRoot, error);
	}
	const char* Path() const { return fPath.c_str(); }

private:
	std::string fRoot;
	std::string fPath;
};

// A size x size renderer whose world spans -1 .. 1, over an opaque grey shape.
struct TexCanvas {
	VD_BaseImage image;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	VD_BBox bounds;
	MeshLayer layer;

	explicit TexCanvas(int32_t size, float halfWidth, float halfHeight)
	{
		EXPECT_EQ(image.Allocate(size, size, 32), 0);
		EXPECT_EQ(scratch.Allocate(size, size, 32), 0);
		image.Buffer()->Fill(rgb_color {128, 128, 128, 255});
		EXPECT_EQ(graphics.AttachBuffer(image.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.BeginDraw();
		bounds.fEmpty = false;
		bounds.fMin = VD_Vector3(-halfWidth, -halfHeight, 0.0f);
		bounds.fMax = VD_Vector3(halfWidth, halfHeight, 0.0f);
	}
	void Draw(SS_Texture& effect, bool withLayer, VD_Rect area)
	{
		effect.Draw(graphics, *image.Buffer(), area, bounds, *scratch.Buffer(), nullptr,
		    withLayer ? &layer : nullptr, 1.0f, nullptr, true, nullptr);
	}
	uint32_t At(int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(image.RowAddress(y))[x]; }
};

::testing::AssertionResult TexNear(uint32_t actual, uint32_t expected)
{
	for (int32_t shift = 0; shift < 32; shift += 8) {
		if (std::abs(int32_t((actual >> shift) & 0xFF) - int32_t((expected >> shift) & 0xFF)) > 3)
			return ::testing::AssertionFailure() << std::hex << actual << " vs " << expected;
	}
	return ::testing::AssertionSuccess();
}

struct TexProbe {
	int32_t x;
	int32_t y;
	uint32_t colour;
};

TEST(LegacyTexture, FactoryAndFiles)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(6));
	auto* texture = dynamic_cast<SS_Texture*>(made.get());
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(made->StyleType(), 6);
	EXPECT_FALSE(made->ShowsInEditView());
	// Its file is neither listed nor reported as missing.
	texture->SetFilePath("/kovo-gone/old.png");
	VD_StringList list;
	made->ListFiles(list);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_FALSE(made->HasMissingFile());
	EXPECT_TRUE(made->RefersToFile("/kovo-gone/old.png"));
}

TEST(LegacyTexture, StretchCoversTheWidenedBoundsOnce)
{
	TexPictureFile picture;
	TexCanvas canvas(64, 1.0f, 0.5f);
	SS_Texture effect;
	effect.SetFilePath(picture.Path());
	effect.fFillMode = SS_Texture::kStretch;
	canvas.Draw(effect, true, VD_Rect(0, 0, 63, 63));
	const TexProbe probes[] = {{16, 24, kTexRed}, {48, 24, kTexGreen}, {16, 40, kTexBlue},
	    {48, 40, kTexWhite}, {32, 4, 0xFF808080u}};
	for (const TexProbe& p : probes)
		EXPECT_TRUE(TexNear(canvas.At(p.x, p.y), p.colour)) << p.x << ", " << p.y;
}

TEST(LegacyTexture, TileKeepsThePicturesPixelsAroundTheOrigin)
{
	TexPictureFile picture;
	// 256 pixels high: one picture pixel covers 2 / 128 layer units, two target pixels.
	TexCanvas canvas(256, 1.0f, 1.0f);
	SS_Texture effect;
	effect.SetFilePath(picture.Path());
	canvas.Draw(effect, true, VD_Rect(0, 0, 255, 255));
	const TexProbe probes[] = {{124, 124, kTexRed}, {132, 124, kTexGreen}, {124, 132, kTexBlue},
	    {132, 132, kTexWhite}, {140, 124, kTexRed}, {124, 116, kTexBlue}};
	for (const TexProbe& p : probes)
		EXPECT_TRUE(TexNear(canvas.At(p.x, p.y), p.colour)) << p.x << ", " << p.y;
}

TEST(LegacyTexture, PreviewWithoutALayer)
{
	TexPictureFile picture;
	struct Case {
		int32_t mode;
		TexProbe probes[3];
	};
	const Case cases[] = {
	    {SS_Texture::kStretch, {{16, 16, kTexRed}, {48, 16, kTexGreen}, {16, 48, kTexBlue}}},
	    {SS_Texture::kTile, {{2, 2, kTexRed}, {6, 2, kTexGreen}, {10, 2, kTexRed}}},
	};
	for (const Case& c : cases) {
		TexCanvas canvas(64, 1.0f, 1.0f);
		SS_Texture effect;
		effect.SetFilePath(picture.Path());
		effect.fFillMode = c.mode;
		canvas.Draw(effect, false, VD_Rect(0, 0, 63, 63));
		for (const TexProbe& p : c.probes)
			EXPECT_TRUE(TexNear(canvas.At(p.x, p.y), p.colour)) << c.mode << ": " << p.x;
	}
}

TEST(LegacyTexture, StoredForms)
{
	SS_Texture sample;
	sample.SetFilePath("/kovo-gone/old.png");
	sample.fFillMode = SS_Texture::kStretch;

	VD_JSONDocWriter writer;
	sample.WriteJSON(writer, K_EffectContext());
	const std::string json(writer.OutputText(), writer.OutputLength());
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(json.data(), json.size()));
	SS_Texture fromJson;
	ASSERT_TRUE(fromJson.ReadJSON(reader, K_EffectContext()));
	EXPECT_STREQ(fromJson.FilePath().Buffer(), "/kovo-gone/old.png");
	EXPECT_EQ(fromJson.fFillMode, SS_Texture::kStretch);

	for (int32_t version : {37, 56}) {
		VD_MemStream out;
		(void)out.OpenForWriting(0);
		out.SetVersion(version);
		sample.WriteLegacy(out, K_EffectContext());
		const std::string text(out.Data(), size_t(out.Size()));
		EXPECT_EQ(text, version < 38 ? "\"/kovo-gone/old.png\" 1 " : "\"/kovo-gone/old.png\" 1 \"\" ");
		VD_MemStream in;
		ASSERT_EQ(in.OpenForReading(text.data(), int32_t(text.size())), 0);
		in.SetVersion(version);
		SS_Texture read;
		ASSERT_TRUE(read.ReadLegacy(in, K_EffectContext())) << version;
		EXPECT_STREQ(read.FilePath().Buffer(), "/kovo-gone/old.png");
		EXPECT_EQ(read.fFillMode, 1);
	}
	VD_MemStream truncated;
	const std::string cut = "\"/a.png\" 1 ";
	ASSERT_EQ(truncated.OpenForReading(cut.data(), int32_t(cut.size())), 0);
	truncated.SetVersion(56);
	SS_Texture broken;
	EXPECT_FALSE(broken.ReadLegacy(truncated, K_EffectContext()));
}

} // namespace
