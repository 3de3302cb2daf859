#include "vd_widgets/controls/vd_spinner.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/controls/vd_refreshbutton.h"
#include "vd_widgets/controls/vd_spinnerwnd.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

class SpinnerTest : public WidgetFixture { };

// Where spoke i's outer end lies in layer coordinates, for a spinner placed at origin.
VD_Point OuterEnd(const VD_Spinner& spinner, uint32_t spoke, VD_Point origin)
{
	const float r = spinner.Radius();
	const float* ends = spinner.SpokeEnds(spoke);
	const float x = float(origin.x) + r + (ends[0] + ends[2]) / 2.0f;
	const float y = float(origin.y) + r + (ends[1] + ends[3]) / 2.0f;
	return VD_Point(int32_t(std::lround(x)), int32_t(std::lround(y)));
}

TEST_F(SpinnerTest, GeometryFollowsTheStandardHeight)
{
	for (uint32_t size : {0u, 1u, 3u}) {
		SCOPED_TRACE(size);
		VD_Spinner spinner(size, false);
		const uint32_t n = size == 0 ? 1 : size;
		const float radius = float(int32_t(n) * StandardWidgetHeight()) / 2.0f;
		EXPECT_EQ(spinner.SizeMultiplier(), n);
		EXPECT_EQ(spinner.Width(), int32_t(n) * StandardWidgetHeight());
		EXPECT_EQ(spinner.Height(), spinner.Width());
		EXPECT_FLOAT_EQ(spinner.Radius(), radius);
		EXPECT_FLOAT_EQ(spinner.InnerRadius(), std::ceil((radius - 2.0f) * 0.58f));
		EXPECT_FLOAT_EQ(spinner.OuterRadius(), (radius - 2.0f) * 0.96133f);
		EXPECT_EQ(spinner.PenWidth(), int32_t(2 * n));
		EXPECT_NEAR(spinner.StepInterval(), 41.667f, 0.01f);
	}
}

TEST_F(SpinnerTest, SpokesStartUpAndRunClockwise)
{
	VD_Spinner spinner(1, false);
	const float* up = spinner.SpokeEnds(0);
	EXPECT_NEAR(up[0], 0.0f, 1e-4f);
	EXPECT_NEAR(up[1], -spinner.InnerRadius(), 1e-4f);
	EXPECT_NEAR(up[3], -spinner.OuterRadius(), 1e-4f);
	// A quarter turn clockwise on screen is to the right.
	const float* right = spinner.SpokeEnds(3);
	EXPECT_NEAR(right[2], spinner.OuterRadius(), 1e-4f);
	EXPECT_NEAR(right[3], 0.0f, 1e-4f);
	EXPECT_FLOAT_EQ(spinner.Opacity(0), 0.18f);
	EXPECT_FLOAT_EQ(spinner.Opacity(11), 1.0f);
	for (uint32_t i = 1; i < VD_Spinner::kSpokes; i++)
		EXPECT_GT(spinner.Opacity(i), spinner.Opacity(i - 1));
}

TEST_F(SpinnerTest, StepsOnEverySecondTickAtThirtyTicksASecond)
{
	VD_Spinner spinner(1, false);
	std::vector<int32_t> stepsAt;
	float brightest = 11;
	for (int32_t tick = 1; tick <= 12; tick++) {
		spinner.DrawFrame(nullptr, tick - 1, float(tick) / 30.0f, 30.0f);
		uint32_t now = 0;
		for (uint32_t i = 0; i < VD_Spinner::kSpokes; i++) {
			if (spinner.Opacity(i) == 1.0f)
				now = i;
		}
		if (float(now) != brightest)
			stepsAt.push_back(tick);
		brightest = float(now);
	}
	// The first tick only records the time.
	EXPECT_EQ(stepsAt, (std::vector<int32_t> {3, 5, 7, 9, 11}));
}

TEST_F(SpinnerTest, OneStepMovesTheBrightestSpokeToTheTop)
{
	VD_Spinner spinner(1, false);
	spinner.DrawFrame(nullptr, 0, 0.5f, 30.0f);
	spinner.DrawFrame(nullptr, 1, 0.52f, 30.0f);
	EXPECT_FLOAT_EQ(spinner.Opacity(0), 0.18f);
	spinner.DrawFrame(nullptr, 2, 0.55f, 30.0f);
	EXPECT_FLOAT_EQ(spinner.Opacity(0), 1.0f);
	EXPECT_FLOAT_EQ(spinner.Opacity(1), 0.18f);
}

