#include "lib_kovo/layers/kovolayer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/physics_fakes.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

// Reaches the pending links a reader leaves behind.
class LinkLayer : public KovoLayer {
public:
	void SetPending(const char* following, const char* distortion)
	{
		fFollowingLayerUUID.Set(following);
		fDistortionLayerUUID.Set(distortion);
		fFollowingLayerID = 7;
	}
	void SetPlainName(const char* name) { fName.Set(name); }
	KovoLayer* Following() const { return fFollowingLayer; }
	const char* FollowingUUID() const { return fFollowingLayerUUID.Buffer(); }
	const char* DistortionUUID() const { return fDistortionLayerUUID.Buffer(); }
	int32_t FollowingID() const { return fFollowingLayerID; }
	void SetPhysicsAllowed(bool on) { fPhysicsOptions.fPhysicsEnabled = on; }
	// The body is never touched here, only remembered.
	void SetFakeBody()
	{
		fPhysicsBody = &fFakeBody;
		fPhysicsJoint = &fFakeJoint;
	}
	bool HasBody() const { return fPhysicsBody != nullptr; }
	bool HasJoint() const { return fPhysicsJoint != nullptr; }

private:
	FakeBody fFakeBody;
	FakeJoint fFakeJoint;
};

class PhysicsGroup : public GroupLayer {
public:
	void SetBaked(bool on) { fUsingBakedPhysics = on; }
};

class RecordingHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		fCodes.push_back(message->fWhat);
		fDocs.push_back(message->GetString("KovoDoc").Buffer());
		fLayers.push_back(message->GetString("KovoLayer").Buffer());
		fHasDoc.push_back(message->HasKey("KovoDoc"));
	}

	std::vector<int32_t> fCodes;
	std::vector<std::string> fDocs;
	std::vector<std::string> fLayers;
	std::vector<bool> fHasDoc;
};

std::string PointerText(const void* pointer)
{
	return VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(pointer))).Buffer();
}

class LayerNamingTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		VD_NotificationCenter::Get()->AddObserver(&fHandler, -100994);
		VD_NotificationCenter::Get()->AddObserver(&fHandler, -100997);
	}
	void TearDown() override { VD_NotificationCenter::Get()->RemoveObserver(&fHandler); }

	// Adds a child named name to the group and answers it.
	template <class T = KovoLayer> T* AddNamed(GroupLayer& group, const char* name)
	{
		auto child = std::make_unique<T>();
		T* raw = child.get();
		group.AddLayer(std::move(child), false);
		raw->SetName(name);
		return raw;
	}

	RecordingHandler fHandler;
};

TEST_F(LayerNamingTest, SetNameCleansTextAndNotifiesOnce)
{
	KovoDoc doc;
	auto owned = std::make_unique<KovoLayer>();
	KovoLayer* layer = owned.get();
	doc.AddLayer(std::move(owned));

	layer->SetName("Arm\"s\nleft");
	EXPECT_STREQ(layer->Name(), "Arms");
	ASSERT_EQ(fHandler.fCodes.size(), 1u);
	EXPECT_EQ(fHandler.fCodes[0], -100994);
	EXPECT_EQ(fHandler.fDocs[0], PointerText(&doc));
	EXPECT_EQ(fHandler.fLayers[0], PointerText(layer));

	layer->SetName("a\rb\nc");
	EXPECT_STREQ(layer->Name(), "a");
	layer->SetName(nullptr);
	EXPECT_STREQ(layer->Name(), "");
}

TEST_F(LayerNamingTest, SetNameWithoutDocumentSendsNullDocument)
{
	KovoLayer layer;
	layer.SetName("Solo");
	ASSERT_EQ(fHandler.fDocs.size(), 1u);
	EXPECT_EQ(fHandler.fDocs[0], "0");
}

TEST_F(LayerNamingTest, SetNameRenamesMatchingKeysOfSwitchParent)
{
	SwitchLayer switcher;
	KovoLayer* arm = AddNamed(switcher, "Arm");
	AddNamed(switcher, "Leg");
	AnimString* keys = switcher.SwitchValues();
	keys->SetValue(0, "Arm");
	keys->SetValue(10, "Leg");
	keys->SetValue(20, "Arm");
	keys->SetValue(30, "Arm ");

	arm->SetName("Arm\"s\nleft");
	EXPECT_STREQ(keys->GetValue(0), "Arms");
	EXPECT_STREQ(keys->GetValue(10), "Leg");
	EXPECT_STREQ(keys->GetValue(20), "Arms");
	EXPECT_STREQ(keys->GetValue(30), "Arm ");
}

