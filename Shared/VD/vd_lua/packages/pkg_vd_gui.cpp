#include "vd_lua/packages/pkg_vd_gui.h"

#include <lua.hpp>

#include <cmath>
#include <string>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_guibase/views/vd_viewhooks.h"
#include "vd_lua/gui/vd_simpledialog.h"
#include "vd_lua/packages/pkg_vd.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/lists/vd_imagetextlist.h"
#include "vd_widgets/lists/vd_textlist.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupdialog.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_basewidget.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_LUA_TYPE(VD_View, "VD_View");
VD_LUA_TYPE(VD_LayoutView, "VD_LayoutView");
VD_LUA_TYPE(VD_BaseWidget, "VD_BaseWidget");
VD_LUA_TYPE(VD_Button, "VD_Button");
VD_LUA_TYPE(VD_ShortButton, "VD_ShortButton");
VD_LUA_TYPE(VD_CheckBox, "VD_CheckBox");
VD_LUA_TYPE(VD_RadioButton, "VD_RadioButton");
VD_LUA_TYPE(VD_StaticText, "VD_StaticText");
VD_LUA_TYPE(VD_DynamicText, "VD_DynamicText");
VD_LUA_TYPE(VD_Divider, "VD_Divider");
VD_LUA_TYPE(VD_TextControl, "VD_TextControl");
VD_LUA_TYPE(VD_Menu, "VD_Menu");
VD_LUA_TYPE(VD_PopupMenu, "VD_PopupMenu");
VD_LUA_TYPE(VD_ColorSwatch, "VD_ColorSwatch");
VD_LUA_TYPE(VD_Slider, "VD_Slider");
VD_LUA_TYPE(VD_AngleWidget, "VD_AngleWidget");
VD_LUA_TYPE(VD_TextList, "VD_TextList");
VD_LUA_TYPE(VD_ImageTextList, "VD_ImageTextList");
VD_LUA_TYPE(VD_PopupDialog, "VD_PopupDialog");
VD_LUA_TYPE(VD_ScrollBar, "VD_ScrollBar");
VD_LUA_TYPE(VD_Dialog, "VD_Dialog");
VD_LUA_TYPE(VD_SimpleDialog, "VD_SimpleDialog");
VD_LUA_TYPE(VD_Graphics, "VD_Graphics");
VD_LUA_TYPE(VD_Graphics_OpenGL_Fixed, "VD_Graphics_OpenGL_Fixed");
// Opaque: no script class; scripts pass on the images other packages give them.
VD_LUA_TYPE(VD_PixelBuffer, "VD_PixelBuffer");

namespace {

using namespace vdlua;

constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
// What a script gets for the trailing arguments it leaves out.
constexpr int32_t kNoIndent = 0;
constexpr int32_t kAlignStart = 0; // left in a row, top in a column
constexpr int32_t kOwnSpacing = -1; // a negative spacing: the layout view's own
constexpr bool kIgnoredFlag = false; // taken for the script's sake and not used
constexpr bool kRedraw = true;
constexpr bool kNotExtended = false;
constexpr bool kNotify = true;
constexpr bool kShowsChecked = true;
// The reply code of the script file choosers.
constexpr int32_t kChooserReply = -1000;

// Picks up the "path" of the chooser's reply.
class ChooserReply : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kChooserReply)
			fPath = message->GetString("path").Buffer();
	}
	std::string fPath;
};

// The script host's parent window: the application's main window once it exists.
VD_Wnd* ParentWindow()
{
	return frameworkMainWindow;
}

std::string OpenFileScript(const char* title, const char* description, const char* pattern,
    const char* folder)
{
	ChooserReply reply;
	if (!OpenFile(ParentWindow(), title, &reply, kChooserReply, description, pattern, folder, false))
		return std::string();
	return reply.fPath;
}

std::string SaveFileScript(const char* title, const char* defaultPath, const char* folder)
{
	ChooserReply reply;
	SaveFile(ParentWindow(), title, &reply, kChooserReply, defaultPath, folder);
	return reply.fPath;
}

std::string SelectFolderScript(const char* title)
{
	ChooserReply reply;
	if (!SelectFolder(ParentWindow(), title, &reply, kChooserReply))
		return std::string();
	return reply.fPath;
}

int PushText(lua_State* L, const std::string& text)
{
	lua_pushlstring(L, text.data(), text.size());
	return 1;
}

int LuaOpenFile(lua_State* L)
{
	const std::string path = OpenFileScript(
	    ToString(L, 1), ToString(L, 2), ToString(L, 3), ToString(L, 4));
	return PushText(L, path);
}

