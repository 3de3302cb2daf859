#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/anim_test_support.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::unique_ptr<KovoLayer> LayerNamed(const char* name, const char* uuid = nullptr)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName(name);
	if (uuid != nullptr)
		layer->SetUUID(uuid);
	return layer;
}

template <typename Layer> Layer* Add(KovoDoc& document, std::unique_ptr<Layer> layer)
{
	Layer* raw = layer.get();
	document.AddLayer(std::move(layer));
	return raw;
}

template <typename Layer> Layer* Add(GroupLayer& group, std::unique_ptr<Layer> layer)
{
	Layer* raw = layer.get();
	group.AddLayer(std::move(layer), true);
	return raw;
}

// a (group: a1, a2 (group: a21)), b, c
class KovoDocTreeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto a = std::make_unique<GroupLayer>();
		a->SetName("a");
		fA = a.get();
		fA1 = Add(*fA, LayerNamed("a1"));
		auto a2 = std::make_unique<GroupLayer>();
		a2->SetName("a2");
		fA2 = a2.get();
		fA21 = Add(*fA2, LayerNamed("a21"));
		fA->AddLayer(std::move(a2), true);
		fDoc.AddLayer(std::move(a));
		fB = Add(fDoc, LayerNamed("b"));
		fC = Add(fDoc, LayerNamed("c"));
	}

	KovoDoc fDoc;
	GroupLayer* fA = nullptr;
	KovoLayer* fA1 = nullptr;
	GroupLayer* fA2 = nullptr;
	KovoLayer* fA21 = nullptr;
	KovoLayer* fB = nullptr;
	KovoLayer* fC = nullptr;
};

} // namespace

TEST_F(KovoDocTreeTest, AddedLayersAreTopLevelOfThisDocument)
{
	EXPECT_EQ(fDoc.CountLayers(), 3);
	EXPECT_EQ(fDoc.Layer(0), fA);
	EXPECT_EQ(fA->Parent(), nullptr);
	EXPECT_EQ(fB->Document(), &fDoc);
	EXPECT_EQ(fA21->Document(), &fDoc);
	EXPECT_EQ(fA21->Parent(), fA2);
	EXPECT_EQ(fDoc.LayerID(fC), 2);
	EXPECT_EQ(fDoc.LayerID(fA1), -1);
	EXPECT_EQ(fDoc.CountLayersByDepth(), 3);
}

TEST_F(KovoDocTreeTest, AbsoluteIDsNumberTheTreeInPreOrder)
{
	const KovoLayer* order[] = {fA, fA1, fA2, fA21, fB, fC};
	for (int32_t id = 0; id < 6; id++) {
		EXPECT_EQ(fDoc.LayerAbsoluteID(order[id]), id);
		EXPECT_EQ(fDoc.LayerByAbsoluteID(id), order[id]);
	}
	EXPECT_EQ(fDoc.LayerAbsoluteID(fDoc.Root()), -100);
	EXPECT_EQ(fDoc.LayerByAbsoluteID(-100), fDoc.Root());
	EXPECT_EQ(fDoc.LayerByAbsoluteID(6), nullptr);
	EXPECT_EQ(fDoc.LayerByAbsoluteID(-1), nullptr);

	KovoDoc other;
	KovoLayer* stranger = Add(other, LayerNamed("x"));
	EXPECT_EQ(fDoc.LayerAbsoluteID(stranger), -1);
	EXPECT_EQ(fDoc.LayerAbsoluteID(nullptr), -1);
}

// Each id asked after a change to the tree, made through the document or straight through a
// group, is the walk's: the ids asked before it must not be kept.
TEST_F(KovoDocTreeTest, AbsoluteIDsFollowChangesToTheTree)
{
	const auto expectWalk = [this](const char* step) {
		VD_ArrayList layers;
		fDoc.FlattenLayers(layers);
		for (int32_t i = 0; i < layers.Count(); i++) {
			const auto* layer = static_cast<const KovoLayer*>(layers.ItemAt(i));
			int32_t counter = -1;
			EXPECT_EQ(fDoc.LayerAbsoluteID(layer), i) << step;
			EXPECT_EQ(fDoc.Root()->LayerAbsoluteID(layer, counter), i) << step;
		}
	};
	expectWalk("at first");

	fA2->InsertLayer(LayerNamed("a20"), fA21, false, true);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fA2->Layer(0)), 3);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fA21), 4);
	expectWalk("inserted into a nested group");

	std::unique_ptr<KovoLayer> removed = fA->RemoveLayer(fA1, true);
	EXPECT_EQ(fDoc.LayerAbsoluteID(removed.get()), -1);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fB), 4);
	expectWalk("removed from a group");

	std::unique_ptr<KovoLayer> moved = fDoc.RemoveLayer(fC);
	fA2->AddLayer(std::move(moved), true);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fC), 4);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fB), 5);
	expectWalk("moved into a group");

	// A layer made after one is deleted may take its address.
	removed.reset();
	KovoLayer* made = Add(*fA, LayerNamed("new"));
	EXPECT_EQ(fDoc.LayerAbsoluteID(made), 5);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fB), 6);
	expectWalk("made after a deletion");

	std::unique_ptr<KovoLayer> group = fDoc.RemoveLayer(fA);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fA21), -1);
	EXPECT_EQ(fDoc.LayerAbsoluteID(fB), 0);
	expectWalk("a group removed with its children");
}

