// A layer as a mesh node of an FBX scene: a textured quad (or a skinned grid under bones), the
// layer's transform as the node's local transform and its channels as animation curves, one
// animation layer for the main timeline and one per action.

#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/fbxexport.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/fbx/vdp_fbx.h"

using vdp::FbxAnimCurve;
using vdp::FbxAnimLayer;
using vdp::FbxNode;
using vdp::FbxTime;

namespace {

constexpr const char* kImageFolder = "_fbx_export_temp_images_";
constexpr int32_t kGridCells = 20;
constexpr int32_t kHoldFrames = 10;
constexpr float kHiddenScale = 0.000001f;
constexpr float kMinBoneSize = 0.000001f;
// A layer name longer than this is cut, so that name, uuid and extension fit a file name.
constexpr int32_t kMaxNameBytes = 180;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;

template <class T> T* PointerParam(const VD_Message& params, const char* key)
{
	void* pointer = nullptr;
	if (!params.FindPointer(key, pointer))
		return nullptr;
	return static_cast<T*>(pointer);
}

float FloatParam(const VD_Message& params, const char* key, float fallback)
{
	float value = fallback;
	return params.FindFloat(key, value) ? value : fallback;
}

int32_t IntParam(const VD_Message& params, const char* key)
{
	int32_t value = 0;
	return params.FindInt(key, value) ? value : 0;
}

K_Skeleton* SkeletonOf(KovoLayer* layer)
{
	if (layer == nullptr || !layer->IsBoneType())
		return nullptr;
	return static_cast<BoneLayer*>(layer)->Skeleton();
}

// One animation layer with the action whose keys it carries (empty for the main timeline).
struct AnimTarget {
	std::string action;
	FbxAnimLayer* layer;
};

// The base layer first, then the actions of "FBX_AnimLayerList" in order; a missing list
// counts as an empty one and an entry without a layer is skipped.
std::vector<AnimTarget> AnimTargets(const VD_Message& params)
{
	std::vector<AnimTarget> targets;
	auto* base = PointerParam<FbxAnimLayer>(params, "FBX_AnimBaseLayer");
	if (base == nullptr)
		return targets;
	targets.push_back({"", base});
	const auto* list = PointerParam<VD_Message>(params, "FBX_AnimLayerList");
	if (list == nullptr)
		return targets;
	for (int32_t i = 0; i < list->CountKeys(); i++) {
		const char* name = list->GetKeyName(i);
		auto* layer = name != nullptr ? PointerParam<FbxAnimLayer>(*list, name) : nullptr;
		if (layer != nullptr)
			targets.push_back({name, layer});
	}
	return targets;
}

// Key times are seconds from the layer's own start.
class KeyClock {
public:
	KeyClock(int32_t offset, double fps) : fOffset(offset), fFps(fps > 0 ? fps : 24.0) {}
	FbxTime At(int32_t frame) const
	{
		FbxTime time;
		time.SetSecondDouble(double(frame - fOffset) / fFps);
		return time;
	}

private:
	int32_t fOffset;
	double fFps;
};

void SetKeyMode(FbxAnimCurve* curve, int32_t index, int32_t interpMode)
{
	if (interpMode == INTERP_LINEAR) {
		curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationLinear);
	} else if (interpMode == INTERP_STEP) {
		curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationConstant);
		curve->KeySetConstantMode(index, FbxAnimCurve::eConstantStandard);
	} else {
		curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationCubic);
		curve->KeySetTangentMode(index, FbxAnimCurve::eTangentGenericClamp);
	}
}

void AddCurveKey(FbxAnimCurve* curve, FbxTime time, float value, int32_t interpMode)
{
	const int32_t index = curve->KeyAdd(time);
	curve->KeySetValue(index, value);
	SetKeyMode(curve, index, interpMode);
}

// The three component curves of a property, opened for key changes while the object lives.
class CurveTriple {
public:
	CurveTriple(vdp::FbxProperty property, FbxAnimLayer* layer)
	{
		static constexpr const char* kAxes[] = {"X", "Y", "Z"};
		for (int i = 0; i < 3; i++) {
			fCurves[i] = property.GetCurve(layer, kAxes[i], true);
			fCurves[i]->KeyModifyBegin();
		}
	}
	~CurveTriple()
	{
		for (FbxAnimCurve* curve : fCurves)
			curve->KeyModifyEnd();
	}
	CurveTriple(const CurveTriple&) = delete;
	CurveTriple& operator=(const CurveTriple&) = delete;

