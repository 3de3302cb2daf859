// Moving through the browser's levels: the history with Go Back and Go Forward and the menu a
// long press opens, the path part of the Location menu, the pruning of levels whose items are
// replaced or removed, and the row thumbnail size.
#include "panels/library/librarycontentview.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "panels/library/librarydockingview.h"
#include "panels/library/libraryhistorybuttons.h"
#include "panels/library/libraryitem.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabview.h"

namespace {

// A press held longer than this opens the history menu.
constexpr uint32_t kNavigationHoldMilliseconds = 500;
constexpr int32_t kNavigationSearchResultsItem = 14037;

// The name of a location root: its own name when it has one, else its folder's name.
VD_String NavigationRootName(const LibraryItem& root)
{
	if (!root.displayName.IsEmpty())
		return VD_String(root.displayName);
	VD_Path path(root.path);
	return path.NameWithoutExtension();
}

} // namespace

VD_SegmentedButton* LibraryContentView::HistoryButtons() const
{
	return fHistoryButtons;
}

void LibraryContentView::UpdateHistoryButtons()
{
	if (fHistoryButtons == nullptr)
		return;
	const int32_t last = static_cast<int32_t>(fHistory.size()) - 1;
	const bool back = fSearchMode.load() || fHistoryIndex > 0;
	const bool forward = !fSearchMode.load() && fHistoryIndex < last;
	fHistoryButtons->SetSegmentEnabled(0, back);
	fHistoryButtons->SetSegmentEnabled(1, forward);
	fHistoryButtons->Redraw(true);
}

void LibraryContentView::ShowHistoryEntry()
{
	if (fHistory.empty())
		return;
	fHistoryIndex = std::clamp(fHistoryIndex, 0, static_cast<int32_t>(fHistory.size()) - 1);
	fLibraryTable->SetUpdatesSuspended(true, false);
	if (fSearchMode.load())
		EndSearch();
	_ShowChildrenOf(fHistory[static_cast<size_t>(fHistoryIndex)].item);
	fLibraryTable->ReloadData();
	fLibraryTable->SetScrollPosition(VD_Point(0, 0));
	if (fOwner != nullptr) {
		for (LibraryItem* item : *fShown) {
			if (IsFolderLikeKind(item->kind) && fOwner->ExpandedPaths().count(item->path.Buffer()) != 0) {
				fLibraryTable->SetItemExpanded(item, true, false);
				fOwner->ReexpandUnder(item);
			}
		}
	}
	fLibraryTable->SetUpdatesSuspended(false, false);
	fLibraryTable->UpdateLayout();
	fLibraryTable->Refresh();
	RebuildLocationMenu();
	UpdateHistoryButtons();
}

void LibraryContentView::_PushLevel(LibraryItem* folder)
{
	AppendHistory(folder);
}

// #pragma mark - The Location menu

