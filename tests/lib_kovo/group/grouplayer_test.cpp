#include "lib_kovo/group/grouplayer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/anim_test_support.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

// A plain layer that counts its deletions.
class CountedLayer : public KovoLayer {
public:
	explicit CountedLayer(int32_t* deletions)
	    : fDeletions(deletions)
	{
	}
	~CountedLayer() override { (*fDeletions)++; }

private:
	int32_t* fDeletions;
};

std::unique_ptr<KovoLayer> Named(const char* name, const char* uuid = nullptr)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName(name);
	if (uuid != nullptr)
		layer->SetUUID(uuid);
	return layer;
}

std::unique_ptr<GroupLayer> NamedGroup(const char* name, const char* uuid = nullptr)
{
	auto group = std::make_unique<GroupLayer>();
	group->SetName(name);
	if (uuid != nullptr)
		group->SetUUID(uuid);
	return group;
}

// The children's names, bottom first.
std::string ChildNames(const GroupLayer& group)
{
	std::string names;
	for (int32_t i = 0; i < group.CountLayers(); i++)
		names += std::string(group.Layer(i)->Name()) + " ";
	return names;
}

std::string DrawingNames(const GroupLayer& group)
{
	std::string names;
	for (int32_t i = 0; i < group.CountLayersByDepth(); i++)
		names += std::string(group.LayerByDepth(i)->Name()) + " ";
	return names;
}

} // namespace

TEST(GroupLayerTest, NewGroupStartsEmpty)
{
	GroupLayer group;
	EXPECT_EQ(group.LayerType(), LT_GROUP);
	EXPECT_STREQ(group.ClassName(), "GroupLayer");
	EXPECT_TRUE(group.IsKindOf("GroupLayer"));
	EXPECT_TRUE(group.IsKindOf("KovoLayer"));
	EXPECT_FALSE(group.IsKindOf("BoneLayer"));
	EXPECT_EQ(group.CountLayers(), 0);
	EXPECT_EQ(group.CountLayersByDepth(), 0);
	EXPECT_FLOAT_EQ(group.PhysicsGravity().x, 0.0f);
	EXPECT_FLOAT_EQ(group.PhysicsGravity().y, -10.0f);
	EXPECT_FALSE(group.IsPhysicsEnabled(0));
	EXPECT_FALSE(group.IsPhysicsEnabled(50));
	EXPECT_FALSE(group.IsPhysicsEnabled(-1));
	AnimString* order = group.GetLayerOrdering();
	ASSERT_EQ(order->CountKeys(), 1);
	EXPECT_STREQ(order->GetValueByID(0), "");
	EXPECT_FLOAT_EQ(group.fCameraTrack.GetValue(0).z, 3.7320509f);
	EXPECT_FLOAT_EQ(group.fCameraZoom.GetValue(0), 2.0f);
	EXPECT_FALSE(group.IsLayerOrdered());
}

TEST(GroupLayerTest, IndexOutsideTheListsIsReported)
{
	GroupLayer group;
	group.AddLayer(Named("a"), true);
	ConsoleCapture console;
	EXPECT_EQ(group.Layer(-1), nullptr);
	EXPECT_EQ(group.Layer(1), nullptr);
	EXPECT_EQ(group.LayerByDepth(1), nullptr);
	const std::vector<std::string> expected = {"GroupLayer:Layer - out of range",
	    "GroupLayer:Layer - out of range", "GroupLayer:LayerByDepth - out of range"};
	EXPECT_EQ(console.Lines(), expected);
	console.Clear();
	EXPECT_NE(group.Layer(0), nullptr);
	EXPECT_NE(group.LayerByDepth(0), nullptr);
	EXPECT_TRUE(console.Lines().empty());
}

TEST(GroupLayerTest, AddGivesDocumentParentAndFrame)
{
	KovoDoc document;
	auto owned = NamedGroup("top");
	GroupLayer* group = owned.get();
	document.AddLayer(std::move(owned));
	group->SetCurFrame(7, false, false);

	auto child = Named("child");
	KovoLayer* added = child.get();
	EXPECT_TRUE(group->AddLayer(std::move(child), false));
	EXPECT_EQ(added->Parent(), group);
	EXPECT_EQ(added->Document(), &document);
	EXPECT_EQ(added->CurFrame(), 7);
	// Without a re-sort the drawing order does not hold the new child yet.
	EXPECT_EQ(group->CountLayersByDepth(), 0);
	group->FullDepthSort(nullptr);
	EXPECT_EQ(group->LayerByDepth(0), added);

	// With a timing offset the child shows the same document frame as the group.
	group->SetTimingOffset(3);
	ASSERT_EQ(group->CurFrame(), 10);
	auto late = Named("late");
	KovoLayer* lateAdded = late.get();
	group->AddLayer(std::move(late), true);
	EXPECT_EQ(lateAdded->CurFrame(), 10);
}

