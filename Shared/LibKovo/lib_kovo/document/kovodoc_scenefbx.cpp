// The FBX kind of the scene export: the scene with its document information, one animation
// stack per timeline, the document camera and its curves; then the layers add their nodes and
// the scene is written. The FBX objects live for one call, whatever way it ends.

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodoc_export_p.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/layers/fbxexport.h"
#include "lib_kovo/layers/exportfiles_p.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace {

using vdp::FbxAnimCurve;
using vdp::FbxAnimLayer;
using vdp::FbxAnimStack;
using vdp::FbxTime;

constexpr double kRadiansToDegrees = 57.29577951308232;
// Scene units per document unit.
constexpr double kGlobalScale = 100.0;
// The closing key lies this many frames after a channel's last key.
constexpr int32_t kClosingKeyFrames = 10;

FbxTime SecondsTime(double seconds)
{
	FbxTime time;
	time.SetSecondDouble(seconds);
	return time;
}

FbxAnimStack* NewStack(vdp::FbxScene* scene, const char* name, double seconds, FbxAnimLayer** layer,
    const char* layerName)
{
	FbxAnimStack* stack = FbxAnimStack::Create(scene, name);
	stack->SetLocalTimeSpan(FbxTime(0), SecondsTime(seconds));
	*layer = FbxAnimLayer::Create(scene, layerName);
	stack->AddMember(*layer);
	return stack;
}

// One key per channel key (time = frame / fps) with the value the mapping gives, then a
// constant key kClosingKeyFrames after the last one.
template <typename ValueAt>
void KeyCurve(FbxAnimCurve* curve, const AnimChannel& channel, double fps, ValueAt valueAt)
{
	if (curve == nullptr || channel.CountKeys() == 0)
		return;
	curve->KeyModifyBegin();
	int32_t lastFrame = 0;
	for (int32_t id = 0; id < channel.CountKeys(); id++) {
		const int32_t frame = channel.GetKeyWhen(id);
		const int32_t index = curve->KeyAdd(SecondsTime(frame / fps));
		curve->KeySetValue(index, static_cast<float>(valueAt(frame)));
		switch (channel.GetKeyInterpModeByID(id)) {
		case INTERP_LINEAR:
			curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationLinear);
			break;
		case INTERP_STEP:
			curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationConstant);
			curve->KeySetConstantMode(index, FbxAnimCurve::eConstantStandard);
			break;
		default:
			curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationCubic);
			curve->KeySetTangentMode(index, FbxAnimCurve::eTangentGenericClamp);
			break;
		}
		lastFrame = frame;
	}
	const int32_t closing = lastFrame + kClosingKeyFrames;
	const int32_t index = curve->KeyAdd(SecondsTime(closing / fps));
	curve->KeySetValue(index, static_cast<float>(valueAt(closing)));
	curve->KeySetInterpolation(index, FbxAnimCurve::eInterpolationConstant);
	curve->KeySetConstantMode(index, FbxAnimCurve::eConstantStandard);
	curve->KeyModifyEnd();
}

// Puts the process-wide preview switch back however the export ends.
class PreviewModeRestorer {
public:
	PreviewModeRestorer() : fSaved(KovoLayer::FBXPreviewMode()) {}
	~PreviewModeRestorer() { Restore(); }
	PreviewModeRestorer(const PreviewModeRestorer&) = delete;
	PreviewModeRestorer& operator=(const PreviewModeRestorer&) = delete;
	void Restore()
	{
		if (!fRestored)
			KovoLayer::SetFBXPreviewMode(fSaved);
		fRestored = true;
	}

private:
	bool fSaved;
	bool fRestored = false;
};

} // namespace

