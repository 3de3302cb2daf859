// The main layer's playback: the play/stop cycle on a window timer, the frame controls and
// fields, the soundtrack's mixer, the controls' refresh and the frame-by-frame drawing controls.
#include "mainlayer/mainlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "application/appprefs.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/statusbar.h"
#include "panels/tools/toolwnd.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_audiotrack.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "mainwindow/kovownd.h"
#include "audiorecording/audiorecordingwnd.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kMaxTypedFrame = 1000000;
// The playback row's buttons by index (the mute button last).
constexpr int32_t kPrevKeyIndex = 0;
constexpr int32_t kRewindIndex = 1;
constexpr int32_t kStepBackIndex = 2;
constexpr int32_t kPlayIndex = 3;
constexpr int32_t kStepForwardIndex = 4;
constexpr int32_t kJumpToEndIndex = 5;
constexpr int32_t kNextKeyIndex = 6;
constexpr int32_t kMuteIndex = 7;

// The Audio Recording window while it plays or records with the timeline in step; null
// otherwise. Its clock, not the document's soundtrack, drives playback then.
AudioRecordingWnd* SyncingRecordingWindow(VD_Wnd* window)
{
	const auto* main = dynamic_cast<const KovoWnd*>(window);
	AudioRecordingWnd* recording = main != nullptr ? main->RecordingWindow() : nullptr;
	return recording != nullptr && recording->IsSyncing() ? recording : nullptr;
}

// The frame rate the clock arithmetic divides by: a document of no rate plays at 1 fps.
float RateOf(const KovoDoc* document)
{
	return std::max(document->Fps(), 1.0f);
}

// Seconds, never less than a millisecond, so that rates measured over them stay finite.
float ElapsedAtLeastAMillisecond(VD_Stopwatch& stopwatch)
{
	return std::max(stopwatch.ElapsedSeconds(), 0.001f);
}

int32_t RoundHalfAway(double value)
{
	return static_cast<int32_t>(std::lround(value));
}

// A channel that never leaves 0: at most one key, 0 at frame 0.
bool StaysAtZero(const AnimVal& channel)
{
	return channel.CountKeys() <= 1 && channel.GetValue(0) == 0.0f;
}

bool StaysAtZero(const AnimVec3& channel)
{
	const VD_Vector3 value = channel.GetValue(0);
	return channel.CountKeys() <= 1 && value.x == 0.0f && value.y == 0.0f && value.z == 0.0f;
}

// Whether the layer faces the screen: the camera neither pans nor tilts, and neither the layer
// nor its parents turn about X or Y or shear.
bool IsScreenAligned(const KovoDoc& document, const KovoLayer* layer)
{
	const VD_Vector2 panTilt = document.fCameraPanTilt.GetValue(0);
	if (document.fCameraPanTilt.CountKeys() > 1 || panTilt.x != 0.0f || panTilt.y != 0.0f)
		return false;
	for (; layer != nullptr; layer = layer->Parent()) {
		if (!StaysAtZero(layer->fRotationX) || !StaysAtZero(layer->fRotationY)
		    || !StaysAtZero(layer->fShear))
			return false;
	}
	return true;
}

// Hidden points and bones of the drawing layer lose their selection; open curves have their
// ends marked again.
void TidyDrawingLayer(KovoLayer* layer)
{
	if (layer->LayerType() == LT_VECTOR) {
		K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
		if (mesh == nullptr)
			return;
		mesh->MarkCurveEnds(false);
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			K_Point* point = mesh->Point(i);
			if (point != nullptr && point->fHidden)
				point->fSelected = false;
		}
	} else if (layer->LayerType() == LT_BONE) {
		if (K_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton())
			skeleton->DeselectInvisibleBones();
	}
}

} // namespace

void MainLayer::_ReleasePlayback()
{
	if (fPlaybackTimer != 0 && IsAttached() && Window() != nullptr)
		Window()->StopTimer(fPlaybackTimer);
	fPlaybackTimer = 0;
	if (fAudioMixer != nullptr) {
		fAudioMixer->Stop(true);
		delete fAudioMixer;
		fAudioMixer = nullptr;
	}
}

