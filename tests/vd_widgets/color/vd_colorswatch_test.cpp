#include "vd_widgets/color/vd_colorswatch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/color/vd_colorpicker.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kColorCode = 520;
constexpr int32_t kBegin = 521;
constexpr int32_t kEnd = 522;
constexpr int32_t kSwatchX = 40;
constexpr int32_t kSwatchY = 40;
constexpr int32_t kVirtualKeyReturn = 0x0D;
constexpr int32_t kVirtualKeyEscape = 0x1B;

// Keeps every message that climbs to it as "code" or "code r g b a" for colour messages.
class ColorRecorder : public VD_View {
public:
	ColorRecorder()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		std::string entry = std::to_string(message->fWhat);
		VD_String color;
		if (message->FindString(kColorMessageKey, color))
			entry += std::string(" ") + color.Buffer();
		log.push_back(entry);
	}
	std::vector<std::string> log;
};

using SwatchLog = std::vector<std::string>;

std::string ColorEntry(rgb_color c)
{
	return std::to_string(kColorCode) + " " + std::to_string(c.r) + " " + std::to_string(c.g) + " "
	    + std::to_string(c.b) + " " + std::to_string(c.a);
}

class ColorSwatchTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fRecorder = Add(new ColorRecorder(), 0, 0);
		fRecorder->SetSize(kWidth, kHeight);
	}
	VD_ColorSwatch* AddSwatch(rgb_color color, bool hasAlpha)
	{
		auto* swatch = new VD_ColorSwatch(color, kColorCode, hasAlpha);
		fRecorder->AddChild(swatch);
		swatch->MoveTo(kSwatchX, kSwatchY);
		DrawAll();
		return swatch;
	}
	VD_Point InFace() const { return {kSwatchX + 6, kSwatchY + 10}; }
	VD_Point OnEyedropper(const VD_ColorSwatch& swatch) const
	{
		const VD_Rect area = swatch.EyedropperArea();
		return {kSwatchX + (area.left + area.right) / 2, kSwatchY + (area.top + area.bottom) / 2};
	}
	// The picker window that a modal run opened, and its picker.
	static vdp::NativeWindow* PickerWindow(vdp::NativeWindow* main)
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows()) {
			if (window != main && VD_Wnd::FromHWND(window) != nullptr
			    && VD_Wnd::FromHWND(window)->CountLayers() > 0)
				return window;
		}
		return nullptr;
	}
	static VD_ColorPicker* PickerIn(vdp::NativeWindow* window)
	{
		return static_cast<VD_ColorPicker*>(VD_Wnd::FromHWND(window)->GetLayer(0));
	}
	// Clicks the swatch's face; the script runs inside the picker's modal loop with the
	// picker and its window.
	void OpenPickerWith(std::function<void(VD_ColorPicker*, vdp::NativeWindow*)> script)
	{
		fFake->InjectMouseDown(fNative, 1, InFace().x, InFace().y);
		fFake->InjectMouseUp(fNative, 1, InFace().x, InFace().y);
		fFake->InjectEvent([this, script] {
			vdp::NativeWindow* window = PickerWindow(fNative);
			ASSERT_NE(window, nullptr);
			fPickerSeen = true;
			script(PickerIn(window), window);
		});
		Pump();
	}

	ColorRecorder* fRecorder = nullptr;
	bool fPickerSeen = false;
};

