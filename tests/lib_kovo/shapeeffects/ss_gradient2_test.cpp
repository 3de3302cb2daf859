#include "lib_kovo/shapeeffects/ss_gradient2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/skeleton_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

std::string Grad2JSON(const K_ShapeStyle& effect)
{
	VD_JSONDocWriter writer;
	effect.WriteJSON(writer, K_EffectContext());
	return std::string(writer.OutputText(), writer.OutputLength());
}

std::unique_ptr<SS_Gradient2> Grad2FromJSON(const std::string& text)
{
	VD_JSONDocReader reader;
	EXPECT_TRUE(reader.Parse(text.data(), text.size())) << text;
	auto effect = std::make_unique<SS_Gradient2>();
	EXPECT_TRUE(effect->ReadJSON(reader, K_EffectContext()));
	return effect;
}

std::string Grad2Legacy(const SS_Gradient2& effect, int32_t version)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(version);
	effect.WriteLegacy(stream, K_EffectContext());
	return std::string(stream.Data(), size_t(stream.Size()));
}

bool Grad2ReadLegacy(const std::string& text, int32_t version, SS_Gradient2& effect)
{
	VD_MemStream stream;
	if (stream.OpenForReading(text.data(), int32_t(text.size())) != 0)
		return false;
	stream.SetVersion(version);
	return effect.ReadLegacy(stream, K_EffectContext());
}

// A gradient of two stops with a key at frame 10 on the second stop's location.
std::unique_ptr<SS_Gradient2> Grad2Sample()
{
	auto effect = std::make_unique<SS_Gradient2>();
	effect->fGradientType = SS_Gradient2::kAngular;
	effect->fThroughAlpha = true;
	effect->Stop(1)->fLocation.SetValue(10, 0.25f);
	effect->Stop(0)->fColor.SetValue(0, rgb_color {10, 20, 30, 40});
	return effect;
}

void Grad2ExpectSame(SS_Gradient2& a, SS_Gradient2& b)
{
	EXPECT_EQ(a.fGradientType, b.fGradientType);
	EXPECT_EQ(a.fThroughAlpha, b.fThroughAlpha);
	ASSERT_EQ(a.CountStops(), b.CountStops());
	for (int32_t i = 0; i < a.CountStops(); i++) {
		for (int32_t frame : {0, 5, 10}) {
			EXPECT_FLOAT_EQ(
			    a.Stop(i)->fLocation.GetValue(frame), b.Stop(i)->fLocation.GetValue(frame));
			const rgb_color ca = AnimColor::ToRGB(a.Stop(i)->fColor.GetValue(frame));
			const rgb_color cb = AnimColor::ToRGB(b.Stop(i)->fColor.GetValue(frame));
			EXPECT_EQ(std::memcmp(&ca, &cb, sizeof ca), 0) << i << " at " << frame;
		}
	}
}

TEST(Gradient2, FactoryMakesItForItsCommand)
{
	std::unique_ptr<K_ShapeStyle> made(CreateShapeEffect(kShapeEffectFirst + 9));
	ASSERT_NE(made, nullptr);
	EXPECT_NE(dynamic_cast<SS_Gradient2*>(made.get()), nullptr);
	EXPECT_EQ(made->StyleType(), 9);
	EXPECT_TRUE(made->IsPositionDependent());
	EXPECT_TRUE(made->ShowsInEditView());
	EXPECT_EQ(made->Margin(), 0.0f);
	for (int32_t command : {10202, 10217, -1000})
		EXPECT_EQ(std::unique_ptr<K_ShapeStyle>(CreateShapeEffect(command)), nullptr) << command;
}