TEST_F(LayerNamingTest, SwitchKeysSurviveClone)
{
	SwitchLayer switcher;
	switcher.SwitchValues()->SetValue(5, "Head");
	std::unique_ptr<KovoLayer> copy = switcher.Clone();
	EXPECT_STREQ(static_cast<SwitchLayer*>(copy.get())->SwitchValues()->GetValue(5), "Head");
}

TEST_F(LayerNamingTest, SetNameUnderPlainGroupTouchesNoSwitchKeys)
{
	GroupLayer group;
	KovoLayer* child = AddNamed(group, "Arm");
	child->SetName("Leg");
	EXPECT_STREQ(child->Name(), "Leg");
}

struct UniqueCase {
	const char* name;
	std::vector<const char*> siblings;
	const char* expected;
};

TEST_F(LayerNamingTest, MakeNameUniqueNumbersTheBase)
{
	const UniqueCase cases[] = {
	    {"Layer 3", {"Layer 3", "Layer 2"}, "Layer 4"},
	    {"Layer 0", {"Layer 0"}, "Layer 0 2"},
	    {"Eyes", {"Eyes"}, "Eyes 2"},
	    {"Eyes", {"Eyes", "Eyes 2", "Eyes 3"}, "Eyes 4"},
	    {"Layer 5", {"Layer 5"}, "Layer 2"},
	    {"Layer 5", {"Layer 5", "Layer 2"}, "Layer 3"},
	    {"Layer -4", {"Layer -4"}, "Layer 2"},
	    {"Free", {"Other"}, "Free"},
	    {"eyes", {"Eyes"}, "eyes"},
	    {"Tail x", {"Tail x"}, "Tail x 2"},
	};
	for (const UniqueCase& c : cases) {
		GroupLayer group;
		for (const char* sibling : c.siblings)
			AddNamed(group, sibling);
		KovoLayer* layer = AddNamed(group, c.name);
		fHandler.fCodes.clear();
		layer->MakeNameUnique();
		EXPECT_STREQ(layer->Name(), c.expected) << c.name;
		EXPECT_TRUE(fHandler.fCodes.empty()) << c.name;
	}
}

TEST_F(LayerNamingTest, MakeNameUniqueLeavesSwitchKeysAlone)
{
	SwitchLayer switcher;
	AddNamed(switcher, "Eyes");
	KovoLayer* layer = AddNamed(switcher, "Eyes");
	switcher.SwitchValues()->SetValue(0, "Eyes");
	layer->MakeNameUnique();
	EXPECT_STREQ(layer->Name(), "Eyes 2");
	EXPECT_STREQ(switcher.SwitchValues()->GetValue(0), "Eyes");
}

TEST_F(LayerNamingTest, MakeNameUniqueWithoutParentKeepsName)
{
	KovoLayer layer;
	layer.SetName("Layer 3");
	fHandler.fCodes.clear();
	layer.MakeNameUnique();
	EXPECT_STREQ(layer.Name(), "Layer 3");
	EXPECT_TRUE(fHandler.fCodes.empty());
}

TEST_F(LayerNamingTest, SetLockedStoresAndNotifies)
{
	KovoLayer layer;
	layer.SetLocked(true);
	EXPECT_TRUE(layer.IsLocked());
	layer.SetLocked(false);
	EXPECT_FALSE(layer.IsLocked());
	ASSERT_EQ(fHandler.fCodes.size(), 2u);
	EXPECT_EQ(fHandler.fCodes[0], -100997);
	EXPECT_EQ(fHandler.fLayers[0], PointerText(&layer));
	EXPECT_FALSE(fHandler.fHasDoc[0]);
}

TEST_F(LayerNamingTest, CommentsAndTags)
{
	KovoLayer layer;
	layer.SetUserComments(" a, b,c ");
	EXPECT_STREQ(layer.UserComments(), "a b c");
	layer.SetUserComments(",,");
	EXPECT_STREQ(layer.UserComments(), "  ");
	layer.SetUserComments(nullptr);
	EXPECT_STREQ(layer.UserComments(), "");
	layer.SetUserTags("\t hero, walk \n");
	EXPECT_STREQ(layer.UserTags(), "hero, walk");
}

