#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_dockingview.h"

class KovoDoc;
class TimelineWnd;
class VD_Button;
class VD_CheckBox;
class VD_DynamicText;
class VD_LayoutView;
class VD_Menu;
class VD_PopupMenu;
class VD_RadioButton;
class VD_ScrollingView;
class VD_TextControl;

// The Keyframe panel: the interpolation settings of the keys selected in the timeline, their
// mode's own values, hold, interval, stagger and label. It keeps no key data: it reads the
// selection through the timeline's queries and writes each change at once through its setters.
class KeyframeDlog : public VD_DockingView {
public:
	static constexpr int32_t kPrevious = 20900;
	static constexpr int32_t kNext = 20901;
	static constexpr int32_t kCustomInterval = 20902;
	static constexpr int32_t kHold = 20903;
	static constexpr int32_t kNoisyAmplitude = 20904;
	static constexpr int32_t kNoisyScale = 20905;
	static constexpr int32_t kBounceCount = 20906;
	static constexpr int32_t kBounceScale = 20907;
	static constexpr int32_t kElasticCount = 20908;
	static constexpr int32_t kElasticScale = 20909;
	static constexpr int32_t kCycleFramesBack = 20910;
	static constexpr int32_t kCycleExactFrame = 20911;
	static constexpr int32_t kAdditiveCycle = 20912;
	static constexpr int32_t kStagger = 20913;
	static constexpr int32_t kCycleAbsolute = 20914;
	static constexpr int32_t kCycleRelative = 20915;
	static constexpr int32_t kBackwards = 20916;
	static constexpr int32_t kMixedItem = 20917;
	static constexpr int32_t kFirstLabel = 20929;
	static constexpr int32_t kLastLabel = 20940;
	static constexpr int32_t kFirstInterval = 20941;
	static constexpr int32_t kLastInterval = 20946;
	static constexpr int32_t kCustomIntervalItem = 20947;
	static constexpr int32_t kControlsUpdated = -100995;
	static constexpr int32_t kKeySelectionChanged = -100965;
	static constexpr int32_t kDocumentChanged = -100999;

	KeyframeDlog(TimelineWnd& timeline, KovoDoc* document);
	~KeyframeDlog() override;
	KeyframeDlog(const KeyframeDlog&) = delete;
	KeyframeDlog& operator=(const KeyframeDlog&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void Draw() override;
	void FloatingWindowClosed() override;
	void GetSizeLimits(VD_Point& minimum, VD_Point& maximum) override;

	// Shows the group of the selected keys' mode and reloads every control from the selection.
	void Refresh();
	void SetDocument(KovoDoc* document);
	KovoDoc* Document() const { return fDocument; }
	int32_t ShownMode() const { return fShownMode; }
	// The interpolation item of a mode (kMixedItem for -1), 0 for a mode without one.
	static int32_t ItemOfMode(int32_t mode);
	// The group shown for the mode: 0 blank, 1 Noisy, 2 Cycle, 3 Bounce, 4 Elastic.
	int32_t ShownGroup() const;
	// Focuses the field the toolbar's shortcuts ask for and selects its text.
	void FocusField(VD_TextControl* field);

	VD_DynamicText* KeyText() const { return fKeyText; }
	VD_PopupMenu* InterpolationPopup() const { return fInterpolationPopup; }
	VD_PopupMenu* IntervalPopup() const { return fIntervalPopup; }
	VD_PopupMenu* LabelPopup() const { return fLabelPopup; }
	VD_CheckBox* StaggerCheck() const { return fStaggerCheck; }
	VD_Button* NextButton() const { return fNextButton; }
	VD_Button* PreviousButton() const { return fPreviousButton; }
	VD_TextControl* HoldField() const { return fHoldField; }
	VD_TextControl* CustomIntervalField() const { return fCustomIntervalField; }
	VD_TextControl* NoisyAmplitudeField() const { return fNoisyAmplitudeField; }
	VD_TextControl* NoisyScaleField() const { return fNoisyScaleField; }
	VD_RadioButton* CycleRelativeRadio() const { return fCycleRelativeRadio; }
	VD_RadioButton* CycleAbsoluteRadio() const { return fCycleAbsoluteRadio; }
	VD_TextControl* CycleExactFrameField() const { return fCycleExactFrameField; }
	VD_TextControl* CycleFramesBackField() const { return fCycleFramesBackField; }
	VD_CheckBox* AdditiveCycleCheck() const { return fAdditiveCycleCheck; }
	VD_TextControl* BounceCountField() const { return fBounceCountField; }
	VD_TextControl* BounceScaleField() const { return fBounceScaleField; }
	VD_TextControl* ElasticCountField() const { return fElasticCountField; }
	VD_TextControl* ElasticScaleField() const { return fElasticScaleField; }
	VD_CheckBox* BackwardsCheck() const { return fBackwardsCheck; }
	VD_View* GroupView(int32_t index) const { return fGroups[index]; }

private:
	void _BuildControls();
	VD_LayoutView* _BuildGroup(int32_t index);
	void _ShowGroups();
	void _LoadControls();
	void _EnableControls(bool enable);
	void _Validate();
	void _ResyncCycleFields(bool fromExactFrame);
	void _CommitPendingTyping();
	void _ApplyExactFrame();
	void _ApplyFramesBack();
	void _ApplyElastic();
	void _ChooseMode(int32_t message);
	int32_t _FirstKeyFrame() const;

	KovoDoc* fDocument = nullptr;
	TimelineWnd& fTimeline;
	VD_DynamicText* fKeyText = nullptr;
	VD_PopupMenu* fInterpolationPopup = nullptr;
	VD_PopupMenu* fIntervalPopup = nullptr;
	VD_PopupMenu* fLabelPopup = nullptr;
	// Owned by the popups.
	VD_Menu* fInterpolationMenu = nullptr;
	VD_Menu* fLabelMenu = nullptr;
	VD_Menu* fIntervalMenu = nullptr;
	VD_CheckBox* fStaggerCheck = nullptr;
	VD_Button* fNextButton = nullptr;
	VD_Button* fPreviousButton = nullptr;
	VD_TextControl* fHoldField = nullptr;
	VD_TextControl* fCustomIntervalField = nullptr;
	VD_View* fModeArea = nullptr;
	int32_t fShownMode = -1;
	VD_TextControl* fNoisyAmplitudeField = nullptr;
	VD_TextControl* fNoisyScaleField = nullptr;
	VD_RadioButton* fCycleRelativeRadio = nullptr;
	VD_RadioButton* fCycleAbsoluteRadio = nullptr;
	VD_TextControl* fCycleExactFrameField = nullptr;
	VD_TextControl* fCycleFramesBackField = nullptr;
	VD_CheckBox* fAdditiveCycleCheck = nullptr;
	VD_TextControl* fBounceCountField = nullptr;
	VD_TextControl* fBounceScaleField = nullptr;
	VD_TextControl* fElasticCountField = nullptr;
	VD_TextControl* fElasticScaleField = nullptr;
	VD_CheckBox* fBackwardsCheck = nullptr;
	// Blank, Noisy, Cycle, Bounce, Elastic.
	VD_View* fGroups[5] = {};
	VD_ScrollingView* fScroller = nullptr;
	// The field last edited in Cycle mode: the one whose value the other is computed from.
	VD_TextControl* fEditedCycleField = nullptr;
};
