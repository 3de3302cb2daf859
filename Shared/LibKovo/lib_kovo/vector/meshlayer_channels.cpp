// The vector layer's channel list, its static-content test and its action switch.
#include "lib_kovo/vector/meshlayer.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

// The layer's own entries follow the base list's two marker entries; later base entries move
// down by the number inserted.
constexpr int32_t kOwnLast = 24;
constexpr int32_t kInserted = 23;
constexpr int32_t kAllChannelsID = 10026;
// Walking the mesh for sub-channel counts is given up above this many points, so that the
// timeline stays fast on large meshes.
constexpr int32_t kMaxWalkedPoints = 2500;
// The static-content test gives up above this many points.
constexpr int32_t kMaxStaticPoints = 1000;
// The curvature block of a point holds five sub-channels per curve through it.
constexpr int32_t kCurvatureBlock = 5;

enum : uint32_t {
	kMarkers = 1u << 0,
	kGroupEnd = 1u << 1,
	kNotInGraph = 1u << 2,
	kSelection = 1u << 3,
	kSeparable = 1u << 4,
	// The count takes a walk over the mesh and is given only when asked for.
	kWalked = 1u << 5
};

struct MeshEntry {
	int32_t id;
	const char* icon;
	const char* name;
	const char* group;
	uint32_t flags;
};

const MeshEntry kMeshEntries[] = {
    {10130, "lib_kovo/channel_doc_markers", "/Animation/Channels/DocumentMarkers=Document Markers",
        "/Animation/Channels/MarkersGroup=Markers", kMarkers},
    {10025, "lib_kovo/channel_layer_markers", "/Animation/Channels/LayerMarkers=Layer Markers",
        "/Animation/Channels/MarkersGroup=Markers", kMarkers | kGroupEnd},
    {10030, "lib_kovo/channel_point", "/Animation/Channels/PointMotion=Point Motion",
        "/Animation/Channels/VectorsGroup=Vectors", kNotInGraph},
    {10032, "lib_kovo/channel_curve", "/Animation/Channels/PointCurvature=Point Curvature",
        nullptr, kNotInGraph | kWalked},
    {10034, "lib_kovo/channel_fill", "/Animation/Channels/FillColor=Fill Color", nullptr,
        kNotInGraph},
    {10044, "lib_kovo/channel_shapefxxform",
        "/Animation/Channels/ShapeEffectTransforms=Shape Effect Transforms", nullptr,
        kNotInGraph},
    {10042, "lib_kovo/channel_shapefx", "/Animation/Channels/ShapeEffects=Shape Effects", nullptr,
        kNotInGraph | kWalked},
    {10046, "lib_kovo/channel_thickness", "/Animation/Channels/ShapeThickness=Shape Thickness",
        nullptr, 0},
    {10036, "lib_kovo/channel_line", "/Animation/Channels/LineColor=Line Color", nullptr,
        kNotInGraph},
    {10038, "lib_kovo/channel_width", "/Animation/Channels/LineWidth=Line Width", nullptr,
        kNotInGraph},
    {10040, "lib_kovo/channel_exposure", "/Animation/Channels/CurveExposure=Curve Exposure",
        nullptr, kNotInGraph},
    {10048, "lib_kovo/channel_pointcol", "/Animation/Channels/PointColor=Point Color", nullptr,
        kNotInGraph},
    {10050, "lib_kovo/channel_pointstrength",
        "/Animation/Channels/PointColorStrength=Point Color Strength", nullptr, kNotInGraph},
    {10031, "lib_kovo/channel_point_sel",
        "/Animation/Channels/SelectedPointMotion=Selected Point Motion",
        "/Animation/Channels/SelectedVectorsGroup=Selected Vectors",
        kSelection | kSeparable | kWalked},
    {10033, "lib_kovo/channel_curve_sel",
        "/Animation/Channels/SelectedPointCurvature=Selected Point Curvature", nullptr,
        kSelection | kWalked},
    {10035, "lib_kovo/channel_fill_sel",
        "/Animation/Channels/SelectedFillColor=Selected Fill Color", nullptr,
        kSelection | kNotInGraph | kWalked},
    {10045, "lib_kovo/channel_shapefxxform_sel",
        "/Animation/Channels/SelectedShapeEffectTransform=Selected Shape Effect Transform",
        nullptr, kSelection | kNotInGraph | kWalked},
    {10043, "lib_kovo/channel_shapefx_sel",
        "/Animation/Channels/SelectedShapeEffects=Selected Shape Effects", nullptr,
        kSelection | kNotInGraph | kWalked},
    {10047, "lib_kovo/channel_thickness_sel",
        "/Animation/Channels/SelectedShapeThickness=Selected Shape Thickness", nullptr,
        kSelection | kWalked},
    {10037, "lib_kovo/channel_line_sel",
        "/Animation/Channels/SelectedLineColor=Selected Line Color", nullptr,
        kSelection | kNotInGraph | kWalked},
    {10039, "lib_kovo/channel_width_sel",
        "/Animation/Channels/SelectedLineWidth=Selected Line Width", nullptr,
        kSelection | kWalked},
    {10041, "lib_kovo/channel_exposure_sel",
        "/Animation/Channels/SelectedCurveExposure=Selected Curve Exposure", nullptr,
        kSelection | kWalked},
    {10049, "lib_kovo/channel_pointcol_sel",
        "/Animation/Channels/SelectedPointColor=Selected Point Color", nullptr,
        kSelection | kWalked},
    {10051, "lib_kovo/channel_pointstrength_sel",
        "/Animation/Channels/SelectedPointColorStrength=Selected Point Color Strength", nullptr,
        kSelection | kWalked},
    {10052, "lib_kovo/channel_shape_order", "/Animation/Channels/ShapeOrder=Shape Order",
        nullptr, kGroupEnd | kNotInGraph}};