TEST(Gradient2, DefaultsAndChannels)
{
	SS_Gradient2 effect;
	ASSERT_EQ(effect.CountStops(), 2);
	ASSERT_EQ(effect.CountChannels(), 4);
	EXPECT_EQ(effect.Channel(3), &effect.Stop(1)->fColor);
	EXPECT_EQ(effect.Channel(2), &effect.Stop(1)->fLocation);
	EXPECT_EQ(effect.Channel(4), nullptr);
	EXPECT_EQ(effect.Channel(-1), nullptr);
	float color[4] = {};
	effect.ColorAt(-1.0f, color);
	EXPECT_FLOAT_EQ(color[0], 1.0f);
	effect.ColorAt(0.5f, color);
	EXPECT_NEAR(color[0], 0.5f, 1e-5f);
	EXPECT_FLOAT_EQ(color[3], 1.0f);
	effect.ColorAt(2.0f, color);
	EXPECT_FLOAT_EQ(color[0], 0.0f);
	EXPECT_EQ(effect.Duration(), 0);
	effect.Stop(0)->fColor.SetValue(24, rgb_color {1, 2, 3, 4});
	EXPECT_EQ(effect.Duration(), 24);

	// Two stops at one place: below takes the first, at or above the later one.
	SS_Gradient2 step;
	step.Stop(1)->fLocation.SetValue(0, 0.0f);
	step.SetCurFrame(0, false);
	step.ColorAt(-0.1f, color);
	EXPECT_FLOAT_EQ(color[0], 1.0f);
	step.ColorAt(0.0f, color);
	EXPECT_FLOAT_EQ(color[0], 0.0f);
}

TEST(Gradient2, AddedStopsKeepTheOrder)
{
	SS_Gradient2 effect;
	effect.Stop(0)->fLocation.SetValue(0, 0.2f);
	effect.Stop(1)->fLocation.SetValue(0, 0.8f);
	SS_Gradient2::AddColourStop(&effect, rgb_color {255, 0, 0, 255});
	ASSERT_EQ(effect.CountStops(), 3);
	EXPECT_FLOAT_EQ(effect.Stop(0)->fLocation.CurValue(), 0.2f);
	EXPECT_FLOAT_EQ(effect.Stop(1)->fLocation.CurValue(), 0.5f);
	EXPECT_EQ(effect.Stop(1)->fColor.CurRGB().r, 255);
	EXPECT_EQ(effect.Stop(1)->fColor.CurRGB().g, 0);
	EXPECT_FLOAT_EQ(effect.Stop(2)->fLocation.CurValue(), 0.8f);
	EXPECT_FALSE(effect.Stop(1)->fSelected);
}

TEST(Gradient2, SameFrameEvaluatesNothing)
{
	SS_Gradient2 effect;
	effect.Stop(1)->fLocation.SetValue(10, 0.0f);
	effect.SetCurFrame(5, false);
	ASSERT_EQ(effect.LastFrame(), 5);
	const float at5 = effect.Stop(1)->fLocation.CurValue();
	EXPECT_NEAR(at5, 0.5f, 1e-4f);
	effect.Stop(1)->fLocation.SetValue(10, 1.0f);
	effect.Stop(1)->fLocation.SetCurValue(-3.0f);
	effect.SetCurFrame(5, false);
	EXPECT_FLOAT_EQ(effect.Stop(1)->fLocation.CurValue(), -3.0f);
	effect.SetCurFrame(6, false);
	effect.SetCurFrame(5, false);
	EXPECT_FLOAT_EQ(effect.Stop(1)->fLocation.CurValue(), 1.0f);
}

TEST(Gradient2, JsonRoundTripAndEmptyObject)
{
	std::unique_ptr<SS_Gradient2> sample = Grad2Sample();
	const std::string text = Grad2JSON(*sample);
	EXPECT_EQ(text.find("{\"type\":\"SS_Gradient2\",\"gradient_type\":3,\"through_alpha\":true,"
	                    "\"gradients\":["),
	    0u)
	    << text;
	std::unique_ptr<SS_Gradient2> read = Grad2FromJSON(text);
	Grad2ExpectSame(*sample, *read);
	EXPECT_EQ(read->LastFrame(), -1);

	std::unique_ptr<SS_Gradient2> empty = Grad2FromJSON("{}");
	EXPECT_EQ(empty->CountStops(), 0);
	EXPECT_EQ(empty->fGradientType, SS_Gradient2::kLinear);
	// No stops leaves the caller's colour, which every caller starts at opaque white.
	float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	empty->ColorAt(0.5f, color);
	EXPECT_FLOAT_EQ(color[1], 1.0f);
}