int LuaSaveFile(lua_State* L)
{
	return PushText(L, SaveFileScript(ToString(L, 1), ToString(L, 2), ToString(L, 3)));
}

int LuaSelectFolder(lua_State* L)
{
	return PushText(L, SelectFolderScript(ToString(L, 1)));
}

// SimpleDialog(title, scriptTable): a new dialog (not owned by the script; `delete` frees it)
// whose hooks are the table's functions, owned by the window that has the keyboard focus.
int LuaSimpleDialog(lua_State* L)
{
	VD_Wnd* owner = GetFocusWindow();
	auto* dialog = new VD_SimpleDialog(ToString(L, 1), owner != nullptr ? owner : ParentWindow());
	PushReference(L, dialog, TypeOf<VD_SimpleDialog>());
	if (lua_istable(L, 2)) {
		lua_pushcfunction(L, &SimpleDialogRegister);
		lua_pushvalue(L, -2);
		lua_pushvalue(L, 2);
		lua_call(L, 2, 0);
	}
	return 1;
}

// Tool-tip and message numbers pass through as given; a missing message is 0.
VD_Button* NewButton(const char* label, int32_t message)
{
	return new VD_Button(label, message, 0, false);
}
VD_Button* NewImageButton(const char* imageName, const char* toolTip, bool toggle, int32_t message)
{
	VD_PixelBuffer* image = GetResourceImage(imageName, false);
	return new VD_Button(image, toolTip, toggle, message, kFollowLeftTop);
}
VD_ShortButton* NewShortButton(const char* label, int32_t message)
{
	return new VD_ShortButton(label, message, kFollowLeftTop);
}
VD_CheckBox* NewCheckBox(const char* label, int32_t message)
{
	return new VD_CheckBox(label, message, kFollowLeftTop);
}
VD_RadioButton* NewRadioButton(const char* label, int32_t message)
{
	return new VD_RadioButton(label, message);
}
VD_StaticText* NewStaticText(const char* text)
{
	return new VD_StaticText(text);
}
VD_DynamicText* NewDynamicText(const char* text, int32_t minimumWidth)
{
	return new VD_DynamicText(text, minimumWidth);
}
VD_Divider* NewDivider(bool vertical)
{
	return new VD_Divider(vertical);
}
VD_TextControl* NewTextControl(
    int32_t width, const char* text, int32_t message, int32_t kind, const char* label)
{
	VD_TextControlSettings settings;
	settings.width = width;
	settings.text = text;
	settings.message = message;
	settings.kind = kind;
	settings.label = label;
	return new VD_TextControl(settings, kFollowLeftTop);
}
VD_Menu* NewMenu(const char* title)
{
	return new VD_Menu(title);
}
VD_PopupMenu* NewPopupMenu(int32_t width, bool showsChecked)
{
	return new VD_PopupMenu(width, showsChecked, kFollowLeftTop);
}
VD_ColorSwatch* NewColorSwatch(bool hasAlpha, int32_t message)
{
	return new VD_ColorSwatch(rgb_color {255, 255, 255, 255}, message, hasAlpha);
}
VD_ColorSwatch* NewShortColorSwatch(bool hasAlpha, int32_t message)
{
	auto* swatch = new VD_ColorSwatch(rgb_color {255, 255, 255, 255}, message, hasAlpha);
	swatch->SetSize(swatch->Width(), StandardWidgetHeight());
	return swatch;
}
VD_Slider* NewSlider(int32_t length, bool vertical, bool showTicks, int32_t message, int32_t follow)
{
	return new VD_Slider(length, vertical, showTicks, message, follow);
}
VD_ScrollBar* NewScrollBar(int32_t length, bool vertical, int32_t message, int32_t follow)
{
	return new VD_ScrollBar(length, vertical, message, follow);
}
VD_AngleWidget* NewAngleWidget(int32_t message, bool horizontal)
{
	return new VD_AngleWidget(message, horizontal);
}
VD_ImageTextList* NewImageTextList(int32_t width, int32_t height, int32_t message)
{
	auto* list = new VD_ImageTextList(VD_Point(0, 0), message, kFollowLeftTop, false);
	list->SetSize(width, height);
	return list;
}
VD_PopupMenu* NewImagePopupMenu(const char* imageName, bool showsChecked)
{
	return new VD_PopupMenu(GetResourceImage(imageName, false), showsChecked, kFollowLeftTop);
}
VD_PopupDialog* NewPopupDialog(const char* label, bool closeOnlyOnCancel, int32_t message)
{
	return new VD_PopupDialog(label, closeOnlyOnCancel, message, kFollowLeftTop);
}
VD_TextList* NewTextList(int32_t width, int32_t height, int32_t message)
{
	auto* list = new VD_TextList(message);
	list->SetSize(width, height);
	return list;
}
int32_t AlertScript(int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2, const char* button3)
{
	// The first button reads the plain text "OK" when the script gives none.
	return VD_Alert(ParentWindow(), kind, message, informative, detail,
	    button1 != nullptr ? button1 : "OK", button2, button3);
}

