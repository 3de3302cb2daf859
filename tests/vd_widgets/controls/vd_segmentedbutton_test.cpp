#include "vd_widgets/controls/vd_segmentedbutton.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_tooltip.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kChosen = 310;
constexpr int32_t kLeft = 20;
constexpr int32_t kTop = 50;
constexpr rgb_color kSegmentImageColor {220, 30, 30, 255};

struct PriorLog {
	std::vector<int32_t> prior;
	std::vector<int32_t> after;
	static void Record(VD_Object* object, const char* key, void* context, VD_Message* change)
	{
		auto* log = static_cast<PriorLog*>(context);
		if (change->GetBool(kValueChangeIsPriorKey)) {
			log->prior.push_back(change->GetInt(kValueChangeOldKey));
			return;
		}
		std::unique_ptr<VD_Message> value(object->ValueForKey(key));
		log->after.push_back(value->GetInt(kWidgetValueKey));
	}
};

class SegmentedButtonTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		for (int32_t i = 0; i < 3; i++) {
			fImages[i] = std::make_unique<VD_BaseImage>();
			ASSERT_EQ(fImages[i]->Allocate(10 * (i + 1), 8, 32), 0);
			fImages[i]->Fill(kSegmentImageColor);
		}
	}
	// Three image segments 10, 20 and 30 wide, with labels.
	VD_SegmentedButton* AddThree()
	{
		auto* button = Add(new VD_SegmentedButton(kChosen), kLeft, kTop);
		const char* labels[] = {"On", "Off", "Auto"};
		for (int32_t i = 0; i < 3; i++)
			button->AddSegment(*fImages[i]->Buffer(), labels[i]);
		return button;
	}
	static int32_t Padding() { return RoundHalfAway(float(StandardWidgetHeight()) * 1.222f); }
	// The middle of segment i in client coordinates.
	VD_Point Middle(int32_t segment) const
	{
		const int32_t p = Padding();
		int32_t left = kLeft;
		for (int32_t i = 0; i < segment; i++)
			left += p + 10 * (i + 1);
		return {left + (p + 10 * (segment + 1)) / 2, kTop + p / 2};
	}

	std::unique_ptr<VD_BaseImage> fImages[3];
};

TEST_F(SegmentedButtonTest, WidthsComeFromImagesAndLabels)
{
	const int32_t p = Padding();
	VD_SegmentedButton button(1);
	EXPECT_EQ(button.Font(), ButtonFont());
	button.AddSegment(*fImages[1]->Buffer(), "Image");
	button.AddSegment(VD_PixelBuffer {}, "Text");
	EXPECT_EQ(button.SegmentWidth(0), p + 20);
	EXPECT_EQ(button.SegmentWidth(1), p + ButtonFont()->StringWidth("Text"));
	EXPECT_EQ(button.Width(), button.SegmentWidth(0) + button.SegmentWidth(1));
	EXPECT_EQ(button.Height(), p);
	EXPECT_EQ(button.PreferredSize().x, button.Width());
}

TEST_F(SegmentedButtonTest, ASixtyFifthSegmentIsNotAdded)
{
	VD_SegmentedButton button(1);
	for (int32_t i = 0; i < VD_SegmentedButton::kMaxSegments; i++)
		button.AddSegment(*fImages[0]->Buffer(), "");
	const int32_t width = button.Width();
	button.AddSegment(*fImages[2]->Buffer(), "Extra");
	EXPECT_EQ(button.CountSegments(), 64);
	EXPECT_EQ(button.Width(), width);
}

TEST_F(SegmentedButtonTest, SegmentAtLooksOnlyAtX)
{
	const int32_t p = Padding();
	VD_SegmentedButton* button = AddThree();
	button->SetSegmentEnabled(1, false);
	const int32_t end = 3 * p + 60;
	struct Case {
		int32_t x;
		bool any;
		int32_t expected;
	} const cases[] = {
	    {0, false, 0},
	    {p + 9, false, 0},
	    {p + 10, true, 1},
	    {p + 10, false, -1},
	    {2 * p + 30, false, 2},
	    {end - 1, false, 2},
	    {end, true, -1},
	    {-5, true, 0},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(button->SegmentAt({c.x, 1000}, c.any), c.expected) << c.x << " " << c.any;
	}
	// Indexes beyond the capacity are ignored.
	button->SetSegmentEnabled(64, false);
	button->SetSegmentEnabled(-1, false);
}

