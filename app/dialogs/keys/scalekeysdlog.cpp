#include "dialogs/keys/scalekeysdlog.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "lib_kovo/channels/animbool.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animtypedchannel.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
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

constexpr int32_t kScaleKeysFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kScaleKeysFieldWidth = 48;
constexpr int32_t kScaleKeysButtonWidth = 64;
constexpr int32_t kScaleKeysListWidth = 620;
constexpr int32_t kScaleKeysListHeight = 400;
constexpr int32_t kScaleKeysScrollBarKind = 2;
constexpr int32_t kScaleKeysVertical = 1;
constexpr int32_t kScaleKeysHorizontal = 0;
constexpr int32_t kScaleKeysAllChannels = 10026;

// The per-colour bone channels repeat the bone channels: a whole-document rescale leaves them.
bool ScaleKeysIsColoredBoneChannel(int32_t id)
{
	return (id >= 10055 && id <= 10065) || (id >= 10068 && id <= 10078)
	    || (id >= 10081 && id <= 10091);
}

int32_t ScaleKeysRound(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

// Reads and writes keys of one kind of value.
template <typename Value> class ScaleKeysMover {
public:
	using Channel = AnimTypedChannel<Value>;
	struct Key {
		Value value;
		InterpSetting interp;
	};

	explicit ScaleKeysMover(Channel& channel)
	    : fChannel(channel)
	{
	}

	Key Read(int32_t frame)
	{
		Key key {fChannel.GetValue(frame), InterpSetting()};
		fChannel.GetKeyInterp(frame, key.interp);
		return key;
	}
	void Write(int32_t frame, const Key& key)
	{
		fChannel.SetValue(frame, key.value);
		fChannel.SetKeyInterp(frame, key.interp);
	}
	// The key is written at its new frame before the old one goes, so that a channel's only key
	// moves too (a channel never deletes its last key).
	void Move(int32_t from, int32_t to)
	{
		if (from == to)
			return;
		if (to == 0) {
			fChannel.DeleteKey(from);
			return;
		}
		Write(to, Read(from));
		fChannel.DeleteKey(from);
	}
	std::vector<int32_t> KeyFrames() const
	{
		std::vector<int32_t> frames;
		for (int32_t id = 0; id < fChannel.CountKeys(); id++)
			frames.push_back(fChannel.GetKeyWhen(id));
		return frames;
	}

	void Rescale(const ScaleKeysDlog::Span& span, int32_t offset)
	{
		std::vector<int32_t> frames = KeyFrames();
		if (frames.size() < 2 && (frames.empty() || frames[0] == 0))
			return;
		const float ratio
		    = float(span.newEnd - span.newStart + 1) / float(span.oldEnd - span.oldStart + 1);
		const int32_t spanEnd = span.oldEnd + offset;
		if (span.newEnd > span.oldEnd) {
			const int32_t shift = span.newEnd - span.oldEnd;
			for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
				if (*it > spanEnd)
					Move(*it, *it + shift);
			}
		}
		// The scratch channel: one key per target frame, a later old key replacing an earlier.
		std::map<int32_t, Key> scratch;
		std::vector<int32_t> moved;
		const int32_t lowest = std::max(span.newStart + offset, 1);
		for (int32_t f = span.oldStart; f <= span.oldEnd; f++) {
			const int32_t k = f + offset;
			if (k == 0 || !fChannel.HasKey(k))
				continue;
			const float u = float(f - span.oldStart + 1) * ratio + float(span.newStart - 1);
			const int32_t target = std::max(offset + ScaleKeysRound(u), lowest);
			Key key = Read(k);
			if (key.interp.interpMode == INTERP_CYCLE && key.interp.val2 < -1e-6f)
				key.interp.val1 = float(std::max(ScaleKeysRound(key.interp.val1 * ratio), 1));
			scratch.insert_or_assign(target, key);
			moved.push_back(k);
		}
		for (const auto& [frame, key] : scratch)
			Write(frame, key);
		for (int32_t k : moved) {
			if (scratch.find(k) == scratch.end())
				fChannel.DeleteKey(k);
		}
		if (span.newEnd < span.oldEnd) {
			const int32_t shift = span.oldEnd - span.newEnd;
			for (int32_t k : KeyFrames()) {
				if (k > spanEnd)
					Move(k, k - shift);
			}
		}
	}

private:
	Channel& fChannel;
};

template <typename Value>
void ScaleKeysRescaleTyped(AnimChannel* channel, const ScaleKeysDlog::Span& span, int32_t offset)
{
	ScaleKeysMover<Value>(*static_cast<AnimTypedChannel<Value>*>(channel)).Rescale(span, offset);
}

} // namespace

