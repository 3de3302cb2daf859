#pragma once

#include <cstdint>
#include <memory>

#include "mainwindow/mainpanel.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"

class Brush;
class K_Material3D;
class K_Mesh3D;
class K_Mesh;
class K_Shape;
class K_Style;
class KovoDoc;
class KovoLayer;
class MeshLayer;
class VD_BaseImage;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_DynamicText;
class VD_LayoutView;
class VD_Menu;
class VD_PadView;
class VD_PopupMenu;
class VD_ShortButton;
class VD_TextControl;

// The Style panel: fill and line colour, width, caps, effects, brush, 3D thickness and the
// inherited styles of the edited target (the current shape, a document style or the settings for
// new shapes), the document's style list, and a swatch image colours are picked from.
class StyleWnd : public VD_DockingView, public MainPanel {
public:
	// Message numbers of the panel.
	enum : int32_t {
		kRedrawCurrent = 1000,
		kRedrawAll = 1001,
		kPanelsUpdate = 1006,
		kName = 31001,
		kFill = 31002,
		kFillColor = 31003,
		kFillEffect1Settings = 31004,
		kFillEffect2Settings = 31005,
		kStroke = 31006,
		kLineColor = 31007,
		kWidth = 31008,
		kRoundCaps = 31009,
		kLineEffectSettings = 31010,
		kDefineFlags = 31011,
		kBrushSettings = 31012,
		kThickness = 31013,
		kNewStyle = 31014,
		kDeleteStyle = 31015,
		kDeleteUnused = 31016,
		kCopy = 31017,
		kPaste = 31018,
		kReset = 31019,
		kCustomImage = 31020,
		kAdvanced = 31021,
		kChecker = 31022,
		kColorBegin = 31023,
		kColorEnd = 31024,
		kIncreaseWidth = 31025,
		kDecreaseWidth = 31026,
		kPointColor = 31027,
		kFactorySwatches = 31028,
		kShapesFirst = 31100,
		kShapesLast = 31599,
		kStylesFirst = 31600,
		kStylesLast = 32099,
		kStyle1First = 32100,
		kStyle1Last = 32599,
		kStyle2First = 32600,
		kStyle2Last = 33099,
		kSwatchNone = 33100,
		kSwatchLast = 33599,
		kStylesRelinked = -100982,
	};
	// Swatch files listed at most.
	static constexpr int32_t kMaxSwatches = kSwatchLast - kSwatchNone;
	// The work area height below which an advanced panel is not docked.
	static constexpr int32_t kAdvancedScreenHeight = 768;

	StyleWnd(VD_Handler* owner, KovoDoc* document);
	~StyleWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void Draw() override;
	// Keeps the width of the widest layout built in the run.
	void Layout() override;
	void FloatingWindowClosed() override;
	void Float() override;
	void Dock(VD_Layer* layer, int32_t followFlags) override;
	void DockingChanged() override;
	void UpdateForDocument(KovoDoc* document) override;

	// ---- Targets and refresh
	void SetDocument(KovoDoc* document);
	void Refresh();
	void SetCurrentShape(K_Shape* shape);
	void SetCurrentStyle(K_Style* style);
	void RefreshIfAnimated();
	// After a tool or a command changed the selection: a shape selected (or deselected) since
	// becomes the target as a panels update would choose it; else RefreshIfAnimated.
	void FollowSelection();
	void ValidateTargets();
	void ApplyBrushToolRule();

	// ---- Layouts
	void BuildAdvancedLayout();
	void BuildCompactLayout();
	bool ScreenFitsAdvanced() const;
	// Docked with less room than its advanced layout needs (a window not much taller than
	// 768), the panel takes its compact layout, as docking on a smaller screen does.
	void FitDockedRoom(int32_t room);
	float WidthStep() const;

	// ---- Swatches
	void BuildSwatchMenu(bool reselect);
	void SetSwatchesHidden(bool hidden);
	void SelectSwatchByName(const char* text);
	VD_Rect SwatchImageRect();
	void DrawSwatchImage();
	// The image pixel a point of the panel picks (clamped to the image); false without an
	// image.
	bool SwatchPixelAt(VD_Point point, int32_t& x, int32_t& y);

	// The program-wide settings for new shapes (never in a mesh).
	static K_Shape& NewShapeDefaults();
	// The shape last made current in the panel, or the defaults.
	static K_Shape* LastEditedShape();
	static bool Advanced();
	static void SetAdvanced(bool advanced);
	static int32_t PanelWidth();
	// The swatch image shown (32 bits); empty until one loads.
	static VD_BaseImage& SwatchImage();
	// Where factory swatches are read; empty restores the application's resource folders.
	static void SetFactorySwatchFolders(const char* first, const char* second);
	// The user's swatch folder override; null restores the content folder's "Swatches".
	static void SetUserSwatchFolder(const char* folder);

