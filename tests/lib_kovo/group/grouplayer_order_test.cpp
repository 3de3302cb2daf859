#include "lib_kovo/group/grouplayer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

std::unique_ptr<KovoLayer> Child(const char* name, const char* uuid)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName(name);
	layer->SetUUID(uuid);
	return layer;
}

// A group with the children a, b, c (uuids "a", "b", "c") at indices 0, 1, 2.
class GroupOrderTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (const char* name : {"a", "b", "c"})
			fGroup.AddLayer(Child(name, name), true);
	}

	std::string Drawing() const
	{
		std::string names;
		for (int32_t i = 0; i < fGroup.CountLayersByDepth(); i++)
			names += fGroup.LayerByDepth(i)->Name();
		return names;
	}

	void Order(const char* text)
	{
		fGroup.EnableLayerOrdering(true);
		fGroup.GetLayerOrdering()->SetValue(0, text);
	}

	const char* Key(int32_t frame) { return fGroup.GetLayerOrdering()->GetValue(frame); }

	GroupLayer fGroup;
};

} // namespace

TEST_F(GroupOrderTest, LayerOrderDecidesTheDrawingOrder)
{
	struct Case {
		const char* text;
		const char* drawing;
	};
	const Case cases[] = {
	    {"c|a|b|", "cab"},
	    // Children no entry names follow in child-list order.
	    {"c|a|", "cab"},
	    {"x|a|", "abc"},
	    {"", "abc"},
	    // Empty entries are skipped, repeated ones count once.
	    {"b||c|", "bca"},
	    {"c|c|a|", "cab"},
	    // Only as many entries as there are children are read.
	    {"x|y|z|c|", "abc"},
	};
	for (const Case& c : cases) {
		Order(c.text);
		fGroup.DepthSort(nullptr);
		EXPECT_EQ(Drawing(), c.drawing) << c.text;
	}
}

TEST_F(GroupOrderTest, FrameUpdateFollowsTheAnimatedOrder)
{
	Order("a|b|c|");
	fGroup.GetLayerOrdering()->SetValue(10, "c|b|a|");
	fGroup.SetCurFrame(10, false, false);
	EXPECT_EQ(Drawing(), "cba");
	fGroup.SetCurFrame(3, false, false);
	EXPECT_EQ(Drawing(), "abc");
}

TEST_F(GroupOrderTest, OrderKeysAreInTheGroupsOwnTime)
{
	Order("a|b|c|");
	fGroup.GetLayerOrdering()->SetValue(15, "c|b|a|");
	fGroup.SetTimingOffset(5);
	fGroup.SetCurFrame(10, false, false);
	EXPECT_EQ(Drawing(), "cba");
	// The children are handed the document frame.
	EXPECT_EQ(fGroup.Layer(0)->CurFrame(), 15);
	fGroup.SetCurFrame(9, false, false);
	EXPECT_EQ(Drawing(), "abc");
}

TEST_F(GroupOrderTest, OrderedOnlyForGroupsAndBoneLayers)
{
	Order("c|a|b|");
	EXPECT_TRUE(fGroup.IsLayerOrdered());
	fGroup.SetDepthSorted(true);
	EXPECT_FALSE(fGroup.IsLayerOrdered());

	BoneLayer bones;
	bones.EnableLayerOrdering(true);
	EXPECT_TRUE(bones.IsLayerOrdered());
	SwitchLayer switches;
	switches.EnableLayerOrdering(true);
	EXPECT_FALSE(switches.IsLayerOrdered());
}

TEST_F(GroupOrderTest, SwitchingOrderingOffKeepsOneKey)
{
	Order("c|a|b|");
	fGroup.GetLayerOrdering()->SetValue(10, "a|b|c|");
	fGroup.EnableLayerOrdering(false);
	EXPECT_FALSE(fGroup.IsLayerOrderingEnabled());
	ASSERT_EQ(fGroup.GetLayerOrdering()->CountKeys(), 1);
	EXPECT_STREQ(fGroup.GetLayerOrdering()->GetValueByID(0), "c|a|b|");
}