TEST_F(ColorSwatchTest, ConstructionPlacesTheEyedropperAtTheRightEnd)
{
	VD_ColorSwatch* swatch = AddSwatch({10, 20, 30, 0}, false);
	EXPECT_EQ(swatch->Width(), 56);
	EXPECT_EQ(swatch->Height(), 32);
	EXPECT_EQ(swatch->Value().a, 255);
	VD_StaticPicture* picture = swatch->Eyedropper();
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(picture->ToolTipDelay(), 0.75f);
	const int32_t pw = picture->Width();
	const int32_t ph = picture->Height();
	EXPECT_EQ(picture->Frame().left, 56 - pw);
	EXPECT_EQ(picture->Frame().top, 16 - ph / 2);
	const VD_Rect area = swatch->EyedropperArea();
	EXPECT_EQ(area.left, 56 - pw);
	EXPECT_EQ(area.right, 56);
	EXPECT_EQ(area.bottom, area.top + ph);
	EXPECT_EQ(swatch->FaceRect().right, area.left - 4);

	swatch->SetSize(100, 40);
	EXPECT_EQ(picture->Frame().left, 100 - pw);
	EXPECT_EQ(swatch->EyedropperArea().top, 20 - ph / 2);

	std::unique_ptr<VD_View> copy = swatch->Clone();
	auto* twin = static_cast<VD_ColorSwatch*>(copy.get());
	ASSERT_NE(twin->Eyedropper(), nullptr);
	EXPECT_NE(twin->Eyedropper(), picture);
	EXPECT_EQ(twin->CountChildren(), 1);
	EXPECT_EQ(twin->Width(), 100);
	EXPECT_EQ(twin->Eyedropper()->Frame().left, 100 - pw);
}

TEST_F(ColorSwatchTest, ValuesAreStoredWithTheAlphaRule)
{
	VD_ColorSwatch* opaque = AddSwatch({1, 2, 3, 255}, false);
	opaque->SetValue({9, 8, 7, 0}, false, false);
	EXPECT_TRUE(SameColor(opaque->Value(), {9, 8, 7, 255}));
	EXPECT_TRUE(SameColor(opaque->PreviousValue(), {1, 2, 3, 255}));
	std::unique_ptr<VD_Message> value(opaque->ValueForKey(kWidgetValueKey));
	EXPECT_TRUE(SameColor(value->GetColor(kWidgetValueKey), {9, 8, 7, 255}));
	std::unique_ptr<VD_Message> prior(opaque->PriorValueForKey(kWidgetValueKey));
	EXPECT_TRUE(SameColor(prior->GetColor(kWidgetValueKey), {1, 2, 3, 255}));
	EXPECT_EQ(opaque->ValueForKey("color"), nullptr);

	VD_ColorSwatch* clear = AddSwatch({1, 2, 3, 0}, true);
	EXPECT_EQ(clear->Value().a, 0);
	EXPECT_TRUE(fRecorder->log.empty());
}

TEST_F(ColorSwatchTest, ValuesFromObjects)
{
	VD_ColorSwatch* swatch = AddSwatch({50, 50, 50, 50}, true);
	struct Case {
		const char* key;
		const char* text;
		rgb_color expected;
	} const cases[] = {
	    {"WidgetValue", "10 20 30 40", {10, 20, 30, 40}},
	    {"rgb_color", "300 -4 12 -1", {255, 0, 12, 0}},
	    {"rgb_color", "7 8", {7, 8, 0, 255}},
	    {"rgb_color", "", {0, 0, 0, 255}},
	    {"other", "1 2 3 4", {0, 0, 0, 255}},
	};
	for (const Case& c : cases) {
		VD_Message message;
		message.Set(c.key, c.text);
		swatch->SetValue({50, 50, 50, 50}, false, false);
		swatch->SetValueFromObject(&message, false, false);
		EXPECT_TRUE(SameColor(swatch->Value(), c.expected)) << c.key << " " << c.text;
	}
	VD_String text("1 2 3 4");
	swatch->SetValue({50, 50, 50, 50}, false, false);
	swatch->SetValueFromObject(&text, false, false);
	swatch->SetValueFromObject(nullptr, false, false);
	EXPECT_TRUE(SameColor(swatch->Value(), {50, 50, 50, 50}));
}

