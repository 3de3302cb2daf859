#include "lib_kovo/switch/switchlayer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

KovoLayer* AddChild(SwitchLayer& layer, const char* name, bool group = false)
{
	std::unique_ptr<KovoLayer> child;
	if (group)
		child = std::make_unique<GroupLayer>();
	else
		child = std::make_unique<MeshLayer>();
	child->SetName(name);
	KovoLayer* added = child.get();
	layer.AddLayer(std::move(child), true);
	return added;
}

// A switch with three vector children and keys at frames 0, 10 and 20.
std::unique_ptr<SwitchLayer> SampleSwitch()
{
	auto layer = std::make_unique<SwitchLayer>();
	layer->SetName("mouth");
	layer->SetUUID("umouth");
	AddChild(*layer, "A");
	AddChild(*layer, "B");
	AddChild(*layer, "C");
	layer->SwitchValues()->SetValue(0, "A");
	layer->SwitchValues()->SetValue(10, "B");
	layer->SwitchValues()->SetValue(20, "C");
	layer->SetCurFrame(0, false, false);
	return layer;
}

} // namespace

TEST(SwitchLayerTest, IdentityAndDefaults)
{
	SwitchLayer layer;
	EXPECT_STREQ(layer.ClassName(), "SwitchLayer");
	EXPECT_EQ(layer.LayerType(), LT_SWITCH);
	for (const char* name : {"SwitchLayer", "BoneLayer", "GroupLayer", "KovoLayer", "VD_Object"})
		EXPECT_TRUE(layer.IsKindOf(name)) << name;
	EXPECT_FALSE(layer.IsKindOf("MeshLayer"));
	EXPECT_FALSE(layer.InterpMode());
	EXPECT_FALSE(layer.IsFBFLayer());
	EXPECT_EQ(layer.PreviewAlignment(), 0);
	EXPECT_STREQ(layer.SourceFile(), "");
	ASSERT_EQ(layer.SwitchValues()->CountKeys(), 1);
	EXPECT_STREQ(layer.SwitchValues()->GetValue(0), "");
	EXPECT_EQ(layer.CountDrawPasses(), 1);
}

// The shown child, one table of cases.
TEST(SwitchLayerTest, ActiveChildFollowsTheKeys)
{
	SwitchLayer empty;
	EXPECT_EQ(empty.ActiveChildAt(0), nullptr);
	EXPECT_EQ(empty.NextChildAt(0), nullptr);
	VD_BBox box;
	empty.Bounds(box);
	EXPECT_TRUE(box.IsEmpty());

	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SwitchValues()->SetValue(30, "nobody");
	KovoLayer* duplicate = AddChild(*layer, "B");
	struct Case {
		int32_t frame;
		const char* name;
		int32_t index;
	};
	const Case cases[] = {{0, "A", 0}, {5, "A", 0}, {10, "B", 1}, {15, "B", 1}, {20, "C", 2},
	    {30, "B", 3}, {45, "B", 3}};
	for (const Case& c : cases) {
		KovoLayer* shown = layer->ActiveChildAt(c.frame);
		ASSERT_NE(shown, nullptr) << c.frame;
		EXPECT_EQ(shown, layer->Layer(c.index)) << c.frame;
	}
	// Duplicate names pick the first; an unknown name the last child.
	EXPECT_NE(layer->ActiveChildAt(12), duplicate);
	EXPECT_EQ(layer->ActiveChildAt(31), duplicate);
}

TEST(SwitchLayerTest, CachedChildIsForgottenAtAnotherFrame)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SetCurFrame(10, false, false);
	EXPECT_EQ(layer->ActiveChildAt(10), layer->Layer(1));
	// Another frame than the current one finds the child afresh.
	EXPECT_EQ(layer->ActiveChildAt(3), layer->Layer(0));
	EXPECT_EQ(layer->ActiveChildAt(10), layer->Layer(1));
	// A new value at the current frame is followed at once.
	layer->SetSwitchValue(10, "C");
	EXPECT_EQ(layer->ActiveChildAt(10), layer->Layer(2));
	EXPECT_STREQ(layer->GetValue(10), "C");
}

