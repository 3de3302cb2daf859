#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "charactergen/charactergenerator.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class LayerPreview;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_DynamicText;
class VD_LayoutView;
class VD_Message;
class VD_PopupMenu;
class VD_Slider;
class VD_Stopwatch;
class VD_TabView;
class VD_TextControl;
class VD_Wnd;

// Window > Character Wizard: the user designs a character on five tabs, starts from a stock or
// an own preset, picks body parts from part documents, watches a live preview turn through nine
// view positions and walk, and OK inserts the character into the target document as one undo
// step. Every change rebuilds the preview character in a private preview document; while a
// mouse button is held only the shown view is built.
class CharacterWizardDialog : public VD_Dialog {
public:
	// Message numbers of the dialog's controls.
	static constexpr int32_t kValueChanged = 9801;
	static constexpr int32_t kNewPreset = 9802;
	static constexpr int32_t kDeletePreset = 9803;
	static constexpr int32_t kSetAsDefault = 9805;
	static constexpr int32_t kBoySpiky = 9813;
	static constexpr int32_t kCreature = 9817;
	static constexpr int32_t kMannequin = 9818;
	static constexpr int32_t kRandomize = 9819;
	static constexpr int32_t kViewSlider = 9820;
	static constexpr int32_t kPartNone = 9840;
	static constexpr int32_t kPartFirst = 9841;
	static constexpr int32_t kPartLast = 9891;
	static constexpr int32_t kUserPresetFirst = 9900;
	static constexpr int32_t kUserPresetLast = 9999;
	static constexpr int32_t kTimerTick = -1004;
	// The longest preset name, in bytes.
	static constexpr int32_t kPresetNameMax = 64;

	enum PartCategory : int32_t {
		kHands = 0,
		kFeet,
		kHeads,
		kMouths,
		kEyes,
		kNoses,
		kHeadProps,
		kActions,
		kCategoryCount
	};
	enum Tab : int32_t { kTabBody = 0, kTabFace, kTabMovement, kTabClothing, kTabStyle };
	static constexpr int32_t kRangedSliderCount = 34;

	using PartList = std::vector<std::unique_ptr<KovoDoc>>;

	CharacterWizardDialog(KovoDoc* target, VD_Wnd* parent);
	~CharacterWizardDialog() override;
	CharacterWizardDialog(const CharacterWizardDialog&) = delete;
	CharacterWizardDialog& operator=(const CharacterWizardDialog&) = delete;

	void HandleMessage(VD_Message* message) override;
	void AttachToWindow() override;
	void DetachFromWindow() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void UpdateValues(bool apply) override;
	bool OnValidate() override;

	void BuildBodyTab(VD_LayoutView* page);
	void BuildFaceTab(VD_LayoutView* page);
	void BuildMovementTab(VD_LayoutView* page);
	void BuildClothingTab(VD_LayoutView* page);
	void BuildStyleTab(VD_LayoutView* page);
	void RebuildPreview();
	void ShowCurrentView(KovoLayer* layer);

	// Presets and part documents.
	void BuildPresetsMenu();
	VD_PopupMenu* BuildPartMenu(const char* category, PartList& list, const char* firstLabel);
	static KovoDoc* FindPartDocument(const char* fileName, PartList& list);
	static KovoDoc* PartDocumentFromMenu(const VD_PopupMenu* menu, PartList& list);
	static void CheckPartMenuItem(const KovoDoc* document, VD_PopupMenu* menu, const PartList& list);
	static KovoDoc* RandomPartDocument(PartList& list);
	static KovoDoc* LoadedPartDocument(KovoDoc* document);
	static bool IsReadableDocumentPath(const char* path);
	// The preset name typed for New with the characters a file name cannot hold removed and
	// cut to kPresetNameMax bytes (never inside a character).
	static VD_String CleanPresetName(const char* typed);

	// View positions of the view slider: the switch child, the mirror flag, the view number
	// of a one-view build and the name's key.
	static int32_t ViewChildOfPosition(int32_t position);
	static bool ViewMirroredAtPosition(int32_t position);
	static int32_t ViewNumberOfPosition(int32_t position);

	// Test seams: where presets and part documents are looked for, and the two questions.
	using NamePrompt = bool (*)(VD_Wnd* owner, const char* prompt, VD_String& text);
	using YesNoQuestion = bool (*)(VD_Wnd* owner, const char* message);
	static void SetNamePrompt(NamePrompt prompt);
	static void SetDeleteQuestion(YesNoQuestion question);
	// An empty presets folder text restores the preferences folder's.
	static void SetPresetsFolderOverride(const char* folder);
	// The application's "Character Wizard" folders ("vantor" below each is listed) and the
	// user's; with override false the application's answers are used again.
	static void SetContentFoldersOverride(
	    bool override, const std::vector<VD_Path>& applicationFolders, const VD_Path& userFolder);

