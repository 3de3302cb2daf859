#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoLayer;
class TimelineWnd;
class VD_Button;
class VD_CheckBox;
class VD_LayoutView;
class VD_Message;
class VD_PopupDialog;
class VD_PopupMenu;
class VD_ShortButton;
class VD_StaticText;
class VD_TabBar;
class VD_TextControl;

// The Timeline panel's options: view mode, default interpolation and interval of new keys,
// onion skins, relative keyframing, markers, auto-freeze, the sequencer's audio commands, the
// motion graph's value range and the zoom buttons. One view shown either as a strip across the
// top of the timeline or as a vertical panel inside a pop-up; both forms hold the same controls.
class TimeLineToolbarView : public VD_View {
public:
	static constexpr int32_t kModeTabs = 7001;
	static constexpr int32_t kOnion = 7002;
	static constexpr int32_t kScale = 7008;
	static constexpr int32_t kCentre = 7009;
	static constexpr int32_t kAutoZoom = 7010;
	static constexpr int32_t kRelativeKeys = 7013;
	static constexpr int32_t kAutoFreeze = 7014;
	static constexpr int32_t kAddMarker = 7015;
	static constexpr int32_t kShowToolbar = 7016;
	static constexpr int32_t kHold = 7030;
	static constexpr int32_t kNoisy = 7036;
	static constexpr int32_t kCycle = 7037;
	static constexpr int32_t kBounce = 7041;
	static constexpr int32_t kElastic = 7042;
	static constexpr int32_t kCustomInterval = 7086;
	static constexpr int32_t kChannelsItem = 7115;
	static constexpr int32_t kSequencerItem = 7116;
	static constexpr int32_t kMotionGraphItem = 7117;
	static constexpr int32_t kFirstInterpolation = 7060;
	static constexpr int32_t kCopyPreviousKey = 7070;
	static constexpr int32_t kFirstInterval = 7071;
	static constexpr int32_t kLastInterval = 7076;