TEST(Gradient2, OlderTextRoundTripAndVersions)
{
	std::unique_ptr<SS_Gradient2> sample = Grad2Sample();
	const std::string text = Grad2Legacy(*sample, 56);
	EXPECT_EQ(text.rfind("3 true 2\n", 0), 0u) << text;
	SS_Gradient2 read;
	ASSERT_TRUE(Grad2ReadLegacy(text, 56, read));
	Grad2ExpectSame(*sample, read);

	// Before version 28 the through-alpha flag was not stored.
	std::string older = text;
	older.replace(0, std::strlen("3 true 2"), "3 2");
	SS_Gradient2 old;
	old.fThroughAlpha = true;
	ASSERT_TRUE(Grad2ReadLegacy(older, 27, old));
	EXPECT_FALSE(old.fThroughAlpha);
	EXPECT_EQ(old.CountStops(), 2);

	for (const char* bad : {"", "1 true", "1 true -2\n", "1 true 5\n", "x"}) {
		SS_Gradient2 broken;
		EXPECT_FALSE(Grad2ReadLegacy(bad, 56, broken)) << bad;
	}
}

// A stand-in effect of any type id, to store ids the factory does not know.
class Grad2AnyKind : public K_ShapeStyle {
public:
	explicit Grad2AnyKind(int32_t type)
	    : fType(type)
	{
	}
	K_ShapeStyle* Clone() const override { return new Grad2AnyKind(*this); }
	int32_t StyleType() const override { return fType; }
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const override
	{
		writer.StartObject();
		writer.EndObject();
	}

private:
	int32_t fType;
};

TEST(Gradient2, StyleReadsTheIdNotTheTypeName)
{
	struct Case {
		const char* text;
		bool ok;
		bool gradient;
	};
	const Case cases[] = {
	    {"{\"fill_style_id\":9,\"fill_style\":{\"type\":\"SS_Halo\"}}", true, true},
	    {"{\"fill_style_id\":-1,\"fill_style\":{\"type\":\"SS_Gradient2\"}}", true, false},
	    {"{\"fill_style_id\":14,\"fill_style\":{}}", false, false},
	};
	for (const Case& c : cases) {
		VD_JSONDocReader reader;
		ASSERT_TRUE(reader.Parse(c.text, std::strlen(c.text)));
		K_Style style(0);
		EXPECT_EQ(style.ReadJSON(reader, false, false, K_EffectContext()), c.ok) << c.text;
		EXPECT_EQ(dynamic_cast<SS_Gradient2*>(style.FillEffect()) != nullptr, c.gradient)
		    << c.text;
	}
}

// A 64 x 64 renderer whose world spans -1 .. 1 in y (and x), over an opaque red shape.
struct Grad2Canvas {
	VD_BaseImage image;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	VD_BBox bounds;
	KovoDoc document;

