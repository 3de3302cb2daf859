#include "lib_kovo/textures/ss_texture2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/movies/vd_ffmpeg_io_writer.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTex2Red = 0xFFFF0000u;
constexpr uint32_t kTex2Green = 0xFF00FF00u;
constexpr uint32_t kTex2Blue = 0xFF0000FFu;
constexpr uint32_t kTex2White = 0xFFFFFFFFu;
constexpr uint32_t kTex2Grey = 0xFF808080u;

// A temporary folder for pictures and movies, removed afterwards.
class Tex2Dir {
public:
	Tex2Dir()
	{
		std::string pattern = (fs::temp_directory_path() / "kovo-tex2-XXXXXX").string();
		const char* made = mkdtemp(pattern.data());
		fRoot = made != nullptr ? made : "";
		InitImageFiles();
	}
	~Tex2Dir()
	{
		std::error_code error;
		fs::remove_all(fRoot, error);
	}
	std::string Path(const std::string& name) const { return (fs::path(fRoot) / name).string(); }

private:
	std::string fRoot;
};

void Tex2SetPixel(VD_BaseImage& image, int32_t x, int32_t y, uint32_t colour)
{
	reinterpret_cast<uint32_t*>(image.RowAddress(y))[x] = colour;
}

// A picture of four quadrants: red top left, green top right, blue bottom left, white bottom
// right; or, with halfClear, transparent on the left and green on the right.
std::string Tex2Picture(const Tex2Dir& dir, const char* name, bool halfClear = false)
{
	VD_BaseImage image;
	EXPECT_EQ(image.Allocate(8, 8, 32), 0);
	for (int32_t y = 0; y < 8; y++) {
		for (int32_t x = 0; x < 8; x++) {
			uint32_t colour = y < 4 ? (x < 4 ? kTex2Red : kTex2Green) : (x < 4 ? kTex2Blue : kTex2White);
			if (halfClear)
				colour = x < 4 ? 0x00000000u : kTex2Green;
			Tex2SetPixel(image, x, y, colour);
		}
	}
	const std::string path = dir.Path(name);
	EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
	return path;
}

// A 64 x 64 renderer whose world spans -1 .. 1, over an opaque grey shape; bounds 2 wide and 1
// high about the origin.
struct Tex2Canvas {
	VD_BaseImage image;
	VD_BaseImage scratch;
	VD_BaseImage spare;
	VD_Graphics graphics;
	VD_BBox bounds;
	KovoDoc document;

	Tex2Canvas()
	{
		EXPECT_EQ(image.Allocate(64, 64, 32), 0);
		EXPECT_EQ(scratch.Allocate(64, 64, 32), 0);
		image.Buffer()->Fill(rgb_color {128, 128, 128, 255});
		EXPECT_EQ(graphics.AttachBuffer(image.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.BeginDraw();
		bounds.fEmpty = false;
		bounds.fMin = VD_Vector3(-1.0f, -0.5f, 0.0f);
		bounds.fMax = VD_Vector3(1.0f, 0.5f, 0.0f);
	}
	void Draw(K_ShapeStyle& effect, bool rendering = true, K_Shape* shape = nullptr,
	    MeshLayer* layer = nullptr, bool supersample = false)
	{
		effect.Draw(graphics, *image.Buffer(), VD_Rect(0, 0, 63, 63), bounds, *scratch.Buffer(),
		    &document, layer, 1.0f, shape, rendering, supersample ? &spare : nullptr);
	}
	uint32_t At(int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(image.RowAddress(y))[x]; }
};

// Whether two pixels are within 3 per channel.
::testing::AssertionResult Tex2Near(uint32_t actual, uint32_t expected)
{
	for (int32_t shift = 0; shift < 32; shift += 8) {
		const int32_t a = int32_t((actual >> shift) & 0xFF);
		const int32_t e = int32_t((expected >> shift) & 0xFF);
		if (std::abs(a - e) > 3) {
			return ::testing::AssertionFailure()
			    << std::hex << "0x" << actual << " is not near 0x" << expected;
		}
	}
	return ::testing::AssertionSuccess();
}

// A unit square shape whose effect handles turn by rotation and scale by scale.
struct Tex2Shape {
	K_Mesh mesh;
	K_Shape* shape;

	Tex2Shape(float rotation, float scale)
	{
		shape = AddMeshShape(mesh,
		    AddMeshPolygon(mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true),
		    true);
		shape->fEffectRotation.SetCurValue(rotation);
		shape->fEffectScale.SetCurValue(scale);
	}
};

TEST(Texture2, FactoryAndSlots)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffectByType(10));
	ASSERT_NE(dynamic_cast<SS_Texture2*>(made.get()), nullptr);
	EXPECT_EQ(made->StyleType(), 10);
	EXPECT_TRUE(made->IsPositionDependent());
	EXPECT_TRUE(made->ShowsInEditView());
	EXPECT_EQ(made->CountChannels(), 0);

