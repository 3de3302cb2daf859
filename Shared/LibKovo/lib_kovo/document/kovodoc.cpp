// The document's life cycle, its copy and its simple properties. The layer tree lives in
// kovodoc_layers.cpp, time and camera in kovodoc_time.cpp, styles, compositions and tags in
// kovodoc_styles.cpp.
#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib_kovo/document/absoluteidcache.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// The frame rate of a new document.
constexpr float kDefaultFps = 24.0f;
constexpr int32_t kMaxPixelation = 1024;
constexpr float kDefaultCameraZoom = 2.0f;

} // namespace

KovoDoc::KovoDoc()
    : fAbsoluteIDs(std::make_unique<AbsoluteIDCache>())
{
	_InitDefaults();
}

KovoDoc::KovoDoc(const KovoDoc* source, bool copyLayers)
    : KovoDoc()
{
	CopyFrom(source, copyLayers);
}

std::unique_ptr<KovoDoc> KovoDoc::Create()
{
	return std::make_unique<KovoDoc>();
}

KovoDoc::~KovoDoc()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
	while (!fStyles.empty())
		fStyles.pop_back();
	fLayerComps.clear();
	fSortedLayers.clear();
	fSelLayers.clear();
	fTimelineLayers.clear();
	fCurrentLayer = nullptr;
	// Last first, each leaving the root before it is deleted.
	while (fRoot->CountLayers() > 0) {
		KovoLayer* last = fRoot->Layer(fRoot->CountLayers() - 1);
		std::unique_ptr<KovoLayer> removed = fRoot->RemoveLayer(last, false);
		removed.reset();
	}
	fRoot.reset();
	fRenderStyle.reset();
}

void KovoDoc::_InitDefaults()
{
	fDocUUID = NewUuidText().Buffer();
	fLoading = fSaving = fLoadFailed = fModified = fPlaying = fDrawingOnionSkins = false;
	fConvertedOnOpen = false;
	fRunDynamics = true;
	fTextVersion = kTextFormatVersion;
	fVersion = kFormatVersion;
	fMajorVersion = 1;
	fRevVersion = 0;
	fPlayTime = -1.0f;
	fCurFrame = 0;
	fLastSaveSeconds = 0;
	fName = std::string("Untitled")
	    + DocumentKindExtension(KovoModelState::Instance().defaultDocumentKind, true).Buffer();
	fCurrentLayer = nullptr;
	fStereoEye = 0;
	fCurView = nullptr;
	fActiveViewSlot = 0;
	fViews.fill(nullptr);
	for (ViewSlot& slot : fViewSlots)
		slot = ViewSlot();
	fExportEntry = std::make_unique<ExportSettingsEntry>();
	fExportEntry->settings.Reset();
	fSearchRoots = std::make_unique<RootedPathSet>();
	fOnionFrames.fill(kEmptyOnionFrame);

	fWidth = 872;
	fHeight = 486;
	fStartFrame = 1;
	fEndFrame = 240;
	fFps = kDefaultFps;
	fBackCol = rgb_color {255, 255, 255, 255};
	fNoiseGrain = 0;
	fPixelation = 0;
	fAntialiasing = true;
	fDepthSort = false;
	fDistanceSort = false;
	fDepthOfField = false;
	fFocusDistance = 2.0f;
	fFocusRange = 1.0f;
	fFocusBlur = 0.024691358f;
	fStereoMode = 0;
	fEyeSeparation = -1.0f;
	fExtraSWFFrame = false;

	fRenderStyle = std::make_unique<KovoRenderStyle>();
	fRoot = std::make_unique<GroupLayer>();
	fRoot->SetDocument(this);

	fTimelineMarkers.SetValue(KovoLayer::kMarkerSentinelFrame, "");
	fTimelineMarkers.DeleteKey(0);
	fCameraTrack.SetValue(0, VD_Vector3(0.0f, 0.0f, kDefaultCameraZ));
	fCameraZoom.SetValue(0, kDefaultCameraZoom);
	fCameraRoll.SetValue(0, 0.0f);
	fCameraPanTilt.SetValue(0, VD_Vector2(0.0f, 0.0f));
	for (AnimChannel* channel : std::initializer_list<AnimChannel*> {
	         &fCameraTrack, &fCameraZoom, &fCameraRoll, &fCameraPanTilt})
		channel->RefreshCurValue(0);

	fUserComments.clear();
	fUserTags.clear();
}

void KovoDoc::_CopyViewState(const KovoDoc& source)
{
	fHasViewState = source.fHasViewState;
	fViewportSetting = source.fViewportSetting;
	fGridOn = source.fGridOn;
	fGridStyle = source.fGridStyle;
	fGridSize = source.fGridSize;
	fGridSnappingOn = source.fGridSnappingOn;
	fShowOutputOnly = source.fShowOutputOnly;
	fShowVideoSafeZones = source.fShowVideoSafeZones;
	fShowRuleOfThirds = source.fShowRuleOfThirds;
	fViewPortLeftWidthPct = source.fViewPortLeftWidthPct;
	fViewPortTopWidthPct = source.fViewPortTopWidthPct;
	fViewZoom = source.fViewZoom;
	fViewOffset = source.fViewOffset;
	fViewRotation = source.fViewRotation;
	fViewStereo = source.fViewStereo;
	fViewOutsideView = source.fViewOutsideView;
	fViewOutsidePitch = source.fViewOutsidePitch;
	fViewOutsideYaw = source.fViewOutsideYaw;
	fViewOutsideRadius = source.fViewOutsideRadius;
	fViewOutsideTarget = source.fViewOutsideTarget;
	fPlayStart = source.fPlayStart;
	fPlayEnd = source.fPlayEnd;
}