TEST(GroupLayerTest, InsertPlacesByNeighbour)
{
	struct Case {
		const char* neighbour;
		bool after;
		const char* expected;
	};
	const Case cases[] = {
	    {"b", false, "a n b c "},
	    {"b", true, "a b n c "},
	    {"c", true, "a b c n "},
	    {"a", false, "n a b c "},
	    // A neighbour that is not a child: the front with after, the end without.
	    {"stranger", true, "n a b c "},
	    {"stranger", false, "a b c n "},
	    {nullptr, true, "n a b c "},
	    {nullptr, false, "a b c n "},
	};
	for (const Case& c : cases) {
		GroupLayer group;
		for (const char* name : {"a", "b", "c"})
			group.AddLayer(Named(name), true);
		auto stranger = Named("stranger");
		KovoLayer* neighbour = nullptr;
		if (c.neighbour != nullptr)
			neighbour = std::strcmp(c.neighbour, "stranger") == 0 ? stranger.get()
			                                                      : group.LayerByName(c.neighbour);
		auto inserted = Named("n");
		KovoLayer* n = inserted.get();
		group.InsertLayer(std::move(inserted), neighbour, c.after, true);
		EXPECT_EQ(ChildNames(group), c.expected) << (c.neighbour ? c.neighbour : "null");
		EXPECT_EQ(n->Parent(), &group);
		EXPECT_EQ(group.CountLayersByDepth(), 4);
	}
}

TEST(GroupLayerTest, RemovedChildLeavesBothLists)
{
	GroupLayer group;
	for (const char* name : {"a", "b", "c"})
		group.AddLayer(Named(name), true);
	KovoLayer* b = group.LayerByName("b");

	// Without a re-sort the drawing order still loses the removed child.
	std::unique_ptr<KovoLayer> removed = group.RemoveLayer(b, false);
	ASSERT_EQ(removed.get(), b);
	EXPECT_EQ(b->Parent(), nullptr);
	EXPECT_EQ(ChildNames(group), "a c ");
	EXPECT_EQ(DrawingNames(group), "a c ");
	removed.reset();
	EXPECT_FALSE(group.IsLayerValid(b));

	// A layer of another group is neither taken nor detached.
	GroupLayer other;
	other.AddLayer(Named("x"), true);
	KovoLayer* x = other.Layer(0);
	EXPECT_EQ(group.RemoveLayer(x, true), nullptr);
	EXPECT_EQ(x->Parent(), &other);
	EXPECT_EQ(ChildNames(group), "a c ");
	EXPECT_EQ(group.RemoveLayer(nullptr, true), nullptr);
}

TEST(GroupLayerTest, LookupsByNameUuidAndIndex)
{
	GroupLayer group;
	group.AddLayer(Named("twin", "u0"), true);
	auto inner = NamedGroup("inner", "g1");
	inner->AddLayer(Named("deep", "same"), true);
	group.AddLayer(std::move(inner), true);
	auto later = NamedGroup("later", "g2");
	later->AddLayer(Named("deep2", "same"), true);
	group.AddLayer(std::move(later), true);
	group.AddLayer(Named("twin", "u3"), true);
	group.AddLayer(Named("", "u4"), true);

	// The lower child index wins; nested layers are never found by name.
	EXPECT_STREQ(group.LayerByName("twin")->UUID(), "u0");
	EXPECT_EQ(group.LayerByName("deep"), nullptr);
	EXPECT_STREQ(group.LayerByName(nullptr)->UUID(), "u4");
	EXPECT_EQ(group.LayerByName("Twin"), nullptr);

	// Depth first: the first group's grandchild comes before the later one's.
	KovoLayer* found = group.FindLayerByUUID("same", true);
	ASSERT_NE(found, nullptr);
	EXPECT_STREQ(found->Name(), "deep");
	EXPECT_EQ(group.FindLayerByUUID("same", false), nullptr);
	EXPECT_STREQ(group.FindLayerByUUID("g2", false)->Name(), "later");
	EXPECT_EQ(group.FindLayerByUUID(nullptr, true), nullptr);

	EXPECT_EQ(group.IndexOfLayer(group.LayerByName("later")), 2);
	EXPECT_EQ(group.IndexOfLayer(found), -1);
	EXPECT_TRUE(group.IsLayerValid(found));
	EXPECT_TRUE(group.IsLayerValid("same"));
	EXPECT_FALSE(group.IsLayerValid("nothing"));
	EXPECT_TRUE(group.IsMyChild(found));
	EXPECT_FALSE(group.IsMyChild(&group));
}