TEST_F(ColorSwatchTest, ColourMessagesSetTheSwatchAndGoOn)
{
	VD_ColorSwatch* swatch = AddSwatch({0, 0, 0, 255}, true);
	std::unique_ptr<VD_Message> message = MakeColorMessage(kColorCode, {1, 2, 3, 4});
	EXPECT_STREQ(message->GetString(kColorMessageKey).Buffer(), "1 2 3 4");
	swatch->SendMessage(message.get());
	EXPECT_TRUE(SameColor(swatch->Value(), {1, 2, 3, 4}));

	VD_Message loud(kColorCode);
	loud.Set(kColorMessageKey, "999 -5 40");
	swatch->SendMessage(&loud);
	// Missing numbers keep the current bytes.
	EXPECT_TRUE(SameColor(swatch->Value(), {255, 0, 40, 4}));

	VD_Message bare(kColorCode);
	bare.Set("colour", "9 9 9 9");
	swatch->SendMessage(&bare);
	VD_Message nonsense(kColorCode);
	nonsense.Set(kColorMessageKey, "red");
	swatch->SendMessage(&nonsense);
	swatch->SendMessage(77);
	EXPECT_TRUE(SameColor(swatch->Value(), {255, 0, 40, 4}));
	EXPECT_EQ(fRecorder->log, (SwatchLog {ColorEntry({1, 2, 3, 4}), "520 999 -5 40", "77"}));
}

TEST_F(ColorSwatchTest, ACheckerboardShowsTransparencyInsideTheFaceOnly)
{
	VD_ColorSwatch* swatch = AddSwatch({0, 0, 0, 0}, true);
	(void)swatch;
	const VD_Point light = {kSwatchX + 10, kSwatchY + 12};
	const VD_Point dark = {kSwatchX + 10, kSwatchY + 20};
	EXPECT_TRUE(NearColor(PixelAt(light.x, light.y), {255, 255, 255, 255}, 0))
	    << Describe(PixelAt(light.x, light.y));
	EXPECT_TRUE(NearColor(PixelAt(dark.x, dark.y), {128, 128, 128, 255}, 0))
	    << Describe(PixelAt(dark.x, dark.y));
	SavePng("swatch_clear");

	VD_ColorSwatch* solid = AddSwatch({0, 0, 0, 255}, true);
	solid->MoveTo(kSwatchX, kSwatchY + 60);
	DrawAll();
	// An opaque black colour draws a plain black face.
	EXPECT_TRUE(NearColor(PixelAt(kSwatchX + 10, kSwatchY + 72), {0, 0, 0, 255}, 0));
	EXPECT_TRUE(NearColor(PixelAt(kSwatchX + 10, kSwatchY + 80), {0, 0, 0, 255}, 0));
}

// Opaque black under a swatch (here a background painted before it draws) stays black: only
// the face's own pixels become the checkerboard.
class BlackGround : public VD_View {
public:
	BlackGround()
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
	}
	void Draw() override
	{
		if (VD_Graphics* graphics = GetGraphics()) {
			graphics->SetColor(rgb_color {0, 0, 0, 255});
			graphics->FillRect(LocalBounds());
			graphics->EndDraw();
		}
		VD_View::Draw();
	}
};

TEST_F(ColorSwatchTest, TheCheckerboardLeavesBlackOutsideTheFace)
{
	auto* ground = Add(new BlackGround(), 100, 100);
	ground->SetSize(80, 50);
	auto* swatch = new VD_ColorSwatch({0, 0, 0, 0}, kColorCode, true);
	ground->AddChild(swatch);
	swatch->MoveTo(10, 10);
	DrawAll();
	SavePng("swatch_on_black");
	// The gap between the face and the eyedropper shows the black ground, over the whole
	// height of the swatch.
	const int32_t gapX = 110 + swatch->FaceRect().right + 2;
	for (int32_t y = 110; y < 110 + swatch->Height(); y++)
		EXPECT_TRUE(NearColor(PixelAt(gapX, y), {0, 0, 0, 255}, 0)) << Describe(PixelAt(gapX, y));
	EXPECT_TRUE(NearColor(PixelAt(116, 116), {255, 255, 255, 255}, 0));
	EXPECT_TRUE(NearColor(PixelAt(116, 118), {128, 128, 128, 255}, 0));
}

