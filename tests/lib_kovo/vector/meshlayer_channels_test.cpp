#include "lib_kovo/vector/meshlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_style.h"

namespace {

// Kinds of the vector layer's list used below.
constexpr int32_t kPointMotion = 2;
constexpr int32_t kPointCurvature = 3;
constexpr int32_t kSelectedPointMotion = 13;
constexpr int32_t kSelectedFillColor = 15;
constexpr int32_t kSelectedLineColor = 19;

KovoLayerChannel ChannelsInfo(KovoLayer& layer, int32_t kind, bool visibleOnly = false,
    bool noCounts = false)
{
	KovoLayerChannel record;
	record.skipTexts = true;
	record.skipSubChannelTotal = noCounts;
	layer.GetChannelInfo(kind, record, visibleOnly);
	return record;
}

// A mesh of n loose points, every third one hidden and every other one selected.
void AddLoosePoints(K_Mesh& mesh, int32_t n)
{
	for (int32_t i = 0; i < n; i++) {
		const int32_t id = AddMeshPoint(mesh, 0.001f * float(i), 0.0f);
		mesh.Point(id)->fHidden = i % 3 == 0;
		mesh.Point(id)->fSelected = i % 2 == 0;
	}
}

// Leaves the style panel as it found it.
class StylePanelScope {
public:
	explicit StylePanelScope(K_Style* style)
	    : fSaved(KovoModelState::Instance().styleWndStyle)
	{
		KovoModelState::Instance().styleWndStyle = style;
	}
	~StylePanelScope() { KovoModelState::Instance().styleWndStyle = fSaved; }
	StylePanelScope(const StylePanelScope&) = delete;
	StylePanelScope& operator=(const StylePanelScope&) = delete;

private:
	K_Style* fSaved;
};

TEST(MeshLayerChannels, ListLengthsOfTheLayerKinds)
{
	MeshLayer vector;
	GroupLayer group;
	BoneLayer bones;
	SwitchLayer switcher;
	const struct {
		KovoLayer* layer;
		int32_t count;
	} cases[] = {{&vector, 55}, {&group, 34}, {&bones, 94}, {&switcher, 95}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.layer->ClassName());
		EXPECT_EQ(c.layer->CountChannels(), c.count);
		// Past the list the record is cleared.
		EXPECT_EQ(ChannelsInfo(*c.layer, c.count).channelID, 0);
	}
}

TEST(MeshLayerChannels, OwnEntriesSitBetweenTheMarkersAndTheBaseEntries)
{
	MeshLayer layer;
	KovoLayer base;
	const int32_t ids[] = {10130, 10025, 10030, 10032, 10034, 10044, 10042, 10046, 10036, 10038,
	    10040, 10048, 10050, 10031, 10033, 10035, 10045, 10043, 10047, 10037, 10039, 10041, 10049,
	    10051, 10052};
	for (int32_t kind = 0; kind < 25; kind++)
		EXPECT_EQ(ChannelsInfo(layer, kind).channelID, ids[kind]) << kind;
	for (int32_t kind = 25; kind < 55; kind++)
		EXPECT_EQ(ChannelsInfo(layer, kind).channelID, ChannelsInfo(base, kind - 23).channelID)
		    << kind;
	EXPECT_EQ(ChannelsInfo(layer, 25).channelID, 10000);
	EXPECT_TRUE(ChannelsInfo(layer, kSelectedPointMotion).selectionBased);
	EXPECT_TRUE(ChannelsInfo(layer, kSelectedPointMotion).separableDimensions);
	EXPECT_FALSE(ChannelsInfo(layer, kPointMotion).graphable);
	EXPECT_TRUE(ChannelsInfo(layer, 24).lastInGroup);
	EXPECT_EQ(layer.Channel(25, 0, nullptr, false), &layer.fTranslation);
}