void KovoDoc::CopyFrom(const KovoDoc* source, bool copyLayers)
{
	assert(source != nullptr && source != this);
	fDocUUID = source->fDocUUID;
	fMajorVersion = source->fMajorVersion;
	fRevVersion = source->fRevVersion;
	fVersion = source->fVersion;
	fCreatedDate = source->fCreatedDate;
	fModifiedDate = source->fModifiedDate;
	fWidth = source->fWidth;
	fHeight = source->fHeight;
	fStartFrame = source->fStartFrame;
	fEndFrame = source->fEndFrame;
	fFps = source->fFps;
	fBackCol = source->fBackCol;
	fNoiseGrain = source->fNoiseGrain;
	fPixelation = source->fPixelation;
	fAntialiasing = source->fAntialiasing;
	fDepthSort = source->fDepthSort;
	fDistanceSort = source->fDistanceSort;
	fDepthOfField = source->fDepthOfField;
	fFocusDistance = source->fFocusDistance;
	fFocusRange = source->fFocusRange;
	fFocusBlur = source->fFocusBlur;
	*fRenderStyle = *source->fRenderStyle;
	fStereoMode = source->fStereoMode;
	fEyeSeparation = source->fEyeSeparation;
	fExtraSWFFrame = source->fExtraSWFFrame;
	fColorPalette = source->fColorPalette;
	fSoundtrackPath = source->fSoundtrackPath;

	for (const std::unique_ptr<K_Style>& style : source->fStyles)
		fStyles.push_back(std::make_unique<K_Style>(*style));
	for (const std::unique_ptr<LayerComp>& comp : source->fLayerComps)
		fLayerComps.push_back(std::make_unique<LayerComp>(*comp));
	fLayerCompsSorted = source->fLayerCompsSorted;

	fOnionsEnabled = source->fOnionsEnabled;
	fOnionsFilled = source->fOnionsFilled;
	fOnionsColored = source->fOnionsColored;
	fOnionsRelative = source->fOnionsRelative;
	fOnionsSelLayer = source->fOnionsSelLayer;
	fOnionsBehind = source->fOnionsBehind;
	fOnionFrames = source->fOnionFrames;
	fMetadata = source->fMetadata;

	fCameraTrack.Assign(source->fCameraTrack);
	fCameraZoom.Assign(source->fCameraZoom);
	fCameraRoll.Assign(source->fCameraRoll);
	fCameraPanTilt.Assign(source->fCameraPanTilt);
	fTimelineMarkers.Assign(source->fTimelineMarkers);

	if (copyLayers) {
		for (int32_t i = 0; i < source->fRoot->CountLayers(); i++) {
			std::unique_ptr<KovoLayer> clone = source->fRoot->Layer(i)->Clone();
			KovoLayer* added = clone.get();
			added->SetDocument(this);
			fRoot->AddLayer(std::move(clone), false);
			added->SetParent(nullptr);
			RebuildSortedLayers();
			added->SetCurFrame(fCurFrame, false, RenderMutedChannels());
		}
	}

	fCurrentLayer = nullptr;
	fUserComments = source->fUserComments;
	fUserTags = source->fUserTags;
	*fSearchRoots = *source->fSearchRoots;
	fActionRefs = source->fActionRefs;
	_CopyViewState(*source);

	const int32_t count = fRoot->CountLayers();
	if (count > 0) {
		KovoLayer* current = nullptr;
		if (source->fCurrentLayer != nullptr)
			current = LayerByUUID(source->fCurrentLayer->UUID());
		if (current == nullptr) {
			// The topmost visible layer; the bottom one only when no other is visible.
			current = fRoot->Layer(0);
			for (int32_t i = count - 1; i >= 1; i--) {
				if (fRoot->Layer(i)->IsVisible()) {
					current = fRoot->Layer(i);
					break;
				}
			}
			current->SetVisible(true);
		}
		fCurrentLayer = current;
	}
	RelinkStyles(nullptr, false, false);
}

void KovoDoc::GetShape(int32_t& width, int32_t& height) const
{
	width = fWidth;
	height = fHeight;
}

void KovoDoc::SetShape(int32_t width, int32_t height)
{
	fWidth = width;
	fHeight = height;
}

float KovoDoc::AspectRatio() const
{
	return static_cast<float>(fWidth) / static_cast<float>(fHeight);
}

void KovoDoc::SetPixelation(int32_t amount)
{
	fPixelation = std::clamp(amount, 0, kMaxPixelation);
}

