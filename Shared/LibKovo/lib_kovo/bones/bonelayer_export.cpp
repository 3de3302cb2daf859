// A bone layer's part of the scene exports: a group's, plus its skeleton as web-animation
// data, as a skeleton file for game engines, and as FBX limb nodes with their animation.
#include "lib_kovo/bones/bonelayer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/fbxexport.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace {

constexpr int32_t kBonelayerExportPassWebAnimation = 3;
constexpr int32_t kPassSkeleton = 4;
constexpr int32_t kBonelayerExportPassFBX = 6;
constexpr int32_t kBonelayerExportPassSVG = 7;
constexpr char kBonelayerExportMemberEnd[] = ",\\\n";
// The skeleton file's degrees, with the value of pi it was written with.
constexpr double kDegreesPerRadian = 180.0 / 3.1415927;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
// The last key of a curve is held by a constant key this many frames later.
constexpr int32_t kHoldFrames = 10;
constexpr double kDefaultFps = 24.0;

// Limb colours of the bone tags 1 to 6.
constexpr unsigned char kTagColors[6][3] = {{220, 64, 64}, {240, 160, 0}, {240, 240, 0},
    {64, 220, 64}, {64, 64, 220}, {192, 96, 240}};

using vdp::FbxAnimCurve;
using vdp::FbxAnimLayer;
using vdp::FbxNode;

template <class T> T* PointerOption(const VD_Message& options, const char* key)
{
	void* pointer = nullptr;
	return options.FindPointer(key, pointer) ? static_cast<T*>(pointer) : nullptr;
}

void SetInterpolation(FbxAnimCurve* curve, int32_t index, int32_t mode)
{
	if (mode == INTERP_LINEAR) {
		curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationLinear);
	} else if (mode == INTERP_STEP) {
		curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationConstant);
		curve->KeySetConstantMode(index, FbxAnimCurve::eConstantStandard);
	} else {
		curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationCubic);
		curve->KeySetTangentMode(index, FbxAnimCurve::eTangentGenericClamp);
	}
}

// Keys one or more curves from a channel: every frame (constant) when dense, else the channel's
// own keys with their interpolation, and a constant key kHoldFrames after the last.
struct CurveWriter {
	int32_t timingOffset;
	double fps;

	vdp::FbxTime Time(int32_t frame) const
	{
		vdp::FbxTime time;
		time.SetSecondDouble(double(frame - timingOffset) / fps);
		return time;
	}

	template <class Value>
	void Write(const AnimChannel& channel, bool dense, const std::vector<FbxAnimCurve*>& curves,
	    Value value) const
	{
		for (FbxAnimCurve* curve : curves)
			curve->KeyModifyBegin();
		int32_t last = 0;
		const auto key = [&](int32_t frame, int32_t mode) {
			for (size_t c = 0; c < curves.size(); c++) {
				const int32_t index = curves[c]->KeyAdd(Time(frame));
				curves[c]->KeySetValue(index, float(value(frame, c)));
				SetInterpolation(curves[c], index, mode);
			}
			last = frame;
		};
		if (dense) {
			const int32_t duration = channel.Duration();
			for (int32_t frame = 0; frame <= duration; frame++)
				key(frame, INTERP_STEP);
		} else {
			for (int32_t id = 0; id < channel.CountKeys(); id++)
				key(channel.GetKeyWhen(id), channel.GetKeyInterpModeByID(id));
		}
		key(last + kHoldFrames, INTERP_STEP);
		for (FbxAnimCurve* curve : curves)
			curve->KeyModifyEnd();
	}
};

bool IsOnOrKeyed(const AnimBool& channel)
{
	return channel.GetValue(0) || channel.CountKeys() > 1;
}

} // namespace

void BoneLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (IsEditOnly())
		return;
	switch (kind) {
	case kBonelayerExportPassWebAnimation:
		if (!IsVisible() || stream.IsReadMode())
			return;
		stream.WriteChar('{');
		stream.WriteName("_vdType_");
		stream.WriteEscapedQuotedString("BoneLayer");
		stream.WriteText(kBonelayerExportMemberEnd);
		WriteWebAnimation(stream, kind, options);
		stream.WriteName("groupMask");
		stream.WriteInt(GetGroupMask());
		stream.WriteText(kBonelayerExportMemberEnd);
		options.SetPtr("boneLayer", this);
		stream.WriteText("\"skeleton\":\\\n");
		fSkeleton->WriteWebAnimation(stream, options);
		stream.WriteText(kBonelayerExportMemberEnd);
		stream.WriteText("\"layers\":[\\\n");
		_WriteWebChildren(stream, options);
		stream.WriteText("\\\n]}");
		return;
	case kPassSkeleton:
		WriteSkeletonJSON(stream);
		return;
	case kBonelayerExportPassFBX:
		_ExportFbxSkeleton(stream, options);
		return;
	case kBonelayerExportPassSVG:
		_OpenSvgGroup(stream);
		_ExportChildren(stream, kind, options, true);
		stream.WriteText("</g>\n");
		return;
	default:
		_ExportChildren(stream, kind, options, true);
		return;
	}
}