TEST(SwitchLayerTest, OnlyAFrameByFrameSwitchHandsItsShownChildToTheDrawingTools)
{
	KovoDoc document;
	std::unique_ptr<SwitchLayer> owned = SampleSwitch();
	SwitchLayer* layer = owned.get();
	(void)document.AddLayer(std::move(owned));
	document.SetCurrentLayer(layer);
	document.Refresh(12, false, false);
	EXPECT_EQ(document.GetDrawingLayer(), layer);
	layer->SetFBFLayer(true);
	EXPECT_EQ(document.GetDrawingLayer(), layer->Layer(1));
	document.Refresh(25, false, false);
	EXPECT_EQ(document.GetDrawingLayer(), layer->Layer(2));

	auto empty = std::make_unique<SwitchLayer>();
	empty->SetFBFLayer(true);
	SwitchLayer* bare = empty.get();
	(void)document.AddLayer(std::move(empty));
	document.SetCurrentLayer(bare);
	EXPECT_EQ(document.GetDrawingLayer(), bare);
	document.SetCurrentLayer(nullptr);
	EXPECT_EQ(document.GetDrawingLayer(), nullptr);
}

TEST(SwitchLayerTest, NextChildIsTheFollowingKey)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	EXPECT_EQ(layer->NextChildAt(4), layer->Layer(1));
	EXPECT_EQ(layer->NextChildAt(12), layer->Layer(2));
	// After the last key: the shown child.
	EXPECT_EQ(layer->NextChildAt(25), layer->Layer(2));
}

TEST(SwitchLayerTest, UniqueChildNameAppendsTwo)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	AddChild(*layer, "A 2");
	VD_String name("A");
	layer->UniqueChildName(name);
	EXPECT_STREQ(name.Buffer(), "A 2 2");
	VD_String fresh("D");
	layer->UniqueChildName(fresh);
	EXPECT_STREQ(fresh.Buffer(), "D");
}

TEST(SwitchLayerTest, CopyKeepsMembersAndDropsPhysics)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SetInterpMode(true);
	layer->SetFBFLayer(true);
	layer->SetPreviewAlignment(2);
	layer->fPhysicsSwitch.SetValue(5, true);
	SwitchLayer copy(*layer);
	EXPECT_TRUE(copy.InterpMode());
	EXPECT_TRUE(copy.IsFBFLayer());
	EXPECT_EQ(copy.PreviewAlignment(), 2);
	EXPECT_STREQ(copy.SwitchValues()->GetValue(12), "B");
	EXPECT_EQ(copy.CountLayers(), 3);
	ASSERT_EQ(copy.fPhysicsSwitch.CountKeys(), 1);
	EXPECT_FALSE(copy.fPhysicsSwitch.GetValue(0));
	std::unique_ptr<KovoLayer> clone = layer->Clone();
	EXPECT_STREQ(clone->ClassName(), "SwitchLayer");
}

TEST(SwitchLayerTest, ChannelListInsertsTheSwitchEntry)
{
	SwitchLayer layer;
	BoneLayer bones;
	ASSERT_EQ(layer.CountChannels(), bones.CountChannels() + 1);
	KovoLayerChannel record;
	record.skipTexts = true;
	layer.GetChannelInfo(2, record, false);
	EXPECT_EQ(record.channelID, 10113);
	EXPECT_TRUE(record.lastInGroup);
	EXPECT_FALSE(record.graphable);
	EXPECT_EQ(layer.Channel(2, 0, nullptr, false), layer.SwitchValues());
	for (int32_t i = 0; i < bones.CountChannels(); i++) {
		if (i == 2)
			continue;
		KovoLayerChannel mine, theirs;
		mine.skipTexts = theirs.skipTexts = true;
		layer.GetChannelInfo(i < 2 ? i : i + 1, mine, false);
		bones.GetChannelInfo(i, theirs, false);
		EXPECT_EQ(mine.channelID, theirs.channelID) << i;
	}
	EXPECT_EQ(layer.Channel(3, 0, nullptr, false), layer.Channel(3, 0, nullptr, false));
}

