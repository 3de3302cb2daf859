#include "mainwindow/documenttabwnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kFollowAll = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT;

// When a context-menu row is offered.
enum class MenuWhen : uint8_t {
	kAlways,
	kModified,
	kHasPath,
	kPreviousExport,
	kSeveralTabs,
};

// The context menu, in order; a row without a key is a separator.
struct MenuRow {
	MenuWhen when;
	int32_t message;
	const char* key;
};

constexpr MenuRow kMenuRows[] = {
    {MenuWhen::kModified, DocumentTabWnd::kMenuSave, "/Windows/DocumentTab/SaveThisDocument=Save"},
    {MenuWhen::kModified, DocumentTabWnd::kMenuRevert,
        "/Windows/DocumentTab/RevertThisDocument=Revert"},
    {MenuWhen::kHasPath, DocumentTabWnd::kMenuShowInFolder,
        "/Windows/DocumentTab/ShowDocumentInExplorer=Show In Explorer"},
    {MenuWhen::kAlways, DocumentTabWnd::kMenuClose, "/Windows/DocumentTab/CloseThisDocument=Close"},
    {MenuWhen::kAlways, 0, nullptr},
    {MenuWhen::kAlways, DocumentTabWnd::kMenuExportAnimation,
        "/Windows/DocumentTab/ExportAnimation=Export Animation..."},
    {MenuWhen::kPreviousExport, DocumentTabWnd::kMenuExportWithPrevious,
        "/Windows/DocumentTab/ExportAnimationWithPreviousSettings=Export Animation With Previous "
        "Settings"},
    {MenuWhen::kHasPath, DocumentTabWnd::kMenuAddToExporter,
        "/Windows/DocumentTab/AddToKovoExporter=Add To Exporter"},
    {MenuWhen::kSeveralTabs, 0, nullptr},
    {MenuWhen::kSeveralTabs, DocumentTabWnd::kMenuCloseAll,
        "/Windows/DocumentTab/CloseAllDocuments=Close All Documents"},
    {MenuWhen::kSeveralTabs, DocumentTabWnd::kMenuCloseOthers,
        "/Windows/DocumentTab/CloseOtherDocuments=Close Other Documents"},
};

bool RowApplies(MenuWhen when, const KovoDoc& document, int32_t tabCount)
{
	switch (when) {
	case MenuWhen::kAlways:
		return true;
	case MenuWhen::kModified:
		return document.IsModified();
	case MenuWhen::kHasPath:
		return document.HasFilePath();
	case MenuWhen::kPreviousExport:
		return document.ExportEntry().valid;
	case MenuWhen::kSeveralTabs:
		return tabCount > 1;
	}
	return false;
}

const char* MenuKeyFor(int32_t message)
{
	for (const MenuRow& row : kMenuRows) {
		if (row.message == message)
			return row.key;
	}
	return nullptr;
}

// The menu item and the notification it sends, for the items that only notify.
struct NotifyRow {
	int32_t message;
	int32_t notification;
	bool needsPreviousExport;
};

constexpr NotifyRow kNotifyRows[] = {
    {DocumentTabWnd::kMenuSave, DocumentTabWnd::kSaveDocument, false},
    {DocumentTabWnd::kMenuRevert, DocumentTabWnd::kRevertDocument, false},
    {DocumentTabWnd::kMenuClose, DocumentTabWnd::kCloseDocument, false},
    {DocumentTabWnd::kMenuExportAnimation, DocumentTabWnd::kExportAnimation, false},
    {DocumentTabWnd::kMenuExportWithPrevious, DocumentTabWnd::kExportWithPrevious, true},
    {DocumentTabWnd::kMenuAddToExporter, DocumentTabWnd::kAddToExporter, false},
};

} // namespace

DocumentTabWnd::DocumentTabWnd(VD_Wnd* owner)
    : VD_DockingView(Localize("/Windows/DocumentTab/Title=Open Documents"),
          VD_Rect(32, 32, 632, StandardWidgetHeight() + 35), true, kPaletteWindowKind, owner,
          "DocumentTabWnd")
    , fOwner(owner)
{
	fLayout = new VD_LayoutView(0, 4, VD_Point(1, 4), kFollowAll);
	fTabBar = new VD_TabBar(kTabChanged, kFollowAll, kTabCloseBox, kTabContextMenu, true);
	fLayout->AddChild(fTabBar, VD_View::ALIGN_FILL, 0);
	fTabBar->SetTabOrderMessage(kTabsReordered);
	fTabBar->SetReordering(true);
	AddChild(fLayout);
	_Relayout();
	if (fOwner != nullptr)
		fTimer = fOwner->StartTimer(1.0f, this, kRefreshTick, nullptr);
}