	Grad2Canvas()
	{
		EXPECT_EQ(image.Allocate(64, 64, 32), 0);
		EXPECT_EQ(scratch.Allocate(64, 64, 32), 0);
		image.Buffer()->Fill(rgb_color {255, 0, 0, 255});
		EXPECT_EQ(graphics.AttachBuffer(image.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.BeginDraw();
		bounds.fEmpty = false;
		bounds.fMin = VD_Vector3(-1.0f, -1.0f, 0.0f);
		bounds.fMax = VD_Vector3(1.0f, 1.0f, 0.0f);
	}
	void Draw(SS_Gradient2& effect)
	{
		effect.Draw(graphics, *image.Buffer(), VD_Rect(0, 0, 63, 63), bounds, *scratch.Buffer(),
		    &document, nullptr, 1.0f, nullptr, true, nullptr);
	}
	uint32_t At(int32_t x, int32_t y)
	{
		const VD_PixelBuffer& b = *image.Buffer();
		return reinterpret_cast<const uint32_t*>(b.data + ptrdiff_t(y) * b.rowBytes)[x];
	}
	int32_t Red(int32_t x, int32_t y) { return int32_t((At(x, y) >> 16) & 0xFF); }
	int32_t Green(int32_t x, int32_t y) { return int32_t((At(x, y) >> 8) & 0xFF); }
	int32_t Alpha(int32_t x, int32_t y) { return int32_t(At(x, y) >> 24); }
};

TEST(Gradient2, LinearRunsWhiteToBlack)
{
	Grad2Canvas canvas;
	SS_Gradient2 effect;
	canvas.Draw(effect);
	// Without a shape the axis runs across the bounds at mid height.
	const int32_t expected[3] = {191, 128, 64};
	for (int32_t i = 0; i < 3; i++) {
		const int32_t x = 16 * (i + 1);
		EXPECT_NEAR(canvas.Green(x, 32), expected[i], 3) << x;
		EXPECT_NEAR(canvas.Green(x, 5), expected[i], 3) << x;
		EXPECT_EQ(canvas.Alpha(x, 32), 255);
	}
}

TEST(Gradient2, ReflectedIsSymmetricAboutTheStart)
{
	Grad2Canvas canvas;
	SS_Gradient2 effect;
	effect.fGradientType = SS_Gradient2::kReflected;
	canvas.Draw(effect);
	// The cell across the start is interpolated, so only near white there.
	EXPECT_GT(canvas.Green(33, 32), 200);
	for (int32_t d : {6, 12, 20, 28})
		EXPECT_NEAR(canvas.Green(32 - d, 20), canvas.Green(32 + d, 20), 6) << d;
	EXPECT_LT(canvas.Green(60, 32), canvas.Green(40, 32));
}

TEST(Gradient2, RadialGrowsWithDistance)
{
	Grad2Canvas canvas;
	SS_Gradient2 effect;
	effect.fGradientType = SS_Gradient2::kRadial;
	canvas.Draw(effect);
	int32_t last = 256;
	for (int32_t d : {0, 8, 16, 24, 30}) {
		const int32_t g = canvas.Green(32 + d, 32);
		EXPECT_LT(g, last) << d;
		last = g;
		EXPECT_NEAR(canvas.Green(32, 32 - d), g, 6) << d;
	}
}

TEST(Gradient2, AngularSeamShowsNoStrayColour)
{
	Grad2Canvas canvas;
	SS_Gradient2 effect;
	effect.fGradientType = SS_Gradient2::kAngular;
	// Black to white, so the two sides of the seam are the two ends of the scale.
	effect.Stop(0)->fColor.SetValue(0, rgb_color {0, 0, 0, 255});
	effect.Stop(1)->fColor.SetValue(0, rgb_color {255, 255, 255, 255});
	canvas.Draw(effect);
	// The axis points up from the centre: the seam runs up column 32.
	for (int32_t y = 2; y < 26; y++) {
		for (int32_t x = 29; x <= 35; x++) {
			const int32_t g = canvas.Green(x, y);
			EXPECT_TRUE(g < 40 || g > 215) << x << "," << y << ": " << g;
		}
	}
	// The opposite direction is half way round.
	EXPECT_NEAR(canvas.Green(32, 60), 128, 8);
}

TEST(Gradient2, ThroughAlphaLetsTransparentStopsThrough)
{
	Grad2Canvas canvas;
	SS_Gradient2 effect;
	effect.fThroughAlpha = true;
	effect.Stop(0)->fColor.SetValue(0, rgb_color {255, 255, 255, 0});
	canvas.Draw(effect);
	EXPECT_LT(canvas.Alpha(1, 32), 10);
	EXPECT_GT(canvas.Alpha(62, 32), 245);

	// Without it the shape keeps its alpha and shows its own colour where the stop is clear.
	Grad2Canvas plain;
	SS_Gradient2 tint;
	tint.Stop(0)->fColor.SetValue(0, rgb_color {255, 255, 255, 0});
	plain.Draw(tint);
	EXPECT_EQ(plain.Alpha(1, 32), 255);
	EXPECT_GT(plain.Red(1, 32), 245);
	EXPECT_LT(plain.Green(1, 32), 10);
}

TEST(Gradient2, OutsideTheShapeStaysClear)
{
	Grad2Canvas canvas;
	canvas.image.Buffer()->Fill(rgb_color {0, 0, 0, 0});
	SS_Gradient2 effect;
	canvas.Draw(effect);
	EXPECT_EQ(canvas.Alpha(20, 20), 0);
	// Without a document nothing is drawn.
	Grad2Canvas none;
	SS_Gradient2 other;
	other.Draw(none.graphics, *none.image.Buffer(), VD_Rect(0, 0, 63, 63), none.bounds,
	    *none.scratch.Buffer(), nullptr, nullptr, 1.0f, nullptr, true, nullptr);
	EXPECT_EQ(none.At(10, 10), 0xFFFF0000u);
}

// A document with one square whose inline fill effect is the one given.
std::unique_ptr<KovoDoc> Grad2Document(std::unique_ptr<K_ShapeStyle> effect)
{
	auto document = std::make_unique<KovoDoc>();
	auto layer = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(
	    mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true);
	AddMeshShape(mesh, curve, true)->fMyStyle.SetFillEffect(std::move(effect));
	document->AddLayer(std::move(layer));
	return document;
}

std::string Grad2DocumentJSON(KovoDoc& document)
{
	KovoDocWriter writer;
	document.WriteJson(writer, nullptr, false, nullptr, 0);
	return std::string(writer.OutputText(), writer.OutputLength());
}

std::string Grad2DocumentText(KovoDoc& document)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	document.WriteText(stream, nullptr, false, nullptr, 0);
	return std::string(stream.Data(), size_t(stream.Size()));
}

K_ShapeStyle* Grad2FirstFill(KovoDoc& document)
{
	auto* layer = dynamic_cast<MeshLayer*>(document.Layer(0));
	if (layer == nullptr || layer->Mesh()->CountShapes() < 1)
		return nullptr;
	return layer->Mesh()->Shape(0)->fMyStyle.FillEffect();
}

TEST(Gradient2, DocumentsKeepTheGradient)
{
	std::unique_ptr<KovoDoc> document = Grad2Document(Grad2Sample());
	const std::string json = Grad2DocumentJSON(*document);
	VD_Error* error = nullptr;
	std::unique_ptr<KovoDoc> fromJson
	    = KovoDoc::ReadJsonText(json.data(), json.size(), false, nullptr, &error);
	ASSERT_NE(fromJson, nullptr);
	auto* read = dynamic_cast<SS_Gradient2*>(Grad2FirstFill(*fromJson));
	ASSERT_NE(read, nullptr);
	Grad2ExpectSame(*Grad2Sample(), *read);

	const std::string text = Grad2DocumentText(*document);
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text.data(), int32_t(text.size())), 0);
	KovoDoc fromText(stream);
	ASSERT_FALSE(fromText.LoadFailed()) << stream.ErrorText();
	auto* older = dynamic_cast<SS_Gradient2*>(Grad2FirstFill(fromText));
	ASSERT_NE(older, nullptr);
	Grad2ExpectSame(*Grad2Sample(), *older);
}

