#include "lib_kovo/image/imagelayer.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../layer_io_test_util.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A parsed JSON object whose members the checks look up.
struct ImgIoParsed {
	explicit ImgIoParsed(const std::string& written)
	    : text(written)
	{
		parsed = reader.Parse(text.c_str(), text.size(), nullptr);
	}
	// Whether the object has the member; the layer writer writes compactly.
	bool Has(const char* key) const
	{
		return text.find("\"" + std::string(key) + "\":") != std::string::npos;
	}
	std::string text;
	KovoDocReader reader;
	bool parsed = false;
};

// The layer read from a JSON layer object, as a document reads it.
std::unique_ptr<ImageLayer> ImgIoRead(const std::string& text, KovoDoc* document = nullptr)
{
	KovoDocReader reader;
	if (!reader.Parse(text.c_str(), text.size(), nullptr))
		return nullptr;
	std::unique_ptr<KovoLayer> layer = KovoLayer::ReadLayerFromJSON(reader, document, nullptr);
	if (layer == nullptr || layer->LayerType() != LT_IMAGE)
		return nullptr;
	return std::unique_ptr<ImageLayer>(static_cast<ImageLayer*>(layer.release()));
}

std::string ImgIoObject(const std::string& members)
{
	return "{\"type\": \"ImageLayer\"" + (members.empty() ? "" : ", " + members) + "}";
}

std::string ImgIoWhole(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

void ImgIoPicture(const std::string& path)
{
	InitImageFiles();
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(4, 4, 32), 0);
	picture.Fill(rgb_color {30, 90, 200, 255});
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
}

} // namespace

TEST(ImageLayerJsonTest, SourceMembersFollowTheSequenceOrTheSinglePicture)
{
	ImageLayer sequence;
	sequence.SetSourceImage("/kovo-gone/a.png|/kovo-gone/b.png|/kovo-gone/c.png");
	ImgIoParsed written(JsonOf(sequence));
	ASSERT_TRUE(written.parsed);
	EXPECT_EQ(written.reader.ArraySize("images"), 3u);
	VD_String first;
	EXPECT_TRUE(written.reader.ReadObject(
	    "image_fileref", true, [&]() { (void)written.reader.GetString("path", first); }));
	EXPECT_STREQ(first.Buffer(), "/kovo-gone/a.png");

	std::unique_ptr<ImageLayer> back = ImgIoRead(JsonOf(sequence));
	ASSERT_NE(back, nullptr);
	ASSERT_EQ(back->ImageList().Count(), 3);
	EXPECT_STREQ(back->ImageList().StringAt(2), "/kovo-gone/c.png");
	EXPECT_STREQ(back->SourceImage().Buffer(), "/kovo-gone/a.png");

	ImageLayer single;
	single.SetSourceImage("/kovo-gone/one.png");
	ImgIoParsed alone(JsonOf(single));
	EXPECT_FALSE(alone.Has("images"));
	EXPECT_TRUE(alone.Has("image_fileref"));
	EXPECT_TRUE(alone.Has("image_path"));
	// Unwrapped is written only when on.
	EXPECT_FALSE(alone.Has("unwrapped"));
}