// SetLabel(label, resize): resizes unless the second argument is false.
int ButtonSetLabel(lua_State* L)
{
	auto* button = static_cast<VD_Button*>(CheckObject(L, 1, TypeOf<VD_Button>(), "self"));
	const bool resize = !(lua_isboolean(L, 3) && !lua_toboolean(L, 3));
	button->SetLabel(ToString(L, 2), resize);
	return 0;
}

void OpenViews(lua_State* L)
{
	// A view the script made and placed nowhere is its to free (delete or tolua.takeownership).
	BeginClassOf<VD_View>(L, "VD_View", &Collect<VD_View>);
	AddFunction(L, "delete", &Delete<VD_View>);
	Def<&VD_View::Width>(L, "Width");
	Def<&VD_View::Height>(L, "Height");
	Def<&VD_View::Enable>(L, "Enable");
	Def<&VD_View::IsEnabled>(L, "IsEnabled");
	Def<&VD_View::SetToolTip>(L, "SetToolTip");
	Def<[](VD_View* view) { view->SetCursor(nullptr); }>(L, "SetCursor");
	Def<[](VD_View* view, int32_t x, int32_t y) { view->MoveTo(x, y); }>(L, "MoveTo");
	Def<[](VD_View* view, int32_t w, int32_t h) { view->SetSize(w, h); }>(L, "SetSize");
	EndClass(L);

	using LV = VD_LayoutView;
	BeginClassOf<LV, VD_View>(L, "VD_LayoutView", nullptr);
	Def<[](LV* layout, VD_View* child, int32_t align, int32_t indent) {
		if (child != nullptr)
			layout->AddChild(child, align, indent);
	}, VD_View::ALIGN_CENTER, kNoIndent>(L, "AddChild");
	Def<&LV::AddPadding, LV::DEFAULT_PADDING>(L, "AddPadding");
	Def<static_cast<void (LV::*)(int32_t)>(&LV::Indent), LV::DEFAULT_INDENT>(L, "Indent");
	Def<&LV::Unindent, LV::DEFAULT_INDENT>(L, "Unindent");
	Def<[](LV* layout, int32_t align, int32_t spacing) { layout->PushH(align, spacing); },
	    kAlignStart, kOwnSpacing>(
	    L, "PushH");
	Def<[](LV* layout, int32_t align, int32_t spacing) { layout->PushV(align, spacing); },
	    kAlignStart, kOwnSpacing>(
	    L, "PushV");
	Def<&LV::Pop>(L, "Pop");
	EndClass(L);
}