void BoneLayer::WriteSkeletonJSON(VD_IoStream& stream) const
{
	if (stream.IsReadMode())
		return;
	stream.WriteText("{\n\"bones\": [\n");
	std::vector<const K_Bone*> bones;
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		if (const K_Bone* bone = fSkeleton->Bone(i))
			bones.push_back(bone);
	}
	for (size_t i = 0; i < bones.size(); i++) {
		const K_Bone& bone = *bones[i];
		stream.WriteText("\t{\"name\":");
		stream.WriteEscapedQuotedString(bone.Name());
		if (const K_Bone* parent = fSkeleton->Bone(bone.fParent)) {
			stream.WriteText(",\"parent\":");
			stream.WriteEscapedQuotedString(parent->Name());
		}
		stream.WriteText(",\"length\":");
		stream.WriteFloat(bone.fLength);
		const VD_Vector2 position = bone.fAnimPos.GetValue(0);
		stream.WriteText(",\"x\":");
		stream.WriteFloat(position.x);
		stream.WriteText(",\"y\":");
		stream.WriteFloat(position.y);
		stream.WriteText(",\"rotation\":");
		stream.WriteFloat(float(double(bone.fAnimAngle.GetValue(0)) * kDegreesPerRadian));
		stream.WriteText(i + 1 < bones.size() ? "},\n" : "}\n");
	}
	stream.WriteText("]\n}\n");
}

void BoneLayer::_ExportFbxSkeleton(VD_IoStream& stream, VD_Message& options)
{
	auto* scene = PointerOption<vdp::FbxScene>(options, "FBX_Scene");
	FbxNode* layerNode = _CreateFbxNode(options);
	if (scene == nullptr || layerNode == nullptr)
		return;
	float scale = 1.0f;
	if (!options.FindFloat("FBX_GlobalScale", scale))
		scale = 1.0f;

	// The base layer (main timeline) first, then each action's layer.
	std::vector<std::pair<std::string, FbxAnimLayer*>> targets;
	if (auto* base = PointerOption<FbxAnimLayer>(options, "FBX_AnimBaseLayer"))
		targets.emplace_back("", base);
	if (const auto* list = PointerOption<VD_Message>(options, "FBX_AnimLayerList")) {
		for (int32_t i = 0; i < list->CountKeys(); i++) {
			const char* name = list->GetKeyName(i);
			auto* layer = name != nullptr ? PointerOption<FbxAnimLayer>(*list, name) : nullptr;
			if (layer != nullptr)
				targets.emplace_back(name, layer);
		}
	}
	const CurveWriter writer{TotalTimingOffset(),
	    fDocument != nullptr && fDocument->Fps() > 0.0f ? double(fDocument->Fps()) : kDefaultFps};

	std::vector<FbxNode*> nodes(size_t(fSkeleton->CountBones()), nullptr);
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		K_Bone* bone = fSkeleton->Bone(i);
		if (bone == nullptr)
			continue;
		const bool dense = fSkeleton->IsBoneATarget(i, 0) || fSkeleton->HasTargetedChildren(i)
		    || IsOnOrKeyed(bone->fIKLock);
		vdp::FbxSkeleton* limb = vdp::FbxSkeleton::Create(scene, bone->Name());
		limb->SetSkeletonType(vdp::FbxSkeleton::eLimbNode);
		const int32_t tag = bone->Tags() & 0xFF;
		if (tag >= 1 && tag <= 6) {
			const unsigned char* rgb = kTagColors[tag - 1];
			limb->SetLimbNodeColor({rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0});
		}
		FbxNode* node = FbxNode::Create(scene, bone->Name());
		TagFbxObject(node);
		node->SetNodeAttribute(limb);
		const VD_Vector2 position = bone->fAnimPos.GetValue(0);
		node->LclTranslation().Set({scale * double(position.x), scale * double(position.y), 0.0});
		node->LclRotation().Set({0.0, 0.0, double(bone->fAnimAngle.GetValue(0)) * kRadiansToDegrees});
		bone->fFbxNode = node;
		nodes[size_t(i)] = node;

		for (const auto& [action, layer] : targets) {
			bone->fAnimPos.ActivateAction(action.c_str());
			bone->fAnimAngle.ActivateAction(action.c_str());
			bone->fAnimScale.ActivateAction(action.c_str());
			if (bone->fAnimPos.CountKeys() >= 1) {
				vdp::FbxProperty translation = node->LclTranslation();
				translation.GetCurveNode(layer, true);
				const std::vector<FbxAnimCurve*> curves
				    = {translation.GetCurve(layer, "X", true), translation.GetCurve(layer, "Y", true)};
				writer.Write(bone->fAnimPos, dense, curves, [&](int32_t frame, size_t axis) {
					const VD_Vector2 p = bone->fAnimPos.GetValue(frame);
					return double(scale) * double(axis == 0 ? p.x : p.y);
				});
			}
			if (bone->fAnimAngle.CountKeys() >= 1) {
				vdp::FbxProperty rotation = node->LclRotation();
				rotation.GetCurveNode(layer, true);
				const std::vector<FbxAnimCurve*> curves = {rotation.GetCurve(layer, "Z", true)};
				writer.Write(bone->fAnimAngle, dense, curves, [&](int32_t frame, size_t) {
					return double(bone->fAnimAngle.GetValue(frame)) * kRadiansToDegrees;
				});
			}
			bone->fAnimPos.ActivateAction("");
			bone->fAnimAngle.ActivateAction("");
			bone->fAnimScale.ActivateAction("");
		}
	}
	for (int32_t i = 0; i < fSkeleton->CountBones(); i++) {
		K_Bone* bone = fSkeleton->Bone(i);
		if (bone == nullptr || nodes[size_t(i)] == nullptr)
			continue;
		FbxNode* parent = bone->fParent >= 0 && bone->fParent < fSkeleton->CountBones()
		    ? nodes[size_t(bone->fParent)]
		    : nullptr;
		(parent != nullptr ? parent : layerNode)->AddChild(nodes[size_t(i)]);
	}
	_ExportFbxChildren(stream, options, layerNode);
}
