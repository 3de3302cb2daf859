#include "dialogs/keys/audioleveldlog.h"

#include <cmath>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kAudioLevelFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kAudioLevelButtonWidth = 64;

} // namespace

AudioLevelDlog::AudioLevelDlog(KovoDoc* document, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/AudioLevelDlog/Title=Audio Level"), parent)
    , fDoc(document)
{
	SetWindowName("AudioLevelDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kAudioLevelFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/AudioLevelDlog/Level=Level")), VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fLevel = new VD_TextControl(48, "0000.0000", 0, FIELD_UFLOAT, kAudioLevelFollow);
	fLevel->SetWheelInc(0.1f);
	layout->AddChild(fLevel, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->Pop();
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kAudioLevelButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kAudioLevelButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fLevel);
	AddView(layout);
}

AudioLevelDlog::~AudioLevelDlog() = default;

AudioLayer* AudioLevelDlog::_Layer() const
{
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr || !fDoc->CurrentLayer()->IsAudioType())
		return nullptr;
	return dynamic_cast<AudioLayer*>(fDoc->CurrentLayer());
}

void AudioLevelDlog::UpdateValues(bool store)
{
	AudioLayer* layer = _Layer();
	if (layer == nullptr)
		return;
	const int32_t frame = layer->DocToLayerFrame(fDoc->CurFrame());
	if (!store) {
		fLevel->SetValue(layer->fAudioLevel.GetValue(frame), false, false);
		fLevel->SelectAllAndFocus();
		return;
	}
	const float level = fLevel->FloatValue();
	if (!std::isfinite(level))
		return;
	fDoc->PrepUndo(layer);
	fDoc->MarkModified();
	layer->fAudioLevel.SetValue(frame, std::fmin(std::fmax(level, 0.0f), kMaximumLevel));
}

bool AudioLevelDlog::OnValidate()
{
	return Validate(fLevel, 0.0f, kMaximumLevel);
}

VD_Dialog* AudioLevelDlog::Make(const mainlayerdialog::Request& request)
{
	return new AudioLevelDlog(request.document, request.window);
}

void AudioLevelDlog::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kAudioLevel, &AudioLevelDlog::Make);
}
