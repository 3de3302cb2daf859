#include "lib_kovo/bones/bonelayer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"

namespace {

K_Bone* AddBone(
    K_Skeleton& skeleton, const char* name, int32_t parent, float x, float angle, float length)
{
	K_Bone* bone = skeleton.AddBone(0);
	bone->SetName(name);
	bone->fParent = parent;
	bone->fAnimParent.SetValue(0, static_cast<float>(parent));
	bone->fAnimPos.SetValue(0, VD_Vector2(x, 0.0f));
	bone->fAnimAngle.SetValue(0, angle);
	bone->fLength = length;
	return bone;
}

// A bone layer with two named bones, animated wind and one child group.
std::unique_ptr<BoneLayer> SampleLayer()
{
	auto layer = std::make_unique<BoneLayer>();
	layer->SetName("rig");
	layer->SetUUID("urig");
	K_Skeleton& skeleton = *layer->Skeleton();
	AddBone(skeleton, "arm", -1, 0.0f, 0.0f, 1.0f);
	K_Bone* hand = AddBone(skeleton, "hand", 0, 1.0f, 0.5f, 0.5f);
	hand->fAnimAngle.SetValue(12, 1.25f);
	layer->fWindStrength.SetValue(30, 40.0f);
	layer->fWindDirection.SetValue(5, 1.5f);
	layer->SetGrandpaBone(false);
	auto child = std::make_unique<GroupLayer>();
	child->SetName("body");
	child->SetUUID("ubody");
	layer->AddLayer(std::move(child), true);
	return layer;
}

} // namespace

TEST(BoneLayerTest, IdentityAndDefaults)
{
	BoneLayer layer;
	EXPECT_STREQ(layer.ClassName(), "BoneLayer");
	EXPECT_EQ(layer.LayerType(), LT_BONE);
	const struct {
		const char* name;
		bool kind;
	} cases[] = {{"BoneLayer", true}, {"GroupLayer", true}, {"KovoLayer", true},
	    {"VD_Object", true}, {"SwitchLayer", false}, {"MeshLayer", false}, {nullptr, false}};
	for (const auto& c : cases)
		EXPECT_EQ(layer.IsKindOf(c.name), c.kind) << (c.name != nullptr ? c.name : "null");

	EXPECT_TRUE(layer.IsGrandpaBone());
	EXPECT_EQ(layer.IKIterations(), -1);
	EXPECT_NE(layer.QualityFlags() & LDQ_WIREFRAME, 0u);
	EXPECT_EQ(layer.Skeleton()->CountBones(), 0);
	const struct {
		const AnimVal* channel;
		float value;
	} wind[] = {{&layer.fWindDirection, 0.0f}, {&layer.fWindStrength, 100.0f},
	    {&layer.fWindTurbulentAmplitude, 0.8f}, {&layer.fWindTurbulentFrequency, 2.0f}};
	for (const auto& w : wind) {
		ASSERT_EQ(w.channel->CountKeys(), 1);
		EXPECT_EQ(w.channel->GetKeyWhen(0), 0);
		EXPECT_FLOAT_EQ(w.channel->GetValue(0), w.value);
		EXPECT_TRUE(w.channel->LayerChannelFlag());
	}
	for (int32_t kind = 0; kind <= BoneLayer::kBoneKindCount + 1; kind++)
		EXPECT_EQ(layer.VisibleBoneCount(kind), 0);
}

