#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class TimelineWnd;
class VD_ScrollingView;
class VD_SegmentedButton;
class VD_Wnd;

// The Timeline Channels dialog: an On, Off or Auto switch for every kind of channel of the
// current layer and the other selected layers, setting which rows the timeline shows. The
// choice is program-wide, per channel id; Cancel puts back what was there when it opened.
class HideChannelsDlog : public VD_Dialog {
public:
	static constexpr int32_t kMaxChannels = 250;
	static constexpr int32_t kAll = 6901;
	static constexpr int32_t kNone = 6902;
	static constexpr int32_t kAllAuto = 6903;
	static constexpr int32_t kApply = 6904;
	// Segments of a switch.
	static constexpr int32_t kOnSegment = 0;
	static constexpr int32_t kOffSegment = 1;
	static constexpr int32_t kAutoSegment = 2;

	HideChannelsDlog(KovoDoc* document, TimelineWnd* timeline, VD_Wnd* window);
	~HideChannelsDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;

	// The rows of each column a group of that many channels is laid out in.
	static std::vector<int32_t> ColumnLengths(int32_t count);

	int32_t CountChannels() const { return fChannelCount; }
	int32_t ChannelID(int32_t index) const { return fChannelIds[size_t(index)]; }
	// Null for the aggregate row's id, which gets no switch.
	VD_SegmentedButton* Switch(int32_t index) const { return fSwitches[size_t(index)]; }
	int32_t CountPlacards() const { return fPlacardCount; }

private:
	void _SetAll(int32_t segment);
	void _RowsChanged();

	TimelineWnd* fTimeline;
	KovoDoc* fDocument;
	KovoLayer* fCurrentLayer = nullptr;
	std::array<VD_SegmentedButton*, kMaxChannels> fSwitches {};
	std::array<int32_t, kMaxChannels> fChannelIds {};
	std::array<int32_t, kMaxChannels> fSavedStates {};
	int32_t fChannelCount = 0;
	int32_t fPlacardCount = 0;
	VD_ScrollingView* fScroller = nullptr;
};