TEST_F(LayerNamingTest, DescribeNamesTypeAndRebuildsText)
{
	KovoLayer bare;
	const std::string bareText
	    = std::string("KovoLayer ID: ") + bare.UUID() + " - Type: Unknown  - Name: \"\"";
	const char* first = bare.Describe();
	EXPECT_EQ(first, bareText);
	bare.SetName("Body");
	const char* second = bare.Describe();
	EXPECT_NE(std::string(second).find("Name: \"Body\""), std::string::npos);

	MeshLayer mesh;
	mesh.SetUUID("abc");
	EXPECT_STREQ(mesh.Describe(), "KovoLayer ID: abc - Type: Vector   - Name: \"\"");
	ParticleLayer particles;
	EXPECT_NE(std::string(particles.Describe()).find(" - Type: Particle - "), std::string::npos);
}

// doc > group > (bone > (inner > leaf), switch > (armA > hand, armB))
class LayerTreeTest : public LayerNamingTest {
protected:
	void SetUp() override
	{
		LayerNamingTest::SetUp();
		auto group = std::make_unique<GroupLayer>();
		fGroup = group.get();
		fDoc.AddLayer(std::move(group));
		fBone = AddNamed<BoneLayer>(*fGroup, "bone");
		fInner = AddNamed<GroupLayer>(*fBone, "inner");
		fLeaf = AddNamed(*fInner, "leaf");
		fSwitch = AddNamed<SwitchLayer>(*fGroup, "switch");
		fArmA = AddNamed<GroupLayer>(*fSwitch, "armA");
		fHand = AddNamed(*fArmA, "hand");
		fArmB = AddNamed(*fSwitch, "armB");
	}

	KovoDoc fDoc;
	GroupLayer* fGroup = nullptr;
	BoneLayer* fBone = nullptr;
	GroupLayer* fInner = nullptr;
	KovoLayer* fLeaf = nullptr;
	SwitchLayer* fSwitch = nullptr;
	GroupLayer* fArmA = nullptr;
	KovoLayer* fHand = nullptr;
	KovoLayer* fArmB = nullptr;
};

TEST_F(LayerTreeTest, AncestorQueries)
{
	EXPECT_TRUE(fLeaf->IsDescendantOf(fInner));
	EXPECT_TRUE(fLeaf->IsDescendantOf(fGroup));
	EXPECT_FALSE(fLeaf->IsDescendantOf(fLeaf));
	EXPECT_FALSE(fGroup->IsDescendantOf(fLeaf));
	EXPECT_FALSE(fLeaf->IsDescendantOf(nullptr));

	EXPECT_EQ(fHand->AncestorSwitchLayer(), fSwitch);
	EXPECT_EQ(fLeaf->AncestorSwitchLayer(), nullptr);
	EXPECT_EQ(fSwitch->AncestorSwitchLayer(), nullptr);
	EXPECT_EQ(fHand->AncestorSwitchChild(), fArmA);
	EXPECT_EQ(fArmB->AncestorSwitchChild(), fArmB);
	EXPECT_EQ(fSwitch->AncestorSwitchChild(), nullptr);
	EXPECT_EQ(fLeaf->AncestorSwitchChild(), nullptr);

	EXPECT_EQ(fLeaf->AncestorParticleLayer(), nullptr);
	ParticleLayer particles;
	KovoLayer* drop = AddNamed(particles, "drop");
	EXPECT_EQ(drop->AncestorParticleLayer(), &particles);
	EXPECT_EQ(particles.AncestorParticleLayer(), nullptr);
}

TEST_F(LayerTreeTest, AncestorSelected)
{
	EXPECT_FALSE(fLeaf->IsAncestorSelected());
	fDoc.SetCurrentLayer(fLeaf);
	EXPECT_FALSE(fLeaf->IsAncestorSelected());
	fDoc.SetCurrentLayer(fGroup);
	EXPECT_TRUE(fLeaf->IsAncestorSelected());
	EXPECT_FALSE(fGroup->IsAncestorSelected());
	fDoc.SetCurrentLayer(nullptr);
	fInner->SetSecondarySelection(true);
	EXPECT_TRUE(fLeaf->IsAncestorSelected());
	EXPECT_FALSE(fInner->IsAncestorSelected());
	EXPECT_FALSE(fHand->IsAncestorSelected());
}