void LibraryContentView::RebuildLocationMenu()
{
	if (fLocationMenu == nullptr || fHistory.empty())
		return;
	LibraryHistoryEntry& entry = fHistory[static_cast<size_t>(fHistoryIndex)];
	const VD_Path folderPath = entry.item != nullptr ? entry.item->path : VD_Path();

	// Everything from "Search Results" or "Library" on is made again.
	int32_t first = fLocationMenu->FindItemIndex(kNavigationSearchResultsItem);
	if (first < 0)
		first = fLocationMenu->FindItemIndex(kLocationChosen);
	if (first < 0)
		first = fLocationMenu->CountItems();
	while (fLocationMenu->CountItems() > first)
		fLocationMenu->RemoveItem(fLocationMenu->CountItems() - 1);
	const bool searching = fSearchMode.load();
	if (searching)
		fLocationMenu->AddItem(
		    Localize("/Windows/Library/SearchResults=Search Results"), 0, kNavigationSearchResultsItem);
	fLocationMenu->AddItem(Localize("/Windows/Library/Library=Library"), 0, kLocationChosen);
	fLocationMenu->SetItemImage(fLocationMenu->CountItems() - 1, fLibraryIcon);
	entry.path = VD_Path();

	if (!folderPath.IsEmpty()) {
		const LibraryItem* root = nullptr;
		int32_t rootIndex = -1;
		for (int32_t i = 0; i < 2 && i < static_cast<int32_t>(fFolders.size()); i++) {
			const LibraryItem* each = fFolders[static_cast<size_t>(i)];
			if (!each->path.IsEmpty() && PathIsWithin(folderPath, each->path)) {
				root = each;
				rootIndex = i;
				break;
			}
		}
		// Among the custom roots the longest (innermost) one holding the folder wins.
		if (root == nullptr) {
			for (size_t i = 2; i < fFolders.size(); i++) {
				const LibraryItem* each = fFolders[i];
				if (each->path.IsEmpty() || !PathIsWithin(folderPath, each->path))
					continue;
				if (root == nullptr || each->path.Length() > root->path.Length()) {
					root = each;
					rootIndex = static_cast<int32_t>(i);
				}
			}
		}
		if (root != nullptr) {
			if (rootIndex == 0) {
				fLocationMenu->AddItem(Localize("/Windows/Library/FactoryContentLibrary=Factory Content Library"),
				    0, kLocationChosen);
				fLocationMenu->SetItemImage(fLocationMenu->CountItems() - 1, fFactoryFolderIcon);
			} else if (rootIndex == 1) {
				fLocationMenu->AddItem(Localize("/Windows/Library/ContentFolderLibrary=Content Folder Library"),
				    0, kLocationChosen);
				fLocationMenu->SetItemImage(fLocationMenu->CountItems() - 1, fContentFolderIcon);
			} else {
				fLocationMenu->AddItem(NavigationRootName(*root).Buffer(), 0, kLocationChosen);
				fLocationMenu->SetItemImage(fLocationMenu->CountItems() - 1, fFolderIcon);
			}
			entry.path = root->path;
			const int32_t rootLength = root->path.Length();
			const VD_String rest = folderPath.Substring(rootLength, folderPath.Length());
			std::unique_ptr<VD_StringList> parts(VD_Path(rest).Components());
			for (int32_t i = 0; parts != nullptr && i < parts->Count(); i++) {
				const char* part = parts->StringAt(i);
				if (part == nullptr || part[0] == '\0')
					continue;
				fLocationMenu->AddItem(part, 0, kLocationChosen);
				fLocationMenu->SetItemImage(fLocationMenu->CountItems() - 1, fFolderIcon);
			}
		}
	}

	fLocationMenu->UncheckAll();
	if (searching) {
		fLocationMenu->SetEnabled(kAddCustomLocation, false);
		fLocationMenu->SetEnabled(kRemoveCustomLocation, false);
		fLocationMenu->CheckItemAt(fLocationMenu->FindItemIndex(kNavigationSearchResultsItem));
	} else {
		fLocationMenu->SetEnabled(kAddCustomLocation, true);
		fLocationMenu->CheckItemAt(fLocationMenu->CountItems() - 1);
	}
	if (fLocationPopup != nullptr)
		fLocationPopup->Redraw(true);
}

void LibraryContentView::LocationMenuChosen(int32_t chosen)
{
	if (fTabView->CurrentTab() != 0 || chosen < 0 || fHistory.empty())
		return;
	const int32_t count = fLocationMenu->CountItems();
	const bool last = chosen == count - 1;
	const int32_t library = fLocationMenu->FindItemIndex(kLocationChosen);
	const bool searching = fSearchMode.load();
	if ((last && !searching) || library < 0 || chosen < library)
		return;
	const LibraryHistoryEntry current = fHistory[static_cast<size_t>(fHistoryIndex)];
	LibraryItem* target = nullptr;
	if (chosen == library + 1) {
		for (LibraryItem* root : fFolders) {
			if (!root->path.IsEmpty() && root->path.Equals(current.path)) {
				target = root;
				break;
			}
		}
		if (target == nullptr)
			return;
	} else if (chosen > library + 1) {
		target = current.item;
		for (int32_t i = chosen; i < count - 1 && target != nullptr; i++)
			target = target->parent;
		if (target == nullptr)
			return;
	}
	fLibraryTable->SetUpdatesSuspended(true, false);
	if (fHistoryIndex + 1 < static_cast<int32_t>(fHistory.size()))
		fHistory.erase(fHistory.begin() + fHistoryIndex + 1, fHistory.end());
	if (searching)
		EndSearch();
	if (target != nullptr)
		target->EnsureChildren();
	if (!last)
		_PushLevel(target);
	_ShowChildrenOf(target);
	fLibraryTable->ReloadData();
	fLibraryTable->SetScrollPosition(VD_Point(0, 0));
	if (fOwner != nullptr) {
		if (target != nullptr) {
			fOwner->ReexpandUnder(target);
		} else {
			for (LibraryItem* root : fFolders) {
				if (IsFolderLikeKind(root->kind) && fOwner->ExpandedPaths().count(root->path.Buffer()) != 0) {
					fLibraryTable->SetItemExpanded(root, true, false);
					fOwner->ReexpandUnder(root);
				}
			}
		}
	}
	fLibraryTable->SetUpdatesSuspended(false, false);
	fLibraryTable->UpdateLayout();
	fLibraryTable->Refresh();
	RebuildLocationMenu();
	UpdateHistoryButtons();
}

