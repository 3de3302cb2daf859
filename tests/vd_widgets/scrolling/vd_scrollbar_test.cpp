#include "vd_widgets/scrolling/vd_scrollbar.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kScroll = 300;
using ScrollCodes = std::vector<int32_t>;

// A 300 x 20 bar: T = 20, track 40 .. 259, thumb 40 long.
constexpr int32_t kLength = 300;
constexpr int32_t kThick = 20;

VD_ScrollBar* MakeBar(bool vertical)
{
	auto* bar = new VD_ScrollBar(kLength, vertical, kScroll, VD_View::FOLLOW_LEFT);
	if (vertical)
		bar->SetSize(kThick, kLength);
	else
		bar->SetSize(kLength, kThick);
	return bar;
}

std::string Str(const VD_Rect& r)
{
	return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right)
	    + "," + std::to_string(r.bottom);
}

// Along the axis, across at a fixed offset.
VD_Point At(bool vertical, int32_t along, int32_t across = 10)
{
	return vertical ? VD_Point(across, along) : VD_Point(along, across);
}

struct ScrollChangeLog {
	MessageRecorder* recorder;
	std::vector<std::string> lines;
};

void ObserveScrollBar(VD_Object*, const char*, void* context, VD_Message* change)
{
	auto* log = static_cast<ScrollChangeLog*>(context);
	const bool prior = change->GetBool(kValueChangeIsPriorKey);
	log->lines.push_back(std::string(prior ? "will" : "did") + " after "
	    + std::to_string(log->recorder->codes.size()) + " messages");
}

TEST(ScrollBarThickness, IsTheStandardHeightTimesPoint889Rounded)
{
	struct Case {
		int32_t height;
		int32_t thickness;
	};
	for (const Case& c : {Case {20, 18}, Case {22, 20}, Case {29, 26}, Case {11, 10}})
		EXPECT_EQ(ScrollBarThicknessFor(c.height), c.thickness) << c.height;
}

using ScrollBarTest = WidgetFixture;

TEST_F(ScrollBarTest, ANewBarHasItsDefaultsAndTheStandardThickness)
{
	VD_ScrollBar vertical(120, true, kScroll, VD_View::FOLLOW_LEFT);
	EXPECT_EQ(vertical.Width(), GetScrollBarThickness());
	EXPECT_EQ(vertical.Height(), 120);
	EXPECT_EQ(GetScrollBarThickness(), ScrollBarThicknessFor(StandardWidgetHeight()));
	VD_ScrollBar horizontal(120, false, kScroll, VD_View::FOLLOW_LEFT);
	EXPECT_EQ(horizontal.Width(), 120);
	EXPECT_EQ(horizontal.Height(), GetScrollBarThickness());
	int32_t minimum = -1;
	int32_t maximum = -1;
	horizontal.GetRange(minimum, maximum);
	EXPECT_EQ(minimum, 0);
	EXPECT_EQ(maximum, 100);
	EXPECT_EQ(horizontal.GetValue(), 0);
	EXPECT_EQ(horizontal.LineStep(), 5);
	EXPECT_EQ(horizontal.PageStep(), 20);
	EXPECT_STREQ(horizontal.ClassName(), "VD_ScrollBar");
	EXPECT_TRUE(horizontal.IsKindOf("VD_BaseWidget"));
	EXPECT_TRUE(horizontal.HasValueForKey(kWidgetValueKey));
	EXPECT_FALSE(horizontal.HasValueForKey("Other"));
}

