#include "lib_kovo/vector/meshlayer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"

namespace {

// A layer with every stored member away from its default and a filled, outlined square.
std::unique_ptr<MeshLayer> SampleLayer()
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName("body");
	layer->SetUUID("ubody");
	layer->fNoisyShapes = true;
	layer->fNoisyLines = true;
	layer->fAnimatedNoise = true;
	layer->fExtraSketchy = true;
	layer->fNoiseAmp = 0.25f;
	layer->fNoiseScale = 0.5f;
	layer->SetNoiseInterval(4);
	layer->fExtraLines = 3;
	layer->fGapFilling = !KovoModelState::Instance().gapFilling;
	layer->fExcludeLinesFromMask = true;
	layer->SetAntialiased(false);
	layer->f3DMode = VECTOR3D_INFLATE;
	layer->f3DOptions.fShadingDensity = 12;
	layer->f3DOptions.fShadingColor = {1, 2, 3, 4};
	layer->f3DOptions.fCreaseAngle = 0.5f;
	layer->f3DOptions.fResetZ = true;
	layer->SetFillTexture("/textures/fill.png");
	layer->SetLineTexture("/textures/line.png");
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(
	    mesh, {VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1), VD_Vector2(0, 1)}, true);
	K_Shape* shape = AddMeshShape(mesh, curve, true);
	shape->fHasOutline = true;
	mesh.Point(2)->fAnimPos.SetValue(10, VD_Vector2(2, 2));
	mesh.Point(1)->fParent = 0;
	return layer;
}

// Reads the layer object's text into a fresh layer through the kind's reader.
bool ReadInto(MeshLayer& layer, const std::string& text)
{
	KovoDocReader reader;
	if (!reader.Parse(text.c_str(), text.size(), nullptr))
		return false;
	return layer.ReadJSON(reader);
}

void ExpectSameSettings(const MeshLayer& a, const MeshLayer& b)
{
	EXPECT_EQ(a.fNoisyShapes, b.fNoisyShapes);
	EXPECT_EQ(a.fNoisyLines, b.fNoisyLines);
	EXPECT_EQ(a.fAnimatedNoise, b.fAnimatedNoise);
	EXPECT_EQ(a.fExtraSketchy, b.fExtraSketchy);
	EXPECT_FLOAT_EQ(a.fNoiseAmp, b.fNoiseAmp);
	EXPECT_FLOAT_EQ(a.fNoiseScale, b.fNoiseScale);
	EXPECT_EQ(a.NoiseInterval(), b.NoiseInterval());
	EXPECT_EQ(a.fExtraLines, b.fExtraLines);
	EXPECT_EQ(a.fGapFilling, b.fGapFilling);
	EXPECT_EQ(a.fExcludeLinesFromMask, b.fExcludeLinesFromMask);
	EXPECT_EQ(a.IsAntialiased(), b.IsAntialiased());
	EXPECT_EQ(a.f3DMode, b.f3DMode);
	EXPECT_EQ(a.f3DOptions.fShadingDensity, b.f3DOptions.fShadingDensity);
	EXPECT_EQ(a.f3DOptions.fShadingColor.b, b.f3DOptions.fShadingColor.b);
	EXPECT_EQ(a.f3DOptions.fShadingColor.a, b.f3DOptions.fShadingColor.a);
	EXPECT_FLOAT_EQ(a.f3DOptions.fCreaseAngle, b.f3DOptions.fCreaseAngle);
	EXPECT_EQ(a.f3DOptions.fResetZ, b.f3DOptions.fResetZ);
	EXPECT_STREQ(a.FillTexture().Buffer(), b.FillTexture().Buffer());
	EXPECT_STREQ(a.LineTexture().Buffer(), b.LineTexture().Buffer());
	ASSERT_EQ(a.Mesh()->CountPoints(), b.Mesh()->CountPoints());
	ASSERT_EQ(a.Mesh()->CountCurves(), b.Mesh()->CountCurves());
	ASSERT_EQ(a.Mesh()->CountShapes(), b.Mesh()->CountShapes());
	for (int32_t i = 0; i < a.Mesh()->CountPoints(); i++) {
		EXPECT_EQ(a.Mesh()->Point(i)->fParent, b.Mesh()->Point(i)->fParent) << i;
		const VD_Vector2 first = a.Mesh()->Point(i)->fAnimPos.GetValue(10);
		const VD_Vector2 second = b.Mesh()->Point(i)->fAnimPos.GetValue(10);
		EXPECT_FLOAT_EQ(first.x, second.x) << i;
		EXPECT_FLOAT_EQ(first.y, second.y) << i;
	}
}

} // namespace

