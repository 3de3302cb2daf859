#include "vd_widgets/menus/vd_combobox.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

VD_ComboBox::VD_ComboBox(const VD_TextControlSettings& field, const VD_StringList& choices, bool,
    int32_t followFlags, const char* emptyListText)
    : VD_BaseWidget(false, followFlags)
    , fEmptyListText(emptyListText != nullptr ? emptyListText : "")
{
	fLayingOut = true;
	fField = new VD_TextControl(field, FOLLOW_LEFT | FOLLOW_TOP);
	AddChild(fField);
	fField->SetFollowFlags(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	_Observe();

	fButton = new VD_PopupMenu(kButtonWidth, false, FOLLOW_TOP | FOLLOW_RIGHT);
	fButton->SetMenu(new VD_Menu(""));
	SetMenuItems(choices);
	fButton->SetComboField(fField);
	AddChild(fButton);
	fLayingOut = false;
	SizeToFit();
}

VD_ComboBox::VD_ComboBox(const VD_ComboBox& source)
    : VD_BaseWidget(source)
    , fAppends(source.fAppends)
    , fSeparator(source.fSeparator)
    , fEmptyListText(source.fEmptyListText)
    , fAllowsRepeats(source.fAllowsRepeats)
{
	if (CountChildren() > 0 && ChildAt(0)->IsKindOf("VD_TextControl"))
		fField = static_cast<VD_TextControl*>(ChildAt(0));
	if (CountChildren() > 1 && ChildAt(1)->IsKindOf("VD_PopupMenu"))
		fButton = static_cast<VD_PopupMenu*>(ChildAt(1));
	_Observe();
	if (fButton != nullptr)
		fButton->SetComboField(fField);
}

VD_ComboBox::~VD_ComboBox()
{
	_StopObserving();
}

void VD_ComboBox::_Observe()
{
	if (fField == nullptr || fObserving)
		return;
	fField->AddValueObserver(
	    &_ValueRelay, kValueObserveNew | kValueObservePrior, kWidgetValueKey, this);
	fObserving = true;
}

void VD_ComboBox::_StopObserving()
{
	if (fField != nullptr && fObserving)
		fField->RemoveValueObserver(&_ValueRelay, kWidgetValueKey, this);
	fObserving = false;
}

void VD_ComboBox::_ValueRelay(VD_Object*, const char* key, void* context, VD_Message* change)
{
	auto* combo = static_cast<VD_ComboBox*>(context);
	if (combo == nullptr || change == nullptr)
		return;
	if (change->GetString(kValueChangeKindKey).Equals(kValueChangeKindGone)) {
		// The field is going: its observer list goes with it.
		combo->fObserving = false;
		combo->fField = nullptr;
		if (combo->fButton != nullptr)
			combo->fButton->SetComboField(nullptr);
		return;
	}
	if (!combo->HasValueObservers(kWidgetValueKey))
		return;
	if (change->HasKey(kValueChangeIsPriorKey))
		combo->NotifyValueWillChange(key != nullptr ? key : kWidgetValueKey);
	else
		combo->NotifyValueChanged(key != nullptr ? key : kWidgetValueKey);
}

const char* VD_ComboBox::ClassName() const
{
	return "VD_ComboBox";
}

bool VD_ComboBox::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_ComboBox") == 0 || VD_BaseWidget::IsKindOf(name);
}

const char* VD_ComboBox::Describe() const
{
	char head[96];
	snprintf(head, sizeof head, "%s (%p) ", ClassName(), static_cast<const void*>(this));
	std::string text = head;
	text += "\"";
	text += Value();
	text += "\"";
	VD_String& cache = _DescriptionCache();
	cache = text.c_str();
	return cache.Buffer();
}

bool VD_ComboBox::HasValueForKey(const char* key) const
{
	if (key != nullptr && strcmp(key, kMenuItemsKey) == 0)
		return true;
	return fField != nullptr && fField->HasValueForKey(key);
}

VD_Message* VD_ComboBox::ValueForKey(const char* key) const
{
	if (key != nullptr && strcmp(key, kMenuItemsKey) == 0) {
		VD_Menu* menu = Menu();
		if (menu == nullptr)
			return nullptr;
		auto* items = new VD_Message();
		for (int32_t i = 0; i < menu->CountItems(); i++)
			items->Set(std::to_string(i + 1).c_str(), menu->ItemLabelAt(i).Buffer());
		return items;
	}
	return fField != nullptr ? fField->ValueForKey(key) : nullptr;
}

VD_Message* VD_ComboBox::PriorValueForKey(const char* key) const
{
	return fField != nullptr ? fField->PriorValueForKey(key) : nullptr;
}

