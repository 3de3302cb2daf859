#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class K_ShapeStyle;
class KovoDoc;
class VD_BaseImage;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_LayoutView;
class VD_PadView;
class VD_TextControl;
struct VD_PixelBuffer;

// The base of the effect settings dialogs: a preview of a sample shape drawn with the effect,
// the effect's controls and OK and Cancel. Every change is shown live in the preview and in the
// document; OK keeps the changes as one undo step, Cancel puts the document back.
class StyleDlog : public VD_Dialog {
public:
	// The controls of every effect dialog send these when a value changes.
	static constexpr int32_t kValueChanged = 10200;
	static constexpr int32_t kValueChangedToo = 10201;
	static constexpr int32_t kPreviewSize = 180;
	// The sample shape is inset this far into the preview.
	static constexpr int32_t kPreviewInset = 32;

	// Sent to the dialog itself after each live update; none when 0. The style panel sets it.
	static int32_t sRefreshMessage;
	// Off while the style panel sends its own grouped commands: OK then records no undo step.
	static bool sStyleUndo;
	// Set while the style panel sends its own grouped commands: working copies start at frame 0.
	static bool sFrameZero;

	// lineWidth is the sample's line width in preview pixels, 0 for a fill effect. The working
	// copy belongs to the derived dialog. With a document, a temporary snapshot is taken for its
	// drawing layer.
	StyleDlog(const char* title, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth, K_ShapeStyle* workingCopy);
	~StyleDlog() override;

	void HandleMessage(VD_Message* message) override;
	void DrawViews() override;
	void WillOpen() override;
	void Ended(int32_t result) override;

	// Adds the effect's controls to the open row of the layout.
	virtual void BuildWidgets(VD_LayoutView* layout);
	// Copies the working copy into the edited effect and spreads it.
	virtual void ApplyToEdited();

	// Draws the sample shape with the working copy into the preview image.
	void RenderPreview();
	// 180 x 180, 32 bits, straight alpha; empty before the first RenderPreview.
	VD_BaseImage& PreviewImage() { return *fPreviewImage; }
	bool SnapshotPushed() const { return fSnapshotPushed; }

	// The edited effect, cloned into the same slot of every other selected shape of the
	// document's current vector layer whose inline style holds it nowhere. Nothing for an effect
	// of a named style.
	static void PropagateEffect(K_ShapeStyle* effect, KovoDoc* document);
	// The effect with channels copied through the older text form, so that the destination's
	// channels switch to the action.
	static void CopyEffect(const K_ShapeStyle& source, K_ShapeStyle& destination,
	    const char* actionName, const char* fileBase, KovoDoc* document);

protected:
	// A temporary snapshot of the document, once, when there is a document.
	void _TakeSnapshot();
	// Brings the working copy's channels to the drawing layer's current frame (muted channels
	// keep their rest value), or to frame 0 while sFrameZero is set. The dialogs of effects with
	// channels call it once the working copy equals the edited effect.
	void _BringWorkingCopyToFrame();
	// The sunken frame around the preview pad, in the theme's edge colours.
	void _DrawPreviewBevel();
	// The edited effect (none leaves the working copy) copied into the working copy, its
	// channels switched to the drawing layer's action.
	void _CopyFromEdited(const K_ShapeStyle* edited);
	// The working copy copied back into the edited effect (none: nothing), which then spreads.
	void _CopyToEdited(K_ShapeStyle* edited);

	// Rows of an effect dialog's left-aligned column of controls; the controls send
	// kValueChanged.
	static void _AddLabel(VD_LayoutView* layout, const char* key);
	// A number field of the given kind (FIELD_UINT, FIELD_UFLOAT).
	static VD_TextControl* _AddNumberField(VD_LayoutView* layout, int32_t kind);
	// A swatch with alpha that reports every change while it is dragged.
	static VD_ColorSwatch* _AddColorSwatch(VD_LayoutView* layout, rgb_color colour);
	static VD_CheckBox* _AddCheckBox(VD_LayoutView* layout, const char* key);

	KovoDoc* fDocument;
	VD_String fActionName;
	// The document's path, that the effects' media paths are relative to.
	VD_String fFileBase;
	rgb_color fShapeColor;
	rgb_color fBackColor;
	float fLineWidth;
	K_ShapeStyle* fWorkingCopy;
	bool fSnapshotPushed = false;
	VD_PadView* fPreview = nullptr;
	std::unique_ptr<VD_BaseImage> fPreviewImage;
	std::unique_ptr<VD_BaseImage> fScratchImage;
};