void KovoDoc::_ExportFBX(VD_IoStream& stream, VD_Message& options)
{
	std::unique_ptr<vdp::FbxManager> manager = vdp::FbxManager::Create();
	if (manager == nullptr) {
		std::printf("Error: Unable to create FBX Manager!\n");
		return;
	}
	std::printf("Autodesk FBX SDK version %s\n", vdp::FbxManager::GetVersion());

	VD_String path;
	const bool hasPath = options.FindString("path", path) && !path.IsEmpty();
	const VD_String sceneName = hasPath
	    ? VD_Path(path).NameWithoutExtension()
	    : VD_String(Localize("/Kovo/Document/KovoFBXExport=Kovo FBX Export"));
	vdp::FbxScene* scene = vdp::FbxScene::Create(manager.get(), sceneName.Buffer());
	if (scene == nullptr) {
		std::printf("Error: Unable to create FBX scene!\n");
		return;
	}
	const double fps = fFps > 0.0f ? double(fFps) : 24.0;
	scene->SetFrameRate(fps);

	PreviewModeRestorer previewMode;
	KovoLayer::SetFBXPreviewMode(false);
	options.SetPtr("FBX_Manager", manager.get());
	options.SetPtr("FBX_Scene", scene);
	options.Set("FBX_GlobalScale", "100");

	vdp::FbxDocumentInfo info;
	info.title = sceneName.Buffer();
	info.author = "Created by Kovo.";
	info.keywords = "Kovo";
	info.revision = "Kovo document format version " + std::to_string(kTextFormatVersion);
	scene->SetDocumentInfo(info);

	// One stack per timeline: the main one, each action of the topmost layer but the
	// smart-bone ones, and an empty one last.
	FbxAnimLayer* mainLayer = nullptr;
	FbxAnimStack* mainStack
	    = NewStack(scene, "Mainline", EffectiveEndFrame() / fps, &mainLayer, "Mainline");
	options.SetPtr("FBX_AnimBaseLayer", mainLayer);
	VD_Message actionLayers;
	if (KovoLayer* top = CountLayers() > 0 ? fRoot->Layer(CountLayers() - 1) : nullptr) {
		for (int32_t i = 0; i < top->CountActions(); i++) {
			const std::string name = top->ActionName(i) != nullptr ? top->ActionName(i) : "";
			if (name.empty() || top->IsSmartBoneAction(name.c_str()))
				continue;
			FbxAnimLayer* layer = nullptr;
			NewStack(scene, name.c_str(), top->ActionDuration(name.c_str()) / fps, &layer,
			    name.c_str());
			actionLayers.SetPtr(name.c_str(), layer);
		}
	}
	options.SetPtr("FBX_AnimLayerList", &actionLayers);
	FbxAnimLayer* dummyLayer = nullptr;
	NewStack(scene, "_DummyStack_", 0.0, &dummyLayer, "_DummyLayer_");
	scene->SetCurrentAnimationStack(mainStack);

	// The document camera.
	vdp::FbxCamera* camera = vdp::FbxCamera::Create(scene, "Kovo Camera");
	camera->SetApertureMode(vdp::FbxCamera::eVertical);
	camera->SetFormat(0);
	camera->SetAspect(vdp::FbxCamera::eFixedRatio, 1.0, double(fWidth) / double(fHeight > 0 ? fHeight : 1));
	camera->FieldOfView().Set(SceneFieldOfViewDegrees(fCameraZoom.GetValue(0)));
	vdp::FbxNode* cameraNode = vdp::FbxNode::Create(scene, "Kovo Camera");
	TagFbxObject(cameraNode);
	cameraNode->SetNodeAttribute(camera);
	const VD_Vector3 track = fCameraTrack.GetValue(0);
	cameraNode->LclTranslation().Set(
	    {track.x * kGlobalScale, track.y * kGlobalScale, track.z * kGlobalScale});
	cameraNode->LclRotation().Set({fCameraRoll.GetValue(0) * kRadiansToDegrees,
	    fCameraPanTilt.GetValue(0).y * kRadiansToDegrees + 90.0, 0.0});
	scene->GetRootNode()->AddChild(cameraNode);

	static constexpr const char* kAxes[] = {"X", "Y", "Z"};
	for (int32_t axis = 0; axis < 3; axis++) {
		KeyCurve(cameraNode->LclTranslation().GetCurve(mainLayer, kAxes[axis], true), fCameraTrack,
		    fps, [this, axis](int32_t frame) {
			    const VD_Vector3 v = fCameraTrack.GetValue(frame);
			    return (axis == 0 ? v.x : axis == 1 ? v.y : v.z) * kGlobalScale;
		    });
	}
	KeyCurve(camera->FieldOfView().GetCurve(mainLayer, nullptr, true), fCameraZoom, fps,
	    [this](int32_t frame) { return SceneFieldOfViewDegrees(fCameraZoom.GetValue(frame)); });
	KeyCurve(cameraNode->LclRotation().GetCurve(mainLayer, "X", true), fCameraRoll, fps,
	    [this](int32_t frame) { return fCameraRoll.GetValue(frame) * kRadiansToDegrees; });
	KeyCurve(cameraNode->LclRotation().GetCurve(mainLayer, "Y", true), fCameraPanTilt, fps,
	    [this](int32_t frame) {
		    return fCameraPanTilt.GetValue(frame).y * kRadiansToDegrees + 90.0;
	    });

	scene->SetAmbientColor({1, 1, 1, 1});
	scene->SetDefaultCamera("Camera Switcher");

	// Textures go to a private folder, travel inside the file as embedded media and go with
	// the folder afterwards.
	FbxExportMedia media(options);
	_ExportLayers(stream, kExportFBX, options);
	const int32_t unreadMedia = vdp::FbxEmbedMedia(*scene);
	for (int32_t i = 0; i < unreadMedia; i++)
		NoteExportFailure(options,
		    Localize("/Layers/Export/EmbedFailed=Could not embed a texture in the FBX file: "),
		    path.Buffer());

	previewMode.Restore();
	if (hasPath) {
		int32_t major = 0;
		int32_t minor = 0;
		int32_t revision = 0;
		vdp::FbxManager::GetFileFormatVersion(major, minor, revision);
		errno = 0;
		if (vdp::FbxWriteAscii(*scene, path.Buffer())) {
			std::printf("FBX file format version %d.%d.%d\n\n", major, minor, revision);
		} else {
			const char* reason = errno != 0 ? std::strerror(errno) : "the file could not be written";
			// The caller names the file and this reason in its own message.
			options.Set(kExportWriteErrorKey, reason);
			std::printf("Call to FbxExporter::Initialize() failed.\n");
			std::printf("Error returned: %s\n\n", reason);
		}
	}
	// The addresses die with the manager.
	for (const char* key : {"FBX_Manager", "FBX_Scene", "FBX_AnimBaseLayer", "FBX_AnimLayerList"})
		options.Remove(key);
}

void KovoDoc::ExportBakedFBX(VD_Message& options) const
{
	KovoDoc copy(this, true);
	copy.BakeAllActions();
	VD_MemStream unused;
	copy.ExportScene(unused, kExportFBX, &options);
}