TEST_F(LayerTreeTest, ConstructionCurves)
{
	uint32_t& global = KovoModelState::Instance().displayQualityFlags;
	const uint32_t saved = global;
	const uint32_t kFills = 4;
	const uint32_t kOutlines = 8;

	global = LDQ_WIREFRAME;
	EXPECT_TRUE(fLeaf->ConstructionCurvesOn(nullptr)); // its own wireframe bit
	fLeaf->SetQualityFlags(0);
	EXPECT_FALSE(fLeaf->ConstructionCurvesOn(nullptr));
	EXPECT_TRUE(fLeaf->ConstructionCurvesOn(fLeaf));
	fDoc.SetCurrentLayer(fLeaf); // the drawing layer
	EXPECT_TRUE(fLeaf->ConstructionCurvesOn(nullptr));
	fDoc.SetCurrentLayer(fInner); // the parent is current
	EXPECT_TRUE(fLeaf->ConstructionCurvesOn(nullptr));
	global = LDQ_WIREFRAME | kFills;
	EXPECT_FALSE(fLeaf->ConstructionCurvesOn(nullptr));
	global = LDQ_WIREFRAME | kOutlines;
	EXPECT_FALSE(fLeaf->ConstructionCurvesOn(nullptr));
	EXPECT_TRUE(fLeaf->ConstructionCurvesOn(fLeaf));

	KovoLayer loose;
	loose.SetQualityFlags(0);
	global = LDQ_WIREFRAME;
	EXPECT_FALSE(loose.ConstructionCurvesOn(nullptr));

	// Without the global wireframe bit nothing shows them.
	global = kFills | kOutlines;
	fLeaf->SetQualityFlags(KovoLayer::kDefaultQualityFlags);
	fDoc.SetCurrentLayer(fLeaf);
	for (const KovoLayer* layer : std::vector<const KovoLayer*> {fLeaf, fGroup, fHand})
		EXPECT_FALSE(layer->ConstructionCurvesOn(layer));
	global = saved;
}

TEST_F(LayerTreeTest, InheritedFlags)
{
	EXPECT_TRUE(fLeaf->IsEffectivelyVisible());
	fBone->SetVisible(false);
	EXPECT_FALSE(fLeaf->IsEffectivelyVisible());
	EXPECT_TRUE(fHand->IsEffectivelyVisible());
	fHand->SetVisible(false);
	EXPECT_FALSE(fHand->IsEffectivelyVisible());

	EXPECT_FALSE(fLeaf->IsImmuneToCameraInherited());
	fInner->SetImmuneToCamera(true);
	EXPECT_TRUE(fLeaf->IsImmuneToCameraInherited());
	EXPECT_TRUE(fInner->IsImmuneToCameraInherited());
	EXPECT_FALSE(fBone->IsImmuneToCameraInherited());
}

TEST_F(LayerTreeTest, OutsideBoneLayers)
{
	EXPECT_TRUE(fBone->IsOutsideBoneLayers());
	EXPECT_TRUE(fSwitch->IsOutsideBoneLayers());
	EXPECT_FALSE(fGroup->IsOutsideBoneLayers());
	EXPECT_FALSE(fInner->IsOutsideBoneLayers());
	EXPECT_FALSE(fLeaf->IsOutsideBoneLayers());
	EXPECT_FALSE(fHand->IsOutsideBoneLayers());
	KovoLayer* loose = AddNamed(*fGroup, "loose");
	EXPECT_TRUE(loose->IsOutsideBoneLayers());
}