ScaleKeysDlog::ScaleKeysDlog(KovoDoc* document, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/ScaleKeys/Title=Rescale Keyframes"), parent)
    , fDoc(document)
    , fLayer(document != nullptr ? document->CurrentLayer() : nullptr)
{
	SetWindowName("ScaleKeysDlog");
	auto* layout = new VD_LayoutView(kScaleKeysVertical, 8, VD_Point(8, 8), kScaleKeysFollow);
	fEntireDocument = new VD_CheckBox(
	    Localize("/Dialogs/ScaleKeys/RescaleEntireDocument=Rescale entire document"),
	    kEntireDocumentMessage, kScaleKeysFollow);
	layout->AddChild(fEntireDocument, VD_View::ALIGN_LEFT, 0);
	auto field = [] {
		return new VD_TextControl(kScaleKeysFieldWidth, "", 0, FIELD_UINT, kScaleKeysFollow);
	};
	layout->PushH(VD_View::ALIGN_CENTER, 8);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/ScaleKeys/StartFrame=Start frame")),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/ScaleKeys/NewStartFrame=New start frame")),
	    VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fStart = field();
	fNewStart = field();
	layout->AddChild(fStart, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(fNewStart, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/ScaleKeys/EndFrame=End frame")),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/ScaleKeys/NewEndFrame=New end frame")),
	    VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fEnd = field();
	fNewEnd = field();
	layout->AddChild(fEnd, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(fNewEnd, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->Pop();
	layout->AddChild(
	    new VD_StaticText(Localize(
	        "/Dialogs/ScaleKeys/RescaleFollowingChannels=Rescale the following channels:")),
	    VD_View::ALIGN_LEFT, 0);

	auto* scroller = new VD_ScrollingView(
	    kScaleKeysListWidth, kScaleKeysListHeight, kScaleKeysFollow, kScaleKeysScrollBarKind);
	auto* list = new VD_LayoutView(kScaleKeysHorizontal, 24, VD_Point(0, 0), kScaleKeysFollow);
	if (fLayer != nullptr) {
		list->PushV(VD_View::ALIGN_TOP, 8);
		KovoLayerChannel info;
		bool endedGroup = false;
		const int32_t count = std::min(fLayer->CountChannels(), kMaxChannels);
		for (int32_t i = 0; i < count; i++) {
			info.Clear();
			fLayer->GetChannelInfo(i, info, false);
			if (i > 0 && endedGroup) {
				list->Pop();
				list->PushV(VD_View::ALIGN_TOP, 8);
			}
			endedGroup = info.lastInGroup;
			list->PushH(VD_View::ALIGN_LEFT, 8);
			if (info.icon != nullptr)
				list->AddChild(new VD_StaticPicture(const_cast<VD_PixelBuffer*>(info.icon), nullptr,
				                   kScaleKeysFollow),
				    VD_View::ALIGN_CENTER, 0);
			list->AddChild(new VD_StaticText(info.name.Buffer()), VD_View::ALIGN_CENTER, 0);
			fChannelChecks[size_t(i)] = new VD_CheckBox("", 0, kScaleKeysFollow);
			list->AddChild(fChannelChecks[size_t(i)], VD_View::ALIGN_CENTER, 0);
			list->Pop();
		}
		list->Pop();
	}
	scroller->SetDocumentView(list, false);
	layout->AddChild(scroller, VD_View::ALIGN_FILL, 0);

	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kScaleKeysButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kScaleKeysButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fStart);
	AddView(layout);
	scroller->UpdateScrollBars();
}

ScaleKeysDlog::~ScaleKeysDlog() = default;

VD_CheckBox* ScaleKeysDlog::ChannelCheck(int32_t index) const
{
	return index >= 0 && index < kMaxChannels ? fChannelChecks[size_t(index)] : nullptr;
}

int32_t ScaleKeysDlog::_Length() const
{
	int32_t length = 0;
	if (fEntireDocument->Value()) {
		if (fDoc != nullptr)
			length = fDoc->AnimDuration();
	} else if (fLayer != nullptr) {
		length = fLayer->AnimDuration();
	}
	return length;
}

void ScaleKeysDlog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kEntireDocumentMessage) {
		fEnd->SetValue(std::max(_Length(), 2), true, false);
		fNewEnd->SetValue(fEnd->Value(), true, false);
		const bool entire = fEntireDocument->Value();
		for (VD_CheckBox* check : fChannelChecks) {
			if (check != nullptr)
				check->Enable(!entire);
		}
		return;
	}
	VD_Dialog::HandleMessage(message);
}