TEST_F(ScrollBarTest, ThumbGeometryFollowsTheValueWithAFixedLength)
{
	struct Case {
		int32_t value;
		int32_t thumbStart;
	};
	const Case cases[] = {{0, 20}, {25, 75}, {50, 130}, {100, 240}, {-10, 20}, {300, 240}};
	for (bool vertical : {false, true}) {
		std::unique_ptr<VD_ScrollBar> bar(MakeBar(vertical));
		for (const Case& c : cases) {
			bar->SetValue(c.value, false, false);
			const VD_Rect thumb = bar->ThumbRect();
			const VD_Rect expected = vertical ? VD_Rect(0, c.thumbStart, 19, c.thumbStart + 39)
			                                  : VD_Rect(c.thumbStart, 0, c.thumbStart + 39, 19);
			EXPECT_EQ(Str(thumb), Str(expected)) << "value " << c.value << " vertical " << vertical;
		}
		EXPECT_EQ(Str(bar->FirstArrowRect()), Str(VD_Rect(0, 0, 19, 19)));
		EXPECT_EQ(Str(bar->SecondArrowRect()),
		    Str(vertical ? VD_Rect(0, 280, 19, 299) : VD_Rect(280, 0, 299, 19)));
		EXPECT_EQ(Str(bar->TrackRect()),
		    Str(vertical ? VD_Rect(0, 40, 19, 259) : VD_Rect(40, 0, 259, 19)));
	}
}

TEST_F(ScrollBarTest, EmptyRangeKeepsTheThumbAtTheStart)
{
	std::unique_ptr<VD_ScrollBar> bar(MakeBar(false));
	bar->SetRange(7, 7, false);
	EXPECT_EQ(bar->GetValue(), 7);
	EXPECT_EQ(Str(bar->ThumbRect()), Str(VD_Rect(20, 0, 59, 19)));
	EXPECT_EQ(bar->ValueFromPoint({200, 5}), 7);
}

TEST_F(ScrollBarTest, HitTestNamesEveryPart)
{
	struct Case {
		int32_t along;
		int32_t across;
		int32_t part;
	};
	// Value 50: thumb 130 .. 169.
	const Case cases[] = {
	    {-1, 5, VD_ScrollBar::kPartNone},
	    {0, 0, VD_ScrollBar::kPartFirstArrow},
	    {19, 19, VD_ScrollBar::kPartFirstArrow},
	    {20, 5, VD_ScrollBar::kPartTrackBefore},
	    {129, 5, VD_ScrollBar::kPartTrackBefore},
	    {130, 5, VD_ScrollBar::kPartThumb},
	    {169, 19, VD_ScrollBar::kPartThumb},
	    {170, 5, VD_ScrollBar::kPartTrackAfter},
	    {279, 5, VD_ScrollBar::kPartTrackAfter},
	    {280, 5, VD_ScrollBar::kPartSecondArrow},
	    {299, 19, VD_ScrollBar::kPartSecondArrow},
	    {300, 5, VD_ScrollBar::kPartNone},
	    {150, 20, VD_ScrollBar::kPartNone},
	    {150, -1, VD_ScrollBar::kPartNone},
	};
	for (bool vertical : {false, true}) {
		std::unique_ptr<VD_ScrollBar> bar(MakeBar(vertical));
		bar->SetValue(50, false, false);
		for (const Case& c : cases) {
			EXPECT_EQ(bar->HitTest(At(vertical, c.along, c.across)), c.part)
			    << c.along << ", " << c.across << " vertical " << vertical;
		}
	}
}

TEST_F(ScrollBarTest, ValueFromPointCentresTheThumbOnThePointer)
{
	struct Case {
		int32_t along;
		int32_t value;
	};
	// value = (p - 40) / 219 x 100, rounded, clamped.
	const Case cases[] = {{40, 0}, {41, 0}, {42, 1}, {150, 50}, {259, 100}, {0, 0}, {299, 100}};
	for (bool vertical : {false, true}) {
		std::unique_ptr<VD_ScrollBar> bar(MakeBar(vertical));
		for (const Case& c : cases)
			EXPECT_EQ(bar->ValueFromPoint(At(vertical, c.along)), c.value) << c.along;
		bar->SetRange(-50, 50, false);
		EXPECT_EQ(bar->ValueFromPoint(At(vertical, 150)), 0);
	}
	// Too short for arrows and thumb: the minimum.
	VD_ScrollBar shortBar(60, false, kScroll, VD_View::FOLLOW_LEFT);
	shortBar.SetSize(60, 20);
	EXPECT_EQ(shortBar.ValueFromPoint({30, 5}), 0);
}