TEST(BoneLayerTest, CopyTakesSkeletonWindAndFlagButNotPhysics)
{
	std::unique_ptr<BoneLayer> source = SampleLayer();
	source->fPhysicsSwitch.SetValue(0, true);
	source->fPhysicsSwitch.SetValue(20, false);

	std::unique_ptr<KovoLayer> clone = source->Clone();
	ASSERT_STREQ(clone->ClassName(), "BoneLayer");
	auto* copy = static_cast<BoneLayer*>(clone.get());
	ASSERT_EQ(copy->Skeleton()->CountBones(), 2);
	EXPECT_NE(copy->Skeleton(), source->Skeleton());
	EXPECT_STREQ(copy->Skeleton()->Bone(1)->Name(), "hand");
	EXPECT_FLOAT_EQ(copy->Skeleton()->Bone(1)->fAnimAngle.GetValue(12), 1.25f);
	EXPECT_FLOAT_EQ(copy->fWindStrength.GetValue(30), 40.0f);
	EXPECT_FLOAT_EQ(copy->fWindDirection.GetValue(5), 1.5f);
	EXPECT_FALSE(copy->IsGrandpaBone());
	EXPECT_EQ(copy->CountLayers(), 1);

	ASSERT_EQ(copy->fPhysicsSwitch.CountKeys(), 1);
	EXPECT_EQ(copy->fPhysicsSwitch.GetKeyWhen(0), 0);
	EXPECT_FALSE(copy->fPhysicsSwitch.GetValue(0));
	EXPECT_TRUE(copy->fPhysicsSwitch.LayerChannelFlag());
	// The copy was brought to frame 0: the bones show their rest pose.
	EXPECT_FLOAT_EQ(copy->Skeleton()->Bone(1)->fAngle, 0.5f);
	EXPECT_EQ(copy->Skeleton()->Bone(1)->fParent, 0);
}

TEST(BoneLayerTest, ClearingBoneBindingSetsGrandpaFlag)
{
	BoneLayer layer;
	layer.SetGrandpaBone(false);
	layer.SetLayerParentBone(3);
	layer.ClearBoneBinding();
	EXPECT_TRUE(layer.IsGrandpaBone());
	EXPECT_EQ(layer.LayerParentBone(), -1);
}

TEST(BoneLayerTest, BoundsCoverShownBonesOnly)
{
	BoneLayer layer;
	VD_BBox box;
	layer.Bounds(box);
	EXPECT_TRUE(box.IsEmpty());

	K_Skeleton& skeleton = *layer.Skeleton();
	K_Bone* first = AddBone(skeleton, "a", -1, 0.5f, 0.0f, 2.0f);
	K_Bone* second = AddBone(skeleton, "b", -1, -1.0f, 1.5707964f, 1.0f);
	skeleton.UpdateBoneMatrix(-1);
	first->fHidden = true;
	second->fHidden = true;
	layer.Bounds(box);
	EXPECT_TRUE(box.IsEmpty());

	// Without a document the bones count at rest: base (-1, 0), tip (-1, 1).
	second->fHidden = false;
	layer.Bounds(box);
	ASSERT_FALSE(box.IsEmpty());
	EXPECT_NEAR(box.fMin.x, -1.0f, 1e-5f);
	EXPECT_NEAR(box.fMax.x, -1.0f, 1e-5f);
	EXPECT_NEAR(box.fMin.y, 0.0f, 1e-5f);
	EXPECT_NEAR(box.fMax.y, 1.0f, 1e-5f);

	first->fHidden = false;
	layer.Bounds(box);
	EXPECT_NEAR(box.fMin.x, -1.0f, 1e-5f);
	EXPECT_NEAR(box.fMax.x, 2.5f, 1e-5f);
}

TEST(BoneLayerTest, BoundsFollowPosedBonesInADocument)
{
	KovoDoc document;
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	K_Bone* bone = AddBone(*layer->Skeleton(), "a", -1, 0.0f, 0.0f, 1.0f);
	bone->fAnimAngle.SetValue(10, 1.5707964f);

	layer->SetCurFrame(10, false, false);
	VD_BBox box;
	layer->Bounds(box);
	ASSERT_FALSE(box.IsEmpty());
	EXPECT_NEAR(box.fMax.y, 1.0f, 1e-5f);
	EXPECT_NEAR(box.fMax.x, 0.0f, 1e-5f);

	// At frame 0 the rest pose counts, except while a bone tool is current.
	layer->SetCurFrame(0, false, false);
	bone->fMovedMatrix.Identity();
	bone->fMovedMatrix.Rotate(2, 1.5707964f);
	layer->Bounds(box);
	EXPECT_NEAR(box.fMax.x, 1.0f, 1e-5f);
	document.SetCurrentTool("VD_ManipulateBones");
	layer->Bounds(box);
	EXPECT_NEAR(box.fMax.x, 0.0f, 1e-5f);
	EXPECT_NEAR(box.fMax.y, 1.0f, 1e-5f);
}

