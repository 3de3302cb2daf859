// The progress panel long operations lay over a window, on the headless window system: its
// place, its bar, its end, and what its pump lets through while the operation runs.
#include "dialogs/document/genericprogress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/import/genericprogress.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_inputhold.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kGenericProgressClicked = 7701;

class GenericProgressTest : public WidgetFixture {
protected:
	void TearDown() override
	{
		// A test that failed half-way leaves no panel current for the next.
		while (GenericProgress* panel = GenericProgress::Current()) {
			if (panel->Window() != nullptr)
				panel->Window()->RemoveLayer(panel);
			delete panel;
		}
		vdp::ClearQuit();
		WidgetFixture::TearDown();
	}

	// An event that notes it ran, as the pump delivers it.
	void InjectMarker(int32_t* ran)
	{
		fFake->InjectEvent([ran] { (*ran)++; });
	}

	// The panel's bar as its own image holds it, one row through the middle.
	std::vector<uint32_t> BarRow(GenericProgress* panel)
	{
		VD_PixelBuffer* image = panel->Image().Buffer();
		const VD_Rect bar = panel->Bar()->GetLayerFrame();
		const int32_t y = (bar.top + bar.bottom) / 2;
		std::vector<uint32_t> row;
		for (int32_t x = bar.left; x <= bar.right; x++) {
			uint32_t pixel = 0;
			std::memcpy(&pixel, image->data + y * image->rowBytes + x * 4, 4);
			row.push_back(pixel);
		}
		return row;
	}
};

TEST_F(GenericProgressTest, WithoutAPanelUpdateChangesAndPumpsNothing)
{
	ASSERT_EQ(GenericProgress::Current(), nullptr);
	int32_t ran = 0;
	InjectMarker(&ran);
	GenericProgress::Update(false, 0.5f);
	GenericProgress::Update(true, 1.0f);
	EXPECT_EQ(ran, 0);
	EXPECT_FALSE(vdp::InputHeld());
	Pump();
	EXPECT_EQ(ran, 1);
}

TEST_F(GenericProgressTest, TheBarFollowsAndDoneEndsThePanel)
{
	const int32_t layers = fWindow->CountLayers();
	GenericProgress* panel = GenericProgress::Show("Working", fWindow);
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(GenericProgress::Current(), panel);
	EXPECT_EQ(fWindow->CountLayers(), layers + 1);
	EXPECT_EQ(panel->Bounds().Width(), GenericProgress::kWidth);
	EXPECT_EQ(panel->Bounds().Height(), GenericProgress::kHeight);
	EXPECT_STREQ(panel->MessageView()->Text().Buffer(), "Working");
	EXPECT_EQ(panel->Bar()->GetLayerFrame().left, 16);
	EXPECT_EQ(panel->Bar()->GetLayerFrame().top, 32);
	EXPECT_EQ(panel->Bar()->Width(), 368);

	int32_t ran = 0;
	InjectMarker(&ran);
	GenericProgress::Update(false, 0.25f);
	EXPECT_FLOAT_EQ(panel->Bar()->GetValue(), 0.25f);
	// One pump per report, never a wait.
	EXPECT_EQ(ran, 1);

	GenericProgress::Update(true, 1.0f);
	EXPECT_EQ(GenericProgress::Current(), nullptr);
	EXPECT_EQ(fWindow->CountLayers(), layers);
	EXPECT_FALSE(vdp::InputHeld());
	InjectMarker(&ran);
	GenericProgress::Update(false, 0.5f);
	EXPECT_EQ(ran, 1);
}

TEST_F(GenericProgressTest, ThePanelIsCentredInTheClientAreaAndNeverClamped)
{
	struct Case {
		int32_t width;
		int32_t height;
		int32_t x;
		int32_t y;
	};
	const Case cases[] = {{400, 300, 0, 114}, {300, 200, -50, 64}, {801, 73, 200, 0}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.width);
		fWindow->SetContentSize(c.width, c.height);
		auto panel = std::make_unique<GenericProgress>("Centred", fWindow);
		EXPECT_EQ(panel->Bounds().left, c.x);
		EXPECT_EQ(panel->Bounds().top, c.y);
	}
	EXPECT_EQ(GenericProgress::Current(), nullptr);
}