TEST_F(SpinnerTest, CloneKeepsTheRotationAndRestartsTheClock)
{
	VD_Spinner spinner(2, false);
	spinner.drawWhenStopped = false;
	spinner.DrawFrame(nullptr, 0, 1.0f, 30.0f);
	spinner.DrawFrame(nullptr, 1, 1.1f, 30.0f);
	std::unique_ptr<VD_View> copy = spinner.Clone();
	auto* clone = static_cast<VD_Spinner*>(copy.get());
	ASSERT_TRUE(clone->IsKindOf("VD_Spinner"));
	EXPECT_FALSE(clone->drawWhenStopped);
	EXPECT_EQ(clone->PenWidth(), 4);
	for (uint32_t i = 0; i < VD_Spinner::kSpokes; i++)
		EXPECT_EQ(clone->Opacity(i), spinner.Opacity(i));
	// A fresh clock: its first tick records only.
	clone->DrawFrame(nullptr, 0, 5.0f, 30.0f);
	EXPECT_EQ(clone->Opacity(0), spinner.Opacity(0));
}

TEST_F(SpinnerTest, DrawsTheRingUnlessHiddenWhileStopped)
{
	auto* shown = Add(new VD_Spinner(2, false), 10, 10);
	auto* hidden = Add(new VD_Spinner(2, false), 100, 10);
	hidden->drawWhenStopped = false;
	DrawAll();
	const rgb_color background = PixelAt(5, 5);
	// The brightest spoke (11) is nearly the outline colour; its middle is inked.
	const VD_Point ink = OuterEnd(*shown, 11, VD_Point(10, 10));
	EXPECT_FALSE(NearColor(PixelAt(ink.x, ink.y), background, 8))
	    << Describe(PixelAt(ink.x, ink.y));
	const VD_Point none = OuterEnd(*hidden, 11, VD_Point(100, 10));
	EXPECT_TRUE(NearColor(PixelAt(none.x, none.y), background, 0));
}

// A layer over the fixture's whose redraw paints its background first, as a dialog's does.
class PaintedLayer : public VD_Layer {
public:
	PaintedLayer()
	    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void DrawViews() override
	{
		if (VD_Graphics* graphics = BeginDraw()) {
			graphics->Clear(VD_ThemeColors::WindowBackground);
			graphics->EndDraw();
		}
		drawn++;
		VD_Layer::DrawViews();
	}
	int32_t drawn = 0;
};

TEST_F(SpinnerTest, StoppingAHiddenSpinnerRedrawsItsLayerWithoutIt)
{
	auto* layer = new PaintedLayer();
	layer->SetSize(200, 100);
	auto* spinner = new VD_Spinner(2, false);
	spinner->drawWhenStopped = false;
	layer->AddView(spinner);
	spinner->MoveTo(10, 10);
	fWindow->AddLayer(layer, false, false, false);
	layer->DrawViews();
	const auto pixel = [layer](VD_Point p) {
		VD_PixelBuffer* buffer = layer->Image().Buffer();
		buffer->EnsureRowBytes();
		const uint8_t* at = buffer->data + ptrdiff_t(p.y) * buffer->rowBytes + ptrdiff_t(p.x) * 4;
		return rgb_color {at[2], at[1], at[0], at[3]};
	};
	const rgb_color background = pixel(VD_Point(2, 2));
	const auto inkedSpokes = [&] {
		int32_t inked = 0;
		for (uint32_t i = 0; i < VD_Spinner::kSpokes; i++) {
			if (!NearColor(pixel(OuterEnd(*spinner, i, VD_Point(10, 10))), background, 8))
				inked++;
		}
		return inked;
	};
	EXPECT_EQ(inkedSpokes(), 0);
	spinner->StartAnimation();
	ASSERT_TRUE(spinner->IsAnimating());
	Advance(100);
	EXPECT_GT(inkedSpokes(), 0);
	const int32_t drawnBefore = layer->drawn;
	spinner->StopAnimation();
	EXPECT_FALSE(spinner->IsAnimating());
	EXPECT_EQ(layer->drawn, drawnBefore + 1);
	EXPECT_EQ(inkedSpokes(), 0);
	fWindow->RemoveLayer(layer);
	delete layer;
}