TEST_F(KovoDocTreeTest, OutOfRangeAccessIsReported)
{
	ConsoleCapture console;
	EXPECT_EQ(fDoc.Layer(3), nullptr);
	EXPECT_EQ(fDoc.Layer(-1), nullptr);
	EXPECT_EQ(fDoc.LayerByDepth(3), nullptr);
	ASSERT_EQ(console.Lines().size(), 3u);
	EXPECT_EQ(console.Lines()[0], "KovoDoc:Layer - out of range");
	EXPECT_EQ(console.Lines()[1], "KovoDoc:Layer - out of range");
	EXPECT_EQ(console.Lines()[2], "KovoDoc:LayerByDepth - out of range");
	console.Clear();
	EXPECT_EQ(fDoc.Layer(2), fC);
	EXPECT_TRUE(console.Lines().empty());
}

TEST_F(KovoDocTreeTest, LookupsByNameAndUUID)
{
	EXPECT_EQ(fDoc.LayerByName("b"), fB);
	// Only top-level layers are searched by name.
	EXPECT_EQ(fDoc.LayerByName("a1"), nullptr);
	EXPECT_EQ(fDoc.LayerByName("B"), nullptr);

	EXPECT_EQ(fDoc.LayerByUUID(fA21->UUID()), fA21);
	EXPECT_EQ(fDoc.LayerByUUID(fC->UUID()), fC);
	EXPECT_EQ(fDoc.LayerByUUID(fDoc.Root()->UUID()), fDoc.Root());
	EXPECT_EQ(fDoc.LayerByUUID("no such uuid"), nullptr);

	EXPECT_TRUE(fDoc.IsLayerValid(fA21));
	EXPECT_TRUE(fDoc.IsLayerValid(fA21->UUID()));
	EXPECT_FALSE(fDoc.IsLayerValid("no such uuid"));
	EXPECT_FALSE(fDoc.IsLayerValid(nullptr));
}

TEST_F(KovoDocTreeTest, FlattenAndTopLevelAncestor)
{
	VD_ArrayList list;
	fDoc.FlattenLayers(list);
	ASSERT_EQ(list.Count(), 6);
	EXPECT_EQ(list.ItemAt(3), fA21);
	EXPECT_EQ(list.ItemAt(4), fB);

	fDoc.SetCurrentLayer(fA21);
	EXPECT_EQ(fDoc.TopLevelAncestor(), fA);
	fDoc.SetCurrentLayer(fB);
	EXPECT_EQ(fDoc.TopLevelAncestor(), fB);
}

TEST_F(KovoDocTreeTest, InsertAndRemove)
{
	fDoc.InsertLayer(LayerNamed("over b"), fB, true);
	fDoc.InsertLayer(LayerNamed("under b"), fB, false);
	ASSERT_EQ(fDoc.CountLayers(), 5);
	EXPECT_STREQ(fDoc.Layer(1)->Name(), "under b");
	EXPECT_STREQ(fDoc.Layer(3)->Name(), "over b");
	EXPECT_EQ(fDoc.Layer(3)->Parent(), nullptr);
	EXPECT_EQ(fDoc.CountLayersByDepth(), 5);

	fDoc.SetSelLayer(fB, false, false);
	std::unique_ptr<KovoLayer> removed = fDoc.RemoveLayer(fB);
	ASSERT_EQ(removed.get(), fB);
	EXPECT_EQ(fDoc.CountLayers(), 4);
	EXPECT_EQ(fDoc.CountLayersByDepth(), 4);
	// The document forgets a current layer it no longer holds.
	EXPECT_EQ(fDoc.CurrentLayer(), nullptr);
	EXPECT_EQ(fDoc.RemoveLayer(fA21), nullptr);
}