// The owner's timer goes with its target: no tick reaches a freed panel.
DocumentTabWnd::~DocumentTabWnd() = default;

const char* DocumentTabWnd::ClassName() const
{
	return "DocumentTabWnd";
}

bool DocumentTabWnd::IsKindOf(const char* name) const
{
	return std::strcmp(name, "DocumentTabWnd") == 0 || VD_DockingView::IsKindOf(name);
}

void DocumentTabWnd::SetSize(int32_t width, int32_t height)
{
	VD_DockingView::SetSize(width, height);
	if (fLayout == nullptr)
		return;
	fLayout->SetSize(width, fLayout->Height());
	fLayout->Relayout();
}

void DocumentTabWnd::FloatingWindowClosed()
{
	if (fOwner != nullptr && fTimer != 0)
		fOwner->StopTimer(fTimer);
	fTimer = 0;
	if (auto* window = dynamic_cast<KovoWnd*>(fOwner))
		window->ForgetWindow(this);
}

void DocumentTabWnd::_Relayout()
{
	fLayout->Relayout();
	fTabBar->Refresh();
}

// #pragma mark - Tab list

int32_t DocumentTabWnd::_IndexOf(const KovoDoc* document) const
{
	const auto found = std::find(fDocuments.begin(), fDocuments.end(), document);
	return found == fDocuments.end() ? -1 : static_cast<int32_t>(found - fDocuments.begin());
}

void DocumentTabWnd::AddDocumentTab(KovoDoc* document)
{
	if (document == nullptr || !HasRoomForTab() || _IndexOf(document) >= 0)
		return;
	fDocuments.push_back(document);
	const int32_t key = CountDocuments() - 1;
	fTabBar->AddTab(document->Name(), key);
	fTabBar->SetTabEditable(key, document->IsModified());
	_Relayout();
}

void DocumentTabWnd::RemoveDocumentTab(KovoDoc* document)
{
	const int32_t index = _IndexOf(document);
	if (index < 0)
		return;
	fTabBar->RemoveTabWithKey(index);
	for (int32_t position = 0; position < fTabBar->TabCount(); position++) {
		const int32_t key = fTabBar->KeyAt(position);
		if (key > index)
			fTabBar->SetKeyAt(key - 1, position);
	}
	fDocuments.erase(fDocuments.begin() + index);
	_Relayout();
}

void DocumentTabWnd::SelectDocumentTab(KovoDoc* document, bool bringToFront)
{
	const int32_t index = _IndexOf(document);
	if (index < 0)
		return;
	const int32_t position = fTabBar->IndexOfKey(index);
	if (position < 0)
		return;
	if (bringToFront && position >= fTabBar->VisibleTabCount()) {
		fTabBar->MoveTab(position, 0);
		return;
	}
	fTabBar->SetActiveTab(position);
}

void DocumentTabWnd::RetitleDocumentTab(KovoDoc* document)
{
	const int32_t index = _IndexOf(document);
	if (index < 0)
		return;
	fTabBar->SetTabLabel(fTabBar->IndexOfKey(index), document->Name());
	_Relayout();
}

int32_t DocumentTabWnd::TabPositionOfDocument(int32_t documentIndex) const
{
	if (fTabBar == nullptr || documentIndex < 0 || documentIndex >= CountDocuments())
		return -1;
	return fTabBar->IndexOfKey(documentIndex);
}

void DocumentTabWnd::MoveTab(int32_t from, int32_t to)
{
	fTabBar->MoveTab(from, to);
}

KovoDoc* DocumentTabWnd::DocumentAt(int32_t index) const
{
	if (index < 0 || index >= CountDocuments())
		return nullptr;
	return fDocuments[static_cast<size_t>(index)];
}

int32_t DocumentTabWnd::DocumentIndexAtTab(int32_t position) const
{
	if (fTabBar == nullptr)
		return -1;
	// A position outside the row names no document: acting on the first one there would close
	// a document nobody pointed at.
	if (position < 0 || position >= fTabBar->TabCount())
		return -1;
	return fTabBar->KeyAt(position);
}

KovoDoc* DocumentTabWnd::_DocumentAtTab(int32_t position) const
{
	return DocumentAt(DocumentIndexAtTab(position));
}

