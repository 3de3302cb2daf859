#include "panels/actions/actionview.h"

#include <algorithm>

#include "panels/actions/actionlist.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kActionViewTopLeft = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kActionViewAllSides = 15;
constexpr int32_t kActionViewButtonGap = 2;
constexpr int32_t kActionViewSortGap = 8;
constexpr int32_t kActionViewRowGap = 9;
constexpr int32_t kActionViewSearchLeft = 8;
constexpr int32_t kActionViewSearchWidth = 150;
constexpr int32_t kActionViewSortMessage = 5210;
constexpr int32_t kActionViewSearchMessage = 5211;
constexpr int32_t kActionViewFilterMessage = 5206;

struct ActionViewButtonRow {
	const char* image;
	const char* toolTip;
	int32_t message;
};

constexpr ActionViewButtonRow kActionViewButtons[ActionView::kButtonCount] = {
    {"action_new", "/Windows/Actions/NewAction=New Action", 5201},
    {"action_insert_ref", "/Windows/Actions/InsertReference=Insert Reference", 5202},
    {"action_insert_copy", "/Windows/Actions/InsertCopy=Insert Copy", 5203},
    {"action_del", "/Windows/Actions/DeleteAction=Delete Action", 5204},
    {"action_import", "/Windows/Actions/ImportAction=Import Action", 5216},
    {"action_export", "/Windows/Actions/ExportAction=Export Action", 5214},
};

constexpr const char* kActionViewTabs[] = {"/Windows/Actions/All=All",
    "/Windows/Actions/Regular=Regular", "/Windows/Actions/Morphs=Morphs",
    "/Windows/Actions/SmartBones=Smart Bones"};

} // namespace

ActionView::ActionView(int32_t width, int32_t height)
    : VD_View(kActionViewAllSides)
{
	SetSize(width, height);
	int32_t x = 0;
	int32_t rowBottom = 0;
	for (int32_t i = 0; i < kButtonCount; i++) {
		const ActionViewButtonRow& row = kActionViewButtons[i];
		auto* button = new VD_Button(GetResourceImage(row.image, true), Localize(row.toolTip),
		    false, row.message, kActionViewTopLeft);
		button->MoveTo(x, 0);
		AddChild(button);
		fButtons[i] = button;
		x = button->Frame().right + 1 + kActionViewButtonGap;
		rowBottom = std::max(rowBottom, button->Frame().bottom + 1);
	}
	fSortCheck = new VD_CheckBox(
	    Localize("/Windows/Actions/Sort=Sort"), kActionViewSortMessage, kActionViewTopLeft);
	const VD_Point sortSize = fSortCheck->PreferredSize();
	fSortCheck->SetSize(sortSize.x, sortSize.y);
	fSortCheck->MoveTo(fButtons[kExportButton]->Frame().right + 1 + kActionViewSortGap,
	    std::max(0, (rowBottom - sortSize.y) / 2));
	AddChild(fSortCheck);
	rowBottom = std::max(rowBottom, fSortCheck->Frame().bottom + 1);

	VD_TextControlSettings search;
	search.width = kActionViewSearchWidth;
	search.text = "";
	search.message = kActionViewSearchMessage;
	search.label = Localize("/Windows/Actions/Filter=Filter:");
	fSearchField = new VD_TextControl(search, kActionViewTopLeft);
	fSearchField->SetConstantMessages(true);
	fSearchField->MoveTo(kActionViewSearchLeft, rowBottom + kActionViewRowGap);
	AddChild(fSearchField);

	fFilterTabs = new VD_TabBar(kActionViewFilterMessage, kActionViewTopLeft, 0, 0, false);
	for (int32_t i = 0; i < int32_t(std::size(kActionViewTabs)); i++)
		fFilterTabs->AddTab(Localize(kActionViewTabs[i]), i + 1);
	const VD_Point tabSize = fFilterTabs->PreferredSize();
	fFilterTabs->SetSize(tabSize.x, tabSize.y);
	fFilterTabs->MoveTo(0, fSearchField->Frame().bottom + 1 + kActionViewRowGap);
	AddChild(fFilterTabs);
	fFilterTabs->SetActiveTab(0);

	fList = new ActionList(this, GetResourceImage("active_action", false), kActionViewAllSides);
	const int32_t listTop = fFilterTabs->Frame().bottom + 2;
	fList->MoveTo(0, listTop);
	fList->SetSize(width, std::max(1, height - listTop));
	AddChild(fList);
}

ActionView::~ActionView() = default;

VD_Button* ActionView::Button(int32_t index) const
{
	return index >= 0 && index < kButtonCount ? fButtons[index] : nullptr;
}

VD_Button* ActionView::ButtonFor(int32_t message) const
{
	for (int32_t i = 0; i < kButtonCount; i++) {
		if (kActionViewButtons[i].message == message)
			return fButtons[i];
	}
	return nullptr;
}

void ActionView::Draw()
{
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::TabBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_View::Draw();
}