TEST_F(SpinnerTest, AnimationAdvancesOnTheWindowTimer)
{
	auto* spinner = Add(new VD_Spinner(1, false), 10, 10);
	DrawAll();
	spinner->StartAnimation();
	const auto brightest = [spinner] {
		for (uint32_t i = 0; i < VD_Spinner::kSpokes; i++) {
			if (spinner->Opacity(i) == 1.0f)
				return i;
		}
		return VD_Spinner::kSpokes;
	};
	int32_t steps = 0;
	uint32_t last = brightest();
	for (int32_t ms = 0; ms < 1000; ms += 10) {
		Advance(10);
		const uint32_t now = brightest();
		if (now != last) {
			// One place clockwise at a time.
			EXPECT_EQ(now, (last + 1) % VD_Spinner::kSpokes);
			steps++;
		}
		last = now;
	}
	// About fifteen steps a second, never more than one per 41.67 ms.
	EXPECT_GE(steps, 10);
	EXPECT_LE(steps, 24);
	spinner->StopAnimation();
}

TEST_F(SpinnerTest, StoppingOutsideAnyLayerDoesNothing)
{
	VD_Spinner spinner(1, false);
	spinner.StartAnimation();
	EXPECT_FALSE(spinner.IsAnimating());
	spinner.AnimationStopped(nullptr);
}

// #pragma mark - Refresh button

class RefreshButtonTest : public WidgetFixture { };

TEST_F(RefreshButtonTest, BuiltFromItsFrames)
{
	VD_RefreshButton button;
	for (int32_t i = 0; i < VD_RefreshButton::kFrames; i++)
		ASSERT_NE(button.FrameImage(i), nullptr);
	const VD_PixelBuffer* first = button.FrameImage(0);
	EXPECT_EQ(button.Width(), std::max(first->width, first->height));
	EXPECT_EQ(button.Height(), StandardWidgetHeight());
	EXPECT_EQ(button.message, 14021);
	EXPECT_TRUE(button.drawWhenStopped);
	EXPECT_EQ(button.Frame(), 0);
	EXPECT_FALSE(button.IsAnimating());
}

TEST_F(RefreshButtonTest, FramesAreClamped)
{
	struct Case {
		int32_t index;
		int32_t stored;
	};
	VD_RefreshButton button;
	for (const Case& c : {Case {5, 5}, Case {15, 11}, Case {-3, 0}, Case {11, 11}, Case {0, 0}}) {
		button.SetFrame(c.index, false, false);
		EXPECT_EQ(button.Frame(), c.stored) << c.index;
	}
}

TEST_F(RefreshButtonTest, ValueFromObjects)
{
	VD_RefreshButton button;
	VD_Number number;
	number.SetInt32(4);
	button.SetValueFromObject(&number, false, false);
	EXPECT_EQ(button.Frame(), 4);
	VD_String text("7");
	button.SetValueFromObject(&text, false, false);
	EXPECT_EQ(button.Frame(), 7);
	EXPECT_EQ(button.PreviousFrame(), 4);
	VD_Message message;
	message.Set(kWidgetValueKey, int32_t(9));
	button.SetValueFromObject(&message, false, false);
	EXPECT_EQ(button.Frame(), 9);
	VD_String junk("x");
	button.SetValueFromObject(&junk, false, false);
	EXPECT_EQ(button.Frame(), 0);
	button.SetFrame(3, false, false);
	button.SetValueFromObject(nullptr, false, false);
	EXPECT_EQ(button.Frame(), 0);
}

