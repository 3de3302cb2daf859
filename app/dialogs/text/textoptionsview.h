#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lib_kovo/import/inserttextparams.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layoutview.h"

class KovoDoc;
class MainLayer;
class TextLayer;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_Message;
class VD_PopupMenu;
class VD_ScrollingView;
class VD_Slider;
class VD_TextControl;
class VD_TextList;
class VD_Wnd;

// One word-balloon type: the balloon document and the name the pop-up shows.
struct BalloonStyleEntry {
	VD_Path path;
	VD_String displayName;
};

// The key and value pairs of a "Styles.txt" (balloon file name without extension, display name);
// empty when the file is missing, unreadable or too large to hold.
std::vector<std::pair<VD_String, VD_String>> ReadBalloonStyleNames(const VD_Path& path);
// The balloon types of the application's and then the user's "Word Balloons" folder, named by
// their folders' "Styles.txt", at most TextOptionsView::kMaxBalloonStyles.
std::vector<BalloonStyleEntry> BuildBalloonStyleList();

// Everything the Insert Text dialog asks about a text: the text, font, layout, fill, stroke,
// inherited document styles and a word balloon with its poses. It edits the program-wide
// insert-text settings (KovoModelState::insertText) and, while its window has the keyboard
// focus, shows the text on the artboard: a temporary text layer when inserting, the edited text
// layer itself otherwise. The document is put back from a temporary snapshot when the preview
// ends, so the caller makes the lasting change afterwards.
class TextOptionsView : public VD_LayoutView {
public:
	// Message codes of the widgets.
	static constexpr int32_t kFill = 20201;
	static constexpr int32_t kStroke = 20202;
	static constexpr int32_t kTextChanged = 20203;
	static constexpr int32_t kMakeLayer = 20204;
	static constexpr int32_t kFillColor = 20205;
	static constexpr int32_t kLineColor = 20206;
	static constexpr int32_t kLineWidth = 20207;
	static constexpr int32_t kBalloonFill = 20208;
	static constexpr int32_t kBalloonFillColor = 20209;
	static constexpr int32_t kBalloonStroke = 20210;
	static constexpr int32_t kBalloonLineColor = 20211;
	static constexpr int32_t kBalloonLineWidth = 20212;
	static constexpr int32_t kBalloonSizeSlider = 20213;
	static constexpr int32_t kProportional = 20214;
	static constexpr int32_t kBalloonSizeField = 20215;
	static constexpr int32_t kScaleField = 20216;
	static constexpr int32_t kScaleSlider = 20217;
	static constexpr int32_t kLeadingSlider = 20218;
	static constexpr int32_t kKerningSlider = 20219;
	static constexpr int32_t kLeadingField = 20220;
	static constexpr int32_t kKerningField = 20221;
	static constexpr int32_t kFlipV = 20222;
	static constexpr int32_t kFlipH = 20223;
	static constexpr int32_t kJustifyLeft = 20224;
	static constexpr int32_t kJustifyCenter = 20225;
	static constexpr int32_t kJustifyRight = 20226;
	static constexpr int32_t kFontFilter = 20227;
	static constexpr int32_t kBalloonNone = 20300;
	static constexpr int32_t kFirstBalloon = 20301;
	static constexpr int32_t kFirstPoseSlider = 20400;
	static constexpr int32_t kFirstPoseField = 20500;
	static constexpr int32_t kStyle1None = 20600;
	static constexpr int32_t kStyle2None = 20700;
	// Balloon types from 20301 up to the poses at 20400; poses up to the fields at 20500;
	// styles from x01 up to the next hundred.
	static constexpr int32_t kMaxBalloonStyles = kFirstPoseSlider - kFirstBalloon;
	static constexpr int32_t kMaxPoses = kFirstPoseField - kFirstPoseSlider;
	static constexpr int32_t kMaxListedStyles = 99;
	// What the main window hears: redraw everything, the current layer changed, panels update.
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kCurrentLayerChanged = 1005;
	static constexpr int32_t kPanelsUpdate = 1006;
	// Line widths typed in pixels.
	static constexpr float kMinLineWidth = 0.25f;
	static constexpr float kMaxLineWidth = 256.0f;

