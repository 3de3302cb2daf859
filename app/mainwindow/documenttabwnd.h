#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_guibase/views/vd_dockingview.h"

class KovoDoc;
class VD_LayoutView;
class VD_Menu;
class VD_TabBar;
class VD_Wnd;

// The "Open Documents" palette of the main window: one tab per open document, labelled with its
// name and marked while it is modified. The palette owns no document and acts on none itself:
// every choice goes out as a notification naming the document ("KovoDoc", its address), and the
// main window carries it out. Tabs are tied to documents by key (the document's index in the
// palette's list, which follows the main window's list), never by position, so a dragged tab
// still names its own document.
class DocumentTabWnd : public VD_DockingView {
public:
	static constexpr int32_t kMaxTabs = 64;

	// Messages of the tab bar, the context menu and the timer.
	static constexpr int32_t kTabChanged = 9550;
	static constexpr int32_t kTabCloseBox = 9551;
	static constexpr int32_t kTabsReordered = 9552;
	static constexpr int32_t kTabContextMenu = 9553;
	static constexpr int32_t kMenuSave = 9554;
	static constexpr int32_t kMenuRevert = 9555;
	static constexpr int32_t kMenuShowInFolder = 9556;
	static constexpr int32_t kMenuClose = 9557;
	static constexpr int32_t kMenuCloseAll = 9558;
	static constexpr int32_t kMenuCloseOthers = 9559;
	static constexpr int32_t kRefreshTick = 9560;
	static constexpr int32_t kMenuExportAnimation = 9561;
	static constexpr int32_t kMenuExportWithPrevious = 9562;
	static constexpr int32_t kMenuAddToExporter = 9563;
	// The panels-update message, swallowed here.
	static constexpr int32_t kPanelsUpdate = 1006;

	// Notifications sent for a document.
	static constexpr int32_t kSelectDocument = -100973;
	static constexpr int32_t kCloseDocument = -100971;
	static constexpr int32_t kSaveDocument = -100970;
	static constexpr int32_t kRevertDocument = -100969;
	static constexpr int32_t kExportAnimation = -100962;
	static constexpr int32_t kExportWithPrevious = -100961;
	static constexpr int32_t kAddToExporter = -100960;

	// owner is the main window: it gets the messages the palette does not handle and runs the
	// once-a-second refresh of the modified marks.
	explicit DocumentTabWnd(VD_Wnd* owner);
	~DocumentTabWnd() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void SetSize(int32_t width, int32_t height) override;
	void FloatingWindowClosed() override;

	// The tab list, kept in step with the main window's documents.
	void AddDocumentTab(KovoDoc* document);
	void RemoveDocumentTab(KovoDoc* document);
	void SelectDocumentTab(KovoDoc* document, bool bringToFront);
	void RetitleDocumentTab(KovoDoc* document);
	// The position of the tab whose key is the index; -1 when none.
	int32_t TabPositionOfDocument(int32_t documentIndex) const;
	void MoveTab(int32_t from, int32_t to);
	// Null outside the list.
	KovoDoc* DocumentAt(int32_t index) const;
	int32_t CountDocuments() const { return static_cast<int32_t>(fDocuments.size()); }
	// The key of the tab at the position; -1 when there is none there.
	int32_t DocumentIndexAtTab(int32_t position) const;
	void RefreshModifiedMarks();
	bool HasRoomForTab() const { return CountDocuments() < kMaxTabs; }
	static int32_t MaxTabs() { return kMaxTabs; }

	VD_TabBar* TabBar() const { return fTabBar; }
	// The context menu built last; null before the first.
	VD_Menu* ContextMenu() const { return fMenu.get(); }
	// The position the context menu was opened for; -1 before the first.
	int32_t MenuTab() const { return fMenuTab; }

	// The items the context menu offers for a document: message codes in order, 0 for a
	// separator.
	static std::vector<int32_t> MenuItemsFor(const KovoDoc& document, int32_t tabCount);

private:
	int32_t _IndexOf(const KovoDoc* document) const;
	// The document of the tab at the position, through its key; null when none.
	KovoDoc* _DocumentAtTab(int32_t position) const;
	void _Notify(int32_t code, const KovoDoc* document) const;
	void _OpenContextMenu(VD_Message* message);
	void _ShowInFolder();
	// Close requests for every document but the one kept (none: all), the last first.
	void _CloseAllBut(const KovoDoc* keep);
	void _Relayout();

	VD_Wnd* fOwner;
	VD_LayoutView* fLayout = nullptr;
	VD_TabBar* fTabBar = nullptr;
	// Not owned.
	std::vector<KovoDoc*> fDocuments;
	std::unique_ptr<VD_Menu> fMenu;
	int32_t fMenuTab = -1;
	int32_t fTimer = 0;
};