	SS_Texture2 effect;
	EXPECT_FALSE(effect.HasMissingFile());
	effect.SetFilePath("/kovo-gone/sky.png");
	EXPECT_TRUE(effect.HasMissingFile());
	EXPECT_TRUE(effect.RefersToFile("/kovo-gone/sky.png"));
	EXPECT_FALSE(effect.RefersToFile("/kovo-gone"));
	EXPECT_FALSE(effect.RefersToFile(""));

	VD_StringList list;
	list.Append("/z.png");
	list.Append("/a.png");
	effect.ListFiles(list);
	effect.ListFiles(list);
	ASSERT_EQ(list.Count(), 3);
	EXPECT_TRUE(list.IsSorted());
	EXPECT_STREQ(list.StringAt(0), "/a.png");
	EXPECT_STREQ(list.StringAt(1), "/kovo-gone/sky.png");

	std::vector<std::unique_ptr<VD_Message>> tree;
	effect.AddFileNodes(nullptr, tree);
	ASSERT_EQ(tree.size(), 1u);
	const char* text = nullptr;
	EXPECT_TRUE(tree[0]->FindString("FilePath", text));
	EXPECT_STREQ(text, "/kovo-gone/sky.png");
	EXPECT_TRUE(tree[0]->FindString("NodeType", text));
	EXPECT_STREQ(text, "Leaf");
}

TEST(Texture2, HandlesPlaceTurnAndScaleThePicture)
{
	// (u, v) of a point for handles (0, 0) and (0, 0.5): upright, one picture height 1.125.
	float u = 0.0f;
	float v = 0.0f;
	SS_Texture2::TextureCoordinates(VD_Vector2(0, 0), VD_Vector2(0, 0.5f), 1.0f, VD_Vector2(0, 0), u, v);
	EXPECT_FLOAT_EQ(u, 0.5f);
	EXPECT_FLOAT_EQ(v, 0.5f);
	SS_Texture2::TextureCoordinates(
	    VD_Vector2(0, 0), VD_Vector2(0, 0.5f), 1.0f, VD_Vector2(-0.5625f, 0.5625f), u, v);
	EXPECT_NEAR(u, 0.0f, 1e-5f);
	EXPECT_NEAR(v, 0.0f, 1e-5f);
	// Twice as wide a picture keeps its height.
	SS_Texture2::TextureCoordinates(
	    VD_Vector2(0, 0), VD_Vector2(0, 0.5f), 2.0f, VD_Vector2(1.125f, 0.0f), u, v);
	EXPECT_NEAR(u, 1.0f, 1e-5f);

	const VD_Vector2 points[] = {{0.1f, 0.3f}, {-0.4f, 0.2f}, {0.25f, -0.6f}};
	for (const VD_Vector2& p : points) {
		float u0 = 0.0f;
		float v0 = 0.0f;
		SS_Texture2::TextureCoordinates(VD_Vector2(0, 0), VD_Vector2(0, 0.5f), 1.5f, p, u0, v0);
		// Swapped handles: the point turned half round shows what the point showed.
		float u1 = 0.0f;
		float v1 = 0.0f;
		SS_Texture2::TextureCoordinates(
		    VD_Vector2(0, 0), VD_Vector2(0, -0.5f), 1.5f, VD_Vector2(-p.x, -p.y), u1, v1);
		EXPECT_NEAR(u1, u0, 1e-5f);
		EXPECT_NEAR(v1, v0, 1e-5f);
		// Half the distance: the picture is half as large.
		SS_Texture2::TextureCoordinates(
		    VD_Vector2(0, 0), VD_Vector2(0, 0.25f), 1.5f, VD_Vector2(p.x / 2, p.y / 2), u1, v1);
		EXPECT_NEAR(u1, u0, 1e-5f);
		EXPECT_NEAR(v1, v0, 1e-5f);
	}
}

