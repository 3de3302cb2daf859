// The script interface's requests to the application: documents, files, rendering, the
// clipboard, keyframes and the interface click.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scripthost.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_widgets/lists/vd_textlist.h"

namespace {

constexpr int32_t kNewDocument = 3110;
constexpr int32_t kOpenDocument = 3111;
constexpr int32_t kCloseDocument = 3112;
constexpr int32_t kSaveDocument = 3114;
constexpr int32_t kSaveDocumentAs = 3115;
constexpr int32_t kRenderDocument = 3125;
constexpr int32_t kImportDocument = 3141;
constexpr int32_t kImportImage = 3142;
constexpr int32_t kImportMovie = 3144;
constexpr int32_t kImportSVG = 3145;
constexpr int32_t kImportEPS = 3146;
constexpr int32_t kImportAudio = 3149;
constexpr int32_t kImportOBJ = 3150;
constexpr int32_t kImportScene = 3151;
constexpr int32_t kOpenLayersPanel = 3685;
constexpr int32_t kCopy = 3253;
constexpr int32_t kPaste = 3254;
constexpr int32_t kInsertText = 3280;
constexpr int32_t kFreezePoints = 3297;
constexpr int32_t kFreezePose = 3336;
constexpr int32_t kQuitWhenAllowed = -1010;
constexpr int32_t kScriptinterfaceRequestsLayersAddedOrRemoved = -101000;
// The timeline's keyframe commands: point commands act on the drawing layer's points; the bone
// commands that may show bones of a kind; the commands that freeze the pose.
constexpr int32_t kFirstKeyframeCommand = 10000;
constexpr int32_t kLastKeyframeCommand = 10134;
constexpr int32_t kFirstPointCommand = 10030;
constexpr int32_t kLastPointCommand = 10052;
constexpr int32_t kFirstPoseCommand = 10053;
constexpr int32_t kLastPoseCommand = 10112;
constexpr int32_t kBoneKindCommands[] = {10053, 10066, 10079};

constexpr const char* kDocumentType = "application/x-vnd.vd_kovodoc";
constexpr const char* kAppVersion = "13.5.4";

ScriptHost& Host()
{
	return CurrentScriptHost();
}

bool HasMainWindow()
{
	return Host().OnInterfaceThread() && Host().MainWindow() != nullptr;
}

// Editing requests go to the main layer, synchronously, from the interface thread only.
void SendToMainLayer(VD_Message& message)
{
	if (!HasMainWindow())
		return;
	if (VD_Handler* mainLayer = Host().MainLayerHandler(); mainLayer != nullptr)
		mainLayer->SendMessage(&message);
}

void SendPath(int32_t code, const char* path)
{
	VD_Message request(code);
	request.Set("path", path != nullptr ? path : "");
	SendToMainWindow(request);
}

// The documents scripts loaded and have not destroyed; only these DestroyDocument frees.
struct LoadedDocuments {
	std::mutex lock;
	std::vector<std::unique_ptr<KovoDoc>> documents;
};

LoadedDocuments& Loaded()
{
	static LoadedDocuments sLoaded;
	return sLoaded;
}

} // namespace

void ScriptInterface::FileNew()
{
	SendToMainWindow(kNewDocument);
}

void ScriptInterface::FileOpen(const char* path)
{
	if (path != nullptr && VD_Path(path).MimeType() == kDocumentType)
		SendPath(kOpenDocument, path);
}

void ScriptInterface::FileClose()
{
	SendToMainWindow(kCloseDocument);
}

void ScriptInterface::FileSave()
{
	SendToMainWindow(kSaveDocument);
}

void ScriptInterface::FileSaveAs(const char* path)
{
	SendPath(kSaveDocumentAs, path);
}

void ScriptInterface::FileRender(const char* path)
{
	SendPath(kRenderDocument, path);
}

