// Picking in a document view: layers, shapes, edges, points and bones under a view point, the
// flood selection, and the same operations called by a script.
#include "mainlayer/kovoview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "vd_base/foundation/vd_vector3.h"
#include "toolpath_fixture.h"

namespace {

// A 400 x 300 view on its own of a 400 x 300 document: the lower vector layer "Drawing" (the
// current one) and an upper layer "Top", each with a square of the same place.
class PickingTest : public VectorDocumentScriptTest {
protected:
	PickingTest()
	{
		RegisterKovoViewBinding();
		RegisterKovoViewScripting();
		bed.manager = std::make_unique<ScriptManager>();
		KovoModelState& state = KovoModelState::Instance();
		state.zoomBox = false;
		state.markZero = false;
		document.SetDimensions(400, 300);
		layer->SetName("Drawing");
		bottomShape = AddRectShape(*layer->Mesh(), -0.4f, -0.4f, 0.4f, 0.4f, rgb_color {0, 0, 200, 255});
		auto top = std::make_unique<MeshLayer>();
		upper = top.get();
		upper->SetName("Top");
		topShape = AddRectShape(*upper->Mesh(), -0.4f, -0.4f, 0.4f, 0.4f, rgb_color {200, 0, 0, 255});
		(void)document.AddLayer(std::move(top));
		document.SetCurrentLayer(layer);
		view = std::make_unique<KovoView>(VD_Rect(0, 0, 399, 299), &document, 15, false);
		view->ResetView(2);
	}
	~PickingTest() override
	{
		Forget();
		view.reset();
		SetTracingViewHook(nullptr);
	}
	VD_Point At(float x, float y)
	{
		VD_Point point;
		EXPECT_TRUE(view->Graphics().WorldToScreen(VD_Vector2(x, y), point));
		return point;
	}

