#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mainwindow/mainpanel.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_dockingview.h"

class KovoDoc;
class MainLayer;
class ScriptManager;
class ToolScript;
class VD_BaseImage;
class VD_Font;
class VD_ScrollBar;
class VD_ShortButton;
class VD_ToolBar;

// The Tools panel: the tool scripts the script manager shows, one grid of image buttons per run
// of one group name, with a heading above each. A tool command (21400 + the tool's place in the
// shown list) checks its button and goes on to the main window, which makes the tool current.
// Buttons the document cannot use are disabled. In beginner's mode the panel shows the beginner
// tools, larger, above an area that describes the current tool (or the one under the pointer)
// with a Video button.
class ToolWnd : public VD_DockingView, public MainPanel {
public:
	static constexpr int32_t kFirstToolCommand = 21400;
	static constexpr int32_t kLastToolCommand = 21599;
	// Tool commands are 21400 to 21599: the first 200 listed tools get one.
	static constexpr int32_t kMaxTools = kLastToolCommand - kFirstToolCommand + 1;
	static constexpr int32_t kRollover = 4401;
	static constexpr int32_t kVideo = 4402;
	static constexpr int32_t kDescriptionScrolled = 4403;
	static constexpr int32_t kShortcutsChanged = -100975;
	static constexpr int32_t kPanelsUpdate = 1006;
	// The beginner's description area below the groups.
	static constexpr int32_t kDescriptionHeight = 128;
	// The shown description: the current tool, and the value after construction.
	static constexpr int32_t kCurrentToolDescription = -1;
	static constexpr int32_t kNoDescription = -100;
	// The four state images of a group, in the order the tool bar takes them.
	enum ImageState : int32_t {
		kNormalImage = 0,
		kPressedImage,
		kDisabledImage,
		kRolloverImage,
		kStateCount
	};

	// owner (normally the main window) receives what the panel does not handle; document may be
	// null.
	ToolWnd(VD_Handler* owner, KovoDoc* document);
	~ToolWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void Draw() override;
	void FloatingWindowClosed() override;
	// The window opened the panel or changed its document.
	void UpdateForDocument(KovoDoc* document) override;

	void SetDocument(KovoDoc* document) { fDocument = document; }
	// The document whose tools are enabled: the owning main window's current one, else the one
	// set.
	KovoDoc* Document() const;
	// Rebuilds the groups, their images and tool bars, and the panel's size.
	void LayoutToolButtons();
	// Enables each button for the document and picks a tool when no usable one is checked.
	void UpdateToolButtons();
	// Every button's label again, from the tools' shortcuts.
	void UpdateToolTips();
	// Between a tool command (a place among all tools) and 21400 + the tool's place among the
	// beginner tools; the code unchanged outside beginner's mode or for a tool not found.
	int32_t ToBeginnerCommand(int32_t code) const;
	int32_t FromBeginnerCommand(int32_t code) const;

	// The script manager whose tools are shown; null (the default) is the main layer's, else the
	// application's.
	void SetScriptManager(ScriptManager* scripts) { fScripts = scripts; }
	ScriptManager* Scripts() const;

	// The tutorial page opener the Video button calls (topic "video", the tool's id as detail).
	// Null restores the default, which opens nothing yet.
	using WebPageOpener = void (*)(const char* topic, const char* detail);
	static void SetWebPageOpener(WebPageOpener opener);
	// The tutorial id of a tool script name; empty for a name not in the table.
	static const char* TutorialId(const char* scriptName);
	// A cell's label: "Label (T)", "Label (Shift T)" or the bare label.
	static VD_String ButtonLabel(const ToolScript& tool);

	// What the layout made.
	int32_t CountGroups() const { return int32_t(fToolBars.size()); }
	VD_ToolBar* ToolBarAt(int32_t group) const;
	const char* GroupNameAt(int32_t group) const;
	VD_BaseImage* GroupImage(int32_t group, int32_t state) const;
	int32_t CellWidth() const { return fCellWidth; }
	int32_t CellHeight() const { return fCellHeight; }
	int32_t Columns() const;
	bool SmallScreen() const { return fSmallScreen; }
	int32_t ShownDescription() const { return fShownDescription; }
	VD_ScrollBar* DescriptionScrollBar() const { return fScrollBar; }
	VD_ShortButton* VideoButton() const { return fVideoButton.get(); }
	bool VideoButtonShown() const;
	// The description area (beginner's mode with at least one group); empty otherwise.
	VD_Rect DescriptionRect() const;

private:
	// The tools the panel shows, in order: the beginner tools or the shown tools, at most as
	// many as have a tool command.
	std::vector<ToolScript*> _PanelList() const;
	MainLayer* _MainLayer() const;
	ToolScript* _CurrentTool() const;
	bool _Beginner() const;
	VD_Font* _HeadingFont() const;
	int32_t _PixelScale() const;
	void _ClearImages();
	void _RemoveScrollBar();
	void _ToolCommand(VD_Message* message);
	// The beginner's area for the tool of that index among all tools (negative: the current
	// tool), with an update of the screen when asked.
	void _DrawDescription(int32_t index, bool update);
	void _MeasureDescription();
	// Adds or removes the description's scroll bar for the current tool's text; true when the
	// panel must be drawn again.
	bool _FitDescriptionScrollBar();
	void _OpenVideo();
	void _SizeHolder();

	KovoDoc* fDocument = nullptr;
	ScriptManager* fScripts = nullptr;
	int32_t fCellWidth = 25;
	int32_t fCellHeight = 21;
	int32_t fShownDescription = kNoDescription;
	// Four per group, owned; the tool bars draw from them.
	std::vector<std::unique_ptr<VD_BaseImage>> fImages;
	// Child views of the panel, one per group.
	std::vector<VD_ToolBar*> fToolBars;
	std::vector<VD_String> fGroupNames;
	std::unique_ptr<VD_ShortButton> fVideoButton;
	// A child view while the current tool's description does not fit.
	VD_ScrollBar* fScrollBar = nullptr;
	bool fSmallScreen = false;
	// The description was measured while the panel could not draw.
	bool fMeasureAtDraw = false;
};

// Registers the panel's maker with the main window's panel kinds.
void RegisterToolsPanel();