TEST(KovoDocDuplicateTest, NamesAreNumbered)
{
	const std::pair<const char*, const char*> cases[] = {
	    {"Head", "Head 2"},
	    {"Head 2", "Head 3"},
	    {"Head x", "Head x 2"},
	    {"Arm 9b", "Arm 10"},
	    {"Tail ", "Tail  2"},
	    {"Leg 0", "Leg 1"},
	};
	for (const auto& [name, expected] : cases) {
		KovoDoc document;
		KovoLayer* source = Add(document, LayerNamed(name));
		KovoLayer* copy = document.DuplicateLayer(source);
		ASSERT_NE(copy, nullptr);
		EXPECT_STREQ(copy->Name(), expected) << name;
	}
}

TEST(KovoDocDuplicateTest, TopLevelCopyGoesAboveWithANewUUID)
{
	KovoDoc document;
	KovoLayer* below = Add(document, LayerNamed("below"));
	KovoLayer* source = Add(document, LayerNamed("Head"));
	Add(document, LayerNamed("above"));
	document.ClearDirty();

	KovoLayer* copy = document.DuplicateLayer(source);
	ASSERT_EQ(document.CountLayers(), 4);
	EXPECT_EQ(document.Layer(2), copy);
	EXPECT_EQ(document.Layer(0), below);
	EXPECT_EQ(copy->Parent(), nullptr);
	EXPECT_EQ(copy->Document(), &document);
	EXPECT_STRNE(copy->UUID(), source->UUID());
	EXPECT_TRUE(document.AreLayerUUIDsUnique());
	EXPECT_EQ(document.CurrentLayer(), copy);
	EXPECT_TRUE(copy->SecondarySelection());
	EXPECT_TRUE(document.IsDirty());
	EXPECT_EQ(document.CountLayersByDepth(), 4);
}

TEST(KovoDocDuplicateTest, SwitchChildGetsAFreeNameAndIsShown)
{
	KovoDoc document;
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switcher = owned.get();
	KovoLayer* head = Add(*switcher, LayerNamed("Head"));
	Add(*switcher, LayerNamed("Head 2"));
	Add(*switcher, LayerNamed("Head 2 2"));
	document.AddLayer(std::move(owned));
	document.Refresh(7, false, false);

	KovoLayer* copy = document.DuplicateLayer(head);
	EXPECT_STREQ(copy->Name(), "Head 2 2 2");
	EXPECT_EQ(copy->Parent(), switcher);
	ASSERT_EQ(switcher->CountLayers(), 4);
	EXPECT_EQ(switcher->Layer(1), copy);
	EXPECT_STREQ(switcher->SwitchValues()->GetValue(7), "Head 2 2 2");
}

TEST(KovoDocSelectionTest, ExtendingAndTogglingTheSelection)
{
	KovoDoc document;
	KovoLayer* a = Add(document, LayerNamed("a"));
	KovoLayer* b = Add(document, LayerNamed("b"));

	document.SetSelLayer(a, false, true);
	document.SetSelLayer(b, true, true);
	EXPECT_EQ(document.CurrentLayer(), b);
	ASSERT_EQ(document.CountSelectedLayers(), 2);
	EXPECT_EQ(document.GetSelectedLayer(0), a);
	EXPECT_EQ(document.GetSelectedLayer(1), b);
	EXPECT_EQ(document.GetSelectedLayer(2), nullptr);

	// Toggling the current layer off hands the current role to the other selected one.
	document.SetSelLayer(b, true, true);
	EXPECT_EQ(document.CurrentLayer(), a);
	EXPECT_FALSE(b->SecondarySelection());
	EXPECT_TRUE(a->SecondarySelection());

	// With one selected layer every index answers the current layer.
	EXPECT_EQ(document.CountSelectedLayers(), 1);
	EXPECT_EQ(document.GetSelectedLayer(5), a);

	// A plain selection clears the others.
	document.SetSelLayer(b, true, false);
	document.SetSelLayer(b, false, false);
	EXPECT_FALSE(a->SecondarySelection());
	EXPECT_EQ(document.CurrentLayer(), b);
	document.SetSelLayer(nullptr, false, false);
	EXPECT_EQ(document.CurrentLayer(), b);
}

TEST(KovoDocSelectionTest, TogglingASelectedLayerThatIsNotCurrentDeselectsIt)
{
	KovoDoc document;
	KovoLayer* a = Add(document, LayerNamed("a"));
	KovoLayer* b = Add(document, LayerNamed("b"));
	document.SetSelLayer(a, false, false);
	document.SetSelLayer(b, true, false);
	document.SetSelLayer(a, true, true);
	EXPECT_FALSE(a->SecondarySelection());
	EXPECT_EQ(document.CurrentLayer(), b);
}

