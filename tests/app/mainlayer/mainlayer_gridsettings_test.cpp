// View > Grid Settings through the main layer: the dialog it runs, what OK and Cancel leave, and
// the redraw either way.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/preferences/gridsettingsdlog.h"
#include "mainlayer_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kGridSettingsCommand = 3632;
constexpr int32_t kGridSettingsRedrawAll = 1001;

int32_t sGridCommandAnswer = VD_Dialog::MSG_OK;
int32_t sGridCommandRuns = 0;
bool sGridCommandWasGridDialog = false;

// Answers as a user would: types 40 and presses the button.
int32_t GridCommandAnswer(VD_Dialog* shown)
{
	sGridCommandRuns++;
	auto* grid = dynamic_cast<GridSettingsDlog*>(shown);
	sGridCommandWasGridDialog = grid != nullptr;
	int32_t answer = sGridCommandAnswer;
	if (grid != nullptr) {
		grid->UpdateValues(false);
		grid->SpacingField()->SetValue("40", false, false);
		if (answer == VD_Dialog::MSG_OK && grid->OnValidate())
			grid->UpdateValues(true);
		grid->Ended(answer);
	}
	delete shown;
	return answer;
}

class GridSettingsCommandTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		sGridCommandRuns = 0;
		sGridCommandWasGridDialog = false;
		MainLayer::SetDialogRunner(&GridCommandAnswer);
		KovoModelState::Instance().gridOn = false;
		KovoModelState::Instance().gridSize = 20;
		Open(0);
	}
	void TearDown() override
	{
		MainLayer::SetDialogRunner(nullptr);
		fMain->ClearDocument();
		MainLayerFixture::TearDown();
	}
};

TEST_F(GridSettingsCommandTest, OkSetsTheSpacingSwitchesTheGridOnAndRedraws)
{
	sGridCommandAnswer = VD_Dialog::MSG_OK;
	Send(kGridSettingsCommand);
	EXPECT_EQ(sGridCommandRuns, 1);
	EXPECT_TRUE(sGridCommandWasGridDialog);
	EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 40);
	EXPECT_TRUE(bool(KovoModelState::Instance().gridOn));
	EXPECT_NE(std::count(fWnd->codes.begin(), fWnd->codes.end(), kGridSettingsRedrawAll), 0);
}

TEST_F(GridSettingsCommandTest, CancelChangesNothingButStillRedraws)
{
	sGridCommandAnswer = VD_Dialog::MSG_CANCEL;
	Send(kGridSettingsCommand);
	EXPECT_EQ(sGridCommandRuns, 1);
	EXPECT_EQ(int32_t(KovoModelState::Instance().gridSize), 20);
	EXPECT_FALSE(bool(KovoModelState::Instance().gridOn));
	EXPECT_NE(std::count(fWnd->codes.begin(), fWnd->codes.end(), kGridSettingsRedrawAll), 0);
}

} // namespace