bool MainLayer::HandlePlaybackMessage(VD_Message* message)
{
	if (message == nullptr)
		return false;
	switch (message->fWhat) {
	case kPreviousKeyframe:
	case kNextKeyframe:
	case 1109:
	case 1110:
	case 1111:
	case 1112:
		(void)_SendToTimeline(message->fWhat);
		return true;
	case kCurrentFrameChanged:
		FrameChanged();
		return true;
	case kRewind:
		Rewind();
		return true;
	case kStepBack:
		StepBack(1);
		return true;
	case kStopPlayback:
		StopPlayback();
		return true;
	case kPlayStop:
		if (fDoc == nullptr)
			return true;
		if (fIsPlaying)
			SendMessage(kStopPlayback);
		else
			StartPlayback();
		return true;
	case kStepForward:
		StepForward(1);
		return true;
	case kJumpToEnd:
		JumpToEnd();
		return true;
	case kPlaybackTick:
		PlaybackTick();
		return true;
	case kFrameField:
		GoToTypedFrame();
		return true;
	case kEndFrameField:
		SetTypedEndFrame();
		return true;
	case kNewFrame:
		NewFrame(false);
		return true;
	case kDeleteFrame:
		DeleteFrame();
		return true;
	case kDuplicateFrame:
		NewFrame(true);
		return true;
	case kFrameInterval:
		SetFrameInterval();
		return true;
	case kStepBackInterval:
	case kStepForwardInterval: {
		const int32_t step = std::clamp(AppPrefs().timelineFrameInterval, 1, 6);
		if (message->fWhat == kStepBackInterval)
			StepBack(step);
		else
			StepForward(step);
		return true;
	}
	case kAllowFrameSkipping: {
		const bool wasPlaying = fIsPlaying;
		_StopFirst();
		KovoModelState& state = KovoModelState::Instance();
		state.frameSkipping = !state.frameSkipping;
		if (wasPlaying)
			SendMessage(kPlayStop);
		return true;
	}
	case kMuteAudio: {
		KovoModelState& state = KovoModelState::Instance();
		state.muteSoundtrack = !state.muteSoundtrack;
		if (fAudioMixer != nullptr)
			fAudioMixer->UpdateMute();
		SendMessage(kUpdatePanelsAndFocus);
		return true;
	}
	case kUndoDone:
		if (VD_AudioMixer* mixer = AudioMixer())
			mixer->Stop(true);
		return true;
	default:
		return false;
	}
}

bool MainLayer::_SendToPalette(const char* className, int32_t code)
{
	VD_DockingView* palette = DockedPalette(className);
	if (palette == nullptr)
		return false;
	VD_Message message(code);
	palette->HandleMessage(&message);
	return true;
}

void MainLayer::_UpdatePanels()
{
	UpdateControls();
	_SendToWindow(kPanelsUpdate);
}

void MainLayer::_StopFirst()
{
	if (fIsPlaying)
		SendMessage(kStopPlayback);
}

void MainLayer::_GoToFrame(int32_t frame)
{
	fDoc->Refresh(frame, true, false);
	SendMessage(kCurrentFrameChanged);
}

SwitchLayer* MainLayer::_FrameByFrameLayer() const
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || layer->LayerType() != LT_SWITCH)
		return nullptr;
	auto* switchLayer = static_cast<SwitchLayer*>(layer);
	return switchLayer->IsFBFLayer() ? switchLayer : nullptr;
}

int32_t MainLayer::_CurrentActionDuration() const
{
	KovoLayer* layer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (layer == nullptr || *layer->CurrentAction() == '\0')
		return 0;
	return std::max(layer->AnimDuration(), 1);
}

int32_t MainLayer::PlaybackFrame()
{
	if (fDoc == nullptr)
		return 0;
	return PlaybackFrameOf(fAudioMixer, fDoc->CurFrame(), RateOf(fDoc), fMeasuredFps);
}