TEST(MeshLayerChannels, CountsFollowTheMeshAndTheSelection)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	AddLoosePoints(mesh, 6);
	const int32_t square = AddMeshPolygon(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
	K_Shape* shape = AddMeshShape(mesh, square, true);
	AddMeshShape(mesh, square, false);
	shape->fSelected = true;
	for (int32_t i = 6; i < 9; i++)
		mesh.Point(i)->fSelected = true;

	const struct {
		int32_t kind;
		bool visibleOnly;
		int32_t count;
	} cases[] = {
	    {kPointMotion, false, 9},
	    {kPointMotion, true, 7},
	    {9, true, 7},
	    {kPointCurvature, false, 15},
	    {4, false, 2},
	    {5, false, 6},
	    {10, false, 2},
	    {kSelectedPointMotion, false, 6},
	    {14, false, 15},
	    {16, false, 3},
	    {18, false, 1},
	    {21, false, 2},
	    {24, false, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.kind);
		EXPECT_EQ(ChannelsInfo(layer, c.kind, c.visibleOnly).subChannelCount, c.count);
	}
	// Counts that walk the mesh are left out when the caller asks for none.
	EXPECT_EQ(ChannelsInfo(layer, kSelectedPointMotion, false, true).subChannelCount, 0);
	EXPECT_EQ(ChannelsInfo(layer, kPointMotion, false, true).subChannelCount, 9);
	// Visible-only skips the hidden points: point 1 is the second visible one.
	EXPECT_EQ(layer.Channel(kPointMotion, 0, nullptr, true), &mesh.Point(1)->fAnimPos);
	EXPECT_EQ(layer.Channel(kSelectedPointMotion, 1, nullptr, false), &mesh.Point(2)->fAnimPos);
	EXPECT_EQ(layer.Channel(4, 1, nullptr, false), &mesh.Shape(1)->fMyStyle.fFillCol);
	EXPECT_EQ(layer.Channel(5, 4, nullptr, false), &mesh.Shape(1)->fEffectRotation);
	EXPECT_EQ(layer.Channel(10, 1, nullptr, false), mesh.Curve(0)->fEndPercent.get());
	EXPECT_EQ(layer.Channel(24, 0, nullptr, false), mesh.fShapeOrder.get());
}

TEST(MeshLayerChannels, LargeMeshesSkipTheWalkedCounts)
{
	MeshLayer layer;
	AddLoosePoints(*layer.Mesh(), 2501);
	EXPECT_EQ(ChannelsInfo(layer, kSelectedPointMotion).subChannelCount, 0);
	EXPECT_EQ(ChannelsInfo(layer, kPointCurvature).subChannelCount, 0);
	// The whole-layer points are counted, and visible-only no longer applies.
	EXPECT_EQ(ChannelsInfo(layer, kPointMotion).subChannelCount, 2501);
	EXPECT_EQ(ChannelsInfo(layer, kPointMotion, true).subChannelCount, 2501);
	EXPECT_EQ(layer.Channel(kPointMotion, 0, nullptr, true), &layer.Mesh()->Point(0)->fAnimPos);

	MeshLayer small;
	AddLoosePoints(*small.Mesh(), 2500);
	EXPECT_EQ(ChannelsInfo(small, kSelectedPointMotion).subChannelCount, 1250);
}

TEST(MeshLayerChannels, CurvatureBlockWalksThePointsCurvesBackwards)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	const int32_t hub = AddMeshPoint(mesh, 0.0f, 0.0f);
	for (int32_t c = 0; c < 3; c++) {
		const int32_t end = AddMeshPoint(mesh, 1.0f, float(c));
		auto curve = std::make_unique<K_Curve>(0);
		curve->AppendPoint(hub, 0, 0.1f * float(c + 1));
		curve->AppendPoint(end, 0, 0.0f);
		mesh.AddCurve(std::move(curve));
	}
	mesh.RelinkPointsToCurves();
	ASSERT_EQ(mesh.Point(hub)->CountCurves(), 3);

	// The hub's block comes first: 15 sub-channels, then 5 for each end point.
	EXPECT_EQ(ChannelsInfo(layer, kPointCurvature).subChannelCount, 15 + 3 * 5);
	int32_t position = -1;
	K_Curve* first = mesh.Point(hub)->Curve(0, position);
	K_Curve* last = mesh.Point(hub)->Curve(2, position);
	K_Curve* middle = mesh.Point(hub)->Curve(1, position);
	EXPECT_EQ(layer.Channel(kPointCurvature, 0, nullptr, false), first->Curvature(0));
	EXPECT_EQ(layer.Channel(kPointCurvature, 5, nullptr, false), last->Curvature(0));
	EXPECT_EQ(layer.Channel(kPointCurvature, 6, nullptr, false), last->Weight(0, true));
	EXPECT_EQ(layer.Channel(kPointCurvature, 9, nullptr, false), last->Offset(0, false));
	EXPECT_EQ(layer.Channel(kPointCurvature, 10, nullptr, false), middle->Curvature(0));
	EXPECT_EQ(layer.Channel(kPointCurvature, 15, nullptr, false), first->Curvature(1));
}