TEST_F(GroupOrderTest, NewChildJoinsEveryKey)
{
	// After a (index 0) the new child follows a's entry wherever a is named.
	Order("c|a|");
	fGroup.GetLayerOrdering()->SetValue(10, "a|c|b|");
	fGroup.InsertLayer(Child("n", "n"), fGroup.LayerByName("a"), true, true);
	EXPECT_STREQ(Key(0), "c|a|n|");
	EXPECT_STREQ(Key(10), "a|n|c|b|");
	fGroup.DepthSort(nullptr);
	EXPECT_EQ(Drawing(), "canb");
}

TEST_F(GroupOrderTest, NewChildAtTheFrontTakesItsPlaceAmongValidEntries)
{
	Order("b|c|");
	fGroup.InsertLayer(Child("n", "n"), fGroup.LayerByName("a"), false, true);
	EXPECT_STREQ(Key(0), "n|b|c|");
}

TEST_F(GroupOrderTest, NewChildPlacementCases)
{
	struct Case {
		const char* text;
		const char* expected;
	};
	// The new child goes to the end (index 3): before the valid entry at position 3, at the
	// end with exactly 3 valid entries, nowhere with fewer. Stale entries are dropped.
	const Case cases[] = {
	    {"a|b|c|", "a|b|c|n|"},
	    {"c|x|b|a|", "c|n|b|a|"},
	    // c is the anchor (the child before the new one) and is named: n follows it.
	    {"c|a|", "c|n|a|"},
	    {"b|a|", "b|a|"},
	};
	for (const Case& c : cases) {
		GroupLayer group;
		for (const char* name : {"a", "b", "c"})
			group.AddLayer(Child(name, name), true);
		group.EnableLayerOrdering(true);
		group.GetLayerOrdering()->SetValue(0, c.text);
		group.AddLayer(Child("n", "n"), true);
		EXPECT_STREQ(group.GetLayerOrdering()->GetValue(0), c.expected) << c.text;
	}
}

TEST_F(GroupOrderTest, NothingJoinsWhileOrderingIsOff)
{
	fGroup.GetLayerOrdering()->SetValue(0, "c|a|");
	fGroup.AddLayer(Child("n", "n"), true);
	EXPECT_STREQ(Key(0), "c|a|");
}

TEST_F(GroupOrderTest, RemovedChildLeavesEveryKeyAndAction)
{
	Order("c|a|b|");
	AnimString* order = fGroup.GetLayerOrdering();
	order->SetValue(10, "a|");
	order->ActivateAction("walk");
	order->SetValue(5, "b|a|x|");
	order->ActivateAction(nullptr);

	std::unique_ptr<KovoLayer> a = fGroup.RemoveLayer(fGroup.LayerByName("a"), true);
	EXPECT_STREQ(Key(0), "c|b|");
	EXPECT_STREQ(Key(10), "");
	AnimString* walk = static_cast<AnimString*>(order->ActionByName("walk"));
	ASSERT_NE(walk, nullptr);
	// Entries naming no child survive the removal.
	EXPECT_STREQ(walk->GetValue(5), "b|x|");
	EXPECT_EQ(Drawing(), "cb");
}

TEST_F(GroupOrderTest, ActionKeysAtFrameZeroStayInTheirAction)
{
	Order("c|a|b|");
	AnimString* order = fGroup.GetLayerOrdering();
	order->ActivateAction("walk");
	order->SetValue(0, "a|b|");
	order->ActivateAction(nullptr);
	ASSERT_STREQ(Key(0), "a|b|");
	order->SetValue(0, "c|a|b|");

	std::unique_ptr<KovoLayer> a = fGroup.RemoveLayer(fGroup.LayerByName("a"), true);
	EXPECT_STREQ(Key(0), "c|b|");
	auto* walk = static_cast<AnimString*>(order->ActionByName("walk"));
	EXPECT_STREQ(walk->GetValueByID(0), "b|");
	EXPECT_STREQ(order->CurrentAction(), "");
}

