#include "vd_lua/packages/pkg_vd_gui.h"

#include <lua.hpp>

#include <cmath>
#include <string>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_resourceimages.h"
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
#include "vd_widgets/dialogs/vd_smartalert.h"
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

namespace {

using namespace vdlua;

constexpr int32_t kFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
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
// whose hooks are the table's functions.
int LuaSimpleDialog(lua_State* L)
{
	auto* dialog = new VD_SimpleDialog(ToString(L, 1), ParentWindow());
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
VD_TextControl* NewTextControl(int32_t width, const char* text, int32_t message, int32_t kind)
{
	return new VD_TextControl(width, text, message, kind);
}
VD_Menu* NewMenu(const char* title)
{
	return new VD_Menu(title);
}
int LuaPopupMenu(lua_State* L)
{
	const bool showsChecked = lua_isnoneornil(L, 2) ? true : lua_toboolean(L, 2) != 0;
	auto* control
	    = new VD_PopupMenu(SaturateInteger<int32_t>(ToNumber(L, 1)), showsChecked, kFollowLeftTop);
	PushReference(L, control, TypeOf<VD_PopupMenu>());
	return 1;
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
VD_Slider* NewSlider(int32_t length, bool vertical, bool showTicks, int32_t message)
{
	return new VD_Slider(length, vertical, showTicks, message, kFollowLeftTop);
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
int LuaImagePopupMenu(lua_State* L)
{
	VD_PixelBuffer* image = GetResourceImage(ToString(L, 1), false);
	const bool showsChecked = lua_isnoneornil(L, 2) ? true : lua_toboolean(L, 2) != 0;
	auto* control = new VD_PopupMenu(image, showsChecked, kFollowLeftTop);
	PushReference(L, control, TypeOf<VD_PopupMenu>());
	return 1;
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
	return VD_Alert(ParentWindow(), kind, message, informative, detail,
	    button1 != nullptr ? button1 : VD_STR_OK(), button2, button3);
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
	BeginClass(L, "VD_View", "VD_View", nullptr, &Collect<VD_View>);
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
	BeginClass(L, "VD_LayoutView", "VD_LayoutView", "VD_View", nullptr);
	// AddChild(view, align = ALIGN_CENTER, indent = 0)
	Def<[](LV* layout, VD_View* child, lua_Number align, lua_Number indent) {
		if (child != nullptr)
			layout->AddChild(child, static_cast<int32_t>(align), static_cast<int32_t>(indent));
	}>(L, "AddChild");
	Def<[](LV* layout, VD_View* child) {
		if (child != nullptr)
			layout->AddChild(child, VD_View::ALIGN_CENTER, 0);
	}>(L, "AddChild");
	Def<[](LV* layout) { layout->AddPadding(LV::DEFAULT_PADDING); }>(L, "AddPadding");
	Def<[](LV* layout, int32_t amount) { layout->AddPadding(amount); }>(L, "AddPadding");
	Def<[](LV* layout) { layout->Indent(LV::DEFAULT_INDENT); }>(L, "Indent");
	Def<[](LV* layout, int32_t amount) { layout->Indent(amount); }>(L, "Indent");
	Def<[](LV* layout) { layout->Unindent(LV::DEFAULT_INDENT); }>(L, "Unindent");
	Def<[](LV* layout, int32_t amount) { layout->Unindent(amount); }>(L, "Unindent");
	Def<[](LV* layout, int32_t align) { layout->PushH(align, -1); }>(L, "PushH");
	Def<[](LV* layout, int32_t align, int32_t spacing) { layout->PushH(align, spacing); }>(L, "PushH");
	Def<[](LV* layout, int32_t align) { layout->PushV(align, -1); }>(L, "PushV");
	Def<[](LV* layout, int32_t align, int32_t spacing) { layout->PushV(align, spacing); }>(L, "PushV");
	Def<&LV::Pop>(L, "Pop");
	EndClass(L);
}

void OpenWidgets(lua_State* L)
{
	BeginClass(L, "VD_BaseWidget", "VD_BaseWidget", "VD_View", nullptr);
	Def<[](VD_BaseWidget* widget) { widget->Redraw(true); }>(L, "Redraw");
	EndClass(L);

	BeginClass(L, "VD_Button", "VD_Button", "VD_BaseWidget", nullptr);
	AddFunction(L, "SetLabel", &ButtonSetLabel);
	Def<&VD_Button::SetAlternateMessage>(L, "SetAlternateMessage");
	Def<&VD_Button::SetContinuousMessages>(L, "SetContinuousMessages");
	Def<&VD_Button::Value>(L, "Value");
	Def<[](VD_Button* b, bool value) { b->SetValue(value, true, true); }>(L, "SetValue");
	EndClass(L);

	BeginClass(L, "VD_ShortButton", "VD_ShortButton", "VD_BaseWidget", nullptr);
	Def<[](VD_ShortButton* b, const char* label) { b->SetLabel(label); }>(L, "SetLabel");
	EndClass(L);

	BeginClass(L, "VD_CheckBox", "VD_CheckBox", "VD_BaseWidget", nullptr);
	Def<&VD_CheckBox::Value>(L, "Value");
	Def<[](VD_CheckBox* c, bool value) { c->SetValue(value, true, true); }>(L, "SetValue");
	Def<[](VD_CheckBox* c, const char* label) { c->SetLabel(label); }>(L, "SetLabel");
	EndClass(L);

	BeginClass(L, "VD_RadioButton", "VD_RadioButton", "VD_BaseWidget", nullptr);
	Def<&VD_RadioButton::Value>(L, "Value");
	Def<[](VD_RadioButton* r, bool value) { r->SetValue(value, true, true); }>(L, "SetValue");
	Def<[](VD_RadioButton* r, const char* label) { r->SetLabel(label); }>(L, "SetLabel");
	EndClass(L);

	BeginClass(L, "VD_StaticText", "VD_StaticText", "VD_BaseWidget", nullptr);
	EndClass(L);

	BeginClass(L, "VD_DynamicText", "VD_DynamicText", "VD_BaseWidget", nullptr);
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

	BeginClass(L, "VD_Divider", "VD_Divider", "VD_BaseWidget", nullptr);
	EndClass(L);

	using TC = VD_TextControl;
	BeginClass(L, "VD_TextControl", "VD_TextControl", "VD_BaseWidget", nullptr);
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

	BeginClass(L, "VD_PopupMenu", "VD_PopupMenu", "VD_BaseWidget", nullptr);
	Def<&VD_PopupMenu::SetMenu>(L, "SetMenu");
	Def<&VD_PopupMenu::Menu>(L, "Menu");
	EndClass(L);

	BeginClass(L, "VD_ColorSwatch", "VD_ColorSwatch", "VD_BaseWidget", nullptr);
	Def<&VD_ColorSwatch::Value>(L, "Value");
	Def<[](VD_ColorSwatch* s, const rgb_color& color) { s->SetValue(color, true, true); }>(L, "SetValue");
	Def<&VD_ColorSwatch::SetConstantMessages>(L, "SetConstantMessages");
	Def<&VD_ColorSwatch::SetModalMessages>(L, "SetModalMessages");
	EndClass(L);

	BeginClass(L, "VD_Slider", "VD_Slider", "VD_BaseWidget", nullptr);
	Def<&VD_Slider::Value>(L, "Value");
	Def<[](VD_Slider* s, int32_t value) { s->SetValue(value, true, true); }>(L, "SetValue");
	Def<[](VD_Slider* s, int32_t low, int32_t high) { s->SetRange(low, high, true); }>(L, "SetRange");
	Def<&VD_Slider::SetConstantMessages>(L, "SetConstantMessages");
	EndClass(L);

	BeginClass(L, "VD_AngleWidget", "VD_AngleWidget", "VD_BaseWidget", nullptr);
	Def<&VD_AngleWidget::Value>(L, "Value");
	Def<[](VD_AngleWidget* a, float radians) { a->SetValue(radians, true, true); }>(L, "SetValue");
	EndClass(L);

	using TL = VD_TextList;
	BeginClass(L, "VD_TextList", "VD_TextList", "VD_BaseWidget", nullptr);
	Def<&TL::CountItems>(L, "CountItems");
	Def<&TL::GetItem>(L, "GetItem");
	Def<&TL::AddItem>(L, "AddItem");
	Def<&TL::AddItemAlphabetically>(L, "AddItemAlphabetically");
	Def<&TL::RemoveItem>(L, "RemoveItem");
	Def<&TL::SelItem>(L, "SelItem");
	Def<&TL::SelItemLabel>(L, "SelItemLabel");
	Def<static_cast<bool (TL::*)(const char*)>(&TL::SetSelItem)>(L, "SetSelItem");
	Def<static_cast<void (TL::*)(int32_t)>(&TL::SetSelItem)>(L, "SetSelItem");
	Def<&TL::SetFilterText>(L, "SetFilterText");
	Def<&TL::SetItemLabel>(L, "SetItemLabel");
	Def<&TL::ScrollItemIntoView>(L, "ScrollItemIntoView");
	EndClass(L);

	// The trailing boolean of AddItem, AddItemAlphabetically and InsertItem is ignored.
	using IL = VD_ImageTextList;
	BeginClass(L, "VD_ImageTextList", "VD_ImageTextList", "VD_BaseWidget", nullptr);
	Def<[](IL* list, const char* label) { (void)list->AddItem(label); }>(L, "AddItem");
	Def<[](IL* list, const char* label, bool) { (void)list->AddItem(label); }>(L, "AddItem");
	Def<[](IL* list, const char* label) { (void)list->AddItemAlphabetically(label); }>(L, "AddItemAlphabetically");
	Def<[](IL* list, const char* label, bool) { (void)list->AddItemAlphabetically(label); }>(L, "AddItemAlphabetically");
	Def<[](IL* list, const char* label, int32_t index) { (void)list->InsertItem(label, index); }>(L, "InsertItem");
	Def<[](IL* list, const char* label, int32_t index, bool) { (void)list->InsertItem(label, index); }>(L, "InsertItem");
	Def<&IL::CountItems>(L, "CountItems");
	Def<&IL::GetItem>(L, "GetItem");
	Def<&IL::ContainsItem>(L, "ContainsItem");
	Def<&IL::RemoveItem>(L, "RemoveItem");
	Def<&IL::SetItemLabel>(L, "SetItemLabel");
	Def<&IL::SelItem>(L, "SelItem");
	Def<&IL::SelItemLabel>(L, "SelItemLabel");
	Def<[](IL* list, int32_t index) { list->SetSelItem(index, true, false); }>(L, "SetSelItem");
	Def<[](IL* list, int32_t index, bool redraw, bool extend) { list->SetSelItem(index, redraw, extend); }>(L, "SetSelItem");
	Def<[](IL* list, const char* label) { return list->SetSelItem(label, true, false); }>(L, "SetSelItem");
	Def<[](IL* list, const char* label, bool redraw, bool extend) { return list->SetSelItem(label, redraw, extend); }>(L, "SetSelItem");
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

	BeginClass(L, "VD_PopupDialog", "VD_PopupDialog", "VD_BaseWidget", nullptr);
	Def<&VD_PopupDialog::SetDialog>(L, "SetDialog");
	Def<&VD_PopupDialog::Dialog>(L, "Dialog");
	EndClass(L);

	BeginClass(L, "VD_ScrollBar", "VD_ScrollBar", "VD_BaseWidget", nullptr);
	Def<&VD_ScrollBar::SetValueWithMessage>(L, "SetValueWithMessage");
	EndClass(L);
}

void OpenMenus(lua_State* L)
{
	using M = VD_Menu;
	BeginClass(L, "VD_Menu", "VD_Menu", nullptr, &Collect<M>);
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
	BeginClass(L, "VD_Dialog", "VD_Dialog", nullptr, nullptr);
	Def<&VD_Dialog::DoModal>(L, "DoModal");
	Def<[](VD_Dialog* dialog) { dialog->DoModeless(true); }>(L, "DoModeless");
	Def<[](VD_Dialog* dialog, VD_TextControl* field, float low, float high) {
		return VD_Dialog::Validate(field, low, high);
	}>(L, "Validate");
	EndClass(L);

	BeginClass(L, "VD_SimpleDialog", "VD_SimpleDialog", "VD_Dialog", nullptr);
	Def<&VD_SimpleDialog::GetLayout>(L, "GetLayout");
	AddFunction(L, "delete", &Delete<VD_SimpleDialog>);
	EndClass(L);
}

void OpenGraphics(lua_State* L)
{
	using G = VD_Graphics;
	BeginClass(L, "VD_Graphics", "VD_Graphics", nullptr, nullptr);
	Def<&G::SetBezierTolerance>(L, "SetBezierTolerance");
	Def<static_cast<void (G::*)(rgb_color)>(&G::SetColor)>(L, "SetColor");
	Def<static_cast<void (G::*)(uint8_t, uint8_t, uint8_t, uint8_t)>(&G::SetColor)>(L, "SetColor");
	Def<&G::SetPenWidth>(L, "SetPenWidth");
	Def<&G::SetSmoothing>(L, "SetSmoothing");
	Def<&G::MoveTo>(L, "MoveTo");
	Def<&G::LineTo>(L, "LineTo");
	Def<&G::DrawLine>(L, "DrawLine");
	Def<&G::Push>(L, "Push");
	Def<&G::Pop>(L, "Pop");
	Def<&G::LoadIdentity>(L, "LoadIdentity");
	Def<&G::Translate>(L, "Translate");
	Def<&G::Scale>(L, "Scale");
	Def<&G::Rotate>(L, "Rotate");
	Def<&G::FillCircle>(L, "FillCircle");
	EndClass(L);

	BeginClass(L, "VD_Graphics_OpenGL_Fixed", "VD_Graphics_OpenGL_Fixed", "VD_Graphics", nullptr);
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
	DefFunction<&NewTextControl>(L, "TextControl");
	DefFunction<&NewMenu>(L, "Menu");
	AddFunction(L, "PopupMenu", &LuaPopupMenu);
	DefFunction<&NewColorSwatch>(L, "ColorSwatch");
	DefFunction<&NewShortColorSwatch>(L, "ShortColorSwatch");
	DefFunction<&NewSlider>(L, "Slider");
	DefFunction<&NewAngleWidget>(L, "AngleWidget");
	DefFunction<&NewTextList>(L, "TextList");
	DefFunction<&NewImageTextList>(L, "ImageTextList");
	AddFunction(L, "ImagePopupMenu", &LuaImagePopupMenu);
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
