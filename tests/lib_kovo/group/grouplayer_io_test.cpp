#include "lib_kovo/group/grouplayer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

std::unique_ptr<GroupLayer> IoGroup(const char* name, const char* uuid)
{
	auto group = std::make_unique<GroupLayer>();
	group->SetName(name);
	group->SetUUID(uuid);
	return group;
}

// root: a, inner (deep1, deep2 (leaf)), b; layer order, physics, gravity and camera keys set.
std::unique_ptr<GroupLayer> SampleTree()
{
	auto root = IoGroup("root", "root");
	root->Expand(true);
	root->SetDistanceSorted(true);
	root->SetPhysicsGravity(VD_Vector2(0.5f, -3.25f));
	root->UseBakedPhysics(true);
	root->fPhysicsSwitch.SetValue(12, true);
	root->fCameraZoom.SetValue(20, 4.0f);
	root->AddLayer(IoGroup("a", "ua"), true);
	auto inner = IoGroup("inner", "uinner");
	inner->AddLayer(IoGroup("deep1", "ud1"), true);
	auto deep2 = IoGroup("deep2", "ud2");
	deep2->AddLayer(IoGroup("leaf", "uleaf"), true);
	inner->AddLayer(std::move(deep2), true);
	inner->SetGroupMask(GROUP_MASK_HIDE_ALL);
	root->AddLayer(std::move(inner), true);
	root->AddLayer(IoGroup("b", "ub"), true);
	root->EnableLayerOrdering(true);
	root->GetLayerOrdering()->SetValue(0, "ub|ua|uinner|");
	root->GetLayerOrdering()->SetValue(15, "ua|ub|uinner|");
	return root;
}

// Reads the members of one JSON object into an existing group's class part.
void ReadMembers(GroupLayer& group, const std::string& text)
{
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
	EXPECT_TRUE(group.ReadJSON(reader));
}

} // namespace

TEST(GroupLayerJsonTest, NestedTreeRoundTripsByteIdentical)
{
	std::unique_ptr<GroupLayer> root = SampleTree();
	const std::string first = JsonOf(*root);
	std::unique_ptr<KovoLayer> read = LayerFromJson(first);
	ASSERT_NE(read, nullptr) << first;
	ASSERT_STREQ(read->ClassName(), "GroupLayer");
	auto* copy = static_cast<GroupLayer*>(read.get());
	EXPECT_EQ(JsonOf(*copy), first);

	ASSERT_EQ(copy->CountLayers(), 3);
	EXPECT_TRUE(copy->IsExpanded());
	EXPECT_TRUE(copy->IsDistanceSorted());
	EXPECT_TRUE(copy->UsingBakedPhysics());
	EXPECT_FLOAT_EQ(copy->PhysicsGravity().y, -3.25f);
	EXPECT_TRUE(copy->fPhysicsSwitch.GetValue(12));
	EXPECT_FLOAT_EQ(copy->fCameraZoom.GetValue(20), 4.0f);
	EXPECT_TRUE(copy->IsLayerOrderingEnabled());
	EXPECT_FALSE(copy->IsLoading());
	auto* inner = static_cast<GroupLayer*>(copy->LayerByName("inner"));
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->Parent(), copy);
	EXPECT_EQ(inner->GetGroupMask(), GROUP_MASK_HIDE_ALL);
	KovoLayer* leaf = copy->FindLayerByUUID("uleaf", true);
	ASSERT_NE(leaf, nullptr);
	EXPECT_STREQ(leaf->Name(), "leaf");
	// The layer order follows the uuids read, not the child list.
	EXPECT_STREQ(copy->LayerByDepth(0)->Name(), "b");
	EXPECT_EQ(copy->CountLayersByDepth(), 3);
}