TEST(GroupLayerTest, AbsoluteNumberingWalksDepthFirst)
{
	GroupLayer root;
	root.AddLayer(Named("a"), true);
	auto inner = NamedGroup("g");
	inner->AddLayer(Named("g0"), true);
	inner->AddLayer(Named("g1"), true);
	root.AddLayer(std::move(inner), true);
	root.AddLayer(Named("b"), true);

	const char* expected[] = {"a", "g", "g0", "g1", "b"};
	VD_ArrayList all;
	root.CollectLayers(all);
	ASSERT_EQ(all.Count(), 5);
	for (int32_t id = 0; id < 5; id++) {
		int32_t counter = -1;
		KovoLayer* layer = root.LayerByAbsoluteID(id, counter);
		ASSERT_NE(layer, nullptr) << id;
		EXPECT_STREQ(layer->Name(), expected[id]);
		EXPECT_EQ(static_cast<KovoLayer*>(all.ItemAt(id)), layer);
		counter = -1;
		EXPECT_EQ(root.LayerAbsoluteID(layer, counter), id);
	}
	int32_t counter = -1;
	EXPECT_EQ(root.LayerByAbsoluteID(5, counter), nullptr);
	counter = -1;
	EXPECT_EQ(root.LayerAbsoluteID(&root, counter), -1);
}

TEST(GroupLayerTest, GroupMaskSetsTheBottomLayer)
{
	struct Case {
		int32_t mode;
		int32_t masking;
	};
	const Case cases[] = {{GROUP_MASK_SHOW_ALL, MM_SUB_MASK_INVIS},
	    {GROUP_MASK_HIDE_ALL, MM_ADD_MASK}, {GROUP_MASK_NONE, MM_MASKED}, {7, MM_NOTMASKED}};
	for (const Case& c : cases) {
		GroupLayer group;
		group.AddLayer(Named("bottom"), true);
		group.AddLayer(Named("top"), true);
		group.LayerByName("bottom")->SetMaskingMode(MM_NOTMASKED);
		group.LayerByName("top")->SetMaskingMode(MM_NOTMASKED);
		group.SetGroupMask(c.mode);
		EXPECT_EQ(group.GetGroupMask(), c.mode);
		EXPECT_EQ(group.LayerByName("bottom")->MaskingMode(), c.masking) << c.mode;
		EXPECT_EQ(group.LayerByName("top")->MaskingMode(), MM_NOTMASKED);
	}
	GroupLayer empty;
	empty.SetGroupMask(GROUP_MASK_SHOW_ALL);
	EXPECT_EQ(empty.GetGroupMask(), GROUP_MASK_SHOW_ALL);
}

