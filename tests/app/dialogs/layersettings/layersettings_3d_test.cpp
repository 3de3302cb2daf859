// The 3D Options page of Layer Settings over vector and 3D layers: units of the shown values, the
// shading menu's conversion rule, enabling and what reaches the other selected layers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dialogs/layersettings/layersettings_pages_fixture.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

using LayerSettings3DTest = LayerSettingsPagesTest;

MeshLayer* LayerSettings3DVector(KovoDoc& doc, const char* name)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	MeshLayer* raw = layer.get();
	doc.AddLayer(std::move(layer));
	return raw;
}

} // namespace

TEST_F(LayerSettings3DTest, EdgeExtensionAndThresholdConvertTheirUnits)
{
	auto* a = LayerSettings3DVector(*fDoc, "a");
	auto* b = LayerSettings3DVector(*fDoc, "b");
	a->f3DMode = VECTOR3D_EXTRUDE;
	b->f3DMode = VECTOR3D_EXTRUDE;
	a->f3DOptions.fEdgeExtension = 0.0249f;
	b->f3DOptions.fCreaseAngle = 0.1f;
	Select({a, b});
	Open();
	EXPECT_STREQ(fDialog->EdgeExtensionField()->Value(), "10");
	// A vector layer creases at 60 degrees unless told otherwise.
	EXPECT_STREQ(fDialog->CreaseThresholdField()->Value(), "60.00");
	// Nothing touched: nothing reaches b.
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(b->f3DOptions.fCreaseAngle, 0.1f);
	EXPECT_FLOAT_EQ(b->f3DOptions.fEdgeExtension, 0.0f);
	EXPECT_FLOAT_EQ(a->f3DOptions.fEdgeExtension, 0.0249f);

	Open();
	Type(fDialog->CreaseThresholdField(), "45");
	Type(fDialog->EdgeExtensionField(), "10");
	ASSERT_TRUE(PressOK());
	EXPECT_NEAR(a->f3DOptions.fCreaseAngle, M_PI / 4.0, 1e-6);
	EXPECT_FLOAT_EQ(a->f3DOptions.fEdgeExtension, 0.025f);
	EXPECT_NEAR(b->f3DOptions.fCreaseAngle, M_PI / 4.0, 1e-6);
	EXPECT_FLOAT_EQ(b->f3DOptions.fEdgeExtension, 0.025f);
}

TEST_F(LayerSettings3DTest, ExtrudedSideColorNeedsTheExtrudeConversion)
{
	auto* vector = LayerSettings3DVector(*fDoc, "vector");
	vector->f3DMode = VECTOR3D_LATHE;
	Select({vector});
	Open();
	Choose(fDialog->ShadingMenu(), LayerDlog::kShadingFirst + 4);
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(vector->f3DOptions.fShadingMode, SHADING_TOON);

	Open();
	Choose(fDialog->ConversionMenu(), LayerDlog::k3DModeFirst + VECTOR3D_EXTRUDE);
	Choose(fDialog->ShadingMenu(), LayerDlog::kShadingFirst + 4);
	EXPECT_TRUE(fDialog->ShadingColor3DSwatch()->IsEnabled());
	EXPECT_FALSE(fDialog->ShadingDensityField()->IsEnabled());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(vector->f3DMode, VECTOR3D_EXTRUDE);
	EXPECT_EQ(vector->f3DOptions.fShadingMode, SHADING_EXTRUDED_EDGE);
	Open();
	EXPECT_EQ(fDialog->ShadingMenu()->Menu()->FirstCheckedMsg(), LayerDlog::kShadingFirst + 4);
}

TEST_F(LayerSettings3DTest, NoConversionDisablesTheOptions)
{
	auto* vector = LayerSettings3DVector(*fDoc, "vector");
	Select({vector});
	Open();
	EXPECT_FALSE(fDialog->ShadingMenu()->IsEnabled());
	EXPECT_FALSE(fDialog->SilhouettesBox()->IsEnabled());
	EXPECT_FALSE(fDialog->EdgeExtensionField()->IsEnabled());
	Choose(fDialog->ConversionMenu(), LayerDlog::k3DModeFirst + VECTOR3D_INFLATE);
	EXPECT_TRUE(fDialog->ShadingMenu()->IsEnabled());
	EXPECT_TRUE(fDialog->SilhouettesBox()->IsEnabled());
	fDialog->CreasesBox()->SetValue(false, false, false);
	Send(LayerDlog::k3DEdges);
	EXPECT_FALSE(fDialog->CreaseThresholdField()->IsEnabled());
	VD_Menu* shading = fDialog->ShadingMenu()->Menu();
	EXPECT_FALSE(
	    shading->ItemAtIndex(shading->FindItemIndex(LayerDlog::kShadingFirst + 4)).enabled);
}

TEST_F(LayerSettings3DTest, OneChangedOptionCopiesAllOptionsOfThisLayer)
{
	auto* a = Add<Mesh3DLayer>("a");
	auto* b = Add<Mesh3DLayer>("b");
	a->Options().fShadingDensity = 20;
	a->Options().fBackfaceRemoval = false;
	a->SetLayerParentBone(-1);
	b->Options().fShadingDensity = 80;
	b->SetLayerParentBone(4);
	Select({a, b});
	Open();
	ASSERT_NE(fDialog->ClockwiseButton(), nullptr);
	EXPECT_EQ(fDialog->ConversionMenu(), nullptr);
	EXPECT_FALSE(fDialog->Warp3DBox()->Value());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(b->Options().fShadingDensity, 80);

	Open();
	fDialog->SilhouettesBox()->SetValue(false, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_FALSE(b->Options().fSilhouetteEdges);
	EXPECT_EQ(b->Options().fShadingDensity, 20);
	EXPECT_FALSE(b->Options().fBackfaceRemoval);
	// A bone binding survives a cleared Warp using bones.
	EXPECT_EQ(b->LayerParentBone(), 4);
}

TEST_F(LayerSettings3DTest, AChangedConversionDiscardsTheGenerated3DForm)
{
	auto* vector = LayerSettings3DVector(*fDoc, "vector");
	const std::vector<VD_Vector2> square = {VD_Vector2(-1.0f, -1.0f), VD_Vector2(1.0f, -1.0f),
	    VD_Vector2(1.0f, 1.0f), VD_Vector2(-1.0f, 1.0f)};
	AddMeshShape(*vector->Mesh(), AddMeshPolygon(*vector->Mesh(), square, true), true);
	vector->f3DMode = VECTOR3D_EXTRUDE;
	vector->Convert3D(false);
	ASSERT_NE(vector->Get3DVersion(), nullptr);
	Select({vector});
	Open();
	ASSERT_TRUE(PressOK());
	EXPECT_NE(vector->Get3DVersion(), nullptr);
	Open();
	Choose(fDialog->ConversionMenu(), LayerDlog::k3DModeFirst + VECTOR3D_LATHE);
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(vector->f3DMode, VECTOR3D_LATHE);
	EXPECT_EQ(vector->Get3DVersion(), nullptr);
}

TEST_F(LayerSettings3DTest, WarpUsingBonesReloadsBothWays)
{
	auto* model = Add<Mesh3DLayer>("model");
	Select({model});
	Open();
	EXPECT_TRUE(fDialog->Warp3DBox()->Value());
	model->SetLayerParentBone(-1);
	Reload();
	EXPECT_FALSE(fDialog->Warp3DBox()->Value());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(model->LayerParentBone(), -1);
}