TEST(KovoDocSelectionTest, SelectionChangeLeavesTheOldAction)
{
	KovoDoc document;
	KovoLayer* a = Add(document, LayerNamed("a"));
	KovoLayer* b = Add(document, LayerNamed("b"));
	document.SetSelLayer(a, false, false);
	a->ActivateAction("walk");
	document.SetCurrentDocAction("walk");

	document.SetSelLayer(b, false, false);
	EXPECT_STREQ(a->CurrentAction(), "");
	EXPECT_STREQ(document.CurrentDocAction(), "");
	EXPECT_EQ(document.CurrentLayer(), b);
}

TEST_F(KovoDocTreeTest, SelectionCollectsChildrenBeforeParents)
{
	fA->SetSecondarySelection(true);
	fA21->SetSecondarySelection(true);
	fC->SetSecondarySelection(true);
	ASSERT_EQ(fDoc.CountSelectedLayers(), 3);
	EXPECT_EQ(fDoc.GetSelectedLayer(0), fA21);
	EXPECT_EQ(fDoc.GetSelectedLayer(1), fA);
	EXPECT_EQ(fDoc.GetSelectedLayer(2), fC);

	EXPECT_TRUE(fDoc.IsLayerSelectedDeep(fA1));
	EXPECT_FALSE(fDoc.IsLayerSelectedDeep(fB));

	fDoc.ClearSecondarySelection(fA);
	EXPECT_TRUE(fA->SecondarySelection());
	EXPECT_FALSE(fA21->SecondarySelection());
	fDoc.ClearSecondarySelection();
	EXPECT_FALSE(fA->SecondarySelection());
	EXPECT_FALSE(fC->SecondarySelection());
}

TEST_F(KovoDocTreeTest, TimelineLayersAreCountedFromTheEnd)
{
	fDoc.SetCurrentLayer(fB);
	EXPECT_EQ(fDoc.CollectTimelineLayers(), 1);
	EXPECT_EQ(fDoc.TimelineLayer(0), fB);

	fA1->SetShownOnTimeline(true);
	fC->SetShownOnTimeline(true);
	ASSERT_EQ(fDoc.CollectTimelineLayers(), 3);
	EXPECT_EQ(fDoc.TimelineLayer(0), fC);
	EXPECT_EQ(fDoc.TimelineLayer(1), fB);
	EXPECT_EQ(fDoc.TimelineLayer(2), fA1);
	EXPECT_EQ(fDoc.TimelineLayer(3), nullptr);
	EXPECT_TRUE(fDoc.IsShownInTimeline(fB));
	EXPECT_FALSE(fDoc.IsShownInTimeline(fA));
	EXPECT_FALSE(fDoc.IsShownInTimeline(nullptr));
}

TEST(KovoDocUUIDTest, RepeatsInLowerCopiesAreRenewed)
{
	KovoDoc document;
	KovoLayer* first = Add(document, LayerNamed("pasted", "u1"));
	auto group = std::make_unique<GroupLayer>();
	group->SetUUID("g");
	KovoLayer* inner = Add(*group, LayerNamed("inner", "u2"));
	document.AddLayer(std::move(group));
	KovoLayer* second = Add(document, LayerNamed("pasted", "u1"));
	KovoLayer* third = Add(document, LayerNamed("again", "u2"));
	EXPECT_FALSE(document.AreLayerUUIDsUnique());

	document.ClearDirty();
	document.MakeLayerUUIDsUnique();
	EXPECT_STREQ(second->UUID(), "u1");
	EXPECT_STREQ(third->UUID(), "u2");
	EXPECT_STRNE(first->UUID(), "u1");
	EXPECT_STRNE(inner->UUID(), "u2");
	EXPECT_TRUE(document.AreLayerUUIDsUnique());
	EXPECT_TRUE(document.IsDirty());
}

TEST(KovoDocUUIDTest, AppendLayerUUIDsListsChildrenFirst)
{
	GroupLayer group;
	group.SetUUID("g");
	Add(group, LayerNamed("x", "x"));
	Add(group, LayerNamed("y", "y"));
	KovoDoc document;
	VD_StringList list;
	document.AppendLayerUUIDs(&group, list);
	ASSERT_EQ(list.Count(), 3);
	EXPECT_STREQ(list.StringAt(0), "x");
	EXPECT_STREQ(list.StringAt(1), "y");
	EXPECT_STREQ(list.StringAt(2), "g");
	EXPECT_FALSE(list.IsSorted());
}