TEST(SwitchLayerTest, LayerTreeWrapsTheBoneNodes)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	std::vector<std::unique_ptr<VD_Message>> tree;
	layer->AddToLayerTree(tree);
	ASSERT_GE(tree.size(), 4u);
	EXPECT_STREQ(tree.front()->GetString("NodeType").Buffer(), "LStart");
	EXPECT_STREQ(tree.front()->GetString("LayerType").Buffer(), "5");
	EXPECT_STREQ(tree.front()->GetString("BranchName").Buffer(), "mouth");
	EXPECT_STREQ(tree[1]->GetString("LayerType").Buffer(), "4");
	EXPECT_STREQ(tree.back()->GetString("NodeType").Buffer(), "LEnd");
	EXPECT_STREQ(tree.back()->GetString("LayerType").Buffer(), "5");
}

TEST(SwitchLayerTest, DataFileIsListedAndReferredToByItsPath)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SetSourceFile("/nowhere/mouth.dat");
	VD_StringList list;
	layer->ListDataFiles(list);
	layer->ListDataFiles(list);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_STREQ(list.StringAt(0), "/nowhere/mouth.dat");
	EXPECT_TRUE(layer->RefersToFile("/nowhere/mouth.dat"));
	EXPECT_FALSE(layer->RefersToFile("/nowhere"));
	EXPECT_FALSE(layer->RefersToFile("/elsewhere/mouth.dat"));
	SwitchLayer none;
	EXPECT_FALSE(none.RefersToFile("/nowhere/mouth.dat"));
}

TEST(SwitchLayerJsonTest, RoundTripKeepsEveryMember)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SetInterpMode(true);
	layer->SetFBFLayer(true);
	layer->SetPreviewAlignment(2);
	layer->SetDepthSorted(true);
	layer->fPhysicsSwitch.SetValue(8, true);
	layer->SetSourceFile("/data/mouth.txt");
	K_Bone* bone = layer->Skeleton()->AddBone(0);
	bone->SetName("jaw");
	const std::string first = JsonOf(*layer);
	EXPECT_FALSE(Has(first, "\"depth_sort\""));
	EXPECT_FALSE(Has(first, "\"enable_physics\""));
	EXPECT_FALSE(Has(first, "\"group_mask\""));
	EXPECT_LT(first.find("\"type\""), first.find("\"expanded\""));
	EXPECT_LT(first.find("\"frame_by_frame\""), first.find("\"previewAlignment\""));
	EXPECT_LT(first.find("\"switch_keys\""), first.find("\"skeleton\""));
	EXPECT_LT(first.find("\"skeleton\""), first.find("\"layers\""));

	std::unique_ptr<KovoLayer> read = LayerFromJson(first);
	ASSERT_NE(read, nullptr) << first;
	ASSERT_STREQ(read->ClassName(), "SwitchLayer");
	auto* copy = static_cast<SwitchLayer*>(read.get());
	EXPECT_EQ(JsonOf(*copy), first);
	EXPECT_TRUE(copy->InterpMode());
	EXPECT_TRUE(copy->IsFBFLayer());
	EXPECT_EQ(copy->PreviewAlignment(), 2);
	EXPECT_STREQ(copy->SourceFile(), "/data/mouth.txt");
	EXPECT_FALSE(copy->IsDepthSorted());
	EXPECT_STREQ(copy->SwitchValues()->GetValue(15), "B");
	ASSERT_EQ(copy->Skeleton()->CountBones(), 1);
	EXPECT_STREQ(copy->Skeleton()->Bone(0)->Name(), "jaw");
	ASSERT_EQ(copy->CountLayers(), 3);
	EXPECT_STREQ(copy->Layer(2)->Name(), "C");
	ASSERT_EQ(copy->fPhysicsSwitch.CountKeys(), 1);
	EXPECT_FALSE(copy->fPhysicsSwitch.GetValue(0));
}

