#include "dialogs/layersettings/layersettings.h"

#include <cstring>
#include <string>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsAudFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsAudTextSide = 256;
constexpr double kLsAudLevelTolerance = 0.001;
constexpr float kLsAudMaxLevel = 1000.0f;

// The layer's sound part: audio layers, and image layers showing a movie with a loaded sound.
AudioLayer* LsAudLayer(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	if (layer->LayerType() == LT_AUDIO)
		return static_cast<AudioLayer*>(layer);
	if (layer->LayerType() == LT_IMAGE && static_cast<ImageLayer*>(layer)->SoundClip() != nullptr)
		return static_cast<AudioLayer*>(static_cast<ImageLayer*>(layer));
	return nullptr;
}

// The text without its double-quote characters.
VD_String LsAudWithoutQuotes(const char* text)
{
	std::string kept;
	for (const char* c = text != nullptr ? text : ""; *c != '\0'; c++) {
		if (*c != '"')
			kept.push_back(*c);
	}
	return VD_String(kept.c_str());
}

} // namespace

bool LayerDlog::HasOwnSound(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() != LT_AUDIO && LsAudLayer(layer) != nullptr;
}

// #pragma mark - Build

VD_View* LayerDlog::BuildAudioTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsAudFollow);
	auto* box
	    = new VD_Box(Localize("/Dialogs/LayerSettings/AudioTab/AudioSettings=Audio Settings"));
	auto* column = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsAudFollow);
	// A movie's sound follows its picture: no source of its own to pick.
	if (fLayer->LayerType() != LT_IMAGE) {
		fSourceAudioButton = new VD_Button(
		    Localize("/Dialogs/LayerSettings/AudioTab/SourceAudio=Set Source Audio..."),
		    kSetSourceAudio, 0, false);
		fRevealAudioButton = new VD_Button(
		    Localize("/Dialogs/LayerSettings/AudioTab/RevealSourceAudio=Reveal Source Audio..."),
		    kRevealSourceAudio, 0, false);
		column->AddChild(fSourceAudioButton, VD_View::ALIGN_LEFT, 0);
		column->AddChild(fRevealAudioButton, VD_View::ALIGN_LEFT, 0);
	}
	column->PushH(VD_View::ALIGN_LEFT, 8);
	column->AddChild(
	    new VD_StaticText(Localize("/Dialogs/LayerSettings/AudioTab/AudioLevel=Audio level")),
	    VD_View::ALIGN_CENTER, 0);
	fAudioLevel = new VD_TextControl(64, "1000.00", 0, FIELD_FLOAT, kLsAudFollow);
	column->AddChild(fAudioLevel, VD_View::ALIGN_CENTER, 0);
	column->Pop();
	fSpatial = new VD_CheckBox(
	    Localize("/Dialogs/LayerSettings/AudioTab/SpatialPositioning=Spatial positioning"), 0,
	    kLsAudFollow);
	column->AddChild(fSpatial, VD_View::ALIGN_LEFT, 0);
	column->PushV(VD_View::ALIGN_FILL, 8);
	column->AddChild(new VD_StaticText(Localize("/Dialogs/LayerSettings/AudioTab/LipSyncText1=For "
	                                            "more accurate lip-syncing, enter the spoken text "
	                                            "below:")),
	    VD_View::ALIGN_LEFT, 0);
	fLipSyncText = new VD_TextControl(kLsAudTextSide, "", 0, FIELD_MULTILINE, kLsAudFollow);
	fLipSyncText->SetSize(kLsAudTextSide, kLsAudTextSide);
	column->AddChild(fLipSyncText, VD_View::ALIGN_FILL, 0);
	column->Pop();
	box->AddChild(column);
	page->AddChild(box, VD_View::ALIGN_CENTER, 0);
	if (fMultipleSelection) {
		fAudioCopyAll = new VD_CheckBox(Localize("/Dialogs/LayerSettings/AudioTab/"
		                                         "CopyAllSettingsToOtherLayers=Copy all Audio "
		                                         "settings to other selected layers (except Source "
		                                         "Audio"),
		    0, kLsAudFollow);
		page->AddChild(fAudioCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	auto& groups = fGroups[kAudio];
	groups.clear();
	{
		LayerSettingsGroup level;
		level.name = "audio level";
		level.tolerance = kLsAudLevelTolerance;
		level.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fAudioLevel->FloatValue())};
		};
		level.write = [this](KovoLayer* t) {
			static_cast<AudioLayer*>(t)->fAudioLevel.SetValue(
			    t->CurFrame(), fAudioLevel->FloatValue());
		};
		groups.push_back(std::move(level));
	}
	{
		LayerSettingsGroup spatial;
		spatial.name = "spatial positioning";
		spatial.shown
		    = [this](LayerSettingsGroup::Values& v) { v.numbers = {double(fSpatial->Value())}; };
		spatial.write = [this](KovoLayer* t) {
			static_cast<AudioLayer*>(t)->SetSpatialPositioning(fSpatial->Value());
		};
		groups.push_back(std::move(spatial));
	}
	{
		LayerSettingsGroup text;
		text.name = "lip-sync text";
		text.shown = [this](LayerSettingsGroup::Values& v) {
			v.text = VD_String(fLipSyncText->Value() != nullptr ? fLipSyncText->Value() : "");
		};
		text.write = [this](KovoLayer* t) {
			const VD_String kept(LsAudWithoutQuotes(fLipSyncText->Value()));
			static_cast<AudioLayer*>(t)->SetAudioText(kept.Buffer());
		};
		groups.push_back(std::move(text));
	}
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::UpdateAudioTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kAudio] == nullptr || target == nullptr)
		return;
	if (apply) {
		AudioLayer* sound = LsAudLayer(target);
		AudioLayer* shown = LsAudLayer(reference);
		if (sound == nullptr || shown == nullptr || target->LayerType() != reference->LayerType())
			return;
		const char* pending = fPendingAudio.Buffer() != nullptr ? fPendingAudio.Buffer() : "";
		if (target->LayerType() == LT_AUDIO && strcmp(pending, shown->AudioFile().Buffer()) != 0
		    && strcmp(pending, sound->AudioFile().Buffer()) != 0) {
			// An unreadable file leaves the layer silent, as it reports itself.
			(void)sound->SetAudioFile(pending, false, false);
		}
		_ApplyGroups(kAudio, target, fAudioCopyAll);
		return;
	}
	AudioLayer* sound = LsAudLayer(fLayer);
	if (sound == nullptr)
		return;
	fPendingAudio = VD_String(sound->AudioFile().Buffer());
	fAudioLevel->SetValue(
	    VD_String("%.2f", double(sound->fAudioLevel.CurValue())).Buffer(), true, false);
	fSpatial->SetValue(sound->SpatialPositioning(), true, true);
	fLipSyncText->SetValue(sound->AudioText(), true, false);
	_RememberGroups(kAudio);
}

