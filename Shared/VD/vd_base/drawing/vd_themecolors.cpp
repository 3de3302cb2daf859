#include "vd_base/drawing/vd_themecolors.h"

#include <initializer_list>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/foundation/vd_colorvector.h"

namespace VD_ThemeColors {

// Until the start-up selects a theme, the colours are those of preset 0.
rgb_color WindowBackground {207, 207, 207, 255};
rgb_color Text {0, 0, 0, 255};
rgb_color DisabledText {137, 137, 137, 255};
rgb_color EditableText {0, 0, 0, 255};
rgb_color SelectedText {0, 0, 0, 255};
rgb_color TextHighlight {181, 213, 255, 255};
rgb_color WidgetOutline {123, 123, 123, 255};
rgb_color WidgetFill {204, 204, 204, 255};
rgb_color WidgetHighlight {228, 228, 228, 255};
rgb_color WidgetShadow {163, 163, 163, 255};
rgb_color WidgetMark {79, 79, 79, 255};
rgb_color ButtonGradient1 {223, 223, 223, 255};
rgb_color ButtonGradient2 {170, 170, 170, 255};
rgb_color TextBackground {215, 214, 197, 255};
rgb_color DisabledTextBackground {176, 176, 176, 255};
rgb_color Selection {114, 121, 184, 255};
rgb_color BoxOutline {150, 150, 150, 255};
rgb_color BoxGradient1 {207, 207, 207, 255};
rgb_color BoxGradient2 {186, 186, 186, 255};
rgb_color TabBackground {197, 197, 197, 255};
rgb_color TabGradient1 {216, 216, 216, 255};
rgb_color TabGradient2 {144, 144, 144, 255};
rgb_color ToolTipBackground {238, 238, 186, 255};
rgb_color ProgressBackground1 {241, 245, 247, 255};
rgb_color ProgressBackground2 {234, 204, 204, 255};
rgb_color ProgressGradient1 {239, 243, 245, 255};
rgb_color ProgressGradient2 {161, 184, 201, 255};
rgb_color ThumbGradient1 {203, 205, 225, 255};
rgb_color ThumbGradient2 {101, 126, 145, 255};
rgb_color HighlightColor {255, 0, 0, 255};
rgb_color ListSelectionText {255, 255, 255, 255};
rgb_color DarkHighlight {105, 169, 161, 255};
rgb_color LightHighlight {34, 124, 175, 255};

rgb_color WindowShade {155, 155, 155, 255};
rgb_color WindowHalfShade {181, 181, 181, 255};
rgb_color FaintHighlight {128, 128, 128, 255};

bool ColorizeIcons = true;

namespace {

const Key kKeys[kKeyCount] = {
    {"WindowBackground", &WindowBackground},
    {"Text", &Text},
    {"DisabledText", &DisabledText},
    {"EditableText", &EditableText},
    {"SelectedText", &SelectedText},
    {"TextHighlight", &TextHighlight},
    {"WidgetOutline", &WidgetOutline},
    {"WidgetFill", &WidgetFill},
    {"WidgetHighlight", &WidgetHighlight},
    {"WidgetShadow", &WidgetShadow},
    {"WidgetMark", &WidgetMark},
    {"ButtonGradient1", &ButtonGradient1},
    {"ButtonGradient2", &ButtonGradient2},
    {"TextBackground", &TextBackground},
    {"DisabledTextBackground", &DisabledTextBackground},
    {"Selection", &Selection},
    {"BoxOutline", &BoxOutline},
    {"BoxGradient1", &BoxGradient1},
    {"BoxGradient2", &BoxGradient2},
    {"TabBackground", &TabBackground},
    {"TabGradient1", &TabGradient1},
    {"TabGradient2", &TabGradient2},
    {"ToolTipBackground", &ToolTipBackground},
    {"ProgressBackground1", &ProgressBackground1},
    {"ProgressBackground2", &ProgressBackground2},
    {"ProgressGradient1", &ProgressGradient1},
    {"ProgressGradient2", &ProgressGradient2},
    {"ThumbGradient1", &ThumbGradient1},
    {"ThumbGradient2", &ThumbGradient2},
    {"HighlightColor", &HighlightColor},
    {"ListSelectionText", &ListSelectionText},
    {"DarkHighlight", &DarkHighlight},
    {"LightHighlight", &LightHighlight},
};

struct Rgb {
	uint8_t r, g, b;
};

struct Preset {
	rgb_color* color;
	Rgb kinds[5];
};

const Preset kPresets[] = {
    {&WindowBackground,
        {{207, 207, 207}, {37, 37, 37}, {183, 194, 197}, {234, 243, 213}, {78, 78, 78}}},
    {&Text, {{0, 0, 0}, {185, 185, 185}, {0, 0, 0}, {0, 0, 0}, {219, 219, 219}}},
    {&DisabledText, {{137, 137, 137}, {96, 96, 96}, {255, 255, 255}, {130, 153, 85}, {60, 60, 60}}},
    {&EditableText, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {&SelectedText, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {&TextHighlight,
        {{181, 213, 255}, {181, 213, 255}, {181, 213, 255}, {181, 213, 255}, {112, 152, 182}}},
    {&TextBackground,
        {{215, 214, 197}, {158, 158, 158}, {215, 221, 223}, {240, 244, 232}, {192, 192, 192}}},
    {&DisabledTextBackground,
        {{176, 176, 176}, {70, 70, 70}, {88, 105, 110}, {142, 164, 98}, {83, 83, 83}}},
    {&Selection, {{114, 121, 184}, {158, 125, 34}, {140, 166, 174}, {99, 124, 50}, {78, 118, 150}}},
    {&WidgetFill, {{204, 204, 204}, {70, 70, 70}, {202, 211, 214}, {219, 229, 205}, {83, 83, 83}}},
    {&WidgetOutline,
        {{123, 123, 123}, {14, 14, 14}, {133, 152, 159}, {130, 153, 85}, {40, 40, 40}}},
    {&WidgetShadow,
        {{163, 163, 163}, {43, 43, 43}, {154, 174, 180}, {152, 168, 120}, {70, 70, 70}}},
    {&WidgetHighlight,
        {{228, 228, 228}, {83, 83, 83}, {246, 247, 248}, {226, 230, 218}, {100, 100, 100}}},
    {&WidgetMark, {{79, 79, 79}, {158, 158, 158}, {46, 55, 58}, {47, 71, 1}, {40, 40, 40}}},
    {&ButtonGradient1,
        {{223, 223, 223}, {70, 70, 70}, {241, 242, 243}, {181, 198, 148}, {100, 100, 100}}},
    {&ButtonGradient2,
        {{170, 170, 170}, {56, 56, 56}, {132, 153, 158}, {236, 241, 225}, {70, 70, 70}}},
    {&BoxOutline, {{150, 150, 150}, {37, 37, 37}, {117, 149, 159}, {203, 219, 171}, {60, 60, 60}}},
    {&BoxGradient1,
        {{207, 207, 207}, {56, 56, 56}, {211, 220, 223}, {218, 231, 193}, {83, 83, 83}}},
    {&BoxGradient2,
        {{186, 186, 186}, {52, 52, 52}, {131, 160, 171}, {240, 245, 231}, {78, 78, 78}}},
    {&TabBackground,
        {{197, 197, 197}, {56, 56, 56}, {215, 221, 221}, {240, 247, 225}, {83, 83, 83}}},
    {&TabGradient1,
        {{216, 216, 216}, {56, 56, 56}, {238, 242, 244}, {181, 198, 148}, {83, 83, 83}}},
    {&TabGradient2,
        {{144, 144, 144}, {30, 30, 30}, {136, 152, 158}, {236, 241, 225}, {70, 70, 70}}},
    {&ToolTipBackground,
        {{238, 238, 186}, {238, 238, 186}, {85, 166, 193}, {187, 220, 124}, {238, 238, 186}}},
    {&ProgressBackground1,
        {{241, 245, 247}, {70, 70, 70}, {196, 206, 210}, {232, 240, 216}, {100, 100, 100}}},
    {&ProgressBackground2,
        {{234, 204, 204}, {56, 56, 56}, {177, 195, 201}, {188, 232, 102}, {70, 70, 70}}},
    {&ProgressGradient1,
        {{239, 243, 245}, {205, 150, 0}, {158, 184, 192}, {235, 247, 213}, {78, 118, 150}}},
    {&ProgressGradient2,
        {{161, 184, 201}, {158, 125, 34}, {119, 185, 207}, {249, 252, 242}, {32, 44, 54}}},
    {&ThumbGradient1,
        {{203, 205, 225}, {70, 70, 70}, {205, 212, 215}, {182, 198, 150}, {78, 118, 150}}},
    {&ThumbGradient2, {{101, 126, 145}, {56, 56, 56}, {165, 190, 199}, {48, 52, 40}, {32, 44, 54}}},
    {&HighlightColor, {{255, 0, 0}, {205, 150, 0}, {255, 0, 0}, {255, 0, 0}, {78, 118, 150}}},
    {&ListSelectionText,
        {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
};

// The end points of each grey keyed colour in the dark and the light half of the brightness
// range. They differ where the halves meet.
struct GreyRamp {
	rgb_color* color;
	uint8_t darkFrom, darkTo, lightFrom, lightTo;
};

const GreyRamp kGreyRamps[] = {
    {&WindowBackground, 33, 129, 139, 255},
    {&Text, 185, 218, 0, 14},
    {&DisabledText, 110, 160, 96, 137},
    {&EditableText, 0, 0, 0, 14},
    {&SelectedText, 0, 0, 0, 14},
    {&DisabledTextBackground, 70, 142, 120, 192},
    {&WidgetOutline, 11, 64, 85, 128},
    {&WidgetFill, 11, 117, 132, 235},
    {&WidgetHighlight, 11, 117, 132, 235},
    {&WidgetShadow, 11, 117, 132, 235},
    {&ButtonGradient1, 11, 117, 132, 235},
    {&ButtonGradient2, 11, 117, 132, 235},
    {&WidgetMark, 96, 168, 96, 128},
    {&BoxOutline, 11, 64, 85, 128},
    {&BoxGradient1, 33, 129, 139, 255},
    {&BoxGradient2, 33, 129, 139, 255},
    {&TabBackground, 33, 129, 139, 255},
    {&TabGradient1, 33, 129, 139, 255},
    {&TabGradient2, 33, 129, 139, 255},
    {&ProgressBackground2, 11, 64, 4, 64},
    {&ProgressGradient1, 33, 83, 28, 83},
    {&ProgressGradient2, 33, 83, 28, 83},
    {&ThumbGradient1, 33, 129, 139, 235},
    {&ThumbGradient2, 33, 129, 139, 235},
};

constexpr rgb_color Grey(uint8_t v)
{
	return rgb_color {v, v, v, 255};
}

} // namespace

const Key* Keys()
{
	return kKeys;
}

void SetThemeColors(int32_t kind)
{
	const int32_t column = kind >= 1 && kind <= 4 ? kind : 0;
	for (const Preset& preset : kPresets) {
		const Rgb& c = preset.kinds[column];
		*preset.color = rgb_color {c.r, c.g, c.b, 255};
	}
	DeriveThemeShades();
}

void SetThemeBrightness(float brightness)
{
	const bool dark = brightness < 0.5f;
	const float t = dark ? brightness * 2.0f : (brightness - 0.5f) * 2.0f;
	for (const GreyRamp& ramp : kGreyRamps) {
		*ramp.color = dark ? VD_ColorOps::BlendColors(t, Grey(ramp.darkFrom), Grey(ramp.darkTo))
		                   : VD_ColorOps::BlendColors(t, Grey(ramp.lightFrom), Grey(ramp.lightTo));
	}
	// The two texture backgrounds that do not start grey in the light half.
	const rgb_color paleFrom {241, 245, 247, 255};
	for (rgb_color* color : {&TextBackground, &ProgressBackground1}) {
		*color = dark ? VD_ColorOps::BlendColors(t, Grey(185), Grey(218))
		              : VD_ColorOps::BlendColors(t, paleFrom, Grey(255));
	}

	const rgb_color accent = dark ? DarkHighlight : LightHighlight;
	TextHighlight = accent;
	Selection = accent;
	HighlightColor = accent;
	ListSelectionText = dark ? VD_ColorOps::Black : VD_ColorOps::White;
	ToolTipBackground = rgb_color {238, 238, 186, 255};

	FaintHighlight = VD_ColorOps::BlendColors(0.8f, HighlightColor, WindowBackground);
	DeriveThemeShades();
}

void DeriveThemeShades()
{
	VD_ColorVector background;
	background.Set(WindowBackground);
	background.a = 1.0f;
	WindowShade = (background * 0.75f).AsColorStruct();
	WindowHalfShade = (background * 0.875f).AsColorStruct();
}

} // namespace VD_ThemeColors