TEST_F(GroupOrderTest, ConversionBetweenUuidsAndIndices)
{
	struct Case {
		const char* uuids;
		const char* indices;
		const char* back;
	};
	const Case cases[] = {
	    {"c|a|b|", "2|0|1|", "c|a|b|"},
	    {"c|c|a|", "2|0|", "c|a|"},
	    {"x|", "", ""},
	    {"", "", ""},
	};
	for (const Case& c : cases) {
		fGroup.GetLayerOrdering()->SetValue(0, c.uuids);
		fGroup.LayerOrderToIndices();
		EXPECT_STREQ(Key(0), c.indices) << c.uuids;
		fGroup.LayerOrderToUUIDs();
		EXPECT_STREQ(Key(0), c.back) << c.uuids;
	}
	for (const char* text : {"7|", "x|", "-1|", "0|0|"}) {
		fGroup.GetLayerOrdering()->SetValue(0, text);
		fGroup.LayerOrderToUUIDs();
		EXPECT_STREQ(Key(0), std::string(text) == "0|0|" ? "a|" : "") << text;
	}
}

TEST_F(GroupOrderTest, NestedLayersConvertToMinusOne)
{
	auto inner = std::make_unique<GroupLayer>();
	inner->SetUUID("g");
	inner->AddLayer(Child("deep", "deep"), true);
	fGroup.AddLayer(std::move(inner), true);
	fGroup.GetLayerOrdering()->SetValue(0, "deep|g|");
	fGroup.LayerOrderToIndices();
	EXPECT_STREQ(Key(0), "-1|3|");
}

TEST(GroupDepthSortTest, FartherAlongTheViewComesFirst)
{
	GroupLayer group;
	group.SetDepthSorted(true);
	auto nearLayer = Child("near", "near");
	nearLayer->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 1.0f));
	group.AddLayer(std::move(nearLayer), true);
	group.AddLayer(Child("far", "far"), true);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "far");
	EXPECT_STREQ(group.LayerByDepth(1)->Name(), "near");
}

TEST(GroupDepthSortTest, EqualDepthsKeepTheirOrder)
{
	GroupLayer group;
	group.AddLayer(Child("first", "1"), true);
	group.AddLayer(Child("second", "2"), true);
	group.SetDepthSorted(true);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "first");
	// Differences within the tolerance keep the previous order too.
	group.Layer(1)->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, -0.0000001f));
	group.DepthSort(nullptr);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "first");
	group.Layer(1)->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, -0.5f));
	group.DepthSort(nullptr);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "second");
}

TEST(GroupDepthSortTest, DistanceSortUsesPlainDistance)
{
	GroupLayer group;
	group.SetDepthSorted(true);
	group.SetDistanceSorted(true);
	// Behind the camera (z 3.73) at distance 2.27, and in front of it sideways at about 3.8.
	auto behind = Child("behind", "behind");
	behind->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, 6.0f));
	group.AddLayer(std::move(behind), true);
	auto side = Child("side", "side");
	side->fTranslation.SetValue(0, VD_Vector3(0.0f, 1.0f, 0.0f));
	group.AddLayer(std::move(side), true);
	group.FullDepthSort(nullptr);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "side");
	// Along the view the one behind the camera is nearest of all.
	group.SetDistanceSorted(false);
	group.DepthSort(nullptr);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "side");
	group.Layer(0)->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, -6.0f));
	group.DepthSort(nullptr);
	EXPECT_STREQ(group.LayerByDepth(0)->Name(), "behind");
}