int32_t MainLayer::PlaybackFrameOf(
    VD_AudioMixer* mixer, int32_t documentFrame, float rate, float measuredFps)
{
	// IsPlaying marks a mixer that played past its end as stopped.
	if (mixer == nullptr || !mixer->IsPlaying())
		return documentFrame;
	const double halfFrame = measuredFps > 0.0f ? 0.5 / double(measuredFps) : 0.0;
	return RoundHalfAway(double(mixer->Position()) * double(rate) - halfFrame);
}

VD_AudioMixer* MainLayer::AudioMixer()
{
	if (fAudioMixer == nullptr && !fStopping)
		fAudioMixer = new VD_AudioMixer();
	return fAudioMixer;
}

void MainLayer::StartPlayback()
{
	if (fDoc == nullptr || fIsPlaying)
		return;
	const int32_t current = fDoc->CurFrame();
	const float rate = RateOf(fDoc);
	fPhysicsActive = fDoc->HasLivePhysics(current);
	fIsPlaying = true;
	fDoc->SetPlaying(true);
	fDoc->fPlaybackRate = -1.0f;
	fFramesPlayed = 0;
	fMeasuredFps = rate;
	fEndFrame = fDoc->EffectiveEndFrame();
	if (const int32_t duration = _CurrentActionDuration(); duration > 0)
		fActionDuration = duration;

	float period = 1.0f / rate;
	if (fPreviewRendering)
		period = 0.01f;
	else if (KovoModelState::Instance().frameSkipping)
		period = (rate > 11.0f ? 0.25f : 0.5f) / rate;
	fPlaybackTimer = Window() != nullptr ? Window()->StartTimer(period, this, kPlaybackTick, {}) : 0;

	const bool enabled[7] = {true, true, false, true, false, true, true};
	for (int32_t i = kRewindIndex; i <= kJumpToEndIndex; i++) {
		if (VD_Button* button = PlaybackButton(i))
			button->Enable(enabled[i]);
	}
	_SetPlaybackButtonImage(kPlayIndex, "stop");

	fPlaybackTimeOffset = -static_cast<float>(current) / rate;
	fPlaybackStopwatch.Start();
	if (fPreviewRendering || SyncingRecordingWindow(Window()) != nullptr)
		return;
	BuildSoundtrack();
	if (fAudioMixer != nullptr) {
		fAudioMixer->UpdateMute();
		fAudioMixer->PlayFromStart();
		fAudioMixer->Seek(current / rate);
	}
}