	// Accessors for the window command and the tests.
	CharacterGenerator& Description() { return fDescription; }
	KovoDoc* PreviewDocument() const { return fPreviewDocument.get(); }
	KovoDoc* TargetDocument() const { return fTarget; }
	const VD_Path& PresetsFolder() const { return fPresetsFolder; }
	const std::vector<std::unique_ptr<VD_Message>>& Presets() const { return fPresets; }
	PartList& Parts(int32_t category) { return fParts[category]; }
	VD_PopupMenu* PartMenu(int32_t category) const { return fPartMenus[category]; }
	VD_PopupMenu* PresetsMenu() const { return fPresetsMenu; }
	VD_PopupMenu* PantsTypeMenu() const { return fPantsType; }
	VD_PopupMenu* ShirtTypeMenu() const { return fShirtType; }
	VD_ColorSwatch* PantsColorSwatch() const { return fPantsColor; }
	VD_ColorSwatch* ShirtColorSwatch() const { return fShirtColor; }
	VD_ColorSwatch* SkinColorSwatch() const { return fSkinColor; }
	VD_ColorSwatch* HairColorSwatch() const { return fHairColor; }
	VD_ColorSwatch* LineColorSwatch() const { return fLineColor; }
	VD_TextControl* StrokeWidthField() const { return fStrokeWidth; }
	VD_CheckBox* RandomizeLineWidthCheck() const { return fRandomizeLineWidth; }
	VD_CheckBox* ScaleCompensationCheck() const { return fScaleCompensation; }
	VD_CheckBox* ExportAllViewsCheck() const { return fExportAllViews; }
	VD_Slider* ViewSlider() const { return fViewSlider; }
	VD_DynamicText* ViewName() const { return fViewName; }
	VD_TabView* Tabs() const { return fTabs; }
	LayerPreview* Preview() const { return fPreview; }
	// The ranged-value slider of a description field, null for a field without one.
	VD_Slider* SliderFor(const RangedValue* field) const;
	bool MouseHeld() const { return fMouseHeld; }
	bool RebuildPending() const { return fRebuildPending; }
	int32_t TimerId() const { return fTimerId; }
	// The previews built so far and the views the last one holds, for the tests and the
	// benchmark.
	int32_t PreviewBuilds() const { return fPreviewBuilds; }

private:
	struct RangedSlider {
		RangedValue CharacterGenerator::*field;
		VD_Slider* slider;
	};

	VD_Slider* _AddSlider(RangedValue CharacterGenerator::*field);
	void _LabelledRow(VD_LayoutView* labels, VD_LayoutView* controls, const char* label,
	    VD_View* control);
	void _ApplyStockPreset(int32_t code);
	void _ApplyUserPreset(int32_t index);
	void _ReadPartMenus();
	void _ReadControls();
	void _EnablingStage();
	void _TimerTick();
	void _NewPreset();
	void _DeletePreset();
	void _SendToSelf(int32_t code);
	void _SendToWindow(int32_t code);
	int32_t _MovementFrame();
	void _StopTimer();
	void _Apply();

	KovoDoc* fTarget;
	std::unique_ptr<KovoDoc> fPreviewDocument;
	VD_Path fPresetsFolder;
	std::vector<std::unique_ptr<VD_Message>> fPresets;
	CharacterGenerator fDescription;
	bool fMouseHeld = false;
	bool fRebuildPending = false;
	int32_t fLastTab = 0;
	std::unique_ptr<VD_Stopwatch> fStopwatch;
	std::array<PartList, kCategoryCount> fParts;
	bool fClothing = true;
	int32_t fTimerId = 0;
	VD_Wnd* fTimerWindow = nullptr;
	int32_t fPreviewBuilds = 0;

	std::array<RangedSlider, kRangedSliderCount> fSliders {};
	int32_t fSliderCount = 0;
	std::array<VD_PopupMenu*, kCategoryCount> fPartMenus {};
	VD_PopupMenu* fPresetsMenu = nullptr;
	VD_PopupMenu* fPantsType = nullptr;
	VD_PopupMenu* fShirtType = nullptr;
	VD_ColorSwatch* fPantsColor = nullptr;
	VD_ColorSwatch* fShirtColor = nullptr;
	VD_ColorSwatch* fSkinColor = nullptr;
	VD_ColorSwatch* fHairColor = nullptr;
	VD_ColorSwatch* fLineColor = nullptr;
	VD_TextControl* fStrokeWidth = nullptr;
	VD_CheckBox* fRandomizeLineWidth = nullptr;
	VD_CheckBox* fScaleCompensation = nullptr;
	VD_CheckBox* fExportAllViews = nullptr;
	VD_Slider* fViewSlider = nullptr;
	VD_DynamicText* fViewName = nullptr;
	VD_TabView* fTabs = nullptr;
	LayerPreview* fPreview = nullptr;
};

// Window > Character Wizard: runs the dialog over the window on its current document (made
// first when none is open).
void RunCharacterWizard(class KovoWnd& window);