TEST(GroupLayerTest, TreeWideTagsCommentsAndUuids)
{
	GroupLayer root;
	root.SetUserTags("r1,r2");
	root.AddLayer(Named("a", "dup"), true);
	auto bones = std::make_unique<BoneLayer>();
	bones->SetUUID("bones");
	bones->SetUserTags("b");
	bones->SetUserComments("note");
	auto inside = Named("inside", "dup");
	inside->SetUserTags("i1,i2");
	inside->SetUserComments("hello");
	KovoLayer* insidePtr = inside.get();
	bones->AddLayer(std::move(inside), true);
	KovoLayer* bonesPtr = bones.get();
	root.AddLayer(std::move(bones), true);
	root.LayerByName("a")->SetUserTags("t");

	VD_StringList tags;
	root.CollectUserTags(tags);
	// The group's own first, then the children from the last one.
	const std::vector<std::string> expected = {"r1", "r2", "b", "i1", "i2", "t"};
	ASSERT_EQ(tags.Count(), static_cast<int32_t>(expected.size()));
	for (int32_t i = 0; i < tags.Count(); i++)
		EXPECT_EQ(tags.StringAt(i), expected[i]);

	// The last child is visited first, so the nested "dup" is kept and "a" renewed.
	VD_StringList uuids;
	uuids.Append("bones");
	root.MakeUUIDsUnique(uuids);
	EXPECT_STRNE(root.LayerByName("a")->UUID(), "dup");
	EXPECT_EQ(std::strlen(root.LayerByName("a")->UUID()), 36u);
	EXPECT_STREQ(insidePtr->UUID(), "dup");
	EXPECT_NE(bonesPtr->UUID(), nullptr);
	EXPECT_STRNE(bonesPtr->UUID(), "bones");
	EXPECT_TRUE(uuids.Contains("dup"));
	EXPECT_FALSE(uuids.Contains(root.LayerByName("a")->UUID()));

	root.StripUserTags();
	root.StripUserComments();
	EXPECT_STREQ(root.UserTags(), "");
	EXPECT_STREQ(bonesPtr->UserTags(), "");
	EXPECT_STREQ(insidePtr->UserTags(), "");
	EXPECT_STREQ(bonesPtr->UserComments(), "");
	EXPECT_STREQ(insidePtr->UserComments(), "");
}

TEST(GroupLayerTest, DeletingDeletesEveryNestedLayerOnce)
{
	int32_t deletions = 0;
	{
		auto root = std::make_unique<GroupLayer>();
		root->AddLayer(std::make_unique<CountedLayer>(&deletions), true);
		auto inner = std::make_unique<SwitchLayer>();
		inner->AddLayer(std::make_unique<CountedLayer>(&deletions), true);
		inner->AddLayer(std::make_unique<CountedLayer>(&deletions), true);
		root->AddLayer(std::move(inner), true);
		std::unique_ptr<KovoLayer> out = root->RemoveLayer(root->Layer(0), false);
		EXPECT_EQ(deletions, 0);
		out.reset();
		EXPECT_EQ(deletions, 1);
	}
	EXPECT_EQ(deletions, 3);
}

TEST(GroupLayerTest, CloneCopiesTheSubtree)
{
	GroupLayer source;
	source.Expand(true);
	source.SetDistanceSorted(true);
	source.SetPhysicsGravity(VD_Vector2(1.0f, 2.0f));
	source.fPhysicsSwitch.SetValue(4, true);
	source.fCameraRoll.SetValue(9, 0.5f);
	source.AddLayer(Named("a", "ua"), true);
	auto inner = NamedGroup("g", "ug");
	inner->AddLayer(Named("deep", "ud"), true);
	source.AddLayer(std::move(inner), true);
	source.EnableLayerOrdering(true);
	source.GetLayerOrdering()->SetValue(0, "ug|ua|");
	source.GetLayerOrdering()->SetValue(10, "ua|ug|");
	source.FullDepthSort(nullptr);

	std::unique_ptr<KovoLayer> copy = source.Clone();
	auto* group = static_cast<GroupLayer*>(copy.get());
	EXPECT_STREQ(group->ClassName(), "GroupLayer");
	ASSERT_EQ(group->CountLayers(), 2);
	EXPECT_NE(group->Layer(0), source.Layer(0));
	EXPECT_EQ(group->Layer(0)->Parent(), group);
	auto* innerCopy = static_cast<GroupLayer*>(group->Layer(1));
	ASSERT_EQ(innerCopy->CountLayers(), 1);
	EXPECT_EQ(innerCopy->Layer(0)->Parent(), innerCopy);
	EXPECT_STREQ(innerCopy->Layer(0)->UUID(), "ud");
	EXPECT_TRUE(group->IsExpanded());
	EXPECT_TRUE(group->IsDistanceSorted());
	EXPECT_FLOAT_EQ(group->PhysicsGravity().y, 2.0f);
	EXPECT_TRUE(group->fPhysicsSwitch.GetValue(4));
	EXPECT_EQ(group->fCameraRoll.CountKeys(), 2);
	EXPECT_TRUE(group->IsLayerOrderingEnabled());
	ASSERT_EQ(group->GetLayerOrdering()->CountKeys(), 2);
	EXPECT_STREQ(group->GetLayerOrdering()->GetValue(0), "ug|ua|");
	EXPECT_STREQ(group->GetLayerOrdering()->GetValue(10), "ua|ug|");
	EXPECT_EQ(group->CountLayersByDepth(), 2);
	EXPECT_EQ(group->LayerByDepth(0), group->Layer(1));
}

