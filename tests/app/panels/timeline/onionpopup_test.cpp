// The timeline's onion-skin pop-up loaded from a document and driven by its messages, and the
// marker dialog's load and store.
#include <gtest/gtest.h>

#include <memory>

#include "panels/timeline/markerdlog.h"
#include "panels/timeline/onionpopup.h"
#include "timelinewnd_fixture.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

class OnionPopupTest : public TimelineWndFixture {
protected:
	void SetUp() override
	{
		TimelineWndFixture::SetUp();
		OpenPanel();
		fPopup = std::make_unique<OnionPopup>(fPanel);
	}
	void TearDown() override
	{
		fPopup.reset();
		TimelineWndFixture::TearDown();
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPopup->HandleMessage(&message);
	}
	std::vector<VD_CheckBox*> Boxes() const
	{
		return {fPopup->OutlinesOnlyBox(), fPopup->ColoredFillsBox(), fPopup->RelativeFramesBox(),
		    fPopup->SelectedLayerOnlyBox(), fPopup->DrawBehindBox()};
	}
	std::unique_ptr<OnionPopup> fPopup;
};

} // namespace

TEST_F(OnionPopupTest, WithOnionSkinsOffEveryBoxIsDisabledButShowsTheStoredValues)
{
	fDoc->fOnionsEnabled = false;
	fDoc->fOnionsFilled = false;
	fDoc->fOnionsColored = true;
	fDoc->fOnionsRelative = false;
	fDoc->fOnionsSelLayer = true;
	fDoc->fOnionsBehind = false;
	fDoc->fOnionFrames[3] = 2;
	fPopup->UpdateValues(false);
	for (VD_CheckBox* box : Boxes())
		EXPECT_FALSE(box->IsEnabled());
	EXPECT_FALSE(fPopup->ClearButton()->IsEnabled());
	EXPECT_TRUE(fPopup->OutlinesOnlyBox()->Value());
	EXPECT_TRUE(fPopup->ColoredFillsBox()->Value());
	EXPECT_FALSE(fPopup->RelativeFramesBox()->Value());
	EXPECT_TRUE(fPopup->SelectedLayerOnlyBox()->Value());
	EXPECT_FALSE(fPopup->DrawBehindBox()->Value());

	fDoc->fOnionsEnabled = true;
	fPopup->UpdateValues(false);
	EXPECT_TRUE(fPopup->OutlinesOnlyBox()->IsEnabled());
	// Colours only matter for filled skins.
	EXPECT_FALSE(fPopup->ColoredFillsBox()->IsEnabled());
	EXPECT_TRUE(fPopup->ClearButton()->IsEnabled());
}

TEST_F(OnionPopupTest, OutlinesOnlyTurnsFillsOffAndOnWithTheColoredBoxFollowing)
{
	fDoc->fOnionsEnabled = true;
	fDoc->fOnionsFilled = false;
	fDoc->fOnionsColored = true;
	fPopup->UpdateValues(false);

	fPopup->OutlinesOnlyBox()->SetValue(false, false, false);
	Send(OnionPopup::kFills);
	EXPECT_TRUE(fDoc->fOnionsFilled);
	EXPECT_TRUE(fPopup->ColoredFillsBox()->IsEnabled());

	fPopup->OutlinesOnlyBox()->SetValue(true, false, false);
	Send(OnionPopup::kFills);
	EXPECT_FALSE(fDoc->fOnionsFilled);
	EXPECT_FALSE(fPopup->ColoredFillsBox()->IsEnabled());
	EXPECT_TRUE(fDoc->fOnionsColored);

	fPopup->RelativeFramesBox()->SetValue(false, false, false);
	Send(OnionPopup::kRelative);
	EXPECT_FALSE(fDoc->fOnionsRelative);
	fPopup->SelectedLayerOnlyBox()->SetValue(false, false, false);
	Send(OnionPopup::kSelectedLayerOnly);
	EXPECT_FALSE(fDoc->fOnionsSelLayer);
	fPopup->DrawBehindBox()->SetValue(false, false, false);
	Send(OnionPopup::kBehind);
	EXPECT_FALSE(fDoc->fOnionsBehind);
}

TEST_F(OnionPopupTest, ClearAllMarkersEmptiesTheFramesAndStaysOffUntilAFrameIsSetAgain)
{
	fDoc->fOnionsEnabled = true;
	fDoc->fOnionFrames[0] = -3;
	fDoc->fOnionFrames[7] = 12;
	fPopup->UpdateValues(false);
	ASSERT_TRUE(fPopup->ClearButton()->IsEnabled());
	Send(OnionPopup::kClearFrames);
	for (int32_t frame : fDoc->fOnionFrames)
		EXPECT_EQ(frame, KovoDoc::kEmptyOnionFrame);
	EXPECT_FALSE(fPopup->ClearButton()->IsEnabled());

	fPopup = std::make_unique<OnionPopup>(fPanel);
	fPopup->UpdateValues(false);
	EXPECT_FALSE(fPopup->ClearButton()->IsEnabled());
	fDoc->fOnionFrames[2] = 5;
	fPopup->UpdateValues(false);
	EXPECT_TRUE(fPopup->ClearButton()->IsEnabled());
}

TEST_F(OnionPopupTest, WithoutADocumentEverythingIsDisabledAndMessagesChangeNothing)
{
	ClosePanel();
	OpenPanel(nullptr);
	fPopup = std::make_unique<OnionPopup>(fPanel);
	fPopup->UpdateValues(false);
	for (VD_CheckBox* box : Boxes())
		EXPECT_FALSE(box->IsEnabled());
	EXPECT_FALSE(fPopup->ClearButton()->IsEnabled());
	Send(OnionPopup::kClearFrames);
}

TEST_F(OnionPopupTest, TheMarkerDialogKeepsMultiLineTextAndTheDocumentWideChoice)
{
	VD_String text("first line");
	bool documentWide = true;
	{
		MarkerDlog dialog(nullptr, &text, &documentWide);
		dialog.UpdateValues(false);
		EXPECT_STREQ(dialog.TextField()->Text().Buffer(), "first line");
		ASSERT_NE(dialog.DocumentWideBox(), nullptr);
		EXPECT_TRUE(dialog.DocumentWideBox()->Value());
		dialog.TextField()->SetValue("one\ntwo\nthree", false, false);
		dialog.DocumentWideBox()->SetValue(false, false, false);
		dialog.UpdateValues(true);
	}
	EXPECT_STREQ(text.Buffer(), "one\ntwo\nthree");
	EXPECT_FALSE(documentWide);

	MarkerDlog layerOnly(nullptr, &text, nullptr);
	EXPECT_EQ(layerOnly.DocumentWideBox(), nullptr);
	layerOnly.UpdateValues(false);
	layerOnly.TextField()->SetValue("new", false, false);
	layerOnly.UpdateValues(true);
	EXPECT_STREQ(text.Buffer(), "new");
}
