#pragma once

#include <cstdint>
#include <vector>

#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"

class KovoDoc;
class KovoLayer;
class KovoWnd;
class VD_Button;
class VD_Handler;
class VD_LayoutView;
class VD_RadioButton;
class VD_ScrollingView;
class VD_Slider;
class VD_TextControl;

// Blend Morphs: one slider and percentage field per one-frame action (morph) of the current
// layer, and a Default row for the rest pose. Every change previews the blend at the current
// frame under a temporary snapshot of the document that the panel took itself; Apply keeps
// the pose as one undo step, Reset takes it back.
class PoseBlendDlog : public VD_DockingView {
public:
	static constexpr int32_t kRelativeMessage = 9102;
	static constexpr int32_t kAbsoluteMessage = 9103;
	static constexpr int32_t kSliderMessage = 9104;
	static constexpr int32_t kResetMessage = 9105;
	static constexpr int32_t kApplyMessage = 9106;
	static constexpr int32_t kFieldMessage = 9107;
	static constexpr int32_t kDocumentSwitched = -100999;
	static constexpr int32_t kLayersChanged = -100998;
	static constexpr int32_t kLockChanged = -100997;
	static constexpr int32_t kFrameChanged = -100996;
	static constexpr int32_t kWindowActivated = -100986;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kPanelsUpdate = 1006;
	// The blend modes of the layers' action blending.
	static constexpr int32_t kAbsoluteMode = 0;
	static constexpr int32_t kRelativeMode = 2;
	static constexpr int32_t kScrollerWidth = 644;
	static constexpr int32_t kSliderLength = 400;
	// Rows shown before the list scrolls.
	static constexpr int32_t kVisibleRows = 10;

	// owner (the main window; may be null) gets the redraw and panel requests and every
	// message the panel does not handle.
	PoseBlendDlog(VD_Handler* owner, KovoDoc* document);
	~PoseBlendDlog() override;
	PoseBlendDlog(const PoseBlendDlog&) = delete;
	PoseBlendDlog& operator=(const PoseBlendDlog&) = delete;

	void HandleMessage(VD_Message* message) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void Draw() override;
	// The user closed the floating window, which only hides it: the preview is taken back and
	// the panel counts as closed until Window > Blend Morphs shows it again.
	void FloatingWindowClosed() override;
	// Takes a pending preview back, forgets the document and closes as a docking view does.
	void Close();
	// Open and not hidden by its window's close box.
	bool IsShown() const { return !fHidden; }

	// The preview of the sliders' blend at the current frame.
	void ApplyBlend();
	void SetControlsEnabled(bool enable);

	KovoDoc* Document() const { return fDoc; }
	KovoLayer* Layer() const { return fLayer; }
	bool PreviewPending() const { return fPreviewPending; }
	int32_t RowCount() const { return fRowCount; }
	int32_t RangeMin() const { return fRangeMin; }
	int32_t RangeMax() const { return fRangeMax; }
	const VD_String& RowName(int32_t row) const { return fNames[size_t(row)]; }
	VD_Slider* Slider(int32_t row) const { return fSliders[size_t(row)]; }
	VD_TextControl* Field(int32_t row) const { return fFields[size_t(row)]; }
	VD_Button* ApplyButton() const { return fApplyButton; }
	VD_Button* ResetButton() const { return fResetButton; }
	VD_RadioButton* AbsoluteButton() const { return fAbsoluteButton; }
	VD_RadioButton* RelativeButton() const { return fRelativeButton; }
	VD_ScrollingView* Scroller() const { return fScroller; }
	// The standard control height the rows are laid out with.
	static int32_t RowHeight();

	// The blend mode every panel of the run shares; Relative to current at start.
	static int32_t BlendMode();
	static void SetBlendMode(int32_t mode);
	// The open panel of the program, null when none is open.
	static PoseBlendDlog* Instance();
	// Window > Blend Morphs: focuses the open panel, else floats a new one for the document.
	static void Open(KovoWnd& window, KovoDoc* document);

private:
	void _Rebuild();
	// The layer it blends, forgotten once it left the document.
	KovoLayer* _LiveLayer();
	void _FreeRows();
	// Puts the document back to the panel's own snapshot, when it holds one.
	void _RestorePreview();
	void _Tell(int32_t code);
	void _SetMode(int32_t mode);
	void _ZeroRows();
	void _ReadFields();
	void _Apply();
	void _Reset();
	bool _IsOwnDocument(const VD_Message* message) const;

	VD_Handler* fOwner;
	KovoDoc* fDoc;
	KovoLayer* fLayer = nullptr;
	bool fLayerLocked = false;
	bool fPreviewPending = false;
	bool fHidden = false;
	int32_t fRangeMin = -200;
	int32_t fRangeMax = 200;
	int32_t fRowCount = 0;
	std::vector<VD_String> fNames;
	std::vector<float> fWeights;
	std::vector<VD_Slider*> fSliders;
	std::vector<VD_TextControl*> fFields;
	VD_RadioButton* fAbsoluteButton = nullptr;
	VD_RadioButton* fRelativeButton = nullptr;
	VD_Button* fApplyButton = nullptr;
	VD_Button* fResetButton = nullptr;
	VD_ScrollingView* fScroller = nullptr;
	VD_LayoutView* fContent = nullptr;
};