	// What the panel edits and shows.
	KovoDoc* Document() const { return fDocument; }
	K_Shape* CurrentShape() const { return fShape; }
	K_Style* CurrentStyle() const { return fStyle; }
	K_Material3D* CurrentMaterial() const { return fMaterial; }
	Brush* CurrentBrush() const { return fBrush.get(); }
	bool BrushNamed() const { return fBrushNamed; }
	bool EditingDefaults() const;
	VD_LayoutView* LayoutView() const { return fLayout; }
	VD_CheckBox* AdvancedBox() const { return fAdvancedBox; }
	VD_CheckBox* CheckerBox() const { return fCheckerBox; }
	VD_CheckBox* FillBox() const { return fFillBox; }
	VD_ColorSwatch* FillSwatch() const { return fFillSwatch; }
	VD_CheckBox* StrokeBox() const { return fStrokeBox; }
	VD_ColorSwatch* LineSwatch() const { return fLineSwatch; }
	VD_TextControl* WidthField() const { return fWidthField; }
	VD_CheckBox* RoundCapsBox() const { return fRoundCapsBox; }
	VD_PadView* BrushBox() const { return fBrushBox; }
	VD_PopupMenu* Style1Popup() const { return fStyle1Popup; }
	VD_PopupMenu* Style2Popup() const { return fStyle2Popup; }
	VD_PopupMenu* SwatchPopup() const { return fSwatchPopup; }
	VD_PopupMenu* ShapesPopup() const { return fShapesPopup; }
	VD_PopupMenu* StylesPopup() const { return fStylesPopup; }
	VD_PopupMenu* FillEffect1Popup() const { return fFillEffect1Popup; }
	VD_PopupMenu* FillEffect2Popup() const { return fFillEffect2Popup; }
	VD_PopupMenu* LineEffectPopup() const { return fLineEffectPopup; }
	VD_ShortButton* FillEffect1Button() const { return fFillEffect1Button; }
	VD_DynamicText* HeaderText() const { return fHeaderText; }
	VD_TextControl* NameField() const { return fNameField; }
	VD_TextControl* ThicknessField() const { return fThicknessField; }
	VD_CheckBox* DefineFillBox() const { return fDefineFillBox; }
	VD_CheckBox* DefineLineColorBox() const { return fDefineLineColorBox; }
	VD_CheckBox* DefineLineWidthBox() const { return fDefineLineWidthBox; }
	VD_ShortButton* CopyButton() const { return fCopyButton; }
	VD_ShortButton* PasteButton() const { return fPasteButton; }
	VD_PadView* SwatchView() const { return fSwatchView; }
	int32_t SwatchItem() const { return fSwatchItem; }
	bool SwatchesHidden() const { return fHideSwatches; }
	bool EffectDialogOpen() const { return fEffectDialogOpen; }
	bool ShouldUndockAdvanced() const { return fShouldUndockAdvanced; }
	float SwatchScale() const { return fSwatchScale; }

private:
	// The context of a command.
	struct Context {
		KovoDoc* document = nullptr;
		KovoLayer* current = nullptr;
		KovoLayer* drawing = nullptr;
		MeshLayer* vector = nullptr;
		K_Mesh* mesh = nullptr;
		// The current layer's when it is a 3D layer.
		class Mesh3DLayer* layer3D = nullptr;
		K_Mesh3D* mesh3D = nullptr;
		float height = 240.0f;
	};
	Context _Context() const;

	void _ClearWidgetFields();
	void _FinishLayout();
	void _ReplaceLayout(bool insideDocking);
	void _BuildFillRows(VD_LayoutView* layout);
	void _BuildBottomRows(VD_LayoutView* layout);
	VD_PopupMenu* _StylePopup(int32_t width);
	void _SendToMainWindow(int32_t code);
	void _LookUpBrush();
	// The last selected material of the 3D mesh; the first one, made current, when none is.
	K_Material3D* _ChooseMaterial(K_Mesh3D* mesh);

