#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"

class BoneLayer;
class K_Bone;
class K_Mesh;
class K_Skeleton;
class KovoDoc;
class KovoLayer;
class MeshLayer;
class VD_Message;
class VD_Slider;
class VD_Vector2;
class GroupLayer;

// An adjustable number of the character description; only the value is edited and stored.
struct RangedValue {
	float value = 0.0f;
	float min = 0.0f;
	float max = 1.0f;
};

// The character wizard's record: the character description followed by the build state that the
// skeleton, primitive and walk builders share while one view is built.
class CharacterGenerator {
public:
	// The generated skeleton's bones, by their index in it.
	enum BoneRole : int32_t {
		kRoot = 0,
		kPelvis,
		kAbdomen,
		kTorso,
		kShoulderL,
		kUpperArmL,
		kForearmL,
		kHandL,
		kShoulderR,
		kUpperArmR,
		kForearmR,
		kHandR,
		kThighL,
		kShinL,
		kFootL,
		kThighR,
		kShinR,
		kFootR,
		kHead,
		kBoneCount
	};
	enum : int32_t { kCreature = 4, kMannequin = 5 };
	enum : int32_t { kPresetBoySpiky = 9813, kPresetCreature = 9817, kPresetMannequin = 9818 };
	enum : int32_t { kViewFront = 1, kViewFront34, kViewSide, kViewBack34, kViewBack };
	// The part-layer slots of the view being built.
	enum PartSlot : int32_t {
		kSlotPelvis = 0,
		kSlotTorso,
		kSlotHead,
		kSlotBelt,
		kSlotUpperArmL,
		kSlotForearmL,
		kSlotHandL,
		kSlotUpperArmR,
		kSlotForearmR,
		kSlotHandR,
		kSlotThighL,
		kSlotShinL,
		kSlotFootL,
		kSlotThighR,
		kSlotShinR,
		kSlotFootR,
		kSlotCount
	};

	CharacterGenerator();
	~CharacterGenerator();
	CharacterGenerator(const CharacterGenerator&) = delete;
	CharacterGenerator& operator=(const CharacterGenerator&) = delete;

	// The description.
	void ApplyStockPreset(int32_t code);
	void ApplyMannequinPreset();
	void Randomize();
	static void RandomizeValue(RangedValue& value);
	void ConstrainWidths();
	void WriteDescription(VD_Message& message) const;
	// Reads every stored key but the part documents. A number that does not parse or is not
	// finite leaves its field alone; ranged values are clamped into their ranges.
	void ReadDescription(const VD_Message& message);
	// The stroke width preference, 1 when unset or unusable.
	static float DefaultLineWidth();

	// The build state the driver prepares for a document: the body shares, the limb widths and
	// the outline width.
	void PrepareBuildState(int32_t documentHeight, float fps);

	// The skeleton and the rest pose of each view.
	void BuildSkeleton(K_Skeleton* skeleton);
	void SetRestPoseFront();
	void SetRestPoseFront34();
	void SetRestPoseSide();
	void SetRestPoseBack34();
	void SetRestPoseBack();
	// The rest pose of a view number, 1 to 5.
	void SetRestPose(int32_t view);
	static void SetAngleConstraints(K_Bone* bone, float minimum, float maximum);

	// The shape primitives.
	void MakeShapeFromSelection(bool filled, K_Mesh* mesh, const rgb_color* color);
	void BuildBoneQuad(MeshLayer* layer, float a, float b, BoneLayer* boneLayer, int32_t bone1,
	    float t1, int32_t bone2, float t2, float curvature);
	void BuildBoneSpan(
	    MeshLayer* layer, float a, float b, BoneLayer* boneLayer, int32_t bone, float curvature);
	void BuildJointDisc(MeshLayer* layer, float radius, BoneLayer* boneLayer, int32_t bone, float t);
	void BuildLimbSegment(MeshLayer* layer, float w0, float w1, BoneLayer* boneLayer, int32_t bone,
	    float muscles, bool lower, bool swapped);
	void BuildHeadOutline();
	// The procedural hand and foot of a hand or foot bone (role kHandL, kHandR, kFootL, kFootR)
	// in the view fView, drawn into an empty part layer.
	void BuildHandEndPiece(MeshLayer* layer, BoneLayer* boneLayer, int32_t handRole);
	void BuildFootEndPiece(MeshLayer* layer, BoneLayer* boneLayer, int32_t footRole);
	void RandomizeLineWidths(KovoLayer* layer);

