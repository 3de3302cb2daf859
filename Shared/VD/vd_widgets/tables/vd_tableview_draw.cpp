// Drawing: row backgrounds, grid lines, the row views and cells on screen, and the empty message.

#include <algorithm>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/controls/vd_disclosure.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_basewidget.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kParked = 20000;
constexpr int32_t kParkedMessage = -20000;
// The empty message keeps this much room in the rows area; its lines are this far apart.
constexpr int32_t kEmptyMessageMargin = 16;
constexpr int32_t kEmptyMessageLineGap = 8;

bool IsEmpty(const VD_Rect& rect)
{
	return rect.right < rect.left || rect.bottom < rect.top;
}

void VerticalLine(VD_Graphics* graphics, int32_t x, int32_t top, int32_t bottom)
{
	if (bottom >= top)
		graphics->FillRect(VD_Rect(x, top, x, bottom));
}

void HorizontalLine(VD_Graphics* graphics, int32_t left, int32_t right, int32_t y)
{
	if (right >= left)
		graphics->FillRect(VD_Rect(left, y, right, y));
}

} // namespace

void VD_Table::SetColors(const rgb_color* background, const rgb_color* stripe,
    const rgb_color* selection, const rgb_color* grid, const rgb_color* canvas)
{
	if (background != nullptr)
		fBackgroundColor = background;
	if (stripe != nullptr)
		fStripeColor = stripe;
	if (selection != nullptr)
		fSelectionColor = selection;
	if (grid != nullptr)
		fGridColor = grid;
	if (canvas != nullptr)
		fCanvasColor = canvas;
}

rgb_color VD_Table::SecondarySelectionColor() const
{
	return fSecondarySelection;
}

void VD_Table::SetGridLines(bool horizontal, bool vertical)
{
	fHorizontalGrid = horizontal;
	fVerticalGrid = vertical;
}

int32_t VD_Table::_OutlineColumnIndex() const
{
	if (fOutlineColumn.IsEmpty())
		return 0;
	return std::max(0, ColumnIndexByID(fOutlineColumn.Buffer()));
}

void VD_Table::Draw()
{
	fSecondarySelection = VD_ColorOps::BlendColors(
	    0.7f, VD_ThemeColors::WindowBackground, VD_ThemeColors::Selection);
	if (fUpdatesSuspended)
		return;
	// Only a shown table makes its bar: one made while the owner still adds columns would miss
	// the first column's sort key.
	if (fShowsHeaderBar && fHeaderBar == nullptr && _IsInWindow())
		_CreateHeaderBar();
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	const int32_t w = Width() - 1;
	const int32_t h = Height() - 1;
	graphics->Clear(*fCanvasColor);
	graphics->SetColor(*fBackgroundColor);
	graphics->FillRect(VD_Rect(1, 0, w - 1, h));
	if (fDrawsFrame) {
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->FrameRect(VD_Rect(1, 0, w - 1, h));
	}

	VD_Rect firstRect;
	const int32_t first = RowAtPoint(fRowsArea.LeftTop(), &firstRect);
	if (first < 0) {
		SetVisibleRowRange(-1, 0);
		graphics->EndDraw();
		if (!fEmptyMessage.IsEmpty())
			_ShowEmptyMessage();
		VD_View::Draw();
		return;
	}
	if (fEmptyMessageView != nullptr)
		fEmptyMessageView->MoveTo(kParkedMessage, kParkedMessage);

	std::vector<VD_Rect> rects;
	int32_t top = firstRect.top;
	for (int32_t i = first; i < CountVisibleRows() && top < fRowsArea.bottom; i++) {
		VD_TableItem* row = VisibleRowAt(i);
		const VD_Rect rect(firstRect.left, top, firstRect.right, top + _RowHeightOf(row));
		_DrawRowBackground(graphics, row, i, rect);
		rects.push_back(rect);
		top = rect.bottom;
	}
	const int32_t count = int32_t(rects.size());

	if (fVerticalGrid && count > 0 && rects.back().bottom < fRowsArea.bottom - 1) {
		graphics->SetColor(*fGridColor);
		int32_t x = rects.front().left;
		for (const std::unique_ptr<VD_TableColumn>& column : fColumns) {
			if (x > fRowsArea.right)
				break;
			x += column->width;
			if (x > fRowsArea.left)
				VerticalLine(graphics, x, rects.back().bottom, fRowsArea.bottom);
		}
	}

	SetVisibleRowRange(first, count);
	for (int32_t k = 0; k < count; k++)
		_LayOutCells(graphics, VisibleRowAt(first + k), rects[size_t(k)], k);
	graphics->EndDraw();
	VD_View::Draw();
}

