#include "vd_widgets/controls/vd_toolbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"

VD_ToolBar::VD_ToolBar(VD_PixelBuffer* normal, VD_PixelBuffer* pressed, VD_PixelBuffer* disabled,
    VD_PixelBuffer* hover, int32_t followFlags)
    : VD_BaseWidget(true, followFlags)
    , fNormalImage(normal)
    , fPressedImage(pressed)
    , fDisabledImage(disabled)
    , fHoverImage(hover)
{
	fEnabled.fill(true);
	const VD_Point size = PreferredSize();
	SetSize(size.x, size.y);
}

VD_ToolBar::VD_ToolBar(const VD_ToolBar& source)
    : VD_BaseWidget(source)
    , fNormalImage(source.fNormalImage)
    , fPressedImage(source.fPressedImage)
    , fDisabledImage(source.fDisabledImage)
    , fHoverImage(source.fHoverImage)
    , fRolloverTarget(source.fRolloverTarget)
    , fRolloverCode(source.fRolloverCode)
    , fActsOnPress(source.fActsOnPress)
    , fColumns(source.fColumns)
    , fRows(source.fRows)
    , fCellWidth(source.fCellWidth)
    , fCellHeight(source.fCellHeight)
    , fMessages(source.fMessages)
    , fToolTips(source.fToolTips)
    , fKinds(source.fKinds)
    , fChecked(source.fChecked)
    , fEnabled(source.fEnabled)
{
}

VD_ToolBar::~VD_ToolBar() = default;

const char* VD_ToolBar::ClassName() const
{
	return "VD_ToolBar";
}

bool VD_ToolBar::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ToolBar") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_ToolBar::Clone() const
{
	return std::make_unique<VD_ToolBar>(*this);
}

VD_Point VD_ToolBar::PreferredSize()
{
	if (fNormalImage == nullptr)
		return VD_Point(0, 0);
	return VD_Point(fNormalImage->width, fNormalImage->height);
}

// #pragma mark - Buttons

void VD_ToolBar::SetGrid(int32_t columns, int32_t rows)
{
	if (columns < 0 || rows < 0)
		columns = rows = 0;
	fColumns = columns;
	fRows = rows;
	fCellWidth = fCellHeight = 0;
	if (columns != 0 && rows != 0 && fNormalImage != nullptr) {
		fCellWidth = fNormalImage->width / columns;
		fCellHeight = fNormalImage->height / rows;
	}
}

int32_t VD_ToolBar::_Count() const
{
	const int64_t cells = int64_t(fColumns) * int64_t(fRows);
	return int32_t(std::min<int64_t>(cells, kMaxButtons));
}

int32_t VD_ToolBar::_Index(int32_t column, int32_t row) const
{
	if (column < 0 || row < 0)
		return -1;
	const int64_t index = int64_t(column) + int64_t(row) * int64_t(fColumns);
	return index < kMaxButtons ? int32_t(index) : -1;
}

void VD_ToolBar::SetButton(
    int32_t column, int32_t row, int32_t message, const char* toolTip, int32_t kind)
{
	const int32_t i = _Index(column, row);
	if (i < 0)
		return;
	fMessages[size_t(i)] = message;
	fToolTips[size_t(i)].Set(toolTip != nullptr ? toolTip : "");
	fKinds[size_t(i)] = kind;
}

void VD_ToolBar::SetButtonToolTip(int32_t column, int32_t row, const char* toolTip)
{
	const int32_t i = _Index(column, row);
	if (i >= 0)
		fToolTips[size_t(i)].Set(toolTip != nullptr ? toolTip : "");
}

void VD_ToolBar::SetRolloverTarget(VD_Handler* target)
{
	fRolloverTarget = target;
	fRolloverCode = kRolloverMessage;
}

void VD_ToolBar::CheckRadioButton(int32_t message)
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		if (fKinds[size_t(i)] == kRadioButton)
			fChecked[size_t(i)] = fMessages[size_t(i)] == message;
	}
	Redraw(true);
}