TEST(Gradient2, UnknownEffectFailsTheDocumentRead)
{
	std::unique_ptr<KovoDoc> document = Grad2Document(std::make_unique<Grad2AnyKind>(14));
	const std::string json = Grad2DocumentJSON(*document);
	ASSERT_NE(json.find("\"fill_style_id\":14"), std::string::npos);
	VD_Error* error = nullptr;
	EXPECT_EQ(KovoDoc::ReadJsonText(json.data(), json.size(), false, nullptr, &error), nullptr);
	ASSERT_NE(error, nullptr);
	EXPECT_NE(std::string(error->fMessage->Buffer()).find("effect"), std::string::npos);
	DeleteOwnedError(error);

	const std::string text = Grad2DocumentText(*document);
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text.data(), int32_t(text.size())), 0);
	KovoDoc fromText(stream);
	EXPECT_TRUE(fromText.LoadFailed());
}

TEST(Gradient2, BonesBendTheGradient)
{
	KovoDoc document;
	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	document.AddLayer(std::move(rigOwned));
	// One bone from the origin along x, turned a quarter counter-clockwise at frame 1.
	K_Bone* bone = AddRestBone(*rig->Skeleton(), -1, VD_Vector2(0.0f, 0.0f), 0.0f, 1.0f);
	bone->fAnimAngle.SetValue(1, 1.5707963f);
	auto layerOwned = std::make_unique<MeshLayer>();
	MeshLayer* layer = layerOwned.get();
	rig->AddLayer(std::move(layerOwned), true);

	const auto draw = [&](int32_t frame) {
		Grad2Canvas canvas;
		document.SetCurFrame(frame);
		rig->SetCurFrame(frame, false, false);
		SS_Gradient2 effect;
		effect.Draw(canvas.graphics, *canvas.image.Buffer(), VD_Rect(0, 0, 63, 63),
		    canvas.bounds, *canvas.scratch.Buffer(), &document, layer, 1.0f, nullptr, true,
		    nullptr);
		return std::pair {canvas.Green(32, 6), canvas.Green(32, 58)};
	};
	// At rest the gradient runs left to right: top and bottom alike.
	const auto [restTop, restBottom] = draw(0);
	EXPECT_NEAR(restTop, restBottom, 8);
	// Turned with the bone, the white start comes round to the bottom.
	const auto [bentTop, bentBottom] = draw(1);
	EXPECT_LT(bentTop, 90);
	EXPECT_GT(bentBottom, 165);
}

