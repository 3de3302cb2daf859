#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/layers/layertree_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/collectmediafile.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/medialoadfailure.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/sounds/vd_soundclipcache.h"

namespace {

// The two entries the audio layer puts after the base list's marker entries.
constexpr int32_t kFirstOwnEntry = 2;
constexpr int32_t kOwnEntries = 2;
constexpr int32_t kAudioLevelID = 10119;
constexpr int32_t kMediaJumpID = 10120;
// The quietest loudness MaxAmplitude answers, so that callers may divide by it.
constexpr float kMinMaxAmplitude = 1e-4f;
// The frame rate assumed without a document.
constexpr float kDefaultFps = 24.0f;
// A cycle key's absolute target counts when its value lies above this.
constexpr float kAbsoluteCycleLimit = -1e-6f;

int32_t RoundHalfAway(double value)
{
	return static_cast<int32_t>(std::lround(value));
}

bool IsMissing(const VD_Path& path)
{
	return !path.IsEmpty() && !path.IsFile();
}

// The last path component, for the missing-file lists.
VD_String LastComponent(const VD_Path& path)
{
	VD_String name = path.FileName();
	return name.IsEmpty() ? VD_String(path) : name;
}

// A path the decoder may be given: absolute, long enough, an existing file that opens.
bool IsUsableSoundPath(const VD_Path& path)
{
	if (path.Length() < 3 || path.Buffer()[0] != VD_Path::kSeparator)
		return false;
	return path.IsFile() && path.IsReadable();
}

} // namespace

AudioLayer::AudioLayer()
    : fAudioLevel(1.0f)
    , fJumpToFrame(0.0f)
{
}

AudioLayer::AudioLayer(const AudioLayer& other)
    : KovoLayer(other)
    , fAudioLevel(other.fAudioLevel)
    , fJumpToFrame(other.fJumpToFrame)
    , fAudioPath(other.fAudioPath)
    , fAudioRef(CopyFileRef(other.fAudioRef.get()))
    , fSpatialPositioning(other.fSpatialPositioning)
    , fAudioText(other.fAudioText)
{
	(void)SetAudioFile(fAudioPath.Buffer(), false, true);
}

AudioLayer::~AudioLayer() = default;

const char* AudioLayer::ClassName() const
{
	return "AudioLayer";
}

bool AudioLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "AudioLayer") == 0)
		return true;
	return KovoLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> AudioLayer::Clone() const
{
	return std::make_unique<AudioLayer>(*this);
}

int32_t AudioLayer::LayerType() const
{
	return LT_AUDIO;
}

int32_t AudioLayer::SetAudioFile(
    const char* path, bool reversed, bool quiet, const std::shared_ptr<VD_FileRef>& fileRef)
{
	const VD_Path newPath(path != nullptr ? path : "");
	if (!quiet && !newPath.IsEmpty()) {
		VD_Message message(kSoundChangedNotification);
		VD_NotificationCenter::Get()->Notify(&message);
	}
	const VD_Path oldPath(fAudioPath);
	if (!quiet && std::strcmp(newPath.Buffer(), fAudioPath.Buffer()) != 0)
		fAudioRef = fileRef;
	fAudioPath = newPath;
	fAudioFileTime = fAudioPath.IsEmpty() ? 0 : fAudioPath.ModificationTime();
	// Held until the lookup below: a layer read again (an undo) finds its sound still decoded.
	const std::shared_ptr<const VD_SoundClip> previous = std::move(fSoundClip);
	fSoundClip.reset();
	ForgetMissingFilesState();

	if (!IsUsableSoundPath(fAudioPath))
		return kNoSoundFile;
	std::string reason;
	std::shared_ptr<const VD_SoundClip> clip
	    = VD_SoundClipCache::Clip(fAudioPath.Buffer(), reversed, reason);
	if (clip == nullptr) {
		if (!reason.empty())
			ReportMediaLoadFailure(fAudioPath, reason, MediaPart::kSound);
		return kUndecodableSound;
	}
	NoteMediaLoaded(fAudioPath, MediaPart::kSound);
	fSoundClip = std::move(clip);
	fMaxAmplitude = -1.0f;
	if (fDocument != nullptr && std::strcmp(oldPath.Buffer(), fAudioPath.Buffer()) != 0)
		KovoDoc::NotifyFilePathChanged(fDocument, oldPath.Buffer(), fAudioPath.Buffer());
	return 0;
}

const VD_Path& AudioLayer::AudioFile(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fAudioRef;
	return fAudioPath;
}

void AudioLayer::SetAudioText(const char* text)
{
	fAudioText.Set(text != nullptr ? text : "");
	fAudioText.RemoveChar('"');
}

bool AudioLayer::IsSilent() const
{
	return fAudioLevel.CountKeys() == 1 && fAudioLevel.GetValue(0) < 1e-6f;
}

float AudioLayer::GetAudioLevel(int32_t docFrame, bool forRender)
{
	const int32_t frame = DocToLayerFrame(docFrame);
	if (!fVisibility.GetValue(frame) || !IsShownAt(fDocument, forRender, false, docFrame, false))
		return 0.0f;
	const float level = fAudioLevel.GetValue(frame);
	return level < 0.0f ? 0.0f : level;
}