	FbxAnimCurve* operator[](int i) const { return fCurves[i]; }
	void Add(FbxTime time, float x, float y, float z, int32_t interpMode)
	{
		AddCurveKey(fCurves[0], time, x, interpMode);
		AddCurveKey(fCurves[1], time, y, interpMode);
		AddCurveKey(fCurves[2], time, z, interpMode);
	}

private:
	FbxAnimCurve* fCurves[3];
};

} // namespace

VD_Path FbxTexturePath(const char* folder, const char* layerName, const char* uuid)
{
	// The name becomes part of a file name inside the image folder: no separators or other
	// characters a file name cannot hold, so "." and ".." only ever begin a longer name.
	VD_String name(layerName != nullptr ? layerName : "");
	if (name.Length() > kMaxNameBytes) {
		// Cut before the character the limit falls in, never inside it.
		int32_t cut = kMaxNameBytes;
		while (cut > 0 && (static_cast<unsigned char>(name.CharAt(cut)) & 0xc0) == 0x80)
			cut--;
		name = name.Left(cut);
	}
	name.SafeFileName();
	std::string safe;
	for (int32_t i = 0; i < name.Length(); i++) {
		const char c = name.CharAt(i);
		safe += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '_' : c;
	}
	safe += "_";
	safe += uuid != nullptr ? uuid : "";
	safe += ".png";
	VD_Path path(folder != nullptr ? folder : "");
	path.Append(safe.c_str());
	if (path.Exists())
		path = path.MakeUnique("_");
	return path;
}

void TagFbxObject(vdp::FbxObject* object)
{
	if (object != nullptr)
		object->AddUserBoolProperty("QDW_FBX", true);
}

void AddFbxNodeAncestors(std::vector<FbxNode*>& list, FbxNode* node)
{
	if (node == nullptr)
		return;
	std::vector<FbxNode*> chain;
	for (FbxNode* up = node; up != nullptr; up = up->GetParent())
		chain.push_back(up);
	for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
		if (std::find(list.begin(), list.end(), *it) == list.end())
			list.push_back(*it);
	}
}

void CreateFbxBindPose(vdp::FbxScene* scene, FbxNode* node)
{
	if (scene == nullptr || node == nullptr || node->GetNodeAttribute() == nullptr)
		return;
	const auto type = node->GetNodeAttribute()->GetAttributeType();
	if (type < vdp::FbxNodeAttribute::eMesh || type > vdp::FbxNodeAttribute::ePatch)
		return;
	auto* mesh = dynamic_cast<vdp::FbxMesh*>(node->GetNodeAttribute());
	if (mesh == nullptr)
		return;
	std::vector<FbxNode*> nodes;
	bool anyCluster = false;
	for (int32_t d = 0; d < mesh->GetDeformerCount(); d++) {
		auto* skin = dynamic_cast<vdp::FbxSkin*>(mesh->GetDeformer(d));
		if (skin == nullptr)
			continue;
		for (int32_t c = 0; c < skin->GetClusterCount(); c++) {
			FbxNode* link = skin->GetCluster(c)->GetLink();
			anyCluster = true;
			if (link == nullptr)
				continue;
			AddFbxNodeAncestors(nodes, link->GetParent());
			if (std::find(nodes.begin(), nodes.end(), link) == nodes.end())
				nodes.push_back(link);
		}
	}
	if (!anyCluster)
		return;
	if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
		nodes.push_back(node);
	vdp::FbxPose* pose = vdp::FbxPose::Create(scene, node->GetName().c_str());
	pose->SetIsBindPose(true);
	for (FbxNode* each : nodes)
		pose->Add(each, each->EvaluateGlobalTransform(), false);
	scene->AddPose(pose);
}