void VD_Table::_DrawRowBackground(
    VD_Graphics* graphics, VD_TableItem* row, int32_t index, const VD_Rect& rect)
{
	VD_Rect fill = rect;
	fill.Inset(1, 1);
	const VD_Rect clip(
	    fRowsArea.left + 1, fRowsArea.top, fRowsArea.right - 1, fRowsArea.bottom - 1);
	fill.left = std::max(fill.left, clip.left);
	fill.top = std::max(fill.top, clip.top);
	fill.right = std::min(fill.right, clip.right);
	fill.bottom = std::min(fill.bottom, clip.bottom);
	if (!IsEmpty(fill)) {
		rgb_color color;
		if (IsRowSelected(row)
		    && (fDelegate == nullptr || fDelegate->HighlightsSelection(this, row->item))) {
			color = fDimsSecondarySelection && row != fAnchor ? fSecondarySelection
			                                                  : *fSelectionColor;
		} else {
			color = fStripedRows && index % 2 == 1 ? *fStripeColor : *fBackgroundColor;
			if (fDelegate != nullptr) {
				uint32_t packed = uint32_t(color.r) | uint32_t(color.g) << 8
				    | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
				fDelegate->RowColor(this, row->item, packed);
				color = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
				    uint8_t(packed >> 24)};
			}
		}
		graphics->SetColor(color);
		graphics->FillRect(fill);
	}
	graphics->SetColor(*fGridColor);
	if (fHorizontalGrid && rect.bottom <= fRowsArea.bottom)
		HorizontalLine(graphics, rect.left, rect.right, rect.bottom);
	if (fVerticalGrid) {
		int32_t x = rect.left;
		for (const std::unique_ptr<VD_TableColumn>& column : fColumns) {
			if (x > fRowsArea.right)
				break;
			x += column->width;
			if (x > fRowsArea.left)
				VerticalLine(graphics, x, rect.top, rect.bottom);
		}
	}
}

// #pragma mark - Row views

void VD_Table::SetVisibleRowRange(int32_t first, int32_t count)
{
	if (fColumns.empty() || first < 0 || count <= 0) {
		DestroyRowViews();
		return;
	}
	while (CountRowViews() > count) {
		const int32_t position = CountRowViews() - 1;
		for (const std::unique_ptr<VD_TableColumn>& column : fColumns)
			column->RemoveRowCell(position);
		if (VD_Disclosure* disclosure = fRowViews.back()->disclosure) {
			if (VD_View* parent = disclosure->Parent())
				parent->RemoveChild(disclosure);
			delete disclosure;
		}
		fRowViews.pop_back();
	}
	for (int32_t k = 0; k < count; k++) {
		VD_TableItem* row = VisibleRowAt(first + k);
		if (row == nullptr)
			break;
		const bool fullWidth = fDelegate != nullptr && fDelegate->IsFullWidthRow(this, row->item);
		const bool existing = k < CountRowViews();
		for (size_t c = 0; c < fColumns.size(); c++) {
			VD_TableColumn* column = fColumns[c].get();
			VD_View* wanted = nullptr;
			bool custom = false;
			if (c == 0 || !fullWidth) {
				if (fDelegate != nullptr)
					wanted = fDelegate->CellViewForItem(this, column, row->item);
				custom = wanted != nullptr;
				if (wanted == nullptr)
					wanted = column->ItemViewTemplate();
			}
			if (existing) {
				// Scrolling refills kept cells of the same template instead of cloning new ones,
				// so that a field being edited in a delegate's cell survives a redraw.
				const VD_TableRowCell* kept = column->RowCellAt(k);
				if (wanted != nullptr && column->CellViewAt(k) != nullptr
				    && ((!custom && !column->IsCustomCell(k))
				        || (custom && kept != nullptr && kept->custom && kept->source == wanted)))
					continue;
				column->SetRowCell(
				    k, wanted != nullptr ? wanted->Clone().release() : nullptr, custom);
			} else {
				column->AddRowCell(wanted != nullptr ? wanted->Clone().release() : nullptr, custom);
			}
			if (VD_TableRowCell* cell = column->RowCellAt(k))
				cell->source = wanted;
		}
		if (!existing)
			_AddRowView(first + k);
		fRowViews[size_t(k)]->visibleIndex = first + k;
	}
}

