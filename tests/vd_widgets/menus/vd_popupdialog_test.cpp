#include "vd_widgets/menus/vd_popupdialog.h"

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kSettings = 55;

class PopupDialogTest : public WidgetFixture {
protected:
	VD_PopupDialog* Make(bool closeOnlyOnCancel, bool withDialog = true)
	{
		auto* control = Add(new VD_PopupDialog("Options", closeOnlyOnCancel, kSettings, 3), 30, 30);
		if (withDialog) {
			auto* dialog = new VD_Dialog("Options", fWindow);
			dialog->SetSize(120, 60);
			control->SetDialog(dialog);
		}
		DrawAll();
		return control;
	}
	static VD_Point Inside(VD_PopupDialog* control)
	{
		return control->ViewToWindow(VD_Point(4, 4));
	}
};

} // namespace

TEST_F(PopupDialogTest, SizeAndOwnership)
{
	VD_PopupDialog* control = Make(false);
	const int32_t h = StandardWidgetHeight();
	EXPECT_EQ(control->Height(), h);
	EXPECT_EQ(control->Width(), WidgetFont()->StringWidth("Options") + h + (3 * h) / 4);
	EXPECT_EQ(control->Dialog()->popupControl, control);
	EXPECT_STREQ(control->ClassName(), "VD_PopupDialog");
	EXPECT_TRUE(control->IsKindOf("VD_BaseWidget"));
}

TEST_F(PopupDialogTest, SendsOnOpeningAndClosingAndGuardsTheReopen)
{
	struct Case {
		const char* name;
		bool closeOnlyOnCancel;
	};
	for (const Case& c :
	    {Case {"closes on a press outside", false}, Case {"closes on cancel", true}}) {
		SCOPED_TRACE(c.name);
		VD_PopupDialog* control = Make(c.closeOnlyOnCancel);
		fRoot->codes.clear();
		Click(Inside(control));
		EXPECT_TRUE(control->IsOpen());
		ASSERT_NE(control->Dialog()->Window(), nullptr);
		EXPECT_EQ(control->Dialog()->popupPosition.y, control->Frame().bottom);
		EXPECT_EQ(fRoot->Count(kSettings), 1);

		if (c.closeOnlyOnCancel) {
			// A press elsewhere leaves it open; a press on the control closes it.
			Click(VD_Point(350, 280));
			EXPECT_NE(control->Dialog()->Window(), nullptr);
			Advance(300);
			Click(Inside(control));
		} else {
			Click(VD_Point(350, 280));
		}
		EXPECT_FALSE(control->IsOpen());
		EXPECT_EQ(control->Dialog()->Window(), nullptr);
		EXPECT_EQ(fRoot->Count(kSettings), 2);

		// Within the guard nothing happens; later the control opens again.
		Advance(100);
		Click(Inside(control));
		EXPECT_FALSE(control->IsOpen());
		EXPECT_EQ(fRoot->Count(kSettings), 2);
		Advance(300);
		Click(Inside(control));
		EXPECT_TRUE(control->IsOpen());
		EXPECT_EQ(fRoot->Count(kSettings), 3);
		control->CloseDialog();
		EXPECT_FALSE(control->IsOpen());
		fRoot->RemoveChild(control);
		delete control;
		Advance(300);
	}
}

TEST_F(PopupDialogTest, WithoutDialogOrWhenDisabledNothingOpens)
{
	VD_PopupDialog* bare = Make(false, false);
	Click(Inside(bare));
	EXPECT_FALSE(bare->IsOpen());
	EXPECT_EQ(fRoot->Count(kSettings), 0);

	VD_PopupDialog* disabled = Add(new VD_PopupDialog("Off", false, kSettings, 3), 200, 30);
	disabled->SetDialog(new VD_Dialog("Off", fWindow));
	disabled->Enable(false);
	Click(disabled->ViewToWindow(VD_Point(4, 4)));
	EXPECT_FALSE(disabled->IsOpen());
	EXPECT_EQ(fRoot->Count(kSettings), 0);
}
