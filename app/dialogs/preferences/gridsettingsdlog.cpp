#include "dialogs/preferences/gridsettingsdlog.h"

#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kGridDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kGridDlogButtonWidth = 64;

} // namespace

GridSettingsDlog::GridSettingsDlog(KovoDoc* document, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/GridSettingsDlog/Title=Grid Settings"), parent)
    , fDoc(document)
{
	SetWindowName("GridSettingsDlog");
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kGridDlogFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/GridSettingsDlog/GridStyle=Grid style")),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/GridSettingsDlog/GridSpacing=Grid spacing")),
	    VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	auto* menu = new VD_Menu("Grid Style");
	menu->AddItem(Localize("/Dialogs/GridSettingsDlog/Square=Square"), 0, kSquare);
	menu->AddItem(Localize("/Dialogs/GridSettingsDlog/Polar=Polar"), 0, kPolar);
	menu->AddItem(Localize("/Dialogs/GridSettingsDlog/Isometric=Isometric"), 0, kIsometric);
	fStyle = new VD_PopupMenu(128, true, kGridDlogFollow);
	fStyle->SetMenu(menu);
	layout->AddChild(fStyle, VD_View::ALIGN_LEFT, 0);
	fSpacing = new VD_TextControl(48, "", 0, FIELD_UFLOAT, kGridDlogFollow);
	fSpacing->SetWheelInc(1.0f);
	layout->AddChild(fSpacing, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->Pop();
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kGridDlogButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kGridDlogButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fSpacing);
	AddView(layout);
}

GridSettingsDlog::~GridSettingsDlog() = default;

void GridSettingsDlog::UpdateValues(bool store)
{
	KovoModelState& state = KovoModelState::Instance();
	if (!store) {
		fStyle->Menu()->UncheckAll();
		const int32_t style = fDoc != nullptr ? fDoc->fGridStyle : 0;
		fStyle->Menu()->SetChecked(kSquare + (style >= 0 && style <= 2 ? style : 0), true);
		fStyle->Redraw(true);
		fSpacing->SetValue(int32_t(state.gridSize), false, false);
		fSpacing->SelectAllAndFocus();
		return;
	}
	const int32_t checked = fStyle->Menu()->FirstCheckedMsg();
	if (fDoc != nullptr && checked >= kSquare && checked <= kIsometric)
		fDoc->fGridStyle = checked - kSquare;
	// Validation keeps the value within 1 to 1024; the fraction is dropped.
	const float spacing = fSpacing->FloatValue();
	state.gridSize = std::isfinite(spacing) ? static_cast<int32_t>(std::trunc(
	                     std::fmin(std::fmax(spacing, kMinimumSpacing), kMaximumSpacing)))
	                                        : 20;
	state.gridOn = true;
}

bool GridSettingsDlog::OnValidate()
{
	return Validate(fSpacing, kMinimumSpacing, kMaximumSpacing);
}