void MainLayer::PlaybackTick()
{
	if (fDoc == nullptr)
		return;
	const KovoModelState& state = KovoModelState::Instance();
	const int32_t current = fDoc->CurFrame();
	const float rate = RateOf(fDoc);
	const int32_t resync = std::max(RoundHalfAway(rate * 0.5), 1);

	fPhysicsActive = fDoc->HasLivePhysics(current);
	bool videoTracking = false;
	KovoLayer* layer = fDoc->CurrentLayer();
	if (std::strcmp(CurrentToolName(), "VD_VideoTracking") == 0 && layer != nullptr
	    && layer->LayerType() == LT_IMAGE) {
		auto* image = static_cast<ImageLayer*>(layer);
		videoTracking = image->IsMovieLayer() && image->CountTrackingPoints() > 0;
	}

	int32_t next = current + 1;
	bool audioDrives = false;
	AudioRecordingWnd* recording = SyncingRecordingWindow(Window());
	if (recording != nullptr) {
		next = recording->SyncFrame(fDoc, fMeasuredFps);
		audioDrives = true;
	} else if (state.frameSkipping && !videoTracking && !fPhysicsActive) {
		double time = 0.0;
		if (fAudioMixer != nullptr && fAudioMixer->IsPlaying()) {
			time = double(fAudioMixer->Position()) * rate + 0.5 / double(fMeasuredFps);
			audioDrives = true;
		} else {
			time = (double(fPlaybackStopwatch.ElapsedSeconds()) - fPlaybackTimeOffset) * rate;
		}
		next = RoundHalfAway(time);
	}
	if (next < current) {
		// The clock ran backwards: go on from the next frame and measure afresh.
		next = current + 1;
		fFramesPlayed = 0;
		fMeasuredFps = rate;
		fPlaybackTimeOffset = -static_cast<float>(next) / rate;
		fPlaybackStopwatch.Start();
	} else if (next == current) {
		return;
	}

	int32_t last = fEndFrame;
	if (state.playEnd >= 0)
		last = state.playEnd;
	else if (const int32_t duration = _CurrentActionDuration(); duration > 0)
		last = duration;
	const int32_t first = state.playStart >= 0 ? int32_t(state.playStart) : fDoc->StartFrame();
	if (next < first) {
		next = first;
		audioDrives = false;
	}
	if (next > last) {
		if (fPreviewRendering) {
			SendMessage(kStopPlayback);
			return;
		}
		next = first;
		audioDrives = false;
		fFramesPlayed = 0;
		fPlaybackTimeOffset = -static_cast<float>(next) / rate;
		fPlaybackStopwatch.Start();
		fMeasuredFps = rate;
	}

	if (fAudioMixer != nullptr && recording == nullptr) {
		const double audioTime = std::max(double(next) / rate, 0.0);
		const bool moved = SyncSoundtrackTracks(next);
		if ((!audioDrives || moved)
		    && (next == 1 || moved || fFramesPlayed < resync || fFramesPlayed % resync == 0)) {
			const float speed = state.frameSkipping && !fPhysicsActive
			    ? 1.0f
			    : std::min(fMeasuredFps / rate, 1.0f);
			fAudioMixer->SetSpeed(speed);
			fAudioMixer->Seek(audioTime);
		}
	}

	if (!fPreviewRendering)
		fDoc->fRunDynamics = state.enableBoneDynamics;
	fDoc->Refresh(next, true, false);
	fDoc->fRunDynamics = true;
	SendMessage(kCurrentFrameChanged);
	// A frame the movie did not take ends the preview rather than leaving a short movie.
	if (fPreviewRendering && !WritePreviewFrame()) {
		SendMessage(kStopPlayback);
		return;
	}

	fFramesPlayed++;
	fMeasuredFps = float(fFramesPlayed) / ElapsedAtLeastAMillisecond(fPlaybackStopwatch);
	if (fIsPlaying)
		fDoc->fPlaybackRate = fMeasuredFps;
	if (current == 0)
		_UpdatePanels();
}

void MainLayer::StopPlayback()
{
	fStopping = true;
	if (fAudioMixer != nullptr)
		fAudioMixer->Stop(false);
	if (fIsPlaying) {
		if (Window() != nullptr && fPlaybackTimer != 0)
			Window()->StopTimer(fPlaybackTimer);
		fPlaybackTimer = 0;
		_SetPlaybackButtonImage(kPlayIndex, "play");
		fIsPlaying = false;
		if (fDoc != nullptr) {
			fDoc->SetPlaying(false);
			fDoc->fPlaybackRate = -1.0f;
			fMeasuredFps = RateOf(fDoc);
		}
		(void)fPlaybackStopwatch.Stop();
		EndPreviewRender();
		// The panels neither rebuild nor scrub the soundtrack while the stop runs.
		VD_AudioMixer* mixer = fAudioMixer;
		fAudioMixer = nullptr;
		_UpdatePanels();
		SendMessage(kCurrentFrameChanged);
		fAudioMixer = mixer;
	}
	fStopping = false;
}

