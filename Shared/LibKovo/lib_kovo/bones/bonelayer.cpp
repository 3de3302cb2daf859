#include "lib_kovo/bones/bonelayer.h"

#include <cstring>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kDefaultWindDirection = 0.0f;
constexpr float kDefaultWindStrength = 100.0f;
constexpr float kDefaultTurbulentAmplitude = 0.8f;
constexpr float kDefaultTurbulentFrequency = 2.0f;

// While one of these tools is current, frame 0 shows the bones as posed, not at rest.
bool IsBonePosingTool(const char* tool)
{
	return std::strcmp(tool, "VD_ManipulateBones") == 0 || std::strcmp(tool, "VD_OffsetBone") == 0
	    || std::strcmp(tool, "VD_BoneStrength") == 0;
}

} // namespace

BoneLayer::BoneLayer()
    : fWindDirection(kDefaultWindDirection)
    , fWindStrength(kDefaultWindStrength)
    , fWindTurbulentAmplitude(kDefaultTurbulentAmplitude)
    , fWindTurbulentFrequency(kDefaultTurbulentFrequency)
    , fSkeleton(std::make_unique<K_Skeleton>())
{
	_InitBoneLayer();
}

BoneLayer::BoneLayer(const BoneLayer& other)
    : GroupLayer(other)
    , fWindDirection(kDefaultWindDirection)
    , fWindStrength(kDefaultWindStrength)
    , fWindTurbulentAmplitude(kDefaultTurbulentAmplitude)
    , fWindTurbulentFrequency(kDefaultTurbulentFrequency)
    , fSkeleton(std::make_unique<K_Skeleton>(*other.fSkeleton))
    , fGrandpaBone(other.fGrandpaBone)
{
	_InitBoneLayer();
	fWindDirection.Assign(other.fWindDirection);
	fWindStrength.Assign(other.fWindStrength);
	fWindTurbulentAmplitude.Assign(other.fWindTurbulentAmplitude);
	fWindTurbulentFrequency.Assign(other.fWindTurbulentFrequency);
	_ClearPhysicsSwitch();
	SetCurFrame(0, false, false);
}

BoneLayer::~BoneLayer() = default;

void BoneLayer::_InitBoneLayer()
{
	for (AnimVal* channel :
	    {&fWindDirection, &fWindStrength, &fWindTurbulentAmplitude, &fWindTurbulentFrequency})
		channel->SetLayerChannelFlag(true);
	fQualityFlags |= LDQ_WIREFRAME;
}

void BoneLayer::_ClearPhysicsSwitch()
{
	fPhysicsSwitch.Clear(0);
	fPhysicsSwitch.SetValue(0, false);
	fPhysicsSwitch.SetLayerChannelFlag(true);
}

const char* BoneLayer::ClassName() const
{
	return "BoneLayer";
}

bool BoneLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "BoneLayer") == 0)
		return true;
	return GroupLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> BoneLayer::Clone() const
{
	return std::make_unique<BoneLayer>(*this);
}

int32_t BoneLayer::LayerType() const
{
	return LT_BONE;
}

int32_t BoneLayer::VisibleBoneCount(int32_t kind) const
{
	if (kind < 1 || kind > kBoneKindCount)
		return 0;
	return fVisibleBoneCounts[kind - 1];
}

void BoneLayer::ClearBoneBinding()
{
	KovoLayer::ClearBoneBinding();
	fGrandpaBone = true;
}

void BoneLayer::Bounds(VD_BBox& bounds) const
{
	GroupLayer::Bounds(bounds);

	const KovoDoc* document = Document();
	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	const bool atRest
	    = document == nullptr || (docFrame <= 0 && !IsBonePosingTool(document->CurrentTool()));
	for (int32_t id = fSkeleton->CountBones() - 1; id >= 0; id--) {
		const K_Bone* bone = fSkeleton->Bone(id);
		if (bone == nullptr || bone->fHidden || !bone->IsGroupVisible(false))
			continue;
		const VD_Matrix& matrix = atRest ? bone->fRestMatrix : bone->fMovedMatrix;
		VD_Vector2 base(0.0f, 0.0f);
		VD_Vector2 tip(bone->fLength, 0.0f);
		matrix.Transform(base);
		matrix.Transform(tip);
		bounds.AccumulatePoint(base);
		bounds.AccumulatePoint(tip);
		bounds.fEmpty = false;
	}
}

void BoneLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto branch = [this](const char* nodeType) {
		auto node = std::make_unique<VD_Message>();
		node->Set("NodeType", nodeType);
		node->Set("LayerType", "4");
		node->Set("BranchName", Name());
		return node;
	};
	tree.push_back(branch("LStart"));
	GroupLayer::AddToLayerTree(tree);
	tree.push_back(branch("LEnd"));
}