static_assert(std::size(kMeshEntries) == kOwnLast + 1);

// The selection colour the selection entries' icons are tinted with; the image cache keeps
// one icon per colour.
rgb_color sSelectionTint = {255, 0, 0, 255};

const rgb_color* SelectionTint()
{
	const uint8_t* colour = KovoModelState::Instance().selectionColor;
	sSelectionTint = rgb_color {colour[0], colour[1], colour[2], colour[3]};
	return &sSelectionTint;
}

bool PointCounts(const K_Point* point, bool visibleOnly, bool selectedOnly)
{
	if (point == nullptr)
		return false;
	if (selectedOnly)
		return point->fSelected;
	return !visibleOnly || !point->fHidden;
}

int32_t CountMeshPoints(const K_Mesh& mesh, bool visibleOnly, bool selectedOnly)
{
	if (!visibleOnly && !selectedOnly)
		return mesh.CountPoints();
	int32_t count = 0;
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		count += PointCounts(mesh.Point(i), visibleOnly, selectedOnly) ? 1 : 0;
	return count;
}

// The n-th point that counts; null past the end.
K_Point* NthPoint(const K_Mesh& mesh, int32_t n, bool visibleOnly, bool selectedOnly)
{
	if (n < 0)
		return nullptr;
	if (!visibleOnly && !selectedOnly)
		return mesh.Point(n);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		if (PointCounts(point, visibleOnly, selectedOnly) && n-- == 0)
			return point;
	}
	return nullptr;
}

int32_t CountCurvatureChannels(const K_Mesh& mesh, bool visibleOnly, bool selectedOnly)
{
	int32_t count = 0;
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		const K_Point* point = mesh.Point(i);
		if (PointCounts(point, visibleOnly, selectedOnly))
			count += kCurvatureBlock * point->CountCurves();
	}
	return count;
}