TEST_F(ColorSwatchTest, EyedropperDragPreviewsThenCommitsOutside)
{
	VD_ColorSwatch* swatch = AddSwatch({10, 10, 10, 200}, true);
	swatch->SetModalMessages(kBegin, kEnd);
	fFake->SetScreenColor(true, 1, 2, 3);
	Press(OnEyedropper(*swatch));
	EXPECT_TRUE(swatch->IsDragging());
	MoveTo({300, 250});
	EXPECT_TRUE(SameColor(swatch->Value(), {1, 2, 3, 200}));
	EXPECT_TRUE(fRecorder->log.empty());
	fFake->SetScreenColor(true, 4, 5, 6);
	Release({300, 250});
	EXPECT_FALSE(swatch->IsDragging());
	EXPECT_TRUE(SameColor(swatch->Value(), {4, 5, 6, 200}));
	EXPECT_TRUE(swatch->IsChanged());
	const std::string now = ColorEntry({4, 5, 6, 200});
	const std::string old = ColorEntry({10, 10, 10, 200});
	EXPECT_EQ(fRecorder->log, (SwatchLog {"521", now, old, "522", now}));
}

TEST_F(ColorSwatchTest, EyedropperReleaseInsideRestoresAndSendsNothing)
{
	VD_ColorSwatch* swatch = AddSwatch({10, 10, 10, 255}, false);
	fFake->SetScreenColor(true, 90, 91, 92);
	Press(OnEyedropper(*swatch));
	MoveTo({300, 250});
	EXPECT_TRUE(SameColor(swatch->Value(), {90, 91, 92, 255}));
	Release(InFace());
	EXPECT_TRUE(SameColor(swatch->Value(), {10, 10, 10, 255}));
	EXPECT_TRUE(fRecorder->log.empty());
	EXPECT_FALSE(swatch->IsChanged());
}

TEST_F(ColorSwatchTest, AnUnreadableScreenChangesNothing)
{
	VD_ColorSwatch* swatch = AddSwatch({10, 10, 10, 255}, false);
	swatch->SetModalMessages(kBegin, kEnd);
	fFake->SetScreenColor(false, 0, 0, 0);
	Press(OnEyedropper(*swatch));
	MoveTo({300, 250});
	Release({300, 250});
	EXPECT_TRUE(SameColor(swatch->Value(), {10, 10, 10, 255}));
	EXPECT_TRUE(fRecorder->log.empty());
}

TEST_F(ColorSwatchTest, ReleasesBesideTheFaceOpenNoPicker)
{
	VD_ColorSwatch* swatch = AddSwatch({10, 10, 10, 255}, false);
	const int32_t faceRight = swatch->FaceRect().right;
	swatch->Enable(false);
	Click(InFace());
	swatch->Enable(true);
	for (int32_t x = faceRight + 1; x < swatch->EyedropperArea().left; x++)
		Click({kSwatchX + x, kSwatchY + 2});
	EXPECT_EQ(vdp::NativeWindow::LiveWindows().size(), 1u);
	EXPECT_TRUE(fRecorder->log.empty());
}

TEST_F(ColorSwatchTest, PickerDragAndOKGiveTheModalSequence)
{
	VD_ColorSwatch* swatch = AddSwatch({0, 0, 255, 255}, true);
	swatch->SetModalMessages(kBegin, kEnd);
	swatch->SetConstantMessages(true);
	rgb_color first {};
	rgb_color second {};
	OpenPickerWith([&](VD_ColorPicker* picker, vdp::NativeWindow* window) {
		EXPECT_TRUE(picker->ConstantMessages());
		EXPECT_TRUE(picker->HasAlpha());
		EXPECT_STREQ(picker->HexField()->Value(), "0000FF");
		const VD_Rect square = picker->SquareRect();
		fFake->InjectMouseDown(window, 1, square.right, square.top);
		fFake->InjectEvent([&, picker] { first = picker->Color(); });
		fFake->InjectMouseMove(window, square.left + (square.right - square.left) / 2, square.top);
		fFake->InjectEvent([&, picker] { second = picker->Color(); });
		fFake->InjectMouseUp(window, 1, square.left + (square.right - square.left) / 2, square.top);
		fFake->InjectKeyDown(window, kVirtualKeyReturn);
	});
	ASSERT_TRUE(fPickerSeen);
	EXPECT_TRUE(SameColor(first, {0, 0, 255, 255})) << Describe(first);
	EXPECT_FALSE(SameColor(second, first));
	EXPECT_TRUE(SameColor(swatch->Value(), second));
	EXPECT_TRUE(swatch->IsChanged());
	const std::string old = ColorEntry({0, 0, 255, 255});
	const std::string now = ColorEntry(second);
	// The press at full saturation and value keeps blue and sends nothing.
	EXPECT_EQ(fRecorder->log, (SwatchLog {"521", now, now, old, "522", now}));
	EXPECT_EQ(PickerWindow(fNative), nullptr);
}