void DocumentTabWnd::RefreshModifiedMarks()
{
	for (int32_t index = 0; index < CountDocuments(); index++)
		fTabBar->SetTabEditable(index, fDocuments[static_cast<size_t>(index)]->IsModified());
}

// #pragma mark - Messages

void DocumentTabWnd::_Notify(int32_t code, const KovoDoc* document) const
{
	if (document == nullptr || _IndexOf(document) < 0)
		return;
	VD_Message message(code);
	message.SetPtr("KovoDoc", document);
	VD_NotificationCenter::Get()->Notify(&message);
}

std::vector<int32_t> DocumentTabWnd::MenuItemsFor(const KovoDoc& document, int32_t tabCount)
{
	std::vector<int32_t> items;
	for (const MenuRow& row : kMenuRows) {
		if (RowApplies(row.when, document, tabCount))
			items.push_back(row.message);
	}
	return items;
}

void DocumentTabWnd::_OpenContextMenu(VD_Message* message)
{
	int32_t tab = 0;
	if (!message->FindInt("tab", tab))
		return;
	fMenuTab = tab;
	VD_Point mouse;
	if (!message->FindPoint("mouse", mouse))
		return;
	const KovoDoc* document = _DocumentAtTab(fMenuTab);
	if (document == nullptr)
		return;
	fMenu = std::make_unique<VD_Menu>("DocumentTabs");
	fMenu->SetMessageTarget(this);
	for (int32_t item : MenuItemsFor(*document, fTabBar->TabCount())) {
		if (item == 0)
			fMenu->AddSeparator();
		else
			fMenu->AddItem(Localize(MenuKeyFor(item)), 0, item);
	}
	if (VD_Wnd* window = GetWnd())
		fMenu->Popup(window, fTabBar->ViewToWindow(mouse), 0);
}

void DocumentTabWnd::_ShowInFolder()
{
	const KovoDoc* document = _DocumentAtTab(fMenuTab);
	if (document == nullptr || !document->HasFilePath())
		return;
	if (RevealInExplorer(document->FilePath()))
		return;
	(void)VD_QuickAlert(nullptr,
	    Localize("/Windows/DocumentTab/DocumentNotRevealedBecauseFileNotFound=The document could "
	             "not be revealed because the file was not found."),
	    VD_ALERT_WARNING);
}

void DocumentTabWnd::_CloseAllBut(const KovoDoc* keep)
{
	// Each close may shorten the list; an index past its end sends nothing.
	for (int32_t index = CountDocuments() - 1; index >= 0; index--) {
		const KovoDoc* document = DocumentAt(index);
		if (document != nullptr && document != keep)
			_Notify(kCloseDocument, document);
	}
}

void DocumentTabWnd::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_DockingView::HandleMessage(message);
		return;
	}
	for (const NotifyRow& row : kNotifyRows) {
		if (message->fWhat != row.message)
			continue;
		const KovoDoc* document = _DocumentAtTab(fMenuTab);
		if (document != nullptr && (!row.needsPreviousExport || document->ExportEntry().valid))
			_Notify(row.notification, document);
		return;
	}
	switch (message->fWhat) {
	case kTabChanged:
		_Notify(kSelectDocument, _DocumentAtTab(fTabBar->ActiveTab()));
		return;
	case kTabCloseBox: {
		int32_t position = -1;
		if (message->FindInt("tab", position))
			_Notify(kCloseDocument, _DocumentAtTab(position));
		return;
	}
	case kTabsReordered:
		if (auto* window = dynamic_cast<KovoWnd*>(fOwner); window != nullptr
		    && window->GetMainLayer() != nullptr)
			window->GetMainLayer()->RebuildDocumentMenuItems();
		return;
	case kTabContextMenu:
		_OpenContextMenu(message);
		return;
	case kMenuShowInFolder:
		_ShowInFolder();
		return;
	case kMenuCloseAll:
		_CloseAllBut(nullptr);
		return;
	case kMenuCloseOthers:
		if (const KovoDoc* keep = _DocumentAtTab(fMenuTab))
			_CloseAllBut(keep);
		return;
	case kRefreshTick:
		RefreshModifiedMarks();
		return;
	case kPanelsUpdate:
		// A command that marked the document modified shows it now, not at the next tick.
		RefreshModifiedMarks();
		return;
	default:
		break;
	}
	VD_DockingView::HandleMessage(message);
}