void OpenWidgets(lua_State* L)
{
	BeginClassOf<VD_BaseWidget, VD_View>(L, "VD_BaseWidget", nullptr);
	Def<[](VD_BaseWidget* widget) { widget->Redraw(true); }>(L, "Redraw");
	EndClass(L);

	BeginClassOf<VD_Button, VD_BaseWidget, VD_View>(L, "VD_Button", nullptr);
	AddFunction(L, "SetLabel", &ButtonSetLabel);
	Def<&VD_Button::SetImage>(L, "SetImage");
	Def<&VD_Button::SetAlternateMessage>(L, "SetAlternateMessage");
	Def<&VD_Button::SetContinuousMessages>(L, "SetContinuousMessages");
	Def<&VD_Button::Value>(L, "Value");
	Def<[](VD_Button* b, bool value) { b->SetValue(value, true, true); }>(L, "SetValue");
	EndClass(L);

	BeginClassOf<VD_ShortButton, VD_BaseWidget, VD_View>(L, "VD_ShortButton", nullptr);
	Def<[](VD_ShortButton* b, const char* label) { b->SetLabel(label); }>(L, "SetLabel");
	EndClass(L);

	BeginClassOf<VD_CheckBox, VD_BaseWidget, VD_View>(L, "VD_CheckBox", nullptr);
	Def<&VD_CheckBox::Value>(L, "Value");
	Def<[](VD_CheckBox* c, bool value) { c->SetValue(value, true, true); }>(L, "SetValue");
	Def<[](VD_CheckBox* c, const char* label) { c->SetLabel(label); }>(L, "SetLabel");
	EndClass(L);

	BeginClassOf<VD_RadioButton, VD_BaseWidget, VD_View>(L, "VD_RadioButton", nullptr);
	Def<&VD_RadioButton::Value>(L, "Value");
	Def<[](VD_RadioButton* r, bool value) { r->SetValue(value, true, true); }>(L, "SetValue");
	Def<[](VD_RadioButton* r, const char* label) { r->SetLabel(label); }>(L, "SetLabel");
	EndClass(L);

	BeginClassOf<VD_StaticText, VD_BaseWidget, VD_View>(L, "VD_StaticText", nullptr);
	EndClass(L);

	BeginClassOf<VD_DynamicText, VD_BaseWidget, VD_View>(L, "VD_DynamicText", nullptr);
	Def<[](VD_DynamicText* t) { return t->Value().Buffer(); }>(L, "Value");
	// A text, else a number: whole numbers as "%d", others as "%0.2f".
	Def<[](VD_DynamicText* t, const char* text) { t->SetValue(text, true, true); }>(L, "SetValue");
	Def<[](VD_DynamicText* t, double value) {
		if (value == std::trunc(value) && std::fabs(value) < 2147483647.0)
			t->SetValue(static_cast<int32_t>(value), true, true);
		else
			t->SetValue(static_cast<float>(value), true, true);
	}>(L, "SetValue");
	EndClass(L);

	BeginClassOf<VD_Divider, VD_BaseWidget, VD_View>(L, "VD_Divider", nullptr);
	EndClass(L);

	using TC = VD_TextControl;
	BeginClassOf<TC, VD_BaseWidget, VD_View>(L, "VD_TextControl", nullptr);
	Def<&TC::Value>(L, "Value");
	Def<&TC::IntValue>(L, "IntValue");
	Def<&TC::FloatValue>(L, "FloatValue");
	// A number goes to the float setter, anything else to the text setter.
	Def<[](TC* t, const char* text) { t->SetValue(text, true, true); }>(L, "SetValue");
	Def<[](TC* t, double value) {
		if (!std::isfinite(value))
			t->SetValue(0.0f, true, true);
		else
			t->SetValue(static_cast<float>(value), true, true);
	}>(L, "SetValue");
	Def<&TC::SetWheelInc>(L, "SetWheelInc");
	Def<&TC::SetWheelInteger>(L, "SetWheelInteger");
	Def<&TC::SetConstantMessages>(L, "SetConstantMessages");
	EndClass(L);

	BeginClassOf<VD_PopupMenu, VD_BaseWidget, VD_View>(L, "VD_PopupMenu", nullptr);
	Def<&VD_PopupMenu::SetMenu>(L, "SetMenu");
	Def<&VD_PopupMenu::Menu>(L, "Menu");
	EndClass(L);

	BeginClassOf<VD_ColorSwatch, VD_BaseWidget, VD_View>(L, "VD_ColorSwatch", nullptr);
	Def<&VD_ColorSwatch::Value>(L, "Value");
	Def<[](VD_ColorSwatch* s, const rgb_color& color) { s->SetValue(color, true, true); }>(L, "SetValue");
	Def<&VD_ColorSwatch::SetConstantMessages>(L, "SetConstantMessages");
	Def<&VD_ColorSwatch::SetModalMessages>(L, "SetModalMessages");
	EndClass(L);

	using SL = VD_Slider;
	BeginClassOf<SL, VD_BaseWidget, VD_View>(L, "VD_Slider", nullptr);
	Def<&SL::Value>(L, "Value");
	Def<[](SL* s, int32_t value) { s->SetValue(value, true, true); }>(L, "SetValue");
	Def<[](SL* s, int32_t low, int32_t high) { s->SetRange(low, high, true); }>(L, "SetRange");
	Def<&SL::SetConstantMessages>(L, "SetConstantMessages");
	Def<&SL::SetFatSlider>(L, "SetFatSlider");
	Def<&SL::SetShowTicks>(L, "SetShowTicks");
	Def<&SL::GetShowTicks>(L, "GetShowTicks");
	Def<&SL::SetSnapToTicks>(L, "SetSnapToTicks");
	Def<&SL::GetSnapToTicks>(L, "GetSnapToTicks");
	Def<&SL::SetNumTicks>(L, "SetNumTicks");
	Def<&SL::GetNumTicks>(L, "GetNumTicks");
	EndClass(L);

	BeginClassOf<VD_AngleWidget, VD_BaseWidget, VD_View>(L, "VD_AngleWidget", nullptr);
	Def<&VD_AngleWidget::Value>(L, "Value");
	Def<[](VD_AngleWidget* a, float radians) { a->SetValue(radians, true, true); }>(L, "SetValue");
	EndClass(L);

	using TL = VD_TextList;
	BeginClassOf<TL, VD_BaseWidget, VD_View>(L, "VD_TextList", nullptr);
	Def<&TL::CountItems>(L, "CountItems");
	Def<&TL::GetItem>(L, "GetItem");
	Def<&TL::AddItem>(L, "AddItem");
	Def<&TL::AddItemAlphabetically>(L, "AddItemAlphabetically");
	Def<&TL::RemoveItem>(L, "RemoveItem");
	Def<&TL::SelItem>(L, "SelItem");
	Def<&TL::SelItemLabel>(L, "SelItemLabel");
	// The text form first: the index form, entered first, takes numbers.
	Def<static_cast<bool (TL::*)(const char*)>(&TL::SetSelItem)>(L, "SetSelItem");
	Def<static_cast<void (TL::*)(int32_t)>(&TL::SetSelItem)>(L, "SetSelItem");
	Def<&TL::SetFilterText>(L, "SetFilterText");
	Def<&TL::SetItemLabel>(L, "SetItemLabel");
	Def<&TL::ScrollItemIntoView>(L, "ScrollItemIntoView");
	EndClass(L);

	// The trailing boolean of AddItem, AddItemAlphabetically and InsertItem is ignored.
	using IL = VD_ImageTextList;
	BeginClassOf<IL, VD_BaseWidget, VD_View>(L, "VD_ImageTextList", nullptr);
	Def<[](IL* list, const char* label, bool) { (void)list->AddItem(label); }, kIgnoredFlag>(
	    L, "AddItem");
	Def<[](IL* list, const char* label, bool) { (void)list->AddItemAlphabetically(label); },
	    kIgnoredFlag>(
	    L, "AddItemAlphabetically");
	Def<[](IL* list, const char* label, int32_t index, bool) { (void)list->InsertItem(label, index); },
	    kIgnoredFlag>(L, "InsertItem");
	Def<&IL::CountItems>(L, "CountItems");
	Def<&IL::GetItem>(L, "GetItem");
	Def<&IL::ContainsItem>(L, "ContainsItem");
	Def<&IL::RemoveItem>(L, "RemoveItem");
	Def<&IL::SetItemLabel>(L, "SetItemLabel");
	Def<&IL::SelItem>(L, "SelItem");
	Def<&IL::SelItemLabel>(L, "SelItemLabel");
	// The label form first, so that a number reaches the index form.
	Def<static_cast<bool (IL::*)(const char*, bool, bool)>(&IL::SetSelItem), kRedraw, kNotExtended>(
	    L, "SetSelItem");
	Def<static_cast<void (IL::*)(int32_t, bool, bool)>(&IL::SetSelItem), kRedraw, kNotExtended>(
	    L, "SetSelItem");
	Def<&IL::IsItemSelected>(L, "IsItemSelected");
	Def<&IL::NumSelectedItems>(L, "NumSelectedItems");
	Def<&IL::GetSelItem>(L, "GetSelItem");
	Def<&IL::AllowsMultipleSelection>(L, "AllowsMultipleSelection");
	Def<&IL::SetAllowsMultipleSelection>(L, "SetAllowsMultipleSelection");
	Def<&IL::DrawsPrimarySelection>(L, "DrawsPrimarySelection");
	Def<&IL::SetDrawsPrimarySelection>(L, "SetDrawsPrimarySelection");
	Def<&IL::ScrollItemIntoView>(L, "ScrollItemIntoView");
	Def<&IL::Enable>(L, "Enable");
	Def<&IL::SetFilterText>(L, "SetFilterText");
	Def<&IL::SetEmptyMessage>(L, "SetEmptyMessage");
	Def<&IL::SetSorted>(L, "SetSorted");
	Def<&IL::EnableReorderByDrag>(L, "EnableReorderByDrag");
	EndClass(L);

	BeginClassOf<VD_PopupDialog, VD_BaseWidget, VD_View>(L, "VD_PopupDialog", nullptr);
	Def<&VD_PopupDialog::SetDialog>(L, "SetDialog");
	Def<&VD_PopupDialog::Dialog>(L, "Dialog");
	EndClass(L);

	using SB = VD_ScrollBar;
	BeginClassOf<SB, VD_BaseWidget, VD_View>(L, "VD_ScrollBar", nullptr);
	Def<&SB::SetValue, kRedraw, kNotify>(L, "SetValue");
	Def<&SB::SetValueWithMessage>(L, "SetValueWithMessage");
	EndClass(L);
}

