#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class LayerPreview;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_PopupMenu;
class VD_TextControl;
class VD_Wnd;

// File > Project Settings: edits the document's frame size, frame rate and range, background,
// depth of field, global render style, layer sorting, antialiasing, noise, pixelation and stereo
// rendering in place, as one undo step, and stores the same values as the project defaults new
// documents start from. The dialog pushes a temporary snapshot of the document when it is built:
// OK turns it into the undo step, Cancel puts the document back. When the document refuses the
// snapshot (its stack is full), nothing is written before OK, which then records an ordinary
// undo step.
class ProjDlog : public VD_Dialog {
public:
	// Control messages.
	static constexpr int32_t kPresetCustom = 4301;
	static constexpr int32_t kPresetLast = 4316;
	static constexpr int32_t kWidthEdited = 4350;
	static constexpr int32_t kHeightEdited = 4351;
	static constexpr int32_t kBackColorChanged = 4352;
	static constexpr int32_t kDepthOfFieldToggled = 4353;
	static constexpr int32_t kDepthSortToggled = 4355;
	static constexpr int32_t kSaveDefaults = 4357;
	static constexpr int32_t kRestoreDefaults = 4358;
	static constexpr int32_t kFocusEdited = 4359;
	static constexpr int32_t kRenderStyleFirst = 4360;
	static constexpr int32_t kRenderStyleLast = 4379;
	static constexpr int32_t kStereoNone = 4380;
	static constexpr int32_t kStereoLast = 4383;
	static constexpr int32_t kPresetCount = 16;
	static constexpr int32_t kPreviewSize = 150;
	static constexpr float kProposedSeparation = 0.02f;

	// A row of the frame-size presets: its label key and size (0 x 0 for Custom).
	struct Preset {
		const char* label;
		int32_t width;
		int32_t height;
	};
	static const Preset& PresetAt(int32_t row);
	// The first row whose size is width x height; 0 (Custom) when none is.
	static int32_t PresetRowFor(int32_t width, int32_t height);

	ProjDlog(KovoDoc* document, VD_Wnd* parent);
	~ProjDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;
	void Ended(int32_t result) override;

	// Whether the dialog holds a snapshot it pushed itself.
	bool SnapshotPushed() const { return fSnapshotPushed; }
	float AspectRatio() const { return fAspect; }
	KovoDoc* StylePreviewDocument() const { return fStyleDocument.get(); }
	// The path the style sample is looked for at: the custom content folder's override, else
	// the program's resources.
	static VD_Path StylePreviewPath();

	VD_PopupMenu* PresetsMenu() const { return fPresets; }
	VD_CheckBox* ConstrainCheck() const { return fConstrain; }
	VD_TextControl* WidthField() const { return fWidth; }
	VD_TextControl* HeightField() const { return fHeight; }
	VD_TextControl* FpsField() const { return fFps; }
	VD_TextControl* StartField() const { return fStart; }
	VD_TextControl* EndField() const { return fEnd; }
	VD_ColorSwatch* BackColorSwatch() const { return fBackColor; }
	VD_CheckBox* DepthOfFieldCheck() const { return fDofEnabled; }
	VD_TextControl* FocusDistanceField() const { return fFocusDistance; }
	VD_TextControl* FocusRangeField() const { return fFocusRange; }
	VD_TextControl* BlurField() const { return fBlur; }
	VD_PopupMenu* FillStyleMenu() const { return fFillStyle; }
	VD_PopupMenu* StrokeStyleMenu() const { return fLineStyle; }
	VD_PopupMenu* LayerStyleMenu() const { return fLayerStyle; }
	VD_CheckBox* MinimizeRandomnessCheck() const { return fMinimizeRandomness; }
	LayerPreview* StylePreview() const { return fStylePreview; }
	VD_CheckBox* DepthSortCheck() const { return fDepthSort; }
	VD_CheckBox* DistanceSortCheck() const { return fDistanceSort; }
	VD_CheckBox* AntialiasingCheck() const { return fAntialiasing; }
	VD_TextControl* NoiseField() const { return fNoise; }
	VD_TextControl* PixelationField() const { return fPixelation; }
	VD_PopupMenu* StereoMenu() const { return fStereo; }
	VD_TextControl* SeparationField() const { return fSeparation; }

private:
	void _BuildControls();
	void _LoadStylePreview();
	// The preset menu checks the row of the fields' size.
	void _CheckPresetOfFields();
	void _WriteLiveDepthOfField();
	void _CopyStylesToPreview();
	void _SaveDefaults();
	void _RestoreDefaults();
	void _SendToSelf(int32_t code);
	// 1001 and the like to the window the dialog was opened over.
	void _SendToWindow(int32_t code);
	// The menu's checked value, less the first message; fallback when nothing is checked.
	static int32_t _CheckedValue(const VD_PopupMenu* menu, int32_t first, int32_t fallback);
	static void _Check(VD_PopupMenu* menu, int32_t message);

	KovoDoc* fDoc;
	float fAspect = 1280.0f / 720.0f;
	bool fSavedDofEnabled = false;
	float fSavedFocusDistance = 0.0f;
	float fSavedFocusRange = 0.0f;
	float fSavedFocusBlur = 0.0f;
	bool fSnapshotPushed = false;
	std::unique_ptr<KovoDoc> fStyleDocument;

	VD_PopupMenu* fPresets = nullptr;
	VD_CheckBox* fConstrain = nullptr;
	VD_TextControl* fWidth = nullptr;
	VD_TextControl* fHeight = nullptr;
	VD_TextControl* fFps = nullptr;
	VD_TextControl* fStart = nullptr;
	VD_TextControl* fEnd = nullptr;
	VD_ColorSwatch* fBackColor = nullptr;
	VD_CheckBox* fDofEnabled = nullptr;
	VD_TextControl* fFocusDistance = nullptr;
	VD_TextControl* fFocusRange = nullptr;
	VD_TextControl* fBlur = nullptr;
	VD_PopupMenu* fFillStyle = nullptr;
	VD_PopupMenu* fLineStyle = nullptr;
	VD_PopupMenu* fLayerStyle = nullptr;
	VD_CheckBox* fMinimizeRandomness = nullptr;
	LayerPreview* fStylePreview = nullptr;
	VD_CheckBox* fDepthSort = nullptr;
	VD_CheckBox* fDistanceSort = nullptr;
	VD_CheckBox* fAntialiasing = nullptr;
	VD_TextControl* fNoise = nullptr;
	VD_TextControl* fPixelation = nullptr;
	VD_PopupMenu* fStereo = nullptr;
	VD_TextControl* fSeparation = nullptr;
};

// Runs File > Project Settings on the window's current document; on OK the timeline and panels
// show the document again. Nothing without a document.
void RunProjectSettings(class KovoWnd& window);