TEST(ImageLayerJsonTest, PhotoshopReferenceAndItsNumbers)
{
	// A reference that names no layer index writes no index, but the id and the text.
	ImageLayer whole;
	whole.SetSourceImage("/kovo-gone/art.psd");
	ImgIoParsed written(JsonOf(whole));
	EXPECT_FALSE(written.Has("psd_layer"));
	int32_t id = 0;
	EXPECT_TRUE(written.reader.GetInt("psd_layerid", id, false));
	EXPECT_EQ(id, -2);
	EXPECT_TRUE(written.Has("psd_layer_identifier"));

	ImageLayer named;
	named.SetSourceImage("/kovo-gone/art.psd*4|9|Face*");
	ImgIoParsed withLayer(JsonOf(named));
	int32_t index = 0;
	EXPECT_TRUE(withLayer.reader.GetInt("psd_layer", index, false));
	EXPECT_EQ(index, 4);
	EXPECT_EQ(named.PsdLayerID(), 9);

	struct Case {
		const char* members;
		const char* reference;
	};
	const Case cases[] = {
	    {"\"psd_layer\": 3, \"psd_layerid\": 7", "3|7|"},
	    {"\"psd_layer\": 3", "3|-2|"},
	    {"", "-1|-2|"},
	    {"\"psd_layer\": 3, \"psd_layerid\": 7, \"psd_layer_identifier\": \"5|6|Sky\"", "5|6|Sky"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.members);
		std::unique_ptr<ImageLayer> read = ImgIoRead(ImgIoObject(c.members));
		ASSERT_NE(read, nullptr);
		EXPECT_STREQ(read->PsdLayerIdentifier().Buffer(), c.reference);
	}
}

TEST(ImageLayerJsonTest, TrimAlphaAndCroppingReadAsStored)
{
	EXPECT_TRUE(ImageLayer().TrimsTransparentEdges());
	std::unique_ptr<ImageLayer> old = ImgIoRead(ImgIoObject(""));
	ASSERT_NE(old, nullptr);
	EXPECT_FALSE(old->TrimsTransparentEdges());

	const std::string both = "\"image_cropping_min\": {\"x\": 0.8, \"y\": 0.9, \"z\": 0.0}, "
	                         "\"image_cropping_max\": {\"x\": 0.1, \"y\": 0.2, \"z\": 0.0}";
	struct Case {
		std::string members;
		bool cropped;
	};
	const Case cases[] = {
	    {"\"image_cropped\": true, " + both, true},
	    {"\"image_cropped\": true, \"image_cropping_min\": {\"x\": 0.8, \"y\": 0.9, \"z\": 0.0}",
	        false},
	    {"\"image_cropped\": false, " + both, false},
	    // A corner missing a coordinate is no corner.
	    {"\"image_cropped\": true, \"image_cropping_min\": {\"x\": 0.8, \"y\": 0.9}, "
	     "\"image_cropping_max\": {\"x\": 0.1, \"y\": 0.2, \"z\": 0.0}",
	        false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.members);
		std::unique_ptr<ImageLayer> read = ImgIoRead(ImgIoObject(c.members));
		ASSERT_NE(read, nullptr);
		EXPECT_EQ(read->IsCropped(), c.cropped);
		if (c.cropped) {
			// Each axis ordered low before high.
			EXPECT_FLOAT_EQ(read->CropBounds().fMin.x, 0.1f);
			EXPECT_FLOAT_EQ(read->CropBounds().fMin.y, 0.2f);
			EXPECT_FLOAT_EQ(read->CropBounds().fMax.x, 0.8f);
			EXPECT_FLOAT_EQ(read->CropBounds().fMax.y, 0.9f);
		}
	}

	// Cropping off writes the flag alone.
	ImageLayer plain;
	ImgIoParsed written(JsonOf(plain));
	bool cropped = true;
	EXPECT_TRUE(written.reader.GetBool("image_cropped", cropped, false));
	EXPECT_FALSE(cropped);
	EXPECT_FALSE(written.Has("image_cropping_min"));
}

TEST(ImageLayerJsonTest, SoundMembersOnlyWithASound)
{
	ImageLayer silent;
	ImgIoParsed none(JsonOf(silent));
	for (const char* key : {"audio_fileref", "audio_path", "spatial_positioning", "audio_level",
	         "audio_jump", "audio_text"})
		EXPECT_FALSE(none.Has(key)) << key;

	ImageLayer movie;
	(void)movie.SetAudioFile("/kovo-gone/clip.wav", false, true);
	ImgIoParsed sound(JsonOf(movie));
	for (const char* key :
	    {"audio_fileref", "audio_path", "spatial_positioning", "audio_level", "audio_jump"})
		EXPECT_TRUE(sound.Has(key)) << key;
	EXPECT_FALSE(sound.Has("audio_text"));

	// The image layer reads its sound members as optional.
	std::unique_ptr<ImageLayer> read
	    = ImgIoRead(ImgIoObject("\"audio_path\": \"/kovo-gone/clip.wav\""));
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(read->AudioFile().Buffer(), "/kovo-gone/clip.wav");
}

