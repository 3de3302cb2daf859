#include "vd_guibase/views/vd_splitview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"

VD_Cursor* gVResizeCursor = nullptr;
VD_Cursor* gVResizeUpCursor = nullptr;
VD_Cursor* gVResizeDownCursor = nullptr;

namespace {

constexpr int32_t kFollowAll
    = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_BOTTOM;
// A drag step smaller than this (in percent) changes nothing.
constexpr float kNoMove = 1e-6f;

int32_t Trunc(float x)
{
	return int32_t(x);
}

} // namespace

VD_SplitView::VD_SplitView()
    : VD_View(kFollowAll)
{
}

VD_SplitView::VD_SplitView(const VD_SplitView& other)
    : VD_View(other)
    , fStyle(other.fStyle)
    , fPositions(other.fPositions)
    , fDividerRects(other.fDividerRects)
    , fThickness(other.fThickness)
    , fHalfThickness(other.fThickness / 2)
{
}

const char* VD_SplitView::ClassName() const
{
	return "VD_SplitView";
}

bool VD_SplitView::IsKindOf(const char* name) const
{
	return std::strcmp(name, "VD_SplitView") == 0 || VD_View::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_SplitView::Clone() const
{
	return std::make_unique<VD_SplitView>(*this);
}

void VD_SplitView::CopyFrom(const VD_SplitView& other)
{
	if (&other == this)
		return;
	fPositions.clear();
	fDividerRects.clear();
	Assign(other);
	fStyle = other.fStyle;
	fThickness = other.fThickness;
	fHalfThickness = fThickness / 2;
	fPositions = other.fPositions;
	fDividerRects = other.fDividerRects;
	fPendingMove = 0;
	fDragged = -1;
}

int32_t VD_SplitView::Nearest(float x)
{
	return x > 0 ? Trunc(x + 0.51f) : -Trunc(0.51f - x);
}

float VD_SplitView::_UnitsPerPercent() const
{
	// A view of no height still divides by something.
	return float(std::max(Height(), 1)) / 100.0f;
}

int32_t VD_SplitView::_MinHeight(int32_t pane)
{
	return ChildAt(pane)->MinimumSize().y;
}

int32_t VD_SplitView::_MaxHeight(int32_t pane)
{
	return ChildAt(pane)->MaximumSize().y;
}

void VD_SplitView::_EndTextEditing()
{
	if (EditingTextView == nullptr)
		return;
	VD_View* field = EditingTextView;
	EditingTextView = nullptr;
	field->SetFocus(false);
}

void VD_SplitView::AddChild(VD_View* child)
{
	VD_View::AddChild(child);
	ResetDividers();
}

void VD_SplitView::RemoveChild(VD_View* child)
{
	VD_View::RemoveChild(child);
	ResetDividers();
}

void VD_SplitView::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_View::Resized(oldSize, newSize);
	LayoutPanes();
}

void VD_SplitView::SetDividerPosition(float percent)
{
	fPositions.assign(1, percent);
	fDividerRects.assign(1, VD_Rect());
	ClampDividers();
	LayoutPanes();
}

const float* VD_SplitView::GetDividerPositions(int32_t& count) const
{
	count = int32_t(fPositions.size());
	return fPositions.data();
}

void VD_SplitView::UseWideDivider()
{
	if (fStyle == 1)
		return;
	fStyle = 1;
	fThickness = kWideThickness;
	fHalfThickness = kWideThickness / 2;
	LayoutPanes();
}

void VD_SplitView::ResetDividers()
{
	fPositions.clear();
	fDividerRects.clear();
	const int32_t panes = CountChildren();
	if (panes < 2)
		return;
	// A view not yet sized has no units per percent: the half thickness cannot be taken off
	// there, and the even split lines themselves are kept.
	const float correction = Height() > 0 ? float(fHalfThickness) / _UnitsPerPercent() : 0.0f;
	for (int32_t i = 0; i < panes - 1; i++)
		fPositions.push_back(float(i + 1) * 100.0f / float(panes) - correction);
	fDividerRects.assign(fPositions.size(), VD_Rect());
}