TEST(BoneLayerTest, LayerTreeWrapsTheGroupNodes)
{
	BoneLayer layer;
	layer.SetName("rig");
	std::vector<std::unique_ptr<VD_Message>> tree;
	layer.AddToLayerTree(tree);
	ASSERT_GE(tree.size(), 4u);
	EXPECT_STREQ(tree.front()->GetString("NodeType").Buffer(), "LStart");
	EXPECT_STREQ(tree.front()->GetString("LayerType").Buffer(), "4");
	EXPECT_STREQ(tree.front()->GetString("BranchName").Buffer(), "rig");
	EXPECT_STREQ(tree[1]->GetString("NodeType").Buffer(), "LStart");
	EXPECT_STREQ(tree[1]->GetString("LayerType").Buffer(), "3");
	EXPECT_STREQ(tree[tree.size() - 2]->GetString("NodeType").Buffer(), "LEnd");
	EXPECT_STREQ(tree[tree.size() - 2]->GetString("LayerType").Buffer(), "3");
	EXPECT_STREQ(tree.back()->GetString("NodeType").Buffer(), "LEnd");
	EXPECT_STREQ(tree.back()->GetString("LayerType").Buffer(), "4");
}

TEST(BoneLayerJsonTest, FreshLayerMembersInOrder)
{
	BoneLayer layer;
	const std::string text = JsonOf(layer);
	EXPECT_EQ(text.rfind("{\"type\":\"BoneLayer\",\"expanded\":false,\"group_mask\":0,"
	                     "\"depth_sort\":false,\"distance_sort\":false,\"layer_ordering\":",
	              0),
	    0u)
	    << text;
	const size_t skeleton = text.find("\"skeleton\":{");
	const size_t grandpa = text.find("\"grandpa_bone\":true");
	const size_t wind = text.find("\"wind\":{\"direction\":");
	const size_t layers = text.find("\"layers\":[]");
	ASSERT_NE(skeleton, std::string::npos) << text;
	ASSERT_NE(grandpa, std::string::npos) << text;
	ASSERT_NE(wind, std::string::npos) << text;
	ASSERT_NE(layers, std::string::npos) << text;
	EXPECT_LT(skeleton, grandpa);
	EXPECT_LT(grandpa, wind);
	EXPECT_LT(wind, layers);
	for (const char* member :
	    {"\"strength\":", "\"turbulence_amplitude\":", "\"turbulence_frequency\":"})
		EXPECT_TRUE(Has(text, member)) << member;
	for (const char* value : {"\"val\":[0.0]", "\"val\":[100.0]", "\"val\":[0.8]", "\"val\":[2.0]"})
		EXPECT_TRUE(Has(text, value)) << value << " in " << text;
	// None of the group's physics, camera or file-date members.
	for (const char* absent : {"enable_physics", "gravity", "use_baked_physics",
	         "modification_date", "camera_track", "animated_layer_order"})
		EXPECT_FALSE(Has(text, absent)) << absent;
}

TEST(BoneLayerJsonTest, RoundTripsByteIdentical)
{
	std::unique_ptr<BoneLayer> layer = SampleLayer();
	const std::string first = JsonOf(*layer);
	std::unique_ptr<KovoLayer> read = LayerFromJson(first);
	ASSERT_NE(read, nullptr) << first;
	ASSERT_STREQ(read->ClassName(), "BoneLayer");
	auto* copy = static_cast<BoneLayer*>(read.get());
	EXPECT_EQ(JsonOf(*copy), first);
	EXPECT_FALSE(copy->IsGrandpaBone());
	ASSERT_EQ(copy->Skeleton()->CountBones(), 2);
	EXPECT_STREQ(copy->Skeleton()->Bone(0)->Name(), "arm");
	EXPECT_FLOAT_EQ(copy->fWindStrength.GetValue(30), 40.0f);
	ASSERT_EQ(copy->CountLayers(), 1);
	EXPECT_STREQ(copy->Layer(0)->Name(), "body");
	EXPECT_EQ(copy->Layer(0)->Parent(), copy);
	EXPECT_FALSE(copy->IsLoading());
}