int32_t ScriptInterface::ImportRequestCode(const char* path)
{
	if (path == nullptr)
		return 0;
	const VD_Path file(path);
	if (file.MimeType() == kDocumentType)
		return kImportDocument;
	const VD_String major = file.MimeMajorType();
	if (major == "image")
		return kImportImage;
	if (major == "video")
		return kImportMovie;
	if (major == "audio")
		return kImportAudio;
	VD_String extension = file.Extension();
	extension.ToLower();
	if (extension == "ai" || extension == "eps")
		return kImportEPS;
	if (extension == "svg" || extension == "xml")
		return kImportSVG;
	if (extension == "obj")
		return kImportOBJ;
	if (extension == "qf3" || extension == "qfz")
		return kImportScene;
	return 0;
}

void ScriptInterface::FileImport(const char* path, int32_t mode)
{
	const int32_t code = ImportRequestCode(path);
	// The main window handles no request of code 0.
	if (code == 0 || !HasMainWindow())
		return;
	if (!Host().HasLayersPanel())
		SendToMainWindow(kOpenLayersPanel);
	VD_Message request(code);
	request.Set("path", path);
	if (code == kImportDocument)
		request.Set("mode", VD_String("%d", mode).Buffer());
	SendToMainWindow(request);
	VD_NotificationCenter::Get()->NotifyCode(kScriptinterfaceRequestsLayersAddedOrRemoved);
}

void ScriptInterface::ImportEPS(const char* path)
{
	if (document == nullptr)
		return;
	document->ImportEPS(path, true, nullptr, false,
	    KovoModelState::Instance().autoScaleVectorImport, nullptr, false);
	layer = document->CurrentLayer();
	drawingLayer = document->CurrentLayer();
}

KovoDoc* ScriptInterface::LoadDocument(const char* path)
{
	if (path == nullptr)
		return nullptr;
	auto loaded = std::make_unique<KovoDoc>();
	Host().GiveSourceRoots(*loaded);
	if (!loaded->LoadFromFile(path, true, false, nullptr) || loaded->LoadFailed())
		return nullptr;
	loaded->SetFilePath(path);
	loaded->SetName(VD_Path(path).NameWithoutExtension().Buffer());
	LoadedDocuments& registry = Loaded();
	std::lock_guard<std::mutex> guard(registry.lock);
	registry.documents.push_back(std::move(loaded));
	return registry.documents.back().get();
}

void ScriptInterface::DestroyDocument(KovoDoc* target)
{
	std::unique_ptr<KovoDoc> owned;
	{
		LoadedDocuments& registry = Loaded();
		std::lock_guard<std::mutex> guard(registry.lock);
		auto found = std::find_if(registry.documents.begin(), registry.documents.end(),
		    [target](const std::unique_ptr<KovoDoc>& d) { return d.get() == target; });
		if (found == registry.documents.end())
			return;
		owned = std::move(*found);
		registry.documents.erase(found);
	}
	// Freed outside the lock: a document's layer scripts may load documents of their own.
}

void ScriptInterface::DestroyLoadedDocuments()
{
	std::vector<std::unique_ptr<KovoDoc>> left;
	{
		LoadedDocuments& registry = Loaded();
		std::lock_guard<std::mutex> guard(registry.lock);
		left.swap(registry.documents);
	}
}

void ScriptInterface::CreateTextObject()
{
	VD_Message request(kInsertText);
	SendToMainLayer(request);
}

void ScriptInterface::Copy(K_Mesh* mesh, bool alternate)
{
	VD_Message request(kCopy);
	if (alternate)
		request.Set("alternate", "TRUE");
	if (mesh != nullptr)
		request.SetPtr("mesh", mesh);
	SendToMainLayer(request);
}

void ScriptInterface::Paste(bool alternate)
{
	VD_Message request(kPaste);
	request.Set("abbreviatedPaste", "TRUE");
	if (alternate)
		request.Set("alternate", "TRUE");
	SendToMainLayer(request);
}

bool ScriptInterface::IsCopyable() const
{
	return HasMainWindow() && Host().IsCopyable();
}

bool ScriptInterface::IsPasteable() const
{
	return HasMainWindow() && Host().IsPasteable();
}

void ScriptInterface::CopyText(const char* text)
{
	if (HasMainWindow())
		(void)vdp::Clipboard::SetText(text != nullptr ? text : "");
}