void KovoLayer::ExportFBX(VD_Message& params)
{
	auto* scene = PointerParam<vdp::FbxScene>(params, "FBX_Scene");
	if (scene == nullptr)
		return;
	K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer());
	const float globalScale = FloatParam(params, "FBX_GlobalScale", 1.0f);
	const float z = FloatParam(params, "FBX_Z", 0.0f);
	const int32_t renderOrder = IntParam(params, "FBX_RenderOrder");
	const int32_t vectorID = IntParam(params, "vectorID");
	const VD_String folderText = params.GetString("htmlFolderPath");
	params.Set("FBX_Z", VD_String("%f", double(z)).Buffer());
	params.Set("FBX_RenderOrder", VD_String("%d", renderOrder + 1).Buffer());

	const bool isVector = LayerType() == LT_VECTOR;
	bool anyBoundPoint = false;
	if (isVector) {
		const K_Mesh* mesh = static_cast<MeshLayer*>(this)->Mesh();
		for (int32_t i = 0; mesh != nullptr && i < mesh->CountPoints() && !anyBoundPoint; i++) {
			const int32_t bone = mesh->Point(i)->fParent;
			anyBoundPoint = bone >= 0 || bone == -2;
		}
	}

	if (fCachedImage.Width() <= 0 && fDocument != nullptr)
		(void)RenderToCachedImage(fDocument->CurFrame(), 16, 512, true);
	params.Set("vectorID", VD_String("%d", vectorID + 1).Buffer());

	VD_Path texturePath;
	if (fCachedImage.Width() > 0) {
		VD_Path folder(folderText.Buffer());
		// The document's export gives a private folder that it embeds and deletes afterwards.
		if (VD_String own; params.FindString("FBX_TextureFolder", own) && !own.IsEmpty())
			folder = VD_Path(own);
		else
			folder.Append(kImageFolder);
		bool isFolder = false;
		const bool folderReady = (folder.Exists(&isFolder) && isFolder) || folder.CreateFolder(false, true);
		if (folderReady) {
			const VD_Path file = FbxTexturePath(folder.Buffer(), Name(), NewUuidString().Buffer());
			if (SaveImageFile(file.Buffer(), &fCachedImage) == 0)
				texturePath = file;
		}
	}

	const double w = fCachedImageWidth;
	const double h = fCachedImageHeight;
	const double cx = fCachedImageCenterX;
	const double cy = fCachedImageCenterY;
	const bool skinned = skeleton != nullptr && fParentBone < 0 && (!isVector || anyBoundPoint);

	vdp::FbxMesh* mesh = vdp::FbxMesh::Create(scene, Name());
	vdp::FbxLayerElementUV* uvElement = mesh->CreateElementUV("DiffuseUV");
	auto& uv = uvElement->GetDirectArray();
	if (!skinned) {
		mesh->InitControlPoints(4);
		vdp::FbxDouble4* points = mesh->GetControlPoints();
		points[0] = {cx - w / 2, cy + h / 2, 0, 1};
		points[1] = {cx + w / 2, cy + h / 2, 0, 1};
		points[2] = {cx + w / 2, cy - h / 2, 0, 1};
		points[3] = {cx - w / 2, cy - h / 2, 0, 1};
		uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
		mesh->AddTriangle(0, 3, 2);
		mesh->AddTriangle(0, 2, 1);
	} else {
		VD_BBox bounds;
		Bounds(bounds);
		const double bw = bounds.IsEmpty() ? 1.0 : double(bounds.fMax.x - bounds.fMin.x);
		const double bh = bounds.IsEmpty() ? 1.0 : double(bounds.fMax.y - bounds.fMin.y);
		int32_t columns = kGridCells;
		int32_t rows = kGridCells;
		if (bw >= bh && bw > 0)
			rows = std::max(1, int32_t(std::lround(kGridCells * bh / bw)));
		else if (bh > 0)
			columns = std::max(1, int32_t(std::lround(kGridCells * bw / bh)));
		mesh->InitControlPoints((columns + 1) * (rows + 1));
		vdp::FbxDouble4* points = mesh->GetControlPoints();
		for (int32_t l = 0; l <= rows; l++) {
			for (int32_t a = 0; a <= columns; a++) {
				points[l * (columns + 1) + a] = {cx - w / 2 + w * a / columns,
				    cy + h / 2 - h * l / rows, 0, 1};
				uv.push_back({double(a) / columns, 1.0 - double(l) / rows});
			}
		}
		VD_PixelBuffer* pixels = fCachedImage.Width() > 0 ? fCachedImage.Buffer() : nullptr;
		// A triangle over nothing but transparent pixels is left out.
		auto visible = [&](int32_t p0, int32_t p1, int32_t p2) {
			if (pixels == nullptr)
				return true;
			const auto& c0 = uv[size_t(p0)];
			const auto& c1 = uv[size_t(p1)];
			const auto& c2 = uv[size_t(p2)];
			return !pixels->IsTransparentIn(float(c0[0]), float(c1[0]), float(c2[0]),
			    float(1 - c0[1]), float(1 - c1[1]), float(1 - c2[1]));
		};
		for (int32_t l = 0; l < rows; l++) {
			for (int32_t a = 0; a < columns; a++) {
				const int32_t topLeft = l * (columns + 1) + a;
				const int32_t topRight = topLeft + 1;
				const int32_t bottomLeft = topLeft + columns + 1;
				const int32_t bottomRight = bottomLeft + 1;
				if (visible(topLeft, bottomLeft, bottomRight))
					mesh->AddTriangle(topLeft, bottomLeft, bottomRight);
				if (visible(topLeft, bottomRight, topRight))
					mesh->AddTriangle(topLeft, bottomRight, topRight);
			}
		}
	}

	const std::string nodeName = std::string(Name()) + "|" + std::to_string(renderOrder);
	FbxNode* node = FbxNode::Create(scene, nodeName.c_str());
	TagFbxObject(node);
	node->SetNodeAttribute(mesh);
	node->SetShadingMode(FbxNode::eTextureShading);
	ExportFBXAnimation(params, node);

	vdp::FbxLayerElementMaterial* materialElement = mesh->CreateElementMaterial();
	materialElement->SetMappingMode(vdp::FbxLayerElementMaterial::eAllSame);
	materialElement->GetIndexArray().assign(1, 0);
	vdp::FbxSurfaceLambert* material = vdp::FbxSurfaceLambert::Create(scene, Name());
	material->Emissive().Set({0, 0, 0});
	material->Ambient().Set({1, 1, 1});
	material->AmbientFactor().Set(1.0);
	material->Diffuse().Set({1, 1, 1});
	material->DiffuseFactor().Set(1.0);
	material->TransparencyFactor().Set(1.0 - double(fAlpha.GetValue(0)));

	auto* baseLayer = PointerParam<FbxAnimLayer>(params, "FBX_AnimBaseLayer");
	if (baseLayer != nullptr && fAlpha.CountKeys() > 0) {
		const KeyClock clock(TotalTimingOffset(), fDocument != nullptr ? fDocument->Fps() : 24.0);
		FbxAnimCurve* curve = material->TransparencyFactor().GetCurve(baseLayer, nullptr, true);
		curve->KeyModifyBegin();
		for (int32_t i = 0; i < fAlpha.CountKeys(); i++) {
			const int32_t frame = fAlpha.GetKeyWhen(i);
			AddCurveKey(curve, clock.At(frame), 1.0f - fAlpha.GetValue(frame), INTERP_SMOOTH);
		}
		curve->KeyModifyEnd();
	}

	node->AddMaterial(material);
	AttachFbxLayerTexture(scene, material, Name(), texturePath.Buffer());

	FinishFbxLayerMesh(*this, scene, node, mesh, skinned ? skeleton : nullptr, z, globalScale);
}