TEST(GroupDepthSortTest, DocumentCameraDirectionAndNestedGroups)
{
	KovoDoc document;
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	document.AddLayer(std::move(owned));
	group->SetDepthSorted(true);
	// Looking along -x from the right: the layer at x = -1 is farther.
	document.fCameraTrack.SetValue(0, VD_Vector3(5.0f, 0.0f, 0.0f));
	document.fCameraPanTilt.SetValue(0, VD_Vector2(0.0f, 1.5707964f));
	document.fCameraTrack.UpdateCurValue(0);
	document.fCameraPanTilt.UpdateCurValue(0);

	auto right = Child("right", "right");
	right->fTranslation.SetValue(0, VD_Vector3(1.0f, 0.0f, 0.0f));
	group->AddLayer(std::move(right), true);
	auto inner = std::make_unique<GroupLayer>();
	inner->SetName("inner");
	inner->SetDepthSorted(true);
	inner->fTranslation.SetValue(0, VD_Vector3(-1.0f, 0.0f, 0.0f));
	auto innerNear = Child("innerNear", "innerNear");
	innerNear->fTranslation.SetValue(0, VD_Vector3(0.5f, 0.0f, 0.0f));
	auto innerFar = Child("innerFar", "innerFar");
	innerFar->fTranslation.SetValue(0, VD_Vector3(-0.5f, 0.0f, 0.0f));
	inner->AddLayer(std::move(innerNear), true);
	inner->AddLayer(std::move(innerFar), true);
	GroupLayer* innerPtr = inner.get();
	group->AddLayer(std::move(inner), true);

	// The document the group was given is remembered for sorting.
	group->FullDepthSort(nullptr);
	EXPECT_STREQ(group->LayerByDepth(0)->Name(), "inner");
	group->FullDepthSort(&document);
	EXPECT_STREQ(group->LayerByDepth(0)->Name(), "inner");
	EXPECT_STREQ(group->LayerByDepth(1)->Name(), "right");
	// A nested depth-sorted group is sorted with the same camera.
	EXPECT_STREQ(innerPtr->LayerByDepth(0)->Name(), "innerFar");
}

TEST(GroupFrameUpdateTest, HiddenChildrenWaitExceptAtFrameZero)
{
	KovoDoc document;
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	document.AddLayer(std::move(owned));
	auto shown = Child("shown", "shown");
	auto hidden = Child("hidden", "hidden");
	hidden->SetVisible(false);
	auto faded = Child("faded", "faded");
	faded->fAlpha.SetValue(0, 0.0f);
	auto current = Child("current", "current");
	current->SetVisible(false);
	auto selected = Child("selected", "selected");
	selected->SetVisible(false);
	selected->SetSecondarySelection(true);
	KovoLayer* layers[] = {shown.get(), hidden.get(), faded.get(), current.get(), selected.get()};
	document.SetCurrentLayer(current.get());
	group->AddLayer(std::move(shown), true);
	group->AddLayer(std::move(hidden), true);
	group->AddLayer(std::move(faded), true);
	group->AddLayer(std::move(current), true);
	group->AddLayer(std::move(selected), true);

	group->SetCurFrame(4, false, false);
	const int32_t atFour[] = {4, 0, 0, 4, 4};
	for (int32_t i = 0; i < 5; i++)
		EXPECT_EQ(layers[i]->CurFrame(), atFour[i]) << layers[i]->Name();

	group->SetCurFrame(0, false, false);
	for (KovoLayer* layer : layers)
		EXPECT_EQ(layer->CurFrame(), 0) << layer->Name();
}

TEST(GroupFrameUpdateTest, DistortionMeshesFollowEvenWhenHidden)
{
	KovoDoc document;
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	document.AddLayer(std::move(owned));
	auto mesh = std::make_unique<MeshLayer>();
	mesh->SetVisible(false);
	MeshLayer* meshPtr = mesh.get();
	group->AddLayer(std::move(mesh), true);
	auto user = std::make_unique<MeshLayer>();
	MeshLayer* userPtr = user.get();
	group->AddLayer(std::move(user), true);

	group->SetCurFrame(6, false, false);
	EXPECT_EQ(meshPtr->CurFrame(), 0);
	userPtr->SetDistortionMeshLayer(meshPtr);
	ASSERT_EQ(userPtr->DistortionLayer(), meshPtr);
	group->SetCurFrame(8, false, false);
	EXPECT_EQ(meshPtr->CurFrame(), 8);
}