float AudioLayer::GetStereoPosition(int32_t docFrame)
{
	if (!fSpatialPositioning)
		return 0.0f;
	VD_Matrix matrix;
	matrix.Identity();
	GetFullTransform(docFrame, matrix, fDocument);
	VD_Vector3 point(fOrigin.x, fOrigin.y, 0.0f);
	matrix.Transform(point);
	return point.x;
}

float AudioLayer::FrameToAudioTime(int32_t docFrame, float secondsPerFrame)
{
	double frame = DocToLayerFrame(docFrame);
	int32_t keyFrame = fJumpToFrame.GetKeyWhen(fJumpToFrame.FindKeyIndex(int32_t(frame)));
	InterpSetting interp;
	fJumpToFrame.GetKeyInterpByID(fJumpToFrame.FindKeyIndex(int32_t(frame)), interp);
	if (interp.interpMode == INTERP_CYCLE && frame > keyFrame) {
		const int32_t target = interp.val2 > kAbsoluteCycleLimit
		    ? RoundHalfAway(interp.val2)
		    : keyFrame - RoundHalfAway(interp.val1);
		frame = std::round(fJumpToFrame.CycleFrame(frame, keyFrame, target));
		keyFrame = fJumpToFrame.GetKeyWhen(fJumpToFrame.FindKeyIndex(int32_t(frame)));
	}
	if (keyFrame >= 1) {
		const double mediaFrame = fJumpToFrame.GetValue(keyFrame);
		return static_cast<float>((mediaFrame + (frame - keyFrame)) * secondsPerFrame);
	}
	return static_cast<float>((frame - 1.0) * secondsPerFrame);
}

float AudioLayer::MaxAmplitude()
{
	if (fMaxAmplitude > 0.0f)
		return fMaxAmplitude;
	if (fSoundClip == nullptr)
		return 1.0f;
	const float fps
	    = fDocument != nullptr && fDocument->Fps() > 0.0f ? fDocument->Fps() : kDefaultFps;
	const float step = 1.0f / fps;
	const float length = static_cast<float>(fSoundClip->Duration());
	float loudest = 0.0f;
	for (float t = 0.0f; t < length; t += step)
		loudest = std::max(loudest, fSoundClip->RMSAmplitude(t, step));
	fMaxAmplitude = std::max(loudest, kMinMaxAmplitude);
	return fMaxAmplitude;
}

float AudioLayer::GetMaxAmplitude(float start, float duration) const
{
	return fSoundClip != nullptr ? fSoundClip->MaxAmplitude(start, duration) : 0.0f;
}

float AudioLayer::GetRMSAmplitude(float start, float duration) const
{
	return fSoundClip != nullptr ? fSoundClip->RMSAmplitude(start, duration) : 0.0f;
}

float AudioLayer::GetAmplitude(float start, float duration) const
{
	return fSoundClip != nullptr ? fSoundClip->MeanAmplitude(start, duration) : 0.0f;
}

float AudioLayer::AudioPlaybackRate() const
{
	return 1.0f;
}

void AudioLayer::LocateMovedFile(VD_Path& path, const char* basePath, KovoDoc* document)
{
	if (path.IsEmpty() || path.IsFile())
		return;
	(void)LocateMissingFile(path, basePath, document);
}

bool AudioLayer::ReloadChangedFiles(bool force)
{
	if (!force && fAudioFileTime >= fAudioPath.ModificationTime())
		return false;
	(void)SetAudioFile(fAudioPath.Buffer(), false, false);
	return true;
}

void AudioLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	fAudioLevel.UpdateCurValue(DocToLayerFrame(docFrame), renderMuted);
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	RunLayerScript(fDocument);
}

void AudioLayer::Bounds(VD_BBox& bounds) const
{
	bounds.fEmpty = true;
	bounds.fMin = VD_Vector3(-0.1f, -0.1f, 0.0f);
	bounds.fMax = VD_Vector3(0.1f, 0.1f, 0.0f);
}

int32_t AudioLayer::CountDrawPasses() const
{
	return 1;
}

void AudioLayer::DrawPass(KovoDoc* document, VD_Graphics& /*graphics*/, VD_PixelBuffer& /*target*/,
    VD_BaseImage& /*scratch*/, int32_t /*pass*/, ExportSettings& /*settings*/)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
}

void AudioLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& /*viewState*/,
    const ExportSettings* /*settings*/)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (mode == 8 || mode == 9)
		return;
	RunLayerScript(document);
	if (mode != 2 || currentLayer != this)
		return;
	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(document != nullptr ? document->CurFrame() : 0, graphics);
	graphics.ApplyMatrix(own);
	if (ConstructionCurvesOn(currentLayer)) {
		const bool smooth = graphics.Smoothing();
		const uint8_t* colour = KovoModelState::Instance().inactiveColor;
		graphics.SetSmoothing(true);
		graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
		graphics.DrawAxisArrows(fOrigin.x, fOrigin.y);
		graphics.SetSmoothing(smooth);
	}
	VD_Point at;
	VD_PixelBuffer* icon = GetResourceImage("audio_type", false);
	if (icon != nullptr && icon->data != nullptr && icon->depth == 32 && buffer.data != nullptr
	    && buffer.depth == 32 && graphics.WorldToScreen(fOrigin, at))
		icon->CompositeOnto(buffer, at.x - icon->width / 2, at.y - icon->height / 2, false);
	graphics.Pop();
}

