#include "export/animgifpopup.h"

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kAnimGIFFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kAnimGIFPopupWidth = 128;

struct AnimGIFColorsItem {
	const char* label;
	int32_t colors;
};

// In message order from -1000.
constexpr AnimGIFColorsItem kAnimGIFColorsItems[] = {
    {"/Popups/AnimGIFPopup/2Colors=2 Colors", 2},
    {"/Popups/AnimGIFPopup/4Colors=4 Colors", 4},
    {"/Popups/AnimGIFPopup/8Colors=8 Colors", 8},
    {"/Popups/AnimGIFPopup/16Colors=16 Colors", 16},
    {"/Popups/AnimGIFPopup/32Colors=32 Colors", 32},
    {"/Popups/AnimGIFPopup/64Colors=64 Colors", 64},
    {"/Popups/AnimGIFPopup/128Colors=128 Colors", 128},
    {"/Popups/AnimGIFPopup/256Colors=256 Colors", 256},
};

} // namespace

bool IsGIFColorsCode(int32_t code)
{
	return code >= AnimGIFPopup::kFirstColorsCode && code <= AnimGIFPopup::kLastColorsCode;
}

AnimGIFPopup::AnimGIFPopup(VD_Handler* owner)
    : VD_Dialog(Localize("/Popups/AnimGIFPopup/Title=Animated GIF Options"), nullptr)
    , fOwner(owner)
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kAnimGIFFollow);
	fColorsPopup = new VD_PopupMenu(kAnimGIFPopupWidth, true, kAnimGIFFollow);
	auto* menu = new VD_Menu("Num Colors");
	for (int32_t i = 0; i < int32_t(std::size(kAnimGIFColorsItems)); i++)
		menu->AddItem(Localize(kAnimGIFColorsItems[i].label), 0, kFirstColorsCode + i);
	fColorsPopup->SetMenu(menu);
	layout->AddChild(fColorsPopup, VD_View::ALIGN_LEFT, 0);
	fDithering = new VD_CheckBox(
	    Localize("/Popups/AnimGIFPopup/Dithering=Dithering"), 0, kAnimGIFFollow);
	layout->AddChild(fDithering, VD_View::ALIGN_LEFT, 0);
	fTransparency = new VD_CheckBox(
	    Localize("/Popups/AnimGIFPopup/Transparency=Transparency"), 0, kAnimGIFFollow);
	layout->AddChild(fTransparency, VD_View::ALIGN_LEFT, 0);
	fFrameDifferencing = new VD_CheckBox(
	    Localize("/Popups/AnimGIFPopup/FrameDifferencing=Frame differencing"), 0, kAnimGIFFollow);
	layout->AddChild(fFrameDifferencing, VD_View::ALIGN_LEFT, 0);
	AddView(layout);
}

AnimGIFPopup::~AnimGIFPopup() = default;

VD_Menu* AnimGIFPopup::ColorsMenu() const
{
	return fColorsPopup->Menu();
}

void AnimGIFPopup::HandleMessage(VD_Message* message)
{
	if (fOwner != nullptr) {
		fOwner->HandleMessage(message);
		return;
	}
	if (message != nullptr && message->fWhat == MSG_CANCEL && IsPopup()) {
		ClosePopup();
		return;
	}
	VD_Dialog::HandleMessage(message);
}

void AnimGIFPopup::UpdateValues(bool store)
{
	VD_Menu* menu = ColorsMenu();
	if (!store) {
		menu->UncheckAll();
		int32_t code = kLastColorsCode;
		for (int32_t i = 0; i < int32_t(std::size(kAnimGIFColorsItems)); i++) {
			if (kAnimGIFColorsItems[i].colors == numColors)
				code = kFirstColorsCode + i;
		}
		menu->SetChecked(code, true);
		fColorsPopup->Draw();
		fDithering->SetValue(dithering, true, true);
		fTransparency->SetValue(transparency, true, true);
		fFrameDifferencing->SetValue(frameDifferencing, true, true);
		return;
	}
	const int32_t code = menu->FirstCheckedMsg();
	numColors = 256;
	if (IsGIFColorsCode(code))
		numColors = kAnimGIFColorsItems[code - kFirstColorsCode].colors;
	dithering = fDithering->Value();
	transparency = fTransparency->Value();
	frameDifferencing = fFrameDifferencing->Value();
}