	// layer: the text layer to edit, or null to insert. textLayerMode: the text always becomes a
	// text layer, so the creation boxes are not built. noVectorLayer: there is no layer to
	// draw into, so both creation boxes show checked and disabled.
	TextOptionsView(KovoDoc* document, TextLayer* layer, bool textLayerMode, bool noVectorLayer);
	~TextOptionsView() override;
	TextOptionsView(const TextOptionsView&) = delete;
	TextOptionsView& operator=(const TextOptionsView&) = delete;

	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;

	// true: widgets to the settings; false: the settings to the widgets.
	void UpdateValues(bool store);
	// Commits what is typed but not yet reported in the number and pose fields.
	bool Validate();
	void FocusText();
	void UpdateEnabledStates();

	// The live preview.
	void UpdatePreview();
	void EndPreview();
	void SetPreviewEnabled(bool enabled);

	// Balloon poses.
	void BuildPoseControls();
	void SyncPoseValues(bool store);
	// The poses text of the sliders: name, tab, percent, tab for each pose.
	VD_String PosesText() const;
	VD_String PoseDisplayName(const char* name);

	// For callers and tests.
	KovoDoc* Document() const { return fDoc; }
	TextLayer* TargetLayer() const { return fTarget; }
	bool IsPreviewSuspended() const { return fSuspended; }
	bool SnapshotTaken() const { return fSnapshotTaken; }
	bool IsDetached() const { return fDetached; }
	bool IsPopupOpen() const { return fPopupOpen; }
	const std::vector<BalloonStyleEntry>& BalloonStyles() const { return fBalloonStyles; }
	int32_t CountPoses() const { return int32_t(fPoseNames.size()); }
	const VD_String& PoseName(int32_t index) const { return fPoseNames[size_t(index)]; }
	VD_Slider* PoseSlider(int32_t index) const { return fPoseSliders[size_t(index)]; }
	VD_TextControl* PoseField(int32_t index) const { return fPoseFields[size_t(index)]; }
	VD_LayoutView* PosePanel() const { return fPosePanel; }
	VD_TextControl* TextEntry() const { return fText; }
	VD_TextList* FontList() const { return fFontList; }
	VD_TextControl* FontFilter() const { return fFontFilter; }
	VD_PopupMenu* StylePopup(int32_t which) const { return which == 0 ? fStyle1 : fStyle2; }
	VD_PopupMenu* JustificationPopup() const { return fJustification; }
	VD_PopupMenu* BalloonPopup() const { return fBalloonType; }
	VD_CheckBox* FillBox() const { return fFill; }
	VD_CheckBox* StrokeBox() const { return fStroke; }
	VD_CheckBox* OneShapeBox() const { return fOneShape; }
	VD_CheckBox* MakeLayerBox() const { return fMakeLayer; }
	VD_ColorSwatch* FillSwatch() const { return fFillColor; }
	VD_ColorSwatch* LineSwatch() const { return fLineColor; }
	VD_TextControl* WidthField() const { return fWidth; }
	VD_TextControl* BalloonWidthField() const { return fBalloonWidth; }
	VD_Slider* ScaleSlider() const { return fScaleSlider; }
	VD_TextControl* ScaleField() const { return fScaleField; }
	VD_Slider* LeadingSlider() const { return fLeadingSlider; }
	VD_TextControl* LeadingField() const { return fLeadingField; }
	VD_Slider* KerningSlider() const { return fKerningSlider; }
	VD_TextControl* KerningField() const { return fKerningField; }
	VD_CheckBox* BalloonFillBox() const { return fBalloonFill; }
	VD_CheckBox* BalloonStrokeBox() const { return fBalloonStroke; }
	VD_ColorSwatch* BalloonFillSwatch() const { return fBalloonFillColor; }
	VD_ColorSwatch* BalloonLineSwatch() const { return fBalloonLineColor; }
	VD_Slider* BalloonSizeSlider() const { return fBalloonSizeSlider; }
	VD_TextControl* BalloonSizeField() const { return fBalloonSizeField; }
	VD_CheckBox* ProportionalBox() const { return fProportional; }
	VD_CheckBox* FlipVBox() const { return fFlipV; }
	VD_CheckBox* FlipHBox() const { return fFlipH; }
	// The four copies of the settings (Part of the preview's bookkeeping).
	const InsertTextParams& CommittedCopy() const { return fCommitted; }
	const InsertTextParams& WorkingCopy() const { return fWorking; }