// #pragma mark - Cells

VD_Rect VD_Table::_CellRect(const VD_Rect& rowRect, int32_t index, bool fullWidth) const
{
	int32_t x = rowRect.left;
	for (int32_t i = 0; i < index; i++)
		x += fColumns[size_t(i)]->width;
	const int32_t end = fullWidth ? rowRect.right : x + fColumns[size_t(index)]->width;
	return VD_Rect(x + fCellMargin + 1, rowRect.top + 1, end - fCellMargin - 1,
	    rowRect.bottom - fRowSpacing - 1);
}

void VD_Table::_LayOutCells(
    VD_Graphics* graphics, VD_TableItem* row, const VD_Rect& rect, int32_t position)
{
	if (row == nullptr || position >= CountRowViews())
		return;
	const bool selected = IsRowSelected(row);
	const int32_t outline = _OutlineColumnIndex();
	const bool fullWidth = fDelegate != nullptr && fDelegate->IsFullWidthRow(this, row->item);
	RowView* rowView = fRowViews[size_t(position)].get();
	if (rowView->disclosure != nullptr)
		rowView->disclosure->MoveTo(kParked, kParked);

	const int32_t columns = fullWidth ? std::min(1, ColumnCount()) : ColumnCount();
	for (int32_t c = 0; c < columns; c++) {
		VD_TableColumn* column = fColumns[size_t(c)].get();
		const VD_Rect cell = _CellRect(rect, c, fullWidth);
		VD_View* container = column->CellContainerAt(position);
		if (container == nullptr)
			continue;
		container->ResizeTo(std::max(0, cell.Width()), std::max(0, cell.Height()));
		container->MoveTo(cell.left - fRowsArea.left, cell.top - fRowsArea.top);
		if (IsEmpty(cell) || cell.right <= fRowsArea.left)
			continue;

		int32_t shift = 0;
		if (fHierarchical && c == (fullWidth ? 0 : outline)) {
			VD_Disclosure* triangle = rowView->disclosure;
			const bool shown = row->expandable && row->showsDisclosure && fDataSource != nullptr
			    && fDataSource->NumberOfChildren(this, row->item) >= 1
			    && (fFilterText.IsEmpty() || fTrianglesWhileFiltering);
			if (shown && triangle != nullptr) {
				const bool notify = triangle->HasValueObservers(kWidgetValueKey);
				triangle->SetValue(row->expanded || row->shownAsAncestor, false, notify);
				int32_t x = cell.left;
				int32_t y = rect.top + (cell.Height() - triangle->Height()) / 2;
				if (row->indented) {
					shift = fLevelIndent * row->level;
					x = cell.left + shift;
					y = rect.top + (rect.Height() - triangle->Height()) / 2;
				}
				if (x + triangle->Width() - 1 < cell.right)
					triangle->MoveTo(x - fRowsArea.left, y - fRowsArea.top);
			} else if (row->indented) {
				shift = fLevelIndent * row->level;
			}
			const int32_t triangleWidth = triangle != nullptr ? triangle->Width() : 0;
			shift += triangleWidth + fDisclosureGap;
		}

		VD_View* cellView = column->CellViewAt(position);
		if (cell.left + shift >= cell.right || cellView == nullptr)
			continue;
		auto* widget = dynamic_cast<VD_BaseWidget*>(cellView);
		if (widget != nullptr) {
			widget->SetHighlighted(selected
			    && (fDelegate == nullptr || fDelegate->HighlightsSelection(this, row->item)));
			if (fDataSource != nullptr) {
				if (VD_Object* value = fDataSource->ValueForCell(this, column, row->item))
					widget->SetValueFromObject(value, false, false);
			}
		}
		_PlaceCellView(
		    cellView, column, VD_Rect(shift, 0, cell.right - cell.left, cell.bottom - cell.top));
		if (fDelegate != nullptr) {
			const bool enabled = fDelegate->IsCellEnabled(this, column, row->item);
			if (enabled != cellView->IsEnabled())
				cellView->Enable(enabled);
		}
	}
	if (fDropMode != 0)
		DrawDropIndicator(graphics, rect, row, position == CountRowViews() - 1);
}