AnimChannel* CurvatureChannel(const K_Mesh& mesh, int32_t index, bool visibleOnly, bool selectedOnly)
{
	if (index < 0)
		return nullptr;
	int32_t start = 0;
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		if (!PointCounts(point, visibleOnly, selectedOnly))
			continue;
		const int32_t size = kCurvatureBlock * point->CountCurves();
		if (index >= start + size) {
			start += size;
			continue;
		}
		// The first block belongs to the point's first curve, the next to its last curve, and
		// so on backwards.
		const int32_t inBlock = index - start;
		int32_t position = -1;
		K_Curve* curve = point->Curve(-(inBlock / kCurvatureBlock), position);
		if (curve == nullptr || position < 0)
			return nullptr;
		switch (inBlock % kCurvatureBlock) {
		case 0:
			return curve->Curvature(position);
		case 1:
			return curve->Weight(position, true);
		case 2:
			return curve->Offset(position, true);
		case 3:
			return curve->Weight(position, false);
		default:
			return curve->Offset(position, false);
		}
	}
	return nullptr;
}

int32_t CountShapes(const K_Mesh& mesh, bool selectedOnly)
{
	if (!selectedOnly)
		return mesh.CountShapes();
	int32_t count = 0;
	for (int32_t i = 0; i < mesh.CountShapes(); i++)
		count += mesh.Shape(i)->fSelected ? 1 : 0;
	return count;
}

K_Shape* NthShape(const K_Mesh& mesh, int32_t n, bool selectedOnly)
{
	if (n < 0)
		return nullptr;
	if (!selectedOnly)
		return n < mesh.CountShapes() ? mesh.Shape(n) : nullptr;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		K_Shape* shape = mesh.Shape(i);
		if (shape->fSelected && n-- == 0)
			return shape;
	}
	return nullptr;
}

// The effects of a shape's style in channel order: fill, second fill, line.
void ShapeEffects(const K_Shape& shape, K_ShapeStyle* effects[3])
{
	effects[0] = shape.fMyStyle.FillEffect();
	effects[1] = shape.fMyStyle.FillEffect2();
	effects[2] = shape.fMyStyle.LineEffect();
}

int32_t CountEffectChannels(const K_Mesh& mesh, bool selectedOnly)
{
	int32_t count = 0;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		const K_Shape* shape = mesh.Shape(i);
		if (selectedOnly && !shape->fSelected)
			continue;
		K_ShapeStyle* effects[3];
		ShapeEffects(*shape, effects);
		for (const K_ShapeStyle* effect : effects)
			count += effect != nullptr ? effect->CountChannels() : 0;
	}
	return count;
}

AnimChannel* EffectChannel(const K_Mesh& mesh, int32_t index, bool selectedOnly)
{
	if (index < 0)
		return nullptr;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		const K_Shape* shape = mesh.Shape(i);
		if (selectedOnly && !shape->fSelected)
			continue;
		K_ShapeStyle* effects[3];
		ShapeEffects(*shape, effects);
		for (K_ShapeStyle* effect : effects) {
			const int32_t count = effect != nullptr ? effect->CountChannels() : 0;
			if (index < count)
				return effect->Channel(index);
			index -= count;
		}
	}
	return nullptr;
}

AnimChannel* EffectTransformChannel(K_Shape* shape, int32_t which)
{
	if (shape == nullptr)
		return nullptr;
	switch (which) {
	case 0:
		return &shape->fEffectScale;
	case 1:
		return &shape->fEffectRotation;
	default:
		return &shape->fEffectOffset;
	}
}

bool AllPointsSelected(const K_Curve& curve)
{
	for (int32_t p = 0; p < curve.CountPoints(); p++) {
		const K_Point* point = curve.Point(p);
		if (point == nullptr || !point->fSelected)
			return false;
	}
	return true;
}

int32_t CountExposureChannels(const K_Mesh& mesh, bool selectedOnly)
{
	if (!selectedOnly)
		return 2 * mesh.CountCurves();
	int32_t count = 0;
	for (int32_t c = 0; c < mesh.CountCurves(); c++)
		count += AllPointsSelected(*mesh.Curve(c)) ? 2 : 0;
	return count;
}

AnimChannel* ExposureChannel(const K_Mesh& mesh, int32_t index, bool selectedOnly)
{
	if (index < 0)
		return nullptr;
	int32_t n = index / 2;
	for (int32_t c = 0; c < mesh.CountCurves(); c++) {
		K_Curve* curve = mesh.Curve(c);
		if (selectedOnly && !AllPointsSelected(*curve))
			continue;
		if (n-- == 0)
			return index % 2 == 1 ? curve->fEndPercent.get() : curve->fStartPercent.get();
	}
	return nullptr;
}

