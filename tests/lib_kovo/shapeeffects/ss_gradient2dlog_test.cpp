#include "lib_kovo/shapeeffects/ss_gradient2dlog.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr int32_t kAltPress = 4;
constexpr int32_t kDeleteKeyCode = -5;

// The edited gradient with stops at the given locations (white to black by default) and its
// dialog, without a document.
struct StopBarDialog {
	SS_Gradient2 edited;
	std::unique_ptr<SS_Gradient2Dlog> dialog;

	explicit StopBarDialog(std::initializer_list<float> middle = {})
	{
		for (float location : middle)
			edited.AddStop(0, location, rgb_color {255, 0, 0, 255});
		dialog = std::make_unique<SS_Gradient2Dlog>(nullptr, nullptr,
		    rgb_color {0, 0, 255, 255}, rgb_color {255, 255, 255, 255}, 0.0f, &edited);
	}
	SS_Gradient2& Copy() { return dialog->WorkingCopy(); }
	// A point in the band below the bar at the pixel of a location.
	VD_Point Below(float location) const
	{
		return VD_Point(dialog->StopPixel(location), dialog->StopBarRect().bottom + 8);
	}
	void Press(VD_Point point, int32_t modifiers = 0)
	{
		dialog->MouseDown(point, 1, modifiers, nullptr);
	}
	void Move(VD_Point point) { dialog->MouseMoved(point, 0, nullptr); }
	void Release(VD_Point point) { dialog->MouseUp(point, 1, 0, nullptr); }
	int32_t Selected()
	{
		int32_t found = -1;
		for (int32_t i = 0; i < Copy().CountStops(); i++) {
			if (Copy().Stop(i)->fSelected) {
				EXPECT_EQ(found, -1) << "two stops selected";
				found = i;
			}
		}
		return found;
	}
};

} // namespace

TEST(Gradient2Dialog, StartsWithTheFirstStopSelectedAndTheBarMapsLocations)
{
	StopBarDialog bar({0.5f});
	EXPECT_EQ(bar.Copy().CountStops(), 3);
	EXPECT_EQ(bar.Selected(), 0);
	EXPECT_EQ(bar.dialog->DragIndex(), -1);
	const VD_Rect rect = bar.dialog->StopBarRect();
	EXPECT_EQ(rect.right - rect.left, SS_Gradient2Dlog::kBarWidth - 1);
	EXPECT_EQ(bar.dialog->StopPixel(0.0f), rect.left);
	EXPECT_EQ(bar.dialog->StopPixel(2.0f), rect.right);
	EXPECT_FLOAT_EQ(bar.dialog->PixelLocation(rect.right + 40), 1.0f);
}

TEST(Gradient2Dialog, PressAwayFromTheStopsAddsOneInTheGradientsColour)
{
	StopBarDialog bar;
	float before[4] = {};
	bar.Copy().ColorAt(0.5f, before);
	bar.Press(bar.Below(0.5f));
	ASSERT_EQ(bar.Copy().CountStops(), 3);
	EXPECT_EQ(bar.dialog->DragIndex(), 1);
	EXPECT_EQ(bar.Selected(), 1);
	const GradientStop* added = bar.Copy().Stop(1);
	EXPECT_NEAR(added->fLocation.CurValue(), 0.5f, 0.01f);
	const rgb_color colour = added->fColor.CurRGB();
	EXPECT_NEAR(colour.r, 128, 2);
	EXPECT_EQ(colour.a, 255);
	// The gradient looks the same until the stop moves.
	float after[4] = {};
	bar.Copy().ColorAt(0.3f, after);
	float reference[4] = {};
	SS_Gradient2().ColorAt(0.3f, reference);
	EXPECT_NEAR(after[0], reference[0], 0.01f);
	// Outside the band below the bar nothing is added.
	bar.Release(bar.Below(0.5f));
	bar.Press(VD_Point(100, bar.dialog->StopBarRect().bottom + 30));
	EXPECT_EQ(bar.Copy().CountStops(), 3);
}

TEST(Gradient2Dialog, PressNearTwoStopsPicksTheFirst)
{
	StopBarDialog bar({0.5f, 0.51f});
	const int32_t count = bar.Copy().CountStops();
	const int32_t between = (bar.dialog->StopPixel(0.5f) + bar.dialog->StopPixel(0.51f)) / 2;
	bar.Press(VD_Point(between, bar.dialog->StopBarRect().bottom + 4));
	EXPECT_EQ(bar.Copy().CountStops(), count);
	ASSERT_GE(bar.Selected(), 0);
	EXPECT_FLOAT_EQ(bar.Copy().Stop(bar.Selected())->fLocation.CurValue(), 0.5f);
	EXPECT_EQ(bar.dialog->DragIndex(), bar.Selected());
}