void VD_SplitView::ClampDividers()
{
	const int32_t n = CountDividers();
	if (CountChildren() != n + 1) {
		ResetDividers();
		return;
	}
	const float t = _UnitsPerPercent();
	const float thickness = float(fThickness) / t;
	float prev = 0;
	for (int32_t i = 0; i < n; i++) {
		float& p = fPositions[size_t(i)];
		p = std::max(p, float(i) * thickness);
		if (i >= 1) {
			const int32_t excess = Trunc((p - prev) * t) - _MaxHeight(i);
			if (excess > 0) {
				const float back = float(excess) / t;
				p -= back;
				if (_Dragging() && fPendingMove > 0 && i == fDragged) {
					for (int32_t j = i + 1; j < n; j++)
						fPositions[size_t(j)] -= back;
					fPendingMove -= back;
				}
			}
		}
		prev = p < prev ? prev + thickness : p;
	}
}

void VD_SplitView::LayoutPanes()
{
	const int32_t panes = CountChildren();
	if (panes == 0)
		return;
	_EndTextEditing();
	ClampDividers();

	const int32_t n = CountDividers();
	const int32_t h = Height();
	const int32_t W = Width() - 1;
	const int32_t T = fThickness;
	const float t = _UnitsPerPercent();
	std::vector<float>& P = fPositions;

	// m[i]: the highest top of divider i at which panes 0 .. i keep their minimum heights.
	std::vector<int32_t> m(size_t(n) + 1, 0);
	if (n > 0) {
		m[0] = _MinHeight(0);
		for (int32_t i = 1; i < n; i++)
			m[size_t(i)] = m[size_t(i - 1)] + T + _MinHeight(i);
	}
	std::vector<bool> collapsed(size_t(panes), false);

	// Dividers too high: collapse collapsible panes above, else push the divider down.
	for (int32_t i = 0; i < n; i++) {
		int32_t w = Nearest(P[size_t(i)] * t);
		if (w >= m[size_t(i)])
			continue;
		for (int32_t l = 0; l <= i && w < m[size_t(i)]; l++) {
			if (!ChildAt(l)->IsCollapsible() || collapsed[size_t(l)])
				continue;
			collapsed[size_t(l)] = true;
			if (l + 1 < n) {
				m[size_t(l + 1)] = l * T + _MinHeight(l + 1);
				for (int32_t q = l + 2; q < n; q++)
					m[size_t(q)] = m[size_t(q - 1)] + T + _MinHeight(q);
			}
			P[size_t(l)] = float(l * T) / t;
			m[size_t(l)] = Trunc(P[size_t(l)] * t);
			w = Nearest(P[size_t(i)] * t);
		}
		if (w < m[size_t(i)])
			P[size_t(i)] = float(m[size_t(i)]) / t;
		if (_Dragging() && fPendingMove > 0 && i == fDragged && collapsed[size_t(i)]) {
			for (int32_t j = i + 1; j < n; j++)
				P[size_t(j)] -= fPendingMove;
		}
	}

	// Panes too tall.
	if (n > 0) {
		float prev = P[0];
		for (int32_t i = 1; i < n; i++) {
			if (collapsed[size_t(i)])
				continue;
			const int32_t excess = Trunc((P[size_t(i)] - prev) * t) - _MaxHeight(i);
			if (excess > 0)
				P[size_t(i)] -= float(excess) / t;
			prev = P[size_t(i)];
		}
	}

	// Panes below a divider too short: the panes above give room, nearest first, each down to
	// its own minimum.
	float next = 100.0f;
	for (int32_t i = n - 1; i >= 0; i--) {
		const float begin = P[size_t(i)];
		const int32_t below = i + 1;
		if (!collapsed[size_t(below)] && !ChildAt(below)->IsCollapsible()) {
			const int32_t s = Trunc((next - P[size_t(i)]) * t) - T;
			int32_t d = _MinHeight(below) - s;
			for (int32_t k = i; k >= 0 && d >= 1; k--) {
				const int32_t height
				    = k == 0 ? Trunc(P[0] * t) : Trunc((P[size_t(k)] - P[size_t(k - 1)]) * t) - T;
				const int32_t give = std::min(d, std::max(height - _MinHeight(k), 0));
				if (give <= 0)
					continue;
				for (int32_t j = k; j <= i; j++)
					P[size_t(j)] -= float(give) / t;
				d -= give;
			}
		}
		next = begin;
	}

	// Room for the dividers below.
	for (int32_t i = 0; i < n; i++)
		P[size_t(i)] = std::min(P[size_t(i)], 100.0f - float((n - i) * T) / t);

	// Last panes: a pane below that does not fit is collapsed, its divider sent down.
	for (int32_t i = n - 1; i >= 0; i--) {
		const int32_t a = (h - 1) - (n - i) * T;
		const int32_t w = Nearest(P[size_t(i)] * t);
		if (a + 1 - w < _MinHeight(i + 1) || collapsed[size_t(i + 1)]) {
			collapsed[size_t(i + 1)] = true;
			P[size_t(i)] = float(a + 1) / t;
		}
	}

	fDividerRects.resize(size_t(n));
	for (int32_t i = 0; i < n; i++) {
		const int32_t w = Nearest(P[size_t(i)] * t);
		fDividerRects[size_t(i)] = VD_Rect(0, w, W, w + T - 1);
	}

	VD_Rect upper(0, 0, 0, 0);
	for (int32_t j = 0; j < panes; j++) {
		const VD_Rect lower = j < n ? fDividerRects[size_t(j)] : VD_Rect(0, h - 1, W, h - 1 + T);
		VD_View* pane = ChildAt(j);
		const int32_t height = lower.top - upper.bottom;
		if (lower.top < 1 || height < _MinHeight(j)) {
			pane->frame.MoveTo(kHiddenPosition, kHiddenPosition);
			pane->FrameChanged();
		} else {
			pane->frame.MoveTo(0, j == 0 ? 0 : upper.bottom);
			pane->FrameChanged();
			pane->SetSize(W + 1, height);
		}
		upper = lower;
	}

	if (VD_Layer* shown = FindLayer()) {
		shown->DrawViews();
		shown->UpdateScreen(shown->LocalBounds());
	}
}