TEST(Texture2, DrawsTheQuadrantsWhereTheHandlesPutThem)
{
	Tex2Dir dir;
	const std::string picture = Tex2Picture(dir, "quadrants.png");
	struct Case {
		const char* name;
		float rotation;
		float scale;
		bool withShape;
		int32_t x;
		int32_t y;
		uint32_t expected;
	};
	const float pi = 3.14159265f;
	const Case cases[] = {
	    {"no handles, top left", 0, 1, false, 23, 23, kTex2Red},
	    {"no handles, top right", 0, 1, false, 41, 23, kTex2Green},
	    {"no handles, bottom left", 0, 1, false, 23, 41, kTex2Blue},
	    {"no handles, bottom right", 0, 1, false, 41, 41, kTex2White},
	    {"shape handles, top left", 0, 1, true, 23, 23, kTex2Red},
	    {"swapped handles, top left", pi, 1, true, 23, 23, kTex2White},
	    {"swapped handles, bottom right", pi, 1, true, 41, 41, kTex2Red},
	    {"full size at the corner", 0, 1, true, 19, 19, kTex2Red},
	    {"half size repeats sooner", 0, 0.5f, true, 19, 19, kTex2White},
	    {"tile repeats outside", 0, 1, false, 4, 23, kTex2Green},
	};
	for (const Case& c : cases) {
		Tex2Canvas canvas;
		SS_Texture2 effect;
		effect.SetFilePath(picture.c_str());
		Tex2Shape shape(c.rotation, c.scale);
		canvas.Draw(effect, true, c.withShape ? shape.shape : nullptr);
		EXPECT_TRUE(Tex2Near(canvas.At(c.x, c.y), c.expected)) << c.name;
	}
}

TEST(Texture2, DontRepeatDrawsOnePictureOfTheHandlesSize)
{
	Tex2Dir dir;
	const std::string picture = Tex2Picture(dir, "quadrants.png");
	// The picture's rows down one column: 1.125 times the bounds' height, half with half handles.
	const auto pictureRows = [&](float scale) {
		Tex2Canvas canvas;
		SS_Texture2 effect;
		effect.SetFilePath(picture.c_str());
		effect.fFillMode = SS_Texture2::kDontRepeat;
		Tex2Shape shape(0.0f, scale);
		canvas.Draw(effect, true, shape.shape);
		EXPECT_TRUE(Tex2Near(canvas.At(4, 23), kTex2Grey));
		int32_t rows = 0;
		for (int32_t y = 0; y < 64; y++)
			rows += Tex2Near(canvas.At(36, y), kTex2Grey) ? 0 : 1;
		return rows;
	};
	const int32_t full = pictureRows(1.0f);
	EXPECT_NEAR(full, 36, 2);
	EXPECT_NEAR(pictureRows(0.5f) * 2, full, 3);
}

TEST(Texture2, ThroughTransparencyCutsTheShapeOnlyWhenRendering)
{
	Tex2Dir dir;
	const std::string picture = Tex2Picture(dir, "half.png", true);
	struct Case {
		const char* name;
		bool rendering;
		bool through;
		bool supersample;
		uint32_t left;
		uint32_t right;
	};
	const Case cases[] = {
	    {"render, through", true, true, false, 0x00000000u, kTex2Green},
	    {"render, supersampled", true, true, true, 0x00000000u, kTex2Green},
	    {"render, plain", true, false, false, kTex2Grey, kTex2Green},
	    {"editing view, through", false, true, false, kTex2Grey, kTex2Green},
	};
	for (const Case& c : cases) {
		Tex2Canvas canvas;
		SS_Texture2 effect;
		effect.SetFilePath(picture.c_str());
		effect.fThroughAlpha = c.through;
		canvas.Draw(effect, c.rendering, nullptr, nullptr, c.supersample);
		const uint32_t left = canvas.At(22, 32);
		if (c.left == 0) {
			EXPECT_EQ(left >> 24, 0u) << c.name;
		} else {
			EXPECT_TRUE(Tex2Near(left, c.left)) << c.name;
		}
		EXPECT_TRUE(Tex2Near(canvas.At(42, 32), c.right)) << c.name;
	}
}