	// The walk and the copying of movements.
	void BuildWalkCycle(int32_t view);
	void ApplyActionDocument(const KovoDoc* document, int32_t view);
	void KeyBoneChain(int32_t frame, int32_t bone);
	void KeySkeleton(int32_t frame);
	void PoseSkeletonAtFrame(int32_t frame);

	// The build driver: the character as a switch layer of view bone layers (view 0) or one
	// view, inserted into the document; returns the top layer it made.
	KovoLayer* BuildCharacter(KovoDoc* document, bool returnToMainTimeline, int32_t view,
	    bool movement, bool walkInMainTimeline, bool makeSwitch,
	    const std::vector<KovoDoc*>* actionDocuments);

	// Part layers and joint patches.
	// A duplicate of the document's first top-level layer whose trimmed name equals name.
	static std::unique_ptr<KovoLayer> FindPartLayer(const KovoDoc* document, const char* name);
	void AdaptPartLayer(KovoLayer* layer);
	void AddJointPatch(BoneLayer* boneLayer, KovoLayer* target, int32_t bone, float radius);

	// The view assembly.
	void AssembleFrontView(BoneLayer* boneLayer);
	void AssembleTurnedView(BoneLayer* boneLayer, int32_t view);
	void AssembleBackView(BoneLayer* boneLayer);

	// The body builders.
	void BuildHumanBody(BoneLayer* boneLayer, int32_t view);
	void BuildCreatureBody(BoneLayer* boneLayer, int32_t view);
	void BuildMannequinBody(BoneLayer* boneLayer, int32_t view);

	// The description, in record order.
	int32_t CharacterType = 2;
	RangedValue Scale {1.0f, 0.3f, 1.0f};
	RangedValue HeadHeight {0.2f, 0.1f, 1.0f};
	RangedValue TorsoHeight {0.314f, 0.1f, 1.0f};
	RangedValue LegLength {0.423f, 0.1f, 1.0f};
	RangedValue ArmLength {0.359f, 0.1f, 1.0f};
	RangedValue ShoulderWidth {0.173f, 0.01f, 0.75f};
	RangedValue BellyWidth {0.169f, 0.079f, 0.4f};
	RangedValue HipWidth {0.125f, 0.01f, 0.262f};
	RangedValue FootLength {0.145f, 0.01f, 0.25f};
	RangedValue HandLength {0.114f, 0.01f, 0.25f};
	int32_t PantsType = 2;
	int32_t ShirtType = 2;
	KovoDoc* HandDoc = nullptr;
	KovoDoc* FeetDoc = nullptr;
	RangedValue ArmWidth {0.026f, 0.005f, 0.15f};
	RangedValue LegWidth {0.039f, 0.005f, 0.15f};
	RangedValue ArmMuscles {1.06f, 0.25f, 2.39f};
	RangedValue LegMuscles {0.888f, 0.25f, 2.1f};
	KovoDoc* HeadDoc = nullptr;
	RangedValue TopHeadScale {0.8f, 0.25f, 2.0f};
	RangedValue MiddleHeadScale {0.6f, 0.25f, 2.0f};
	RangedValue BottomHeadScale {0.5f, 0.25f, 2.0f};
	RangedValue NeckWidth {0.099f, 0.0f, 0.5f};
	RangedValue FacialHorizontalCorrection {0.0f, -0.25f, 0.25f};
	RangedValue FacialVerticalCorrection {0.0f, -0.25f, 0.25f};
	KovoDoc* MouthDoc = nullptr;
	RangedValue MouthSize {0.077f, 0.01f, 0.229f};
	RangedValue MouthHeight {0.238f, 0.0f, 0.635f};
	KovoDoc* EyesDoc = nullptr;
	RangedValue EyeSize {0.069f, 0.01f, 0.271f};
	RangedValue EyeHeight {0.513f, 0.282f, 1.0f};
	RangedValue EyeSpacing {0.308f, 0.05f, 0.601f};
	KovoDoc* NoseDoc = nullptr;
	RangedValue NoseSize {0.082f, 0.02f, 0.25f};
	RangedValue NoseHeight {0.409f, 0.25f, 0.75f};
	KovoDoc* HeadPropDoc = nullptr;
	RangedValue HeadPropSize {0.25f, 0.1f, 0.75f};
	RangedValue HeadPropHeight {1.0f, 0.75f, 1.5f};
	RangedValue StepsPerSecond {2.5f, 0.5f, 10.0f};
	RangedValue StepDistance {0.5f, 0.1f, 0.75f};
	RangedValue StepHeight {0.3f, 0.0f, 1.0f};
	RangedValue ArmSwing {0.5f, 0.1f, 1.0f};
	RangedValue TorsoBend {0.25f, 0.01f, 0.75f};
	KovoDoc* ActionDoc = nullptr;
	rgb_color SkinColor {203, 223, 233, 255};
	rgb_color HairColor {140, 134, 80, 255};
	rgb_color LineColor {0, 0, 0, 255};
	rgb_color PantsColor {0, 0, 0, 255};
	rgb_color ShirtColor {0, 0, 0, 255};
	float LineWidth = 1.0f;
	bool RandomizeLineWidth = false;
	bool ScaleCompensation = true;
	VD_String Name;

