#include "mainlayer/ctrlview.h"

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"

CtrlView::CtrlView(int32_t width, int32_t height, int32_t followFlags, bool borderAtBottom,
    bool offersResetMenu)
    : VD_View(followFlags)
    , fBorderAtBottom(borderAtBottom)
    , fOffersResetMenu(offersResetMenu)
{
	SetSize(width, height);
}

CtrlView::~CtrlView() = default;

const char* CtrlView::ClassName() const
{
	return "CtrlView";
}

void CtrlView::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		const VD_Rect bounds = LocalBounds();
		graphics->SetColor(VD_ThemeColors::WindowBackground);
		graphics->FillRect(bounds);
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		const float y = float(fBorderAtBottom ? bounds.bottom : bounds.top);
		graphics->DrawHorizontalLine(float(bounds.left), float(bounds.right), y);
		graphics->EndDraw();
	}
	VD_View::Draw();
}

void CtrlView::Layout()
{
	for (int32_t i = 0; i < CountChildren(); i++)
		ChildAt(i)->Layout();
}
