#include "vd_widgets/scrolling/vd_scrollingview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kParked = 10000;
constexpr int32_t kKeyLeft = -10;
constexpr int32_t kKeyUp = -11;
constexpr int32_t kKeyRight = -12;
constexpr int32_t kKeyDown = -13;
constexpr int32_t kFollowAll = 15;
constexpr int32_t kHorizontalBarFollow = 13;
constexpr int32_t kVerticalBarFollow = 14;
constexpr float kNoDistance = 1e-6f;

} // namespace

int32_t VD_ScrollingView::Margin()
{
	return 3 * std::max(GetLargeWidgetRadius(), 6) / 4;
}

VD_ScrollingView::VD_ScrollingView(
    int32_t width, int32_t height, int32_t followFlags, int32_t barKind)
    : VD_BaseWidget(false, followFlags)
    , fBackgroundColor(VD_ThemeColors::WindowBackground)
{
	const bool horizontal = barKind == kHorizontalBar || barKind == kBothBars;
	const bool vertical = barKind == kVerticalBar || barKind == kBothBars;
	const int32_t m = Margin();
	const int32_t f = GetScrollBarThickness();
	const int32_t w = Width();
	const int32_t h = Height();

	fContentView = new VD_View(kFollowAll);
	fContentView->SetSize(w - 2 * m - (vertical ? f : 0), h - 2 * m - (horizontal ? f : 0));
	fContentView->MoveTo(m, m);
	AddChild(fContentView);

	// Each bar is one pixel longer than the room it covers.
	if (horizontal) {
		const int32_t length = (barKind == kBothBars ? w - f : w) + 1;
		fHorizontalBar
		    = new VD_ScrollBar(length, false, kHorizontalScrollMessage, kHorizontalBarFollow);
		AddChild(fHorizontalBar);
		fHorizontalBar->MoveTo(0, h - f);
	}
	if (vertical) {
		const int32_t length = (barKind == kBothBars ? h - f : h) + 1;
		fVerticalBar = new VD_ScrollBar(length, true, kVerticalScrollMessage, kVerticalBarFollow);
		AddChild(fVerticalBar);
		fVerticalBar->MoveTo(w - f, 0);
	}
	UpdateScrollBars();
	SetSize(width, height);
}

VD_ScrollingView::VD_ScrollingView(const VD_ScrollingView& source)
    : VD_BaseWidget(source)
    , fBackgroundColor(source.fBackgroundColor)
    , fDirectDrawing(source.fDirectDrawing)
    , fAcceptsFocus(source.fAcceptsFocus)
    , fFramed(source.fFramed)
    , fAutoHide(source.fAutoHide)
    , fHorizontalPosition(source.fHorizontalPosition)
    , fVerticalPosition(source.fVerticalPosition)
{
	if (CountChildren() > 0) {
		fContentView = ChildAt(0);
		if (source.fDocumentView != nullptr && fContentView->CountChildren() > 0)
			fDocumentView = fContentView->ChildAt(0);
	}
	for (int32_t i = 0; i < CountChildren(); i++) {
		VD_View* child = ChildAt(i);
		if (!child->IsKindOf("VD_ScrollBar"))
			continue;
		auto* bar = static_cast<VD_ScrollBar*>(child);
		if (bar->IsVertical())
			fVerticalBar = bar;
		else
			fHorizontalBar = bar;
	}
}

VD_ScrollingView::~VD_ScrollingView() = default;

const char* VD_ScrollingView::ClassName() const
{
	return "VD_ScrollingView";
}

bool VD_ScrollingView::IsKindOf(const char* name) const
{
	if (name != nullptr && strcmp(name, "VD_ScrollingView") == 0)
		return true;
	return VD_BaseWidget::IsKindOf(name);
}

std::unique_ptr<VD_View> VD_ScrollingView::Clone() const
{
	return std::make_unique<VD_ScrollingView>(*this);
}

bool VD_ScrollingView::AcceptsFocus()
{
	return fAcceptsFocus;
}

// #pragma mark - Document

void VD_ScrollingView::SetDocumentView(VD_View* view, bool directDrawing)
{
	fDirectDrawing = directDrawing;
	fDocumentView = view;
	if (view != nullptr)
		fContentView->AddChild(view);
}

void VD_ScrollingView::RemoveDocumentView()
{
	if (fDocumentView == nullptr)
		return;
	fContentView->RemoveChild(fDocumentView);
	fDocumentView = nullptr;
}

void VD_ScrollingView::SetAutoHideScrollBars()
{
	fAutoHide = true;
	UpdateScrollBars();
}

VD_Rect VD_ScrollingView::ContentFrame() const
{
	return fContentView->Frame();
}

VD_Rect VD_ScrollingView::ContentBounds() const
{
	return fContentView->LocalBounds();
}