TEST(Texture2, EditingViewTintsLayersOtherThanTheCurrentOne)
{
	Tex2Dir dir;
	const std::string picture = Tex2Picture(dir, "quadrants.png");
	uint32_t& flags = KovoModelState::Instance().displayQualityFlags;
	const uint32_t savedFlags = flags;
	uint32_t seen[2] = {};
	for (int32_t fade = 0; fade < 2; fade++) {
		Tex2Canvas canvas;
		auto owned = std::make_unique<MeshLayer>();
		MeshLayer* layer = owned.get();
		canvas.document.AddLayer(std::move(owned));
		auto current = std::make_unique<MeshLayer>();
		canvas.document.SetCurrentLayer(current.get());
		canvas.document.AddLayer(std::move(current));
		flags = fade == 1 ? (savedFlags | 0x1000u) : (savedFlags & ~0x1000u);
		SS_Texture2 effect;
		effect.SetFilePath(picture.c_str());
		canvas.Draw(effect, false, nullptr, layer);
		seen[fade] = canvas.At(23, 23);
	}
	flags = savedFlags;
	EXPECT_TRUE(Tex2Near(seen[0], kTex2Red));
	EXPECT_FALSE(Tex2Near(seen[1], kTex2Red));
	EXPECT_FALSE(Tex2Near(seen[1], kTex2Grey));
}

TEST(Texture2, NothingIsDrawnWithoutAPicture)
{
	for (const char* path : {"", "/kovo-gone/sky.png"}) {
		Tex2Canvas canvas;
		SS_Texture2 effect;
		effect.SetFilePath(path);
		canvas.Draw(effect);
		EXPECT_EQ(canvas.At(32, 32), kTex2Grey) << path;
		EXPECT_FALSE(effect.Picture().HasPixels());
	}
}

TEST(Texture2, MovieFrameFollowsTheDocumentTime)
{
	struct Case {
		int32_t frame;
		int32_t offset;
		float documentFps;
		float movieFps;
		int32_t count;
		bool withDocument;
		int32_t expected;
	};
	const Case cases[] = {
	    {0, 12, 24.0f, 12.0f, 20, true, 6},
	    {1, 0, 24.0f, 12.0f, 20, true, 1},   // 0.5 rounds away from zero
	    {100, 0, 24.0f, 12.0f, 20, true, 19}, // past the end: the last frame
	    {-30, 0, 24.0f, 12.0f, 20, true, 0},  // before the start: the first
	    {7, 0, 24.0f, 0.0f, 20, true, 9},     // no movie rate counts as 30
	    {50, 3, 24.0f, 12.0f, 20, false, 0},  // without a document: time 0
	};
	for (const Case& c : cases) {
		EXPECT_EQ(SS_Texture2::MovieFrameFor(
		              c.frame, c.offset, c.documentFps, c.movieFps, c.count, c.withDocument),
		    c.expected)
		    << c.frame << " + " << c.offset;
	}
}