TEST_F(SegmentedButtonTest, ChoicesByPressAndRelease)
{
	enum Where { kSeg0, kSeg1, kSeg2, kOutside };
	struct Case {
		const char* name;
		int32_t startValue;
		int32_t disabled;
		Where press;
		Where move;
		Where release;
		int32_t value;
		int32_t messages;
	} const cases[] = {
	    {"another segment", 0, -1, kSeg1, kSeg1, kSeg1, 1, 1},
	    {"the selected segment", 1, -1, kSeg1, kSeg1, kSeg1, 1, 0},
	    {"dragged to another", 0, -1, kSeg0, kSeg2, kSeg2, 2, 1},
	    {"released outside", 0, -1, kSeg1, kOutside, kOutside, 0, 0},
	    {"a disabled segment", 0, 1, kSeg1, kSeg1, kSeg1, 0, 0},
	    {"dragged onto a disabled one", 0, 1, kSeg2, kSeg1, kSeg1, 0, 0},
	    {"from a disabled one", 0, 1, kSeg1, kSeg2, kSeg2, 2, 1},
	    {"a value beyond the segments", 7, -1, kSeg0, kSeg0, kSeg0, 0, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VD_SegmentedButton* button = AddThree();
		button->SetValue(c.startValue, false, false);
		if (c.disabled >= 0)
			button->SetSegmentEnabled(c.disabled, false);
		DrawAll();
		auto at = [&](Where where) {
			return where == kOutside ? VD_Point {kLeft, kTop + 200} : Middle(int32_t(where));
		};
		fRoot->codes.clear();
		Press(at(c.press));
		MoveTo(at(c.move));
		Release(at(c.release));
		EXPECT_EQ(button->Value(), c.value);
		EXPECT_EQ(fRoot->Count(kChosen), c.messages);
		EXPECT_EQ(button->HotSegment(), -1);
		EXPECT_EQ(button->IsChanged(), false);
		fRoot->RemoveChild(button);
		delete button;
	}
}

TEST_F(SegmentedButtonTest, ADisabledControlIgnoresTheMouse)
{
	VD_SegmentedButton* button = AddThree();
	button->Enable(false);
	DrawAll();
	Click(Middle(2));
	EXPECT_EQ(button->Value(), 0);
	EXPECT_EQ(fRoot->Count(kChosen), 0);
}

TEST_F(SegmentedButtonTest, SetValueStoresAnyIndexWithoutAMessage)
{
	VD_SegmentedButton* button = AddThree();
	DrawAll();
	button->SetValue(7, true, true);
	EXPECT_EQ(button->Value(), 7);
	EXPECT_TRUE(fRoot->codes.empty());
	std::unique_ptr<VD_Message> value(button->ValueForKey(kWidgetValueKey));
	EXPECT_EQ(value->GetInt(kWidgetValueKey), 7);
	std::unique_ptr<VD_Message> prior(button->PriorValueForKey(kWidgetValueKey));
	EXPECT_EQ(prior->GetInt(kWidgetValueKey), 0);
	EXPECT_EQ(button->ValueForKey("Other"), nullptr);
}

TEST_F(SegmentedButtonTest, ValuesFromObjects)
{
	VD_SegmentedButton button(1);
	VD_Number number;
	number.SetInt32(2);
	VD_String text("5 segments");
	VD_String notANumber("none");
	VD_Message withValue;
	withValue.Set(kWidgetValueKey, int32_t(4));
	VD_Message without;
	struct Case {
		VD_Object* object;
		int32_t expected;
	} const cases[] = {
	    {&number, 2}, {&text, 5}, {&notANumber, 0}, {&withValue, 4}, {&without, 0}, {nullptr, 0}};
	for (const Case& c : cases) {
		button.SetValue(9, false, false);
		button.SetValueFromObject(c.object, false, false);
		EXPECT_EQ(button.Value(), c.expected);
	}
}

TEST_F(SegmentedButtonTest, ObserversSeeTheValueBeforeAndAfter)
{
	VD_SegmentedButton* button = AddThree();
	DrawAll();
	PriorLog log;
	button->AddValueObserver(
	    PriorLog::Record, kValueObserveNew | kValueObservePrior, kWidgetValueKey, &log);
	Click(Middle(2));
	button->SetValue(1, false, true);
	button->SetValue(0, false, false);
	EXPECT_EQ(log.prior, (std::vector<int32_t> {0, 2}));
	EXPECT_EQ(log.after, (std::vector<int32_t> {2, 1}));
	button->RemoveValueObserver(PriorLog::Record, kWidgetValueKey, &log);
}

TEST_F(SegmentedButtonTest, HoverShowsTheLabelAsToolTip)
{
	VD_SegmentedButton* button = AddThree();
	DrawAll();
	MoveTo(Middle(2));
	EXPECT_STREQ(button->ToolTipText().Buffer(), "Auto");
	MoveTo(Middle(0));
	EXPECT_STREQ(button->ToolTipText().Buffer(), "On");
}

TEST_F(SegmentedButtonTest, TheShownSegmentIsDrawnPressedAndImagesCentred)
{
	VD_SegmentedButton* button = AddThree();
	button->SetValue(1, false, false);
	DrawAll();
	const VD_Point centre = Middle(1);
	const int32_t imageLeft = kLeft + Padding() + 10 + (Padding() + 20) / 2 - 10;
	// The selected segment's image is moved by one pixel, the others are not.
	EXPECT_TRUE(NearColor(PixelAt(imageLeft + 1, centre.y), kSegmentImageColor, 2));
	EXPECT_FALSE(NearColor(PixelAt(imageLeft, centre.y - 5), kSegmentImageColor, 2));
	const rgb_color selectedFill = PixelAt(centre.x + 12, kTop + 3);
	const rgb_color plainFill = PixelAt(Middle(2).x + 18, kTop + 3);
	EXPECT_FALSE(NearColor(selectedFill, plainFill, 4))
	    << Describe(selectedFill) << " " << Describe(plainFill);
	SavePng("segmented");
	// Copies keep segments and value.
	std::unique_ptr<VD_View> copy = button->Clone();
	auto* twin = static_cast<VD_SegmentedButton*>(copy.get());
	EXPECT_EQ(twin->CountSegments(), 3);
	EXPECT_EQ(twin->Value(), 1);
	EXPECT_STREQ(twin->SegmentLabel(2).Buffer(), "Auto");
	EXPECT_EQ(twin->Message(), kChosen);
}

} // namespace