TEST(ImageLayerJsonTest, MembersOfTheWrongKindStopTheRead)
{
	EXPECT_THROW((void)ImgIoRead(ImgIoObject("\"quality_level\": \"high\"")),
	    KovoDocReader::TypeMismatch);
	EXPECT_THROW(
	    (void)ImgIoRead(ImgIoObject("\"tracking_points\": [3]")), KovoDocReader::TypeMismatch);
	std::unique_ptr<ImageLayer> read = ImgIoRead(ImgIoObject("\"quality_level\": 2"));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->QualityLevel(), 2);
}

TEST(ImageLayerJsonTest, PointRecordsRoundTripAndFeedTheChannels)
{
	const std::string points
	    = "\"masking_points\": [{\"seed_point\": {\"x\": 0.25, \"y\": -0.5}, \"tolerance\": 12, "
	      "\"reverse_mask\": true}, {}], "
	      "\"tracking_points\": [{\"name\": \"Eye\"}, {\"name\": \"Nose\", \"selected\": true}, "
	      "{\"name\": \"Ear\", \"selected\": true, \"compare_radius\": 5}]";
	std::unique_ptr<ImageLayer> read = ImgIoRead(ImgIoObject(points));
	ASSERT_NE(read, nullptr);
	const std::string first = JsonOf(*read);
	EXPECT_TRUE(Has(first, "\"tolerance\":12")) << first;
	EXPECT_TRUE(Has(first, "\"name\":\"Ear\"")) << first;
	EXPECT_TRUE(Has(first, "\"compare_radius\":5")) << first;
	std::unique_ptr<ImageLayer> again = ImgIoRead(first);
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(JsonOf(*again), first);
	// The older text carries the same records.
	const std::string text = LegacyOf(*again);
	EXPECT_TRUE(Has(text, "num_masking_points 2")) << text;
	EXPECT_TRUE(Has(text, "num_tracking_points 3")) << text;
	ImageLayer fromText;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(fromText, text, error)) << error;
	EXPECT_EQ(LegacyOf(fromText), text);

	// Three points, the second and third selected.
	ImageLayer& layer = *again;
	EXPECT_EQ(layer.CountChannels(), 36);
	KovoLayerChannel record;
	record.skipTexts = true;
	layer.GetChannelInfo(2, record, false);
	EXPECT_EQ(record.channelID, 10121);
	EXPECT_EQ(record.subChannelCount, 3);
	EXPECT_FALSE(record.graphable);
	layer.GetChannelInfo(3, record, false);
	EXPECT_EQ(record.channelID, 10122);
	EXPECT_EQ(record.subChannelCount, 2);
	EXPECT_TRUE(record.selectionBased);
	record.skipSubChannelTotal = true;
	layer.GetChannelInfo(3, record, false);
	EXPECT_EQ(record.subChannelCount, 0);

	AnimChannel* second = layer.Channel(2, 1, nullptr, false);
	AnimChannel* third = layer.Channel(2, 2, nullptr, false);
	ASSERT_NE(second, nullptr);
	ASSERT_NE(third, nullptr);
	EXPECT_NE(second, third);
	EXPECT_EQ(layer.Channel(3, 0, nullptr, false), second);
	EXPECT_EQ(layer.Channel(3, 1, nullptr, false), third);
	EXPECT_EQ(layer.Channel(3, 2, nullptr, false), nullptr);
}