TEST_F(ColorSwatchTest, PickerCancelReturnsToTheOpeningColour)
{
	VD_ColorSwatch* swatch = AddSwatch({200, 0, 0, 255}, false);
	swatch->SetModalMessages(kBegin, kEnd);
	swatch->SetConstantMessages(true);
	OpenPickerWith([&](VD_ColorPicker* picker, vdp::NativeWindow* window) {
		EXPECT_FALSE(picker->HasAlpha());
		EXPECT_EQ(picker->AlphaField(), nullptr);
		EXPECT_EQ(picker->AlphaBarView(), nullptr);
		picker->HexField()->SetValue("102030", false, false);
		VD_Message hex(VD_ColorPicker::kHexChanged);
		picker->HandleMessage(&hex);
		EXPECT_EQ(picker->RedField()->IntValue(), 0x10);
		EXPECT_EQ(picker->BlueField()->IntValue(), 0x30);
		fFake->InjectKeyDown(window, kVirtualKeyEscape);
	});
	ASSERT_TRUE(fPickerSeen);
	const std::string old = ColorEntry({200, 0, 0, 255});
	EXPECT_EQ(fRecorder->log, (SwatchLog {"521", ColorEntry({16, 32, 48, 255}), old, "522"}));
	EXPECT_TRUE(SameColor(swatch->Value(), {200, 0, 0, 255}));
}

TEST_F(ColorSwatchTest, PickerCancelWithoutConstantMessagesSendsNothing)
{
	VD_ColorSwatch* swatch = AddSwatch({200, 0, 0, 255}, false);
	OpenPickerWith([&](VD_ColorPicker* picker, vdp::NativeWindow* window) {
		picker->RedField()->SetValue(int32_t(300), false, false);
		VD_Message number(VD_ColorPicker::kNumberChanged);
		picker->HandleMessage(&number);
		// Out of range numbers are pulled to the nearer bound.
		EXPECT_EQ(picker->RedField()->IntValue(), 255);
		EXPECT_EQ(picker->Color().r, 255);
		EXPECT_STREQ(picker->HexField()->Value(), "FF0000");
		fFake->InjectKeyDown(window, kVirtualKeyEscape);
	});
	ASSERT_TRUE(fPickerSeen);
	EXPECT_TRUE(fRecorder->log.empty());
	EXPECT_TRUE(SameColor(swatch->Value(), {200, 0, 0, 255}));
}

TEST_F(ColorSwatchTest, PickerOKWithoutModalMessagesSendsTheFinalColourOnce)
{
	VD_ColorSwatch* swatch = AddSwatch({200, 0, 0, 255}, true);
	OpenPickerWith([&](VD_ColorPicker* picker, vdp::NativeWindow* window) {
		const VD_Rect hue = picker->HueBarRect();
		// The top of the hue bar is hue 254.
		fFake->InjectMouseDown(window, 1, hue.left + 2, hue.top);
		fFake->InjectEvent([&, picker] { EXPECT_EQ(picker->Hsva().h, 254); });
		fFake->InjectMouseUp(window, 1, hue.left + 2, hue.top);
		const VD_Rect alpha = picker->AlphaBarRect();
		fFake->InjectMouseDown(window, 1, alpha.left + 2, alpha.bottom);
		fFake->InjectEvent([&, picker] { EXPECT_EQ(picker->Color().a, 0); });
		fFake->InjectMouseUp(window, 1, alpha.left + 2, alpha.bottom);
		fFake->InjectKeyDown(window, kVirtualKeyReturn);
	});
	ASSERT_TRUE(fPickerSeen);
	ASSERT_EQ(fRecorder->log.size(), 1u);
	EXPECT_EQ(swatch->Value().a, 0);
	EXPECT_EQ(fRecorder->log[0], ColorEntry(swatch->Value()));
}