TEST(GroupLayerJsonTest, MembersWrittenOnlyWhenNeeded)
{
	GroupLayer group;
	std::string text = JsonOf(group);
	EXPECT_EQ(text.rfind("{\"type\":\"GroupLayer\",\"expanded\":false,\"group_mask\":0,", 0), 0u)
	    << text;
	EXPECT_TRUE(Has(text, "\"layers\":[]")) << text;
	EXPECT_FALSE(Has(text, "animated_layer_order"));
	EXPECT_FALSE(Has(text, "camera_track"));
	EXPECT_TRUE(Has(text, "\"gravity\":{\"x\":0.0,\"y\":-10.0}")) << text;
	EXPECT_TRUE(Has(text, "\"modification_date\":0"));

	// One more key on one camera channel brings all three.
	group.fCameraRoll.SetValue(8, 1.0f);
	group.EnableLayerOrdering(true);
	text = JsonOf(group);
	EXPECT_TRUE(Has(text, "\"camera_track\":"));
	EXPECT_TRUE(Has(text, "\"camera_zoom\":"));
	EXPECT_TRUE(Has(text, "\"camera_roll\":"));
	EXPECT_TRUE(Has(text, "\"animated_layer_order\":true"));

	// A bone layer keeps its class through the group's writer.
	BoneLayer bones;
	EXPECT_EQ(JsonOf(bones).rfind("{\"type\":\"BoneLayer\"", 0), 0u);
}

TEST(GroupLayerJsonTest, ReadingKeepsWhatIsAbsent)
{
	GroupLayer group;
	group.SetGroupMask(2);
	group.SetPhysicsGravity(VD_Vector2(1.0f, 2.0f));
	group.AddLayer(std::make_unique<GroupLayer>(), true);
	// A gravity without y is not taken; two layer-order keys switch ordering on.
	ReadMembers(group,
	    "{\"expanded\":true,\"gravity\":{\"x\":5.0},\"modification_date\":4000000000,"
	    "\"layer_ordering\":{\"type\":\"String\",\"when\":[0,5],\"val\":[\"a|\",\"b|\"],"
	    "\"interp\":[{\"mode\":0},{\"mode\":0}]}}");
	EXPECT_TRUE(group.IsExpanded());
	EXPECT_EQ(group.GetGroupMask(), 2);
	EXPECT_FLOAT_EQ(group.PhysicsGravity().x, 1.0f);
	EXPECT_FLOAT_EQ(group.PhysicsGravity().y, 2.0f);
	EXPECT_TRUE(group.IsLayerOrderingEnabled());
	EXPECT_EQ(group.GetLayerOrdering()->CountKeys(), 2);
	// Without "layers" the group has no children afterwards.
	EXPECT_EQ(group.CountLayers(), 0);
	EXPECT_TRUE(Has(JsonOf(group), "\"modification_date\":4000000000"));
}

TEST(GroupLayerJsonTest, UnknownAndUntypedElementsAreSkipped)
{
	GroupLayer group;
	ReadMembers(group,
	    "{\"layers\":[{\"name\":\"untyped\"},{\"type\":\"NoSuchLayer\"},"
	    "{\"type\":\"GroupLayer\",\"name\":\"kept\",\"uuid\":\"k\",\"layers\":[]}]}");
	ASSERT_EQ(group.CountLayers(), 1);
	EXPECT_STREQ(group.Layer(0)->Name(), "kept");
	EXPECT_EQ(group.Layer(0)->Parent(), &group);
	EXPECT_EQ(group.LayerByDepth(0), group.Layer(0));
}

TEST(GroupLayerJsonTest, WrongKindRaisesAndClearsLoading)
{
	GroupLayer group;
	const std::string text = "{\"expanded\":3}";
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
	EXPECT_THROW(group.ReadJSON(reader), KovoDocReader::TypeMismatch);
	EXPECT_FALSE(group.IsLoading());
}