TEST_F(ScrollBarTest, SettersClampAndKeepThePreviousValue)
{
	std::unique_ptr<VD_ScrollBar> bar(MakeBar(false));
	bar->SetValue(60, false, false);
	EXPECT_EQ(bar->PreviousValue(), 0);
	bar->SetValue(150, false, false);
	EXPECT_EQ(bar->GetValue(), 100);
	EXPECT_EQ(bar->PreviousValue(), 60);
	bar->SetValue(-3, false, false);
	EXPECT_EQ(bar->GetValue(), 0);

	bar->SetValue(80, false, false);
	bar->SetRange(10, 40, false);
	EXPECT_EQ(bar->GetValue(), 40);
	EXPECT_EQ(bar->PreviousValue(), 0) << "SetRange leaves the previous value";
	bar->SetRange(50, 70, false);
	EXPECT_EQ(bar->GetValue(), 50);

	std::unique_ptr<VD_Message> prior(bar->PriorValueForKey(kWidgetValueKey));
	std::unique_ptr<VD_Message> now(bar->ValueForKey(kWidgetValueKey));
	ASSERT_TRUE(prior && now);
	EXPECT_EQ(prior->GetInt(kWidgetValueKey), 0);
	EXPECT_EQ(now->GetInt(kWidgetValueKey), 50);
	EXPECT_EQ(bar->ValueForKey("Other"), nullptr);
}

TEST_F(ScrollBarTest, SetRangeDoesNotNotifyAndSetValueWithMessageSendsInsideTheChange)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	ScrollChangeLog log {fRoot, {}};
	bar->AddValueObserver(&ObserveScrollBar, kValueObservePrior, kWidgetValueKey, &log);
	bar->SetValue(90, true, true);
	bar->SetRange(0, 50, true);
	EXPECT_EQ(bar->GetValue(), 50);
	EXPECT_EQ(
	    log.lines, (std::vector<std::string> {"will after 0 messages", "did after 0 messages"}));
	EXPECT_TRUE(fRoot->codes.empty()) << "SetValue sends no message";

	log.lines.clear();
	bar->SetValueWithMessage(20);
	EXPECT_EQ(
	    log.lines, (std::vector<std::string> {"will after 0 messages", "did after 1 messages"}));
	EXPECT_EQ(fRoot->codes, (ScrollCodes {kScroll}));

	log.lines.clear();
	bar->SetValue(30, true, false);
	EXPECT_TRUE(log.lines.empty());
	EXPECT_EQ(bar->PreviousValue(), 20);
	bar->RemoveValueObserver(&ObserveScrollBar, nullptr, nullptr);
}

TEST_F(ScrollBarTest, StepMovesByLinesOrPages)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	bar->SetValue(50, false, false);
	struct Case {
		bool forward;
		bool page;
		bool withMessage;
		int32_t value;
		size_t messages;
	};
	const Case cases[] = {{true, false, false, 55, 0}, {false, true, true, 35, 1},
	    {true, true, true, 55, 2}, {false, false, false, 50, 2}};
	for (const Case& c : cases) {
		bar->Step(c.forward, c.page, c.withMessage);
		EXPECT_EQ(bar->GetValue(), c.value);
		EXPECT_EQ(fRoot->codes.size(), c.messages);
	}
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsEvery110Milliseconds)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	const VD_Point secondArrow(20 + 290, 30);
	Press(secondArrow);
	EXPECT_EQ(bar->PressedPart(), VD_ScrollBar::kPartSecondArrow);
	EXPECT_NE(bar->RepeatTimer(), 0);
	struct Case {
		uint32_t advance;
		int32_t value;
	};
	// The press steps at once; the timer steps at 110, 220, 330 ms.
	const Case cases[] = {{0, 5}, {100, 5}, {10, 10}, {100, 10}, {10, 15}, {110, 20}};
	for (const Case& c : cases) {
		Advance(c.advance);
		EXPECT_EQ(bar->GetValue(), c.value) << "after " << c.advance;
		EXPECT_EQ(fRoot->Count(kScroll), c.value / 5);
	}
	Release(secondArrow);
	EXPECT_EQ(bar->RepeatTimer(), 0);
	EXPECT_EQ(bar->PressedPart(), VD_ScrollBar::kPartNone);
	Advance(500);
	EXPECT_EQ(bar->GetValue(), 20);
	EXPECT_EQ(fRoot->Count(kScroll), 4) << "the release sends nothing";
}

