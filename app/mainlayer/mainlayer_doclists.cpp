// The lists of the View and Window menus: one item per open document at the end of the View
// menu, in tab order, and one per other window that announced itself at the end of the Window
// menu, in the order first shown. An item's message names its document's index in the main
// window's list, or its window's position in fOpenWindows.
#include "mainlayer/mainlayer.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

constexpr int32_t kWindowShown = -100990;
constexpr int32_t kWindowClosed = -100989;
constexpr int32_t kWindowRetitled = -100988;
constexpr int32_t kDocumentSaved = -100972;

VD_String ItemLabel(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return VD_String(Localize("/Menus/Window/Untitled=(Untitled)"));
	return VD_String(name);
}

bool IsDocumentItem(int32_t message)
{
	return message >= MainLayer::kFirstDocumentItem
	    && message < MainLayer::kFirstDocumentItem + MainLayer::kMaxDocumentItems;
}

} // namespace

int32_t MainLayer::DocumentItemCount() const
{
	if (fViewMenu == nullptr)
		return 0;
	int32_t count = 0;
	for (int32_t i = fViewMenu->CountItems() - 1; i >= 0; i--) {
		if (!IsDocumentItem(fViewMenu->ItemMessage(i)))
			break;
		count++;
	}
	return count;
}

void MainLayer::_RemoveDocumentItems()
{
	const int32_t items = DocumentItemCount();
	for (int32_t i = 0; i < items; i++)
		fViewMenu->RemoveItem(fViewMenu->CountItems() - 1);
	// The separator before the first document item goes with the last one.
	if (items > 0 && fViewMenu->CountItems() > 0
	    && fViewMenu->ItemAtIndex(fViewMenu->CountItems() - 1).IsSeparator())
		fViewMenu->RemoveItem(fViewMenu->CountItems() - 1);
}

void MainLayer::AddDocumentMenuItem(KovoDoc* document, int32_t count)
{
	// Documents past the 48th have no item; every one before has exactly one.
	if (fViewMenu == nullptr || document == nullptr || count < 1 || count > kMaxDocumentItems)
		return;
	const int32_t listed = DocumentItemCount();
	if (listed == 0)
		fViewMenu->AddSeparator();
	auto* window = dynamic_cast<KovoWnd*>(Window());
	int32_t tab = window != nullptr ? window->TabPosition(count - 1) : -1;
	if (tab < 0 || tab > listed)
		tab = listed;
	const int32_t first = fViewMenu->CountItems() - listed;
	fViewMenu->InsertItem(first + tab, ItemLabel(document->Name()).Buffer(), 0,
	    kFirstDocumentItem + count - 1);
}

void MainLayer::RemoveDocumentMenuItem(int32_t index, int32_t count)
{
	if (fViewMenu == nullptr || index < 0 || index >= kMaxDocumentItems)
		return;
	const int32_t listed = DocumentItemCount();
	const int32_t first = fViewMenu->CountItems() - listed;
	for (int32_t i = first; i < fViewMenu->CountItems(); i++) {
		if (fViewMenu->ItemMessage(i) == kFirstDocumentItem + index) {
			fViewMenu->RemoveItem(i);
			break;
		}
	}
	if (listed > 0 && DocumentItemCount() == 0 && fViewMenu->CountItems() > 0
	    && fViewMenu->ItemAtIndex(fViewMenu->CountItems() - 1).IsSeparator())
		fViewMenu->RemoveItem(fViewMenu->CountItems() - 1);
	// Messages keep matching document indices: the later documents moved down one place.
	for (int32_t i = fViewMenu->CountItems() - DocumentItemCount(); i < fViewMenu->CountItems();
	     i++) {
		const int32_t message = fViewMenu->ItemMessage(i);
		if (message > kFirstDocumentItem + index)
			fViewMenu->SetItemMessage(i, message - 1);
	}
	// A document that had no item may have moved into the listed range.
	if (DocumentItemCount() < std::min(count, kMaxDocumentItems))
		RebuildDocumentMenuItems();
}

