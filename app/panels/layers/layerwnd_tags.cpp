// The Layers panel's tag pop-ups: setting the comments or the tags of the selected layers, and
// adding or removing tags, each opened at the middle of the current layer's row.
#include "panels/layers/layerwnd.h"

#include "lib_kovo/document/kovodoc.h"
#include "panels/layers/edittags.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/tables/vd_tableview.h"

void LayerWnd::_OpenTagsPopup(EditTagsPopup& popup)
{
	VD_Wnd* window = GetWnd();
	if (fDoc == nullptr || fTable == nullptr || window == nullptr)
		return;
	const int32_t row = fTable->VisibleIndexOfItem(fDoc->CurrentLayer());
	if (row < 0)
		return;
	VD_Rect rect = fTable->RowRect(row);
	const VD_Rect visible = fTable->RowsArea();
	if (rect.right >= rect.left && rect.bottom >= rect.top && !visible.Intersect(rect))
		rect = VD_Rect(0, 0, -1, -1);
	const VD_Point centre(
	    rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
	popup.SetDocument(fDoc);
	popup.DoPopup(window, fTable->ViewToWindow(centre), false);
}

void LayerWnd::ShowSetCommentsPopup()
{
	if (fDoc == nullptr)
		return;
	if (fCommentsPopup == nullptr)
		fCommentsPopup = std::make_unique<EditTagsPopup>(true);
	_OpenTagsPopup(*fCommentsPopup);
}

void LayerWnd::ShowSetTagsPopup()
{
	if (fDoc == nullptr)
		return;
	if (fTagsPopup == nullptr)
		fTagsPopup = std::make_unique<EditTagsPopup>(false);
	fTagsPopup->SetSetMode();
	_OpenTagsPopup(*fTagsPopup);
}

void LayerWnd::ShowTagsPopup(bool remove)
{
	if (fDoc == nullptr)
		return;
	if (fTagsPopup == nullptr)
		fTagsPopup = std::make_unique<EditTagsPopup>(false);
	fTagsPopup->SetRemoveMode(remove);
	_OpenTagsPopup(*fTagsPopup);
}