void VD_Table::_PlaceCellView(VD_View* cellView, const VD_TableColumn* column, const VD_Rect& rect)
{
	const int32_t follow = cellView->FollowFlags();
	int32_t width = cellView->Width();
	int32_t height = cellView->Height();
	if ((follow & (FOLLOW_LEFT | FOLLOW_RIGHT)) == (FOLLOW_LEFT | FOLLOW_RIGHT))
		width = rect.Width();
	if ((follow & (FOLLOW_TOP | FOLLOW_BOTTOM)) == (FOLLOW_TOP | FOLLOW_BOTTOM))
		height = rect.Height();
	if (width != cellView->Width() || height != cellView->Height())
		cellView->ResizeTo(width, height);
	int32_t x = rect.left;
	int32_t y = rect.top;
	const int32_t align = column->cellAlignment;
	const int32_t spareX = rect.Width() - cellView->Width();
	const int32_t spareY = rect.Height() - cellView->Height();
	if ((align & 3) == 3) {
		if (spareX >= 2)
			x += spareX / 2;
	} else if ((align & 3) == 2) {
		if (spareX >= 1)
			x += spareX;
	}
	if ((align & 12) == 12) {
		if (spareY >= 2)
			y += spareY / 2;
	} else if ((align & 12) == 8) {
		if (spareY >= 1)
			y += spareY;
	}
	cellView->MoveTo(x, y);
}

// #pragma mark - Empty message

void VD_Table::SetEmptyMessage(const char* text)
{
	fEmptyMessage.Set(text);
	_DeleteEmptyMessageView();
	Refresh();
}

void VD_Table::_DeleteEmptyMessageView()
{
	if (fEmptyMessageView == nullptr)
		return;
	VD_TextControl* view = fEmptyMessageView;
	fEmptyMessageView = nullptr;
	if (VD_View* parent = view->Parent())
		parent->RemoveChild(view);
	delete view;
}

void VD_Table::_ShowEmptyMessage()
{
	if (fEmptyMessageView == nullptr) {
		VD_Font* font = LargeRegularFont != nullptr ? LargeRegularFont.get() : CurrentRegularFont;
		const int32_t textWidth = font != nullptr ? font->StringWidth(fEmptyMessage.Buffer()) : 0;
		const int32_t available = fRowsArea.Width() - kEmptyMessageMargin;
		const int32_t lines
		    = available > 0 && textWidth > available ? textWidth / available + 1 : 1;
		VD_TextControlSettings settings;
		settings.width = 0;
		settings.text = fEmptyMessage.Buffer();
		settings.message = 0;
		settings.kind = lines > 1 ? FIELD_MULTILINE : FIELD_TEXT;
		settings.font = font;
		settings.label = nullptr;
		settings.editable = false;
		settings.selectable = false;
		settings.textColor = VD_ThemeColors::Text;
		settings.disabledTextColor = VD_ThemeColors::DisabledText;
		settings.alignment = 4;
		auto* view = new VD_TextControl(settings, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
		const int32_t lineHeight = font != nullptr ? font->Height() : view->Height();
		view->ResizeTo(
		    view->Width(), lines * (lineHeight + kEmptyMessageLineGap) - kEmptyMessageLineGap);
		AddChild(view);
		fEmptyMessageView = view;
	}
	const int32_t x = fRowsArea.Width() / 2 + fRowsArea.left - fEmptyMessageView->Width() / 2;
	const int32_t y = fRowsArea.Height() / 2 + fRowsArea.top - fEmptyMessageView->Height() / 2;
	fEmptyMessageView->MoveTo(x, y);
}