void OpenMenus(lua_State* L)
{
	using M = VD_Menu;
	BeginClassOf<M>(L, "VD_Menu", &Collect<M>);
	AddFunction(L, "delete", &Delete<M>);
	// AddItem(label, shortcut, message): the shortcut is the first character of a text.
	Def<[](M* menu, const char* label, const char* shortcut, int32_t message) {
		menu->AddItem(label, shortcut != nullptr ? shortcut[0] : 0, message);
	}>(L, "AddItem");
	Def<[](M* menu, const char* label, const char* shortcut, int32_t message) {
		menu->AddItemAlphabetically(label, shortcut != nullptr ? shortcut[0] : 0, message);
	}>(L, "AddItemAlphabetically");
	Def<[](M* menu, int32_t index, const char* label, const char* shortcut, int32_t message) {
		menu->InsertItem(index, label, shortcut != nullptr ? shortcut[0] : 0, message);
	}>(L, "InsertItem");
	Def<&M::AddSeparator>(L, "AddSeparator");
	Def<&M::RemoveAllItems>(L, "RemoveAllItems");
	Def<&M::SetEnabled>(L, "SetEnabled");
	Def<&M::IsEnabled>(L, "IsEnabled");
	Def<&M::SetChecked>(L, "SetChecked");
	Def<&M::IsChecked>(L, "IsChecked");
	Def<&M::SetCheckedLabel>(L, "SetCheckedLabel");
	Def<&M::UncheckAll>(L, "UncheckAll");
	Def<&M::FirstChecked>(L, "FirstChecked");
	Def<&M::FirstCheckedMsg>(L, "FirstCheckedMsg");
	Def<[](M* menu) { return std::string(menu->FirstCheckedLabel().Buffer()); }>(L, "FirstCheckedLabel");
	Def<[](M* menu, int32_t message) { return std::string(menu->ItemLabel(message).Buffer()); }>(L, "ItemLabel");
	Def<&M::CountItems>(L, "CountItems");
	EndClass(L);
}

