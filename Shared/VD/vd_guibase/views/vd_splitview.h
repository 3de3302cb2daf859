#pragma once

#include <cstdint>
#include <vector>

#include "vd_guibase/views/vd_view.h"

class VD_Cursor;

// Shows its children as panes stacked from top to bottom, separated by horizontal dividers the
// user drags. Each divider's top edge is kept as a percentage of the view's height, so the panes
// keep their proportions when the view is resized; every layout enforces the panes' minimum and
// maximum heights, collapses collapsible panes when room runs short and hides panes that do not
// fit (moved to (10000, 10000)). The last pane ends one row above the view's bottom.
class VD_SplitView : public VD_View {
public:
	static constexpr int32_t kNormalThickness = 2;
	static constexpr int32_t kWideThickness = 5;
	// Where hidden panes are moved.
	static constexpr int32_t kHiddenPosition = 10000;

	VD_SplitView();
	VD_SplitView(const VD_SplitView& other);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	std::unique_ptr<VD_View> Clone() const override;
	void AddChild(VD_View* child) override;
	void RemoveChild(VD_View* child) override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void Draw() override;
	virtual void CopyFrom(const VD_SplitView& other);

	// Exactly one divider at the percentage (the even split unless there are two panes).
	void SetDividerPosition(float percent);
	// The positions in percent, count set to their number.
	const float* GetDividerPositions(int32_t& count) const;
	int32_t CountDividers() const { return int32_t(fPositions.size()); }
	// No range check.
	VD_Rect DividerRect(int32_t index) const { return fDividerRects[size_t(index)]; }
	void UseWideDivider();
	int32_t DividerThickness() const { return fThickness; }
	int32_t DraggedDivider() const { return fDragged; }
	int32_t LowerDragLimit() const { return fLowerLimit; }
	int32_t UpperDragLimit() const { return fUpperLimit; }

	void LayoutPanes();
	// The even split: each divider centred on an even split line.
	void ResetDividers();
	void ClampDividers();
	void DragLimits(int32_t divider);
	// No pane of first .. last is showing.
	bool AllPanesHidden(int32_t first, int32_t last);
	void SetDividerCursor(VD_Point pointer);
	// Rounds with 0.51 rather than 0.5: trunc(x + 0.51) above 0, else -trunc(0.51 - x).
	static int32_t Nearest(float x);

private:
	float _UnitsPerPercent() const;
	int32_t _MinHeight(int32_t pane);
	int32_t _MaxHeight(int32_t pane);
	bool _Dragging() const { return fDragged >= 0; }
	static void _EndTextEditing();

	int32_t fStyle = 0;
	std::vector<float> fPositions;
	std::vector<VD_Rect> fDividerRects;
	int32_t fThickness = kNormalThickness;
	int32_t fHalfThickness = kNormalThickness / 2;
	int32_t fDragged = -1;
	float fPendingMove = 0;
	int32_t fLowerLimit = 0;
	int32_t fUpperLimit = 0;
	// The limit is the divider's own edge: every pane on that side is hidden.
	bool fLowerFlag = false;
	bool fUpperFlag = false;
};

// The vertical resize cursors the application makes at start ("curs_vresize", "curs_vresize_up",
// "curs_vresize_down"); not owned, null until set.
extern VD_Cursor* gVResizeCursor;
extern VD_Cursor* gVResizeUpCursor;
extern VD_Cursor* gVResizeDownCursor;
