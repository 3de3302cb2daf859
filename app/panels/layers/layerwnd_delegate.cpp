// The Layers panel as its table's delegate: sorting, per-row cell styles and tints, what a press
// does before the table selects, the document's selection following the table's, remembered
// column widths and order, and tool tips.
#include "panels/layers/layerwnd.h"

#include <cctype>
#include <cstring>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

VD_Message* LayerWndDelegatePrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

int32_t LayerWndCompareLower(const char* a, const char* b)
{
	for (;; a++, b++) {
		const int ca = std::tolower(static_cast<unsigned char>(*a));
		const int cb = std::tolower(static_cast<unsigned char>(*b));
		if (ca != cb)
			return ca < cb ? -1 : 1;
		if (ca == 0)
			return 0;
	}
}

int32_t LayerWndCompareFlags(bool a, bool b)
{
	// The layer with the flag sorts first.
	return a == b ? 0 : (a ? -1 : 1);
}

} // namespace

// #pragma mark - Filtering and sorting

int32_t LayerWnd::CompareItems(VD_Table*, void* a, void* b, const VD_ArrayList& keys)
{
	if (a == b)
		return 0;
	if (a == nullptr)
		return -1;
	if (b == nullptr)
		return 1;
	auto* x = static_cast<KovoLayer*>(a);
	auto* y = static_cast<KovoLayer*>(b);
	for (int32_t i = 0; i < keys.Count(); i++) {
		auto* key = static_cast<VD_TableSortKey*>(keys.ItemAt(i));
		if (key == nullptr || key->IsEmpty())
			continue;
		int32_t result = 0;
		if (key->Equals("Name")) {
			result = LayerWndCompareLower(x->Name(), y->Name());
		} else if (key->Equals("Kind")) {
			VD_String kx, ky;
			LayerKindName(x, kx);
			LayerKindName(y, ky);
			result = LayerWndCompareLower(kx.Buffer(), ky.Buffer());
		} else if (key->Equals("Visibility")) {
			result = LayerWndCompareFlags(x->IsVisible(), y->IsVisible());
			if (result == 0) {
				VD_String lx(LabelColorName(x->LabelColor()));
				result = LayerWndCompareLower(lx.Buffer(), LabelColorName(y->LabelColor()));
			}
		} else if (key->Equals("Label")) {
			VD_String lx(LabelColorName(x->LabelColor()));
			result = LayerWndCompareLower(lx.Buffer(), LabelColorName(y->LabelColor()));
		} else if (key->Equals("Tags")) {
			result = LayerWndCompareFlags(x->UserTags()[0] != '\0', y->UserTags()[0] != '\0');
		} else if (key->Equals("Comments")) {
			result
			    = LayerWndCompareFlags(x->UserComments()[0] != '\0', y->UserComments()[0] != '\0');
		} else if (key->Equals("TimelineVisibility")) {
			result = LayerWndCompareFlags(x->IsShownOnTimeline(), y->IsShownOnTimeline());
		}
		if (result != 0)
			return key->ascending ? result : -result;
	}
	int32_t result = a > b ? 1 : -1;
	if (keys.Count() > 0) {
		auto* last = static_cast<VD_TableSortKey*>(keys.ItemAt(keys.Count() - 1));
		if (last != nullptr && !last->ascending)
			result = -result;
	}
	return result;
}

// #pragma mark - Cells and tints

VD_View* LayerWnd::CellViewForItem(VD_Table*, VD_TableColumn* column, void* item)
{
	if (fDoc == nullptr || column == nullptr || item == nullptr)
		return nullptr;
	int32_t base = -1;
	if (column->identifier.Equals("Name"))
		base = 0;
	else if (column->identifier.Equals("Kind"))
		base = 3;
	else
		return nullptr;
	auto* layer = static_cast<KovoLayer*>(item);
	if (layer->IsRenderOnly())
		return fCellTemplates[base].get();
	if (layer->IsEditOnly() || !_IsVisibleNow(layer))
		return fCellTemplates[base + 2].get();
	if (layer == fDoc->CurrentLayer())
		return fCellTemplates[base + 1].get();
	return nullptr;
}

void LayerWnd::RowColor(VD_Table*, void* item, uint32_t& color)
{
	auto* layer = static_cast<KovoLayer*>(item);
	if (fDoc == nullptr || layer == nullptr || layer == fDoc->CurrentLayer()
	    || layer->SecondarySelection() || layer->LabelColor() == 0)
		return;
	const rgb_color label = LabelColors::Get().ColorOf(layer->LabelColor());
	if (label.r == 0 && label.g == 0 && label.b == 0)
		return;
	const rgb_color tint = VD_ColorOps::BlendColors(0.8f, label, VD_ThemeColors::TabBackground);
	color = uint32_t(tint.r) | uint32_t(tint.g) << 8 | uint32_t(tint.b) << 16
	    | uint32_t(tint.a) << 24;
}