TEST(MeshLayerJsonTest, MembersInOrder)
{
	MeshLayer layer;
	const std::string text = JsonOf(layer);
	const char* const inOrder[] = {"{\"type\":\"MeshLayer\",\"noisy_shapes\":false,"
	                               "\"noisy_lines\":false,\"animated_noise\":false,"
	                               "\"extra_sketchy\":false,\"noise_amp\":",
	    "\"noise_scale\":", "\"noise_interval\":1,\"extra_lines\":0,\"gap_filling\":",
	    "\"exclude_lines_from_mask\":false,\"antialiasing\":true,\"fill_texture_fileref\":",
	    "\"fill_texture_path\":", "\"line_texture_fileref\":", "\"line_texture_path\":",
	    "\"3d_mode\":0,\"3d_options\":{\"type\":\"Mesh3DOptions\",\"3d_shading_mode\":1,"
	    "\"3d_shading_density\":50,\"3d_shading_color\":",
	    "\"3d_silhouette_edges\":true,\"3d_material_edges\":true,\"3d_crease_edges\":true,"
	    "\"3d_crease_angle\":",
	    "\"3d_edge_extension\":",
	    "\"3d_backface_removal\":false,\"3d_reset_z\":false},"
	    "\"triangulated\":false,\"mesh\":{",
	    "\"name\":"};
	EXPECT_EQ(text.find(inOrder[0]), 0u) << text;
	size_t at = 0;
	for (const char* part : inOrder) {
		const size_t found = text.find(part, at);
		ASSERT_NE(found, std::string::npos) << part << " in\n" << text;
		at = found;
	}
}

TEST(MeshLayerJsonTest, RoundTripKeepsEveryMember)
{
	std::unique_ptr<MeshLayer> layer = SampleLayer();
	const std::string first = JsonOf(*layer);
	std::unique_ptr<KovoLayer> read = LayerFromJson(first);
	ASSERT_NE(read, nullptr) << first;
	auto* copy = dynamic_cast<MeshLayer*>(read.get());
	ASSERT_NE(copy, nullptr);
	ExpectSameSettings(*layer, *copy);
	EXPECT_STREQ(copy->Name(), "body");
	EXPECT_EQ(JsonOf(*copy), first);

	// The continuous-triangulation flag travels too, into the mesh as well.
	layer->SetContinuousTriangulation(true);
	std::unique_ptr<KovoLayer> triangulated = LayerFromJson(JsonOf(*layer));
	ASSERT_NE(triangulated, nullptr);
	auto* again = static_cast<MeshLayer*>(triangulated.get());
	EXPECT_TRUE(again->ContinuousTriangulation());
	EXPECT_TRUE(again->Mesh()->fContinuousTriangulation);
	int32_t points = 0;
	int32_t curves = 0;
	int32_t shapes = 0;
	again->TriangulatedCounts(points, curves, shapes);
	EXPECT_EQ(points, again->Mesh()->CountPoints());
	EXPECT_EQ(curves, again->Mesh()->CountCurves());
	EXPECT_EQ(shapes, again->Mesh()->CountShapes());
}