TEST(ImageLayerJsonTest, ChannelRowsWithoutTrackingPoints)
{
	ImageLayer layer;
	KovoLayerChannel record;
	record.skipTexts = true;
	for (const int32_t index : {2, 3}) {
		layer.GetChannelInfo(index, record, false);
		EXPECT_EQ(record.subChannelCount, 0) << index;
	}
	EXPECT_EQ(layer.Channel(2, 0, nullptr, false), nullptr);
	EXPECT_EQ(layer.Channel(3, 0, nullptr, false), nullptr);

	// The sound rows, then the base rows from the layer translation on.
	EXPECT_EQ(layer.Channel(4, 0, nullptr, false), &layer.fAudioLevel);
	EXPECT_EQ(layer.Channel(5, 0, nullptr, false), &layer.fJumpToFrame);
	EXPECT_EQ(layer.Channel(6, 0, nullptr, false), layer.KovoLayer::Channel(2, 0, nullptr, false));
	EXPECT_EQ(layer.Channel(35, 0, nullptr, false),
	    layer.KovoLayer::Channel(31, 0, nullptr, false));
	KovoLayerChannel base;
	base.skipTexts = true;
	layer.KovoLayer::GetChannelInfo(2, base, false);
	layer.GetChannelInfo(6, record, false);
	EXPECT_EQ(record.channelID, base.channelID);
	layer.GetChannelInfo(4, record, false);
	EXPECT_EQ(record.channelID, 10119);
	layer.GetChannelInfo(1, record, false);
	EXPECT_EQ(record.channelID, 10025);
}

TEST(ImageLayerJsonTest, LayersSharingAMovedFileBothFollowIt)
{
	MediaTempDir dir;
	std::filesystem::create_directories(dir.File("New"));
	ImgIoPicture(dir.File("New/a.png"));
	const std::string stored = ImgIoObject("\"image_path\": \"/kovo-gone/Old/a.png\"");

	KovoDoc document;
	MissingFileSearch search(dir.File("New/Show.kovoproj").c_str(), false);
	{
		MissingFileSearchScope scope(document, search);
		std::unique_ptr<ImageLayer> first = ImgIoRead(stored, &document);
		ASSERT_NE(first, nullptr);
		EXPECT_STREQ(first->SourceImage().Buffer(), dir.File("New/a.png").c_str());
		EXPECT_STREQ(first->PreviousImage().Buffer(), "/kovo-gone/Old/a.png");
		document.AddLayer(std::move(first));
	}
	// Without the search the second layer finds the file only through its sibling.
	std::unique_ptr<ImageLayer> second = ImgIoRead(stored, &document);
	ASSERT_NE(second, nullptr);
	EXPECT_STREQ(second->SourceImage().Buffer(), dir.File("New/a.png").c_str());
	EXPECT_TRUE(second->PreviousImage().IsEmpty());

	// A layer outside any document keeps what it read.
	std::unique_ptr<ImageLayer> loose = ImgIoRead(stored);
	ASSERT_NE(loose, nullptr);
	EXPECT_STREQ(loose->SourceImage().Buffer(), "/kovo-gone/Old/a.png");
}

TEST(ImageLayerLegacyTest, OlderVersionsCarryThePhotoshopIndexInThePath)
{
	KovoDoc document;
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetSourceImage("/kovo-gone/art.psd*2*");
	ASSERT_STREQ(layer->PsdLayerIdentifier().Buffer(), "2");

	const std::string old = LegacyOf(*layer, 46);
	EXPECT_TRUE(Has(old, "image \"/kovo-gone/art.psd*2*\"")) << old;
	EXPECT_FALSE(Has(old, "psd_layerid")) << old;

	auto readOwned = std::make_unique<ImageLayer>();
	ImageLayer* read = readOwned.get();
	document.AddLayer(std::move(readOwned));
	std::string error;
	ASSERT_TRUE(ReadLegacyText(*read, old, error, 46)) << error;
	EXPECT_STREQ(read->SourceImage().Buffer(), "/kovo-gone/art.psd");
	EXPECT_STREQ(read->PsdLayerIdentifier().Buffer(), "2");

	// Newer versions give the numbers lines of their own, and reading them keeps the layer.
	const std::string current = LegacyOf(*read);
	EXPECT_TRUE(Has(current, "image \"/kovo-gone/art.psd\"\n")) << current;
	EXPECT_TRUE(Has(current, "psd_layer 2\n")) << current;
	EXPECT_TRUE(Has(current, "psd_layerid -2\n")) << current;
	ImageLayer again;
	ASSERT_TRUE(ReadLegacyText(again, current, error)) << error;
	EXPECT_STREQ(again.PsdLayerIdentifier().Buffer(), "2|-2|");
	EXPECT_EQ(LegacyOf(again), current);
}