TEST_F(ScrollBarTest, AnArrowHeldAtTheLimitKeepsSending)
{
	auto* bar = Add(MakeBar(true), 20, 0);
	bar->SetValue(0, false, false);
	DrawAll();
	const VD_Point firstArrow(30, 5);
	Press(firstArrow);
	Advance(330);
	EXPECT_EQ(bar->GetValue(), 0);
	EXPECT_EQ(fRoot->Count(kScroll), 4);
	Release(firstArrow);
}

TEST_F(ScrollBarTest, MovingOffAHeldArrowPausesTheRepeat)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	Press({25, 30});
	bar->SetValue(50, false, false);
	MoveTo({200, 30});
	Advance(330);
	EXPECT_EQ(bar->GetValue(), 50);
	EXPECT_EQ(bar->HotPart(), VD_ScrollBar::kPartTrackAfter);
	EXPECT_EQ(fRoot->Count(kScroll), 1);
	MoveTo({25, 30});
	Advance(110);
	EXPECT_EQ(bar->GetValue(), 45);
	EXPECT_EQ(fRoot->Count(kScroll), 2);
	Release({25, 30});
}

TEST_F(ScrollBarTest, PagingTowardTheMouseStopsUnderIt)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	// Local x 200: pages of 20 put the thumb centre at 84, 128, 172, 216; at 80 it covers 200.
	Press({220, 30});
	EXPECT_EQ(bar->GetValue(), 20);
	Advance(1000);
	EXPECT_EQ(bar->GetValue(), 80);
	EXPECT_EQ(bar->HotPart(), VD_ScrollBar::kPartThumb);
	EXPECT_EQ(fRoot->Count(kScroll), 4);
	Release({220, 30});
	EXPECT_EQ(bar->RepeatTimer(), 0);
}

TEST_F(ScrollBarTest, DraggingTheThumbSendsOnEveryMove)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	const int32_t timers = fWindow->CountTimers();
	Press({60, 30});
	EXPECT_EQ(bar->PressedPart(), VD_ScrollBar::kPartThumb);
	EXPECT_EQ(bar->RepeatTimer(), 0);
	EXPECT_EQ(fWindow->CountTimers(), timers);
	EXPECT_TRUE(fRoot->codes.empty());
	MoveTo({170, 30});
	EXPECT_EQ(bar->GetValue(), 50);
	MoveTo({170, 31});
	EXPECT_EQ(bar->GetValue(), 50);
	MoveTo({170, 200}); // far off the bar: still dragging
	EXPECT_EQ(bar->GetValue(), 50);
	MoveTo({400, 200});
	EXPECT_EQ(bar->GetValue(), 100);
	EXPECT_EQ(fRoot->Count(kScroll), 4);
	Release({400, 200});
	EXPECT_EQ(fRoot->Count(kScroll), 4);
	Advance(300);
	EXPECT_EQ(fRoot->Count(kScroll), 4);
}

TEST_F(ScrollBarTest, ADisabledBarIgnoresTheMouse)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	bar->Enable(false);
	DrawAll();
	Press({310, 30});
	Advance(300);
	EXPECT_EQ(bar->GetValue(), 0);
	EXPECT_EQ(bar->PressedPart(), VD_ScrollBar::kPartNone);
	EXPECT_EQ(bar->RepeatTimer(), 0);
	Release({310, 30});
	EXPECT_TRUE(fRoot->codes.empty());
}