TEST_F(LayerTreeTest, ResolveLinksFindsRootGroupThenDocument)
{
	auto linkOwned = std::make_unique<LinkLayer>();
	LinkLayer* link = linkOwned.get();
	fInner->AddLayer(std::move(linkOwned), false);
	link->SetPending(fHand->UUID(), fLeaf->UUID());

	// The top-level group: resolving starts from it and reaches the nested link.
	fGroup->ResolveLinksFrom(fGroup);
	EXPECT_EQ(link->Following(), fHand);
	EXPECT_EQ(link->DistortionLayer(), fLeaf);
	EXPECT_STREQ(link->FollowingUUID(), "");
	EXPECT_STREQ(link->DistortionUUID(), "");
	EXPECT_EQ(link->FollowingID(), -1);

	// A uuid outside the root group is found in the document; an unknown one stays null.
	link->SetPending(fArmB->UUID(), "no such layer");
	link->ResolveLinks(fBone);
	EXPECT_EQ(link->Following(), fArmB);
	EXPECT_EQ(link->DistortionLayer(), nullptr);
	EXPECT_STREQ(link->DistortionUUID(), "");
}

TEST_F(LayerTreeTest, ResolveLinksPrefersRootGroupCopy)
{
	// Two layers share a uuid, as after a paste: the one inside the root group wins.
	auto twinOwned = std::make_unique<KovoLayer>();
	twinOwned->SetUUID(fLeaf->UUID());
	KovoLayer* twin = twinOwned.get();
	fArmA->AddLayer(std::move(twinOwned), false);

	auto linkOwned = std::make_unique<LinkLayer>();
	LinkLayer* link = linkOwned.get();
	fArmA->AddLayer(std::move(linkOwned), false);
	link->SetPending(fLeaf->UUID(), "");
	link->ResolveLinks(fSwitch);
	EXPECT_EQ(link->Following(), twin);
	link->SetPending(fLeaf->UUID(), "");
	link->ResolveLinksFrom(fHand); // not a group: the document alone
	EXPECT_EQ(link->Following(), fLeaf);
}

TEST_F(LayerTreeTest, ResolveLinksFindsTopLevelBeforeNested)
{
	auto topOwned = std::make_unique<KovoLayer>();
	topOwned->SetUUID(fHand->UUID());
	KovoLayer* top = topOwned.get();
	fDoc.AddLayer(std::move(topOwned));

	auto linkOwned = std::make_unique<LinkLayer>();
	LinkLayer* link = linkOwned.get();
	fDoc.AddLayer(std::move(linkOwned));
	link->SetPending(fHand->UUID(), "");
	link->ResolveLinks(nullptr);
	EXPECT_EQ(link->Following(), top);
}

// doc > (path: a vector layer with an open and a closed curve, walker, group > inside)
class FollowCurveTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto path = std::make_unique<MeshLayer>();
		fPath = path.get();
		fOpen = fPath->Mesh()->AddCurve(std::make_unique<K_Curve>(0));
		fClosed = fPath->Mesh()->AddCurve(std::make_unique<K_Curve>(0));
		fClosed->fClosed = true;
		fDoc.AddLayer(std::move(path));
		auto walker = std::make_unique<KovoLayer>();
		fWalker = walker.get();
		fDoc.AddLayer(std::move(walker));
		auto group = std::make_unique<GroupLayer>();
		fGroup = group.get();
		fDoc.AddLayer(std::move(group));
		auto inside = std::make_unique<KovoLayer>();
		fInside = inside.get();
		fGroup->AddLayer(std::move(inside), false);
	}

	KovoDoc fDoc;
	MeshLayer* fPath = nullptr;
	K_Curve* fOpen = nullptr;
	K_Curve* fClosed = nullptr;
	KovoLayer* fWalker = nullptr;
	GroupLayer* fGroup = nullptr;
	KovoLayer* fInside = nullptr;
};

TEST_F(FollowCurveTest, ClampsOnOpenCurvesOnly)
{
	fWalker->SetFollowingCurve(fPath, fOpen, 1.5f, true);
	EXPECT_EQ(fWalker->GetFollowingLayer(), fPath);
	EXPECT_EQ(fWalker->GetFollowingCurve(), fOpen);
	EXPECT_FLOAT_EQ(fWalker->fFollowing.GetValue(0), 1.0f);
	EXPECT_EQ(fWalker->fFollowing.CountKeys(), 1);

	fWalker->SetFollowingCurve(fPath, fClosed, 1.5f, false);
	EXPECT_EQ(fWalker->GetFollowingCurve(), fClosed);
	EXPECT_FLOAT_EQ(fWalker->fFollowing.GetValue(0), 1.5f);

	fWalker->SetFollowingCurve(fPath, fOpen, -0.5f, false);
	EXPECT_FLOAT_EQ(fWalker->fFollowing.GetValue(0), 0.0f);
}