void KovoDoc::SetAllow3D(bool)
{
	// 3D cannot be switched off.
}

void KovoDoc::SetDepthSortOn(bool on)
{
	fDepthSort = on;
	RebuildSortedLayers();
}

bool KovoDoc::GetDepthOfField(float& distance, float& range, float& blur) const
{
	distance = fFocusDistance;
	range = fFocusRange;
	blur = fFocusBlur;
	return fDepthOfField;
}

void KovoDoc::SetDepthOfField(bool enabled, float distance, float range, float blur)
{
	fDepthOfField = enabled;
	fFocusDistance = distance;
	fFocusRange = range;
	fFocusBlur = blur;
}

void KovoDoc::SetFilePath(const char* path)
{
	fFileRef.reset();
	fFilePath = path != nullptr ? path : "";
	fName = VD_Path(fFilePath.c_str()).FileName().Buffer();
	if (!fFilePath.empty())
		fFileRef = std::make_unique<VD_FileRef>(fFilePath.c_str());
}

void KovoDoc::MarkModified()
{
	fModified = true;
	const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
	fModifiedTime = std::chrono::duration_cast<std::chrono::seconds>(sinceStart).count();
}

void KovoDoc::SetSaveTime(int32_t seconds)
{
	fLastSaveSeconds = seconds;
	char text[16];
	std::snprintf(text, sizeof(text), "%d", seconds);
	fMetadata.Set("save_time", text);
}

void KovoDoc::SetPlayback(bool playing, float seconds)
{
	fPlaying = playing;
	fPlayTime = seconds;
}

int32_t KovoDoc::CurrentLayerFrame() const
{
	return fCurrentLayer != nullptr ? fCurrentLayer->CurFrame() : 0;
}

void KovoDoc::SetExportEntry(const ExportSettingsEntry& entry)
{
	fExportEntry->Assign(entry);
}

void KovoDoc::SetSearchRoots(const RootedPathSet& roots)
{
	*fSearchRoots = roots;
}

void KovoDoc::AcceptReadFps()
{
	if (std::isfinite(fFps) && fFps >= kMinReadFps && fFps <= kMaxReadFps)
		return;
	ConsolePrintError("The document's frame rate %g is not usable; %g is used instead.",
	    double(fFps), double(kDefaultFps));
	fFps = kDefaultFps;
}

VD_String KovoDoc::MapExportedFile(const char* sourcePath, const char* folder, bool makeUnique)
{
	const std::string source = sourcePath != nullptr ? sourcePath : "";
	for (const auto& [from, given] : fExportedFiles) {
		if (from == source)
			return VD_Path(given.c_str()).FileName();
	}

	const VD_Path place(folder != nullptr ? folder : "");
	const auto targetOf = [&place](const std::string& candidate) {
		VD_Path target(place);
		target.Append(candidate.c_str());
		return target;
	};
	// Another source given the name in this folder would have its copy replaced; with
	// makeUnique a file already there is kept too.
	const auto taken = [&](const std::string& candidate) {
		const VD_Path target = targetOf(candidate);
		if (makeUnique && target.Exists())
			return true;
		for (const auto& entry : fExportedFiles) {
			if (entry.second == target.Buffer())
				return true;
		}
		return false;
	};
	const std::string name = CollectedFileName(sourcePath).Buffer();
	std::string chosen = name;
	// The number goes before the extension; a leading dot starts no extension.
	const size_t dot = name.rfind('.');
	const bool hasExtension = dot != std::string::npos && dot > 0;
	const std::string stem = hasExtension ? name.substr(0, dot) : name;
	const std::string extension = hasExtension ? name.substr(dot) : "";
	// As many tries as VD_Path::MakeUnique makes.
	constexpr int32_t kMaxNumber = 10000;
	for (int32_t number = 1; taken(chosen) && number <= kMaxNumber; number++)
		chosen = stem + "_" + std::to_string(number) + extension;
	fExportedFiles.emplace_back(source, targetOf(chosen).Buffer());
	return VD_String(chosen.c_str());
}

VD_String KovoDoc::CollectedFileName(const char* sourcePath)
{
	const VD_Path path(sourcePath != nullptr ? sourcePath : "");
	std::string name = path.FileName().Buffer();
	if (name.empty() && path.FindChar(VD_Path::kSeparator) < 0
	    && path.FindChar(VD_Path::kForeignSeparator) < 0)
		name = path.Buffer();
	for (char& c : name) {
		if (c == VD_Path::kSeparator || c == VD_Path::kForeignSeparator)
			c = '_';
	}
	if (name.empty() || name == "." || name == "..")
		name = "_" + name;
	return VD_String(name.c_str());
}

void KovoDoc::NotifyFilePathChanged(KovoDoc* document, const char* oldPath, const char* newPath)
{
	VD_Message message(kFilePathChangedNotification);
	message.Set("KovoDoc",
	    VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(document))).Buffer());
	message.Set("OriginalPath", oldPath != nullptr ? oldPath : "");
	message.Set("NewPath", newPath != nullptr ? newPath : "");
	VD_NotificationCenter::Get()->Notify(&message);
}