TEST(BoneLayerJsonTest, ReadingReplacesSkeletonAndKeepsPhysicsOff)
{
	std::unique_ptr<BoneLayer> layer = SampleLayer();
	const std::string text = JsonOf(*layer);

	BoneLayer target;
	AddBone(*target.Skeleton(), "old", -1, 0.0f, 0.0f, 1.0f);
	// A file that switches the group's physics on.
	const std::string withPhysics = "{\"enable_physics\":{\"type\":\"Bool\",\"when\":[0],"
	                                "\"val\":[true],\"interp\":[{\"mode\":0}]},"
	    + text.substr(1);
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(withPhysics.c_str(), withPhysics.size(), nullptr));
	ASSERT_TRUE(target.ReadJSON(reader));
	ASSERT_EQ(target.Skeleton()->CountBones(), 2);
	EXPECT_STREQ(target.Skeleton()->Bone(0)->Name(), "arm");
	ASSERT_EQ(target.fPhysicsSwitch.CountKeys(), 1);
	EXPECT_FALSE(target.fPhysicsSwitch.GetValue(0));
	EXPECT_TRUE(target.fPhysicsSwitch.LayerChannelFlag());
}

TEST(BoneLayerJsonTest, AbsentMembersKeepValuesAndWrongKindsRaise)
{
	BoneLayer layer;
	layer.SetGrandpaBone(false);
	layer.fWindStrength.SetValue(0, 7.0f);
	const std::string text = "{\"wind\":{\"direction\":{\"type\":\"Val\",\"when\":[0],"
	                         "\"val\":[2.5],\"interp\":[{\"mode\":0}]}}}";
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
	ASSERT_TRUE(layer.ReadJSON(reader));
	EXPECT_FALSE(layer.IsGrandpaBone());
	EXPECT_FLOAT_EQ(layer.fWindStrength.GetValue(0), 7.0f);
	EXPECT_FLOAT_EQ(layer.fWindDirection.GetValue(0), 2.5f);

	const std::string wrong = "{\"grandpa_bone\":1}";
	KovoDocReader second;
	ASSERT_TRUE(second.Parse(wrong.c_str(), wrong.size(), nullptr));
	EXPECT_THROW(layer.ReadJSON(second), KovoDocReader::TypeMismatch);
	EXPECT_FALSE(layer.IsLoading());
}

TEST(BoneLayerLegacyTest, BlockLayout)
{
	std::unique_ptr<BoneLayer> layer = SampleLayer();
	const std::string text = LegacyOf(*layer);
	const char* const inOrder[] = {"{\n", "\t### bone layer values\n", "\texpanded false\n",
	    "\tgroup_mask 0\n", "\tdepth_sort false\n", "\tdistance_sort false\n", "\tlayer_ordering\n",
	    "\tskeleton\n", "\twind_direction\n", "\twind_strength\n", "\twind_turbulence_amplitude\n",
	    "\twind_turbulence_frequency\n", "\t### sub-layers\n", "\tlayer_type 3\n"};
	size_t at = 0;
	for (const char* part : inOrder) {
		const size_t found = text.find(part, at);
		ASSERT_NE(found, std::string::npos) << part << " in\n" << text;
		at = found;
	}
	EXPECT_EQ(text.substr(text.size() - 2), "}\n");
	const std::string own = text.substr(0, text.find("### sub-layers"));
	EXPECT_FALSE(Has(own, "enable_physics"));
	EXPECT_FALSE(Has(own, "gravity"));
	EXPECT_TRUE(Has(own, "VD_GrandpaBones")) << own;
	// The flag rides in the metadata only while the block is written.
	EXPECT_FALSE(layer->Metadata().HasKey("VD_GrandpaBones"));

	layer->SetChildrenNotWritten(true);
	EXPECT_FALSE(Has(LegacyOf(*layer), "### sub-layers"));
	layer->SetChildrenNotWritten(false);
}