TEST(SwitchLayerJsonTest, PhysicsInTheFileReadsBackAsOneFalseKey)
{
	const std::string text = "{\"type\":\"SwitchLayer\",\"enable_physics\":{\"type\":\"Bool\","
	                         "\"when\":[0,5],\"val\":[true,true],\"interp\":[{\"mode\":0},"
	                         "{\"mode\":0}]},\"switch_data_bookmark\":\"x\"}";
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
	SwitchLayer layer;
	layer.SetPreviewAlignment(1);
	ASSERT_TRUE(layer.ReadJSON(reader));
	ASSERT_EQ(layer.fPhysicsSwitch.CountKeys(), 1);
	EXPECT_FALSE(layer.fPhysicsSwitch.GetValue(0));
	EXPECT_TRUE(layer.fPhysicsSwitch.LayerChannelFlag());
	EXPECT_EQ(layer.PreviewAlignment(), 0);
}

TEST(SwitchLayerLegacyTest, RoundTripKeepsEveryMember)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SetInterpMode(true);
	layer->SetFBFLayer(true);
	layer->SetSourceFile("/data/mouth.txt");
	layer->Skeleton()->AddBone(0)->SetName("jaw");
	const std::string first = LegacyOf(*layer);
	EXPECT_TRUE(Has(first, "### switch layer values"));
	EXPECT_TRUE(Has(first, "frame_by_frame true"));
	EXPECT_TRUE(Has(first, "switch_interpolation true"));
	EXPECT_FALSE(Has(first, "previewAlignment"));

	SwitchLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, first, error)) << error << "\n" << first;
	EXPECT_EQ(LegacyOf(copy), first);
	EXPECT_TRUE(copy.InterpMode());
	EXPECT_TRUE(copy.IsFBFLayer());
	EXPECT_STREQ(copy.SourceFile(), "/data/mouth.txt");
	EXPECT_STREQ(copy.SwitchValues()->GetValue(25), "C");
	ASSERT_EQ(copy.Skeleton()->CountBones(), 1);
	ASSERT_EQ(copy.CountLayers(), 3);
	ASSERT_EQ(copy.fPhysicsSwitch.CountKeys(), 1);
	EXPECT_FALSE(copy.fPhysicsSwitch.GetValue(0));
}

TEST(SwitchLayerLegacyTest, VersionFortySixHasNoFrameByFrameLine)
{
	std::unique_ptr<SwitchLayer> layer = SampleSwitch();
	layer->SetFBFLayer(true);
	const std::string old = LegacyOf(*layer, 46);
	EXPECT_FALSE(Has(old, "frame_by_frame"));
	SwitchLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, old, error, 46)) << error << "\n" << old;
	EXPECT_FALSE(copy.IsFBFLayer());
	EXPECT_EQ(copy.CountLayers(), 3);
}

TEST(SwitchLayerLegacyTest, BadValuesFailTheRead)
{
	const char* texts[] = {"{\n\tswitch_interpolation maybe\n}\n", "{\n\tframe_by_frame 7x\n}\n",
	    "{\n\tswitch_keys\n\tnonsense\n}\n", "{\n\tno_such_keyword 1\n}\n"};
	for (const char* text : texts) {
		SwitchLayer layer;
		std::string error;
		EXPECT_FALSE(ReadLegacyText(layer, text, error)) << text;
		EXPECT_FALSE(error.empty()) << text;
	}
}

namespace {

// Children of the sample switch inside a document, where showing is decided.
struct SwitchInDocument {
	KovoDoc document;
	SwitchLayer* layer = nullptr;