void VD_ToolBar::SetButtonChecked(int32_t message, bool checked)
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		if (fMessages[size_t(i)] == message && fChecked[size_t(i)] != checked) {
			fChecked[size_t(i)] = checked;
			Redraw(true);
		}
	}
}

void VD_ToolBar::SetButtonEnabled(int32_t message, bool enabled)
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		if (fMessages[size_t(i)] == message && fEnabled[size_t(i)] != enabled) {
			fEnabled[size_t(i)] = enabled;
			Redraw(true);
		}
	}
}

void VD_ToolBar::DisableAllButtons()
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++)
		fEnabled[size_t(i)] = false;
	Redraw(true);
}

bool VD_ToolBar::AnyCheckedAndEnabled() const
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		if (fChecked[size_t(i)] && fEnabled[size_t(i)])
			return true;
	}
	return false;
}

bool VD_ToolBar::SelectFirstEnabledRadio()
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		if (fKinds[size_t(i)] == kRadioButton && fEnabled[size_t(i)] && fMessages[size_t(i)] != 0) {
			for (int32_t k = 0; k < count; k++) {
				if (fKinds[size_t(k)] == kRadioButton)
					fChecked[size_t(k)] = k == i;
			}
			Redraw(true);
			SendMessage(fMessages[size_t(i)]);
			return true;
		}
	}
	return false;
}

int32_t VD_ToolBar::ButtonMessage(int32_t i) const
{
	return i >= 0 && i < kMaxButtons ? fMessages[size_t(i)] : 0;
}

bool VD_ToolBar::IsButtonChecked(int32_t i) const
{
	return i >= 0 && i < kMaxButtons && fChecked[size_t(i)];
}

bool VD_ToolBar::IsButtonEnabled(int32_t i) const
{
	return i >= 0 && i < kMaxButtons && fEnabled[size_t(i)];
}

const char* VD_ToolBar::ButtonToolTip(int32_t i) const
{
	return i >= 0 && i < kMaxButtons ? fToolTips[size_t(i)].Buffer() : "";
}

// #pragma mark - Geometry

VD_Rect VD_ToolBar::ButtonRect(int32_t i) const
{
	if (fColumns <= 0 || fRows <= 0 || i < 0)
		return VD_Rect(0, 0, -1, -1);
	const int32_t column = i % fColumns;
	const int32_t row = i / fColumns;
	VD_Rect cell(column * fCellWidth, row * fCellHeight, column * fCellWidth + fCellWidth - 1,
	    row * fCellHeight + fCellHeight - 1);
	const int32_t imageWidth = fNormalImage != nullptr ? fNormalImage->width : 0;
	const int32_t imageHeight = fNormalImage != nullptr ? fNormalImage->height : 0;
	// A width that did not divide evenly: cells overlap by one so the last one reaches the edge.
	if (fColumns > 1 && fColumns * fCellWidth < imageWidth)
		cell.right = std::min(cell.left + fCellWidth, imageWidth - 1);
	if (fRows > 1 && fRows * fCellHeight < imageHeight)
		cell.bottom = std::min(cell.top + fCellHeight, imageHeight - 1);
	return cell;
}

int32_t VD_ToolBar::ButtonAt(VD_Point point) const
{
	if (point.x < 0 || point.y < 0 || point.x > Width() - 1 || point.y > Height() - 1)
		return -1;
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		if (fMessages[size_t(i)] == 0)
			continue;
		const VD_Rect cell = ButtonRect(i);
		if (point.x >= cell.left && point.x <= cell.right && point.y >= cell.top
		    && point.y <= cell.bottom)
			return i;
	}
	return -1;
}

// #pragma mark - Mouse

void VD_ToolBar::_Act(int32_t i)
{
	const size_t at = size_t(i);
	if (fKinds[at] == kRadioButton)
		fChecked[at] = true;
	else if (fKinds[at] == kToggleButton)
		fChecked[at] = !fChecked[at];
	Redraw(true);
	if (fKinds[at] == kRadioButton)
		CheckRadioButton(fMessages[at]);
	SendMessage(fMessages[at]);
}

