#include "vd_media/pictures/vd_psdreader.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_media/media/image_tool.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdparser.h"
#include "vd_platform/fs/scratch_folder.h"

namespace {

// A layer with no pixels (a group record or end marker, or just a name) of a section type.
PsdTestLayer NamedLayer(const std::string& name, uint32_t sectionType = 0, int32_t id = -1)
{
	PsdTestLayer layer;
	layer.name = name;
	layer.channels = {RawChannel(3, ""), RawChannel(0, ""), RawChannel(1, ""), RawChannel(2, "")};
	if (sectionType != 0)
		layer.extra += InfoBlock("lsct", U32Bytes(sectionType));
	if (id >= 0)
		layer.extra += InfoBlock("lyid", U32Bytes(uint32_t(id)));
	return layer;
}

// A layer of solid colour (straight alpha) over its rectangle.
PsdTestLayer SolidLayer(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t alpha,
    uint8_t red, uint8_t green, uint8_t blue)
{
	PsdTestLayer layer;
	layer.left = left;
	layer.top = top;
	layer.right = right;
	layer.bottom = bottom;
	const size_t n = size_t(right - left) * size_t(bottom - top);
	layer.channels
	    = {RawChannel(3, std::string(n, char(alpha))), RawChannel(0, std::string(n, char(red))),
	        RawChannel(1, std::string(n, char(green))), RawChannel(2, std::string(n, char(blue)))};
	return layer;
}

uint32_t ReadPixelAt(VD_BaseImage& image, int32_t x, int32_t y)
{
	return *reinterpret_cast<const uint32_t*>(image.PixelAddress(x, y));
}

class PsdReaderTest : public ::testing::Test {
protected:
	int32_t OpenFile(const PsdTestFile& file) { return OpenBytes(BuildPsd(file)); }

	int32_t OpenBytes(const std::string& bytes)
	{
		const std::string path = fFolder / "file.psd";
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(bytes.data(), std::streamsize(bytes.size()));
		out.close();
		return fReader.Open(path.c_str());
	}