void VD_SplitView::DragLimits(int32_t divider)
{
	const int32_t n = CountDividers();
	const int32_t panes = CountChildren();
	const int32_t T = fThickness;
	int32_t lower = divider * T;
	for (int32_t j = 0; j <= divider; j++) {
		if (!ChildAt(j)->IsCollapsible())
			lower += _MinHeight(j);
	}
	int32_t upper = (Height() - 1) - (n - divider) * T;
	for (int32_t j = divider + 1; j < panes; j++) {
		if (!ChildAt(j)->IsCollapsible())
			upper -= _MinHeight(j);
	}
	const VD_Rect rect = fDividerRects[size_t(divider)];
	fLowerFlag = AllPanesHidden(0, divider);
	if (fLowerFlag)
		lower = rect.top;
	fUpperFlag = AllPanesHidden(divider + 1, panes - 1);
	if (fUpperFlag)
		upper = rect.bottom;
	fLowerLimit = lower;
	fUpperLimit = upper;
}

bool VD_SplitView::AllPanesHidden(int32_t first, int32_t last)
{
	const VD_Rect bounds(0, 0, Width() - 1, Height() - 1);
	for (int32_t j = first; j <= last; j++) {
		VD_View* pane = ChildAt(j);
		const bool showing = pane->IsCollapsible() ? pane->Frame().Intersects(bounds)
		                                           : pane->Height() >= _MinHeight(j);
		if (showing)
			return false;
	}
	return true;
}