TEST_F(ColorSwatchTest, PickerEyedropperAndPreviewReset)
{
	VD_ColorSwatch* swatch = AddSwatch({200, 0, 0, 255}, true);
	swatch->SetConstantMessages(true);
	fFake->SetScreenColor(true, 5, 6, 7);
	OpenPickerWith([&](VD_ColorPicker* picker, vdp::NativeWindow* window) {
		const VD_Rect dropper = picker->EyedropperRect();
		fFake->InjectMouseDown(window, 1, dropper.left, dropper.top);
		fFake->InjectMouseMove(window, 2, 2);
		fFake->InjectEvent([&, picker] {
			EXPECT_TRUE(SameColor(picker->Color(), {5, 6, 7, 255}));
			EXPECT_STREQ(picker->HexField()->Value(), "050607");
		});
		fFake->InjectMouseUp(window, 1, 2, 2);
		const VD_Rect preview = picker->PreviewRect();
		fFake->InjectMouseDown(window, 1, preview.left + 2, preview.bottom);
		fFake->InjectMouseUp(window, 1, preview.left + 2, preview.bottom);
		fFake->InjectEvent([&, picker] {
			EXPECT_TRUE(SameColor(picker->Color(), {200, 0, 0, 255}));
		});
		fFake->InjectKeyDown(window, kVirtualKeyReturn);
	});
	ASSERT_TRUE(fPickerSeen);
	// The sample is reported live; the reset is not; OK reports the final colour.
	EXPECT_EQ(fRecorder->log, (SwatchLog {ColorEntry({5, 6, 7, 255}), ColorEntry({200, 0, 0, 255})}));
	EXPECT_TRUE(SameColor(swatch->Value(), {200, 0, 0, 255}));
}

} // namespace

namespace {

uint32_t LayerPixel(VD_Layer* layer, int32_t x, int32_t y)
{
	return *reinterpret_cast<const uint32_t*>(layer->Image().PixelAddress(x, y));
}

TEST_F(ColorSwatchTest, PickerDrawsItsAreasIntoTheLayer)
{
	AddSwatch({0, 0, 255, 255}, true);
	OpenPickerWith([&](VD_ColorPicker* picker, vdp::NativeWindow* window) {
		ASSERT_EQ(picker->FirstView()->GetPixelScale(), 1);
		const VD_Rect square = picker->SquareRect();
		EXPECT_EQ(square.Width(), 250);
		EXPECT_EQ(square.Height(), 250);
		// Saturation 0 on the left: white at the top, black at the bottom.
		EXPECT_EQ(LayerPixel(picker, square.left, square.top), 0xFFFFFFFFu);
		EXPECT_EQ(LayerPixel(picker, square.left, square.bottom), 0xFF000000u);
		const VD_Rect hue = picker->HueBarRect();
		EXPECT_EQ(hue.Width(), 20);
		// Red at the bottom of the hue bar, clear of the marker near hue 170.
		EXPECT_EQ(LayerPixel(picker, hue.left + 10, hue.bottom), 0xFFFF0000u);
		const VD_Rect preview = picker->PreviewRect();
		EXPECT_EQ(LayerPixel(picker, preview.left + 1, preview.top + 1), 0xFF0000FFu);
		EXPECT_EQ(LayerPixel(picker, preview.left + 1, preview.bottom - 1), 0xFF0000FFu);
		// The sunken frame's outline, two units outside each area.
		EXPECT_EQ(LayerPixel(picker, square.left - 2, square.top + 100),
		    ColorToPixel(VD_ThemeColors::WidgetOutline));
		EXPECT_EQ(LayerPixel(picker, hue.right + 2, hue.top + 100),
		    ColorToPixel(VD_ThemeColors::WidgetOutline));
		EXPECT_STREQ(picker->RedField()->Value(), "0");
		EXPECT_STREQ(picker->BlueField()->Value(), "255");
		EXPECT_STREQ(picker->AlphaField()->Value(), "255");
		fFake->InjectKeyDown(window, kVirtualKeyEscape);
	});
	ASSERT_TRUE(fPickerSeen);
	EXPECT_TRUE(fRecorder->log.empty());
}

} // namespace