TEST(Texture2, MovieShowsTheFrameOfTheDocumentTimeDecodingEachOnce)
{
	Tex2Dir dir;
	const std::string movie = dir.Path("clip.avi");
	constexpr int32_t kFrames = 10;
	{
		FFMPEGWriter writer;
		VD_BaseImage frame;
		ASSERT_EQ(frame.Allocate(16, 16, 32), 0);
		ASSERT_TRUE(writer.Open(movie.c_str(), 12.0f, kFrames, *frame.Buffer(), "AVI (PNG alpha-PCM)", nullptr));
		for (int32_t i = 0; i < kFrames; i++) {
			frame.Buffer()->Fill(rgb_color {uint8_t(20 * i), 0, 0, 255});
			writer.WriteVideoFrame(*frame.Buffer());
		}
		ASSERT_TRUE(writer.Close());
	}
	Tex2Canvas canvas;
	canvas.document.SetFps(24.0f);
	MeshLayer layer;
	layer.SetTimingOffset(12);
	SS_Texture2 effect;
	effect.SetFilePath(movie.c_str());
	struct Step {
		int32_t frame;
		int32_t movieFrame;
		int32_t decoded;
	};
	const Step steps[] = {{0, 6, 1}, {0, 6, 1}, {1, 7, 2}, {2, 7, 2}, {100, 9, 3}, {-40, 0, 4}};
	for (const Step& s : steps) {
		canvas.document.SetCurFrame(s.frame);
		canvas.Draw(effect, true, nullptr, &layer);
		ASSERT_TRUE(effect.IsMovie());
		EXPECT_EQ(effect.MovieFrame(), s.movieFrame) << s.frame;
		EXPECT_EQ(effect.MovieFramesDecoded(), s.decoded) << s.frame;
		EXPECT_TRUE(Tex2Near(canvas.At(32, 32), 0xFF000000u | uint32_t(20 * s.movieFrame) << 16))
		    << s.frame;
	}
}

std::string Tex2Legacy(const K_ShapeStyle& effect, int32_t version)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	effect.WriteLegacy(stream, K_EffectContext());
	return std::string(stream.Data(), size_t(stream.Size()));
}

bool Tex2ReadLegacy(const std::string& text, int32_t version, K_ShapeStyle& effect,
    const char* fileBase = nullptr)
{
	VD_MemStream stream;
	if (stream.OpenForReading(text.data(), int32_t(text.size())) != 0)
		return false;
	stream.SetVersion(version);
	K_EffectContext context;
	context.fileBase = fileBase;
	return effect.ReadLegacy(stream, context);
}

TEST(Texture2, StoredFormsKeepTheSettings)
{
	SS_Texture2 sample;
	sample.SetFilePath("/kovo-gone/sky.png");
	sample.fFillMode = SS_Texture2::kDontRepeat;
	sample.fThroughAlpha = true;

	VD_JSONDocWriter writer;
	sample.WriteJSON(writer, K_EffectContext());
	const std::string json(writer.OutputText(), writer.OutputLength());
	VD_JSONDocReader reader;
	ASSERT_TRUE(reader.Parse(json.data(), json.size()));
	SS_Texture2 fromJson;
	ASSERT_TRUE(fromJson.ReadJSON(reader, K_EffectContext()));
	EXPECT_STREQ(fromJson.FilePath().Buffer(), "/kovo-gone/sky.png");
	EXPECT_EQ(fromJson.fFillMode, SS_Texture2::kDontRepeat);
	EXPECT_TRUE(fromJson.fThroughAlpha);

	const std::string text = Tex2Legacy(sample, 56);
	EXPECT_EQ(text, "\"/kovo-gone/sky.png\" 1 true \"\" ") << text;
	SS_Texture2 fromText;
	ASSERT_TRUE(Tex2ReadLegacy(text, 56, fromText));
	EXPECT_STREQ(fromText.FilePath().Buffer(), "/kovo-gone/sky.png");
	EXPECT_EQ(fromText.fFillMode, 1);
	EXPECT_TRUE(fromText.fThroughAlpha);

	// Version 37 stores no through transparency and no bookmark.
	const std::string older = Tex2Legacy(sample, 37);
	EXPECT_EQ(older, "\"/kovo-gone/sky.png\" 1 ") << older;
	SS_Texture2 fromOlder;
	fromOlder.fThroughAlpha = true;
	ASSERT_TRUE(Tex2ReadLegacy(older, 37, fromOlder));
	EXPECT_FALSE(fromOlder.fThroughAlpha);
	EXPECT_EQ(fromOlder.fFillMode, 1);

	for (const char* bad : {"", "\"/a.png\"", "\"/a.png\" 1", "\"/a.png\" 1 maybe"}) {
		SS_Texture2 broken;
		EXPECT_FALSE(Tex2ReadLegacy(bad, 56, broken)) << bad;
	}
	// Without the bookmark text the read fails only when no file base is given.
	SS_Texture2 noBookmark;
	EXPECT_FALSE(Tex2ReadLegacy("\"/a.png\" 1 true", 56, noBookmark));
	EXPECT_TRUE(Tex2ReadLegacy("\"/a.png\" 1 true", 56, noBookmark, "/kovo-gone/doc.kovo"));
}