	SwitchInDocument()
	{
		std::unique_ptr<SwitchLayer> owned = SampleSwitch();
		layer = owned.get();
		document.AddLayer(std::move(owned));
	}
};

TEST(SwitchLayerTest, MorphingSwitchShowsTheNextKeysChildToo)
{
	SwitchInDocument scene;
	SwitchLayer& layer = *scene.layer;
	KovoLayer* a = layer.Layer(0);
	KovoLayer* b = layer.Layer(1);
	KovoLayer* c = layer.Layer(2);
	const struct {
		bool interpolation;
		int32_t frame;
		bool aShown, bShown, cShown;
	} cases[] = {{false, 4, true, false, false}, {true, 4, true, true, false},
	    {true, 12, false, true, true}, {true, 25, false, false, true}};
	for (const auto& k : cases) {
		SCOPED_TRACE(k.frame);
		layer.SetInterpMode(k.interpolation);
		EXPECT_EQ(a->IsShownAt(&scene.document, true, true, k.frame, false), k.aShown);
		EXPECT_EQ(b->IsShownAt(&scene.document, true, true, k.frame, false), k.bShown);
		EXPECT_EQ(c->IsShownAt(&scene.document, true, true, k.frame, false), k.cShown);
	}
}

// Leaves the template for new shapes as it was.
class NewShapeTemplateScope {
public:
	explicit NewShapeTemplateScope(K_Shape* model)
	    : fSaved(KovoModelState::Instance().newShapeProperties)
	{
		KovoModelState::Instance().newShapeProperties = model;
	}
	~NewShapeTemplateScope() { KovoModelState::Instance().newShapeProperties = fSaved; }
	NewShapeTemplateScope(const NewShapeTemplateScope&) = delete;
	NewShapeTemplateScope& operator=(const NewShapeTemplateScope&) = delete;

private:
	K_Shape* fSaved;
};

TEST(SwitchLayerTest, SwitchingKeepsOnlySelectedShapesStyledAsTheTemplate)
{
	K_Shape model(0);
	model.fMyStyle.fLineWidth = 0.01f;
	for (const bool withTemplate : {true, false}) {
		SCOPED_TRACE(withTemplate);
		NewShapeTemplateScope scope(withTemplate ? &model : nullptr);
		std::unique_ptr<SwitchLayer> layer = SampleSwitch();
		K_Mesh& mesh = *static_cast<MeshLayer*>(layer->Layer(1))->Mesh();
		const int32_t curve = AddMeshPolygon(mesh, {{0, 0}, {1, 0}, {1, 1}}, true);
		K_Shape* plain = AddMeshShape(mesh, curve, true);
		K_Shape* wide = AddMeshShape(mesh, curve, true);
		K_Shape* styled = AddMeshShape(mesh, curve, true);
		K_Shape* unselected = AddMeshShape(mesh, curve, true);
		plain->fMyStyle.fLineWidth = 0.01f;
		wide->fMyStyle.fLineWidth = 0.05f;
		styled->fMyStyle.fLineWidth = 0.01f;
		styled->fInheritedStyleName.Set("Skin");
		unselected->fMyStyle.fLineWidth = 0.05f;
		for (K_Shape* shape : {plain, wide, styled})
			shape->fSelected = true;

		// Frame 4 still shows A; frame 12 switches to B.
		layer->SetCurFrame(4, false, false);
		EXPECT_TRUE(wide->fSelected);
		layer->SetCurFrame(12, false, false);
		EXPECT_TRUE(plain->fSelected);
		EXPECT_EQ(wide->fSelected, !withTemplate);
		EXPECT_EQ(styled->fSelected, !withTemplate);
		EXPECT_FALSE(unselected->fSelected);
	}
}

TEST(SwitchLayerTest, SwitchEntryHoldsTextKeys)
{
	SwitchLayer layer;
	KovoLayerChannel record;
	record.skipTexts = true;
	layer.GetChannelInfo(2, record, false);
	EXPECT_TRUE(record.markerEntry);
	EXPECT_EQ(layer.Channel(2, 1, nullptr, false), nullptr);
}

} // namespace