	std::unique_ptr<KovoView> view;
	MeshLayer* upper = nullptr;
	K_Shape* bottomShape = nullptr;
	K_Shape* topShape = nullptr;
};

TEST_F(PickingTest, Picking)
{
	const VD_Point inside = At(0.0f, 0.0f);
	const VD_Point leftEdge = At(-0.4f, 0.0f);
	const VD_Point outside = At(0.9f, 0.8f);

	// Layers and shapes answer the upper one; edges the lower.
	EXPECT_EQ(view->PickGlobalLayer(inside), upper);
	EXPECT_EQ(view->PickGlobalShape(inside), topShape);
	int32_t curve = 7;
	int32_t segment = 7;
	EXPECT_EQ(view->PickGlobalEdge(leftEdge, curve, segment), layer);
	EXPECT_EQ(curve, 0);
	EXPECT_EQ(segment, 3);
	EXPECT_EQ(view->PickGlobalLayer(outside), nullptr);
	EXPECT_EQ(view->PickGlobalShape(outside), nullptr);
	EXPECT_EQ(view->PickGlobalEdge(outside, curve, segment), nullptr);
	EXPECT_EQ(curve, -1);
	EXPECT_EQ(segment, -1);

	// A layer left out of picking, or hidden, is passed over.
	upper->SetIgnoredByLayerPicker(true);
	EXPECT_EQ(view->PickGlobalLayer(inside), layer);
	upper->SetIgnoredByLayerPicker(false);
	upper->SetVisible(false);
	EXPECT_EQ(view->PickGlobalShape(inside), bottomShape);
	upper->SetVisible(true);

	// The drawing layer's own shape, and the topmost of its shapes.
	EXPECT_EQ(view->PickShape(inside), 0);
	K_Shape* second = AddRectShape(*layer->Mesh(), -0.1f, -0.1f, 0.1f, 0.1f, rgb_color {0, 200, 0, 255});
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(view->PickShape(inside), 1);
	EXPECT_EQ(view->PickShape(inside, 0), 0);
	EXPECT_EQ(view->PickShape(outside), -1);
	// The shape drawn for the pick is put back as it was.
	second->fSelected = true;
	(void)view->PickShape(inside);
	EXPECT_TRUE(second->fSelected);
}

TEST_F(PickingTest, OfCoincidentPointsTheLowerIndexWins)
{
	K_Mesh& mesh = *layer->Mesh();
	const int32_t first = AddOpenCurve(mesh, {{0.6f, 0.6f}, {0.6f, 0.6f}});
	ASSERT_EQ(first, 1);
	EXPECT_EQ(view->PickPoint(At(0.6f, 0.6f)), 4);
	// A hidden point is never picked: the one under it is.
	mesh.Point(4)->fHidden = true;
	EXPECT_EQ(view->PickPoint(At(0.6f, 0.6f)), 5);
	EXPECT_EQ(view->PickPoint(At(0.9f, -0.8f)), -1);
	// Another kind of drawing layer answers -1.
	auto bones = std::make_unique<BoneLayer>();
	BoneLayer* boneLayer = bones.get();
	(void)document.AddLayer(std::move(bones));
	document.SetCurrentLayer(boneLayer);
	EXPECT_EQ(view->PickPoint(At(-0.4f, -0.4f)), -1);
	EXPECT_EQ(view->PickShape(At(0.0f, 0.0f)), -1);
	int32_t curve = 5;
	int32_t segment = 6;
	view->PickEdge(At(-0.4f, 0.0f), curve, segment);
	EXPECT_EQ(curve, 5);
	EXPECT_EQ(segment, 6);
	const VD_Point start = At(-0.8f, 0.0f);
	const VD_Point along = view->PickEdgeAlongLine(start, At(0.0f, 0.0f), curve, segment, -1, -1);
	EXPECT_EQ(along.x, start.x);
	EXPECT_EQ(curve, 5);
}

TEST_F(PickingTest, EdgesLeftOutByCurveSegmentAndRange)
{
	K_Mesh& mesh = *layer->Mesh();
	// Curves 1 and 2 cross the same place as curve 0's left side.
	(void)AddOpenCurve(mesh, {{-0.4f, -0.2f}, {-0.4f, 0.2f}});
	(void)AddOpenCurve(mesh, {{-0.4f, -0.3f}, {-0.4f, 0.3f}});
	const VD_Point p = At(-0.4f, 0.0f);
	struct Case {
		int32_t curve;
		int32_t segment;
		int32_t wantCurve;
		int32_t wantSegment;
	};
	const Case cases[] = {
	    {-1, -1, 0, 3},
	    {0, -1, 1, 0},
	    {0, 3, 1, 0},
	    {2, -1, 0, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.curve << " " << c.segment);
		int32_t curve = c.curve;
		int32_t segment = c.segment;
		view->PickEdge(p, curve, segment);
		EXPECT_EQ(curve, c.wantCurve);
		EXPECT_EQ(segment, c.wantSegment);
	}
	// Along a line from outside the square: the first edge crossed, unless left out.
	int32_t curve = -1;
	int32_t segment = -1;
	const VD_Point from = At(-0.8f, 0.05f);
	const VD_Point hit = view->PickEdgeAlongLine(from, At(0.0f, 0.05f), curve, segment, -1, -1);
	EXPECT_EQ(curve, 0);
	EXPECT_NEAR(hit.x, p.x, 2);
	curve = 5;
	segment = 5;
	const VD_Point miss = view->PickEdgeAlongLine(from, At(-0.7f, 0.05f), curve, segment, -1, -1);
	EXPECT_EQ(miss.x, from.x);
	EXPECT_EQ(miss.y, from.y);
	EXPECT_EQ(curve, -1);
	EXPECT_EQ(segment, -1);

	// Along a curve that starts on the square's side: found at once, unless its start is
	// skipped.
	const VD_Point onSide = At(-0.4f, 0.05f);
	const VD_Point inside = At(-0.1f, 0.05f);
	const VD_Point controls[4] = {onSide, VD_Point((2 * onSide.x + inside.x) / 3, onSide.y),
	    VD_Point((onSide.x + 2 * inside.x) / 3, onSide.y), inside};
	curve = -1;
	segment = -1;
	const VD_Point first = view->PickEdgeAlongCurve(controls, curve, segment, -1, -1, false, false);
	EXPECT_NEAR(first.x, onSide.x, 2);
	EXPECT_EQ(curve, 0);
	EXPECT_EQ(segment, 3);
	curve = -1;
	segment = -1;
	const VD_Point skipped = view->PickEdgeAlongCurve(controls, curve, segment, -1, -1, true, false);
	EXPECT_EQ(skipped.x, onSide.x);
	EXPECT_EQ(curve, -1);
}

TEST_F(PickingTest, FloodSelectSelectsWhatEnclosesThePoint)
{
	struct Case {
		const char* name;
		float x;
		float y;
		int32_t gap;
		bool selected;
	};
	K_Mesh& mesh = *layer->Mesh();
	// An open square beside the closed one whose ends lie a few pixels apart.
	const int32_t open = AddOpenCurve(mesh, {{0.5f, -0.3f}, {1.1f, -0.3f}, {1.1f, 0.3f}, {0.5f, 0.3f},
	                                            {0.5f, -0.25f}});
	const Case cases[] = {
	    {"inside the closed square", 0.0f, 0.0f, 20, true},
	    {"inside the open square, gap closed", 0.8f, 0.0f, 20, true},
	    {"inside the open square, no gap closing", 0.8f, 0.0f, 0, false},
	    {"open region", 0.0f, 0.8f, 20, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		view->FloodSelect(At(c.x, c.y), 2, true, c.gap);
		int32_t selected = 0;
		for (int32_t i = 0; i < mesh.CountPoints(); i++)
			selected += mesh.Point(i)->fSelected ? 1 : 0;
		if (!c.selected) {
			EXPECT_EQ(selected, 0);
			continue;
		}
		const K_Curve* target = mesh.Curve(c.x > 0.45f ? open : 0);
		for (int32_t i = 0; i < target->CountPoints(); i++)
			EXPECT_TRUE(target->Point(i)->fSelected) << i;
		EXPECT_EQ(selected, target->CountPoints());
	}
}

TEST_F(PickingTest, TheShapePickUsesItsOwnQualityBitsNotTheProcessWide)
{
	// The process-wide bits a render on a worker reads: paths only, no fills.
	uint32_t& global = KovoModelState::Instance().displayQualityFlags;
	const uint32_t saved = global;
	global = 0x2;
	EXPECT_EQ(view->PickShape(At(0.0f, 0.0f)), 0);
	EXPECT_EQ(global, 0x2u);
	EXPECT_EQ(KovoModelState::Instance().DrawQualityFlags(), 0x2u);
	global = saved;
}

TEST_F(PickingTest, BonesAreHitOrTheClosestAnswers)
{
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* bones = owned.get();
	(void)document.AddLayer(std::move(owned));
	K_Skeleton& skeleton = *bones->Skeleton();
	for (const float y : {-0.3f, 0.3f}) {
		K_Bone* bone = skeleton.AddBone(0);
		bone->fAnimPos.SetValue(0, VD_Vector2(-0.2f, y));
		bone->fPos = VD_Vector2(-0.2f, y);
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fAngle = 0.0f;
		bone->fLength = 0.4f;
	}
	document.SetCurrentLayer(bones);
	bones->UpdateToDocFrame(document);
	skeleton.UpdateBoneMatrix(-1);
	EXPECT_EQ(view->PickBone(At(0.0f, 0.3f), VD_Vector2(0.0f, 0.3f), bones, true, 3, -1), 1);
	EXPECT_EQ(view->PickBone(At(0.0f, -0.3f), VD_Vector2(0.0f, -0.3f), bones, true, 3, -1), 0);
	// Far from both: nothing with hitOnly, else the closest.
	EXPECT_EQ(view->PickBone(At(0.9f, 0.8f), VD_Vector2(0.9f, 0.8f), bones, true, 3, -1), -1);
	EXPECT_EQ(view->PickBone(At(0.9f, 0.8f), VD_Vector2(0.9f, 0.8f), bones, false, 3, -1), 1);
	// The excluded bone is never the answer.
	EXPECT_EQ(view->PickBone(At(0.0f, 0.3f), VD_Vector2(0.0f, 0.3f), bones, false, 3, 1), 0);
	EXPECT_EQ(view->PickBone(At(0.0f, 0.3f), VD_Vector2(0.0f, 0.3f), layer, false, 3, -1), -1);
}

TEST_F(PickingTest, FacesOfA3DLayerUnderThePoint)
{
	auto owned = std::make_unique<Mesh3DLayer>();
	Mesh3DLayer* model = owned.get();
	(void)document.AddLayer(std::move(owned));
	Mesh3DOptions& options = model->Options();
	options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = false;
	options.fShadingMode = SHADING_NONE;
	K_Mesh3D& mesh = *model->Mesh();
	mesh.SetDefaultColor(rgb_color {255, 255, 255, 255});
	// A large quad behind, a small one in front of its middle.
	const float quads[2][5] = {{-0.5f, -0.5f, 0.5f, 0.5f, 0.0f}, {-0.1f, -0.1f, 0.1f, 0.1f, 0.5f}};
	for (const auto& quad : quads) {
		const int32_t a = mesh.AddPoint(VD_Vector3(quad[0], quad[1], quad[4]));
		const int32_t b = mesh.AddPoint(VD_Vector3(quad[2], quad[1], quad[4]));
		const int32_t c = mesh.AddPoint(VD_Vector3(quad[2], quad[3], quad[4]));
		const int32_t d = mesh.AddPoint(VD_Vector3(quad[0], quad[3], quad[4]));
		mesh.AddFace(a, b, c, d);
	}
	// Not the drawing layer: -1.
	EXPECT_EQ(view->PickFace(At(0.0f, 0.0f)), -1);
	document.SetCurrentLayer(model);
	uint32_t& global = KovoModelState::Instance().displayQualityFlags;
	const uint32_t saved = global;
	global = 0x2;
	EXPECT_EQ(view->PickFace(At(0.0f, 0.0f)), 1);
	EXPECT_EQ(view->PickFace(At(-0.4f, 0.4f)), 0);
	EXPECT_EQ(view->PickFace(At(0.9f, 0.8f)), -1);
	EXPECT_EQ(global, 0x2u);
	global = saved;
}

TEST_F(PickingTest, ScriptsPickThroughTheView)
{
	Interface(view.get());
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(view.get(), "KovoView");
		lua_setglobal(bed.manager->State(), "view");
	}
	std::vector<std::unique_ptr<VD_Point>> points;
	const auto point = [&](const char* name, VD_Point p) {
		points.push_back(std::make_unique<VD_Point>(p));
		VD_ScriptLock lock;
		bed.manager->PushObject(points.back().get(), "VD_Point");
		lua_setglobal(bed.manager->State(), name);
	};
	point("inside", At(0.0f, 0.0f));
	point("edge", At(-0.4f, 0.0f));
	point("far", At(0.9f, 0.8f));
	ASSERT_EQ(bed.Run("top = view:PickGlobalLayer(inside):Name()"
	                  " shape = view:PickShape(inside)"
	                  " none = tostring(view:PickGlobalShape(far))"
	                  " local c, s = view:PickEdge(edge) edgeFound = c .. ' ' .. s"
	                  " local l, gc, gs = view:PickGlobalEdge(edge) globalEdge = l:Name() .. ' ' .. gc .. ' ' .. gs"
	                  " pointFound = view:PickPoint(far)"
	                  " view:FloodSelect(inside, 2)"),
	    "");
	EXPECT_EQ(bed.Global("top"), "Top");
	EXPECT_EQ(bed.Global("shape"), "0");
	EXPECT_EQ(bed.Global("none"), "nil");
	EXPECT_EQ(bed.Global("edgeFound"), "0 3");
	EXPECT_EQ(bed.Global("globalEdge"), "Drawing 0 3");
	EXPECT_EQ(bed.Global("pointFound"), "-1");
	for (int32_t i = 0; i < 4; i++)
		EXPECT_TRUE(layer->Mesh()->Point(i)->fSelected) << i;
	{
		VD_ScriptLock lock;
		lua_pushnil(bed.manager->State());
		lua_setglobal(bed.manager->State(), "view");
	}
}

} // namespace
