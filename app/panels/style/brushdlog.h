#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class Brush;
class BrushDlog;
class K_Style;
class KovoDoc;
class VD_Button;
class VD_CheckBox;
class VD_DynamicText;
class VD_Graphics;
class VD_ScrollingView;
class VD_TextControl;
class VD_Wnd;
struct VD_PixelBuffer;

// Runs the Brush Settings dialog modally over the parent for the style; every change is applied
// at once (the change message is sent after each, 0 for none). True when it ended with OK.
bool RunBrushSettingsDialog(KovoDoc* document, K_Style* style, VD_Wnd* parent,
		int32_t changeMessage);

// The grid of loaded brushes: cell 0 is None, cell i brush i - 1, 15 cells of 32 x 32 a row.
class BrushPicker : public VD_View {
public:
	static constexpr int32_t kCellSize = 32;
	static constexpr int32_t kCellsPerRow = 15;

	explicit BrushPicker(BrushDlog* owner);

	// The cell under a point of the picker; any index, in range or not.
	static int32_t CellAt(VD_Point point);
	// Sized to the loaded brushes.
	void SizeToBrushes();

	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void Draw() override;
	// The cells of the loaded brushes, at the graphics' origin.
	void DrawCells(VD_Graphics& graphics);
	// Draws again, then shows it.
	void UpdateScreen() override;
	using VD_View::UpdateScreen;

private:
	BrushDlog* fOwner;
};

// The sample stroke drawn with the dialog's brush and settings.
class BrushPreview : public VD_View {
public:
	static constexpr int32_t kWidth = 160;
	static constexpr int32_t kHeight = 120;

	explicit BrushPreview(BrushDlog* owner);

	// Draws the stroke over the whole target (pixelScale target pixels a unit).
	void Render(VD_PixelBuffer& target, int32_t pixelScale);

	void Draw() override;
	// Draws again, then shows it.
	void UpdateScreen() override;
	using VD_View::UpdateScreen;

private:
	BrushDlog* fOwner;
};

// Chooses the brush a style strokes with and how the tip is laid along a curve, applying every
// change at once to the style and to the selected shapes of the drawing layer. The dialog holds
// a temporary snapshot of the document it pushed itself: OK turns it into one undo step, Cancel
// puts the document back. When the document refuses the snapshot (its stack is full) nothing
// changes before OK, which then records an ordinary undo step. "Save Brush..." stores a copy of
// the chosen brush with the current settings.
class BrushDlog : public VD_Dialog {
public:
	static constexpr int32_t kSettingChanged = 8701;
	static constexpr int32_t kSaveBrush = 8702;
	// Results of CopyBrushFiles.
	static constexpr int32_t kCopyDone = 0;
	static constexpr int32_t kFileSystemFailed = -7;
	static constexpr int32_t kNoNameOrFolder = -11;
	// The name question's buttons, in order.
	static constexpr int32_t kSaveToContentFolder = 0;
	static constexpr int32_t kCancelSave = 1;
	static constexpr int32_t kChooseFolder = 2;

	// (parent, message, informative text, field label, the name in and out, three buttons) ->
	// the button pressed, -1 when the alert closed without one. Tests put in their own.
	using NameQuestion = int32_t (*)(VD_Wnd* parent, const char* message, const char* informative,
	    const char* label, VD_String& name, const char* button1, const char* button2,
	    const char* button3);
	// Null returns to the alert with a text field.
	static void SetNameQuestion(NameQuestion question);

	BrushDlog(KovoDoc* document, K_Style* style, VD_Wnd* parent, int32_t changeMessage);
	~BrushDlog() override;
	BrushDlog(const BrushDlog&) = delete;
	BrushDlog& operator=(const BrushDlog&) = delete;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;
	void Ended(int32_t result) override;

	// The picker's click: cell 0 is None, cell i loaded brush i - 1; other cells do nothing.
	void ChooseCell(int32_t cell);
	Brush* ChosenBrush() const { return fBrush.get(); }
	// The chosen brush's cell; 0 for None.
	int32_t ChosenCell() const;
	// A folder of tips, or a list of more than one file.
	static bool HasSeveralTips(const Brush& brush);