TEST(GroupLayerJsonTest, SnapshotWithoutChildrenKeepsThem)
{
	std::unique_ptr<GroupLayer> root = SampleTree();
	root->SetChildrenNotWritten(true);
	const std::string snapshot = JsonOf(*root);
	EXPECT_FALSE(Has(snapshot, "\"layers\""));

	root->SetDistanceSorted(false);
	ReadMembers(*root, snapshot);
	EXPECT_EQ(root->CountLayers(), 3);
	EXPECT_TRUE(root->IsDistanceSorted());
	EXPECT_EQ(root->CountLayersByDepth(), 3);
	root->SetChildrenNotWritten(false);
}

TEST(GroupLayerLegacyTest, EmptyGroupBlock)
{
	GroupLayer group;
	const std::string text = LegacyOf(group);
	// The common lines come first, then the group's own.
	EXPECT_EQ(text.rfind("{\n\t### generic layer values\n", 0), 0u) << text;
	EXPECT_TRUE(Has(text,
	    "\n\n\t### group layer values\n\texpanded false\n\tgroup_mask 0\n"
	    "\tdepth_sort false\n\tdistance_sort false\n\tlayer_ordering\n"))
	    << text;
	EXPECT_TRUE(Has(text, "\tenable_physics \n"));
	EXPECT_TRUE(Has(text, "\tgravity 0 -10\n\tuse_baked_physics false\n\n\t### sub-layers\n}\n"))
	    << text;
	EXPECT_FALSE(Has(text, "animated_layer_order"));
	EXPECT_FALSE(Has(text, "### Brvx camera movement"));

	group.fCameraTrack.SetValue(3, VD_Vector3(1.0f, 0.0f, 2.0f));
	group.EnableLayerOrdering(true);
	const std::string animated = LegacyOf(group);
	EXPECT_TRUE(Has(animated, "\tanimated_layer_order true\n"));
	EXPECT_TRUE(Has(animated, "\n\t### Brvx camera movement\n\tcamera_track\n"));
	EXPECT_TRUE(Has(animated, "\tcamera_zoom\n"));
	EXPECT_TRUE(Has(animated, "\tcamera_roll\n"));

	group.SetChildrenNotWritten(true);
	EXPECT_FALSE(Has(LegacyOf(group), "### sub-layers"));
}

TEST(GroupLayerLegacyTest, NestedTreeRoundTripsByteIdentical)
{
	std::unique_ptr<GroupLayer> root = SampleTree();
	const std::string first = LegacyOf(*root);
	EXPECT_TRUE(Has(first, "\n\t\t### sub-layers\n\t\tlayer_type 3\n\t\t{\n")) << first;

	GroupLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, first, error)) << error;
	EXPECT_EQ(LegacyOf(copy), first);
	EXPECT_FALSE(copy.IsLoading());
	ASSERT_EQ(copy.CountLayers(), 3);
	auto* inner = static_cast<GroupLayer*>(copy.Layer(1));
	ASSERT_EQ(inner->CountLayers(), 2);
	EXPECT_EQ(static_cast<GroupLayer*>(inner->Layer(1))->CountLayers(), 1);
	EXPECT_EQ(inner->Layer(1)->Parent(), inner);
	EXPECT_TRUE(copy.IsLayerOrderingEnabled());
	EXPECT_STREQ(copy.GetLayerOrdering()->GetValue(15), "ua|ub|uinner|");
	EXPECT_FLOAT_EQ(copy.PhysicsGravity().x, 0.5f);
	EXPECT_TRUE(copy.fPhysicsSwitch.GetValue(12));
	EXPECT_EQ(copy.fCameraZoom.CountKeys(), 2);
}