void OpenDialogs(lua_State* L)
{
	BeginClassOf<VD_Dialog>(L, "VD_Dialog", nullptr);
	Def<&VD_Dialog::DoModal>(L, "DoModal");
	Def<[](VD_Dialog* dialog) { dialog->DoModeless(true); }>(L, "DoModeless");
	Def<[](VD_Dialog* dialog, VD_TextControl* field, float low, float high) {
		return VD_Dialog::Validate(field, low, high);
	}>(L, "Validate");
	EndClass(L);

	BeginClassOf<VD_SimpleDialog, VD_Dialog>(L, "VD_SimpleDialog", nullptr);
	Def<&VD_SimpleDialog::GetLayout>(L, "GetLayout");
	AddFunction(L, "delete", &Delete<VD_SimpleDialog>);
	EndClass(L);
}

void OpenGraphics(lua_State* L)
{
	// The drawing calls whose arguments a script can make; those that take rectangles, images,
	// curve arrays or screen points are left to the packages that give scripts such values.
	using G = VD_Graphics;
	using V2 = VD_Vector2;
	BeginClassOf<G>(L, "VD_Graphics", nullptr);
	Def<&G::Width>(L, "Width");
	Def<&G::Height>(L, "Height");
	Def<&G::BeginDraw>(L, "BeginDraw");
	Def<&G::EndDraw>(L, "EndDraw");
	Def<&G::SetMaskMode>(L, "SetMaskMode");
	Def<&G::MaskMode>(L, "MaskMode");
	Def<&G::PushMask>(L, "PushMask");
	Def<&G::PopMask>(L, "PopMask");
	Def<&G::ClearMask>(L, "ClearMask");
	Def<&G::SetBezierTolerance>(L, "SetBezierTolerance");
	Def<&G::BezierTolerance>(L, "BezierTolerance");
	Def<static_cast<void (G::*)(rgb_color)>(&G::SetColor)>(L, "SetColor");
	Def<static_cast<void (G::*)(uint8_t, uint8_t, uint8_t, uint8_t)>(&G::SetColor)>(L, "SetColor");
	Def<&G::GetColor>(L, "GetColor");
	Def<&G::SetPenWidth>(L, "SetPenWidth");
	Def<&G::PenWidth>(L, "PenWidth");
	Def<&G::SetSmoothing>(L, "SetSmoothing");
	Def<&G::Smoothing>(L, "Smoothing");
	Def<static_cast<void (G::*)(rgb_color)>(&G::Clear)>(L, "Clear");
	Def<static_cast<void (G::*)(uint8_t, uint8_t, uint8_t, uint8_t)>(&G::Clear)>(L, "Clear");
	// Transform stack.
	Def<&G::Push>(L, "Push");
	Def<&G::Pop>(L, "Pop");
	Def<&G::LoadIdentity>(L, "LoadIdentity");
	Def<&G::Translate>(L, "Translate");
	Def<&G::Scale>(L, "Scale");
	Def<&G::Rotate>(L, "Rotate");
	Def<&G::ApplyMatrix>(L, "ApplyMatrix");
	Def<[](G* g) {
		VD_Matrix matrix;
		g->CurrentTransform(matrix);
		return matrix;
	}>(L, "CurrentTransform");
	Def<&G::ApplyViewTransform>(L, "ApplyViewTransform");
	// Pen position.
	Def<&G::MoveTo>(L, "MoveTo");
	Def<&G::LineTo>(L, "LineTo");
	Def<&G::MoveToPixel>(L, "MoveToPixel");
	Def<&G::LineToPixel>(L, "LineToPixel");
	Def<&G::CurrentPoint>(L, "CurrentPoint");
	// Shapes: collected edges filled by EndShape.
	Def<&G::BeginShape>(L, "BeginShape");
	Def<&G::EndShape>(L, "EndShape");
	Def<[](G* g, const V2& p1, const V2& p2) { g->AddLine(p1.x, p1.y, p2.x, p2.y, -1.0f, -1.0f); }>(
	    L, "AddLine");
	Def<&G::AddCircle>(L, "AddCircle");
	Def<&G::FillCircle>(L, "FillCircle");
	Def<&G::FillCirclePixelRadius>(L, "FillCirclePixelRadius");
	Def<&G::FillDisc>(L, "FillDisc");
	// Strokes and markers.
	Def<&G::DrawLine>(L, "DrawLine");
	Def<&G::DrawSmoothLine>(L, "DrawSmoothLine");
	Def<&G::DrawHorizontalLine>(L, "DrawHorizontalLine");
	Def<&G::DrawVerticalLine>(L, "DrawVerticalLine");
	Def<static_cast<void (G::*)(float, float, float, float, float)>(&G::DrawFatLine)>(
	    L, "DrawFatLine");
	Def<static_cast<void (G::*)(float, float, float, float, float, float)>(&G::DrawFatLine)>(
	    L, "DrawFatLine2");
	Def<&G::FrameCircle>(L, "FrameCircle");
	Def<&G::FrameCirclePixelRadius>(L, "FrameCirclePixelRadius");
	Def<&G::FillSquare>(L, "FillSquare");
	Def<&G::FillSpan>(L, "FillSpan");
	Def<&G::FillVerticalSpan>(L, "FillVerticalSpan");
	// The three-argument form is entered first; four numbers go on to the 3D form.
	Def<static_cast<void (G::*)(float, float, float, float)>(&G::DrawDiamondMarker)>(
	    L, "DrawDiamondMarker");
	Def<static_cast<void (G::*)(float, float, float)>(&G::DrawDiamondMarker)>(L, "DrawDiamondMarker");
	Def<&G::DrawMarker>(L, "DrawMarker");
	Def<&G::DrawMarker3D>(L, "DrawMarker3D");
	Def<&G::FillMarker3D>(L, "FillMarker3D");
	Def<&G::DrawFatMarker>(L, "DrawFatMarker");
	Def<&G::DrawAxisArrows>(L, "DrawAxisArrows");
	Def<&G::DrawGrid>(L, "DrawGrid");
	// Text at the current point, in the current font.
	Def<&G::DrawText>(L, "DrawText");
	Def<&G::DrawUnderlinedText>(L, "DrawUnderlinedText");
	Def<static_cast<void (G::*)(int32_t, int32_t, const char*, int32_t, int32_t)>(
	    &G::DrawTextWithHalo)>(L, "DrawTextWithHalo");
	Def<&G::TextWidth>(L, "TextWidth");
	Def<&G::WrappedTextHeight>(L, "WrappedTextHeight");
	// Reading back and flood fills (interface pixels).
	Def<&G::FloodFill>(L, "FloodFill");
	Def<&G::FloodFillAlpha>(L, "FloodFillAlpha");
	Def<[](G* g, int32_t x, int32_t y, bool raw) {
		rgb_color color {0, 0, 0, 0};
		g->SampleColor(color, x, y, raw);
		return color;
	}>(L, "SampleColor");
	EndClass(L);

	BeginClassOf<VD_Graphics_OpenGL_Fixed, G>(L, "VD_Graphics_OpenGL_Fixed", nullptr);
	EndClass(L);
}