	explicit TimeLineToolbarView(TimelineWnd& timeline);
	~TimeLineToolbarView() override;
	TimeLineToolbarView(const TimeLineToolbarView&) = delete;
	TimeLineToolbarView& operator=(const TimeLineToolbarView&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;

	void LayoutAsRow();
	void LayoutAsPanel();
	bool IsPanelForm() const { return fPanelForm; }
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	// How far the row form gave way to a narrow strip: kRowFull, kRowNarrowGaps,
	// kRowWithoutLabels (check boxes without their labels), kRowWithModeMenu (the view modes
	// as a pop-up instead of tabs) or kRowWithGroupPopup (also the controls of the Sequencer or
	// Motion Graph mode in a pop-up of their own).
	static constexpr int32_t kRowFull = 0;
	static constexpr int32_t kRowNarrowGaps = 1;
	static constexpr int32_t kRowWithoutLabels = 2;
	static constexpr int32_t kRowWithModeMenu = 3;
	static constexpr int32_t kRowWithGroupPopup = 4;
	int32_t RowCompactness() const { return fRowCompactness; }
	// The interpolation mode of a default-interpolation item (7060 ... 7070), -2 for none.
	static int32_t InterpolationOfItem(int32_t message);
	// The item that shows a default interpolation; Cycle and Pose show as Smooth.
	static int32_t ItemOfInterpolation(int32_t mode);
	// The popups follow the program-wide defaults and the document's onion switch.
	void SyncDefaults();
	void SyncOnion();
	// The scale and centre fields show the motion graph's range and centre.
	void ShowGraphValues(float range, float centre);
	// Each control that acts on the document or its current layer is enabled exactly when
	// there is something for it to act on; the onion switch and the graph's fields follow the
	// document and the timeline. trackingSource: a movie with tracking points stands beside
	// the layer.
	void UpdateStates(const KovoLayer* current, bool trackingSource);

	VD_TabBar* ModeTabs() const { return fModeTabs; }
	VD_PopupMenu* ModeMenu() const { return fModeMenu; }
	VD_CheckBox* ShowToolbarCheck() const { return fShowToolbarCheck; }
	VD_PopupMenu* InterpolationMenu() const { return fInterpolationMenu; }
	VD_PopupMenu* IntervalMenu() const { return fIntervalMenu; }
	VD_Button* OnionButton() const { return fOnionButton; }
	VD_PopupDialog* OnionPopupButton() const { return fOnionPopupButton; }
	VD_CheckBox* RelativeKeysCheck() const { return fRelativeKeysCheck; }
	VD_CheckBox* AutoFreezeCheck() const { return fAutoFreezeCheck; }
	VD_Button* AddMarkerButton() const { return fAddMarkerButton; }
	VD_Button* ZoomOutButton() const { return fZoomOutButton; }
	VD_Button* ZoomInButton() const { return fZoomInButton; }
	VD_LayoutView* AudioGroup() const { return fAudioGroup; }
	VD_ShortButton* RestartAudioButton() const { return fRestartAudioButton; }
	VD_ShortButton* AudioLevelButton() const { return fAudioLevelButton; }
	VD_ShortButton* TrackLayerButton() const { return fTrackLayerButton; }
	VD_LayoutView* GraphGroup() const { return fGraphGroup; }
	VD_TextControl* ScaleField() const { return fScaleField; }
	VD_TextControl* CentreField() const { return fCentreField; }
	// The controls the view mode adds (the audio or the graph group; null in Channels mode), and
	// the strip's button that holds them in a pop-up when they do not fit beside the others.
	VD_LayoutView* ModeGroup() const { return fModeGroup; }
	VD_PopupDialog* GroupPopupButton() const { return fGroupPopupButton; }

private:
	void _SetViewMode(int32_t index);
	void _FlipOnionSkins();
	void _OpenKeyframeField(int32_t message);
	void _RemoveIfChild(VD_View* view);
	void _AddIfNotChild(VD_View* view);
	// Places the row form's controls in the strip's width.
	void _PlaceRowControls();
	// The right edge of the last control before the zoom buttons at that compactness.
	int32_t _RowControlsRight(int32_t compactness) const;
	static int32_t _BoxOnlyWidth(const VD_CheckBox* box);
	// Puts the mode's group in the strip, or in the pop-up behind the group button, and takes
	// every other group out of both.
	void _PlaceModeGroup(bool inPopup);
	void _TakeGroupOutOfPopup();

	TimelineWnd& fTimeline;
	VD_TabBar* fModeTabs = nullptr;
	VD_PopupMenu* fModeMenu = nullptr;
	VD_CheckBox* fShowToolbarCheck = nullptr;
	VD_StaticText* fTitleText = nullptr;
	VD_StaticText* fViewLabel = nullptr;
	VD_StaticText* fInterpolationLabel = nullptr;
	VD_StaticText* fIntervalLabel = nullptr;
	VD_PopupMenu* fInterpolationMenu = nullptr;
	VD_PopupMenu* fIntervalMenu = nullptr;
	VD_Button* fOnionButton = nullptr;
	VD_PopupDialog* fOnionPopupButton = nullptr;
	VD_CheckBox* fRelativeKeysCheck = nullptr;
	VD_CheckBox* fAutoFreezeCheck = nullptr;
	VD_Button* fAddMarkerButton = nullptr;
	VD_Button* fZoomOutButton = nullptr;
	VD_Button* fZoomInButton = nullptr;
	VD_LayoutView* fAudioGroup = nullptr;
	VD_ShortButton* fRestartAudioButton = nullptr;
	VD_ShortButton* fAudioLevelButton = nullptr;
	VD_ShortButton* fTrackLayerButton = nullptr;
	VD_LayoutView* fGraphGroup = nullptr;
	VD_TextControl* fScaleField = nullptr;
	VD_TextControl* fCentreField = nullptr;
	VD_LayoutView* fModeGroup = nullptr;
	VD_PopupDialog* fGroupPopupButton = nullptr;
	bool fPanelForm = false;
	int32_t fRowCompactness = kRowFull;
	VD_String fRelativeKeysLabel;
	VD_String fAutoFreezeLabel;
	int32_t fRelativeKeysFullWidth = 0;
	int32_t fAutoFreezeFullWidth = 0;
};

// The pop-up that shows the toolbar in its panel form while the toolbar is condensed. It
// borrows the view: closing or destroying it never deletes the toolbar.
class TimeLineToolbarDlog : public VD_Dialog {
public:
	TimeLineToolbarDlog(TimeLineToolbarView* view, VD_Wnd* owner);
	~TimeLineToolbarDlog() override;
	TimeLineToolbarDlog(const TimeLineToolbarDlog&) = delete;
	TimeLineToolbarDlog& operator=(const TimeLineToolbarDlog&) = delete;

	// Takes the view out of the dialog and hands it back; null when it holds none.
	TimeLineToolbarView* ReleaseView();
	void HoldView(TimeLineToolbarView* view);
	TimeLineToolbarView* View() const { return fView; }

private:
	TimeLineToolbarView* fView = nullptr;
};

// The pop-up behind the strip's group button: it borrows the view mode's group while the strip
// is too narrow for it, and hands the group's messages to the toolbar as the strip would.
class TimeLineGroupPopup : public VD_Dialog {
public:
	explicit TimeLineGroupPopup(TimeLineToolbarView& toolbar);
	~TimeLineGroupPopup() override;
	TimeLineGroupPopup(const TimeLineGroupPopup&) = delete;
	TimeLineGroupPopup& operator=(const TimeLineGroupPopup&) = delete;

	void HandleMessage(VD_Message* message) override;
	void HoldGroup(VD_View* group);
	// Takes the group out and hands it back; null when it holds none.
	VD_View* ReleaseGroup();
	VD_View* Group() const { return fGroup; }

private:
	TimeLineToolbarView& fToolbar;
	VD_View* fGroup = nullptr;
};

// The small pop-up of the expander button while the toolbar strip is shown: one check box that
// hides the strip.
class ExpandToolbarDlog : public VD_Dialog {
public:
	static constexpr int32_t kHideToolbar = 7017;

	ExpandToolbarDlog(TimelineWnd& timeline, VD_Wnd* owner);
	~ExpandToolbarDlog() override;
	ExpandToolbarDlog(const ExpandToolbarDlog&) = delete;
	ExpandToolbarDlog& operator=(const ExpandToolbarDlog&) = delete;

	void HandleMessage(VD_Message* message) override;
	VD_CheckBox* HideCheck() const { return fHideCheck; }

private:
	TimelineWnd& fTimeline;
	VD_CheckBox* fHideCheck = nullptr;
};