bool VD_ScrollingView::_HorizontalShown() const
{
	return fHorizontalBar != nullptr && (!fAutoHide || fHorizontalBar->IsEnabled());
}

void VD_ScrollingView::UpdateScrollBars()
{
	if (fDocumentView == nullptr) {
		if (fHorizontalBar != nullptr)
			fHorizontalBar->Enable(false);
		if (fVerticalBar != nullptr)
			fVerticalBar->Enable(false);
		return;
	}
	const int32_t m = Margin();
	const int32_t f = GetScrollBarThickness();
	const int32_t w = Width();
	const int32_t h = Height();
	const int32_t visibleWidth = w - 2 * m;
	const int32_t visibleHeight = h - 2 * m;
	VD_Point position = fDocumentView->Origin();

	if (fHorizontalBar != nullptr) {
		const int32_t excess = fDocumentView->Width() - visibleWidth;
		if (excess > 0) {
			fHorizontalBar->Enable(true);
			fHorizontalBar->SetRange(0, excess, true);
			fHorizontalBar->SetSteps(kLineStep, visibleWidth - kLineStep);
			position.x = std::clamp(position.x, -excess, 0);
		} else {
			// An empty range: keys and SetScrollPosition must not move a document that fits.
			fHorizontalBar->Enable(false);
			fHorizontalBar->SetRange(0, 0, false);
			fHorizontalBar->SetValue(0, true, false);
			position.x = 0;
		}
		if (fAutoHide && !fHorizontalBar->IsEnabled())
			fHorizontalBar->MoveTo(kParked, kParked);
		else
			fHorizontalBar->MoveTo(0, h - f);
	}

	if (fVerticalBar != nullptr) {
		int32_t excess = fDocumentView->Height() - visibleHeight;
		if (_HorizontalShown())
			excess += f;
		if (excess > 0) {
			fVerticalBar->Enable(true);
			fVerticalBar->SetRange(0, excess, true);
			fVerticalBar->SetSteps(kLineStep, visibleHeight - kLineStep);
			position.y = std::clamp(position.y, -excess, 0);
		} else {
			// An empty range: keys and SetScrollPosition must not move a document that fits.
			fVerticalBar->Enable(false);
			fVerticalBar->SetRange(0, 0, false);
			fVerticalBar->SetValue(0, true, false);
			position.y = 0;
		}
		// With both bars the vertical one covers the document's last f columns: the
		// horizontal range reaches them. A disabled bar has no range to extend.
		if (fHorizontalBar != nullptr && _HorizontalShown() && fHorizontalBar->IsEnabled()) {
			int32_t minimum = 0;
			int32_t maximum = 0;
			fHorizontalBar->GetRange(minimum, maximum);
			fHorizontalBar->SetRange(minimum, maximum + f, true);
		}
		if (fAutoHide && !fVerticalBar->IsEnabled())
			fVerticalBar->MoveTo(kParked, kParked);
		else
			fVerticalBar->MoveTo(w - f, 0);
	}

	fContentView->SetSize(visibleWidth - (fVerticalBar != nullptr ? f : 0),
	    visibleHeight - (fHorizontalBar != nullptr ? f : 0));
	fDocumentView->SetSize(fDocumentView->Width(), fDocumentView->Height());
	fDocumentView->MoveTo(position.x, position.y);
	fDocumentView->Draw();
	UpdateScreen();
}

void VD_ScrollingView::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_BaseWidget::Resized(oldSize, newSize);
	UpdateScrollBars();
}

void VD_ScrollingView::Layout()
{
	if (fDocumentView != nullptr)
		fDocumentView->Layout();
	UpdateScrollBars();
}

// #pragma mark - Scrolling

void VD_ScrollingView::SetScrollPosition(int32_t x, int32_t y)
{
	if (fHorizontalBar != nullptr) {
		fHorizontalBar->SetValue(x, true, true);
		SendMessage(kHorizontalScrollMessage);
	}
	if (fVerticalBar != nullptr) {
		fVerticalBar->SetValue(y, true, true);
		SendMessage(kVerticalScrollMessage);
	}
}

VD_Point VD_ScrollingView::GetScrollPosition() const
{
	return VD_Point(fHorizontalBar != nullptr ? fHorizontalBar->GetValue() : 0,
	    fVerticalBar != nullptr ? fVerticalBar->GetValue() : 0);
}

void VD_ScrollingView::ScrollToTop()
{
	if (fVerticalBar == nullptr)
		return;
	fVerticalBar->SetValue(0, true, true);
	SendMessage(kVerticalScrollMessage);
}

void VD_ScrollingView::_EndTextEditing()
{
	VD_View* field = FocusedTextControl();
	if (field != nullptr && field->IsDescendantOf(this))
		field->SetFocus(false);
}