std::unique_ptr<VD_View> VD_ComboBox::Clone() const
{
	return std::make_unique<VD_ComboBox>(*this);
}

VD_Menu* VD_ComboBox::Menu() const
{
	return fButton != nullptr ? fButton->Menu() : nullptr;
}

const char* VD_ComboBox::Value() const
{
	if (fField == nullptr)
		return "";
	const char* value = fField->Value();
	return value != nullptr ? value : "";
}

void VD_ComboBox::SetValue(const char* text)
{
	if (fField != nullptr)
		fField->SetValue(text, true, true);
}

void VD_ComboBox::SetMenuItems(const VD_StringList& choices)
{
	VD_Menu* menu = Menu();
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	if (choices.Count() > 0) {
		for (int32_t i = 0; i < choices.Count(); i++)
			menu->AddItem(choices.StringAt(i), 0, MSG_ITEM_CHOSEN);
	} else if (!fEmptyListText.IsEmpty()) {
		menu->AddItem(fEmptyListText.Buffer(), 0, 0);
		menu->SetItemEnabledAt(0, false);
	}
}

void VD_ComboBox::ChooseItem(int32_t index)
{
	VD_Menu* menu = Menu();
	if (menu == nullptr || fField == nullptr || index < 0 || index >= menu->CountItems())
		return;
	const VD_String item = menu->ItemLabelAt(index);
	if (fAppends == 0) {
		fField->SetValue(item.Buffer(), true, true);
	} else {
		VD_String current(Value());
		if (!fSeparator.IsEmpty() && !current.IsEmpty()) {
			bool present = false;
			if (!fAllowsRepeats) {
				std::unique_ptr<VD_StringList> pieces(current.Split(fSeparator.Buffer()));
				present = pieces != nullptr && pieces->IndexOf(item.Buffer()) >= 0;
			}
			if (present) {
				fField->SetFocus(true);
				fField->MoveCaretToEnd();
				return;
			}
			current.Append(fSeparator);
		}
		current.Append(item);
		fField->SetValue(current.Buffer(), true, true);
	}
	fField->SetFocus(true);
	fField->MoveCaretToEnd();
}

void VD_ComboBox::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == MSG_ITEM_CHOSEN) {
		VD_Menu* menu = Menu();
		if (menu != nullptr)
			ChooseItem(menu->PressedIndex());
		return;
	}
	VD_BaseWidget::HandleMessage(message);
}

// #pragma mark - Size and layout

void VD_ComboBox::SizeToFit()
{
	if (fField == nullptr || fButton == nullptr)
		return;
	const VD_Point preferred = fField->PreferredSize();
	SetSizeQuietly(preferred.x + fButton->Width(), preferred.y);
	_LayoutParts();
}

void VD_ComboBox::_LayoutParts()
{
	if (fLayingOut || fField == nullptr || fButton == nullptr)
		return;
	const int32_t W = Width();
	const int32_t P = fButton->Width();
	fField->MoveTo(0, 0);
	fField->SetSize(W - P + 2, Height());
	fButton->MoveTo(fField->Width() - 2, 0);
}

void VD_ComboBox::SetSize(int32_t width, int32_t height)
{
	VD_BaseWidget::SetSize(width, height);
	_LayoutParts();
}

void VD_ComboBox::SetSizeQuietly(int32_t width, int32_t height)
{
	VD_BaseWidget::SetSizeQuietly(width, height);
	_LayoutParts();
}

void VD_ComboBox::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_BaseWidget::Resized(oldSize, newSize);
	_LayoutParts();
}

void VD_ComboBox::Layout()
{
	VD_BaseWidget::Layout();
	_LayoutParts();
}

void VD_ComboBox::Relayout()
{
	VD_BaseWidget::Relayout();
	_LayoutParts();
}

void VD_ComboBox::EnabledChanged(bool enabled)
{
	VD_BaseWidget::EnabledChanged(enabled);
	if (fField != nullptr)
		fField->Enable(enabled);
	if (fButton != nullptr)
		fButton->Enable(enabled);
}

void VD_ComboBox::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object != nullptr && object->IsKindOf("VD_Message")) {
		auto* message = static_cast<VD_Message*>(object);
		VD_Message* items = message->GetMessage(kMenuItemsKey);
		if (items != nullptr) {
			VD_StringList choices;
			for (int32_t i = 0; i < items->CountKeys(); i++)
				choices.Append(items->GetString(items->GetKeyName(i)).Buffer());
			SetMenuItems(choices);
		}
	}
	if (fField != nullptr)
		fField->SetValueFromObject(object, redraw, notify);
}
