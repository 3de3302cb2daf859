#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Graphics;
class VD_Handler;
class VD_Message;
struct VD_PixelBuffer;

// A grid of image buttons cut out of one designer's picture (normal, pressed, disabled and
// optionally hovered versions of the whole grid). Each cell has a message number (0: no button),
// a tool-tip text and a kind: push, radio (one of the grid checked) or toggle. Buttons are
// numbered row by row; only the first kMaxButtons exist, whatever the grid.
class VD_ToolBar : public VD_BaseWidget {
public:
	static constexpr int32_t kMaxButtons = 128;
	static constexpr int32_t kRolloverMessage = 4401;
	static constexpr int32_t kNoRolloverMessage = -1000;
	static constexpr int32_t kPushButton = 0;
	static constexpr int32_t kRadioButton = 1;
	static constexpr int32_t kToggleButton = 2;

	// The images are not owned; the normal image gives the bar its size.
	VD_ToolBar(VD_PixelBuffer* normal, VD_PixelBuffer* pressed, VD_PixelBuffer* disabled,
	    VD_PixelBuffer* hover, int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);
	VD_ToolBar(const VD_ToolBar& source);
	~VD_ToolBar() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	VD_Point PreferredSize() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;

	// Negative counts make no grid.
	void SetGrid(int32_t columns, int32_t rows);
	// Refused (nothing changes) for a cell outside the first kMaxButtons.
	void SetButton(int32_t column, int32_t row, int32_t message, const char* toolTip, int32_t kind);
	void SetButtonToolTip(int32_t column, int32_t row, const char* toolTip);
	void SetActsOnPress(bool actsOnPress) { fActsOnPress = actsOnPress; }
	void SetRolloverTarget(VD_Handler* target);
	void CheckRadioButton(int32_t message);
	void SetButtonChecked(int32_t message, bool checked);
	void SetButtonEnabled(int32_t message, bool enabled);
	void DisableAllButtons();
	bool AnyCheckedAndEnabled() const;
	bool SelectFirstEnabledRadio();
	// The button whose cell holds the point (edges included), -1 when none.
	int32_t ButtonAt(VD_Point point) const;
	// The cell of button i in bar coordinates (inclusive).
	VD_Rect ButtonRect(int32_t i) const;

	int32_t Columns() const { return fColumns; }
	int32_t Rows() const { return fRows; }
	int32_t CellWidth() const { return fCellWidth; }
	int32_t CellHeight() const { return fCellHeight; }
	int32_t PressedIndex() const { return fPressedIndex; }
	int32_t TrackedIndex() const { return fTrackedIndex; }
	int32_t HoverIndex() const { return fHoverIndex; }
	int32_t RolloverCode() const { return fRolloverCode; }
	// Out of range: 0, false, empty.
	int32_t ButtonMessage(int32_t i) const;
	bool IsButtonChecked(int32_t i) const;
	bool IsButtonEnabled(int32_t i) const;
	const char* ButtonToolTip(int32_t i) const;

private:
	// Buttons of the grid that exist: min(columns x rows, kMaxButtons).
	int32_t _Count() const;
	// The cell index, -1 outside the first kMaxButtons or without a grid.
	int32_t _Index(int32_t column, int32_t row) const;
	void _Act(int32_t i);
	void _DrawCell(VD_Graphics* graphics, VD_PixelBuffer* image, const VD_Rect& cell);

	VD_PixelBuffer* fNormalImage;
	VD_PixelBuffer* fPressedImage;
	VD_PixelBuffer* fDisabledImage;
	VD_PixelBuffer* fHoverImage;
	VD_Handler* fRolloverTarget = nullptr;
	int32_t fRolloverCode = kNoRolloverMessage;
	bool fActsOnPress = false;
	int32_t fColumns = 0;
	int32_t fRows = 0;
	int32_t fCellWidth = 0;
	int32_t fCellHeight = 0;
	int32_t fPressedIndex = -1;
	int32_t fTrackedIndex = -1;
	int32_t fHoverIndex = -1;
	std::array<int32_t, kMaxButtons> fMessages {};
	std::array<VD_String, kMaxButtons> fToolTips;
	std::array<int32_t, kMaxButtons> fKinds {};
	std::array<bool, kMaxButtons> fChecked {};
	std::array<bool, kMaxButtons> fEnabled {};
};