TEST(MeshLayerJsonTest, ObjectWithOnlyTheTypeGivesDefaultsAndReplacesTheMesh)
{
	MeshLayer defaults;
	std::unique_ptr<MeshLayer> layer = SampleLayer();
	layer->fNoiseAmp = defaults.fNoiseAmp;
	ASSERT_TRUE(ReadInto(*layer, "{\"type\":\"MeshLayer\"}"));
	// Absent members keep the layer's values; the content (mesh, textures) is replaced.
	EXPECT_TRUE(layer->fNoisyShapes);
	EXPECT_EQ(layer->Mesh()->CountPoints(), 0);
	EXPECT_TRUE(layer->FillTexture().IsEmpty());
	EXPECT_EQ(layer->StaticFlatCache(), -1);

	std::unique_ptr<KovoLayer> fresh = LayerFromJson("{\"type\":\"MeshLayer\"}");
	ASSERT_NE(fresh, nullptr);
	auto* read = static_cast<MeshLayer*>(fresh.get());
	EXPECT_FLOAT_EQ(read->fNoiseAmp, 0.012345679f);
	EXPECT_EQ(read->NoiseInterval(), 1);
	EXPECT_TRUE(read->IsAntialiased());
	EXPECT_EQ(read->Mesh()->CountPoints(), 0);
}

TEST(MeshLayerJsonTest, FileReferenceWinsOverThePathMember)
{
	MeshLayer layer;
	ASSERT_TRUE(ReadInto(layer,
	    "{\"fill_texture_fileref\":{\"path\":\"/from/ref.png\",\"relativeTo\":\"Absolute\"},"
	    "\"fill_texture_path\":\"/from/path.png\",\"line_texture_path\":\"/only/path.png\","
	    "\"fill_texture_bookmark\":\"abc\"}"));
	EXPECT_STREQ(layer.FillTexture().Buffer(), "/from/ref.png");
	EXPECT_STREQ(layer.LineTexture().Buffer(), "/only/path.png");
	std::shared_ptr<VD_FileRef> ref;
	(void)layer.FillTexture(&ref);
	EXPECT_EQ(ref, nullptr);
}

TEST(MeshLayerJsonTest, WrongTypesRaise)
{
	for (const char* text : {"{\"noisy_shapes\":1}", "{\"noise_amp\":\"x\"}",
	         "{\"noise_interval\":1.5}", "{\"triangulated\":0}"}) {
		MeshLayer layer;
		EXPECT_THROW((void)ReadInto(layer, text), KovoDocReader::TypeMismatch) << text;
	}
}

TEST(MeshLayerLegacyTest, BlockLayout)
{
	std::unique_ptr<MeshLayer> layer = SampleLayer();
	const std::string text = LegacyOf(*layer);
	const char* const inOrder[] = {"{\n", "\t### mesh layer values\n", "\tnoisy_shapes true\n",
	    "\tnoisy_lines true\n", "\tanimated_noise true\n", "\textra_sketchy true\n",
	    "\tnoise_amp 0.25\n", "\tnoise_scale 0.5\n", "\tnoise_interval 4\n", "\textra_lines 3\n",
	    "\tgap_filling ", "\texclude_lines_from_mask true\n", "\tantialiasing false\n",
	    "\tfill_texture \"", "\tline_texture \"", "\t3d_mode 3\n", "\t3d_options \n", "\tmesh\n"};
	size_t at = 0;
	for (const char* part : inOrder) {
		const size_t found = text.find(part, at);
		ASSERT_NE(found, std::string::npos) << part << " in\n" << text;
		at = found;
	}
	EXPECT_EQ(text.substr(text.size() - 2), "}\n");
	EXPECT_FALSE(Has(text, "triangulated"));

	// Version 46 and older have no anti-aliasing line.
	EXPECT_FALSE(Has(LegacyOf(*layer, 46), "antialiasing"));
	EXPECT_TRUE(Has(LegacyOf(*layer, 47), "antialiasing"));
}

TEST(MeshLayerLegacyTest, RoundTrip)
{
	std::unique_ptr<MeshLayer> layer = SampleLayer();
	const std::string first = LegacyOf(*layer);
	MeshLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, first, error)) << error << "\n" << first;
	ExpectSameSettings(*layer, copy);
	EXPECT_STREQ(copy.Name(), "body");
	EXPECT_EQ(LegacyOf(copy), first);
}

