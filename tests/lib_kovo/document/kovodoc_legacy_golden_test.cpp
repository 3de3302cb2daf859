// The older line-based form of a document holding every kind of layer whose block has lines
// of its own, against the text its writers are known to produce: the form must not drift when
// the writers change.
#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/text/textlayer.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rand15.h"
#include "lib_kovo/docfile_test_util.h"
#include "lib_kovo/layer_io_test_util.h"

namespace {

std::string LegacyGoldenText(const std::string& name)
{
	std::ifstream in(std::string(KOVO_LEGACY_GOLDEN_DIR) + "/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

std::string LegacyGoldenWrite(KovoDoc& document, int32_t version)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	document.WriteText(stream, nullptr, false, nullptr, version);
	return std::string(stream.Data(), stream.Size());
}

// A layer of the document read from a JSON layer object.
KovoLayer* LegacyGoldenAdd(KovoDoc& document, const std::string& json)
{
	std::unique_ptr<KovoLayer> layer = LayerFromJson(json);
	KovoLayer* raw = layer.get();
	if (layer != nullptr)
		document.AddLayer(std::move(layer));
	return raw;
}

// The sample tree, then an image layer with cropping, masking and tracking points and a sound,
// a sound layer and a particle layer, in a document with metadata, markers and a soundtrack.
// The layers' random numbers follow a fixed seed.
void LegacyGoldenFill(KovoDoc& document)
{
	SeedRand15(7);
	AddSampleContent(document);
	document.GetLayerComp(0)->SetUUID("u-comp");
	document.Metadata().Set("author", "some \"one\"");
	document.fCameraZoom.SetValue(12, 2.5f);
	document.fTimelineMarkers.SetValue(5, "intro");
	document.SetShape(640, 360);
	document.SetFps(29.97f);
	document.SetSoundtrackPath("/kovo-gone/music.wav");
	ASSERT_NE(LegacyGoldenAdd(document,
	              R"({"type": "ImageLayer", "name": "picture", "uuid": "u-image",
	                  "image_path": "/kovo-gone/picture.png", "image_cropped": true,
	                  "image_cropping_min": {"x": -0.5, "y": -0.25, "z": 0.0},
	                  "image_cropping_max": {"x": 0.5, "y": 0.75, "z": 0.0},
	                  "masking_points": [{"seed_point": {"x": 0.25, "y": -0.5},
	                                      "tolerance": 12, "reverse_mask": true}, {}],
	                  "tracking_points": [{"name": "Eye"},
	                                      {"name": "Nose", "selected": true}],
	                  "sampling_mode": 0, "audio_path": "/kovo-gone/clip.wav"})"),
	    nullptr);
	auto sound = std::make_unique<AudioLayer>();
	sound->SetName("sound");
	sound->SetUUID("u-sound");
	sound->SetSpatialPositioning(true);
	// The file is missing: the path stays set all the same.
	(void)sound->SetAudioFile("/kovo-gone/voice.wav", false, true);
	document.AddLayer(std::move(sound));
	auto particles = std::make_unique<ParticleLayer>();
	particles->SetName("particles");
	particles->SetUUID("u-particles");
	particles->SetNumParticles(40, 10);
	particles->SetRandomSeed(12345);
	particles->SetVelocity(1.5f, 0.25f);
	document.AddLayer(std::move(particles));
}

} // namespace

TEST(KovoDocLegacyGoldenTest, DocumentWithEveryKindOfBlock)
{
	for (const auto& [version, name] :
	    {std::pair<int32_t, const char*> {56, "document_v56.txt"}, {37, "document_v37.txt"}}) {
		KovoDoc document;
		LegacyGoldenFill(document);
		const std::string text = LegacyGoldenWrite(document, version);
		EXPECT_EQ(text, LegacyGoldenText(name)) << "version " << version;
	}
}

TEST(KovoDocLegacyGoldenTest, TextLayerValues)
{
	SeedRand15(7);
	InsertTextParams saved = KovoModelState::Instance().insertText;
	InsertTextParams& current = KovoModelState::Instance().insertText;
	current = InsertTextParams();
	current.Text.Set("Hg\tof \"two\"");
	current.Stroke = true;
	current.LineCol = {255, 0, 0, 128};
	current.LineWidth = 0.25f;
	current.Justification = 1;
	current.Kerning = -5;
	current.BalloonStyle.Set("Round");
	current.BalloonFillCol = {1, 2, 3, 4};
	current.BalloonPoses.Set("A\t50\t");
	current.TextSize = 150;
	current.BalloonFlipH = true;
	KovoDoc document;
	auto owned = std::make_unique<TextLayer>();
	TextLayer* layer = owned.get();
	layer->SetUUID("u-text");
	document.AddLayer(std::move(owned));
	KovoModelState::Instance().insertText = saved;

	// The text's mesh follows the fonts installed; the lines before it do not.
	const std::string block = LegacyOf(*layer);
	const size_t mesh = block.find("\tmesh_layer\n");
	ASSERT_NE(mesh, std::string::npos) << block;
	EXPECT_EQ(block.substr(0, mesh + 12), LegacyGoldenText("text_layer_v56.txt"));
}
