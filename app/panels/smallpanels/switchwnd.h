#pragma once

#include <cstdint>

#include "mainwindow/mainpanel.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"

class KovoDoc;
class KovoLayer;
class KovoWnd;
class LayerPreview;
class SwitchLayer;
class VD_Button;
class VD_CheckBox;
class VD_Slider;
class VD_TextControl;

// The Switch Selection panel: the child of the current switch layer shown at the current
// frame, previewed, and a slider that picks another child for the frame (one undoable key when
// released); Clear deletes the frame's key, Center Preview chooses how the preview frames the
// child. Without a switch layer to show it shows a message instead.
class GroupLayerSelectionWindow : public VD_DockingView, public MainPanel {
public:
	static constexpr int32_t kSliderMoved = 35000;
	static constexpr int32_t kClear = 35001;
	static constexpr int32_t kCenterToggled = 35002;
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kMainLayerUpdate = 1000;
	static constexpr int32_t kCurrentDocChanged = -100999;
	static constexpr int32_t kShowDoc = -100973;
	static constexpr int32_t kCurrentLayerChanged = -100998;
	static constexpr int32_t kCloseDoc = -100971;
	static constexpr int32_t kFrameChanged = -100996;
	// Where a floating panel opens: this far left of and above the work area's bottom-right.
	static constexpr int32_t kFloatLeftOfRight = 548;
	static constexpr int32_t kFloatAboveBottom = 316;

	// The main window may be null (messages the panel does not handle then go nowhere).
	GroupLayerSelectionWindow(KovoWnd* mainWindow, KovoDoc* document);
	~GroupLayerSelectionWindow() override;
	GroupLayerSelectionWindow(const GroupLayerSelectionWindow&) = delete;
	GroupLayerSelectionWindow& operator=(const GroupLayerSelectionWindow&) = delete;

	static VD_DockingView* Make(KovoWnd& window, KovoDoc* document);
	static void RegisterMaker();

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void Draw() override;
	void FloatingWindowClosed() override;

	// MainPanel: the window's current document.
	void UpdateForDocument(KovoDoc* document) override { SetDocument(document); }
	// Its switch layer while its document has more than one layer selected, else none.
	bool ShownLayer(const KovoLayer*& layer) const override;

	void SetDocument(KovoDoc* document);
	void Refresh(KovoDoc* document);

	KovoDoc* Document() const { return fDoc; }
	// The switch layer shown, when it is still a layer of the document.
	SwitchLayer* ShownSwitch();
	const VD_String& ActiveChildName() const { return fActiveChildName; }
	bool ShowsContent() const { return fShownView != nullptr && fShownView == fContentView; }
	bool ShowsMessage() const { return fShownView != nullptr && fShownView == fMessageView; }
	LayerPreview* Preview() const { return fPreview; }
	VD_TextControl* ChildNameField() const { return fChildNameField; }
	VD_Slider* ChildSlider() const { return fChildSlider; }
	VD_CheckBox* CenterCheck() const { return fCenterCheck; }
	VD_TextControl* MessageField() const { return fMessageField; }

private:
	void _BuildContentView();
	void _BuildMessageView();
	void _ShowView(VD_View* view);
	void _ShowMessage(const char* text);
	void _ShowChild(KovoLayer* child);
	void _FollowFrame();
	void _PickChild();
	void _Clear();
	void _CenterToggled();
	// 1001 and 1006 to the panel, 1006 to the Timeline panel and 1000 to the panel.
	void _Announce();
	void _DrawToScreen();

	KovoWnd* fMainWindow;
	VD_View* fContentView = nullptr;
	VD_View* fMessageView = nullptr;
	VD_View* fShownView = nullptr;
	KovoDoc* fDoc = nullptr;
	SwitchLayer* fSwitchLayer = nullptr;
	VD_String fActiveChildName;

	LayerPreview* fPreview = nullptr;
	VD_TextControl* fChildNameField = nullptr;
	VD_Slider* fChildSlider = nullptr;
	VD_CheckBox* fCenterCheck = nullptr;
	VD_Button* fClearButton = nullptr;
	VD_TextControl* fMessageField = nullptr;
};