TEST(GroupLayerTest, ChannelListAddsOrderAndPhysics)
{
	GroupLayer group;
	KovoLayer plain;
	ASSERT_EQ(group.CountChannels(), plain.CountChannels() + 2);
	EXPECT_EQ(group.CountChannels(), 34);

	KovoLayerChannel record;
	record.skipTexts = true;
	group.GetChannelInfo(2, record, false);
	EXPECT_EQ(record.channelID, 10114);
	EXPECT_TRUE(record.lastInGroup);
	EXPECT_FALSE(record.graphable);
	EXPECT_FALSE(record.switchedByBool);
	group.GetChannelInfo(3, record, false);
	EXPECT_EQ(record.channelID, 10115);
	EXPECT_TRUE(record.lastInGroup);
	EXPECT_TRUE(record.switchedByBool);
	EXPECT_TRUE(record.visibilityEntry);
	EXPECT_TRUE(record.graphable);

	EXPECT_EQ(group.Channel(2, 0, nullptr, false), group.GetLayerOrdering());
	EXPECT_EQ(group.Channel(3, 0, nullptr, false), &group.fPhysicsSwitch);
	EXPECT_EQ(group.Channel(1, 0, nullptr, false), &group.fTimelineMarkers);
	EXPECT_EQ(group.Channel(0, 0, nullptr, false), nullptr);
	for (int32_t index = 4; index < 34; index++) {
		KovoLayerChannel mine;
		KovoLayerChannel base;
		mine.skipTexts = base.skipTexts = true;
		mine.skipSubChannelTotal = base.skipSubChannelTotal = true;
		group.GetChannelInfo(index, mine, false);
		plain.GetChannelInfo(index - 2, base, false);
		EXPECT_EQ(mine.channelID, base.channelID) << index;
	}
	EXPECT_EQ(group.Channel(4, 0, nullptr, false), &group.fTranslation);

	// All Channels counts the two extra channels as well.
	KovoLayerChannel all;
	all.skipTexts = true;
	group.GetChannelInfo(29, all, false);
	KovoLayerChannel plainAll;
	plainAll.skipTexts = true;
	plain.GetChannelInfo(27, plainAll, false);
	EXPECT_EQ(all.channelID, 10026);
	EXPECT_EQ(all.subChannelCount, plainAll.subChannelCount + 2);
	bool sawOrder = false;
	for (int32_t sub = 0; sub < all.subChannelCount; sub++)
		sawOrder = sawOrder || group.Channel(29, sub, nullptr, false) == group.GetLayerOrdering();
	EXPECT_TRUE(sawOrder);
}

TEST(GroupLayerTest, DurationIsTheLongestChild)
{
	GroupLayer group;
	group.fTranslation.SetValue(5, VD_Vector3(1.0f, 0.0f, 0.0f));
	auto child = Named("child");
	child->fAlpha.SetValue(30, 0.5f);
	group.AddLayer(std::move(child), true);
	EXPECT_EQ(group.AnimDuration(), 30);
	group.fTranslation.SetValue(40, VD_Vector3(2.0f, 0.0f, 0.0f));
	EXPECT_EQ(group.AnimDuration(), 40);
}

TEST(GroupLayerTest, BoundsJoinTheChildrenInGroupSpace)
{
	GroupLayer group;
	VD_BBox box;
	group.Bounds(box);
	EXPECT_TRUE(box.IsEmpty());

	auto child = Named("moved");
	child->fTranslation.SetValue(0, VD_Vector3(2.0f, 0.0f, 0.0f));
	group.AddLayer(std::move(child), true);
	group.AddLayer(Named("still"), true);
	// The group's own transform stays out.
	group.fTranslation.SetValue(0, VD_Vector3(100.0f, 0.0f, 0.0f));
	group.Bounds(box);
	EXPECT_FALSE(box.IsEmpty());
	EXPECT_FLOAT_EQ(box.fMin.x, -0.5f);
	EXPECT_FLOAT_EQ(box.fMax.x, 2.5f);
	EXPECT_FLOAT_EQ(box.fMin.y, -0.5f);
	EXPECT_FLOAT_EQ(box.fMax.y, 0.5f);

	// An empty child group adds nothing.
	GroupLayer outer;
	outer.AddLayer(std::make_unique<GroupLayer>(), true);
	outer.Bounds(box);
	EXPECT_TRUE(box.IsEmpty());
}