TEST_F(GenericProgressTest, ASecondPanelReplacesTheFirst)
{
	GenericProgress* first = GenericProgress::Show("First", fWindow);
	GenericProgress* second = GenericProgress::Show("Second", fWindow);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(GenericProgress::Current(), second);
	GenericProgress::Update(false, 0.75f);
	EXPECT_FLOAT_EQ(second->Bar()->GetValue(), 0.75f);
	EXPECT_FLOAT_EQ(first->Bar()->GetValue(), 0.0f);

	// The first going does not orphan the current one.
	fWindow->RemoveLayer(first);
	delete first;
	EXPECT_EQ(GenericProgress::Current(), second);
	EXPECT_TRUE(vdp::InputHeld());
	GenericProgress::Update(true, 1.0f);
	EXPECT_EQ(GenericProgress::Current(), nullptr);
	EXPECT_FALSE(vdp::InputHeld());
}

TEST_F(GenericProgressTest, APanelInNoWindowIsNeitherUpdatedNorDeleted)
{
	auto panel = std::make_unique<GenericProgress>("Alone", fWindow);
	GenericProgress::Update(true, 0.5f);
	EXPECT_EQ(GenericProgress::Current(), panel.get());
	EXPECT_FLOAT_EQ(panel->Bar()->GetValue(), 0.0f);
	panel.reset();
	EXPECT_EQ(GenericProgress::Current(), nullptr);
	EXPECT_EQ(GenericProgress::Show("No window", nullptr), nullptr);
	EXPECT_EQ(GenericProgress::Current(), nullptr);
}

TEST_F(GenericProgressTest, FractionsOutsideTheRangeShowAnEmptyOrAFullBar)
{
	GenericProgress* panel = GenericProgress::Show("Bar", fWindow);
	ASSERT_NE(panel, nullptr);
	auto rowAt = [&](float fraction) {
		GenericProgress::Update(false, fraction);
		return BarRow(panel);
	};
	const std::vector<uint32_t> empty = rowAt(0.0f);
	const std::vector<uint32_t> full = rowAt(1.0f);
	EXPECT_NE(empty, full);
	EXPECT_EQ(rowAt(-0.5f), empty);
	EXPECT_EQ(rowAt(-1e9f), empty);
	EXPECT_EQ(rowAt(1.5f), full);
	EXPECT_EQ(rowAt(1e9f), full);
	const std::vector<uint32_t> half = rowAt(0.5f);
	EXPECT_NE(half, empty);
	EXPECT_NE(half, full);
	GenericProgress::Update(true, 1.0f);
}

TEST_F(GenericProgressTest, AClickDuringTheOperationWaitsUntilItIsDone)
{
	Add(new VD_Button("Press", kGenericProgressClicked, 80, false), 10, 10);
	DrawAll();
	GenericProgress* panel = GenericProgress::Show("Busy", fWindow);
	ASSERT_NE(panel, nullptr);
	int32_t ran = 0;
	fFake->InjectMouseDown(fNative, 1, 20, 15);
	fFake->InjectMouseUp(fNative, 1, 20, 15);
	InjectMarker(&ran);
	for (int32_t step = 1; step <= 4; step++)
		GenericProgress::Update(false, float(step) / 5.0f);
	// Events other than input went through; the click did not.
	EXPECT_EQ(ran, 1);
	EXPECT_EQ(fRoot->Count(kGenericProgressClicked), 0);
	EXPECT_GT(vdp::HeldInputCount(), 0);
	GenericProgress::Update(true, 1.0f);
	EXPECT_EQ(fRoot->Count(kGenericProgressClicked), 1);
	EXPECT_EQ(vdp::HeldInputCount(), 0);
}

TEST_F(GenericProgressTest, AQuitDuringTheOperationEndsTheLoopsAfterwards)
{
	ASSERT_NE(GenericProgress::Show("Quitting", fWindow), nullptr);
	vdp::PostQuit(7);
	GenericProgress::Update(false, 0.5f);
	EXPECT_FALSE(vdp::QuitPending());
	// A nested loop run meanwhile is not ended by it.
	int32_t turns = 0;
	EXPECT_TRUE(vdp::RunNestedLoop([&] { return ++turns > 2; }));
	GenericProgress::Update(true, 1.0f);
	EXPECT_TRUE(vdp::QuitPending());
	EXPECT_EQ(vdp::QuitCode(), 7);
	EXPECT_FALSE(vdp::NextMessage());
}

TEST_F(GenericProgressTest, TheModelsImportsReportToThePanel)
{
	const GenericProgressHook saved = SetGenericProgressHook(&GenericProgress::Update);
	ASSERT_NE(GenericProgress::Show("Import Vector File", fWindow), nullptr);
	KovoDoc document;
	// A file that cannot be opened ends the display at once.
	document.ImportSVG("/nonexistent/folder/drawing.svg");
	EXPECT_EQ(GenericProgress::Current(), nullptr);
	(void)SetGenericProgressHook(saved);
}

} // namespace
