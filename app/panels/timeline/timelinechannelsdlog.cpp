#include "panels/timeline/timelinechannelsdlog.h"

#include <algorithm>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_placard.h"
#include "vd_widgets/controls/vd_segmentedbutton.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"

namespace {

constexpr int32_t kChannelsDlogAllChannels = 10026;
constexpr int32_t kChannelsDlogFollowAll
    = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM;
constexpr int32_t kChannelsDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kChannelsDlogButtonWidth = 64;
constexpr int32_t kChannelsDlogListHeight = 480;
constexpr int32_t kChannelsDlogBothBars = 2;

// Switch segments and display modes: On 0 <-> 1, Off 1 <-> 0, Auto 2 <-> 2.
int32_t ChannelsDlogSegmentOf(int32_t mode)
{
	if (mode == TimelineWnd::kShowOn)
		return HideChannelsDlog::kOnSegment;
	if (mode == TimelineWnd::kShowOff)
		return HideChannelsDlog::kOffSegment;
	return HideChannelsDlog::kAutoSegment;
}

int32_t ChannelsDlogModeOf(int32_t segment)
{
	if (segment == HideChannelsDlog::kOnSegment)
		return TimelineWnd::kShowOn;
	if (segment == HideChannelsDlog::kOffSegment)
		return TimelineWnd::kShowOff;
	return TimelineWnd::kShowAuto;
}

} // namespace

std::vector<int32_t> HideChannelsDlog::ColumnLengths(int32_t count)
{
	const int32_t quarter = count / 4;
	const int32_t rows = (quarter > 3 ? quarter : 4) + 1;
	std::vector<int32_t> columns;
	for (int32_t left = count; left > 0; left -= rows)
		columns.push_back(std::min(rows, left));
	return columns;
}

HideChannelsDlog::HideChannelsDlog(KovoDoc* document, TimelineWnd* timeline, VD_Wnd* window)
    : VD_Dialog(Localize("/Dialogs/TimelineSettings/Title=Timeline Channels"), window)
    , fTimeline(timeline)
    , fDocument(document)
{
	SetWindowName("HideChannelsDlog");
	fCurrentLayer = document != nullptr ? document->CurrentLayer() : nullptr;

	// The current layer's channel kinds first, then the other selected layers', each once.
	std::vector<KovoLayerChannel> listed;
	auto collect = [&listed](KovoLayer* layer) {
		if (layer == nullptr)
			return;
		for (int32_t i = 0; i < layer->CountChannels(); i++) {
			KovoLayerChannel info;
			info.Clear();
			layer->GetChannelInfo(i, info, false);
			const bool known
			    = std::any_of(listed.begin(), listed.end(), [&info](const KovoLayerChannel& other) {
				      return other.channelID == info.channelID;
			      });
			if (!known && listed.size() < size_t(kMaxChannels))
				listed.push_back(info);
		}
	};
	collect(fCurrentLayer);
	if (document != nullptr) {
		const int32_t selected = document->CountSelectedLayers(nullptr);
		if (selected > 1) {
			for (int32_t i = 0; i < selected; i++)
				collect(document->GetSelectedLayer(i));
		}
	}

	// Groups: a description whose flag says a new group follows closes its group.
	std::vector<std::vector<int32_t>> groups(1);
	for (size_t i = 0; i < listed.size(); i++) {
		fChannelIds[i] = listed[i].channelID;
		fSavedStates[i] = TimelineWnd::ChannelDisplayMode(listed[i].channelID);
		groups.back().push_back(int32_t(i));
		if (listed[i].lastInGroup && i + 1 < listed.size())
			groups.emplace_back();
	}
	fChannelCount = int32_t(listed.size());

	auto* list = new VD_LayoutView(1, 8, VD_Point(0, 0), kChannelsDlogFollowAll);
	for (const std::vector<int32_t>& group : groups) {
		if (group.empty())
			continue;
		const VD_String& title = listed[size_t(group.front())].groupName;
		const bool placard = group.size() > 1 || !title.IsEmpty();
		if (placard) {
			list->AddChild(new VD_PadView(1, 1, kChannelsDlogFollow), VD_View::ALIGN_LEFT, 0);
			list->AddChild(
			    new VD_Placard(title.Buffer(), kChannelsDlogFollow), VD_View::ALIGN_FILL, 3);
			fPlacardCount++;
		}
		list->PushH(VD_View::ALIGN_LEFT, 16);
		size_t next = 0;
		for (int32_t length : ColumnLengths(int32_t(group.size()))) {
			list->PushV(VD_View::ALIGN_TOP, 4);
			for (int32_t row = 0; row < length; row++, next++) {
				const int32_t index = group[next];
				const KovoLayerChannel& info = listed[size_t(index)];
				list->PushH(VD_View::ALIGN_LEFT, 4);
				list->AddChild(new VD_StaticPicture(const_cast<VD_PixelBuffer*>(info.icon),
				                   info.name.Buffer(), kChannelsDlogFollow),
				    VD_View::ALIGN_CENTER, 0);
				if (info.channelID != kChannelsDlogAllChannels) {
					auto* button = new VD_SegmentedButton(0);
					const std::pair<const char*, const char*> segments[]
					    = {{"channel_on", "/Dialogs/TimelineSettings/On=On"},
					        {"channel_off", "/Dialogs/TimelineSettings/Off=Off"},
					        {"channel_auto", "/Dialogs/TimelineSettings/Auto=Auto"}};
					for (const auto& [image, label] : segments) {
						VD_PixelBuffer* picture = GetResourceImage(image, true);
						VD_PixelBuffer empty;
						button->AddSegment(picture != nullptr ? *picture : empty, Localize(label));
					}
					fSwitches[size_t(index)] = button;
					list->AddChild(button, VD_View::ALIGN_CENTER, 0);
				}
				list->Pop();
			}
			list->Pop();
		}
		list->Pop();
		if (placard)
			list->AddChild(new VD_PadView(1, 1, kChannelsDlogFollow), VD_View::ALIGN_LEFT, 0);
	}

	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kChannelsDlogFollowAll);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/TimelineSettings/ShowChannels="
	                                            "Show the following channels in the timeline:")),
	    VD_View::ALIGN_CENTER, 0);
	layout->PushH(VD_View::ALIGN_CENTER, 8);
	layout->AddChild(new VD_Button(Localize("/Dialogs/TimelineSettings/All=All"), kAll, 0, false),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(
	    new VD_Button(Localize("/Dialogs/TimelineSettings/None=None"), kNone, 0, false),
	    VD_View::ALIGN_CENTER, 0);
	layout->AddChild(
	    new VD_Button(Localize("/Dialogs/TimelineSettings/AllAuto=All Auto"), kAllAuto, 0, false),
	    VD_View::ALIGN_CENTER, 0);
	layout->Pop();
	const int32_t width = list->PreferredSize().x + GetScrollBarThickness() + 8;
	fScroller = new VD_ScrollingView(
	    width, kChannelsDlogListHeight, kChannelsDlogFollowAll, kChannelsDlogBothBars);
	fScroller->SetDocumentView(list, false);
	layout->AddChild(fScroller, VD_View::ALIGN_FILL, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kChannelsDlogButtonWidth, true);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(new VD_Button(Localize("/Dialogs/TimelineSettingsApply=Apply"), kApply,
	                     kChannelsDlogButtonWidth, false),
	    VD_View::ALIGN_RIGHT, 0);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kChannelsDlogButtonWidth, false);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
	fScroller->UpdateScrollBars();
}