	// Commands.
	bool _HandleRanges(VD_Message* message);
	void _PanelsUpdate();
	void _ShapesMenu(int32_t code);
	void _StylesMenu(int32_t code);
	void _InheritedStyle(int32_t code, bool second);
	void _EffectChosen(int32_t code);
	void _EffectNone();
	void _Name();
	void _Fill();
	void _Color(bool line);
	void _Stroke();
	void _Width();
	void _RoundCaps();
	void _EffectSettings(int32_t code);
	void _DefineFlags();
	void _BrushSettings();
	void _Thickness();
	void _NewStyle();
	void _DeleteStyle();
	void _DeleteUnused();
	void _Copy();
	void _Paste(VD_Message* message);
	void _Reset();
	void _AdvancedCommand();
	void _ColorBegin();
	void _ColorEnd();
	void _StepWidth(bool increase);
	void _PointColor(VD_Message* message);
	void _UndoStep(const Context& context);
	// The colour as the channel keeps it: a key at the current frame when the drawing layer is
	// the current layer, else at frame 0.
	static void _StoreColor(const Context& context, class AnimColor& channel, rgb_color color);
	template <class Change> void _ForSelectedShapes(const Context& context, Change change);

	// Swatches.
	void _SwatchChosen(int32_t code);
	void _CustomImage(VD_Message* message);
	void _PickAt(VD_Point point, int32_t modifiers);
	bool _LoadSwatch(const char* path);
	void _CheckSwatchItem(int32_t message);

	KovoDoc* fDocument = nullptr;
	K_Shape* fShape = nullptr;
	K_Style* fStyle = nullptr;
	// A share: a reload of the brush list never frees it here.
	std::shared_ptr<Brush> fBrush;
	K_Material3D* fMaterial = nullptr;
	VD_LayoutView* fLayout = nullptr;
	VD_CheckBox* fAdvancedBox = nullptr;
	VD_CheckBox* fCheckerBox = nullptr;
	VD_CheckBox* fFillBox = nullptr;
	VD_ColorSwatch* fFillSwatch = nullptr;
	VD_CheckBox* fStrokeBox = nullptr;
	VD_ColorSwatch* fLineSwatch = nullptr;
	VD_TextControl* fWidthField = nullptr;
	VD_CheckBox* fRoundCapsBox = nullptr;
	VD_PadView* fBrushBox = nullptr;
	bool fBrushPressed = false;
	bool fShouldUndockAdvanced = false;
	bool fBrushNamed = false;
	VD_PopupMenu* fStyle1Popup = nullptr;
	VD_ShortButton* fResetButton = nullptr;
	VD_ShortButton* fCopyButton = nullptr;
	VD_ShortButton* fPasteButton = nullptr;
	std::unique_ptr<K_Shape> fCopiedShape;
	std::unique_ptr<K_Style> fCopiedStyle;
	VD_PopupMenu* fSwatchPopup = nullptr;
	int32_t fSwatchItem = -1;
	VD_PadView* fSwatchView = nullptr;
	float fSwatchScale = 1.0f;
	bool fPicking = false;
	bool fEffectDialogOpen = false;
	bool fHideSwatches = false;
	VD_PopupMenu* fShapesPopup = nullptr;
	VD_PopupMenu* fStylesPopup = nullptr;
	VD_DynamicText* fHeaderText = nullptr;
	VD_TextControl* fNameField = nullptr;
	VD_CheckBox* fDefineFillBox = nullptr;
	VD_PopupMenu* fFillEffect1Popup = nullptr;
	VD_ShortButton* fFillEffect1Button = nullptr;
	int32_t fFillEffect1Index = -1;
	VD_PopupMenu* fFillEffect2Popup = nullptr;
	VD_ShortButton* fFillEffect2Button = nullptr;
	int32_t fFillEffect2Index = -1;
	VD_CheckBox* fDefineLineColorBox = nullptr;
	VD_CheckBox* fDefineLineWidthBox = nullptr;
	VD_PopupMenu* fStyle2Popup = nullptr;
	VD_PopupMenu* fLineEffectPopup = nullptr;
	VD_ShortButton* fLineEffectButton = nullptr;
	int32_t fLineEffectIndex = -1;
	VD_TextControl* fThicknessField = nullptr;
	// The layout last replaced: its widgets may still be on the stack (a check box or a menu
	// whose message replaced it), so it goes at the next replacement or with the panel.
	std::unique_ptr<VD_View> fRetiredLayout;
	// A colour drag (31023 to 31024) pushed this snapshot; only then is it restored.
	bool fColorSnapshotPushed = false;
	// A mouse button is held on the panel (a swatch pick recorded its undo step at the press).
	bool fButtonHeld = false;
};

// Registers the panel's maker with the main window's panel kinds.
void RegisterStylePanel();
