#include "mainlayer/copyframedlog.h"

#include <algorithm>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kFrameFieldWidth = 48;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kListWidth = 620;
constexpr int32_t kListHeight = 400;
constexpr int32_t kScrollBarKind = 2;
constexpr int32_t kVertical = 1;
constexpr int32_t kHorizontal = 0;

// The per-colour bone channels of the "Colored Bones" group stay out of a whole-document copy.
bool IsColoredBoneChannel(int32_t id)
{
	return (id >= 10055 && id <= 10065) || (id >= 10068 && id <= 10078)
	    || (id >= 10081 && id <= 10091);
}

// The channel's icon with its name beside it, as the layer describes the channel.
VD_StaticPicture* ChannelPicture(const KovoLayerChannel& info)
{
	VD_TextControlSettings caption;
	caption.text = info.name.Buffer();
	caption.editable = false;
	caption.bezel = false;
	return new VD_StaticPicture(
	    const_cast<VD_PixelBuffer*>(info.icon), nullptr, kFollow, caption);
}

template <class Channel> void CopyTyped(AnimChannel* channel, int32_t from, int32_t to)
{
	auto* typed = static_cast<Channel*>(channel);
	typed->SetValue(to, typed->GetValue(from));
}

} // namespace

CopyFrameDlog::CopyFrameDlog(KovoDoc* document, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/CopyFrame/Title=Copy Current Frame"), parent)
    , fDoc(document)
    , fLayer(document != nullptr ? document->CurrentLayer() : nullptr)
{
	SetWindowName("CopyFrameDlog");
	auto* layout = new VD_LayoutView(kVertical, 8, VD_Point(8, 8), kFollow);
	fEntireDocumentCheck
	    = new VD_CheckBox(Localize("/Dialogs/CopyFrame/CopyEntireDocument=Copy entire document"),
	        kEntireDocumentMessage, kFollow);
	layout->AddChild(fEntireDocumentCheck, VD_View::ALIGN_CENTER, 0);
	layout->PushH(VD_View::ALIGN_CENTER, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/CopyFrame/CopyToFrame=Copy to frame")),
	    VD_View::ALIGN_CENTER, 0);
	fFrameField = new VD_TextControl(kFrameFieldWidth, "0", 0, FIELD_UINT);
	layout->AddChild(fFrameField, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/CopyFrame/CopyChannels=Copy the following channels:")),
	    VD_View::ALIGN_LEFT, 0);

	auto* scroller = new VD_ScrollingView(kListWidth, kListHeight, kFollow, kScrollBarKind);
	auto* list = new VD_LayoutView(kHorizontal, 24, VD_Point(0, 0), kFollow);
	if (fLayer != nullptr) {
		list->PushV(VD_View::ALIGN_TOP, 8);
		KovoLayerChannel info;
		bool endedGroup = false;
		const int32_t count = std::min(fLayer->CountChannels(), kMaxChannels);
		for (int32_t i = 0; i < count; i++) {
			info.Clear();
			fLayer->GetChannelInfo(i, info, false);
			if (i > 0 && endedGroup) {
				// Each group of channels is a column of its own.
				list->Pop();
				list->PushV(VD_View::ALIGN_TOP, 8);
			}
			endedGroup = info.lastInGroup;
			list->PushH(VD_View::ALIGN_LEFT, 8);
			list->AddChild(ChannelPicture(info), VD_View::ALIGN_CENTER, 0);
			fChannelChecks[size_t(i)] = new VD_CheckBox("", 0, kFollow);
			list->AddChild(fChannelChecks[size_t(i)], VD_View::ALIGN_CENTER, 0);
			list->Pop();
		}
		list->Pop();
	}
	scroller->SetDocumentView(list, false);
	layout->AddChild(scroller, VD_View::ALIGN_FILL, 0);

	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
	scroller->UpdateScrollBars();
}

CopyFrameDlog::~CopyFrameDlog() = default;

VD_CheckBox* CopyFrameDlog::ChannelCheck(int32_t index) const
{
	return index >= 0 && index < kMaxChannels ? fChannelChecks[size_t(index)] : nullptr;
}

bool CopyFrameDlog::OnValidate()
{
	return Validate(fFrameField, 0, kMaxFrame);
}

void CopyFrameDlog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kEntireDocumentMessage) {
		const bool entire = fEntireDocumentCheck->Value();
		for (VD_CheckBox* check : fChannelChecks) {
			if (check != nullptr)
				check->Enable(!entire);
		}
		return;
	}
	if (message != nullptr && message->fWhat == MSG_CANCEL && IsPopup())
		ClosePopup();
	VD_Dialog::HandleMessage(message);
}

