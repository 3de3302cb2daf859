// Reference Update Options: OK at once keeps the defaults, changed boxes reach the options only
// through OK, Cancel leaves them as they were.
#include "dialogs/import/synclayerrefdlog.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class SyncLayerRefDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		SyncLayerRefDlog::SetDefaults(fOptions);
		fDialog = std::make_unique<SyncLayerRefDlog>(&fOptions, fWindow);
		fDialog->UpdateValues(false);
	}
	void TearDown() override
	{
		fDialog.reset();
		WidgetFixture::TearDown();
	}
	void End(int32_t result)
	{
		if (result == VD_Dialog::MSG_OK) {
			ASSERT_TRUE(fDialog->OnValidate());
			fDialog->UpdateValues(true);
		}
		fDialog->Ended(result);
	}
	void ExpectOptions(bool add, bool remove, bool vectors, bool bones) const
	{
		EXPECT_EQ(fOptions.fAddNewLayers, add);
		EXPECT_EQ(fOptions.fRemoveMissingLayers, remove);
		EXPECT_EQ(fOptions.fReplaceMismatchedVectors, vectors);
		EXPECT_EQ(fOptions.fReplaceMismatchedBones, bones);
	}

	KovoLayerRefSyncOptions fOptions;
	std::unique_ptr<SyncLayerRefDlog> fDialog;
};

TEST_F(SyncLayerRefDlogTest, TheBoxesShowTheDefaultsAndOkAtOnceKeepsThem)
{
	const bool shown[] = {true, true, false, true};
	for (int32_t i = 0; i < 4; i++)
		EXPECT_EQ(fDialog->Box(i)->Value(), shown[i]) << i;
	End(VD_Dialog::MSG_OK);
	ExpectOptions(true, true, false, true);
}

TEST_F(SyncLayerRefDlogTest, ChangedBoxesReachTheOptionsOnOk)
{
	fDialog->Box(0)->SetValue(false, false, false);
	fDialog->Box(2)->SetValue(true, false, false);
	End(VD_Dialog::MSG_OK);
	ExpectOptions(false, true, true, true);
}

TEST_F(SyncLayerRefDlogTest, CancelKeepsTheRecordAsItWas)
{
	for (int32_t i = 0; i < 4; i++)
		fDialog->Box(i)->SetValue(!fDialog->Box(i)->Value(), false, false);
	End(VD_Dialog::MSG_CANCEL);
	ExpectOptions(true, true, false, true);
}

} // namespace
