// The Timeline panel's channel menu: mute a row's channels, consolidate a layer's rows, sync a
// referencing layer's channel to its original and separate or rejoin a vector's dimensions.
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "mainwindow/kovownd.h"
#include "panels/timeline/timelinechannelsdlog.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

constexpr int32_t kChannelMenuFirstDocument = 10130;
constexpr int32_t kChannelMenuLastDocument = 10134;

bool ChannelMenuIsVector(const AnimChannel* channel)
{
	return channel != nullptr
	    && (channel->ChannelType() == CHANNEL_VEC2 || channel->ChannelType() == CHANNEL_VEC3);
}

bool ChannelMenuIsSplit(AnimChannel* channel)
{
	if (channel == nullptr)
		return false;
	if (channel->ChannelType() == CHANNEL_VEC2)
		return static_cast<AnimVec2*>(channel)->AreDimensionsSplit();
	if (channel->ChannelType() == CHANNEL_VEC3)
		return static_cast<AnimVec3*>(channel)->AreDimensionsSplit();
	return false;
}

void ChannelMenuSplit(AnimChannel* channel, bool split)
{
	if (channel->ChannelType() == CHANNEL_VEC2)
		static_cast<AnimVec2*>(channel)->SplitDimensions(split);
	else if (channel->ChannelType() == CHANNEL_VEC3)
		static_cast<AnimVec3*>(channel)->SplitDimensions(split);
}

} // namespace

void TimelineWnd::SetRowMuted(int32_t index, bool muted)
{
	TimelineChannelData* row = Row(index);
	if (row == nullptr || !CanMuteRow(index))
		return;
	row->RefreshInfo(fDocument, true);
	for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
		if (AnimChannel* channel = row->Channel(sub, fDocument, true))
			channel->Mute(muted);
	}
	row->RefreshInfo(fDocument, true);
	row->muteState = muted ? 1 : 0;
}

bool TimelineWnd::PrepareChannelMenu(int32_t index)
{
	fChannelMenuRow = index;
	fChannelMenu->RemoveAllItems();
	TimelineChannelData* row = Row(index);
	if (fDocument == nullptr || row == nullptr || row->layer == nullptr)
		return false;
	AnimChannel* first = row->Channel(0, fDocument, true);
	if (first == nullptr)
		return false;
	KovoLayer* layer = row->layer;
	const int32_t id = row->info.channelID;
	if (CanMuteRow(index)) {
		fChannelMenu->AddItem(row->muteState == 0
		        ? Localize("/Windows/Timeline/MuteChannel=Mute Channel")
		        : Localize("/Windows/Timeline/UnMuteChannel=Un-Mute Channel"),
		    0, kMuteChannel);
	}
	fChannelMenu->AddItem(layer->AreChannelsConsolidated()
	        ? Localize("/Windows/Timeline/UnConsolidateLayerChannels=Un-Consolidate Layer Channels")
	        : Localize("/Windows/Timeline/ConsolidateLayerChannels=Consolidate Layer Channels"),
	    0, kConsolidateChannels);
	const bool documentChannel = id >= kChannelMenuFirstDocument && id <= kChannelMenuLastDocument;
	if (layer->IsReferencedLayer() && !documentChannel && !first->LayerChannelFlag()) {
		fChannelMenu->AddItem(
		    Localize("/Windows/Timeline/SyncChannelToOriginal=Sync Channel To Original"), 0,
		    kSyncChannelToOriginal);
	}
	AnimChannel* vector = layer->Channel(row->channelIndex, 0, fDocument, true);
	if (row->info.separableDimensions && row->info.subChannelCount >= 1
	    && ChannelMenuIsVector(vector)) {
		fChannelMenu->AddItem(ChannelMenuIsSplit(vector)
		        ? Localize("/Windows/Timeline/RejoinDimensions=Rejoin Dimensions")
		        : Localize("/Windows/Timeline/SeparateDimensions=Separate Dimensions"),
		    0, kSeparateDimensions);
	}
	return true;
}

void TimelineWnd::OpenChannelMenu(int32_t row, VD_Point where)
{
	if (!PrepareChannelMenu(row))
		return;
	if (VD_Wnd* window = GetWnd())
		fChannelMenu->Popup(window, ViewToWindow(where), 0);
}

void TimelineWnd::_ChannelCommand(int32_t command)
{
	TimelineChannelData* row = Row(fChannelMenuRow);
	if (fDocument == nullptr || row == nullptr || row->layer == nullptr)
		return;
	KovoLayer* layer = row->layer;
	auto panelsUpdate = [this]() {
		if (fOwner != nullptr)
			fOwner->SendMessage(kPanelsUpdate);
		else
			_PanelUpdate(nullptr);
	};

	switch (command) {
	case kMuteChannel:
		SetRowMuted(fChannelMenuRow, row->muteState == 0);
		fDocument->Refresh(fDocument->CurFrame(), true, false);
		// Muting changes what renders and is saved with the document: closing must ask.
		fDocument->MarkModified();
		panelsUpdate();
		_SendToPanelLayer(kRedrawAll);
		return;
	case kConsolidateChannels:
		layer->SetConsolidatedChannels(!layer->AreChannelsConsolidated());
		panelsUpdate();
		_SendToPanelLayer(kRedrawAll);
		return;
	case kSyncChannelToOriginal: {
		if (!layer->IsReferencedLayer())
			return;
		KovoLayerRef reference;
		layer->GetLayerRefInfo(reference);
		fDocument->PrepUndo(layer);
		fDocument->MarkModified();
		for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
			if (AnimChannel* channel = layer->Channel(row->channelIndex, sub, fDocument, true))
				channel->SetLayerChannelFlag(true);
		}
		layer->MarkReferenceOutdated();
		if (reference.fSameDoc)
			(void)layer->UpdateReferencedLayer(nullptr);
		panelsUpdate();
		_SendToPanelLayer(kRedrawAll);
		_SendToPanelLayer(kMainLayerUpdate);
		return;
	}
	case kSeparateDimensions: {
		bool first = true;
		for (int32_t sub = 0; sub < row->info.subChannelCount; sub++) {
			AnimChannel* channel = layer->Channel(row->channelIndex, sub, fDocument, true);
			if (channel == nullptr || !row->info.separableDimensions
			    || !ChannelMenuIsVector(channel))
				continue;
			if (first) {
				fDocument->MarkModified();
				fDocument->PrepUndo(layer);
				first = false;
			}
			ChannelMenuSplit(channel, !ChannelMenuIsSplit(channel));
		}
		panelsUpdate();
		_SendToPanelLayer(kRedrawAll);
		return;
	}
	default:
		return;
	}
}

void TimelineWnd::ShowChannelsDialog()
{
	if (fDocument == nullptr)
		return;
	HideChannelsDlog dialog(fDocument, this, GetWnd());
	if (dialog.DoModal() == VD_Dialog::MSG_OK) {
		RebuildRows(false);
		_RedrawToScreen();
	}
}