TEST_F(FollowCurveTest, SameLinkKeepsKeys)
{
	fWalker->SetFollowingCurve(fPath, fOpen, 0.25f, false);
	fWalker->fFollowing.SetValue(20, 0.75f);
	fWalker->SetFollowingCurve(fPath, fOpen, 0.5f, false);
	EXPECT_EQ(fWalker->fFollowing.CountKeys(), 2);
	EXPECT_FLOAT_EQ(fWalker->fFollowing.GetValue(0), 0.25f);
	// A new curve starts the channel over.
	fWalker->SetFollowingCurve(fPath, fClosed, 0.5f, false);
	EXPECT_EQ(fWalker->fFollowing.CountKeys(), 1);
	EXPECT_FLOAT_EQ(fWalker->fFollowing.GetValue(20), 0.5f);
}

TEST_F(FollowCurveTest, RefusesSelfFollowerAndInsideLayer)
{
	fWalker->SetFollowingCurve(fWalker, fOpen, 0.5f, false);
	EXPECT_EQ(fWalker->GetFollowingLayer(), nullptr);

	fWalker->SetFollowingCurve(fPath, fOpen, 0.5f, false);
	fPath->SetFollowingCurve(fWalker, nullptr, 0.3f, false);
	EXPECT_EQ(fPath->GetFollowingLayer(), nullptr);
	EXPECT_FLOAT_EQ(fPath->fFollowing.GetValue(0), 0.0f);

	fGroup->SetFollowingCurve(fInside, nullptr, 0.3f, false);
	EXPECT_EQ(fGroup->GetFollowingLayer(), nullptr);
	fInside->SetFollowingCurve(fGroup, nullptr, 0.3f, false);
	EXPECT_EQ(fInside->GetFollowingLayer(), fGroup);
}

TEST_F(FollowCurveTest, NoLayerClearsTheLink)
{
	fWalker->SetFollowingCurve(fPath, fOpen, 0.5f, false);
	fWalker->SetFollowingCurve(nullptr, nullptr, 0.2f, false);
	EXPECT_EQ(fWalker->GetFollowingLayer(), nullptr);
	EXPECT_EQ(fWalker->GetFollowingCurve(), nullptr);
	EXPECT_FLOAT_EQ(fWalker->fFollowing.GetValue(0), 0.2f);
}

TEST_F(FollowCurveTest, AClearedLinkStaysClearedAfterTheLayerWasWritten)
{
	fWalker->SetFollowingCurve(fPath, fOpen, 0.5f, false);
	// An undo snapshot writes the layer as a save does, naming the followed layer by its uuid.
	fDoc.PrepUndo(fWalker);
	fWalker->SetFollowingCurve(nullptr, nullptr, 0.0f, false);
	EXPECT_EQ(fWalker->GetFollowingLayer(), nullptr);
	EXPECT_EQ(fWalker->GetFollowingCurve(), nullptr);
}

TEST(LayerLinksWithoutDocument, ResolveLinksChangesNothing)
{
	GroupLayer group;
	auto target = std::make_unique<KovoLayer>();
	const std::string uuid = target->UUID();
	group.AddLayer(std::move(target), false);
	auto linkOwned = std::make_unique<LinkLayer>();
	LinkLayer* link = linkOwned.get();
	group.AddLayer(std::move(linkOwned), false);
	link->SetPending(uuid.c_str(), uuid.c_str());

	group.ResolveLinks(&group);
	EXPECT_EQ(link->Following(), nullptr);
	EXPECT_EQ(link->FollowingUUID(), uuid);
	EXPECT_EQ(link->DistortionUUID(), uuid);
	EXPECT_EQ(link->FollowingID(), 7);
}

// doc > outer (physics group) > middle (group) > bone > inner > layer, and middle > direct
class LayerPhysicsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto outer = std::make_unique<PhysicsGroup>();
		fOuter = outer.get();
		fDoc.AddLayer(std::move(outer));
		fMiddle = Add<PhysicsGroup>(*fOuter);
		fBone = Add<BoneLayer>(*fMiddle);
		fInner = Add<GroupLayer>(*fBone);
		fLayer = Add<LinkLayer>(*fInner);
		fDirect = Add<LinkLayer>(*fMiddle);
	}

	template <class T> T* Add(GroupLayer& group)
	{
		auto child = std::make_unique<T>();
		T* raw = child.get();
		group.AddLayer(std::move(child), false);
		return raw;
	}

	KovoDoc fDoc;
	PhysicsGroup* fOuter = nullptr;
	PhysicsGroup* fMiddle = nullptr;
	BoneLayer* fBone = nullptr;
	GroupLayer* fInner = nullptr;
	LinkLayer* fLayer = nullptr;
	LinkLayer* fDirect = nullptr;
};