void ScaleKeysDlog::UpdateValues(bool store)
{
	if (!store) {
		fStart->SetValue(1, false, false);
		fNewStart->SetValue(fStart->Value(), false, false);
		fEnd->SetValue(std::max(_Length(), 2), false, false);
		fNewEnd->SetValue(fEnd->Value(), false, false);
		fStart->SelectAllAndFocus();
		return;
	}
	if (fDoc == nullptr)
		return;
	Span span;
	span.oldStart = fStart->IntValue();
	span.newStart = fNewStart->IntValue();
	span.oldEnd = fEnd->IntValue();
	span.newEnd = fNewEnd->IntValue();
	// Validation keeps these; a span that is no span changes nothing.
	const bool usable = span.oldStart >= 1 && span.newStart >= 1 && span.oldEnd > span.oldStart
	    && span.newEnd > span.newStart;
	if (fEntireDocument->Value()) {
		fDoc->PrepUndo(nullptr, false);
		fDoc->MarkModified();
		if (!usable)
			return;
		for (int32_t i = 0; i < fDoc->CountLayers(); i++)
			_RescaleLayerTree(fDoc->Layer(i), span);
		for (AnimChannel* channel : {static_cast<AnimChannel*>(&fDoc->fCameraTrack),
		         static_cast<AnimChannel*>(&fDoc->fCameraZoom),
		         static_cast<AnimChannel*>(&fDoc->fCameraRoll),
		         static_cast<AnimChannel*>(&fDoc->fCameraPanTilt),
		         static_cast<AnimChannel*>(&fDoc->fTimelineMarkers)})
			RescaleChannel(channel, span, 0);
		return;
	}
	if (fLayer == nullptr)
		return;
	fDoc->PrepUndo(fLayer, false);
	fDoc->MarkModified();
	if (!usable)
		return;
	const int32_t offset = fLayer->TotalTimingOffset();
	KovoLayerChannel info;
	const int32_t count = std::min(fLayer->CountChannels(), kMaxChannels);
	for (int32_t i = 0; i < count; i++) {
		VD_CheckBox* check = fChannelChecks[size_t(i)];
		if (check == nullptr || !check->Value())
			continue;
		info.Clear();
		fLayer->GetChannelInfo(i, info, false);
		// A selection-based entry shows the channels of the entry before it: not moved twice.
		if (info.selectionBased && i > 0 && fChannelChecks[size_t(i - 1)] != nullptr
		    && fChannelChecks[size_t(i - 1)]->Value())
			continue;
		for (int32_t sub = 0; sub < info.subChannelCount; sub++)
			RescaleChannel(fLayer->Channel(i, sub, fDoc, false), span, offset);
	}
}

void ScaleKeysDlog::_RescaleLayerTree(KovoLayer* layer, const Span& span)
{
	if (layer == nullptr)
		return;
	const int32_t offset = layer->TotalTimingOffset();
	KovoLayerChannel info;
	for (int32_t i = 0; i < layer->CountChannels(); i++) {
		info.Clear();
		layer->GetChannelInfo(i, info, false);
		if (info.channelID == kScaleKeysAllChannels || info.selectionBased
		    || ScaleKeysIsColoredBoneChannel(info.channelID))
			continue;
		for (int32_t sub = 0; sub < info.subChannelCount; sub++)
			RescaleChannel(layer->Channel(i, sub, nullptr, false), span, offset);
	}
	if (!layer->IsGroupType())
		return;
	auto* group = static_cast<GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayers(); i++)
		_RescaleLayerTree(group->Layer(i), span);
}

bool ScaleKeysDlog::OnValidate()
{
	// A layer without keys has length 0; its span is checked against a length of 1.
	const bool startPasses = Validate(fStart, 1, std::max(_Length(), 1));
	const bool endPasses = Validate(fEnd, fStart->IntValue() + 1, kMaxFrame);
	// A new start of 0 would put keys on frame 0 or before it.
	const bool newStartPasses = Validate(fNewStart, 1, kMaxFrame - 1);
	const bool newEndPasses = Validate(fNewEnd, fNewStart->IntValue() + 1, kMaxFrame);
	return startPasses && endPasses && newStartPasses && newEndPasses;
}

void ScaleKeysDlog::RescaleChannel(AnimChannel* channel, const Span& span, int32_t offset)
{
	if (channel == nullptr)
		return;
	// The keys being edited: those of the active action while one is.
	AnimChannel* keys = channel->Innermost();
	switch (keys->ChannelType()) {
	case CHANNEL_VAL:
		ScaleKeysRescaleTyped<float>(keys, span, offset);
		break;
	case CHANNEL_VEC2:
		ScaleKeysRescaleTyped<VD_Vector2>(keys, span, offset);
		break;
	case CHANNEL_COLOR:
		ScaleKeysRescaleTyped<VD_ColorVector>(keys, span, offset);
		break;
	case CHANNEL_BOOL:
		ScaleKeysRescaleTyped<bool>(keys, span, offset);
		break;
	case CHANNEL_STRING:
		ScaleKeysRescaleTyped<VD_String>(keys, span, offset);
		break;
	case CHANNEL_VEC3:
		ScaleKeysRescaleTyped<VD_Vector3>(keys, span, offset);
		break;
	default:
		break;
	}
}

VD_Dialog* ScaleKeysDlog::Make(const mainlayerdialog::Request& request)
{
	return new ScaleKeysDlog(request.document, request.window);
}

void ScaleKeysDlog::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kRescaleKeyframes, &ScaleKeysDlog::Make);
}