void AttachFbxLayerTexture(vdp::FbxScene* scene, vdp::FbxSurfaceLambert* material,
    const char* name, const char* path)
{
	vdp::FbxFileTexture* texture = vdp::FbxFileTexture::Create(scene, name);
	texture->SetFileName(path);
	texture->SetTextureUse(vdp::FbxFileTexture::eStandard);
	texture->SetMappingType(vdp::FbxFileTexture::eUV);
	texture->SetMaterialUse(vdp::FbxFileTexture::eModelMaterial);
	texture->SetSwapUV(false);
	texture->SetTranslation(0, 0);
	texture->SetScale(1, 1);
	texture->SetRotation(0, 0, 0);
	texture->SetUVSet("DiffuseUV");
	texture->SetAlphaSource(vdp::FbxFileTexture::eBlack);
	material->ConnectSrcObject(texture, "DiffuseColor");
	material->ConnectSrcObject(texture, "TransparentColor");
}

void FinishFbxLayerMesh(KovoLayer& layer, vdp::FbxScene* scene, FbxNode* node,
    vdp::FbxMesh* mesh, K_Skeleton* skeleton, float z, float globalScale)
{
	if (skeleton != nullptr) {
		layer.ApplyFlexiBoneSubset();
		vdp::FbxSkin* skin = vdp::FbxSkin::Create(scene, "");
		VD_Matrix toBones;
		layer.GetTransformToBoneLayer(0, toBones, layer.Document());
		for (int32_t b = 0; b < skeleton->CountBones(); b++) {
			K_Bone* bone = skeleton->Bone(b);
			if (bone == nullptr || std::fabs(bone->fLength) < kMinBoneSize
			    || std::fabs(bone->fStrength) < kMinBoneSize || !bone->fInFlexiSubset)
				continue;
			auto* boneNode = static_cast<FbxNode*>(bone->fFbxNode);
			if (boneNode == nullptr)
				continue;
			vdp::FbxCluster* cluster = vdp::FbxCluster::Create(scene, "");
			cluster->SetLink(boneNode);
			cluster->SetLinkMode(vdp::FbxCluster::eNormalize);
			for (int32_t p = 0; p < mesh->GetControlPointsCount(); p++) {
				VD_Vector2 point(float(mesh->GetControlPoints()[p][0]),
				    float(mesh->GetControlPoints()[p][1]));
				toBones.Transform(point);
				cluster->AddControlPointIndex(p, skeleton->BoneInfluence(b, point));
			}
			cluster->SetTransformMatrix(node->EvaluateGlobalTransform());
			cluster->SetTransformLinkMatrix(boneNode->EvaluateGlobalTransform());
			skin->AddCluster(cluster);
		}
		layer.ReleaseFlexiBoneSubset();
		if (skin->GetClusterCount() == 0)
			skin->Destroy();
		else
			mesh->AddDeformer(skin);
	}

	for (int32_t p = 0; p < mesh->GetControlPointsCount(); p++) {
		vdp::FbxDouble4& point = mesh->GetControlPoints()[p];
		point[2] += z;
		point[3] += 1;
		for (double& component : point)
			component *= globalScale;
	}
	CreateFbxBindPose(scene, node);
}