void OpenFactories(lua_State* L)
{
	DefFunction<&NewButton>(L, "Button");
	DefFunction<&NewImageButton>(L, "ImageButton");
	DefFunction<&NewShortButton>(L, "ShortButton");
	DefFunction<&NewCheckBox>(L, "CheckBox");
	DefFunction<&NewRadioButton>(L, "RadioButton");
	DefFunction<&NewStaticText>(L, "StaticText");
	DefFunction<&NewDynamicText>(L, "DynamicText");
	DefFunction<&NewDivider>(L, "Divider");
	DefFunction<&NewTextControl, nullptr>(L, "TextControl");
	DefFunction<&NewMenu>(L, "Menu");
	DefFunction<&NewPopupMenu, kShowsChecked>(L, "PopupMenu");
	DefFunction<&NewColorSwatch>(L, "ColorSwatch");
	DefFunction<&NewShortColorSwatch>(L, "ShortColorSwatch");
	DefFunction<&NewSlider, VD_View::FOLLOW_LEFT>(L, "Slider");
	DefFunction<&NewScrollBar, kFollowLeftTop>(L, "ScrollBar");
	DefFunction<&NewAngleWidget>(L, "AngleWidget");
	DefFunction<&NewTextList>(L, "TextList");
	DefFunction<&NewImageTextList>(L, "ImageTextList");
	DefFunction<&NewImagePopupMenu, kShowsChecked>(L, "ImagePopupMenu");
	DefFunction<&NewPopupDialog>(L, "PopupDialog");
	DefFunction<&AlertScript>(L, "Alert");
	AddFunction(L, "SimpleDialog", &LuaSimpleDialog);
	AddFunction(L, "OpenFile", &LuaOpenFile);
	AddFunction(L, "SaveFile", &LuaSaveFile);
	AddFunction(L, "SelectFolder", &LuaSelectFolder);
}