HideChannelsDlog::~HideChannelsDlog() = default;

void HideChannelsDlog::UpdateValues(bool store)
{
	for (int32_t i = 0; i < fChannelCount; i++) {
		VD_SegmentedButton* button = fSwitches[size_t(i)];
		if (button == nullptr || fChannelIds[size_t(i)] == kChannelsDlogAllChannels)
			continue;
		if (store)
			TimelineWnd::SetChannelDisplayMode(
			    fChannelIds[size_t(i)], ChannelsDlogModeOf(button->Value()));
		else
			button->SetValue(
			    ChannelsDlogSegmentOf(TimelineWnd::ChannelDisplayMode(fChannelIds[size_t(i)])),
			    true, true);
	}
}

void HideChannelsDlog::_SetAll(int32_t segment)
{
	for (int32_t i = 0; i < fChannelCount; i++) {
		if (VD_SegmentedButton* button = fSwitches[size_t(i)])
			button->SetValue(segment, true, true);
	}
}

void HideChannelsDlog::_RowsChanged()
{
	if (fTimeline == nullptr)
		return;
	VD_Message message(TimelineWnd::kRowsChanged);
	fTimeline->HandleMessage(&message);
}

void HideChannelsDlog::HandleMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kAll:
		_SetAll(kOnSegment);
		return;
	case kNone:
		_SetAll(kOffSegment);
		return;
	case kAllAuto:
		_SetAll(kAutoSegment);
		return;
	case kApply:
		UpdateValues(true);
		_RowsChanged();
		return;
	case MSG_CANCEL:
		for (int32_t i = 0; i < fChannelCount; i++) {
			if (fChannelIds[size_t(i)] != kChannelsDlogAllChannels)
				TimelineWnd::SetChannelDisplayMode(fChannelIds[size_t(i)], fSavedStates[size_t(i)]);
		}
		_RowsChanged();
		VD_Dialog::HandleMessage(message);
		return;
	default:
		VD_Dialog::HandleMessage(message);
		return;
	}
}