TEST(GroupLayerOrderScaleTest, ALongOrderPlacesEveryChildOnce)
{
	// An unknown, an empty and a repeated entry, then every child backwards: only as many
	// entries as there are children are read, so the last three children named are not reached
	// and follow in child-list order.
	constexpr int32_t kCount = 3000;
	GroupLayer group;
	for (int32_t i = 0; i < kCount; i++) {
		const std::string uuid = "u" + std::to_string(i);
		group.AddLayer(Child(uuid.c_str(), uuid.c_str()), false);
	}
	std::string text = "nobody||u5|";
	for (int32_t i = kCount - 1; i >= 0; i--)
		text += "u" + std::to_string(i) + "|";
	group.EnableLayerOrdering(true);
	group.GetLayerOrdering()->SetValue(0, text.c_str());
	group.FullDepthSort(nullptr);

	std::vector<int32_t> expected = {5};
	for (int32_t i = kCount - 1; i >= 3; i--) {
		if (i != 5)
			expected.push_back(i);
	}
	for (int32_t i : {0, 1, 2})
		expected.push_back(i);
	ASSERT_EQ(group.CountLayersByDepth(), kCount);
	for (int32_t position = 0; position < kCount; position++) {
		ASSERT_EQ(std::string(group.LayerByDepth(position)->Name()),
		    "u" + std::to_string(expected[size_t(position)]))
		    << position;
	}
}

TEST(GroupLayerOrderScaleTest, ACopyOfABigGroupKeepsItsChildrenAndDrawingOrder)
{
	// Layer order backwards; then a depth sort whose depths repeat in runs, so that equal depths
	// keep the child-list order.
	constexpr int32_t kCount = 3000;
	for (const bool depthSorted : {false, true}) {
		SCOPED_TRACE(depthSorted ? "depth sorted" : "layer order");
		GroupLayer group;
		std::string order;
		for (int32_t i = 0; i < kCount; i++) {
			const std::string uuid = "u" + std::to_string(i);
			auto child = Child(uuid.c_str(), uuid.c_str());
			child->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, float(i % 7) * 0.1f));
			group.AddLayer(std::move(child), false);
			order = uuid + "|" + order;
		}
		group.EnableLayerOrdering(true);
		group.GetLayerOrdering()->SetValue(0, order.c_str());
		group.GetLayerOrdering()->SetValue(12, "u1|u0|");
		group.SetDepthSorted(depthSorted);
		group.FullDepthSort(nullptr);

		std::unique_ptr<KovoLayer> copy = group.Clone();
		auto& copied = static_cast<GroupLayer&>(*copy);
		ASSERT_EQ(copied.CountLayers(), kCount);
		ASSERT_EQ(copied.CountLayersByDepth(), kCount);
		ASSERT_EQ(copied.GetLayerOrdering()->CountKeys(), 2);
		EXPECT_EQ(std::string(copied.GetLayerOrdering()->GetValue(0)), order);
		EXPECT_STREQ(copied.GetLayerOrdering()->GetValue(12), "u1|u0|");
		for (int32_t i = 0; i < kCount; i++) {
			ASSERT_NE(copied.Layer(i), group.Layer(i));
			ASSERT_EQ(copied.Layer(i)->Parent(), &copied);
			ASSERT_STREQ(copied.Layer(i)->UUID(), group.Layer(i)->UUID()) << i;
			ASSERT_STREQ(copied.LayerByDepth(i)->UUID(), group.LayerByDepth(i)->UUID()) << i;
		}
		// Backwards by the order; by depth, runs of equal depth in child-list order.
		EXPECT_STREQ(copied.LayerByDepth(0)->UUID(), depthSorted ? "u0" : "u2999");
		EXPECT_STREQ(copied.LayerByDepth(1)->UUID(), depthSorted ? "u7" : "u2998");
	}
}