TEST(ImageLayerLegacyTest, BlockLinesAndTheCroppingInTheMetadata)
{
	ImageLayer layer;
	VD_BBox box;
	box.fMin = VD_Vector3(0.25f, 0.5f, 0.0f);
	box.fMax = VD_Vector3(0.75f, 1.0f, 0.0f);
	layer.SetCropping(true, box);
	const std::string text = LegacyOf(layer);
	EXPECT_TRUE(Has(text, "\n\n\t### image layer values\n")) << text;
	EXPECT_TRUE(Has(text, "VD_imageCropped")) << text;
	EXPECT_TRUE(Has(text, "0.250000 0.500000 0.000000")) << text;
	// The sound lines are there without a sound, and without an audio text.
	EXPECT_TRUE(Has(text, "\taudio_file \"\"\n")) << text;
	EXPECT_FALSE(Has(text, "audio_text")) << text;
	EXPECT_TRUE(Has(text, "\tquality_level 1\n")) << text;
	EXPECT_FALSE(Has(LegacyOf(layer, 37), "quality_level")) << text;
	// The metadata holds the cropping only while the block is written.
	EXPECT_FALSE(layer.Metadata().HasKey("VD_imageCropped"));

	ImageLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error)) << error;
	EXPECT_TRUE(read.IsCropped());
	EXPECT_FLOAT_EQ(read.CropBounds().fMax.x, 0.75f);
	EXPECT_FALSE(read.Metadata().HasKey("VD_imageCropped"));
	EXPECT_FALSE(read.Metadata().HasKey("VD_imageCroppingMin"));
	EXPECT_EQ(LegacyOf(read), text);

	// A block without the cropping parameters reads as not cropped and keeps its corners.
	ASSERT_TRUE(ReadLegacyText(read, "{\n\tshape 2 3\n}\n", error)) << error;
	EXPECT_FALSE(read.IsCropped());
	EXPECT_FLOAT_EQ(read.CropBounds().fMax.x, 0.75f);
	EXPECT_FLOAT_EQ(read.ImageWidth(), 2.0f);
	EXPECT_FLOAT_EQ(read.ImageHeight(), 3.0f);
}