TEST_F(ScrollBarTest, DisablingAHeldBarStopsTheRepeat)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	Press({310, 30});
	EXPECT_NE(bar->RepeatTimer(), 0);
	bar->Enable(false);
	EXPECT_EQ(bar->RepeatTimer(), 0);
	Advance(500);
	Release({310, 30});
	EXPECT_EQ(bar->GetValue(), 5);
	EXPECT_EQ(fRoot->Count(kScroll), 1);
	EXPECT_EQ(bar->PressedPart(), VD_ScrollBar::kPartNone);
}

TEST_F(ScrollBarTest, ABarDestroyedWhileRepeatingStopsItsTimer)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	DrawAll();
	const int32_t timers = fWindow->CountTimers();
	Press({310, 30});
	EXPECT_EQ(fWindow->CountTimers(), timers + 1);
	fRoot->RemoveChild(bar);
	EXPECT_EQ(fWindow->CountTimers(), timers);
	delete bar;
	Advance(300);
	Release({310, 30});
	EXPECT_EQ(fRoot->Count(kScroll), 1);
}

TEST_F(ScrollBarTest, SetValueFromObjectReadsNumbersTextsAndMessages)
{
	std::unique_ptr<VD_ScrollBar> bar(MakeBar(false));
	VD_Number number;
	number.SetInt32(42);
	bar->SetValueFromObject(&number, false, false);
	EXPECT_EQ(bar->GetValue(), 42);
	VD_String text("17");
	bar->SetValueFromObject(&text, false, false);
	EXPECT_EQ(bar->GetValue(), 17);
	VD_Message message;
	message.Set(kWidgetValueKey, 250);
	bar->SetValueFromObject(&message, false, false);
	EXPECT_EQ(bar->GetValue(), 100);
	VD_Message empty;
	bar->SetValueFromObject(&empty, false, false);
	EXPECT_EQ(bar->GetValue(), 0);
	bar->SetValue(9, false, false);
	bar->SetValueFromObject(nullptr, false, false);
	EXPECT_EQ(bar->GetValue(), 0);
}

TEST_F(ScrollBarTest, CloneCopiesSettingsButNoGesture)
{
	auto* bar = Add(MakeBar(true), 20, 0);
	bar->SetRange(10, 90, false);
	bar->SetSteps(3, 30);
	bar->SetValue(40, false, false);
	bar->SetSquareEnds();
	DrawAll();
	Press({30, 5});
	std::unique_ptr<VD_View> copy = bar->Clone();
	Release({30, 5});
	auto* clone = static_cast<VD_ScrollBar*>(copy.get());
	EXPECT_TRUE(clone->IsVertical());
	EXPECT_TRUE(clone->HasSquareEnds());
	EXPECT_EQ(clone->Message(), kScroll);
	int32_t minimum = 0;
	int32_t maximum = 0;
	clone->GetRange(minimum, maximum);
	EXPECT_EQ(minimum, 10);
	EXPECT_EQ(maximum, 90);
	EXPECT_EQ(clone->GetValue(), 37);
	EXPECT_EQ(clone->PreviousValue(), 37);
	EXPECT_EQ(clone->LineStep(), 3);
	EXPECT_EQ(clone->PageStep(), 30);
	EXPECT_EQ(clone->PressedPart(), VD_ScrollBar::kPartNone);
	EXPECT_EQ(clone->RepeatTimer(), 0);
	EXPECT_EQ(clone->Width(), bar->Width());
	EXPECT_EQ(clone->Height(), bar->Height());
}

TEST_F(ScrollBarTest, TheThumbIsDrawnOnlyWhenEnabled)
{
	auto* bar = Add(MakeBar(false), 20, 20);
	bar->SetValue(50, false, false);
	DrawAll();
	// Thumb 130 .. 169 at layer x 150 .. 189; its face is a thumb-gradient colour.
	const rgb_color thumb = PixelAt(20 + 150, 30);
	const rgb_color track = PixelAt(20 + 100, 30);
	EXPECT_FALSE(NearColor(thumb, track, 2)) << Describe(thumb) << " " << Describe(track);
	SavePng("scrollbar");
	bar->Enable(false);
	bar->Redraw(false);
	EXPECT_TRUE(NearColor(PixelAt(20 + 150, 30), PixelAt(20 + 100, 30), 2));
}

} // namespace