void MainLayer::RebuildDocumentMenuItems()
{
	auto* window = dynamic_cast<KovoWnd*>(Window());
	if (fViewMenu == nullptr || window == nullptr)
		return;
	_RemoveDocumentItems();
	const int32_t count = window->CountDocuments();
	bool separator = false;
	for (int32_t tab = 0; tab < count; tab++) {
		const int32_t index
		    = window->TabBar() != nullptr ? window->DocumentIndexAtTab(tab) : tab;
		KovoDoc* document = window->DocumentAt(index);
		if (document == nullptr || index >= kMaxDocumentItems)
			continue;
		if (!separator)
			fViewMenu->AddSeparator();
		separator = true;
		fViewMenu->AddItem(ItemLabel(document->Name()).Buffer(), 0, kFirstDocumentItem + index);
	}
}

bool MainLayer::_HandleListNotification(VD_Message* message)
{
	switch (message->fWhat) {
	case kDocumentSaved: {
		auto* window = dynamic_cast<KovoWnd*>(Window());
		auto* document = static_cast<KovoDoc*>(message->GetPtr("KovoDoc"));
		const int32_t index
		    = window != nullptr && document != nullptr ? window->IndexOfDocument(document) : -1;
		if (index >= 0 && index < kMaxDocumentItems && fViewMenu != nullptr)
			fViewMenu->SetItemLabel(kFirstDocumentItem + index, ItemLabel(document->Name()).Buffer());
		return true;
	}
	case kWindowShown:
		_WindowShown(static_cast<VD_Wnd*>(message->GetPtr("Window")));
		return true;
	case kWindowClosed:
		_WindowClosed(static_cast<VD_Wnd*>(message->GetPtr("Window")));
		return true;
	case kWindowRetitled: {
		auto* shown = static_cast<VD_Wnd*>(message->GetPtr("Window"));
		const auto found = std::find(fOpenWindows.begin(), fOpenWindows.end(), shown);
		if (found != fOpenWindows.end() && fWindowMenu != nullptr)
			fWindowMenu->SetItemLabel(
			    kFirstWindowItem + int32_t(found - fOpenWindows.begin()),
			    (*found)->GetTitle().Buffer());
		return true;
	}
	default:
		return false;
	}
}

void MainLayer::_WindowShown(VD_Wnd* shown)
{
	// The main window is not one of the other windows.
	if (shown == nullptr || shown == Window() || fWindowMenu == nullptr
	    || fOpenWindows.size() >= size_t(kMaxWindowItems)
	    || std::find(fOpenWindows.begin(), fOpenWindows.end(), shown) != fOpenWindows.end())
		return;
	if (fOpenWindows.empty())
		fWindowMenu->AddSeparator();
	fOpenWindows.push_back(shown);
	fWindowMenu->AddItem(ItemLabel(shown->GetTitle().Buffer()).Buffer(), 0,
	    kFirstWindowItem + int32_t(fOpenWindows.size()) - 1);
}

void MainLayer::_WindowClosed(VD_Wnd* closed)
{
	const auto found = std::find(fOpenWindows.begin(), fOpenWindows.end(), closed);
	if (closed == nullptr || found == fOpenWindows.end() || fWindowMenu == nullptr)
		return;
	const int32_t position = int32_t(found - fOpenWindows.begin());
	const int32_t length = int32_t(fOpenWindows.size());
	const int32_t item = fWindowMenu->FindItemIndex(kFirstWindowItem + position);
	if (item >= 0) {
		fWindowMenu->RemoveItem(item);
		if (length == 1 && item > 0 && fWindowMenu->ItemAtIndex(item - 1).IsSeparator())
			fWindowMenu->RemoveItem(item - 1);
	}
	fOpenWindows.erase(found);
	for (int32_t k = position; k < int32_t(fOpenWindows.size()); k++) {
		const int32_t index = fWindowMenu->FindItemIndex(kFirstWindowItem + k + 1);
		if (index >= 0)
			fWindowMenu->SetItemMessage(index, kFirstWindowItem + k);
	}
}

void MainLayer::_FocusListedWindow(int32_t code)
{
	const int32_t position = code - kFirstWindowItem;
	if (position >= 0 && position < int32_t(fOpenWindows.size()))
		fOpenWindows[size_t(position)]->Focus();
}