void KovoLayer::ExportFBXAnimation(VD_Message& params, FbxNode* node)
{
	auto* scene = PointerParam<vdp::FbxScene>(params, "FBX_Scene");
	if (scene == nullptr || node == nullptr)
		return;
	const int32_t storedParentBone = fParentBone;
	if (fParentBone == -2)
		fParentBone = -1;
	const double g = FloatParam(params, "FBX_GlobalScale", 1.0f);
	const std::vector<AnimTarget> targets = AnimTargets(params);
	const double fps = fDocument != nullptr ? fDocument->Fps() : 24.0;

	// Parent: the parent bone's node through a node that undoes the bone's rest placement, the
	// given parent node, or the scene's root.
	K_Skeleton* skeleton = SkeletonOf(ControllingBoneLayer());
	K_Bone* parentBone = skeleton != nullptr && fParentBone >= 0 && fParentBone < skeleton->CountBones()
	    ? skeleton->Bone(fParentBone)
	    : nullptr;
	if (parentBone != nullptr && parentBone->fFbxNode != nullptr) {
		auto* boneNode = static_cast<FbxNode*>(parentBone->fFbxNode);
		FbxNode* between = FbxNode::Create(scene, "");
		TagFbxObject(between);
		boneNode->AddChild(between);
		between->AddChild(node);
		const float* rest = parentBone->fRestMatrix.fM;
		const double x0 = rest[12];
		const double y0 = rest[13];
		const double theta = std::atan2(double(rest[1]), double(rest[0])) * kRadiansToDegrees;
		between->LclTranslation().Set({-x0 * g, -y0 * g, 0});
		between->SetRotationPivot({x0 * g, y0 * g, 0});
		between->SetScalingPivot({x0 * g, y0 * g, 0});
		between->LclRotation().Set({0, 0, -theta});
		for (const AnimTarget& target : targets) {
			struct Constant {
				vdp::FbxProperty property;
				const char* axis;
				double value;
			} constants[] = {{between->LclRotation(), "Z", -theta},
			    {between->LclTranslation(), "X", -x0 * g},
			    {between->LclTranslation(), "Y", -y0 * g}};
			for (Constant& c : constants) {
				FbxAnimCurve* curve = c.property.GetCurve(target.layer, c.axis, true);
				curve->KeyModifyBegin();
				for (double seconds : {0.0, 10.0}) {
					FbxTime time;
					time.SetSecondDouble(seconds);
					AddCurveKey(curve, time, float(c.value), INTERP_STEP);
				}
				curve->KeyModifyEnd();
			}
		}
	} else {
		auto* parent = PointerParam<FbxNode>(params, "FBX_ParentNode");
		(parent != nullptr ? parent : scene->GetRootNode())->AddChild(node);
	}

	const auto scaleAt = [this](int32_t frame) {
		VD_Vector3 scale = fScale.GetValue(frame);
		if (fFlipH.GetValue(frame))
			scale.x = -scale.x;
		if (fFlipV.GetValue(frame))
			scale.y = -scale.y;
		return scale;
	};

	node->SetRotationPivot({fOrigin.x * g, fOrigin.y * g, 0});
	node->SetScalingPivot({fOrigin.x * g, fOrigin.y * g, 0});
	const VD_Vector3 translation = fTranslation.GetValue(0);
	node->LclTranslation().Set({translation.x * g, translation.y * g, translation.z * g});
	node->LclRotation().Set({fRotationX.GetValue(0) * kRadiansToDegrees,
	    fRotationY.GetValue(0) * kRadiansToDegrees, fRotationZ.GetValue(0) * kRadiansToDegrees});
	const VD_Vector3 scale = scaleAt(0);
	node->LclScaling().Set({scale.x, scale.y, scale.z});

	AnimChannel* channels[] = {
	    &fTranslation, &fRotationX, &fRotationY, &fRotationZ, &fScale, &fFlipH, &fFlipV, &fVisibility};
	auto* switchParent = fParent != nullptr && fParent->LayerType() == LT_SWITCH
	    ? static_cast<SwitchLayer*>(fParent)
	    : nullptr;
	const int32_t offset = TotalTimingOffset();
	const KeyClock clock(offset, fps);

	for (const AnimTarget& target : targets) {
		// Activating an action makes it when it is missing; those made here go again below.
		std::vector<AnimChannel*> made;
		for (AnimChannel* channel : channels) {
			if (!target.action.empty() && channel->ActionByName(target.action.c_str()) == nullptr)
				made.push_back(channel);
			channel->ActivateAction(target.action.c_str());
		}

		if (fTranslation.CountKeys() > 0) {
			CurveTriple curves(node->LclTranslation(), target.layer);
			int32_t last = 0;
			for (int32_t i = 0; i < fTranslation.CountKeys(); i++) {
				last = fTranslation.GetKeyWhen(i);
				const VD_Vector3 v = fTranslation.GetValue(last);
				curves.Add(clock.At(last), float(v.x * g), float(v.y * g), float(v.z * g),
				    fTranslation.GetKeyInterpModeByID(i));
			}
			const VD_Vector3 v = fTranslation.GetValue(last + kHoldFrames);
			curves.Add(clock.At(last + kHoldFrames), float(v.x * g), float(v.y * g),
			    float(v.z * g), INTERP_STEP);
		}

		const struct {
			AnimVal* channel;
			const char* axis;
		} rotations[] = {{&fRotationZ, "Z"}, {&fRotationX, "X"}, {&fRotationY, "Y"}};
		for (const auto& rotation : rotations) {
			AnimVal& channel = *rotation.channel;
			if (channel.CountKeys() == 0)
				continue;
			FbxAnimCurve* curve = node->LclRotation().GetCurve(target.layer, rotation.axis, true);
			curve->KeyModifyBegin();
			int32_t last = 0;
			for (int32_t i = 0; i < channel.CountKeys(); i++) {
				last = channel.GetKeyWhen(i);
				AddCurveKey(curve, clock.At(last), float(channel.GetValue(last) * kRadiansToDegrees),
				    channel.GetKeyInterpModeByID(i));
			}
			AddCurveKey(curve, clock.At(last + kHoldFrames),
			    float(channel.GetValue(last + kHoldFrames) * kRadiansToDegrees), INTERP_STEP);
			curve->KeyModifyEnd();
		}

		if (fScale.CountKeys() >= 2 || fFlipH.CountKeys() >= 2 || fFlipV.CountKeys() >= 2) {
			CurveTriple curves(node->LclScaling(), target.layer);
			int32_t latest = 0;
			for (int32_t i = 0; i < fScale.CountKeys(); i++) {
				const int32_t frame = fScale.GetKeyWhen(i);
				if (!fVisibility.GetValue(frame))
					continue;
				const VD_Vector3 s = scaleAt(frame);
				curves.Add(clock.At(frame), s.x, s.y, s.z, fScale.GetKeyInterpModeByID(i));
				latest = std::max(latest, frame);
			}
			for (AnimBool* flip : {&fFlipH, &fFlipV}) {
				if (flip->CountKeys() < 2)
					continue;
				for (int32_t i = 0; i < flip->CountKeys(); i++) {
					const int32_t frame = flip->GetKeyWhen(i);
					const VD_Vector3 s = scaleAt(frame);
					curves.Add(clock.At(frame), s.x, s.y, s.z, INTERP_STEP);
					latest = std::max(latest, frame);
				}
			}
			const VD_Vector3 s = scaleAt(latest + kHoldFrames);
			curves.Add(clock.At(latest + kHoldFrames), s.x, s.y, s.z, INTERP_STEP);
		}

		if (fVisibility.CountKeys() >= 2 || switchParent != nullptr) {
			FbxAnimCurve* visibility = node->Visibility().GetCurve(target.layer, nullptr, true);
			visibility->KeyModifyBegin();
			CurveTriple curves(node->LclScaling(), target.layer);
			bool any = false;
			int32_t latest = 0;
			bool lastVisible = true;
			const auto addState = [&](int32_t frame, bool visible) {
				AddCurveKey(visibility, clock.At(frame), visible ? 1.0f : 0.0f, INTERP_STEP);
				const VD_Vector3 s = visible ? scaleAt(frame)
				                             : VD_Vector3(kHiddenScale, kHiddenScale, kHiddenScale);
				curves.Add(clock.At(frame), s.x, s.y, s.z, INTERP_STEP);
				if (!any || frame >= latest) {
					latest = frame;
					lastVisible = visible;
				}
				any = true;
			};
			if (!(fVisibility.CountKeys() < 2 && fVisibility.CountKeys() > 0
			        && fVisibility.GetValueByID(0))) {
				for (int32_t i = 0; i < fVisibility.CountKeys(); i++) {
					const int32_t frame = fVisibility.GetKeyWhen(i);
					addState(frame, fVisibility.GetValue(frame));
				}
			}
			if (switchParent != nullptr) {
				AnimString* switchKeys = switchParent->SwitchValues();
				const int32_t switchOffset = switchParent->TotalTimingOffset();
				for (int32_t i = 0; i < switchKeys->CountKeys(); i++) {
					// The switch's key frame, in this layer's frames.
					const int32_t frame = switchKeys->GetKeyWhen(i) - switchOffset + offset;
					const char* shown = switchKeys->GetValueByID(i);
					addState(frame, shown != nullptr && std::string(shown) == Name());
				}
			}
			const int32_t hold = latest + kHoldFrames;
			AddCurveKey(visibility, clock.At(hold), lastVisible ? 1.0f : 0.0f, INTERP_STEP);
			const VD_Vector3 s = lastVisible ? scaleAt(hold)
			                                 : VD_Vector3(kHiddenScale, kHiddenScale, kHiddenScale);
			curves.Add(clock.At(hold), s.x, s.y, s.z, INTERP_STEP);
			visibility->KeyModifyEnd();
		}

		for (AnimChannel* channel : made) {
			channel->ActivateAction(nullptr);
			channel->DeleteAction(target.action.c_str());
		}
	}

	for (AnimChannel* channel : channels)
		channel->ActivateAction(nullptr);
	fParentBone = storedParentBone;
}