TEST_F(RefreshButtonTest, ReportsItsFrameAsTheWidgetValue)
{
	VD_RefreshButton button;
	button.SetFrame(6, false, false);
	EXPECT_TRUE(button.HasValueForKey(kWidgetValueKey));
	EXPECT_FALSE(button.HasValueForKey("other"));
	std::unique_ptr<VD_Message> value(button.ValueForKey(kWidgetValueKey));
	ASSERT_NE(value, nullptr);
	EXPECT_EQ(value->GetInt(kWidgetValueKey), 6);
	std::unique_ptr<VD_Message> prior(button.PriorValueForKey(kWidgetValueKey));
	EXPECT_EQ(prior->GetInt(kWidgetValueKey), 0);
}

TEST_F(RefreshButtonTest, StepsAtTwentyFourFramesASecondAndWraps)
{
	VD_RefreshButton button;
	button.SetFrame(10, false, false);
	button.DrawFrame(nullptr, 0, 1.0f, 30.0f);
	EXPECT_EQ(button.Frame(), 10);
	button.DrawFrame(nullptr, 1, 1.03f, 30.0f);
	EXPECT_EQ(button.Frame(), 10);
	button.DrawFrame(nullptr, 2, 1.05f, 30.0f);
	EXPECT_EQ(button.Frame(), 11);
	button.DrawFrame(nullptr, 3, 1.10f, 30.0f);
	EXPECT_EQ(button.Frame(), 0);
	EXPECT_EQ(button.PreviousFrame(), 11);
}

TEST_F(RefreshButtonTest, SendsItsMessageOnlyForAReleaseInside)
{
	auto* button = Add(new VD_RefreshButton(), 20, 20);
	DrawAll();
	const VD_Point inside(25, 25);
	Click(inside);
	EXPECT_EQ(fRoot->Count(VD_RefreshButton::kDefaultMessage), 1);
	Press(inside);
	Release(VD_Point(20 + button->Width() + 5, 25));
	EXPECT_EQ(fRoot->Count(VD_RefreshButton::kDefaultMessage), 1);
	button->message = 0;
	Click(inside);
	EXPECT_EQ(fRoot->codes.size(), 1u);
}

TEST_F(RefreshButtonTest, HiddenWhileIdleUnlessHighlighted)
{
	auto* button = Add(new VD_RefreshButton(), 20, 20);
	button->drawWhenStopped = false;
	DrawAll();
	const rgb_color background = PixelAt(5, 5);
	const VD_PixelBuffer* image = button->FrameImage(0);
	const int32_t cx = 20 + button->Width() / 2;
	const int32_t cy = 20 + std::max(0, (button->Height() - image->height) / 2) + 1;
	bool anyInk = false;
	for (int32_t x = 20; x < 20 + button->Width(); x++)
		anyInk = anyInk || !NearColor(PixelAt(x, cy), background, 0);
	EXPECT_FALSE(anyInk);
	button->SetHighlighted(true);
	button->Redraw(false);
	for (int32_t x = 20; x < 20 + button->Width(); x++)
		anyInk = anyInk || !NearColor(PixelAt(x, cy), background, 0);
	EXPECT_TRUE(anyInk);
	(void)cx;
}

// #pragma mark - Busy window

class SpinnerWndTest : public WidgetFixture { };

TEST_F(SpinnerWndTest, BuiltHiddenWithASpinningRingAndTheMessage)
{
	auto* window = new VD_SpinnerWnd("Busy", "Saving items", fWindow, 2);
	vdp::NativeWindow* native = window->GetHWND();
	ASSERT_NE(native, nullptr);
	EXPECT_FALSE(native->IsVisible());
	ASSERT_EQ(window->CountLayers(), 1);
	VD_Spinner* spinner = window->Spinner();
	ASSERT_NE(spinner, nullptr);
	EXPECT_EQ(spinner->SizeMultiplier(), 3u);
	EXPECT_TRUE(spinner->IsAnimating());
	const VD_Rect frame = window->GetClientFrame();
	EXPECT_EQ(frame.Width(), window->GetLayer(0)->Bounds().Width());
	EXPECT_GT(frame.Height(), spinner->Height() + 16);

	auto* bare = new VD_SpinnerWnd("Busy", nullptr, fWindow, 7);
	EXPECT_EQ(bare->GetClientFrame().Height(), bare->Spinner()->Height() + 16);

	window->Show();
	EXPECT_TRUE(native->IsVisible());
	window->Close();
	bare->Close();
	Pump();
}

} // namespace