TEST(ImageLayerLegacyTest, BadBlocksFailWithTheirTexts)
{
	struct Case {
		const char* text;
		const char* error;
	};
	const Case cases[] = {
	    {"{\n\tshape 1 1\n\taudio_text \"x\"\n}\n", "Unknown keyword: audio_text at line 3"},
	    {"{\n\tnum_tracking_points 2000000000\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/imagelayer, line 110."},
	    {"{\n\tnum_masking_points -1\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/imagelayer, line 108."},
	    // A count the text does not hold ends the block where the records run out.
	    {"{\n\tnum_tracking_points 3\n}\n",
	        "In code file Shared/LibKovo/lib_kovo/imagelayer, line 111."},
	    {"{\n\tnum_masking_points 2\n\t0.5 0.5 10 true\n}\n",
	        "In code file Shared/LibKovo/lib_kovo/imagelayer, line 109."},
	    {"{\n\tinterpreted_fps fast\n}\n", ", line 105."},
	    {"{\n\tpsd_layer_bounds 1 2 3\n}\n", ", line 106."},
	    {"{\n\tunwrapped\n", ", line 104."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		ImageLayer layer;
		std::string error;
		EXPECT_FALSE(ReadLegacyText(layer, c.text, error));
		EXPECT_TRUE(Has(error, c.error)) << error;
		EXPECT_LE(layer.CountChannels(), 36);
	}
}

TEST(ImageLayerDocumentTest, BothFormatsReadBackAndWriteAgainByteIdentical)
{
	MediaTempDir dir;
	std::filesystem::create_directories(dir.File("Show/frames"));
	for (const char* frame : {"walk_1.png", "walk_2.png", "walk_3.png"})
		ImgIoPicture(dir.File(std::string("Show/frames/") + frame));
	const std::string sound = dir.File("Show/voice.wav");
	ASSERT_TRUE(RunTool(
	    {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", sound, "synth", "0.5", "sine", "440"}));

	KovoDoc document;
	auto walk = std::make_unique<ImageLayer>();
	walk->SetName("Walk");
	walk->SetUUID("u-walk");
	walk->SetSourceImage((dir.File("Show/frames/walk_1.png") + "|" + dir.File("Show/frames/walk_2.png")
	    + "|" + dir.File("Show/frames/walk_3.png"))
	                         .c_str());
	walk->SetMovieLooping(true);
	document.AddLayer(std::move(walk));
	auto face = std::make_unique<ImageLayer>();
	face->SetName("Portrait");
	face->SetUUID("u-face");
	face->SetSourceImage((dir.File("Show/art.psd") + "*3|7|Face*").c_str());
	face->SetImageSize(1.5f, 2.0f);
	face->SetPsdLayerBounds(VD_Rect(1, 2, 30, 40));
	VD_BBox box;
	box.fMin = VD_Vector3(0.1f, 0.2f, 0.0f);
	box.fMax = VD_Vector3(0.9f, 0.8f, 0.0f);
	face->SetCropping(true, box);
	document.AddLayer(std::move(face));
	auto voice = std::make_unique<ImageLayer>();
	voice->SetName("Voice");
	voice->SetUUID("u-voice");
	voice->SetSourceImage(dir.File("Show/frames/walk_2.png").c_str());
	ASSERT_EQ(voice->SetAudioFile(sound.c_str(), false, true), 0);
	voice->SetToonEffect(true, ImageLayer::ToonSettings());
	document.AddLayer(std::move(voice));
	document.SetModifiedDate("Tue Jan  6 11:00:00 2026");

	struct Format {
		const char* name;
		int32_t kind;
		int32_t version;
		bool json;
	};
	for (const Format& format :
	    {Format {"scene.kovoproj", 3, 0, true}, Format {"scene.zlto", 21, 56, false}}) {
		SCOPED_TRACE(format.name);
		const std::string path = dir.File(std::string("Show/") + format.name);
		const char* tag = format.json ? "saved" : nullptr;
		ASSERT_EQ(document.SaveToFile(
		              path.c_str(), format.kind, tag, false, nullptr, format.version, format.json),
		    0);
		const std::string first = ImgIoWhole(path);
		ASSERT_TRUE(Has(first, "art.psd")) << first;
		ASSERT_TRUE(Has(first, "voice.wav")) << first;
		if (format.json) {
			ASSERT_TRUE(Has(first, "walk_3.png")) << first;
			ASSERT_TRUE(Has(first, "\"psd_layer_identifier\": \"3|7|Face\"")) << first;
		} else {
			ASSERT_TRUE(Has(first, "psd_layerid 7")) << first;
		}

		KovoDoc read;
		VD_Error* error = nullptr;
		ASSERT_TRUE(read.LoadFromFile(path.c_str(), true, false, &error));
		ASSERT_EQ(read.CountLayers(), 3);
		const std::string again = dir.File(std::string("Show/again-") + format.name);
		ASSERT_EQ(read.SaveToFile(
		              again.c_str(), format.kind, tag, false, nullptr, format.version, format.json),
		    0);
		EXPECT_EQ(ImgIoWhole(again), first);
	}
}