void MainLayer::FrameChanged()
{
	if (fDoc == nullptr)
		return;
	const int32_t frame = fDoc->CurFrame();
	const float rate = RateOf(fDoc);
	if ((fLastFrame == 0) != (frame == 0)) {
		UpdateRelevantTools();
		// Frame 0 and the other frames enable different tools and commands: every panel
		// follows. While playing, stopping brings them up to date, and the Timeline keeps
		// redrawing only its playhead.
		if (fIsPlaying)
			SendMessage(kUpdatePanelsAndFocus);
		else
			_SendToWindow(kPanelsUpdate);
	}
	fLastFrame = frame;
	VD_Stopwatch handling;
	handling.Start();
	RedrawViewports();
	_TimelineFollowsFrame(frame);
	if (!fIsPlaying)
		(void)_SendToPalette("LayerWnd", kPanelsUpdate);

	const KovoModelState& state = KovoModelState::Instance();
	if (fAudioMixer != nullptr && !state.muteSoundtrack && !fIsPlaying) {
		const float length = 1.0f / rate;
		const double position = std::max(double(frame - 1) * length, 0.0);
		const float speed
		    = state.rescaleSoundtrack ? std::min(fMeasuredFps * length, 1.0f) : 1.0f;
		(void)SyncSoundtrackTracks(frame);
		fAudioMixer->Play(position, length, speed);
	}
	_SetFrameText(fFrameField, frame);
	if (fStatusBar != nullptr) {
		const VD_String text = fIsPlaying
		    ? VD_String("%d%s", RoundHalfAway(fMeasuredFps),
		          Localize("/Windows/MainLayer/FramesPerSecond= fps"))
		    : VD_String("%s%d", Localize("/Windows/MainLayer/Frame=Frame: "), frame);
		fStatusBar->SetRightText(text.Buffer());
	}
	if (fCurrentTool != nullptr) {
		ScriptInterface si(fDoc, fCurrentView);
		fCurrentTool->UpdateWidgets(si);
	}
	fMeasuredFps = 1.0f / ElapsedAtLeastAMillisecond(handling);
}

void MainLayer::StepBack(int32_t step)
{
	if (fDoc == nullptr)
		return;
	_StopFirst();
	const int32_t current = fDoc->CurFrame();
	const int32_t next = std::max(current - step, 0);
	if (next == current)
		return;
	_GoToFrame(next);
	if (current - step <= 0)
		_UpdatePanels();
}

void MainLayer::StepForward(int32_t step)
{
	if (fDoc == nullptr)
		return;
	_StopFirst();
	_GoToFrame(fDoc->CurFrame() + step);
	if (fDoc->CurFrame() == 1)
		_UpdatePanels();
}

void MainLayer::Rewind()
{
	if (fDoc == nullptr)
		return;
	_StopFirst();
	_GoToFrame(0);
	_UpdatePanels();
}

void MainLayer::JumpToEnd()
{
	if (fDoc == nullptr)
		return;
	_StopFirst();
	int32_t target = _CurrentActionDuration();
	if (target == 0) {
		fEndFrame = fDoc->EffectiveEndFrame();
		target = fEndFrame;
	}
	_GoToFrame(target);
	_UpdatePanels();
}

void MainLayer::_SetFrameText(VD_TextControl* field, int32_t frame)
{
	if (field == nullptr || fDoc == nullptr)
		return;
	if (KovoModelState::Instance().useSMPTE)
		field->SetValue(fDoc->FrameToTimecode(frame).Buffer(), true, false);
	else
		field->SetValue(frame, true, false);
}

int32_t MainLayer::_ReadFrameText(VD_TextControl* field) const
{
	const char* text = field != nullptr ? field->Text().Buffer() : "";
	if (KovoModelState::Instance().useSMPTE)
		return fDoc->TimecodeToFrame(text);
	// Long enough for any typed number; the caller clamps.
	const long long value = std::strtoll(text, nullptr, 10);
	return static_cast<int32_t>(std::clamp<long long>(value, -1, kMaxTypedFrame + 1LL));
}

void MainLayer::GoToTypedFrame()
{
	if (fDoc == nullptr)
		return;
	const int32_t frame = std::clamp(_ReadFrameText(fFrameField), 0, kMaxTypedFrame);
	_GoToFrame(frame);
	SendMessage(kUpdatePanelsAndFocus);
}

void MainLayer::SetTypedEndFrame()
{
	if (fDoc == nullptr)
		return;
	const int32_t frame
	    = std::clamp(_ReadFrameText(fEndFrameField), fDoc->StartFrame(), kMaxTypedFrame);
	fDoc->SetEndFrame(frame);
	fEndFrame = fDoc->EffectiveEndFrame();
	SendMessage(kCurrentFrameChanged);
	SendMessage(kUpdatePanelsAndFocus);
	SendMessage(kPanelsUpdate);
}

// ---- The soundtrack ------------------------------------------------------------------------