TEST(GroupLayerTest, DescribeTreeListsEveryNestedLayerTopFirst)
{
	GroupLayer root;
	root.AddLayer(Named("bottom"), true);
	auto inner = NamedGroup("inner");
	inner->AddLayer(Named("deep"), true);
	root.AddLayer(std::move(inner), true);
	const std::string tree = root.DescribeTree().Buffer();
	const size_t inner0 = tree.find("inner");
	const size_t deep = tree.find("deep");
	const size_t bottom = tree.find("bottom");
	ASSERT_NE(inner0, std::string::npos);
	ASSERT_NE(deep, std::string::npos);
	ASSERT_NE(bottom, std::string::npos);
	EXPECT_LT(inner0, deep);
	EXPECT_LT(deep, bottom);
	int32_t lines = 0;
	for (char c : tree)
		lines += c == '\n' ? 1 : 0;
	EXPECT_EQ(lines, 3);
}

TEST(GroupLayerTest, FileQueriesCoverTheSubtree)
{
	GroupLayer root;
	root.SetName("root");
	root.SetHsvImage("/no/such/folder/own.png");
	auto inner = NamedGroup("inner");
	auto leaf = Named("leaf");
	leaf->SetHsvImage("/no/such/folder/leaf.png");
	inner->AddLayer(std::move(leaf), true);
	root.AddLayer(std::move(inner), true);
	root.AddLayer(Named("plain"), true);

	EXPECT_TRUE(root.HasMissingFiles());
	VD_StringList missing;
	root.ListMissingFiles(missing);
	// Children first, then the group's own.
	ASSERT_EQ(missing.Count(), 2);
	EXPECT_STREQ(missing.StringAt(0), "leaf.png");
	EXPECT_STREQ(missing.StringAt(1), "own.png");

	VD_StringList files;
	files.Append("/no/such/folder/leaf.png");
	root.ListFiles(files);
	ASSERT_EQ(files.Count(), 2);
	EXPECT_STREQ(files.StringAt(1), "/no/such/folder/own.png");

	EXPECT_TRUE(root.RefersToFile("leaf.png"));
	EXPECT_TRUE(root.RefersToFile("own.png"));
	EXPECT_FALSE(root.RefersToFile("other.png"));

	GroupLayer clean;
	clean.AddLayer(Named("plain"), true);
	EXPECT_FALSE(clean.HasMissingFiles());

	// Referenced documents: the group's own first, each path once, in-document references out.
	KovoLayerRef external;
	external.fDocPath.Set("/docs/other.kovo");
	external.fLayerUUID.Set("u1");
	root.SetLayerRefInfo(external);
	root.Layer(1)->SetLayerRefInfo(external);
	KovoLayerRef same;
	same.fSameDoc = true;
	same.fDocPath.Set("/docs/self.kovo");
	same.fLayerUUID.Set("u2");
	root.Layer(0)->SetLayerRefInfo(same);
	VD_StringList documents;
	root.ListReferencedDocuments(documents);
	ASSERT_EQ(documents.Count(), 1);
	EXPECT_STREQ(documents.StringAt(0), "/docs/other.kovo");
}

TEST(GroupLayerTest, LayerTreeNestsTheChildren)
{
	GroupLayer root;
	root.SetName("root");
	root.AddLayer(Named("child"), true);
	std::vector<std::unique_ptr<VD_Message>> tree;
	root.AddToLayerTree(tree);
	struct Node {
		const char* type;
		const char* layerType;
		const char* name;
	};
	const Node expected[]
	    = {{"LStart", "3", "root"}, {"LStart", "0", "root"}, {"LEnd", "0", "root"},
	        {"LStart", "0", "child"}, {"LEnd", "0", "child"}, {"LEnd", "3", "root"}};
	ASSERT_EQ(tree.size(), std::size(expected));
	for (size_t i = 0; i < tree.size(); i++) {
		const char* text = nullptr;
		ASSERT_TRUE(tree[i]->FindString("NodeType", text)) << i;
		EXPECT_STREQ(text, expected[i].type) << i;
		ASSERT_TRUE(tree[i]->FindString("LayerType", text)) << i;
		EXPECT_STREQ(text, expected[i].layerType) << i;
		ASSERT_TRUE(tree[i]->FindString("BranchName", text)) << i;
		EXPECT_STREQ(text, expected[i].name) << i;
	}
}