TEST(BoneLayerLegacyTest, RoundTripsByteIdentical)
{
	std::unique_ptr<BoneLayer> layer = SampleLayer();
	// A kind without a block of its own keeps its place and common lines.
	auto mesh = std::make_unique<MeshLayer>();
	mesh->SetName("outline");
	mesh->SetUUID("uoutline");
	layer->AddLayer(std::move(mesh), true);
	const std::string first = LegacyOf(*layer);
	BoneLayer copy;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(copy, first, error)) << error << "\n" << first;
	EXPECT_EQ(LegacyOf(copy), first);
	ASSERT_EQ(copy.Skeleton()->CountBones(), 2);
	EXPECT_STREQ(copy.Skeleton()->Bone(1)->Name(), "hand");
	EXPECT_FLOAT_EQ(copy.Skeleton()->Bone(1)->fAnimAngle.GetValue(12), 1.25f);
	EXPECT_FLOAT_EQ(copy.fWindStrength.GetValue(30), 40.0f);
	ASSERT_EQ(copy.CountLayers(), 2);
	EXPECT_EQ(copy.Layer(0)->Parent(), &copy);
	EXPECT_STREQ(copy.Layer(1)->Name(), "outline");
	EXPECT_EQ(copy.Layer(1)->LayerType(), LT_VECTOR);
	EXPECT_FALSE(copy.IsLoading());
	EXPECT_FALSE(copy.Metadata().HasKey("VD_GrandpaBones"));
	EXPECT_FALSE(copy.IsGrandpaBone());
}

TEST(BoneLayerLegacyTest, FileWithoutFlagReadsAsGrandpaAndPhysicsOff)
{
	// The physics block as the channel writes it, switched on.
	BoneLayer probe;
	probe.fPhysicsSwitch.SetValue(0, true);
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.SetVersion(kCurrentVersion);
	probe.fPhysicsSwitch.WriteLegacy(stream, true, false);
	const std::string block(stream.Data(), stream.Size());
	const std::string file
	    = "{\n\texpanded true\n\tenable_physics\n" + block + "\tgravity 1 2\n}\n";

	BoneLayer layer;
	layer.SetGrandpaBone(false);
	std::string error;
	ASSERT_TRUE(ReadLegacyText(layer, file, error)) << error << "\n" << file;
	EXPECT_TRUE(layer.IsGrandpaBone());
	EXPECT_FALSE(layer.Metadata().HasKey("VD_GrandpaBones"));
	EXPECT_TRUE(layer.IsExpanded());
	EXPECT_FLOAT_EQ(layer.PhysicsGravity().y, 2.0f);
	ASSERT_EQ(layer.fPhysicsSwitch.CountKeys(), 1);
	EXPECT_FALSE(layer.fPhysicsSwitch.GetValue(0));

	// Files of version 22 and older store a plain switch.
	BoneLayer old;
	ASSERT_TRUE(ReadLegacyText(old, "{\n\tenable_physics true\n}\n", error, 22)) << error;
	EXPECT_FALSE(old.fPhysicsSwitch.GetValue(0));
}

TEST(BoneLayerLegacyTest, BadValuesNameTheirCheck)
{
	const struct {
		const char* text;
		const char* error;
	} cases[] = {
	    {"{\n\texpanded maybe\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/bonelayer, line 322."},
	    {"{\n\n\tgravity 1 x\n}\n",
	        "Read error at line 3. In code file Shared/LibKovo/lib_kovo/bonelayer, line 344."},
	    {"{\n\tlayer_type x\n}\n",
	        "Read error at line 2. In code file Shared/LibKovo/lib_kovo/bonelayer, line 353."},
	};
	for (const auto& c : cases) {
		BoneLayer layer;
		std::string error;
		EXPECT_FALSE(ReadLegacyText(layer, c.text, error)) << c.text;
		EXPECT_EQ(error, c.error) << c.text;
		EXPECT_FALSE(layer.IsLoading());
	}

	// An unknown keyword is the common reader's to judge; it fails the read.
	BoneLayer layer;
	std::string error;
	EXPECT_FALSE(ReadLegacyText(layer, "{\n\tno_such_keyword 1\n}\n", error));
	EXPECT_EQ(error, "Unknown keyword: no_such_keyword at line 2");
	EXPECT_FALSE(layer.IsLoading());

	// A channel that cannot be read keeps its own message.
	BoneLayer wind;
	EXPECT_FALSE(ReadLegacyText(wind, "{\n\twind_strength\n\tnonsense\n}\n", error));
	EXPECT_FALSE(error.empty());
}