TEST(GroupLayerLegacyTest, OldVersionsStoreChildIndices)
{
	std::unique_ptr<GroupLayer> root = SampleTree();
	// A nested uuid cannot be turned back from an index; memory must stay as it was anyway.
	root->GetLayerOrdering()->SetValue(30, "ud1|ub|");
	const std::string text = LegacyOf(*root, 46);
	EXPECT_TRUE(Has(text, "\"2|0|1|\"")) << text;
	EXPECT_TRUE(Has(text, "\"-1|2|\"")) << text;
	EXPECT_FALSE(Has(text, "ub|ua|"));
	EXPECT_STREQ(root->GetLayerOrdering()->GetValue(0), "ub|ua|uinner|");
	EXPECT_STREQ(root->GetLayerOrdering()->GetValue(30), "ud1|ub|");

	// Read back at the same version the indices become the children's uuids.
	GroupLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, text, error, 46)) << error;
	const std::string uuidA = copy.Layer(0)->UUID();
	const std::string uuidB = copy.Layer(2)->UUID();
	const std::string uuidInner = copy.Layer(1)->UUID();
	EXPECT_EQ(copy.GetLayerOrdering()->GetValue(0), uuidB + "|" + uuidA + "|" + uuidInner + "|");
	EXPECT_EQ(copy.GetLayerOrdering()->GetValue(30), uuidB + "|");
	EXPECT_STREQ(copy.LayerByDepth(0)->UUID(), uuidB.c_str());
}

TEST(GroupLayerLegacyTest, OldPlainPhysicsSwitch)
{
	GroupLayer group;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(group, "{\n\tenable_physics true\n}\n", error, 22)) << error;
	ASSERT_EQ(group.fPhysicsSwitch.CountKeys(), 1);
	EXPECT_EQ(group.fPhysicsSwitch.GetKeyWhen(0), 0);
	EXPECT_TRUE(group.fPhysicsSwitch.GetValue(0));
}

TEST(GroupLayerLegacyTest, OldGroupMaskReachesTheBottomLayer)
{
	const std::string text
	    = "{\n\tgroup_mask 1\n\tlayer_type 3\n\t{\n\t}\n\tlayer_type 3\n\t{\n\t}\n}\n";
	for (int32_t version : {31, 32}) {
		GroupLayer group;
		std::string error;
		ASSERT_TRUE(ReadLegacyText(group, text, error, version)) << error;
		ASSERT_EQ(group.CountLayers(), 2);
		EXPECT_EQ(group.GetGroupMask(), GROUP_MASK_SHOW_ALL);
		EXPECT_EQ(
		    group.LayerByDepth(0)->MaskingMode(), version < 32 ? MM_SUB_MASK_INVIS : MM_MASKED)
		    << version;
	}
}

TEST(GroupLayerLegacyTest, OtherKindsKeepTheirPlace)
{
	GroupLayer group;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(group,
	    "{\n\tlayer_type 99\n\t{\n\t\tname \"vec\"\n\t}\n\tlayer_type 3\n\t{\n\t}\n}\n", error))
	    << error;
	ASSERT_EQ(group.CountLayers(), 2);
	EXPECT_EQ(group.Layer(0)->LayerType(), LT_VECTOR);
	EXPECT_STREQ(group.Layer(0)->Name(), "vec");
	EXPECT_EQ(group.Layer(1)->LayerType(), LT_GROUP);

	// Written again, the vector layer keeps its type and common lines and reads back the same.
	const std::string written = LegacyOf(group);
	EXPECT_TRUE(Has(written, "\tlayer_type 1\n\t{\n\t\t### generic layer values\n")) << written;
	GroupLayer again;
	ASSERT_TRUE(ReadLegacyText(again, written, error)) << error;
	EXPECT_EQ(LegacyOf(again), written);
}

TEST(GroupLayerLegacyTest, FailuresReportTheirLine)
{
	struct Case {
		const char* text;
		const char* error;
	};
	const Case cases[] = {
	    {"{\n\texpanded maybe\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/grouplayer, line 222."},
	    {"{\n\tgroup_mask x\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/grouplayer, line 223."},
	    {"{\n\n\tgravity 1\n}\n",
	        "Read error at line 4. In code file Shared/LibKovo/lib_kovo/grouplayer, line 244."},
	    {"{\n\tlayer_type x\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/grouplayer, line 253."},
	    {"{\n\texpanded true\n",
	        "Read error at line 3. In code file "
	        "Shared/LibKovo/lib_kovo/grouplayer, line 210."},
	    {"{\n\tdepth_sort true\n\tsparkle 3\n}\n", "Unknown keyword: sparkle at line 3"},
	    // A nested block's own error wins.
	    {"{\n\tlayer_type 3\n\t{\n\t\tglitter\n\t}\n}\n", "Unknown keyword: glitter at line 4"},
	};
	for (const Case& c : cases) {
		GroupLayer group;
		std::string error;
		EXPECT_FALSE(ReadLegacyText(group, c.text, error)) << c.text;
		EXPECT_EQ(error, c.error) << c.text;
		EXPECT_FALSE(group.IsLoading());
	}
}