	// The build state.
	float fHeadShare = 0.0f;
	float fTorsoShare = 0.0f;
	float fLegShare = 0.0f;
	float fUpperArmWidth = 0.0f;
	float fElbowWidth = 0.0f;
	float fWristWidth = 0.0f;
	float fThighWidth = 0.0f;
	float fKneeWidth = 0.0f;
	float fAnkleWidth = 0.0f;
	float fOutlineWidth = 0.0f;
	float fFps = 24.0f;
	int32_t fView = kViewFront;
	K_Skeleton* fSkeleton = nullptr;
	std::array<int32_t, kBoneCount> fBoneIndex {};
	std::array<K_Bone*, kBoneCount> fBone {};
	BoneLayer* fBoneLayer = nullptr;
	MeshLayer* fHeadLayer = nullptr;
	KovoDoc* fTargetDocument = nullptr;
	std::array<MeshLayer*, kSlotCount> fPart {};

private:
	void _SetCommonPose();
	void _SetFrontBackPose(bool back);
	void _SetTurnedPose(float phi, float psi, bool back);
	void _ConstrainFrontBack(bool back);
	void _ConstrainTurned(bool side);
	void _DrawClosedCurve(K_Mesh* mesh, const VD_Vector2* points, int32_t count);
	void _ReachWithBone(int32_t bone, const VD_Vector2& target, int32_t frame);
	void _LevelFoot(int32_t foot, int32_t shin, int32_t frame);
	std::unique_ptr<MeshLayer> _NewPartLayer(const char* key, int32_t boneRole, int32_t slot);
	KovoLayer* _AddLimbPart(BoneLayer* boneLayer, int32_t boneRole, int32_t slot,
	    const char* const* names, int32_t count);
	void _AddHandSwitch(BoneLayer* boneLayer, int32_t boneRole, int32_t slot);
	std::unique_ptr<GroupLayer> _NewHeadGroup();
	KovoLayer* _AddHeadPart(GroupLayer* group, const KovoDoc* source, const char* const* names,
	    int32_t count, const char* key, bool first);
	void _AddFacePart(GroupLayer* group, const KovoDoc* source, const char* const* names,
	    int32_t count, const char* key, float size, float height, float dx, float dy);
	void _AddHeadProp(GroupLayer* group, const char* const* names, int32_t count);
	void _FillTurnedHeadGroup(GroupLayer* group, int32_t view);
	void _FillFrontBackHeadGroup(GroupLayer* group, bool back);
	void _PelvisClothing(K_Mesh* mesh, bool side);
	void _DrawLimbs(BoneLayer* boneLayer, int32_t view);
};

// The integer range and setting of a ranged value's slider: thousandths, rounded half away from
// zero.
int32_t RoundHalfAwayFromZero(float x);
void RangedValueSliderRange(const RangedValue& value, int32_t& low, int32_t& high);
// A horizontal slider 200 long over the value's range in thousandths, sending the value-changed
// message; it starts at 1 clamped into that range.
std::unique_ptr<VD_Slider> MakeRangedValueSlider(const RangedValue& value);
void SetSliderFromValue(float value, VD_Slider* slider);
float ValueFromSlider(const VD_Slider* slider);

enum : int32_t { kCharWizValueChanged = 9801 };