void VD_ScrollingView::_Scroll(VD_ScrollBar* bar, int32_t value)
{
	bar->SetValue(value, true, true);
	SendMessage(bar == fVerticalBar ? kVerticalScrollMessage : kHorizontalScrollMessage);
}

void VD_ScrollingView::HandleMessage(VD_Message* message)
{
	if (message == nullptr
	    || (message->fWhat != kHorizontalScrollMessage
	        && message->fWhat != kVerticalScrollMessage)) {
		VD_BaseWidget::HandleMessage(message);
		return;
	}
	_EndTextEditing();
	if (message->fWhat == kHorizontalScrollMessage)
		fHorizontalPosition = fHorizontalBar != nullptr ? fHorizontalBar->GetValue() : 0;
	else
		fVerticalPosition = fVerticalBar != nullptr ? fVerticalBar->GetValue() : 0;
	if (fDocumentView == nullptr)
		return;
	fDocumentView->MoveTo(-fHorizontalPosition, -fVerticalPosition);
	if (VD_Graphics* graphics = fContentView->GetGraphics()) {
		graphics->Clear(fBackgroundColor);
		graphics->EndDraw();
	}
	fContentView->Draw();
	fContentView->UpdateScreen();
}

void VD_ScrollingView::KeyDown(int32_t key, int32_t, int32_t)
{
	switch (key) {
	case kKeyDown:
	case kKeyUp:
		if (fVerticalBar != nullptr)
			_Scroll(fVerticalBar,
			    fVerticalBar->GetValue() + (key == kKeyDown ? kLineStep : -kLineStep));
		break;
	case kKeyRight:
	case kKeyLeft:
		if (fHorizontalBar != nullptr) {
			_Scroll(fHorizontalBar,
			    fHorizontalBar->GetValue() + (key == kKeyRight ? kLineStep : -kLineStep));
		}
		break;
	default:
		// Other keys stop here: the view is the focus and answers for them.
		break;
	}
}

void VD_ScrollingView::MouseWheel(float distance, VD_Point, int32_t, VD_Message* event)
{
	_EndTextEditing();
	const bool verticalUsable = fVerticalBar != nullptr && fVerticalBar->IsEnabled();
	if (verticalUsable)
		_Scroll(fVerticalBar, fVerticalBar->GetValue() + (distance > 0 ? -kLineStep : kLineStep));
	if (fHorizontalBar == nullptr || !fHorizontalBar->IsEnabled() || event == nullptr)
		return;
	float sideways = 0.0f;
	(void)event->FindFloat("wheelHorizontalDistance", sideways);
	if (std::fabs(sideways) < kNoDistance && !verticalUsable)
		sideways = distance;
	if (std::fabs(sideways) > kNoDistance) {
		_Scroll(
		    fHorizontalBar, fHorizontalBar->GetValue() + (sideways > 0 ? -kLineStep : kLineStep));
	}
}

// #pragma mark - Drawing

void VD_ScrollingView::_DrawFace(VD_Graphics* graphics)
{
	const float radius = float(GetLargeWidgetRadius());
	VD_Rect face = LocalBounds();
	face.left += 2;
	face.right -= 2;
	graphics->SetSmoothing(true);
	graphics->SetColor(fBackgroundColor);
	graphics->FillRoundRect(face, radius);
	if (fFramed) {
		graphics->SetColor(VD_ThemeColors::WidgetShadow);
		graphics->FrameRoundRect(face, radius);
		if (IsEnabled()) {
			VD_Rect outline = face;
			outline.left -= 1;
			outline.right += 1;
			outline.top += 1;
			outline.bottom -= 1;
			graphics->SetColor(VD_ThemeColors::WidgetOutline);
			graphics->FrameRoundRect(outline, radius);
		}
	}
	graphics->SetSmoothing(false);
}

void VD_ScrollingView::DrawContent(VD_Graphics* graphics)
{
	_DrawFace(graphics);
	// In a full draw the children follow by themselves; drawing them here too would let the
	// bars take their own faces for the background they keep.
	if (fDrawingAll)
		return;
	graphics->EndDraw();
	fContentView->Draw();
	if (fHorizontalBar != nullptr)
		fHorizontalBar->Redraw(false);
	if (fVerticalBar != nullptr)
		fVerticalBar->Redraw(false);
}

void VD_ScrollingView::Draw()
{
	fDrawingAll = true;
	if (!fDirectDrawing) {
		VD_BaseWidget::Draw();
	} else if (VD_Graphics* graphics = GetGraphics()) {
		_DrawFace(graphics);
		graphics->EndDraw();
		VD_View::Draw();
	}
	fDrawingAll = false;
}