TEST(MeshLayerChannels, SelectedColoursFollowTheStylePanel)
{
	MeshLayer layer;
	K_Mesh& mesh = *layer.Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
	K_Shape* shape = AddMeshShape(mesh, curve, true);
	K_Style open;

	{
		StylePanelScope panel(&open);
		for (const int32_t kind : {kSelectedFillColor, kSelectedLineColor}) {
			EXPECT_EQ(ChannelsInfo(layer, kind).subChannelCount, 1);
			EXPECT_EQ(layer.Channel(kind, 1, nullptr, false), nullptr);
		}
		EXPECT_EQ(layer.Channel(kSelectedFillColor, 0, nullptr, false), &open.fFillCol);
		EXPECT_EQ(layer.Channel(kSelectedLineColor, 0, nullptr, false), &open.fLineCol);

		// A selected shape takes over and closes the panel's style.
		shape->fSelected = true;
		EXPECT_EQ(ChannelsInfo(layer, kSelectedFillColor).subChannelCount, 1);
		EXPECT_EQ(KovoModelState::Instance().styleWndStyle, nullptr);
		EXPECT_EQ(layer.Channel(kSelectedFillColor, 0, nullptr, false), &shape->fMyStyle.fFillCol);
	}
	StylePanelScope none(nullptr);
	shape->fSelected = false;
	EXPECT_EQ(ChannelsInfo(layer, kSelectedFillColor).subChannelCount, 0);
}

// Every entry of every layer kind answers null one past its sub-channel count.
TEST(MeshLayerChannels, NothingPastAnEntrysCount)
{
	KovoDoc document;
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switcher = owned.get();
	document.AddLayer(std::move(owned));
	auto vectorOwned = std::make_unique<MeshLayer>();
	MeshLayer* vector = vectorOwned.get();
	switcher->AddLayer(std::move(vectorOwned), true);
	K_Mesh& mesh = *vector->Mesh();
	AddLoosePoints(mesh, 4);
	AddMeshShape(mesh, AddMeshPolygon(mesh, {{0, 0}, {1, 0}, {1, 1}}, true), true)->fSelected
	    = true;
	K_Bone* bone = switcher->Skeleton()->AddBone(0);
	bone->fSelected = true;
	bone->SetTags(1);
	switcher->Skeleton()->AddGroup()->AddBone(0);
	GroupLayer group;
	BoneLayer bones;
	bones.Skeleton()->AddBone(0)->SetTags(4);

	for (KovoLayer* layer : std::vector<KovoLayer*> {vector, switcher, &group, &bones}) {
		for (int32_t kind = 0; kind < layer->CountChannels(); kind++) {
			const int32_t count = ChannelsInfo(*layer, kind).subChannelCount;
			EXPECT_EQ(layer->Channel(kind, count, &document, false), nullptr)
			    << layer->ClassName() << " kind " << kind << " count " << count;
			EXPECT_EQ(layer->Channel(kind, -1, &document, false), nullptr);
			for (int32_t sub = 0; sub < count; sub++) {
				EXPECT_NE(layer->Channel(kind, sub, &document, false), nullptr)
				    << layer->ClassName() << " kind " << kind << " sub " << sub;
			}
		}
	}
}

TEST(MeshLayerChannels, ActionSwitchForgetsTheAnimatedChannelsAnswer)
{
	MeshLayer layer;
	layer.fAnimatedChannelsCache = 1;
	layer.ActivateAction("Walk");
	EXPECT_EQ(layer.fAnimatedChannelsCache, -1);
}