TEST(Gradient2, EditingViewFadesLayersOtherThanTheCurrentOne)
{
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	KovoModelState& state = KovoModelState::Instance();
	const uint32_t flags = state.displayQualityFlags;
	const rgb_color back = state.viewBackColor;
	state.displayQualityFlags = flags | 0x1000;
	state.viewBackColor = rgb_color {0, 0, 255, 255};
	const auto draw = [&](KovoLayer* current) {
		document.SetCurrentLayer(current);
		Grad2Canvas canvas;
		SS_Gradient2 effect;
		effect.Draw(canvas.graphics, *canvas.image.Buffer(), VD_Rect(0, 0, 63, 63),
		    canvas.bounds, *canvas.scratch.Buffer(), &document, layer, 1.0f, nullptr, false,
		    nullptr);
		const uint32_t pixel = canvas.At(4, 32);
		return std::pair {int32_t((pixel >> 16) & 0xFF), int32_t(pixel & 0xFF)};
	};
	const auto [currentRed, currentBlue] = draw(layer);
	const auto [fadedRed, fadedBlue] = draw(nullptr);
	state.displayQualityFlags = flags;
	state.viewBackColor = back;
	// The current layer shows the gradient's own near-white; another layer a grey a quarter of
	// the way to the blue background.
	EXPECT_GT(currentRed, 225);
	EXPECT_NEAR(currentRed, currentBlue, 3);
	EXPECT_NEAR(fadedRed, currentRed * 3 / 4, 6);
	EXPECT_NEAR(fadedBlue, currentRed * 3 / 4 + 64, 6);
}

} // namespace