// #pragma mark - Expansion

void LayerWnd::ItemWillChangeExpansion(VD_Table*, void*, bool)
{
	if (fReloadSuspended == 0)
		fReloadPending = false;
	fReloadSuspended++;
}

void LayerWnd::ItemDidChangeExpansion(VD_Table*, void* item, bool expanded)
{
	fReloadSuspended = std::max(0, fReloadSuspended - 1);
	auto* layer = static_cast<KovoLayer*>(item);
	if (fDoc == nullptr || layer == nullptr || !layer->IsGroupType()) {
		fReloadPending = false;
		return;
	}
	auto* group = static_cast<GroupLayer*>(layer);
	if (group->IsExpanded() != expanded) {
		group->Expand(expanded);
		if (!expanded) {
			const int32_t count = fDoc->CountSelectedLayers();
			for (int32_t i = 0; i < count; i++) {
				KovoLayer* selected = fDoc->GetSelectedLayer(i);
				if (selected != nullptr && layer->IsMyChild(selected)) {
					fDoc->SetSelLayer(layer, false, false);
					break;
				}
			}
		}
		_SendCurrentLayerChanged();
		_SendToPanel(kPanelsUpdate);
	} else if (fReloadPending) {
		_SendToPanel(kPanelsUpdate);
	}
	fReloadPending = false;
}

// #pragma mark - Mouse

void LayerWnd::RowClicked(VD_Table*, VD_Point, int32_t row, int32_t modifiers)
{
	fPaintValue = -1;
	if (row < 0) {
		_SendToPanel(kFocusDocumentView);
		return;
	}
	if (modifiers != 4 || fTable == nullptr || fDoc == nullptr)
		return;
	auto* layer = static_cast<KovoLayer*>(fTable->ItemAtVisibleRow(row));
	KovoLayer* parent = layer != nullptr ? layer->Parent() : nullptr;
	if (parent == nullptr || parent->LayerType() != LT_SWITCH)
		return;
	auto* group = static_cast<GroupLayer*>(parent);
	for (int32_t k = 0; k < group->CountLayers() && k <= 199; k++) {
		if (group->Layer(k) == layer) {
			VD_Message message(kFirstSwitchChild + k);
			message.SetPtr("SwitchLayer", parent);
			HandleMessage(&message);
			return;
		}
	}
}

bool LayerWnd::ShouldSelectItem(VD_Table* table, VD_Point point, int32_t button, void* item)
{
	if (table == nullptr)
		return true;
	VD_TableColumn* column = table->ColumnAtPoint(point, nullptr, nullptr, nullptr);
	if (column == nullptr)
		return true;
	const int32_t modifiers = GetModifierKeys();
	if (column->identifier.Equals("Visibility")) {
		if (button == 2 || (modifiers & 4) != 0)
			return true;
		PaintVisibility(static_cast<KovoLayer*>(item));
		return false;
	}
	if (column->identifier.Equals("Label") || column->identifier.Equals("TimelineVisibility"))
		return false;
	return true;
}

bool LayerWnd::ShouldEditCell(VD_Table* table, VD_Point point, void* item)
{
	VD_TableColumn* column
	    = table != nullptr ? table->ColumnAtPoint(point, nullptr, nullptr, nullptr) : nullptr;
	if (column == nullptr || !column->identifier.Equals("Name"))
		return true;
	auto* layer = static_cast<KovoLayer*>(item);
	const int32_t type = layer != nullptr ? layer->LayerType() : 0;
	return KovoModelState::Instance().inlineLayerNaming && type != LT_NOTE && type != LT_PATCH;
}

// #pragma mark - Selection