// Whether the scale channel keeps x and y equal at each of its keys.
bool UniformScaleKeys(const KovoLayer& layer)
{
	const AnimVec3& scale = layer.fScale;
	const int32_t keys = scale.CountKeys();
	if (keys < 2)
		return true;
	for (int32_t k = 0; k < keys; k++) {
		const VD_Vector3 value = scale.GetValue(scale.GetKeyWhen(k));
		if (std::fabs(value.x - value.y) > 1e-6f)
			return false;
	}
	return true;
}

// Whether a channel of the first kinds entries (selection-based and All Channels entries aside)
// has more than one key.
bool AnyEntryAnimated(MeshLayer& layer, int32_t kinds)
{
	KovoLayerChannel record;
	record.skipTexts = true;
	for (int32_t kind = 0; kind < kinds; kind++) {
		record.skipSubChannelTotal = true;
		layer.GetChannelInfo(kind, record, false);
		if (record.selectionBased || record.channelID == kAllChannelsID)
			continue;
		record.skipSubChannelTotal = false;
		layer.GetChannelInfo(kind, record, false);
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			const AnimChannel* channel = layer.Channel(kind, sub, nullptr, false);
			if (channel != nullptr && channel->CountKeys() > 1)
				return true;
		}
	}
	return false;
}

} // namespace

int32_t MeshLayer::CountChannels() const
{
	return KovoLayer::CountChannels() + kInserted;
}

void MeshLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	const bool walkable = fMesh->CountPoints() <= kMaxWalkedPoints;
	if (index > kOwnLast) {
		KovoLayer::GetChannelInfo(index - kInserted, record, selectedOnly && walkable);
		return;
	}
	record.Clear();
	if (index < 0)
		return;
	const MeshEntry& entry = kMeshEntries[index];
	record.channelID = entry.id;
	record.lastInGroup = (entry.flags & kGroupEnd) != 0;
	record.markerEntry = (entry.flags & kMarkers) != 0;
	record.selectionBased = (entry.flags & kSelection) != 0;
	record.separableDimensions = (entry.flags & kSeparable) != 0;
	record.graphable = (entry.flags & kNotInGraph) == 0;
	if (!record.skipTexts) {
		record.icon = record.selectionBased ? GetResourceImage(entry.icon, true, SelectionTint())
		                                    : GetResourceImage(entry.icon, true);
		record.name.Set(Localize(entry.name));
		if (entry.group != nullptr)
			record.groupName.Set(Localize(entry.group));
	}

	const bool visibleOnly = selectedOnly && walkable;
	const K_Mesh& mesh = *fMesh;
	if ((entry.flags & kWalked) != 0 && (record.skipSubChannelTotal || !walkable)) {
		record.subChannelCount = 0;
		return;
	}
	switch (index) {
	case 0:
	case 1:
	case 24:
		record.subChannelCount = 1;
		break;
	case 2:
	case 9:
	case 11:
	case 12:
		record.subChannelCount = CountMeshPoints(mesh, visibleOnly, false);
		break;
	case 3:
		record.subChannelCount = CountCurvatureChannels(mesh, visibleOnly, false);
		break;
	case 4:
	case 7:
	case 8:
		record.subChannelCount = mesh.CountShapes();
		break;
	case 5:
		record.subChannelCount = 3 * mesh.CountShapes();
		break;
	case 6:
		record.subChannelCount = CountEffectChannels(mesh, false);
		break;
	case 10:
		record.subChannelCount = CountExposureChannels(mesh, false);
		break;
	case 13:
	case 20:
	case 22:
	case 23:
		record.subChannelCount = CountMeshPoints(mesh, false, true);
		break;
	case 14:
		record.subChannelCount = CountCurvatureChannels(mesh, false, true);
		break;
	case 15:
	case 19: {
		KovoModelState& state = KovoModelState::Instance();
		const int32_t selected = CountShapes(mesh, true);
		// Editing selected shapes takes over from the style the panel shows.
		if (selected > 0)
			state.styleWndStyle = nullptr;
		record.subChannelCount = selected == 0 && state.styleWndStyle != nullptr ? 1 : selected;
		break;
	}
	case 16:
		record.subChannelCount = 3 * CountShapes(mesh, true);
		break;
	case 17:
		record.subChannelCount = CountEffectChannels(mesh, true);
		break;
	case 18:
		record.subChannelCount = CountShapes(mesh, true);
		break;
	case 21:
		record.subChannelCount = CountExposureChannels(mesh, true);
		break;
	default:
		break;
	}
}