void OpenConstants(lua_State* L)
{
	AddConstant(L, "FOLLOW_LEFT", VD_View::FOLLOW_LEFT);
	AddConstant(L, "FOLLOW_TOP", VD_View::FOLLOW_TOP);
	AddConstant(L, "FOLLOW_RIGHT", VD_View::FOLLOW_RIGHT);
	AddConstant(L, "FOLLOW_BOTTOM", VD_View::FOLLOW_BOTTOM);
	AddConstant(L, "ALIGN_LEFT", VD_View::ALIGN_LEFT);
	AddConstant(L, "ALIGN_TOP", VD_View::ALIGN_TOP);
	AddConstant(L, "ALIGN_CENTER", VD_View::ALIGN_CENTER);
	AddConstant(L, "ALIGN_RIGHT", VD_View::ALIGN_RIGHT);
	AddConstant(L, "ALIGN_BOTTOM", VD_View::ALIGN_BOTTOM);
	AddConstant(L, "ALIGN_FILL", VD_View::ALIGN_FILL);
	AddConstant(L, "FIELD_TEXT", FIELD_TEXT);
	AddConstant(L, "FIELD_INT", FIELD_INT);
	AddConstant(L, "FIELD_FLOAT", FIELD_FLOAT);
	AddConstant(L, "FIELD_UINT", FIELD_UINT);
	AddConstant(L, "FIELD_UFLOAT", FIELD_UFLOAT);
	AddConstant(L, "FIELD_NODIGITS", FIELD_NODIGITS);
	AddConstant(L, "ALERT_INFO", VD_ALERT_INFO);
	AddConstant(L, "ALERT_WARNING", VD_ALERT_WARNING);
	AddConstant(L, "ALERT_QUESTION", VD_ALERT_QUESTION);
	AddConstant(L, "MSG_OK", VD_Dialog::MSG_OK);
	AddConstant(L, "MSG_CANCEL", VD_Dialog::MSG_CANCEL);
}

// Views of the framework invalidate their script objects as they go.
void ViewGone(VD_View* view)
{
	Invalidate(view);
}

} // namespace

int SimpleDialogRegister(lua_State* L)
{
	auto* dialog
	    = static_cast<VD_SimpleDialog*>(CheckObject(L, 1, TypeOf<VD_SimpleDialog>(), "dialog"));
	luaL_checktype(L, 2, LUA_TTABLE);
	dialog->Register(L, 2);
	// The dialog object answers the table's functions and keeps the script's own fields.
	lua_newtable(L);
	lua_newtable(L);
	lua_pushvalue(L, 2);
	lua_setfield(L, -2, "__index");
	lua_setmetatable(L, -2);
	lua_setuservalue(L, 1);
	return 0;
}

int OpenVDGUIPackage(lua_State* L)
{
	const int top = lua_gettop(L);
	OpenRuntime(L);
	SetViewDestroyHook(&ViewGone);
	BeginModule(L, nullptr);
	BeginModule(L, "VD");
	BeginModule(L, "GUI");
	OpenViews(L);
	OpenWidgets(L);
	OpenMenus(L);
	OpenDialogs(L);
	OpenGraphics(L);
	OpenFactories(L);
	OpenConstants(L);
	EndModule(L);
	EndModule(L);
	EndModule(L);
	lua_settop(L, top);
	return 0;
}