void VD_SplitView::SetDividerCursor(VD_Point pointer)
{
	VD_Wnd* window = GetWnd();
	if (window == nullptr)
		return;
	const int32_t y = pointer.y;
	const int32_t low = fLowerFlag ? y : fLowerLimit;
	const int32_t high = fUpperFlag ? y : fUpperLimit;
	VD_Cursor* chosen = nullptr;
	if (low < y && y < high)
		chosen = gVResizeCursor;
	else if (low < y && y >= high)
		chosen = gVResizeUpCursor;
	else if (y <= low && y < high)
		chosen = gVResizeDownCursor;
	window->cursor = chosen;
}

void VD_SplitView::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	fDragged = -1;
	if (button != 1)
		return;
	for (int32_t k = 0; k < CountDividers(); k++) {
		if (fDividerRects[size_t(k)].Contains(point)) {
			fDragged = k;
			break;
		}
	}
	if (fDragged < 0)
		return;
	_EndTextEditing();
	DragLimits(fDragged);
	SetDividerCursor(point);
	VD_View::MouseDown(point, button, modifiers, event);
}

void VD_SplitView::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	if (!_Dragging()) {
		int32_t over = -1;
		for (int32_t k = 0; k < CountDividers() && over < 0; k++) {
			if (fDividerRects[size_t(k)].Contains(point))
				over = k;
		}
		if (over >= 0) {
			DragLimits(over);
			SetDividerCursor(point);
		} else {
			SetCursor(nullptr);
		}
		VD_View::MouseMoved(point, modifiers, event);
		return;
	}

	const int32_t k = fDragged;
	const int32_t n = CountDividers();
	if (k >= n)
		return;
	DragLimits(k);
	SetDividerCursor(point);
	const int32_t target = point.y < fLowerLimit ? fLowerLimit : std::min(point.y, fUpperLimit);
	const float t = _UnitsPerPercent();
	std::vector<float>& P = fPositions;
	const float goal = float(target) / t;
	if (std::fabs(P[size_t(k)] - goal) < kNoMove)
		return;
	const float change = goal - P[size_t(k)];
	fPendingMove = std::max(change, 0.0f);
	for (int32_t j = k; j < n; j++)
		P[size_t(j)] += change;
	if (change < 0) {
		const float thickness = float(fThickness) / t;
		for (int32_t j = k; j <= n - 2; j++) {
			if (P[size_t(j + 1)] <= P[size_t(j)] + thickness) {
				for (int32_t l = j + 1; l < n; l++)
					P[size_t(l)] = P[size_t(l - 1)] + thickness + float(_MinHeight(j + 1)) / t;
			}
		}
		for (int32_t j = k - 1; j >= 0; j--) {
			if (Trunc((P[size_t(j + 1)] - P[size_t(j)]) * t) - fThickness < _MinHeight(j + 1))
				P[size_t(j)] += change;
		}
	}
	LayoutPanes();
	fPendingMove = 0;
}

void VD_SplitView::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (_Dragging()) {
		fDragged = -1;
		SetCursor(nullptr);
	}
	VD_View::MouseUp(point, button, modifiers, event);
}

void VD_SplitView::Draw()
{
	VD_View::Draw();
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr)
		return;
	const int32_t W = Width() - 1;
	auto row = [graphics, W](int32_t y, const rgb_color& color) {
		graphics->SetColor(color);
		graphics->DrawLine(0, float(y), float(W), float(y));
	};
	for (const VD_Rect& rect : fDividerRects) {
		const int32_t r = rect.top;
		if (fStyle == 1) {
			row(r, VD_ThemeColors::WidgetOutline);
			row(r + 1, VD_ThemeColors::WidgetHighlight);
			row(r + 2, VD_ThemeColors::WidgetFill);
			row(r + 3, VD_ThemeColors::WidgetShadow);
			row(r + 4, VD_ThemeColors::WidgetOutline);
		} else {
			row(r, VD_ThemeColors::WidgetOutline);
			row(r + 1, VD_ThemeColors::WidgetShadow);
		}
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->DrawLine(0, float(r), 0, float(rect.bottom));
		graphics->DrawLine(float(W), float(r), float(W), float(rect.bottom));
	}
	graphics->EndDraw();
}