void CopyFrameDlog::CopyChannelValue(AnimChannel* channel, int32_t targetFrame, int32_t offset)
{
	if (channel == nullptr || fDoc == nullptr)
		return;
	const int32_t from = fDoc->CurFrame() + offset;
	const int32_t to = targetFrame + offset;
	switch (channel->ChannelType()) {
	case CHANNEL_VAL:
		CopyTyped<AnimVal>(channel, from, to);
		break;
	case CHANNEL_VEC2:
		CopyTyped<AnimVec2>(channel, from, to);
		break;
	case CHANNEL_COLOR:
		CopyTyped<AnimColor>(channel, from, to);
		break;
	case CHANNEL_BOOL:
		CopyTyped<AnimBool>(channel, from, to);
		break;
	case CHANNEL_STRING: {
		auto* text = static_cast<AnimString*>(channel);
		const VD_String value(text->GetValue(from));
		text->SetValue(to, value.Buffer());
		break;
	}
	case CHANNEL_VEC3:
		CopyTyped<AnimVec3>(channel, from, to);
		break;
	default:
		break;
	}
}

void CopyFrameDlog::_CopyLayerTree(KovoLayer* layer, int32_t targetFrame)
{
	const int32_t offset = layer->TotalTimingOffset();
	KovoLayerChannel info;
	for (int32_t i = 0; i < layer->CountChannels(); i++) {
		info.Clear();
		layer->GetChannelInfo(i, info, false);
		if (info.selectionBased || IsColoredBoneChannel(info.channelID))
			continue;
		for (int32_t sub = 0; sub < info.subChannelCount; sub++)
			CopyChannelValue(layer->Channel(i, sub, nullptr, false), targetFrame, offset);
	}
	if (!layer->IsGroupType())
		return;
	auto* group = static_cast<GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayers(); i++)
		_CopyLayerTree(group->Layer(i), targetFrame);
}

void CopyFrameDlog::UpdateValues(bool store)
{
	if (!store) {
		fFrameField->SetValue("0", false, false);
		fFrameField->SelectAllAndFocus();
		return;
	}
	if (fDoc == nullptr)
		return;
	const int32_t target = VD_TextControl::ParseInt(fFrameField->Text().Buffer());
	if (fEntireDocumentCheck->Value()) {
		fDoc->PrepUndo(nullptr, false);
		fDoc->MarkModified();
		for (int32_t i = 0; i < fDoc->CountLayers(); i++)
			_CopyLayerTree(fDoc->Layer(i), target);
		for (AnimChannel* channel : {static_cast<AnimChannel*>(&fDoc->fCameraTrack),
		         static_cast<AnimChannel*>(&fDoc->fCameraZoom),
		         static_cast<AnimChannel*>(&fDoc->fCameraRoll),
		         static_cast<AnimChannel*>(&fDoc->fCameraPanTilt),
		         static_cast<AnimChannel*>(&fDoc->fTimelineMarkers)})
			CopyChannelValue(channel, target, 0);
		return;
	}
	if (fLayer == nullptr)
		return;
	fDoc->PrepUndo(fLayer, false);
	fDoc->MarkModified();
	const int32_t offset = fLayer->TotalTimingOffset();
	KovoLayerChannel info;
	const int32_t count = std::min(fLayer->CountChannels(), kMaxChannels);
	for (int32_t i = 0; i < count; i++) {
		VD_CheckBox* check = fChannelChecks[size_t(i)];
		if (check == nullptr || !check->Value())
			continue;
		info.Clear();
		fLayer->GetChannelInfo(i, info, false);
		// The selection-based twin right after its whole-layer channel is not copied twice.
		if (info.selectionBased && i > 0 && fChannelChecks[size_t(i - 1)] != nullptr
		    && fChannelChecks[size_t(i - 1)]->Value())
			continue;
		for (int32_t sub = 0; sub < info.subChannelCount; sub++)
			CopyChannelValue(fLayer->Channel(i, sub, fDoc, false), target, offset);
	}
}
