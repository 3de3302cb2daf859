#include "vd_widgets/controls/vd_slider.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kSlide = 400;
using SliderLog = std::vector<std::string>;

void ObserveSlider(VD_Object*, const char*, void* context, VD_Message* change)
{
	static_cast<SliderLog*>(context)->push_back(change->GetBool(kValueChangeIsPriorKey) ? "will" : "did");
}

using SliderTest = WidgetFixture;

TEST_F(SliderTest, ANewSliderHasItsDefaults)
{
	VD_Slider slider(200, false, false, kSlide, VD_View::FOLLOW_LEFT);
	EXPECT_EQ(slider.Width(), 200);
	EXPECT_EQ(slider.Height(), StandardWidgetHeight());
	EXPECT_EQ(slider.ThumbSize(), StandardWidgetHeight() - 4);
	EXPECT_EQ(slider.Minimum(), 1);
	EXPECT_EQ(slider.Maximum(), 10);
	EXPECT_EQ(slider.Value(), 1);
	EXPECT_TRUE(slider.HasConstantMessages());
	EXPECT_FALSE(slider.IsFatSlider());
	EXPECT_FALSE(slider.GetSnapToTicks());
	EXPECT_EQ(slider.GetNumTicks(), 0);
	slider.SetRange(0, 100, false);
	EXPECT_EQ(slider.Value(), 1);
	slider.SetValue(150, false, false);
	EXPECT_EQ(slider.Value(), 100);
	slider.SetRange(0, 50, false);
	EXPECT_EQ(slider.Value(), 50);
	EXPECT_EQ(slider.PreviousValue(), 1) << "SetRange leaves the previous value";
	EXPECT_STREQ(slider.ClassName(), "VD_Slider");
	EXPECT_TRUE(slider.IsKindOf("VD_BaseWidget"));

	VD_Slider vertical(120, true, true, kSlide, VD_View::FOLLOW_LEFT);
	EXPECT_EQ(vertical.Width(), StandardWidgetHeight());
	EXPECT_EQ(vertical.Height(), 120);
	EXPECT_TRUE(vertical.GetShowTicks());
}

TEST_F(SliderTest, SnappingCountsTickMultiplesFromZero)
{
	struct Case {
		int32_t minimum;
		int32_t maximum;
		int32_t ticks;
		bool showTicks;
		bool snap;
		bool alt;
		int32_t input;
		int32_t value;
	};
	const Case cases[] = {
	    {0, 100, 4, true, true, false, 30, 25}, {0, 100, 4, true, true, false, 38, 50},
	    {0, 100, 4, true, true, false, 150, 100},
	    {0, 100, 0, true, true, false, 37, 37}, // every integer is a tick
	    {0, 100, 200, true, true, false, 37, 37}, // more ticks than values
	    {1, 10, 3, true, true, false, 2, 3},
	    {1, 10, 3, true, true, false, 1, 0}, // below the minimum, not clamped again
	    {0, 10, 3, true, true, false, 5, 6}, // spacing 3.33: 2 x 3.33 truncated
	    {0, 100, 4, true, false, false, 30, 30},
	    {0, 100, 4, true, false, true, 30, 25}, // Alt snaps while ticks show
	    {0, 100, 4, false, true, true, 30, 30}, // without ticks nothing snaps
	    {5, 5, 4, true, true, false, 9, 5}, // an empty range does not snap
	};
	for (const Case& c : cases) {
		VD_Slider slider(200, false, c.showTicks, kSlide, VD_View::FOLLOW_LEFT);
		slider.SetRange(c.minimum, c.maximum, false);
		slider.SetNumTicks(c.ticks);
		slider.SetSnapToTicks(c.snap);
		if (c.alt)
			KeyDown(kVirtualKeyAlt);
		slider.SetValue(c.input, false, false);
		if (c.alt)
			KeyUp(kVirtualKeyAlt);
		EXPECT_EQ(slider.Value(), c.value)
		    << c.minimum << ".." << c.maximum << " ticks " << c.ticks << " input " << c.input;
	}
}