int32_t AudioLayer::LayerDuration() const
{
	if (fSoundClip == nullptr)
		return -1;
	const double length = fSoundClip->Duration();
	const double fps
	    = fDocument != nullptr && fDocument->Fps() > 0.0f ? fDocument->Fps() : kDefaultFps;
	return static_cast<int32_t>(std::floor(fps * length)) + 1;
}

void AudioLayer::FileChanged(const char* path)
{
	if (path != nullptr && std::strcmp(path, fAudioPath.Buffer()) == 0)
		(void)SetAudioFile(fAudioPath.Buffer(), false, false);
}

int32_t AudioLayer::CountChannels() const
{
	return KovoLayer::CountChannels() + kOwnEntries;
}

void AudioLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	if (index < kFirstOwnEntry || index >= kFirstOwnEntry + kOwnEntries) {
		KovoLayer::GetChannelInfo(
		    index < kFirstOwnEntry ? index : index - kOwnEntries, record, selectedOnly);
		return;
	}
	record.Clear();
	const bool level = index == kFirstOwnEntry;
	record.channelID = level ? kAudioLevelID : kMediaJumpID;
	if (!record.skipTexts) {
		record.icon = GetResourceImage(
		    level ? "lib_kovo/channel_audio_level" : "lib_kovo/channel_media_jump", true);
		record.name.Set(Localize(level ? "/Animation/Channels/AudioLevel=Audio Level"
		                               : "/Animation/Channels/RestartMedia=Restart Media"));
		record.groupName.Set(Localize("/Animation/Channels/AudioGroup=Audio"));
	}
	if (!level) {
		// Jumps are not values to draw as a curve; the entry closes the audio group.
		record.graphable = false;
		record.lastInGroup = true;
	}
}

AnimChannel* AudioLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	if (index < kFirstOwnEntry)
		return KovoLayer::Channel(index, subIndex, document, selectedOnly);
	if (index >= kFirstOwnEntry + kOwnEntries)
		return KovoLayer::Channel(index - kOwnEntries, subIndex, document, selectedOnly);
	if (subIndex != 0)
		return nullptr;
	return index == kFirstOwnEntry ? &fAudioLevel : &fJumpToFrame;
}

void AudioLayer::CollectFiles(
    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	KovoLayer::CollectFiles(destination, keepPrefixes, makeUnique);
	VD_Path relative;
	const CollectOutcome outcome = CollectMediaFile(fDocument, fAudioPath, destination,
	    Localize("/Layers/AudioLayer/Audio=Audio"), keepPrefixes, makeUnique, relative);
	if (outcome == CollectOutcome::kCollected) {
		fAudioPath = relative;
		ForgetMissingFilesState();
	}
	if (outcome != CollectOutcome::kFailed)
		fAudioRef.reset();
}

void AudioLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	tree.push_back(LayerTreeBranch("LStart", LT_AUDIO, Name()));
	KovoLayer::AddToLayerTree(tree);
	tree.push_back(LayerTreeLeaf(fAudioPath.Buffer()));
	tree.push_back(LayerTreeBranch("LEnd", LT_AUDIO, Name()));
}

bool AudioLayer::HasMissingFiles()
{
	return IsMissing(fAudioPath) || KovoLayer::HasMissingFiles();
}

void AudioLayer::ListMissingFiles(VD_StringList& list)
{
	if (IsMissing(fAudioPath))
		list.Append(LastComponent(fAudioPath).Buffer());
	KovoLayer::ListMissingFiles(list);
}

bool AudioLayer::UsesAnyOfFiles(const VD_StringList& extensions)
{
	if (!fAudioPath.IsEmpty()) {
		const VD_String extension = fAudioPath.Extension();
		for (int32_t i = 0; i < extensions.Count(); i++) {
			if (std::strcmp(extension.Buffer(), extensions.StringAt(i)) == 0)
				return true;
		}
	}
	return KovoLayer::UsesAnyOfFiles(extensions);
}

void AudioLayer::ListFiles(VD_StringList& list)
{
	const int32_t before = list.Count();
	KovoLayer::ListFiles(list);
	if (!fAudioPath.IsEmpty())
		list.AddUnique(fAudioPath.Buffer());
	if (list.Count() != before)
		list.Sort();
}

bool AudioLayer::RefersToFile(const char* text)
{
	if (KovoLayer::RefersToFile(text))
		return true;
	if (text == nullptr || text[0] == '\0' || fAudioPath.IsEmpty())
		return false;
	return std::strstr(fAudioPath.Buffer(), text) != nullptr;
}