	ScratchFolder fFolder;
	VD_PsdReader fReader;
};

TEST_F(PsdReaderTest, OpenCodesFollowTheColourMode)
{
	const std::pair<uint16_t, int32_t> modes[]
	    = {{4, -20}, {0, -21}, {1, -22}, {7, -23}, {8, -24}, {9, -25}, {5, -5}};
	for (const auto& [mode, code] : modes) {
		PsdTestFile file;
		file.colorMode = mode;
		EXPECT_EQ(OpenFile(file), code) << mode;
		EXPECT_EQ(fReader.LayerCount(), 0);
	}
	// A damaged RGB file and a file cut before its colour mode.
	PsdTestFile file;
	file.layers = {NamedLayer("A")};
	file.layers[0].mask = std::string(10, 0);
	EXPECT_EQ(OpenFile(file), -5);
	file.colorMode = 1;
	EXPECT_EQ(OpenBytes(BuildPsd(file).substr(0, 24)), -5);
	EXPECT_EQ(fReader.Open((fFolder / "missing.psd").c_str()), -5);
	EXPECT_TRUE(fReader.Path().IsEmpty());
}

TEST_F(PsdReaderTest, NamesAndGroupPaths)
{
	PsdTestFile file;
	// Bottom first: group markers come below their members, group records above them.
	file.layers = {NamedLayer("</Layer group>", 3), NamedLayer("</Layer group>", 3),
	    NamedLayer("Eyes"), NamedLayer("Inner", 1), NamedLayer("Face"), NamedLayer("Outer", 2),
	    NamedLayer("A/B|C~\xC3\xA9"), NamedLayer("</Layer group>", 3), NamedLayer("Lid"),
	    NamedLayer("G2", 1)};
	ASSERT_EQ(OpenFile(file), 0);
	EXPECT_EQ(fReader.LayerCount(), 10);
	EXPECT_STREQ(fReader.LayerName(6).Buffer(), "A-B-C-??");
	EXPECT_STREQ(fReader.LayerName(10).Buffer(), "");
	EXPECT_STREQ(fReader.LayerGroupPath(2).Buffer(), "Outer/Inner/Eyes");
	EXPECT_STREQ(fReader.LayerGroupPath(3).Buffer(), "Outer/Inner");
	EXPECT_STREQ(fReader.LayerGroupPath(4).Buffer(), "Outer/Face");
	EXPECT_STREQ(fReader.LayerGroupPath(5).Buffer(), "Outer");
	EXPECT_STREQ(fReader.LayerGroupPath(6).Buffer(), "A-B-C-??");
	EXPECT_STREQ(fReader.LayerGroupPath(8).Buffer(), "G2/Lid");
	EXPECT_EQ(fReader.LayerSectionType(3), 1);
	EXPECT_EQ(fReader.LayerSectionType(11), 0);
	EXPECT_STREQ(fReader.LayerBlendKey(2), "norm");
	EXPECT_EQ(fReader.LayerBlendKey(10), nullptr);

	VD_PsdLayerInfo info;
	fReader.DescribeLayer(2, info);
	EXPECT_STREQ(info.Encode().Buffer(), "2|-2|Outer/Inner/Eyes");
	EXPECT_STREQ(info.name.Buffer(), "Eyes");
}

TEST_F(PsdReaderTest, FindLayer)
{
	PsdTestFile file;
	file.layers
	    = {NamedLayer("Back", 0, 1), NamedLayer("</Layer group>", 3, 2), NamedLayer("Face", 0, 3),
	        NamedLayer("Nose", 0, 4), NamedLayer("Ear", 0, 5), NamedLayer("Eye", 0, 6),
	        NamedLayer("Mouth", 0, 7), NamedLayer("Face", 0, 8), NamedLayer("Head", 1, 9)};
	ASSERT_EQ(OpenFile(file), 0);
	EXPECT_TRUE(fReader.LayerIdsUnique());

	// Two layers of the same path: the one nearest the saved index.
	VD_PsdLayerInfo info;
	info.Decode("6|3|Head/Face");
	EXPECT_EQ(fReader.FindLayer(info), 7);
	EXPECT_STREQ(info.Encode().Buffer(), "7|8|Head/Face");
	info.Decode("4|3|Head/Face");
	EXPECT_EQ(fReader.FindLayer(info), 2);
	EXPECT_EQ(fReader.FindLayerByPath("Head/Face", -1), 2);
	EXPECT_EQ(fReader.FindLayerByPath("Head/Face", 5), 7);
	EXPECT_EQ(fReader.FindLayerByName("Face", 4), 2);

	// Moved out of its group: found by name.
	info.Decode("0|0|Old/Nose");
	EXPECT_EQ(fReader.FindLayer(info), 3);
	// Renamed: found by id, taking the present name and path.
	info.Decode("1|5|Old/Lobe");
	EXPECT_EQ(fReader.FindLayer(info), 4);
	EXPECT_STREQ(info.Encode().Buffer(), "4|5|Head/Ear");
	// Nothing matches: the reference stays as it was.
	info.Decode("1|50|Old/Lobe");
	EXPECT_EQ(fReader.FindLayer(info), -1);
	EXPECT_STREQ(info.Encode().Buffer(), "1|50|Old/Lobe");
	EXPECT_EQ(fReader.IndexOfLayerId(9), 8);
	EXPECT_EQ(fReader.IndexOfLayerId(50), -2);
}

// An import opens the file once for each of its layers: a settled file's records are read
// once, and a file rewritten in place, even to the same size, is read again.
TEST_F(PsdReaderTest, ASettledFileIsParsedOnceAndAChangedOneAgain)
{
	const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
	PsdTestFile file;
	file.layers = {NamedLayer("</Layer group>", 3), NamedLayer("Eye"), NamedLayer("Face", 1)};
	ASSERT_EQ(OpenFile(file), 0);
	const std::string path = fReader.Path().Buffer();
	settle();

	const uint64_t before = VD_PsdParser::LayerRecordParses();
	VD_PsdReader first;
	VD_PsdReader second;
	ASSERT_EQ(first.Open(path.c_str()), 0);
	ASSERT_EQ(second.Open(path.c_str()), 0);
	EXPECT_EQ(VD_PsdParser::LayerRecordParses() - before, 3u);
	EXPECT_STREQ(second.LayerGroupPath(1).Buffer(), "Face/Eye");
	VD_PsdLayerInfo info;
	info.Decode("1|-2|Face/Eye");
	EXPECT_EQ(second.FindLayer(info), 1);

	// Rewritten with a name of the same length: read again at once, and kept once settled.
	file.layers[1] = NamedLayer("Ear");
	ASSERT_EQ(OpenFile(file), 0);
	VD_PsdReader third;
	ASSERT_EQ(third.Open(path.c_str()), 0);
	EXPECT_STREQ(third.LayerGroupPath(1).Buffer(), "Face/Ear");
	EXPECT_EQ(second.FindLayer(info), 1);
	info.Decode("1|-2|Face/Eye");
	EXPECT_EQ(third.FindLayer(info), -1);
	settle();
	const uint64_t settled = VD_PsdParser::LayerRecordParses();
	ASSERT_EQ(third.Open(path.c_str()), 0);
	ASSERT_EQ(first.Open(path.c_str()), 0);
	EXPECT_EQ(VD_PsdParser::LayerRecordParses() - settled, 3u);
	EXPECT_STREQ(first.LayerName(1).Buffer(), "Ear");
}

TEST_F(PsdReaderTest, FindLayerByIndexOnlyWithoutIdOrPath)
{
	PsdTestFile file;
	file.layers = {NamedLayer("A", 0, 1), NamedLayer("B", 0, 1), NamedLayer("C")};
	ASSERT_EQ(OpenFile(file), 0);
	EXPECT_FALSE(fReader.LayerIdsUnique());
	EXPECT_EQ(fReader.LayerId(2), -2);
	VD_PsdLayerInfo info;
	info.Decode("4");
	EXPECT_EQ(fReader.FindLayer(info), -1);
	info.Decode("1");
	EXPECT_EQ(fReader.FindLayer(info), 1);
	EXPECT_STREQ(info.Encode().Buffer(), "1|1|B");
	// With a path that matches nothing the index alone is not trusted.
	info.Decode("1|-2|Gone");
	EXPECT_EQ(fReader.FindLayer(info), -1);
}

TEST_F(PsdReaderTest, ReadLayerPixels)
{
	PsdTestFile file;
	file.width = 8;
	file.height = 8;
	file.layers = {SolidLayer(1, 2, 4, 4, 255, 10, 20, 30), SolidLayer(0, 0, 2, 1, 200, 1, 2, 3),
	    NamedLayer("Group", 1)};
	file.layers[1].opacity = 128;
	ASSERT_EQ(OpenFile(file), 0);
	EXPECT_EQ(fReader.DocumentRect().right, 8);
	EXPECT_EQ(fReader.DocumentRect().bottom, 8);

	VD_BaseImage image;
	ASSERT_EQ(fReader.ReadLayerPixels(0, image, false), 0);
	ASSERT_EQ(image.Width(), 4);
	ASSERT_EQ(image.Height(), 3);
	EXPECT_EQ(ReadPixelAt(image, 0, 0), 0xFF0A141Eu);
	EXPECT_EQ(ReadPixelAt(image, 2, 1), 0xFF0A141Eu);
	// The extra column and row stay transparent.
	EXPECT_EQ(ReadPixelAt(image, 3, 0), 0u);
	EXPECT_EQ(ReadPixelAt(image, 0, 2), 0u);

	// Opacity 128 scales alpha to 0 ... 128.
	ASSERT_EQ(fReader.ReadLayerPixels(1, image, false), 0);
	EXPECT_EQ(ReadPixelAt(image, 0, 0) >> 24, uint32_t(200 * 128 / 255.0 + 0.5));
	EXPECT_EQ(ReadPixelAt(image, 0, 0) & 0xFFFFFF, 0x010203u);

	// A group record gives a small transparent image.
	ASSERT_EQ(fReader.ReadLayerPixels(2, image, false), 0);
	EXPECT_EQ(image.Width(), 32);
	EXPECT_EQ(image.Height(), 32);
	EXPECT_EQ(ReadPixelAt(image, 5, 5), 0u);

	EXPECT_EQ(fReader.ReadLayerPixels(3, image, false), -26);
	EXPECT_EQ(fReader.ReadLayerPixels(-1, image, false), -26);
	EXPECT_EQ(fReader.LayerBounds(3, false).right, 0);
	const VD_Rect bounds = fReader.LayerBounds(0, true);
	EXPECT_EQ((std::vector<int32_t> {bounds.left, bounds.top, bounds.right, bounds.bottom}),
	    (std::vector<int32_t> {1, 2, 4, 4}));
}

TEST_F(PsdReaderTest, TrimAndTightBounds)
{
	PsdTestFile file;
	file.width = 50;
	file.height = 50;
	PsdTestLayer layer = SolidLayer(5, 5, 45, 45, 0, 0, 0, 0);
	// One opaque pixel at (20, 20) of the layer.
	layer.channels[0].data[20 * 40 + 20] = char(255);
	file.layers = {layer};
	ASSERT_EQ(OpenFile(file), 0);
	VD_BaseImage image;
	ASSERT_EQ(fReader.ReadLayerPixels(0, image, true), 0);
	EXPECT_EQ(image.Width(), 17);
	EXPECT_EQ(image.Height(), 17);
	EXPECT_EQ(ReadPixelAt(image, 8, 8), 0xFF000000u);
	const VD_Rect tight = fReader.LayerBounds(0, true);
	EXPECT_EQ((std::vector<int32_t> {tight.left, tight.top, tight.right, tight.bottom}),
	    (std::vector<int32_t> {17, 17, 33, 33}));
}

TEST_F(PsdReaderTest, DamagedPixelsFail)
{
	PsdTestFile file;
	// Unknown compression: the walk skips nothing, decoding refuses it.
	PsdTestLayer damaged = SolidLayer(0, 0, 2, 2, 255, 1, 1, 1);
	damaged.channels[1].compression = 9;
	// A huge layer whose data is never checked at opening is refused before any allocation.
	PsdTestLayer huge = NamedLayer("Huge");
	huge.right = 100000;
	huge.bottom = 100000;
	for (PsdTestChannel& channel : huge.channels)
		channel.compression = 2;
	file.layers = {huge, damaged};
	ASSERT_EQ(OpenFile(file), 0);
	VD_BaseImage image;
	EXPECT_EQ(fReader.ReadLayerPixels(0, image, false), -5);
	EXPECT_EQ(fReader.ReadLayerPixels(1, image, false), -5);
	const VD_Rect bounds = fReader.LayerBounds(0, true);
	EXPECT_EQ(bounds.right, 100000);
}

// The merged image's fourth channel is its transparency only where the file says so: by a
// negative layer count (in the layer information or, for deeper documents, its "Lr16" block) or
// by a merged-transparency block. Otherwise it is a saved selection and the picture is opaque.
TEST_F(PsdReaderTest, MergedTransparencyAsTheFileMarksIt)
{
	struct Case {
		const char* what;
		bool layer;
		bool negative;
		std::string blocks;
		uint32_t alpha;
	};
	std::string deepInfo;
	PutU16(deepInfo, 0xFFFF); // a count of -1; what follows is not read
	const Case cases[] = {
	    {"no layers, no mark", false, false, "", 0xFF},
	    {"transparency block", false, false, InfoBlock("Mtrn", ""), 0x00},
	    {"16-bit transparency block", false, false, InfoBlock("Mt16", ""), 0x00},
	    {"positive layer count", true, false, "", 0xFF},
	    {"negative layer count", true, true, "", 0x00},
	    {"negative count of deeper layers", false, false, InfoBlock("Lr16", deepInfo), 0x00},
	    {"block after damaged data", false, false, "8BIX" + InfoBlock("Mtrn", ""), 0xFF},
	};
	for (const Case& c : cases) {
		PsdTestFile file;
		file.width = 2;
		file.height = 1;
		file.channels = 4;
		if (c.layer)
			file.layers = {SolidLayer(0, 0, 1, 1, 255, 1, 2, 3)};
		file.negativeLayerCount = c.negative;
		file.sectionBlocks = c.blocks;
		file.mergedData = std::string("\x10\x11\x20\x21\x30\x31\x00\x00", 8);
		ASSERT_EQ(OpenFile(file), 0) << c.what;
		VD_BaseImage image;
		ASSERT_EQ(fReader.ReadMergedPixels(image), 0) << c.what;
		EXPECT_EQ(ReadPixelAt(image, 0, 0), c.alpha << 24 | 0x102030u) << c.what;
		EXPECT_EQ(ReadPixelAt(image, 1, 0), c.alpha << 24 | 0x112131u) << c.what;
	}
}

// A file saved without its composite keeps a blank stand-in for it: its visible layers are
// flattened over a transparent canvas instead, each at its opacity.
// Flattened in place of a merged picture the file does not store, a group's visibility and
// opacity apply to its layers: those of a hidden group or one at opacity 0 are not drawn, and
// those of a group at half opacity are drawn at half theirs, as it multiplies theirs.
TEST_F(PsdReaderTest, AGroupsVisibilityAndOpacityApplyToItsLayers)
{
	struct Case {
		const char* what;
		uint8_t flags;
		uint8_t opacity;
		uint32_t pixel;
	};
	const Case cases[] = {
	    {"a visible group", 0, 255, 0xFFFF0000u},
	    {"a hidden group", 0x02, 255, 0x00000000u},
	    {"a group at opacity 0", 0, 0, 0x00000000u},
	    {"a group at half opacity", 0, 128, 0x80FF0000u},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		PsdTestFile file;
		file.width = 1;
		file.height = 1;
		file.resources = VersionInfoResource(false);
		PsdTestLayer group = NamedLayer("Group", 1);
		group.flags = c.flags;
		group.opacity = c.opacity;
		// Bottom first: the group's end marker, its red layer, then the group's own record.
		file.layers = {NamedLayer("</Layer group>", 3), SolidLayer(0, 0, 1, 1, 255, 255, 0, 0), group};
		file.mergedData = std::string(3, '\xFF');
		ASSERT_EQ(OpenFile(file), 0);
		VD_BaseImage image;
		ASSERT_EQ(fReader.ReadMergedPixels(image), 0);
		EXPECT_EQ(ReadPixelAt(image, 0, 0), c.pixel);
	}
}

TEST_F(PsdReaderTest, AFileWithoutItsCompositeShowsItsLayersFlattened)
{
	PsdTestFile file;
	file.width = 3;
	file.height = 1;
	file.resources = VersionInfoResource(false);
	PsdTestLayer hidden = SolidLayer(0, 0, 3, 1, 255, 0, 255, 0);
	hidden.flags = 0x02;
	PsdTestLayer half = SolidLayer(1, 0, 4, 1, 255, 0, 0, 255);
	half.opacity = 128;
	// Bottom first; an empty group record and a layer reaching past the canvas take no part.
	file.layers = {SolidLayer(0, 0, 2, 1, 255, 255, 0, 0), NamedLayer("Group", 1), half, hidden};
	file.mergedData = std::string(9, '\xFF');
	ASSERT_EQ(OpenFile(file), 0);
	VD_BaseImage image;
	ASSERT_EQ(fReader.ReadMergedPixels(image), 0);
	ASSERT_EQ(image.Width(), 3);
	EXPECT_EQ(ReadPixelAt(image, 0, 0), 0xFFFF0000u);
	EXPECT_EQ(ReadPixelAt(image, 1, 0), 0xFF7F0080u);
	EXPECT_EQ(ReadPixelAt(image, 2, 0), 0x800000FFu);

	// The composite stored, or no layer with pixels: the stored image.
	file.resources = VersionInfoResource(true);
	ASSERT_EQ(OpenFile(file), 0);
	ASSERT_EQ(fReader.ReadMergedPixels(image), 0);
	EXPECT_EQ(ReadPixelAt(image, 2, 0), 0xFFFFFFFFu);
	file.resources = VersionInfoResource(false);
	file.layers = {NamedLayer("Empty")};
	ASSERT_EQ(OpenFile(file), 0);
	ASSERT_EQ(fReader.ReadMergedPixels(image), 0);
	EXPECT_EQ(ReadPixelAt(image, 0, 0), 0xFFFFFFFFu);

	// A layer claiming more pixels than a picture may hold is never decoded: the stored image
	// is shown.
	PsdTestLayer huge = NamedLayer("Huge");
	huge.right = 20000;
	huge.bottom = 20000;
	for (PsdTestChannel& channel : huge.channels)
		channel.compression = 2;
	file.layers = {huge};
	ASSERT_EQ(OpenFile(file), 0);
	ASSERT_EQ(fReader.ReadMergedPixels(image), 0);
	EXPECT_EQ(ReadPixelAt(image, 1, 0), 0xFFFFFFFFu);
}

// A layer record whose extra data is empty has no mask, blending ranges or name, and the
// records after it are read where it ends.
TEST_F(PsdReaderTest, ALayerWithoutExtraData)
{
	PsdTestFile file;
	PsdTestLayer bare = SolidLayer(-1, -2, 1, 2, 255, 9, 8, 7);
	bare.noExtra = true;
	// The next record begins with a top edge that, taken for a mask length, is damage.
	file.layers = {bare, SolidLayer(0, 1, 1, 2, 255, 1, 2, 3)};
	file.layers[1].name = "Top";
	file.mergedData = std::string(48, '\x40');
	ASSERT_EQ(OpenFile(file), 0);
	ASSERT_EQ(fReader.LayerCount(), 2);
	EXPECT_STREQ(fReader.LayerName(0).Buffer(), "");
	EXPECT_STREQ(fReader.LayerName(1).Buffer(), "Top");
	VD_BaseImage image;
	ASSERT_EQ(fReader.ReadLayerPixels(0, image, false), 0);
	EXPECT_EQ(ReadPixelAt(image, 1, 3), 0xFF090807u);
	ASSERT_EQ(fReader.ReadLayerPixels(1, image, false), 0);
	EXPECT_EQ(ReadPixelAt(image, 0, 0), 0xFF010203u);
	ASSERT_EQ(fReader.ReadMergedPixels(image), 0);
	EXPECT_EQ(ReadPixelAt(image, 3, 3), 0xFF404040u);
}

// A reference that names nothing (no path, name, id or index) means no layer, not the first
// layer that happens to have no name.
TEST_F(PsdReaderTest, AnEmptyReferenceFindsNoLayer)
{
	PsdTestFile file;
	file.layers = {NamedLayer("Back"), NamedLayer("")};
	ASSERT_EQ(OpenFile(file), 0);
	VD_PsdLayerInfo info;
	EXPECT_EQ(fReader.FindLayer(info), -1);
	info.Decode("1|-2|");
	EXPECT_EQ(fReader.FindLayer(info), 1);
}

TEST_F(PsdReaderTest, ReadsImageMagickLayers)
{
	const std::string path = fFolder / "im.psd";
	ASSERT_TRUE(RunImageTool(
	    {"convert", "-size", "4x4", "xc:red", "(", "-size", "3x2", "xc:blue", "-set", "label",
	        "Blue/Sky", ")", "(", "-size", "2x2", "xc:rgba(0,255,0,0.5)", "-set", "label", "Half",
	        "-repage", "+1+1", ")", "-depth", "8", "-compress", "RLE", path},
	    fFolder / "out.txt"));
	ASSERT_EQ(fReader.Open(path.c_str()), 0);
	ASSERT_EQ(fReader.LayerCount(), 2);
	EXPECT_STREQ(fReader.LayerName(0).Buffer(), "Blue-Sky");
	EXPECT_STREQ(fReader.LayerGroupPath(1).Buffer(), "Half");
	const VD_Rect bounds = fReader.LayerBounds(1, false);
	EXPECT_EQ((std::vector<int32_t> {bounds.left, bounds.top, bounds.right, bounds.bottom}),
	    (std::vector<int32_t> {1, 1, 3, 3}));
	VD_BaseImage image;
	ASSERT_EQ(fReader.ReadLayerPixels(0, image, false), 0);
	EXPECT_EQ(ReadPixelAt(image, 2, 1), 0xFF0000FFu);
	ASSERT_EQ(fReader.ReadLayerPixels(1, image, false), 0);
	EXPECT_EQ(ReadPixelAt(image, 1, 1), 0x8000FF00u);
}

} // namespace