// #pragma mark - Back and forward

void LibraryContentView::HistoryButtonClicked(int32_t segment, uint32_t held)
{
	if (fTabView->CurrentTab() != 0 || fHistory.empty())
		return;
	const int32_t last = static_cast<int32_t>(fHistory.size()) - 1;
	if (fSearchMode.load()) {
		if (segment == 0)
			ShowHistoryEntry();
	} else if (held > kNavigationHoldMilliseconds && (segment == 0 || segment == 1)) {
		fHistoryMenu->RemoveAllItems();
		const bool forward = segment == 1;
		const int32_t step = forward ? 1 : -1;
		for (int32_t i = fHistoryIndex + step; i >= 0 && i <= last; i += step) {
			const LibraryItem* folder = fHistory[static_cast<size_t>(i)].item;
			const int32_t code = forward ? kHistoryMenuSecond : kHistoryMenuFirst;
			VD_PixelBuffer* icon = fFolderIcon;
			VD_String label;
			if (folder == nullptr) {
				label.Set(Localize("/Windows/Library/Library=Library"));
				icon = fLibraryIcon;
			} else if (!fFolders.empty() && folder == fFolders[0]) {
				label.Set(Localize("/Windows/Library/FactoryContentLibrary=Factory Content Library"));
				icon = fFactoryFolderIcon;
			} else if (fFolders.size() > 1 && folder == fFolders[1]) {
				label.Set(Localize("/Windows/Library/ContentFolderLibrary=Content Folder Library"));
				icon = fContentFolderIcon;
			} else if (LocationIndex(folder) >= 2) {
				label = NavigationRootName(*folder);
			} else {
				label = folder->path.LocalizedName();
			}
			fHistoryMenu->AddItem(label.Buffer(), 0, code);
			fHistoryMenu->SetItemImage(fHistoryMenu->CountItems() - 1, icon);
		}
		if (GetWnd() != nullptr && fHistoryMenu->CountItems() > 0) {
			const VD_Rect frame = fHistoryButtons->Frame();
			const VD_Point where = fHistoryButtons->Parent() != nullptr
			    ? fHistoryButtons->Parent()->ViewToWindow(VD_Point(frame.left, frame.bottom + 2))
			    : VD_Point(frame.left, frame.bottom + 2);
			fHistoryMenu->Popup(GetWnd(), where, 0);
		}
	} else if (segment == 0 || segment == 1) {
		if (segment == 0 && fHistoryIndex > 0) {
			fHistoryIndex--;
			ShowHistoryEntry();
		} else if (segment == 1 && fHistoryIndex < last) {
			fHistoryIndex++;
			ShowHistoryEntry();
		}
	}
	fHistoryButtons->SetValue(-1, true, true);
}

void LibraryContentView::HistoryMenuChosen(int32_t code, int32_t index)
{
	if (fTabView->CurrentTab() != 0 || index < 0 || fHistory.empty())
		return;
	const int32_t step = index + 1;
	const int32_t wanted = code == kHistoryMenuSecond ? fHistoryIndex + step : fHistoryIndex - step;
	fHistoryIndex = std::clamp(wanted, 0, static_cast<int32_t>(fHistory.size()) - 1);
	ShowHistoryEntry();
}