void VD_ToolBar::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseDown(point, button, modifiers, event);
	if (!IsEnabled())
		return;
	fPressedIndex = fTrackedIndex = ButtonAt(point);
	if (fPressedIndex < 0)
		return;
	const size_t at = size_t(fPressedIndex);
	if (!fEnabled[at] || (fKinds[at] == kRadioButton && fChecked[at])) {
		fPressedIndex = fTrackedIndex = -1;
		return;
	}
	if (fActsOnPress && fKinds[at] != kPushButton) {
		const int32_t i = fPressedIndex;
		fPressedIndex = fTrackedIndex = -1;
		_Act(i);
		return;
	}
	Redraw(true);
}

void VD_ToolBar::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (fPressedIndex >= 0) {
		VD_BaseWidget::MouseMoved(point, modifiers, event);
		const int32_t over = ButtonAt(point);
		if (over != fTrackedIndex) {
			fTrackedIndex = over;
			Redraw(true);
		}
		return;
	}
	VD_BaseWidget::MouseMoved(point, modifiers, event);
	const int32_t h = ButtonAt(point);
	if (FindLayer() == nullptr || GetWnd() == nullptr)
		return;
	if (fHoverImage != nullptr && h != fHoverIndex) {
		fHoverIndex = h;
		Redraw(true);
		if (fRolloverTarget != nullptr) {
			VD_Message message(fRolloverCode);
			if (h >= 0) {
				char text[16];
				snprintf(text, sizeof(text), "%d", fMessages[size_t(h)]);
				message.Set("rollover_msg", text);
			}
			fRolloverTarget->SendMessage(&message);
		}
	}
	if (h >= 0 && !fToolTips[size_t(h)].IsEmpty()) {
		SetToolTip(fToolTips[size_t(h)].Buffer());
		TrackToolTip(point);
	}
}

void VD_ToolBar::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_BaseWidget::MouseUp(point, button, modifiers, event);
	if (!IsEnabled() || fPressedIndex < 0)
		return;
	const int32_t released = ButtonAt(point);
	const int32_t pressed = fPressedIndex;
	fPressedIndex = fTrackedIndex = -1;
	if (released == pressed)
		_Act(pressed);
	else
		Redraw(true);
}

// #pragma mark - Drawing

void VD_ToolBar::_DrawCell(VD_Graphics* graphics, VD_PixelBuffer* image, const VD_Rect& cell)
{
	if (image == nullptr || image->data == nullptr || cell.left >= image->width
	    || cell.top >= image->height || cell.right < cell.left || cell.bottom < cell.top)
		return;
	VD_PixelBuffer part;
	if (image->SubBuffer(cell, part, true) != 0)
		return;
	VD_PixelBuffer hiPart;
	if (image->hiRes != nullptr && image->hiRes->data != nullptr) {
		const VD_Rect doubled(cell.left * 2, cell.top * 2, cell.right * 2 + 1, cell.bottom * 2 + 1);
		if (image->hiRes->SubBuffer(doubled, hiPart, true) == 0)
			part.hiRes = &hiPart;
	}
	graphics->CompositeImage(&part, float(cell.left), float(cell.top), false);
}

void VD_ToolBar::DrawContent(VD_Graphics* graphics)
{
	const int32_t count = _Count();
	for (int32_t i = 0; i < count; i++) {
		const size_t at = size_t(i);
		const VD_Rect cell = ButtonRect(i);
		const bool pressedLook = (i == fTrackedIndex && i == fPressedIndex)
		    || (fKinds[at] != kPushButton && fChecked[at]);
		VD_PixelBuffer* image;
		if (pressedLook)
			image = fEnabled[at] ? fPressedImage : fDisabledImage;
		else if (!fEnabled[at])
			image = fDisabledImage;
		else if (i == fHoverIndex && fHoverImage != nullptr)
			image = fHoverImage;
		else
			image = fNormalImage;
		_DrawCell(graphics, image, cell);
	}
}