TEST(Gradient2Dialog, DeleteKeepsAtLeastTwoStops)
{
	StopBarDialog two;
	two.dialog->KeyDown(kDeleteKeyCode, 0, 0);
	EXPECT_EQ(two.Copy().CountStops(), 2);

	StopBarDialog three({0.5f});
	three.Press(three.Below(0.5f));
	three.Release(three.Below(0.5f));
	three.dialog->KeyDown(kDeleteKeyCode, 0, 0);
	ASSERT_EQ(three.Copy().CountStops(), 2);
	EXPECT_FLOAT_EQ(three.Copy().Stop(1)->fLocation.CurValue(), 1.0f);
	// The live update has given the edited effect the same stops.
	EXPECT_EQ(three.edited.CountStops(), 2);
	// Nothing selected, nothing deleted.
	StopBarDialog none({0.25f, 0.75f});
	for (int32_t i = 0; i < none.Copy().CountStops(); i++)
		none.Copy().Stop(i)->fSelected = false;
	none.dialog->KeyDown(-4, 0, 0);
	EXPECT_EQ(none.Copy().CountStops(), 4);
}

TEST(Gradient2Dialog, DraggingPastANeighbourKeepsTheSameStop)
{
	StopBarDialog bar({0.25f, 0.5f});
	bar.Press(bar.Below(0.25f));
	ASSERT_EQ(bar.dialog->DragIndex(), 1);
	const GradientStop* dragged = bar.Copy().Stop(1);
	bar.Move(VD_Point(bar.dialog->StopPixel(0.8f), 0));
	EXPECT_EQ(bar.dialog->DragIndex(), 2);
	EXPECT_EQ(bar.Copy().Stop(2), dragged);
	EXPECT_NEAR(dragged->fLocation.CurValue(), 0.8f, 0.01f);
	EXPECT_FLOAT_EQ(bar.Copy().Stop(1)->fLocation.CurValue(), 0.5f);
	// Every move updates the edited effect live.
	EXPECT_NEAR(bar.edited.Stop(2)->fLocation.GetValue(0), 0.8f, 0.01f);
	bar.Release(VD_Point(0, 0));
	EXPECT_EQ(bar.dialog->DragIndex(), -1);
}

TEST(Gradient2Dialog, AltPressDuplicatesTheStopAndDragsTheCopy)
{
	StopBarDialog bar({0.5f});
	bar.Press(bar.Below(0.5f), kAltPress);
	ASSERT_EQ(bar.Copy().CountStops(), 4);
	const int32_t copy = bar.dialog->DragIndex();
	ASSERT_GE(copy, 0);
	EXPECT_EQ(bar.Selected(), copy);
	const GradientStop* duplicate = bar.Copy().Stop(copy);
	EXPECT_FLOAT_EQ(duplicate->fLocation.CurValue(), 0.5f);
	const rgb_color colour = duplicate->fColor.CurRGB();
	EXPECT_EQ(colour.r, 255);
	EXPECT_EQ(colour.g, 0);
	bar.Move(VD_Point(bar.dialog->StopPixel(0.7f), 0));
	int32_t atHalf = 0;
	for (int32_t i = 0; i < bar.Copy().CountStops(); i++)
		atHalf += bar.Copy().Stop(i)->fLocation.CurValue() == 0.5f;
	EXPECT_EQ(atHalf, 1);
	EXPECT_NEAR(duplicate->fLocation.CurValue(), 0.7f, 0.01f);

	// Away from every stop Alt adds a stop just as a plain press does.
	StopBarDialog plain;
	plain.Press(plain.Below(0.3f), kAltPress);
	EXPECT_EQ(plain.Copy().CountStops(), 3);
}

TEST(Gradient2Dialog, SwatchColourGoesToTheSelectedStop)
{
	StopBarDialog bar({0.5f});
	bar.Press(bar.Below(0.5f));
	bar.Release(bar.Below(0.5f));
	VD_Message choose(SS_Gradient2Dlog::kColorMessage);
	bar.dialog->HandleMessage(&choose);
	// Without widgets the swatch colour is white.
	const rgb_color colour = bar.Copy().Stop(1)->fColor.CurRGB();
	EXPECT_EQ(colour.g, 255);
	EXPECT_EQ(bar.Copy().Stop(0)->fColor.CurRGB().r, 255);
	EXPECT_EQ(AnimColor::ToRGB(bar.edited.Stop(1)->fColor.GetValue(0)).g, 255);
}
