// The library's row cells: where the folder spinner goes and how the caption gives way to it,
// and the badge that marks a changed file of an open document and takes its review clicks.
#include "panels/library/librarycells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "panels/library/libraryitem.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_refreshbutton.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class LibraryCellsTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		for (VD_BaseImage* image : {&fPencil, &fBlank, &fIcon}) {
			ASSERT_EQ(image->Allocate(16, 16, 32), 0);
			std::memset(image->RowAddress(0), 0, static_cast<size_t>(image->RowBytes()) * 16);
		}
	}
	void TearDown() override
	{
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		WidgetFixture::TearDown();
	}
	std::unique_ptr<VD_ResourceImages> fImages;
	VD_BaseImage fPencil;
	VD_BaseImage fBlank;
	VD_BaseImage fIcon;
};

TEST_F(LibraryCellsTest, TheSpinnerSitsAtTheRightEndWhenItFits)
{
	const VD_Rect wide = NameColumnViewControl::SpinnerRect(200, 24, 15, 16, 16);
	EXPECT_EQ(wide.left, 199 - 16);
	EXPECT_EQ(wide.top, 4);
	EXPECT_EQ(wide.Width(), 16);
	const VD_Rect odd = NameColumnViewControl::SpinnerRect(200, 23, 15, 16, 16);
	EXPECT_EQ(odd.top, 3);
	// Image, 4 units and the spinner do not fit: no spinner.
	EXPECT_EQ(NameColumnViewControl::SpinnerRect(36, 24, 15, 16, 16).Width(), 0);
	EXPECT_GT(NameColumnViewControl::SpinnerRect(37, 24, 15, 16, 16).Width(), 0);
	EXPECT_EQ(NameColumnViewControl::CaptionWidth(20, 100), 76);
	EXPECT_EQ(NameColumnViewControl::CaptionWidth(20, 0), 0) << "clamped at 0";
}

TEST_F(LibraryCellsTest, TheNameCellTurnsItsSpinnerWhileRefreshing)
{
	VD_TextControlSettings caption;
	caption.text = "";
	caption.editable = false;
	auto* cell = Add(new NameColumnViewControl(fIcon.Buffer(), caption), 0, 0);
	cell->SetSize(200, 24);
	VD_Message state;
	state.Set(kStaticPictureLabelKey, "props");
	state.Set("NameColumnViewControl_Refreshable", "TRUE");
	state.Set("NameColumnViewControl_IsRefreshing", "TRUE");
	cell->SetValueFromObject(&state, false, false);
	EXPECT_TRUE(cell->Refreshable());
	EXPECT_TRUE(cell->Refreshing());
	ASSERT_NE(cell->Spinner(), nullptr);
	EXPECT_TRUE(cell->Spinner()->IsAnimating());
	EXPECT_LT(static_cast<VD_View*>(cell->Spinner())->Frame().left, 200);
	EXPECT_LE(cell->CaptionField()->Frame().right + 4, static_cast<VD_View*>(cell->Spinner())->Frame().left);

	std::unique_ptr<VD_View> clone = cell->Clone();
	auto* copy = static_cast<NameColumnViewControl*>(clone.get());
	EXPECT_TRUE(copy->Refreshing());
	ASSERT_NE(copy->Spinner(), nullptr);
	EXPECT_NE(copy->Spinner(), cell->Spinner());

	state.Set("NameColumnViewControl_IsRefreshing", "FALSE");
	cell->SetValueFromObject(&state, false, false);
	EXPECT_FALSE(cell->Spinner()->IsAnimating());

	// Too narrow for icon, gap and spinner: the spinner is not seen, the caption keeps 0 or more.
	cell->SetSize(30, 24);
	state.Set("NameColumnViewControl_IsRefreshing", "TRUE");
	cell->SetValueFromObject(&state, false, false);
	EXPECT_GE(static_cast<VD_View*>(cell->Spinner())->Frame().left, 10000);
	EXPECT_GE(cell->CaptionField()->Width(), 0);
}

TEST_F(LibraryCellsTest, TheBadgeShowsChangedFilesAndTakesReviewClicks)
{
	auto* badge = Add(new AssetModifiedControl(fPencil.Buffer(), fBlank.Buffer(), nullptr), 10, 10);
	LibraryItem entry;
	entry.kind = LIBKIND_OPEN_DOCUMENT;
	entry.reviewedTime = 100;
	auto owned = std::make_unique<LibraryItem>();
	LibraryItem* asset = owned.get();
	entry.AppendChild(std::move(owned));
	asset->modificationTime = 200;

	VD_Message state;
	state.SetPtr("asset", asset);
	badge->SetValueFromObject(&state, false, false);
	EXPECT_EQ(badge->Image(), fPencil.Buffer());
	EXPECT_EQ(badge->Asset(), asset);
	asset->reviewedTime = 300;
	badge->SetValueFromObject(&state, false, false);
	EXPECT_EQ(badge->Image(), fBlank.Buffer());
	state.SetPtr("asset", &entry);
	entry.modificationTime = 500;
	badge->SetValueFromObject(&state, false, false);
	EXPECT_EQ(badge->Image(), fBlank.Buffer()) << "an open-document entry never shows the badge";
	VD_Message empty;
	badge->SetValueFromObject(&empty, false, false);
	EXPECT_EQ(badge->Image(), fBlank.Buffer());
	EXPECT_EQ(badge->Asset(), nullptr);

	badge->MouseDown(VD_Point(2, 2), 1, 0, nullptr);
	badge->MouseDown(VD_Point(2, 2), 1, AssetModifiedControl::kAltModifier, nullptr);
	EXPECT_EQ(fRoot->Count(AssetModifiedControl::kReviewOne), 1);
	EXPECT_EQ(fRoot->Count(AssetModifiedControl::kReviewAll), 1);
}

} // namespace