TEST(BoneLayerReferenceTest, MismatchedSkeletonIsReplacedKeepingNamedAnimation)
{
	KovoDoc document;
	auto ownedSource = std::make_unique<BoneLayer>();
	BoneLayer* source = ownedSource.get();
	source->SetUUID("usource");
	K_Skeleton& theirs = *source->Skeleton();
	AddBone(theirs, "arm", -1, 0.0f, 0.0f, 1.0f);
	AddBone(theirs, "hand", 0, 1.0f, 0.0f, 0.5f);
	AddBone(theirs, "finger", 1, 0.5f, 0.0f, 0.2f);
	theirs.fBindingMode = REGION_BINDING;
	source->SetGrandpaBone(false);
	document.AddLayer(std::move(ownedSource));

	auto ownedCopy = std::make_unique<BoneLayer>();
	BoneLayer* copy = ownedCopy.get();
	K_Skeleton& mine = *copy->Skeleton();
	K_Bone* arm = AddBone(mine, "arm", -1, 0.0f, 0.0f, 1.0f);
	arm->fAnimAngle.SetValue(8, 0.75f);
	InterpSetting step;
	arm->fAnimAngle.GetKeyInterp(8, step);
	step.interpMode = INTERP_STEP;
	arm->fAnimAngle.SetKeyInterp(8, step);
	AddBone(mine, "hand", 0, 1.0f, 0.0f, 0.5f);
	document.AddLayer(std::move(ownedCopy));

	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set("usource");
	copy->SetLayerRefInfo(ref);
	EXPECT_TRUE(copy->IsReferenceOutdated());

	KovoLayerRefSyncOptions options;
	(void)copy->UpdateReferencedLayer(&options);
	EXPECT_EQ(copy->Skeleton()->CountBones(), 2) << "off without fReplaceMismatchedBones";

	options.fReplaceMismatchedBones = true;
	(void)copy->UpdateReferencedLayer(&options);
	K_Skeleton& now = *copy->Skeleton();
	ASSERT_EQ(now.CountBones(), 3);
	EXPECT_NE(&now, &theirs);
	EXPECT_STREQ(now.Bone(2)->Name(), "finger");
	EXPECT_EQ(now.fBindingMode, REGION_BINDING);
	EXPECT_FALSE(copy->IsGrandpaBone());
	// The animated bone of the same name kept its keys and their interpolation.
	K_Bone* newArm = now.BoneByName("arm");
	ASSERT_NE(newArm, nullptr);
	ASSERT_EQ(newArm->fAnimAngle.CountKeys(), 2);
	EXPECT_FLOAT_EQ(newArm->fAnimAngle.GetValue(8), 0.75f);
	EXPECT_EQ(newArm->fAnimAngle.GetKeyInterpMode(8), INTERP_STEP);
	// Unanimated bones follow the source.
	EXPECT_TRUE(now.BoneByName("hand")->fAnimAngle.LayerChannelFlag());
	EXPECT_FALSE(copy->IsReferenceOutdated());
	// The source is untouched.
	EXPECT_EQ(theirs.BoneByName("arm")->fAnimAngle.CountKeys(), 1);
}

TEST(BoneLayerReferenceTest, AncestorIsRefused)
{
	KovoDoc document;
	auto ownedOuter = std::make_unique<BoneLayer>();
	BoneLayer* outer = ownedOuter.get();
	outer->SetUUID("uouter");
	AddBone(*outer->Skeleton(), "a", -1, 0.0f, 0.0f, 1.0f);
	auto ownedInner = std::make_unique<BoneLayer>();
	BoneLayer* inner = ownedInner.get();
	outer->AddLayer(std::move(ownedInner), true);
	document.AddLayer(std::move(ownedOuter));

	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set("uouter");
	inner->SetLayerRefInfo(ref);
	KovoLayerRefSyncOptions options;
	options.fReplaceMismatchedBones = true;
	EXPECT_FALSE(inner->UpdateReferencedLayer(&options));
	EXPECT_EQ(inner->Skeleton()->CountBones(), 0);
}