TEST_F(SliderTest, TurningSnapOnSnapsTheValueAtOnce)
{
	auto* slider = Add(new VD_Slider(200, false, true, kSlide, VD_View::FOLLOW_LEFT), 10, 10);
	slider->SetRange(0, 100, false);
	slider->SetNumTicks(10);
	slider->SetValue(47, false, false);
	SliderLog log;
	slider->AddValueObserver(&ObserveSlider, kValueObservePrior, kWidgetValueKey, &log);
	slider->SetSnapToTicks(true);
	EXPECT_EQ(slider->Value(), 50);
	EXPECT_EQ(log, (SliderLog {"will", "did"}));
	slider->RemoveValueObserver(&ObserveSlider, nullptr, nullptr);
	EXPECT_TRUE(fRoot->codes.empty()) << "setting a value sends nothing";
}

TEST_F(SliderTest, ValueFromPointCoversTheTrackBetweenTheThumbHalves)
{
	for (bool vertical : {false, true}) {
		VD_Slider slider(201, vertical, false, kSlide, VD_View::FOLLOW_LEFT);
		slider.SetRange(0, 100, false);
		const int32_t c = slider.ThumbSize() / 2;
		const int32_t span = 200 - 2 * c;
		auto at = [&](int32_t along) { return vertical ? VD_Point(5, along) : VD_Point(along, 5); };
		struct Case {
			int32_t along;
			int32_t value;
		};
		const Case cases[] = {{c, 0}, {0, 0}, {c + span / 2, 50}, {200 - c, 100}, {200, 100},
		    {c + span / 4, RoundHalfAway(100.0f * float(span / 4) / float(span))}};
		for (const Case& k : cases)
			EXPECT_EQ(slider.ValueFromPoint(at(k.along)), k.value) << k.along;
		slider.SetValue(100, false, false);
		EXPECT_EQ(slider.ThumbPosition(), 200 - c);
		slider.SetValue(0, false, false);
		EXPECT_EQ(slider.ThumbPosition(), c);
	}
}

TEST_F(SliderTest, AVerticalSliderHasItsMinimumAtTheTop)
{
	auto* slider = Add(new VD_Slider(150, true, false, kSlide, VD_View::FOLLOW_LEFT), 20, 20);
	DrawAll();
	Click({30, 21});
	EXPECT_EQ(slider->Value(), 1);
	Click({30, 168});
	EXPECT_EQ(slider->Value(), 10);
}

TEST_F(SliderTest, DraggingSendsOnEveryMoveOnlyWithConstantMessages)
{
	struct Case {
		bool constant;
		int32_t messages;
	};
	for (const Case& c : {Case {true, 4}, Case {false, 1}}) {
		fRoot->codes.clear();
		auto* slider = Add(new VD_Slider(200, false, false, kSlide, VD_View::FOLLOW_LEFT), 20, 20);
		slider->SetRange(0, 100, false);
		slider->SetConstantMessages(c.constant);
		DrawAll();
		Press({30, 25});
		MoveTo({120, 25});
		const int32_t middle = slider->Value();
		EXPECT_GT(middle, 0);
		MoveTo({300, 80}); // beyond the end: the maximum
		EXPECT_EQ(slider->Value(), 100);
		Release({300, 80});
		EXPECT_EQ(fRoot->Count(kSlide), c.messages) << "constant " << c.constant;
		EXPECT_TRUE(slider->IsChanged());
		MoveTo({40, 25});
		EXPECT_EQ(slider->Value(), 100) << "moves without a button do nothing";
		fRoot->RemoveChild(slider);
		delete slider;
	}
}

TEST_F(SliderTest, TheReleaseSnapsWhenAltIsHeld)
{
	auto* slider = Add(new VD_Slider(200, false, true, kSlide, VD_View::FOLLOW_LEFT), 20, 20);
	slider->SetRange(0, 100, false);
	slider->SetNumTicks(2);
	DrawAll();
	Press({80, 25});
	const int32_t pressed = slider->Value();
	ASSERT_NE(pressed % 50, 0);
	KeyDown(kVirtualKeyAlt);
	Release({80, 25});
	KeyUp(kVirtualKeyAlt);
	EXPECT_EQ(slider->Value() % 50, 0);
}

TEST_F(SliderTest, ADisabledSliderIgnoresTheMouse)
{
	auto* slider = Add(new VD_Slider(200, false, false, kSlide, VD_View::FOLLOW_LEFT), 20, 20);
	slider->Enable(false);
	DrawAll();
	Click({150, 25});
	EXPECT_EQ(slider->Value(), 1);
	EXPECT_TRUE(fRoot->codes.empty());
	EXPECT_FALSE(slider->IsChanged());
}