TEST(KovoDocCollectTest, WalksFindLayersOfAKindAnywhereInTheTree)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	ImageLayer* nested = Add(*group, std::make_unique<ImageLayer>());
	auto flat = std::make_unique<MeshLayer>();
	MeshLayer* flatMesh = flat.get();
	group->AddLayer(std::move(flat), true);
	document.AddLayer(std::move(group));
	ImageLayer* top = Add(document, std::make_unique<ImageLayer>());
	auto deep = std::make_unique<MeshLayer>();
	deep->f3DMode = 1;
	MeshLayer* deepMesh = Add(document, std::move(deep));

	VD_ArrayList list;
	list.Append(flatMesh);
	document.CollectImageLayers(list);
	ASSERT_EQ(list.Count(), 2);
	EXPECT_EQ(list.ItemAt(0), nested);
	EXPECT_EQ(list.ItemAt(1), top);

	document.Collect3DLayers(list);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_EQ(list.ItemAt(0), deepMesh);

	// Image layers without a movie are neither movie nor sound layers.
	document.CollectMovieLayers(list);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(document.CountMovieLayers(), 0);
	document.CollectSoundLayers(list);
	EXPECT_EQ(list.Count(), 0);
	EXPECT_FALSE(document.Scan3DLayers());
}

TEST(KovoDocCollectTest, LivePhysicsNeedsAnUnbakedGroupWithPhysicsOn)
{
	KovoDoc document;
	auto outer = std::make_unique<GroupLayer>();
	auto inner = std::make_unique<GroupLayer>();
	GroupLayer* physics = inner.get();
	outer->AddLayer(std::move(inner), true);
	document.AddLayer(std::move(outer));
	EXPECT_FALSE(document.HasLivePhysics(0));

	physics->fPhysicsSwitch.SetValue(0, true);
	EXPECT_TRUE(document.HasLivePhysics(0));
	physics->UseBakedPhysics(true);
	EXPECT_FALSE(document.HasLivePhysics(0));
}

namespace {

// A vector layer holding one filled polygon with the given number of corners (none: no shape).
std::unique_ptr<MeshLayer> KovoDocLayersWarpMesh(const char* name, int32_t corners)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	if (corners > 0) {
		std::vector<VD_Vector2> points;
		for (int32_t i = 0; i < corners; i++)
			points.emplace_back(float(i % 2), float(i / 2 + i % 3));
		AddMeshShape(*layer->Mesh(), AddMeshPolygon(*layer->Mesh(), points, true), true);
	}
	return layer;
}

} // namespace

TEST(KovoDocCollectTest, SmartWarpMeshesAreQuadOrTriangleVectorLayersDepthFirst)
{
	KovoDoc document;
	MeshLayer* top = Add(document, KovoDocLayersWarpMesh("top", 4));
	Add(document, KovoDocLayersWarpMesh("pentagon", 5));
	Add(document, KovoDocLayersWarpMesh("empty", 0));
	auto group = std::make_unique<GroupLayer>();
	MeshLayer* inGroup = Add(*group, KovoDocLayersWarpMesh("in group", 3));
	auto bone = std::make_unique<BoneLayer>();
	MeshLayer* inBone = Add(*bone, KovoDocLayersWarpMesh("in bone", 4));
	auto particles = std::make_unique<ParticleLayer>();
	MeshLayer* inParticles = Add(*particles, KovoDocLayersWarpMesh("in particles", 4));
	Add(*bone, std::move(particles));
	GroupLayer* boneRaw = Add(*group, std::move(bone));
	MeshLayer* afterBone = Add(*group, KovoDocLayersWarpMesh("after bone", 4));
	Add(document, std::move(group));
	Add(document, LayerNamed("plain"));

	VD_ArrayList list;
	KovoLayer stray;
	list.Append(&stray);
	document.CollectSmartWarpMeshes(list);
	ASSERT_EQ(list.Count(), 5);
	EXPECT_EQ(list.ItemAt(0), top);
	EXPECT_EQ(list.ItemAt(1), inGroup);
	EXPECT_EQ(list.ItemAt(2), inBone);
	EXPECT_EQ(list.ItemAt(3), inParticles);
	EXPECT_EQ(list.ItemAt(4), afterBone);

	// With a group the list is added to and only the group's subtree is walked.
	document.CollectSmartWarpMeshes(list, boneRaw);
	ASSERT_EQ(list.Count(), 7);
	EXPECT_EQ(list.ItemAt(5), inBone);
	EXPECT_EQ(list.ItemAt(6), inParticles);
}