void LibraryContentView::PruneHistory(LibraryItem* folder, bool includeFolder)
{
	if (fHistory.empty() || folder == nullptr || folder->path.IsEmpty())
		return;
	for (int32_t i = static_cast<int32_t>(fHistory.size()) - 1; i >= 0; i--) {
		const LibraryItem* shown = fHistory[static_cast<size_t>(i)].item;
		if (shown == nullptr || !PathIsWithin(shown->path, folder->path))
			continue;
		if (!includeFolder && shown->path.Length() <= folder->path.Length())
			continue;
		fHistory.erase(fHistory.begin() + i);
		if (i <= fHistoryIndex && fHistoryIndex > 0)
			fHistoryIndex--;
	}
	// The entry for the top level is never removed.
	fHistoryIndex = std::clamp(fHistoryIndex, 0, static_cast<int32_t>(fHistory.size()) - 1);
	UpdateHistoryButtons();
}

// #pragma mark - Thumbnail size

void LibraryContentView::ThumbnailSizeChanged(int32_t value)
{
	const int32_t size = std::clamp(value - (value & 1), 16, 128);
	if (size == RowThumbnailSize())
		return;
	bool placeholderDone = false;
	for (VD_Table* table : {fLibraryTable, fDocumentsTable}) {
		const VD_Rect area = table->RowsArea();
		const auto visible = [&area](const VD_Rect& rect) {
			return rect.right >= rect.left && rect.bottom >= area.top && rect.top <= area.bottom;
		};
		void* anchor = nullptr;
		int32_t anchorIndex = table->VisibleIndexOfItem(table->AnchorItem());
		if (table->AnchorItem() != nullptr && anchorIndex >= 0 && visible(table->RowRect(anchorIndex))) {
			anchor = table->AnchorItem();
		} else {
			int32_t first = -1;
			int32_t count = 0;
			for (int32_t i = 0; i < table->CountVisibleRows(); i++) {
				const VD_Rect rect = table->RowRect(i);
				if (rect.top > area.bottom)
					break;
				if (rect.bottom < area.top)
					continue;
				if (first < 0)
					first = i;
				count++;
			}
			const int32_t middle = first >= 0 ? first + (count - 1) / 2 : -1;
			if (middle >= 0 && visible(table->RowRect(middle))) {
				anchor = table->ItemAtVisibleRow(middle);
				anchorIndex = middle;
			}
		}
		const int32_t oldTop = anchor != nullptr ? table->RowRect(anchorIndex).top : 0;

		SetRowThumbnailSize(size);
		const int32_t height = size > 16 ? fRowHeight + size - 16 : fRowHeight;
		if (!placeholderDone) {
			placeholderDone = true;
			fBlankThumbnail.Free();
			if (fBlankThumbnail.Allocate(size, size, 32) == 0) {
				for (int32_t y = 0; y < size; y++)
					std::memset(fBlankThumbnail.RowAddress(y), 0, static_cast<size_t>(size) * 4);
			}
			if (fThumbnailPicture != nullptr) {
				VD_Message picture;
				picture.SetPtr(kStaticPictureImageKey, fBlankThumbnail.Buffer());
				picture.Set(kStaticPictureLabelKey, "");
				fThumbnailPicture->SetValueFromObject(&picture, false, false);
			}
		}
		table->SetUpdatesSuspended(true, false);
		table->SetRowHeight(height);
		table->SetVerticalLineStep(height);
		table->UpdateLayout();
		if (anchor != nullptr) {
			const int32_t row = table->VisibleIndexOfItem(anchor);
			if (row > 0)
				table->ScrollRowIntoView(row, false);
			const int32_t newTop = table->RowRect(row).top;
			const VD_Point position = table->ScrollPosition();
			table->SetScrollPosition(VD_Point(position.x, position.y + newTop - oldTop));
		}
	}
	for (VD_Table* table : {fLibraryTable, fDocumentsTable}) {
		table->SetUpdatesSuspended(false, false);
		table->UpdateLayout();
		table->Refresh();
	}
	if (fThumbnailSlider != nullptr && fThumbnailSlider->Value() != size)
		fThumbnailSlider->SetValue(size, true, false);
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set("LibraryRowThumbnailSize", VD_String("%d", size).Buffer());
}
