#include "vd_widgets/menus/vd_combobox.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

VD_StringList Choices(std::initializer_list<const char*> texts)
{
	VD_StringList list;
	for (const char* text : texts)
		list.Append(text);
	return list;
}

VD_TextControlSettings FieldSettings(const char* text)
{
	VD_TextControlSettings settings;
	settings.width = 140;
	settings.text = text;
	settings.message = 77;
	return settings;
}

struct Relayed {
	int32_t before = 0;
	int32_t after = 0;
};

void CountRelay(VD_Object*, const char*, void* context, VD_Message* change)
{
	auto* relayed = static_cast<Relayed*>(context);
	if (change->HasKey(kValueChangeIsPriorKey))
		relayed->before++;
	else
		relayed->after++;
}

class ComboBoxTest : public WidgetFixture {
protected:
	VD_ComboBox* Make(
	    const char* text, std::initializer_list<const char*> choices, const char* emptyText = "")
	{
		return Add(
		    new VD_ComboBox(FieldSettings(text), Choices(choices), false, 3, emptyText), 10, 10);
	}
};

} // namespace

TEST_F(ComboBoxTest, ChoosingReplacesOrAppends)
{
	struct Case {
		const char* name;
		const char* start;
		bool appends;
		bool repeats;
		const char* separator;
		int32_t choice;
		const char* expected;
	};
	const Case cases[] = {
	    {"replaces", "red", false, false, ",", 1, "blue"},
	    {"refused repeat", "red,blue", true, false, ",", 1, "red,blue"},
	    {"new value appended", "red,blue", true, false, ",", 2, "red,blue,green"},
	    {"blank keeps the piece apart", "red, blue", true, false, ",", 1, "red, blue,blue"},
	    {"repeat allowed", "red,blue", true, true, ",", 1, "red,blue,blue"},
	    {"empty text gets no separator", "", true, false, ",", 0, "red"},
	    {"no separator concatenates", "red", true, false, "", 2, "redgreen"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VD_ComboBox* combo = Make(c.start, {"red", "blue", "green"});
		combo->SetAppends(c.appends);
		combo->SetAllowsRepeats(c.repeats);
		combo->SetSeparator(c.separator);
		combo->ChooseItem(c.choice);
		EXPECT_STREQ(combo->Value(), c.expected);
		EXPECT_TRUE(combo->TextField()->HasFocus());
		combo->TextField()->SetFocus(false);
		fRoot->RemoveChild(combo);
		delete combo;
	}
}

TEST_F(ComboBoxTest, EmptyChoiceListShowsOneDisabledItemOrNothing)
{
	VD_ComboBox* withText = Make("", {}, "<No Tags Defined>");
	VD_Menu* menu = withText->Menu();
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_STREQ(menu->ItemLabelAt(0).Buffer(), "<No Tags Defined>");
	EXPECT_EQ(menu->ItemMessage(0), 0);
	EXPECT_FALSE(menu->ItemAtIndex(0).enabled);

	VD_ComboBox* plain = Make("", {});
	EXPECT_EQ(plain->Menu()->CountItems(), 0);
	plain->SetMenuItems(Choices({"x", "y"}));
	ASSERT_EQ(plain->Menu()->CountItems(), 2);
	EXPECT_EQ(plain->Menu()->ItemMessage(1), VD_ComboBox::MSG_ITEM_CHOSEN);
	// Out-of-range choices do nothing.
	plain->ChooseItem(5);
	plain->ChooseItem(-1);
	EXPECT_STREQ(plain->Value(), "");
}

TEST_F(ComboBoxTest, MenuItemsAsMessages)
{
	VD_ComboBox* combo = Make("start", {"a", "b"});
	EXPECT_TRUE(combo->HasValueForKey(VD_ComboBox::kMenuItemsKey));
	EXPECT_TRUE(combo->HasValueForKey(kWidgetValueKey));
	std::unique_ptr<VD_Message> items(combo->ValueForKey(VD_ComboBox::kMenuItemsKey));
	ASSERT_NE(items, nullptr);
	EXPECT_EQ(items->CountKeys(), 2);
	EXPECT_STREQ(items->GetString("1").Buffer(), "a");
	EXPECT_STREQ(items->GetString("2").Buffer(), "b");

	VD_Message update(0);
	auto choices = std::make_unique<VD_Message>();
	choices->Set("first", "x");
	choices->Set("second", "y");
	choices->Set("third", "z");
	update.Set(VD_ComboBox::kMenuItemsKey, std::move(choices));
	update.Set(kWidgetValueKey, "y");
	combo->SetValueFromObject(&update, true, false);
	ASSERT_EQ(combo->Menu()->CountItems(), 3);
	EXPECT_STREQ(combo->Menu()->ItemLabelAt(2).Buffer(), "z");
	EXPECT_STREQ(combo->Value(), "y");
	const std::string description = combo->Describe();
	EXPECT_EQ(description.rfind("VD_ComboBox (", 0), 0u);
	EXPECT_TRUE(description.ends_with("\"y\""));
}

TEST_F(ComboBoxTest, LayoutPutsTheButtonOverTheFieldsEnd)
{
	VD_ComboBox* combo = Make("text", {"a"});
	VD_PopupMenu* button = combo->MenuButton();
	EXPECT_EQ(button->Width(), VD_ComboBox::kButtonWidth);
	EXPECT_EQ(combo->Width(), combo->TextField()->PreferredSize().x + VD_ComboBox::kButtonWidth);
	combo->SetSize(200, combo->Height());
	EXPECT_EQ(combo->TextField()->Width(), 200 - VD_ComboBox::kButtonWidth + 2);
	EXPECT_EQ(combo->TextField()->Height(), combo->Height());
	EXPECT_EQ(button->Frame().left, combo->TextField()->Width() - 2);
	EXPECT_EQ(button->Frame().top, 0);

	combo->Enable(false);
	EXPECT_FALSE(combo->TextField()->IsEnabled());
	EXPECT_FALSE(button->IsEnabled());
}

TEST_F(ComboBoxTest, FieldChangesAreRelayedToTheComboBoxsObservers)
{
	VD_ComboBox* combo = Make("text", {"a"});
	Relayed relayed;
	combo->AddValueObserver(
	    &CountRelay, kValueObserveNew | kValueObservePrior, kWidgetValueKey, &relayed);
	combo->SetValue("other");
	EXPECT_EQ(relayed.before, 1);
	EXPECT_EQ(relayed.after, 1);
	combo->RemoveValueObserver(&CountRelay, kWidgetValueKey, &relayed);

	std::unique_ptr<VD_View> copy = combo->Clone();
	auto* twin = static_cast<VD_ComboBox*>(copy.get());
	ASSERT_NE(twin->TextField(), nullptr);
	ASSERT_NE(twin->MenuButton(), nullptr);
	EXPECT_NE(twin->TextField(), combo->TextField());
	EXPECT_STREQ(twin->Value(), "other");
	EXPECT_EQ(twin->Menu()->CountItems(), 1);
}

TEST_F(ComboBoxTest, ChoosingThroughTheMenuFillsTheField)
{
	VD_ComboBox* combo = Make("", {"alpha", "beta"});
	DrawAll();
	VD_PopupMenu* button = combo->MenuButton();
	const VD_Point press = button->ViewToWindow(VD_Point(5, 5));
	Press(press);
	Release(press);
	VD_Menu* menu = combo->Menu();
	ASSERT_TRUE(menu->IsShown());
	Advance(600);
	const VD_Rect r = menu->ItemRect(1);
	const VD_Point at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
	fFake->InjectMouseMove(menu->Window()->GetHWND(), at.x, at.y);
	fFake->InjectMouseUp(menu->Window()->GetHWND(), 1, at.x, at.y);
	Pump();
	Advance(400);
	EXPECT_FALSE(menu->IsShown());
	EXPECT_STREQ(combo->Value(), "beta");
	EXPECT_TRUE(combo->TextField()->HasFocus());
	// The combo box sends nothing itself.
	EXPECT_EQ(fRoot->Count(VD_ComboBox::MSG_ITEM_CHOSEN), 0);
	combo->TextField()->SetFocus(false);
}