TEST(Texture2, DocumentsKeepTheTexture)
{
	auto document = std::make_unique<KovoDoc>();
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	auto texture = std::make_unique<SS_Texture2>();
	texture->SetFilePath("/kovo-gone/sky.png");
	texture->fThroughAlpha = true;
	AddMeshShape(mesh, AddMeshPolygon(mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, true), true)
	    ->fMyStyle.SetFillEffect(std::move(texture));
	document->AddLayer(std::move(layer));

	KovoDocWriter writer;
	document->WriteJson(writer, nullptr, false, nullptr, 0);
	const std::string json(writer.OutputText(), writer.OutputLength());
	EXPECT_NE(json.find("\"SS_Texture2FileRef\""), std::string::npos);
	VD_Error* error = nullptr;
	std::unique_ptr<KovoDoc> fromJson = KovoDoc::ReadJsonText(json.data(), json.size(), false, nullptr, &error);
	ASSERT_NE(fromJson, nullptr);
	auto* read = dynamic_cast<SS_Texture2*>(
	    static_cast<MeshLayer*>(fromJson->Layer(0))->Mesh()->Shape(0)->fMyStyle.FillEffect());
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(read->FilePath().Buffer(), "/kovo-gone/sky.png");
	EXPECT_TRUE(read->fThroughAlpha);

	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	document->WriteText(stream, nullptr, false, nullptr, 37);
	const std::string text(stream.Data(), size_t(stream.Size()));
	VD_MemStream input;
	ASSERT_EQ(input.OpenForReading(text.data(), int32_t(text.size())), 0);
	KovoDoc fromText(input);
	ASSERT_FALSE(fromText.LoadFailed()) << input.ErrorText();
	auto* older = dynamic_cast<SS_Texture2*>(
	    static_cast<MeshLayer*>(fromText.Layer(0))->Mesh()->Shape(0)->fMyStyle.FillEffect());
	ASSERT_NE(older, nullptr);
	EXPECT_STREQ(older->FilePath().Buffer(), "/kovo-gone/sky.png");
	EXPECT_FALSE(older->fThroughAlpha);
}

TEST(Texture2, CollectingCopiesOnceAndKeepsWhatCannotBeCopied)
{
	Tex2Dir dir;
	const std::string picture = Tex2Picture(dir, "sky.png");
	fs::create_directories(dir.Path("movies"));
	const std::string movie = dir.Path("movies/clip.mp4");
	std::ofstream(movie) << "not really a movie";
	fs::create_directories(dir.Path("keep"));
	const std::string kept = Tex2Picture(dir, "keep/kept.png");
	const std::string out = dir.Path("Out");
	fs::create_directories(out);
	KovoDoc document;

	SS_Texture2 first;
	first.SetFilePath(picture.c_str());
	SS_Texture2 second;
	second.SetFilePath(picture.c_str());
	SS_Texture2 video;
	video.SetFilePath(movie.c_str());
	SS_Texture2 missing;
	missing.SetFilePath("/kovo-gone/lost.png");
	SS_Texture2 inPlace;
	inPlace.SetFilePath(kept.c_str());
	VD_StringList keep;
	keep.Append((dir.Path("keep") + "/").c_str());

	for (SS_Texture2* effect : {&first, &second, &video, &missing, &inPlace})
		effect->CollectFiles(&document, out.c_str(), &keep, true);
	EXPECT_STREQ(first.FilePath().Buffer(), "Images/sky.png");
	EXPECT_STREQ(second.FilePath().Buffer(), "Images/sky.png");
	EXPECT_TRUE(fs::exists(out + "/Images/sky.png"));
	EXPECT_FALSE(fs::exists(out + "/Images/sky_1.png"));
	EXPECT_STREQ(video.FilePath().Buffer(), "Movies/clip.mp4");
	EXPECT_TRUE(fs::exists(out + "/Movies/clip.mp4"));
	// The source is gone: the path still names where the file belongs.
	EXPECT_STREQ(missing.FilePath().Buffer(), "/kovo-gone/lost.png");
	EXPECT_STREQ(inPlace.FilePath().Buffer(), kept.c_str());
}

} // namespace