TEST(MeshLayerLegacyTest, OldFilesTakeGapFillingFromThePreference)
{
	KovoModelState& state = KovoModelState::Instance();
	const bool saved = state.gapFilling;
	for (bool preference : {true, false}) {
		state.gapFilling = preference;
		MeshLayer layer;
		layer.fGapFilling = !preference;
		std::string error;
		ASSERT_TRUE(ReadLegacyText(layer, "{\n\tnoisy_shapes true\n}\n", error, 13)) << error;
		EXPECT_EQ(layer.fGapFilling, preference);
		// From version 14 on the layer keeps its value unless the block sets it.
		layer.fGapFilling = !preference;
		ASSERT_TRUE(ReadLegacyText(layer, "{\n}\n", error, 14)) << error;
		EXPECT_EQ(layer.fGapFilling, !preference);
	}
	state.gapFilling = saved;
}

TEST(MeshLayerLegacyTest, BadValuesNameTheirCheck)
{
	const struct {
		const char* keyword;
		int32_t check;
	} cases[] = {{"noisy_shapes", 363}, {"noisy_lines", 364}, {"animated_noise", 365},
	    {"extra_sketchy", 366}, {"noise_amp", 367}, {"noise_scale", 368}, {"noise_interval", 369},
	    {"extra_lines", 370}, {"gap_filling", 371}, {"exclude_lines_from_mask", 372},
	    {"antialiasing", 373}, {"3d_mode", 374}};
	for (const auto& c : cases) {
		MeshLayer layer;
		std::string error;
		const std::string text = std::string("{\n\n\t") + c.keyword + " maybe\n}\n";
		EXPECT_FALSE(ReadLegacyText(layer, text, error)) << c.keyword;
		const std::string expected
		    = "Read error at line 3. In code file Shared/LibKovo/lib_kovo/meshlayer, line "
		    + std::to_string(c.check) + ".";
		EXPECT_EQ(error, expected) << c.keyword;
	}

	// The options block names its own failure first: a word it does not know.
	MeshLayer optionsLayer;
	std::string optionsError;
	EXPECT_FALSE(ReadLegacyText(optionsLayer, "{\n\n\t3d_options maybe\n}\n", optionsError));
	EXPECT_EQ(optionsError, "Unknown keyword: maybe at line 3");

	MeshLayer layer;
	std::string error;
	EXPECT_FALSE(ReadLegacyText(layer, "{\n\tnoisy_shapes true\n\tno_such_keyword 1\n}\n", error));
	EXPECT_EQ(error, "Unknown keyword: no_such_keyword at line 3");
	// What was read before the failure stays.
	EXPECT_TRUE(layer.fNoisyShapes);
}

TEST(MeshLayerLegacyTest, Version37StoresAbsoluteWidthsInTheFileOnly)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {VD_Vector2(0, 0), VD_Vector2(1, 0)}, false);
	K_Shape* shape = AddMeshShape(mesh, curve, false);
	shape->fMyStyle.fDefineLineWidth = true;
	shape->fMyStyle.fLineWidth = 0.5f;
	mesh.Point(0)->fWidth.SetValue(0, 2.0f);
	mesh.Point(0)->fWidth.SetValue(5, 3.0f);
	// A point on no shape scales by the default line width; its lone key at 1 becomes -1.
	AddMeshPoint(mesh, 4.0f, 4.0f);
	mesh.Point(2)->fWidth.SetValue(0, 1.0f);

	const std::string text = LegacyOf(layer, 37);
	MeshLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, text, error, 37)) << error << "\n" << text;
	EXPECT_FLOAT_EQ(read.Mesh()->Point(0)->fWidth.GetValue(0), 1.0f);
	EXPECT_FLOAT_EQ(read.Mesh()->Point(0)->fWidth.GetValue(5), 1.5f);
	EXPECT_FLOAT_EQ(read.Mesh()->Point(2)->fWidth.GetValue(0), -1.0f);

	// The layer itself is unchanged, so writing twice writes the same.
	EXPECT_FLOAT_EQ(mesh.Point(0)->fWidth.GetValue(5), 3.0f);
	EXPECT_FLOAT_EQ(mesh.Point(2)->fWidth.GetValue(0), 1.0f);
	EXPECT_EQ(LegacyOf(layer, 37), text);
}