	// Whether the preview note is shown: a work area at least this many units high.
	static constexpr int32_t kNoteMinScreenHeight = 768;

private:
	void _Build();
	void _BuildStylePopup(VD_PopupMenu* popup, int32_t noneMessage);
	void _CheckStyle(VD_PopupMenu* popup, int32_t noneMessage, const VD_String& name);
	void _StylesChanged(VD_Message* message);
	void _ReadWidgets();
	void _LoadWidgets();
	// A width field's pixels, clamped (the field rewritten when clamped), over the height.
	float _ReadWidth(VD_TextControl* field);
	// An integer field clamped to its range (rewritten when clamped) and its slider moved.
	int32_t _ReadIntField(VD_TextControl* field, VD_Slider* slider, int32_t low, int32_t high);
	float _DocumentHeight() const;
	void _SetWidthField(VD_TextControl* field, float fraction);
	void _FillFontList();
	void _BalloonTypeChosen(int32_t index);
	void _PoseSliderMoved(int32_t index);
	void _PoseFieldTyped(int32_t index);
	void _OkOrCancel(VD_Message* message);
	void _SendToMainWindow(int32_t code);
	void _WindowActivated(VD_Message* message);
	void _ShortcutCommand(VD_Message* message);
	void _PopupNotice(VD_Message* message, bool opened);
	void _ResumeFromWorkingCopy();
	bool _InFocusedWindow() const;
	// The main window's main layer; null without one.
	static MainLayer* _MainLayer();

	KovoDoc* fDoc;
	TextLayer* fTarget;
	bool fEditingExisting;
	bool fTextLayerMode;
	bool fNoVectorLayer;
	bool fConstructed = false;
	bool fBusy = false;
	bool fSuspended = false;
	bool fSnapshotTaken = false;
	// The snapshot stack's depth with the preview's own snapshot on top; 0 when none was
	// pushed (a full stack ignores a push).
	int32_t fSnapshotDepth = 0;
	// What the preview's snapshot does not hold, put back with it: whether the document was
	// changed before, and the main window's tool, which follows the preview layer.
	bool fModifiedBefore = false;
	VD_String fToolBefore;
	bool fDetached = false;
	bool fPopupOpen = false;
	VD_Wnd* fOwnWindow = nullptr;
	InsertTextParams fCommitted;
	InsertTextParams fWorking;
	InsertTextParams fDetachCopy;
	InsertTextParams fShortcutCopy;

	VD_TextControl* fText = nullptr;
	VD_PopupMenu* fStyle1 = nullptr;
	VD_PopupMenu* fStyle2 = nullptr;
	VD_CheckBox* fFill = nullptr;
	VD_CheckBox* fStroke = nullptr;
	VD_ColorSwatch* fFillColor = nullptr;
	VD_ColorSwatch* fLineColor = nullptr;
	VD_TextControl* fWidth = nullptr;
	VD_PopupMenu* fJustification = nullptr;
	VD_CheckBox* fOneShape = nullptr;
	VD_CheckBox* fMakeLayer = nullptr;
	VD_Slider* fScaleSlider = nullptr;
	VD_TextControl* fScaleField = nullptr;
	VD_Slider* fLeadingSlider = nullptr;
	VD_TextControl* fLeadingField = nullptr;
	VD_Slider* fKerningSlider = nullptr;
	VD_TextControl* fKerningField = nullptr;
	VD_PopupMenu* fBalloonType = nullptr;
	VD_ScrollingView* fPoseScroller = nullptr;
	VD_TextControl* fFontFilter = nullptr;
	VD_TextList* fFontList = nullptr;
	VD_CheckBox* fBalloonFill = nullptr;
	VD_CheckBox* fBalloonStroke = nullptr;
	VD_ColorSwatch* fBalloonFillColor = nullptr;
	VD_ColorSwatch* fBalloonLineColor = nullptr;
	VD_TextControl* fBalloonWidth = nullptr;
	VD_Slider* fBalloonSizeSlider = nullptr;
	VD_TextControl* fBalloonSizeField = nullptr;
	VD_CheckBox* fFlipV = nullptr;
	VD_CheckBox* fFlipH = nullptr;
	VD_CheckBox* fProportional = nullptr;

	std::vector<BalloonStyleEntry> fBalloonStyles;
	// The pose panel is owned by the scrolling view while it shows it.
	VD_LayoutView* fPosePanel = nullptr;
	std::vector<VD_String> fPoseNames;
	std::vector<VD_Slider*> fPoseSliders;
	std::vector<VD_TextControl*> fPoseFields;
	std::unique_ptr<VD_Message> fPoseDisplayNames;
};