AnimChannel* MeshLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	const bool walkable = fMesh->CountPoints() <= kMaxWalkedPoints;
	if (index > kOwnLast)
		return KovoLayer::Channel(index - kInserted, subIndex, document, selectedOnly && walkable);
	if (index < 0 || subIndex < 0)
		return nullptr;
	const bool visibleOnly = selectedOnly && walkable;
	const K_Mesh& mesh = *fMesh;
	auto pointChannel = [&](bool selected, int32_t which) -> AnimChannel* {
		K_Point* point = NthPoint(mesh, subIndex, selected ? false : visibleOnly, selected);
		if (point == nullptr)
			return nullptr;
		switch (which) {
		case 0:
			return &point->fAnimPos;
		case 1:
			return &point->fWidth;
		case 2:
			return &point->fColor;
		default:
			return &point->fColorStrength;
		}
	};
	auto styleColour = [&](bool fill) -> AnimChannel* {
		K_Style* open = KovoModelState::Instance().styleWndStyle;
		if (open != nullptr)
			return subIndex == 0 ? (fill ? &open->fFillCol : &open->fLineCol) : nullptr;
		K_Shape* shape = NthShape(mesh, subIndex, true);
		if (shape == nullptr)
			return nullptr;
		return fill ? &shape->fMyStyle.fFillCol : &shape->fMyStyle.fLineCol;
	};
	switch (index) {
	case 0:
	case 1:
		if (subIndex != 0)
			return nullptr;
		return KovoLayer::Channel(index, 0, document, false);
	case 2:
		return pointChannel(false, 0);
	case 9:
		return pointChannel(false, 1);
	case 11:
		return pointChannel(false, 2);
	case 12:
		return pointChannel(false, 3);
	case 3:
		return CurvatureChannel(mesh, subIndex, visibleOnly, false);
	case 4:
	case 8: {
		K_Shape* shape = NthShape(mesh, subIndex, false);
		if (shape == nullptr)
			return nullptr;
		return index == 4 ? &shape->fMyStyle.fFillCol : &shape->fMyStyle.fLineCol;
	}
	case 7: {
		K_Shape* shape = NthShape(mesh, subIndex, false);
		return shape != nullptr ? &shape->f3DThickness : nullptr;
	}
	case 5:
		return EffectTransformChannel(NthShape(mesh, subIndex / 3, false), subIndex % 3);
	case 6:
		return EffectChannel(mesh, subIndex, false);
	case 10:
		return ExposureChannel(mesh, subIndex, false);
	case 13:
		return pointChannel(true, 0);
	case 20:
		return pointChannel(true, 1);
	case 22:
		return pointChannel(true, 2);
	case 23:
		return pointChannel(true, 3);
	case 14:
		return CurvatureChannel(mesh, subIndex, false, true);
	case 15:
		return styleColour(true);
	case 19:
		return styleColour(false);
	case 16:
		return EffectTransformChannel(NthShape(mesh, subIndex / 3, true), subIndex % 3);
	case 17:
		return EffectChannel(mesh, subIndex, true);
	case 18: {
		K_Shape* shape = NthShape(mesh, subIndex, true);
		return shape != nullptr ? &shape->f3DThickness : nullptr;
	}
	case 21:
		return ExposureChannel(mesh, subIndex, true);
	case 24:
		return subIndex == 0 ? mesh.fShapeOrder.get() : nullptr;
	default:
		return nullptr;
	}
}