TEST_F(SliderTest, SetValueFromObjectReadsRangeAndValue)
{
	VD_Slider slider(200, false, false, kSlide, VD_View::FOLLOW_LEFT);
	VD_Message message;
	message.Set(VD_Slider::kMinimumKey, 20);
	message.Set(VD_Slider::kMaximumKey, 40);
	message.Set(kWidgetValueKey, 33);
	slider.SetValueFromObject(&message, false, false);
	EXPECT_EQ(slider.Minimum(), 20);
	EXPECT_EQ(slider.Maximum(), 40);
	EXPECT_EQ(slider.Value(), 33);

	VD_Message onlyMinimum;
	onlyMinimum.Set(VD_Slider::kMinimumKey, 0);
	onlyMinimum.Set(kWidgetValueKey, 5);
	slider.SetValueFromObject(&onlyMinimum, false, false);
	EXPECT_EQ(slider.Minimum(), 20) << "a range needs both keys";
	EXPECT_EQ(slider.Value(), 20);

	VD_Number number;
	number.SetInt32(38);
	slider.SetValueFromObject(&number, false, false);
	EXPECT_EQ(slider.Value(), 38);
	VD_String text("25");
	slider.SetValueFromObject(&text, false, false);
	EXPECT_EQ(slider.Value(), 25);
	VD_String words("none");
	slider.SetValueFromObject(&words, false, false);
	EXPECT_EQ(slider.Value(), 20);
	slider.SetValueFromObject(nullptr, false, false);
	EXPECT_EQ(slider.Value(), 20);

	std::unique_ptr<VD_Message> now(slider.ValueForKey(kWidgetValueKey));
	std::unique_ptr<VD_Message> prior(slider.PriorValueForKey(kWidgetValueKey));
	ASSERT_TRUE(now && prior);
	EXPECT_EQ(now->GetInt(kWidgetValueKey), 20);
	EXPECT_EQ(prior->GetInt(kWidgetValueKey), 20);
}

TEST_F(SliderTest, CloneCopiesTheSettings)
{
	VD_Slider slider(200, true, true, kSlide, VD_View::FOLLOW_LEFT);
	slider.SetRange(0, 60, false);
	slider.SetNumTicks(6);
	slider.SetSnapToTicks(true);
	slider.SetFatSlider(true);
	slider.SetConstantMessages(false);
	slider.SetValue(31, false, false);
	std::unique_ptr<VD_View> copy = slider.Clone();
	auto* clone = static_cast<VD_Slider*>(copy.get());
	EXPECT_TRUE(clone->IsVertical());
	EXPECT_TRUE(clone->GetShowTicks());
	EXPECT_TRUE(clone->GetSnapToTicks());
	EXPECT_TRUE(clone->IsFatSlider());
	EXPECT_FALSE(clone->HasConstantMessages());
	EXPECT_EQ(clone->GetNumTicks(), 6);
	EXPECT_EQ(clone->Maximum(), 60);
	EXPECT_EQ(clone->Value(), 30);
	EXPECT_EQ(clone->PreviousValue(), 30);
	EXPECT_EQ(clone->Message(), kSlide);
}

TEST_F(SliderTest, EveryKindDrawsAndOddTickCountsEnd)
{
	auto* plain = Add(new VD_Slider(150, false, true, kSlide, VD_View::FOLLOW_LEFT), 10, 10);
	plain->SetRange(0, 20, false);
	plain->SetValue(10, false, false);
	auto* fat = Add(new VD_Slider(150, false, false, kSlide, VD_View::FOLLOW_LEFT), 10, 50);
	fat->SetFatSlider(true);
	auto* vertical = Add(new VD_Slider(150, true, true, kSlide, VD_View::FOLLOW_LEFT), 200, 10);
	vertical->SetNumTicks(-3);
	auto* empty = Add(new VD_Slider(150, false, true, kSlide, VD_View::FOLLOW_LEFT), 10, 90);
	empty->SetRange(4, 4, false);
	DrawAll();
	SavePng("sliders");
	// The thumb of the plain slider sits at its centre: a widget-fill disc.
	const int32_t centre = 10 + plain->ThumbPosition();
	EXPECT_FALSE(NearColor(PixelAt(centre, 10 + plain->Height() / 2), PixelAt(12, 12), 2));
}

} // namespace