void LayerDlog::_ChooseSourceAudio(VD_Message* message)
{
	if (fPages[kAudio] == nullptr || fSourceAudioButton == nullptr)
		return;
	VD_String chosen;
	if (!message->FindString("path", chosen)) {
		(void)OpenFile(DialogWindow(),
		    Localize("/Dialogs/LayerSettings/SelectAudioFile=Select Audio File"), this,
		    kSetSourceAudio, "Audio Files",
		    "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b;*.ogg;*.wma",
		    nullptr, false);
		return;
	}
	if (chosen.Length() == 0)
		return;
	fPendingAudio = chosen;
	if (fName != nullptr)
		fName->SetValue(VD_Path(chosen).FileName().Buffer(), true, false);
}

bool LayerDlog::_ValidateAudio()
{
	if (fPages[kAudio] == nullptr)
		return true;
	return Validate(fAudioLevel, -kLsAudMaxLevel, kLsAudMaxLevel);
}

// #pragma mark - Messages of the media pages

bool LayerDlog::_HandleMediaPageMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kSetSourceImage:
		_ChooseSourceImage(message);
		return true;
	case kToonEffect:
		_EnableToon();
		_PreviewToon();
		return true;
	case kToonValue:
		_PreviewToon();
		return true;
	case kRevealSourceImage: {
		if (fLayer != nullptr && fLayer->LayerType() == LT_IMAGE)
			_RevealFile(static_cast<ImageLayer*>(fLayer)->SourceImage().Buffer());
		return true;
	}
	case kParticlesOnAtStart:
		_EnableParticles();
		return true;
	case k3DEdges:
	case kShadingFirst:
	case kShadingFirst + 1:
	case kShadingFirst + 2:
	case kShadingFirst + 3:
	case kShadingFirst + 4:
		_Enable3D();
		return true;
	case k3DModeFirst:
	case k3DModeFirst + 1:
	case k3DModeFirst + 2:
	case k3DModeFirst + 3:
		_Enable3DMode();
		return true;
	case kSetSourceAudio:
		_ChooseSourceAudio(message);
		return true;
	case kRevealSourceAudio:
		if (fPages[kAudio] != nullptr)
			_RevealFile(fPendingAudio.Buffer());
		return true;
	case kPhysicsChanged:
		_EnablePhysics();
		return true;
	default:
		return false;
	}
}

void LayerDlog::_ClearMediaPageMembers()
{
	fSourceImageButton = fRevealImageButton = nullptr;
	fLoopMovie = fPlayBackwards = fPersistFirst = fPersistLast = fPremultiplied = nullptr;
	fMovieFps = nullptr;
	fImageBoneWarp = fNearestSampling = fHighQuality = fUnwrapped = nullptr;
	fImageSmartWarp = nullptr;
	fToonEffect = nullptr;
	fToonFields.fill(nullptr);
	fImageCopyAll = nullptr;
	fToonLoaded = false;
	fPhysicsAnimated = fBakedPhysics = fBodyPhysics = fNonMoving = fStartAsleep = nullptr;
	fPivot = fMotor = fForceField = fPhysicsCopyAll = nullptr;
	fGravityDirection = fInitialDirection = fForceDirection = nullptr;
	fGravityMagnitude = fBodyLifetime = fInitialSpeed = fDensity = fFriction = nullptr;
	fSpringiness = fMotorSpeed = fMotorTorque = fForceMagnitude = nullptr;
	fParticleFields.fill(nullptr);
	fParticleBoxes.fill(nullptr);
	fEmissionDirection = fAcceleration = nullptr;
	fEmissionSpread = fAccelerationRate = nullptr;
	fParticlesCopyAll = nullptr;
	f3DConversion = f3DShading = nullptr;
	fSilhouettes = fMaterials = fCreases = fRemoveBackfaces = f3DBoneWarp = fResetZ = nullptr;
	f3DCopyAll = nullptr;
	fCreaseThreshold = fEdgeExtension = f3DShadingDensity = nullptr;
	f3DShadingColor = nullptr;
	fClockwise = fCounterClockwise = nullptr;
	fSourceAudioButton = fRevealAudioButton = nullptr;
	fAudioLevel = fLipSyncText = nullptr;
	fSpatial = fAudioCopyAll = nullptr;
}
