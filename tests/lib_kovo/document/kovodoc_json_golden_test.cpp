// A document whose channels use every way of keeping keys (one key, many keys, every record
// field, Bezier handles, muting, layer-channel flags, split dimensions, actions and pose keys,
// texts and colours), written as JSON and in the older text form, against the bytes the writers
// are known to produce; and the JSON read back writes the same bytes again. How channels store
// their keys must never show in a file.
#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "lib_kovo/docfile_test_util.h"

namespace {

std::string JsonGoldenText(const std::string& name)
{
	std::ifstream in(std::string(KOVO_JSON_GOLDEN_DIR) + "/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// A new document's id is made at random and its change time is the time of the change: the two
// members that may differ.
std::string JsonGoldenWithoutId(const std::string& text)
{
	static const std::regex varying("\"(doc_uuid|modified_date)\":\"[^\"]*\"");
	return std::regex_replace(text, varying, "\"$1\":\"-\"");
}

std::string JsonGoldenWrite(KovoDoc& document)
{
	KovoDocWriter writer;
	(void)document.WriteJson(writer, nullptr, false, nullptr, 0);
	std::string text;
	writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
	return text;
}

std::string JsonGoldenWriteLegacy(KovoDoc& document)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	document.WriteText(stream, nullptr, false, nullptr, 56);
	return std::string(stream.Data(), stream.Size());
}

void JsonGoldenFillChannels(MeshLayer& layer)
{
	// Many keys, each record field set on some, one key selected.
	layer.fTranslation.SetValue(12, VD_Vector3(1.0f, -2.0f, 0.5f));
	layer.fTranslation.SetValue(24, VD_Vector3(-0.25f, 0.75f, 3.0f));
	layer.fTranslation.SetValue(36, VD_Vector3(2.0f, 2.0f, 2.0f));
	layer.fTranslation.SetKeyInterp(12, INTERP_BEZIER, 0.0f, 0.0f);
	InterpSetting held;
	layer.fTranslation.GetKeyInterp(24, held);
	held.interpMode = INTERP_LINEAR;
	held.hold = 3;
	held.interval = 2;
	held.stagger = true;
	held.tags = 5;
	layer.fTranslation.SetKeyInterp(24, held);
	layer.fTranslation.SetKeySelected(36, true);

	// A split vector channel.
	layer.fScale.SetValue(10, VD_Vector3(2.0f, 1.0f, 1.0f));
	layer.fScale.SplitDimensions(true);
	layer.fScale.DimensionChannel(1)->SetValue(20, 3.0f);
	layer.fScale.SyncSplitDimensionsBack();

	// Number channels: muted, cycling, noisy, stepping, elastic.
	layer.fAlpha.SetValue(6, 0.5f);
	layer.fAlpha.Mute(true);
	layer.fRotationZ.SetValue(8, 90.0f);
	layer.fRotationZ.SetValue(16, 180.0f);
	layer.fRotationZ.SetKeyInterp(16, INTERP_CYCLE, 8.0f, -1.0f);
	layer.fBlur.SetValue(4, 2.0f);
	layer.fBlur.SetValue(14, 6.0f);
	layer.fBlur.SetKeyInterp(4, INTERP_NOISY, 0.25f, 0.75f);
	layer.fNoise.SetValue(9, 1.0f);
	layer.fNoise.SetKeyInterp(0, INTERP_STEP, 0.1f, 0.5f);
	layer.fOutlineWidth.SetValue(30, 4.0f);
	layer.fOutlineWidth.SetKeyInterp(0, INTERP_ELASTIC, 3.0f, 0.5f);

	// Actions: one with keys of its own, played by a pose key.
	layer.fRotationX.ActivateAction("wave");
	layer.fRotationX.SetValue(1, 10.0f);
	layer.fRotationX.SetValue(5, -10.0f);
	layer.fRotationX.ActivateAction(nullptr);
	layer.fRotationX.InsertActionByReference("wave", 20);
	layer.fPhysicsNudge.ActivateAction("push");
	layer.fPhysicsNudge.SetValue(3, VD_Vector2(0.5f, 0.25f));
	layer.fPhysicsNudge.ActivateAction(nullptr);

	// On/off, colour and text channels.
	layer.fVisibility.SetValue(18, false);
	layer.fLayerShadow.SetValue(0, true);
	layer.fShadowColor.SetValue(7, VD_ColorVector(1.0f, 0.5f, 0.25f, 0.75f));
	layer.fTimelineMarkers.SetValue(3, "start");
	layer.fTimelineMarkers.SetValue(40, "end \"quoted\"");
	layer.fFlipH.SetLayerChannelFlag(true);
}

void JsonGoldenFill(KovoDoc& document)
{
	SeedRand15(11);
	AddSampleContent(document);
	document.GetLayerComp(0)->SetUUID("u-comp");
	document.fCameraZoom.SetValue(12, 2.5f);
	document.fCameraTrack.SetValue(24, VD_Vector3(0.5f, 0.0f, -1.0f));
	document.fTimelineMarkers.SetValue(5, "intro");
	document.SetShape(640, 360);
	document.SetFps(24.0f);
	document.SetCreatedDate("Mon Jan  5 10:00:00 2026");
	document.SetModifiedDate("Tue Jan  6 11:00:00 2026");
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName("keyed");
	layer->SetUUID("u-keyed");
	JsonGoldenFillChannels(*layer);
	document.AddLayer(std::move(layer));
	auto plain = std::make_unique<MeshLayer>();
	plain->SetName("plain");
	plain->SetUUID("u-plain");
	document.AddLayer(std::move(plain));
}

} // namespace

TEST(KovoDocJsonGoldenTest, ChannelsOfEveryKindWriteTheKnownBytes)
{
	KovoDoc document;
	JsonGoldenFill(document);
	EXPECT_EQ(JsonGoldenWithoutId(JsonGoldenWrite(document)),
	    JsonGoldenWithoutId(JsonGoldenText("channels.kovoproj")));
	EXPECT_EQ(JsonGoldenWriteLegacy(document), JsonGoldenText("channels_v56.txt"));
}

TEST(KovoDocJsonGoldenTest, TheKnownBytesReadBackAndWriteTheSameBytes)
{
	const std::string golden = JsonGoldenText("channels.kovoproj");
	ASSERT_FALSE(golden.empty());
	std::unique_ptr<KovoDoc> document
	    = KovoDoc::ReadJsonText(golden.data(), golden.size(), false, nullptr, nullptr);
	ASSERT_NE(document, nullptr);
	EXPECT_EQ(JsonGoldenWrite(*document), golden);
}