void MainLayer::BuildSoundtrack()
{
	if (fDoc == nullptr || fStopping || SyncingRecordingWindow(Window()) != nullptr)
		return;
	_StopLibraryPreview();
	VD_ArrayList layers;
	fDoc->CollectSoundLayers(layers);
	if (layers.Count() == 0) {
		if (fAudioMixer != nullptr)
			fAudioMixer->RemoveAllTracks();
		return;
	}
	VD_AudioMixer* mixer = AudioMixer();
	if (mixer == nullptr)
		return;
	mixer->RemoveAllTracks();
	const float rate = RateOf(fDoc);
	const int32_t frame = fDoc->CurFrame();
	for (int32_t i = 0; i < layers.Count(); i++) {
		auto* layer = static_cast<AudioLayer*>(layers.ItemAt(i));
		if (layer->SoundClip() == nullptr || layer->IsRenderOnly() || layer->IsSilent())
			continue;
		const float start = -static_cast<float>(layer->TotalTimingOffset()) / rate;
		VD_AudioTrack* track = mixer->AddTrack(layer->SoundClip(), start, layer);
		if (track == nullptr)
			continue;
		track->fTimeFactor.store(layer->AudioPlaybackRate());
		track->fGain.store(layer->IsEffectivelyVisible() ? layer->GetAudioLevel(frame) : 0.0f);
	}
	if (mixer->TrackCount() > 0)
		mixer->SetSpeed(1.0f);
}

bool MainLayer::SyncSoundtrackTracks(int32_t frame)
{
	if (fAudioMixer == nullptr || fDoc == nullptr)
		return false;
	_StopLibraryPreview();
	const float rate = RateOf(fDoc);
	bool moved = false;
	for (int32_t i = 0; i < fAudioMixer->TrackCount(); i++) {
		VD_AudioTrack* track = fAudioMixer->TrackAt(i);
		auto* layer = static_cast<AudioLayer*>(track->fLayer);
		if (layer == nullptr)
			continue;
		float level = 0.0f;
		if (layer->IsEffectivelyVisible() && !layer->IsSilent())
			level = layer->GetAudioLevel(frame);
		track->fGain.store(level);
		track->fPan.store(layer->GetStereoPosition(frame));
		const double audioTime = layer->FrameToAudioTime(frame, 1.0f / rate);
		const double start = std::max(0.0, double(frame - 1) / rate) - audioTime;
		if (std::fabs(start - track->fStartTime) > 0.0001) {
			track->fStartTime = start;
			moved = true;
		}
	}
	return moved;
}

// ---- The controls --------------------------------------------------------------------------

void MainLayer::_SetPlaybackButtonImage(int32_t index, const char* image)
{
	VD_Button* button = PlaybackButton(index);
	VD_PixelBuffer* pixels = GetResourceImage(image, false);
	if (button == nullptr || pixels == nullptr)
		return;
	button->SetImage(pixels, 0, 0, true);
}