void ScriptInterface::CopyColor(const rgb_color& color)
{
	char text[8];
	std::snprintf(text, sizeof(text), "%02x%02x%02x", color.r, color.g, color.b);
	CopyText(text);
}

const char* ScriptInterface::ClipboardText()
{
	static thread_local std::string sText;
	if (!HasMainWindow() || !vdp::Clipboard::HasText() || !vdp::Clipboard::GetText(sText))
		return nullptr;
	return sText.c_str();
}

void ScriptInterface::NewKeyframe(int32_t command)
{
	if (command < kFirstKeyframeCommand || command > kLastKeyframeCommand || layer == nullptr
	    || document == nullptr)
		return;
	const bool pointCommand = command >= kFirstPointCommand && command <= kLastPointCommand;
	if ((pointCommand && drawingLayer != layer)
	    || layer->DocToLayerFrame(document->CurFrame()) == 0)
		return;
	if (!HasMainWindow())
		return;
	SendToMainWindow(command);
	if (std::find(std::begin(kBoneKindCommands), std::end(kBoneKindCommands), command)
	    != std::end(kBoneKindCommands)) {
		if (BoneLayer* bones = LayerAsBone(layer); bones != nullptr) {
			bones->CountBonesByKind();
			bool any = false;
			for (int32_t kind = 0; kind < BoneLayer::kBoneKindCount && !any; kind++)
				any = bones->VisibleBoneCount(kind + 1) > 0;
			if (any)
				UpdateUI();
		}
	}
	if (!KovoModelState::Instance().autoFreezeKeys)
		return;
	if (pointCommand) {
		VD_Message freeze(kFreezePoints);
		freeze.Set("undo", "FALSE");
		SendToMainLayer(freeze);
	} else if (command >= kFirstPoseCommand && command <= kLastPoseCommand
	    && !layer->IsSmartBoneAction(layer->CurrentAction())) {
		VD_Message freeze(kFreezePose);
		freeze.Set("undo", "FALSE");
		SendToMainLayer(freeze);
	}
}

void ScriptInterface::UpdateSelectedChannels()
{
	if (HasMainWindow())
		Host().UpdateSelectedChannels();
}

bool ScriptInterface::IsPlaying() const
{
	return HasMainWindow() && Host().IsPlaying();
}

const char* ScriptInterface::CurrentTool() const
{
	return HasMainWindow() ? Host().CurrentToolName() : "";
}

void ScriptInterface::Click()
{
	if (KovoModelState::Instance().disableAudioFeedback || !HasMainWindow())
		return;
	VD_AudioMixer* mixer = Host().AudioMixer();
	if (mixer == nullptr)
		return;
	static const std::unique_ptr<VD_SoundClip> sClick = [] {
		VD_App* app = VD_App::Instance();
		VD_Path folder = app != nullptr ? app->SupportFolder().ParentFolder() : VD_Path();
		if (folder.IsEmpty()) {
			folder = GetApplicationFolder();
			folder.Append("Resources");
		}
		folder.Append("Audio");
		folder.Append("click.wav");
		auto clip = std::make_unique<VD_SoundClip>();
		clip->Load(folder.Buffer(), false);
		return clip;
	}();
	if (sClick->Frames() <= 0 || sClick->SampleRate() <= 0)
		return;
	const double seconds
	    = static_cast<double>(sClick->Frames()) / static_cast<double>(sClick->SampleRate());
	mixer->Stop(false);
	if (mixer->AddTrack(sClick.get(), 0.0f, nullptr) != nullptr) {
		mixer->Play(0.0, seconds, 1.0);
		std::this_thread::sleep_for(
		    std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0)));
	}
	mixer->Stop(false);
}

void ScriptInterface::Quit()
{
	if (HasMainWindow())
		(void)Host().PostToMainWindow(std::make_unique<VD_Message>(kQuitWhenAllowed));
}

const char* ScriptInterface::AppVersion()
{
	return kAppVersion;
}

void ScriptInterface::FillInFontList(VD_TextList* list)
{
	ScanFonts(false);
	if (list == nullptr)
		return;
	for (int32_t i = 0; i < InstalledFontCount(); i++)
		list->AddItemAlphabetically(InstalledFontFaceName(i).Buffer());
}
