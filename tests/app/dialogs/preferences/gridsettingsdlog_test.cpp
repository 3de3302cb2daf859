// View > Grid Settings with its controls driven directly: the spacing's limits, truncation, the
// grid switched on by OK, the loaded values, and Cancel.
#include "dialogs/preferences/gridsettingsdlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

class GridSettingsDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		KovoModelState& state = KovoModelState::Instance();
		fSavedOn = state.gridOn;
		fSavedSize = state.gridSize;
		state.gridOn = false;
		state.gridSize = 20;
		fDocument = std::make_unique<KovoDoc>();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		KovoModelState& state = KovoModelState::Instance();
		state.gridOn = fSavedOn;
		state.gridSize = fSavedSize;
		WidgetFixture::TearDown();
	}
	GridSettingsDlog& Open()
	{
		fDialog = std::make_unique<GridSettingsDlog>(fDocument.get(), fWindow);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}
	void Choose(int32_t message)
	{
		fDialog->StyleMenu()->Menu()->UncheckAll();
		fDialog->StyleMenu()->Menu()->SetChecked(message, true);
	}

	bool fSavedOn = false;
	int32_t fSavedSize = 20;
	std::unique_ptr<KovoDoc> fDocument;
	std::unique_ptr<GridSettingsDlog> fDialog;
};

TEST_F(GridSettingsDlogTest, SpacingOutOfRangeIsCorrectedAndKeepsTheDialogOpen)
{
	struct Case {
		const char* typed;
		const char* shown;
	};
	for (const Case& c : {Case {"0.5", "1"}, Case {"2000", "1024"}, Case {"0", "1"}}) {
		SCOPED_TRACE(c.typed);
		Open();
		fDialog->SpacingField()->SetValue(c.typed, false, false);
		EXPECT_FALSE(PressOK());
		EXPECT_EQ(std::stof(fDialog->SpacingField()->Value()), std::stof(c.shown));
		EXPECT_FALSE(bool(KovoModelState::Instance().gridOn));
		EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 20);
		// The corrected value passes on the next OK.
		EXPECT_TRUE(PressOK());
		EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), std::stoi(c.shown));
		KovoModelState::Instance().gridOn = false;
		KovoModelState::Instance().gridSize = 20;
	}
}

TEST_F(GridSettingsDlogTest, SpacingIsTruncatedToAWholeNumber)
{
	Open();
	fDialog->SpacingField()->SetValue("12.9", false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 12);
	EXPECT_TRUE(bool(KovoModelState::Instance().gridOn));
}

TEST_F(GridSettingsDlogTest, OkWithNothingChangedSwitchesTheGridOn)
{
	fDocument->fGridStyle = 1;
	Open();
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(bool(KovoModelState::Instance().gridOn));
	EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 20);
	EXPECT_EQ(fDocument->fGridStyle, 1);
}

TEST_F(GridSettingsDlogTest, LoadShowsTheSpacingSelectedAndTheStyleChecked)
{
	fDocument->fGridStyle = 2;
	Open();
	VD_TextControl* field = fDialog->SpacingField();
	EXPECT_STREQ(field->Value(), "20");
	const int32_t from = std::min(field->Anchor(), field->Caret());
	const int32_t to = std::max(field->Anchor(), field->Caret());
	EXPECT_EQ(from, 0);
	EXPECT_EQ(to, 2);
	const VD_Menu* menu = fDialog->StyleMenu()->Menu();
	EXPECT_TRUE(menu->IsChecked(GridSettingsDlog::kIsometric));
	EXPECT_FALSE(menu->IsChecked(GridSettingsDlog::kSquare));
	EXPECT_FALSE(menu->IsChecked(GridSettingsDlog::kPolar));
}

TEST_F(GridSettingsDlogTest, OkStoresTheChosenStyleInTheDocument)
{
	Open();
	Choose(GridSettingsDlog::kPolar);
	fDialog->SpacingField()->SetValue("40", false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->fGridStyle, 1);
	EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 40);
}

TEST_F(GridSettingsDlogTest, CancelChangesNothing)
{
	Open();
	Choose(GridSettingsDlog::kIsometric);
	fDialog->SpacingField()->SetValue("40", false, false);
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_FALSE(bool(KovoModelState::Instance().gridOn));
	EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 20);
	EXPECT_EQ(fDocument->fGridStyle, 0);
}

} // namespace