void MainLayer::UpdateControls()
{
	if (fDoc != nullptr) {
		const int32_t current = fDoc->CurFrame();
		ShowFrameByFrameControls(_FrameByFrameLayer() != nullptr);
		const bool enabled[7] = {current >= 1 && !fIsPlaying, current > 0,
		    current >= 1 && !fIsPlaying, true, !fIsPlaying, current < fEndFrame, !fIsPlaying};
		for (int32_t i = kPrevKeyIndex; i <= kNextKeyIndex; i++) {
			if (VD_Button* button = PlaybackButton(i))
				button->Enable(enabled[i]);
		}
		fFrameField->Enable(true);
		fEndFrameField->Enable(true);
		const int32_t end = fDoc->RawEndFrame() >= 1 ? fDoc->RawEndFrame() : fDoc->AnimDuration();
		_SetFrameText(fEndFrameField, end);
		_SetPlaybackButtonImage(
		    kMuteIndex, KovoModelState::Instance().muteSoundtrack ? "mute" : "nomute");
		if (VD_Button* mute = PlaybackButton(kMuteIndex))
			mute->Enable(true);
		if (fShowCurvesCheck != nullptr) {
			fShowCurvesCheck->Enable(true);
			fShowCurvesCheck->SetValue((ViewQualityFlags() & 0x2) != 0, true, true);
		}
		if (KovoLayer* drawing = fDoc->GetDrawingLayer()) {
			TidyDrawingLayer(drawing);
			const bool aligned = IsScreenAligned(*fDoc, drawing);
			if (aligned != fLastCameraTest) {
				fLastCameraTest = aligned;
				(void)_SendToPalette("LayerWnd", kPanelsUpdate);
			}
		}
	} else {
		for (int32_t i = kPrevKeyIndex; i <= kMuteIndex; i++) {
			if (VD_Button* button = PlaybackButton(i))
				button->Enable(false);
		}
		// No document has a frame: the fields keep no number of the last one.
		fFrameField->SetValue("", true, false);
		fEndFrameField->SetValue("", true, false);
		fFrameField->Enable(false);
		fEndFrameField->Enable(false);
		if (fShowCurvesCheck != nullptr)
			fShowCurvesCheck->Enable(false);
		ShowFrameByFrameControls(false);
	}
	KovoView::SetConstructionCurvesHidden(false);
	if (fCurrentTool != nullptr) {
		ScriptInterface si(fDoc, fCurrentView);
		fCurrentTool->UpdateWidgets(si);
		KovoView::SetConstructionCurvesHidden(fCurrentTool->HideConstructionCurves(si));
	}
	if (ToolWnd* tools = ToolsPanel())
		tools->UpdateToolButtons();
	auto updated = std::make_unique<VD_Message>(kControlsUpdated);
	updated->Set("IsPlaying", fIsPlaying ? "TRUE" : "FALSE");
	VD_NotificationCenter::NotifyAndDelete(std::move(updated));
}

// ---- Frame-by-frame controls ---------------------------------------------------------------

void MainLayer::ShowFrameByFrameControls(bool show)
{
	if (fPlaybackBar == nullptr || show == (fFrameIntervalField != nullptr))
		return;
	if (show) {
		struct ButtonDef {
			const char* image;
			const char* toolTip;
			int32_t message;
		};
		static constexpr ButtonDef kButtons[3] = {
		    {"frame_new", "/Controls/FBF/NewFrame=New Frame", kNewFrame},
		    {"frame_del", "/Controls/FBF/DeleteFrame=Delete Frame", kDeleteFrame},
		    {"frame_dup", "/Controls/FBF/DuplicateFrame=Duplicate Frame", kDuplicateFrame},
		};
		int32_t left = fMultitouchCheck != nullptr ? fMultitouchCheck->Frame().right + 1 + 8 : 4;
		const int32_t barHeight = fPlaybackBar->Height();
		const auto place = [&](VD_View* view) {
			fPlaybackBar->AddChild(view);
			view->MoveTo(left, barHeight / 2 - view->Height() / 2);
			left = view->Frame().right + 1 + 3;
		};
		for (size_t i = 0; i < fFBFButtons.size(); i++) {
			const ButtonDef& def = kButtons[i];
			const char* tip = Localize(def.toolTip);
			VD_PixelBuffer* image = GetResourceImage(def.image, false);
			auto* button = image != nullptr
			    ? new VD_Button(image, tip, false, def.message, FOLLOW_LEFT | FOLLOW_TOP)
			    : new VD_Button(tip, def.message, 0, false);
			button->SetToolTip(tip);
			fFBFButtons[i] = button;
			place(button);
		}
		fFrameIntervalField = new VD_TextControl(32, "", kFrameInterval, FIELD_UINT);
		fFrameIntervalField->SetWheelInc(1.0f);
		fFrameIntervalField->SetToolTip(Localize("/Controls/FBF/FrameInterval=Frame Interval"));
		place(fFrameIntervalField);
		fFrameIntervalField->SetValue(std::max(AppPrefs().fbfInterval, 1), false, false);
	} else {
		for (VD_Button*& button : fFBFButtons) {
			fPlaybackBar->RemoveChild(button);
			delete button;
			button = nullptr;
		}
		fPlaybackBar->RemoveChild(fFrameIntervalField);
		delete fFrameIntervalField;
		fFrameIntervalField = nullptr;
	}
	fPlaybackBar->Layout();
	if (IsAttached() && fPlaybackBarShown) {
		fPlaybackBar->Draw();
		fPlaybackBar->UpdateScreen();
	}
}

