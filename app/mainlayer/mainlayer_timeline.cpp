// What the main layer hands to the Timeline panel: its commands, its key selection and key
// clipboard as the Edit commands see them, the frame it shows and the bone-group notice.
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/image/trackingpoint.h"
#include "mainlayer/editcommands.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "mainwindow/mainpanel.h"

namespace {

constexpr int32_t kFullUpdate = 1007;
constexpr int32_t kAutoFreezeKeyframes = 3369;
constexpr int32_t kCopyDeepFrameRange = 3380;
// The Timeline's rows of an image layer's motion tracking: all points, the selected ones.
constexpr int32_t kMotionTrackingChannel = 10121;
constexpr int32_t kSelectedTrackingPointChannel = 10122;

// The commands the Timeline panel carries out, by the code it receives.
struct TimelineForward {
	int32_t command;
	int32_t sent;
};
constexpr TimelineForward kForwards[] = {
    {kAutoFreezeKeyframes, 7014},
    {3645, 3645},  // Show Timeline Options
    {3646, 7025},  // Timeline Channels...
    {3647, 7002},  // Enable Onion Skins
};

// Process-wide: the panel's own update can announce bone groups again, and that notice is not
// delivered a second time.
bool sDeliveringBoneGroupNotice = false;

} // namespace

VD_DockingView* MainLayer::TimelinePanel() const
{
	return WindowPanel(mainpanel::kTimeline);
}

MainPanel* MainLayer::_TimelineOperations() const
{
	return dynamic_cast<MainPanel*>(TimelinePanel());
}

void MainLayer::UpdateTimelineSelectedChannels()
{
	if (MainPanel* timeline = _TimelineOperations())
		timeline->UpdateSelectedChannels();
}

bool MainLayer::_SendToTimeline(VD_Message* message)
{
	VD_DockingView* panel = TimelinePanel();
	if (panel == nullptr)
		return false;
	panel->HandleMessage(message);
	return true;
}

bool MainLayer::_SendToTimeline(int32_t code)
{
	VD_Message message(code);
	return _SendToTimeline(&message);
}

bool MainLayer::_TimelineKeysSelected() const
{
	if (!KovoModelState::Instance().timelineKeysSelected)
		return false;
	const MainPanel* timeline = _TimelineOperations();
	return timeline != nullptr && timeline->CountSelectedKeys() > 0;
}

bool MainLayer::_TimelineKeysToPaste() const
{
	if (!fLastCopyWasTimeline)
		return false;
	const MainPanel* timeline = _TimelineOperations();
	return timeline != nullptr && timeline->HasClipboardContent();
}

bool MainLayer::TimelineDragging() const
{
	const MainPanel* timeline = _TimelineOperations();
	return timeline != nullptr && timeline->Dragging();
}

bool MainLayer::CanCopyDeepFrameRange() const
{
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr)
		return false;
	const MainPanel* timeline = _TimelineOperations();
	if (timeline == nullptr)
		return false;
	const int32_t first = timeline->FirstSelectedKeyFrame();
	return first >= 0 && first < timeline->LastSelectedKeyFrame();
}

void MainLayer::_TimelineCommand(int32_t code, const CommandContext& context)
{
	if (code == kCopyDeepFrameRange) {
		const MainPanel* timeline = _TimelineOperations();
		if (context.layer == nullptr || timeline == nullptr)
			return;
		const int32_t first = timeline->FirstSelectedKeyFrame();
		const int32_t last = timeline->LastSelectedKeyFrame();
		// Without a selected key there is no range: the one remembered stays.
		if (first < 0 || last < 0)
			return;
		fDeepFirst = first;
		fDeepLast = last;
		fDeepLayerName = context.layer->Name();
		return;
	}
	for (const TimelineForward& forward : kForwards) {
		if (forward.command == code) {
			(void)_SendToTimeline(forward.sent);
			return;
		}
	}
}

void MainLayer::_BoneGroupsChanged()
{
	if (fDoc == nullptr || fDoc->CurrentLayer() == nullptr || fIsPlaying
	    || sDeliveringBoneGroupNotice)
		return;
	sDeliveringBoneGroupNotice = true;
	VD_Message update(kPanelsUpdate);
	update.Set("kBoneGroupChangedNotification", true);
	(void)_SendToTimeline(&update);
	sDeliveringBoneGroupNotice = false;
}

void MainLayer::_TimelineFollowsFrame(int32_t frame)
{
	MainPanel* timeline = _TimelineOperations();
	if (timeline == nullptr || fDoc == nullptr)
		return;
	timeline->SetCurrentFrame(frame, fIsPlaying);
	KovoLayer* layer = fDoc->CurrentLayer();
	if (layer == nullptr || layer->LayerType() != LT_IMAGE)
		return;
	auto* image = static_cast<ImageLayer*>(layer);
	if (!image->IsMovieLayer())
		return;
	// A point tracked into this frame keyed its position there: the rows show that key.
	const int32_t layerFrame = frame + layer->TotalTimingOffset();
	bool tracked = false;
	bool selected = false;
	for (int32_t i = 0; i < image->CountTrackingPoints() && !(tracked && selected); i++) {
		const TrackingPoint* point = image->GetTrackingPoint(i);
		if (point == nullptr || point->LastTrackedFrame() != frame
		    || !point->fAnimPos.HasKey(layerFrame))
			continue;
		if (!tracked) {
			timeline->AddKeyframeToChannels(kMotionTrackingChannel);
			tracked = true;
		}
		if (point->fSelected && !selected) {
			timeline->AddKeyframeToChannels(kSelectedTrackingPointChannel);
			selected = true;
		}
	}
}

void MainLayer::_RefreshTimeline()
{
	VD_DockingView* panel = TimelinePanel();
	if (panel == nullptr)
		return;
	(void)_SendToTimeline(kFullUpdate);
	const std::string title = panel->GetTitle();
	(void)_SendToTimeline(kPanelsUpdate);
	// A new title can need another width of its tab.
	panel = TimelinePanel();
	if (panel != nullptr && title != panel->GetTitle()
	    && (panel->IsDocked() || panel->IsFloating())) {
		ArrangePanels();
		_RedrawAll();
	}
}