	// The save flow (kSaveBrush) and its steps.
	void SaveBrush(VD_Message* message);
	[[nodiscard]] int32_t CopyBrushFiles(const char* destination);
	[[nodiscard]] bool WriteBrushPackage(const char* destination, const char* target);
	// The name proposed for a copy of the brush (null for none).
	static VD_String DefaultSaveName(const Brush* brush);
	// The entered name as a file name: "_" to "-", trimmed, unsafe characters to "_".
	static VD_String CleanSaveName(const char* entered);
	const VD_String& SaveName() const { return fSaveName; }
	void SetSaveName(const char* name) { fSaveName.Set(name); }
	// Set once the user asked for the brushes to be reloaded; the caller reloads after the run.
	bool ReloadRequested() const { return fReloadRequested; }
	// The caller's flag that outlives the dialog, set with the request.
	void SetReloadNote(bool* note) { fReloadNote = note; }

	bool SnapshotPushed() const { return fSnapshotDepth > 0; }
	// Whether a live change reaches the document now (never without a snapshot of its own).
	bool AppliesLive() const;

	VD_DynamicText* NameText() const { return fNameText; }
	VD_CheckBox* AlignBox() const { return fAlign; }
	VD_TextControl* JitterField() const { return fJitter; }
	VD_TextControl* DriftField() const { return fDrift; }
	VD_TextControl* SpacingField() const { return fSpacing; }
	VD_CheckBox* MinimizeBox() const { return fMinimize; }
	VD_CheckBox* MergeBox() const { return fMerge; }
	VD_CheckBox* TintBox() const { return fTint; }
	VD_CheckBox* RandomOrderBox() const { return fRandomOrder; }
	VD_Button* SaveButton() const { return fSaveButton; }
	BrushPicker* Picker() const { return fPicker; }
	BrushPreview* Preview() const { return fPreview; }

private:
	// The brush fields of a style, kept to put a style outside the document back on Cancel.
	struct BrushFields {
		VD_String name;
		bool isColor = false;
		bool align = false;
		float jitter = 0.0f;
		float spacing = 0.0f;
		float drift = 0.0f;
		bool randomize = true;
		bool tint = true;
		bool randomOrder = true;
		bool mergedAlpha = false;
	};
	static BrushFields _FieldsOf(const K_Style& style);
	static void _PutFields(const BrushFields& fields, K_Style& style);

	void _BuildControls();
	void _EnableOptions(bool enable);
	// The tint and random order boxes as the brush allows them.
	void _ShowBrushLimits(bool tint, bool randomOrder);
	void _RedrawPreview();
	void _SendChange();
	// Puts the style back and the document to the snapshot this dialog pushed, once.
	void _Revert();
	void _StartSave();
	void _SaveInto(VD_Message* message);
	// The custom content folder's brushes folder, made when missing; empty when it cannot be.
	VD_Path _ContentBrushesFolder();
	int32_t _CopySeveralTips(const VD_Path& destination, VD_Path& target);
	int32_t _CopyOneTip(const VD_Path& destination, VD_Path& target);
	void _Alert(const char* message, const char* detail);

	KovoDoc* fDocument;
	K_Style* fStyle;
	int32_t fChangeMessage;
	// A share, so a reload of the brushes never frees it under the dialog.
	std::shared_ptr<Brush> fBrush;
	BrushFields fSavedFields;
	// The snapshot stack's depth with this dialog's snapshot on top; 0 without one.
	int32_t fSnapshotDepth = 0;
	bool fUndoPrepared = false;
	bool fEnded = false;
	bool fReloadRequested = false;
	bool* fReloadNote = nullptr;
	VD_String fSaveName;

	BrushPicker* fPicker = nullptr;
	VD_ScrollingView* fScroller = nullptr;
	VD_DynamicText* fNameText = nullptr;
	VD_CheckBox* fAlign = nullptr;
	VD_TextControl* fJitter = nullptr;
	VD_TextControl* fDrift = nullptr;
	VD_TextControl* fSpacing = nullptr;
	VD_CheckBox* fMinimize = nullptr;
	VD_CheckBox* fMerge = nullptr;
	VD_CheckBox* fTint = nullptr;
	VD_CheckBox* fRandomOrder = nullptr;
	BrushPreview* fPreview = nullptr;
	VD_Button* fSaveButton = nullptr;
};