void MainLayer::SetFrameInterval()
{
	if (fFrameIntervalField == nullptr)
		return;
	int32_t interval = fFrameIntervalField->IntValue();
	if (interval <= 0) {
		interval = 1;
		fFrameIntervalField->SetValue(1, true, false);
	}
	AppPrefs().fbfInterval = interval;
}

void MainLayer::NewFrame(bool duplicate)
{
	SwitchLayer* switchLayer = _FrameByFrameLayer();
	if (switchLayer == nullptr)
		return;
	AnimString* keys = switchLayer->SwitchValues();
	KovoLayer* shown = duplicate ? switchLayer->ActiveChildAt(fDoc->CurFrame()) : nullptr;
	fDoc->PrepUndo(switchLayer);
	const int32_t interval = std::max(AppPrefs().fbfInterval, 1);
	if (keys->HasKey(switchLayer->DocToLayerFrame(fDoc->CurFrame()))) {
		if (interval > 10) {
			_StopFirst();
			_GoToFrame(fDoc->CurFrame() + interval);
			if (fDoc->CurFrame() == 1)
				_UpdatePanels();
		} else {
			for (int32_t i = 0; i < interval; i++)
				SendMessage(kStepForward);
		}
	}

	std::unique_ptr<KovoLayer> made;
	if (shown != nullptr) {
		made = shown->Duplicate();
	} else {
		auto mesh = std::make_unique<MeshLayer>();
		const float height = static_cast<float>(std::max(fDoc->Height(), 1));
		mesh->fNoiseAmp = 6.0f / height;
		mesh->fNoiseScale = 48.0f / height;
		mesh->SetScaleCompensation(KovoModelState::Instance().scaleCompensation);
		made = std::move(mesh);
	}
	KovoLayer* layer = made.get();
	const VD_String name("Layer %d", switchLayer->CountLayers() + 1);
	layer->SetName(name.Buffer());
	switchLayer->InsertLayer(std::move(made), fDoc->GetDrawingLayer(), true, true);
	if (shown == nullptr && KovoModelState::Instance().autoCenterNewLayers)
		layer->AlignWithCamera(fDoc->CurFrame(), fDoc, true);
	layer->MakeNameUnique();

	const int32_t frame = switchLayer->DocToLayerFrame(fDoc->CurFrame());
	if (keys->HasKey(frame)) {
		for (int32_t i = keys->CountKeys() - 1; i >= 0; i--) {
			const int32_t when = keys->GetKeyWhen(i);
			if (when >= frame)
				keys->SetKeyWhen(i, when + interval);
		}
	}
	keys->SetValue(frame, layer->Name());
	if (shown != nullptr)
		fDoc->RelinkStyles(layer, false, true);
	fDoc->MarkModified();
	RedrawViewports();
	(void)_SendToPalette("LayerWnd", kCurrentLayerChanged);
	SendMessage(kPanelsUpdate);
	SendMessage(kUpdatePanelsAndFocus);
}

void MainLayer::DeleteFrame()
{
	SwitchLayer* switchLayer = _FrameByFrameLayer();
	if (switchLayer == nullptr)
		return;
	KovoLayer* shown = switchLayer->ActiveChildAt(fDoc->CurFrame());
	if (shown == nullptr)
		return;
	fDoc->PrepUndo(switchLayer);
	const VD_String name(shown->Name());
	(void)switchLayer->RemoveLayer(shown, true);
	AnimString* keys = switchLayer->SwitchValues();
	// The first key stays, whatever it names.
	for (int32_t i = keys->CountKeys() - 1; i >= 1; i--) {
		const char* value = keys->GetValueByID(i);
		if (value != nullptr && name == value)
			keys->DeleteKeyByID(i);
	}
	switchLayer->SetCurFrame(fDoc->CurFrame(), false, false);
	fDoc->MarkModified();
	RedrawViewports();
	(void)_SendToPalette("LayerWnd", kCurrentLayerChanged);
	SendMessage(kPanelsUpdate);
	SendMessage(kUpdatePanelsAndFocus);
}