TEST_F(LayerPhysicsTest, PhysicsParentIsNearestLiveGroup)
{
	EXPECT_EQ(fDirect->PhysicsParent(0), nullptr);
	fOuter->fPhysicsSwitch.SetValue(0, true);
	EXPECT_EQ(fDirect->PhysicsParent(0), fOuter);
	fMiddle->fPhysicsSwitch.SetValue(0, true);
	EXPECT_EQ(fDirect->PhysicsParent(0), fMiddle);
	// A baked group is passed over; it answers for itself instead.
	fMiddle->SetBaked(true);
	EXPECT_EQ(fDirect->PhysicsParent(0), fOuter);
	EXPECT_EQ(fMiddle->PhysicsParent(0), fMiddle);
	fMiddle->SetBaked(false);
	EXPECT_EQ(fMiddle->PhysicsParent(0), fOuter);
	// The search stops at the bone layer.
	EXPECT_EQ(fLayer->PhysicsParent(0), nullptr);
	EXPECT_EQ(fBone->PhysicsParent(0), fMiddle);
}

TEST_F(LayerPhysicsTest, PhysicsParentFollowsKeysAndActions)
{
	fOuter->fPhysicsSwitch.SetValue(10, true);
	EXPECT_EQ(fDirect->PhysicsParent(5), nullptr);
	EXPECT_EQ(fDirect->PhysicsParent(12), fOuter);
	EXPECT_EQ(fDirect->PhysicsParent(-1), fOuter);
	// While the document edits another action the group rests at frame 0.
	fDoc.SetEditingAction("walk");
	EXPECT_EQ(fDirect->PhysicsParent(12), nullptr);
	EXPECT_EQ(fDirect->PhysicsParent(-1), fOuter);
}

TEST_F(LayerPhysicsTest, PhysicsInEffect)
{
	EXPECT_FALSE(fLayer->IsPhysicsInEffect(0));
	fOuter->fPhysicsSwitch.SetValue(0, true);
	// Any group-like ancestor counts, bone layers included.
	EXPECT_TRUE(fLayer->IsPhysicsInEffect(0));
	EXPECT_TRUE(fMiddle->IsPhysicsInEffect(0));
	fLayer->SetPhysicsAllowed(false);
	EXPECT_FALSE(fLayer->IsPhysicsInEffect(0));
	EXPECT_TRUE(fOuter->IsPhysicsInEffect(0));
	EXPECT_TRUE(fOuter->IsPhysicsInEffect(-1));
}

TEST_F(LayerPhysicsTest, DropStalePhysicsBody)
{
	fOuter->fPhysicsSwitch.SetValue(0, true);
	fDirect->SetFakeBody();
	fDirect->DropStalePhysicsBody(0);
	EXPECT_TRUE(fDirect->HasBody());
	fDirect->SetPhysicsAllowed(false);
	fDirect->DropStalePhysicsBody(0);
	EXPECT_FALSE(fDirect->HasBody());
	EXPECT_FALSE(fDirect->HasJoint());

	fDirect->SetPhysicsAllowed(true);
	fDirect->SetFakeBody();
	fOuter->fPhysicsSwitch.SetValue(0, false);
	fDirect->DropStalePhysicsBody(0);
	EXPECT_FALSE(fDirect->HasBody());
}

TEST_F(LayerPhysicsTest, CopyKeepsPhysicsSwitchAndBakedFlag)
{
	fOuter->fPhysicsSwitch.SetValue(3, true);
	fOuter->SetBaked(true);
	std::unique_ptr<KovoLayer> copy = fOuter->Clone();
	const GroupLayer* group = static_cast<const GroupLayer*>(copy.get());
	EXPECT_TRUE(group->IsPhysicsEnabled(-1));
	EXPECT_TRUE(group->UsingBakedPhysics());
}

} // namespace