void MeshLayer::ActivateAction(const char* name, bool createIfMissing)
{
	KovoLayer::ActivateAction(name, createIfMissing);
	fAnimatedChannelsCache = -1;
}

bool MeshLayer::IsStaticFlat()
{
	if (f3DVersion != nullptr)
		return false;
	const KovoDoc* document = Document();
	const bool drawingLayer = document != nullptr && document->GetDrawingLayer() == this;
	if (fStaticFlat != -1 && !drawingLayer)
		return fStaticFlat == 1;
	fStaticFlat = 0;
	if (!KovoLayer::IsStaticFlat() || f3DMode != VECTOR3D_NONE)
		return false;
	if (GetFollowingLayer() != nullptr && GetFollowingCurve() != nullptr)
		return false;
	for (const KovoLayer* layer = this; layer != nullptr; layer = layer->Parent()) {
		if (!UniformScaleKeys(*layer))
			return false;
	}
	if (const auto* parentSwitch = dynamic_cast<const SwitchLayer*>(Parent());
	    parentSwitch != nullptr && parentSwitch->InterpMode())
		return false;
	const KovoLayer* boneLayer = ControllingBoneLayer();
	if (boneLayer != nullptr && LayerParentBone() == -1) {
		const auto* bones = dynamic_cast<const BoneLayer*>(boneLayer);
		if (bones != nullptr && bones->Skeleton()->CountBones() > 0) {
			for (int32_t i = 0; i < fMesh->CountPoints(); i++) {
				if (fMesh->Point(i)->fParent != -1)
					return false;
			}
		}
	}
	if (fMesh->CountPoints() > kMaxStaticPoints)
		return false;
	if (AnyEntryAnimated(*this, kInserted))
		return false;
	fStaticFlat = 1;
	return true;
}

bool MeshLayer::IsGeometryStatic()
{
	KovoDoc* document = Document();
	if (document != nullptr && document->IsPlaying() && f3DStaticCache != -1)
		return f3DStaticCache == 1;
	// A false answer stays cached.
	f3DStaticCache = 0;
	if (document == nullptr)
		return false;
	if (document->GetDrawingLayer() == this) {
		fAnimatedChannelsCache = -1;
		return false;
	}
	const uint32_t globalFlags = KovoModelState::Instance().DrawQualityFlags();
	const auto* parentGroup = dynamic_cast<const GroupLayer*>(Parent());
	// The 3D conversion asks with its own version and mode out of view.
	const bool has3D = !fAsking3DStatic && (f3DVersion != nullptr || f3DMode != VECTOR3D_NONE);
	if (fRestPoseAction || has3D
	    || fPartsSelector != 2 || (GetFollowingLayer() != nullptr && GetFollowingCurve() != nullptr)
	    || GetDistortionMeshLayer() != nullptr
	    || std::strcmp(document->CurrentTool(), "VD_FollowCurve") == 0
	    || std::strcmp(document->CurrentTool(), "VD_CurveProfile") == 0
	    || (globalFlags & LDQ_GRAY_UNSELECTED) != 0 || (QualityFlags() & LDQ_WIREFRAME) != 0
	    || (MaskingMode() > MM_NOTMASKED && parentGroup != nullptr
	        && parentGroup->GetGroupMask() != GROUP_MASK_NONE))
		return false;
	for (const KovoLayer* ancestor = Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
		const auto* switcher = dynamic_cast<const SwitchLayer*>(ancestor);
		if (switcher != nullptr && switcher->InterpMode())
			return false;
	}
	if (ControllingBoneLayer() != nullptr && LayerParentBone() == -1)
		return false;

	if (fAnimatedChannelsCache == 1)
		return false;
	if (fAnimatedChannelsCache == -1) {
		fAnimatedChannelsCache = 1;
		if (AnyEntryAnimated(*this, kInserted))
			return false;
		fAnimatedChannelsCache = 0;
	}
	f3DStaticCache = 1;
	return true;
}