void LayerWnd::SelectionDidChange(VD_Table* table, bool byUser)
{
	if (fSyncingSelection)
		return;
	if (fDoc == nullptr) {
		if (fDeleteButton != nullptr)
			fDeleteButton->Enable(false);
		return;
	}
	const int32_t previous = fDoc->CountSelectedLayers();
	auto* clicked = static_cast<KovoLayer*>(table != nullptr ? table->AnchorItem() : nullptr);
	VD_ArrayList rows;
	if (table != nullptr)
		table->GetSelectedItems(&rows);
	int32_t n = rows.Count();
	if (clicked != nullptr && !fDoc->IsLayerValid(clicked))
		clicked = nullptr;
	if (n == 1) {
		auto* only = clicked != nullptr ? clicked : static_cast<KovoLayer*>(rows.ItemAt(0));
		fDoc->SetSelLayer(only, false, false);
	} else if (n >= 2) {
		fDoc->ClearSecondarySelection();
		if (clicked != nullptr)
			fDoc->SetSelLayer(clicked, false, false);
		for (int32_t i = 0; i < n; i++)
			static_cast<KovoLayer*>(rows.ItemAt(i))->SetSecondarySelection(true);
	}
	// The document counts a single selected layer as one.
	const int32_t now = n == 0 ? previous : fDoc->CountSelectedLayers();
	if (now != previous) {
		auto note = std::make_unique<VD_Message>(kSelectionChanged);
		note->SetPtr("KovoDoc", fDoc);
		note->Set("count", now);
		VD_NotificationCenter::NotifyAndDelete(std::move(note));
	}
	_SendCurrentLayerChanged();
	if (byUser)
		OpenLayerSettings();
	_UpdateDeleteButton();
	if (table != nullptr && !table->FilterText().IsEmpty() && !fFiltering) {
		fFiltering = true;
		const VD_String filter(table->FilterText());
		table->SetFilterText(filter.Buffer());
		fFiltering = false;
	}
}

// #pragma mark - Columns

void LayerWnd::ColumnResized(VD_Table*, VD_TableColumn* column)
{
	VD_Message* prefs = LayerWndDelegatePrefs();
	if (column == nullptr || prefs == nullptr)
		return;
	if (column->identifier.Equals("Name"))
		prefs->Set("layerwnd_NameColumnWidth", column->width);
	else if (column->identifier.Equals("Kind"))
		prefs->Set("layerwnd_KindColumnWidth", column->width);
}

void LayerWnd::AutosizeColumn(VD_Table*, VD_TableColumn* column)
{
	AutoSizeColumn(column, true);
}

void LayerWnd::ColumnsReordered(VD_Table*)
{
	_StoreColumnOrder();
}

VD_String LayerWnd::TextForTypeAhead(VD_Table*, VD_TableColumn*, void* item)
{
	return VD_String(item != nullptr ? static_cast<KovoLayer*>(item)->Name() : "");
}

// #pragma mark - Tool tips

bool LayerWnd::WantsToolTips() const
{
	VD_Message* prefs = LayerWndDelegatePrefs();
	if (prefs == nullptr)
		return true;
	VD_String display;
	if (!prefs->FindString("LayerNameColumnToolTipDisplay", display) || display.Equals("Tags")
	    || display.Equals("Comments"))
		return true;
	bool tags = true;
	bool comments = true;
	const bool tagsSet = prefs->FindBool("LayerTagsColumnDisplaysTooltip", tags);
	const bool commentsSet = prefs->FindBool("LayerCommentsColumnDisplaysTooltip", comments);
	return !(tagsSet && !tags && commentsSet && !comments);
}

void LayerWnd::ToolTipForCell(VD_Table*, void* item, VD_TableColumn* column, VD_String& toolTip)
{
	toolTip.Set("");
	auto* layer = static_cast<KovoLayer*>(item);
	if (layer == nullptr || column == nullptr || !WantsToolTips())
		return;
	VD_Message* prefs = LayerWndDelegatePrefs();
	auto flagOn = [prefs](const char* key) {
		bool value = true;
		return prefs == nullptr || !prefs->FindBool(key, value) || value;
	};
	if (column->identifier.Equals("Name")) {
		VD_String display("Tags");
		if (prefs != nullptr)
			(void)prefs->FindString("LayerNameColumnToolTipDisplay", display);
		if (display.Equals("Comments"))
			toolTip.Set(layer->UserComments());
		else if (display.Equals("Tags"))
			toolTip.Set(layer->UserTags());
	} else if (column->identifier.Equals("Tags")) {
		if (flagOn("LayerTagsColumnDisplaysTooltip"))
			toolTip.Set(layer->UserTags());
	} else if (column->identifier.Equals("Comments")) {
		if (flagOn("LayerCommentsColumnDisplaysTooltip"))
			toolTip.Set(layer->UserComments());
	}
	std::string text(toolTip.Buffer());
	for (char& c : text) {
		if (c == '\n' || c == '\r')
			c = ' ';
	}
	toolTip.Set(text.c_str());
}