class MeshLayerStaticFlat : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		AddMeshPolygon(*layer->Mesh(), {{0, 0}, {1, 0}, {1, 1}}, true);
	}

	KovoDoc document;
	MeshLayer* layer = nullptr;
};

TEST_F(MeshLayerStaticFlat, StillLayerIsStaticAndAnimatedPointsAreNot)
{
	EXPECT_TRUE(layer->IsStaticFlat());
	EXPECT_EQ(layer->StaticFlatCache(), 1);

	MeshLayer moving;
	AddMeshPolygon(*moving.Mesh(), {{0, 0}, {1, 0}, {1, 1}}, true);
	moving.Mesh()->Point(1)->SetPos(VD_Vector2(2.0f, 0.0f), 12);
	EXPECT_FALSE(moving.IsStaticFlat());

	MeshLayer stretched;
	stretched.fScale.SetValue(0, VD_Vector3(1.0f, 1.0f, 1.0f));
	stretched.fScale.SetValue(10, VD_Vector3(2.0f, 1.0f, 1.0f));
	EXPECT_FALSE(stretched.IsStaticFlat());

	MeshLayer grown;
	grown.fScale.SetValue(0, VD_Vector3(1.0f, 1.0f, 1.0f));
	grown.fScale.SetValue(10, VD_Vector3(2.0f, 2.0f, 1.0f));
	EXPECT_TRUE(grown.IsStaticFlat());

	MeshLayer fading;
	fading.fAlpha.SetValue(10, 0.5f);
	EXPECT_FALSE(fading.IsStaticFlat());
}

TEST_F(MeshLayerStaticFlat, LargeMeshStaysCachedUnlessItIsTheDrawingLayer)
{
	AddLoosePoints(*layer->Mesh(), 1001 - layer->Mesh()->CountPoints());
	ASSERT_EQ(layer->Mesh()->CountPoints(), 1001);
	EXPECT_FALSE(layer->IsStaticFlat());
	EXPECT_EQ(layer->StaticFlatCache(), 0);

	// Shrunk below the limit, the cached answer still holds...
	while (layer->Mesh()->CountPoints() > 10)
		layer->Mesh()->DeletePoint(layer->Mesh()->CountPoints() - 1);
	EXPECT_FALSE(layer->IsStaticFlat());
	// ...except for the layer being drawn, which is asked anew each time.
	document.SetCurrentLayer(layer);
	EXPECT_TRUE(layer->IsStaticFlat());
	AddLoosePoints(*layer->Mesh(), 1000);
	EXPECT_FALSE(layer->IsStaticFlat());
}

TEST_F(MeshLayerStaticFlat, InterpolatingSwitchParentMakesItMove)
{
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switcher = owned.get();
	document.AddLayer(std::move(owned));
	auto childOwned = std::make_unique<MeshLayer>();
	MeshLayer* child = childOwned.get();
	switcher->AddLayer(std::move(childOwned), true);
	EXPECT_TRUE(child->IsStaticFlat());
	switcher->SetInterpMode(true);
	document.SetCurrentLayer(child);
	EXPECT_FALSE(child->IsStaticFlat());
}

TEST_F(MeshLayerStaticFlat, PointsBoundToBonesMove)
{
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* rig = owned.get();
	document.AddLayer(std::move(owned));
	rig->Skeleton()->AddBone(0);
	auto childOwned = std::make_unique<MeshLayer>();
	MeshLayer* child = childOwned.get();
	rig->AddLayer(std::move(childOwned), true);
	AddMeshPolygon(*child->Mesh(), {{0, 0}, {1, 0}, {1, 1}}, true);
	document.SetCurrentLayer(child);
	// New points are flexi-bound.
	EXPECT_FALSE(child->IsStaticFlat());
	for (int32_t i = 0; i < child->Mesh()->CountPoints(); i++)
		child->Mesh()->Point(i)->fParent = -1;
	EXPECT_TRUE(child->IsStaticFlat());
	// Bound as a whole to a bone, the points move with the layer.
	child->Mesh()->Point(0)->fParent = 0;
	child->SetLayerParentBone(0);
	EXPECT_TRUE(child->IsStaticFlat());
}

} // namespace