TEST(GroupLayerLegacyTest, ChildrenReadBeforeAFailureStay)
{
	GroupLayer group;
	std::string error;
	EXPECT_FALSE(ReadLegacyText(
	    group, "{\n\tlayer_type 3\n\t{\n\t}\n\tlayer_type 4\n\t{\n\t\tbad\n\t}\n}\n", error));
	ASSERT_EQ(group.CountLayers(), 1);
	EXPECT_EQ(group.Layer(0)->Parent(), &group);
	EXPECT_EQ(group.CountLayersByDepth(), 1);
}

TEST(GroupLayerReadFrameTest, EveryNestedLayerTakesTheReadingGroupsFrame)
{
	// Children are given their frame once, when the outermost read ends, down the whole tree;
	// the drawing order of each level is built once its children are in.
	std::unique_ptr<GroupLayer> root = SampleTree();
	const std::string json = JsonOf(*root);
	const std::string legacy = LegacyOf(*root);
	for (const bool fromJson : {true, false}) {
		SCOPED_TRACE(fromJson ? "JSON" : "older text");
		GroupLayer copy;
		copy.SetCurFrame(7, false, false);
		if (fromJson) {
			ReadMembers(copy, json);
		} else {
			std::string error;
			ASSERT_TRUE(ReadLegacyText(copy, legacy, error)) << error;
		}
		ASSERT_EQ(copy.CountLayers(), 3);
		auto* inner = static_cast<GroupLayer*>(copy.Layer(1));
		ASSERT_EQ(inner->CountLayers(), 2);
		auto* deep2 = static_cast<GroupLayer*>(inner->Layer(1));
		ASSERT_EQ(deep2->CountLayers(), 1);
		const KovoLayer* nested[] = {copy.Layer(0), inner, inner->Layer(0), deep2, deep2->Layer(0)};
		for (const KovoLayer* layer : nested)
			EXPECT_EQ(layer->CurFrame(), 7) << layer->Name();
		EXPECT_EQ(copy.CountLayersByDepth(), 3);
		EXPECT_EQ(inner->CountLayersByDepth(), 2);
		EXPECT_EQ(deep2->CountLayersByDepth(), 1);
		EXPECT_STREQ(copy.LayerByDepth(0)->Name(), "b");
		EXPECT_STREQ(copy.LayerByDepth(1)->Name(), "a");
		EXPECT_STREQ(copy.LayerByDepth(2)->Name(), "inner");
		EXPECT_FALSE(copy.IsLoading());
		EXPECT_FALSE(inner->IsLoading());
	}
}

TEST(GroupLayerReadFrameTest, ManyChildrenReadFromOlderTextKeepTheirOrder)
{
	constexpr int32_t kCount = 2000;
	GroupLayer group;
	for (int32_t i = 0; i < kCount; i++) {
		const std::string uuid = "m" + std::to_string(i);
		group.AddLayer(IoGroup(uuid.c_str(), uuid.c_str()), true);
	}
	GroupLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, LegacyOf(group), error)) << error;
	ASSERT_EQ(copy.CountLayers(), kCount);
	ASSERT_EQ(copy.CountLayersByDepth(), kCount);
	for (int32_t i = 0; i < kCount; i++) {
		ASSERT_EQ(std::string(copy.Layer(i)->Name()), "m" + std::to_string(i));
		ASSERT_EQ(copy.LayerByDepth(i), copy.Layer(i));
	}
}
