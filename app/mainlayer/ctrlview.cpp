#include "mainlayer/ctrlview.h"

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/menus/vd_menu.h"

CtrlView::CtrlView(int32_t width, int32_t height, int32_t followFlags, bool borderAtBottom,
    bool offersResetMenu)
    : VD_View(followFlags)
    , fBorderAtBottom(borderAtBottom)
    , fOffersResetMenu(offersResetMenu)
{
	SetSize(width, height);
}

CtrlView::~CtrlView()
{
	if (fResetMenu != nullptr)
		fResetMenu->Close();
}

const char* CtrlView::ClassName() const
{
	return "CtrlView";
}

void CtrlView::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		const VD_Rect bounds = LocalBounds();
		graphics->FillGradientRect(
		    bounds, 0.0f, true, VD_ThemeColors::BoxGradient1, VD_ThemeColors::BoxGradient2);
		// The outline on the border row, a darker divider shade on the row inside it.
		const float edge = float(fBorderAtBottom ? bounds.bottom : bounds.top);
		const float inner = fBorderAtBottom ? edge - 1.0f : edge + 1.0f;
		graphics->SetColor(VD_ThemeColors::WidgetOutline);
		graphics->DrawHorizontalLine(float(bounds.left), float(bounds.right), edge);
		graphics->SetColor(VD_ThemeColors::WidgetShadow);
		graphics->DrawHorizontalLine(float(bounds.left), float(bounds.right), inner);
		graphics->EndDraw();
	}
	VD_View::Draw();
}

void CtrlView::Layout()
{
	for (int32_t i = 0; i < CountChildren(); i++)
		ChildAt(i)->Layout();
}

void CtrlView::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	// The first child is the Library button; the second, when the tool has an icon, the icon.
	if (fOffersResetMenu && CountChildren() > 2 && ChildAt(1)->Frame().Contains(point)) {
		if (fResetMenu == nullptr)
			fResetMenu = std::make_unique<VD_Menu>("Reset Tool");
		fResetMenu->RemoveAllItems();
		fResetMenu->AddItem(Localize("/Menus/ResetTool/ResetTool=Reset Tool"), 0, kResetToolCommand);
		fResetMenu->AddItem(
		    Localize("/Menus/ResetTool/ResetAllTools=Reset All Tools"), 0, kResetAllToolsCommand);
		fResetMenu->SetMessageTarget(FindLayer());
		if (VD_Wnd* window = GetWnd())
			fResetMenu->Popup(window, ViewToWindow(point), 0);
	}
	VD_View::MouseDown(point, button, modifiers, event);
}
