#include "vd_widgets/dialogs/smartalertlayer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kLayerFlags = 15;
constexpr int32_t kSmartalertlayerFollowLeftTop = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kAlt = 4;
constexpr int32_t kReturnKey = -1;
constexpr int32_t kEscapeKey = -2;
constexpr int32_t kMargin = 16;
constexpr int32_t kButtonGap = 8;
constexpr int32_t kMultiLineHeight = 128;
constexpr int32_t kDefaultFieldWidth = 256;
constexpr int32_t kMinimumLayerWidth = 400;
constexpr int32_t kMinimumMaximumWidth = 600;
constexpr int32_t kNoMonitorWidth = 1024;

const char* IconName(int32_t kind)
{
	switch (kind) {
	case VD_ALERT_INFO:
		return "vd_widgets/information";
	case VD_ALERT_WARNING:
		return "vd_widgets/exclamation";
	case VD_ALERT_QUESTION:
		return "vd_widgets/question";
	default:
		return nullptr;
	}
}

int32_t Letter(const VD_String& label)
{
	if (label.Length() == 0)
		return 0;
	return std::tolower(static_cast<unsigned char>(label.Buffer()[0]));
}

int32_t TextWidth(VD_Font* font, const char* text)
{
	return font != nullptr && text != nullptr ? font->StringWidth(text) : 0;
}

int32_t LineHeight(VD_Font* font)
{
	return font != nullptr ? font->Height() : 12;
}

} // namespace

int32_t SmartAlertLayer::MaximumWidth(VD_Wnd* owner)
{
	MonitorInfo monitor;
	const int32_t monitorWidth
	    = VD_Wnd::GetMonitorWorkArea(owner, monitor) ? monitor.frame.Width() : kNoMonitorWidth;
	return int32_t(std::max(float(monitorWidth) * 0.33f, float(kMinimumMaximumWidth)));
}

int32_t SmartAlertLayer::CountWrappedLines(const char* text, VD_Font* font, int32_t wrapWidth)
{
	if (text == nullptr || *text == '\0')
		return 1;
	int32_t lines = 0;
	const char* start = text;
	for (;;) {
		const char* end = start;
		while (*end != '\0' && *end != '\n')
			end++;
		const std::string line(start, end);
		const int32_t width = TextWidth(font, line.c_str());
		if (width == 0 || wrapWidth <= 0) {
			lines++;
		} else {
			lines += std::max(width / wrapWidth, 1);
			if (width > wrapWidth && width % wrapWidth != 0)
				lines++;
		}
		if (*end == '\0')
			break;
		start = end + 1;
		// A final line feed adds nothing.
		if (*start == '\0')
			break;
	}
	return lines;
}

SmartAlertLayer::SmartAlertLayer(VD_SmartAlert* model)
    : VD_Layer(kLayerFlags)
    , fModel(model)
{
	VD_Font* largeFont = LargeSecondaryFont.get();
	VD_Font* widgetFont = WidgetFont();
	VD_Font* buttonFont = ButtonFont();

	int32_t maxWidth = MaximumWidth(model->fParent);

	if (const char* iconName = IconName(model->fKind))
		fIcon = new VD_StaticPicture(GetResourceImage(iconName, false), nullptr, kSmartalertlayerFollowLeftTop);

	if (model->fHasTextField) {
		const int32_t width
		    = model->fTextFieldWidth > 0 ? model->fTextFieldWidth : kDefaultFieldWidth;
		fTextField = new VD_TextControl(width, model->fText.Buffer(), 0,
		    model->fMultiLineText ? FIELD_MULTILINE : FIELD_TEXT, kSmartalertlayerFollowLeftTop);
		if (model->fMultiLineText)
			fTextField->SetSize(width, kMultiLineHeight);
	}

	if (model->fCheckBoxText.Length() > 0) {
		fCheckBox = new VD_CheckBox(
		    model->fCheckBoxText.Buffer(), VD_SmartAlert::kCheckBoxMessage, kSmartalertlayerFollowLeftTop);
		fCheckBox->SetValue(model->fCheckBoxState, true, true);
	}

	const VD_String* labels[4]
	    = {&model->fButton1, &model->fButton2, &model->fButton3, &model->fButton4};
	int32_t widest = 0;
	for (const VD_String* label : labels)
		widest = std::max(widest, TextWidth(buttonFont, label->Buffer()));
	const int32_t buttonWidth = std::max(widest + 32, 48);
	int32_t rowWidth = buttonWidth + kMargin + kMargin;
	for (int32_t i = 0; i < 4; i++) {
		if (i > 0 && labels[i]->Length() == 0)
			continue;
		fButtons[i] = new VD_Button(labels[i]->Buffer(), VD_SmartAlert::kButtonMessage + i,
		    buttonWidth, model->fDefaultButton == i);
		fShortcuts[i] = Letter(*labels[i]);
		if (i > 0)
			rowWidth += buttonWidth + kButtonGap;
	}

	// A letter two buttons share presses neither of the later ones.
	const bool clash = (fShortcuts[1] > 0 && fShortcuts[1] == fShortcuts[0])
	    || (fShortcuts[2] > 0 && (fShortcuts[2] == fShortcuts[0] || fShortcuts[2] == fShortcuts[1]))
	    || (fShortcuts[3] > 0
	        && (fShortcuts[3] == fShortcuts[0] || fShortcuts[3] == fShortcuts[1]
	            || fShortcuts[3] == fShortcuts[2]));
	if (clash) {
		for (int32_t i = 1; i < 4; i++)
			fShortcuts[i] = -1;
	}

	maxWidth = std::max(maxWidth, rowWidth);
	if (fTextField != nullptr && model->fTextFieldWidth > 0) {
		maxWidth = std::max(maxWidth, fTextField->Width() + kMargin);
		rowWidth = std::max(rowWidth, fTextField->Width() + kMargin);
	}
	if (fCheckBox != nullptr) {
		maxWidth = std::max(maxWidth, fCheckBox->Width() + kMargin);
		rowWidth = std::max(rowWidth, fCheckBox->Width() + kMargin);
	}

	const int32_t iconColumn = fIcon != nullptr ? fIcon->Width() + 48 : 32;
	const char* message = model->fMessage.Buffer();
	const char* informative = model->fInformativeText.Buffer();
	int32_t wrap = std::max(largeFont != nullptr ? largeFont->MultilineWidth(message) : 0,
	    widgetFont != nullptr ? widgetFont->MultilineWidth(informative) : 0);
	if (wrap + iconColumn > maxWidth)
		wrap = maxWidth - iconColumn;

	fMessageText = new VD_DynamicText(message, wrap + 1, 0, kSmartalertlayerFollowLeftTop, true, largeFont);
	fMessageText->SetSize(
	    wrap + 1, LineHeight(largeFont) * (CountWrappedLines(message, largeFont, wrap) + 1));
	if (model->fInformativeText.Length() > 0) {
		fInformativeText
		    = new VD_DynamicText(informative, wrap + 1, 0, kSmartalertlayerFollowLeftTop, true, widgetFont);
		fInformativeText->SetSize(wrap + 1,
		    LineHeight(widgetFont) * (CountWrappedLines(informative, widgetFont, wrap) + 1));
	}

	int32_t x0 = kMargin;
	int32_t y = kMargin;
	if (fIcon != nullptr) {
		fIcon->MoveTo(kMargin, kMargin);
		AddView(fIcon);
		x0 = fIcon->Width() + 32;
		y = 24;
	}
	const int32_t width = std::max({rowWidth, wrap + kMargin + x0, kMinimumLayerWidth});

	fMessageText->MoveTo(x0, y);
	y = fMessageText->Frame().bottom + kMargin + 1;
	if (fInformativeText != nullptr) {
		fInformativeText->MoveTo(x0, y);
		y = fInformativeText->Frame().bottom + kMargin + 1;
	}
	if (fIcon != nullptr)
		y = std::max(y, fIcon->Height() + 24);
	if (fTextField != nullptr) {
		if (model->fTextFieldWidth <= 0)
			fTextField->SetSize(width - x0 - kMargin, fTextField->Height());
		fTextField->MoveTo(x0, y);
		y = fTextField->Frame().bottom + kMargin + 1;
	}
	if (fCheckBox != nullptr) {
		fCheckBox->MoveTo(kMargin, y);
		y = fCheckBox->Frame().bottom + kMargin + 1;
	}

	if (fButtons[3] != nullptr)
		fButtons[3]->MoveTo(kMargin, y);
	int32_t right = width - kMargin;
	for (int32_t i = 2; i >= 0; i--) {
		if (fButtons[i] == nullptr)
			continue;
		right -= fButtons[i]->Width();
		fButtons[i]->MoveTo(right, y);
		right -= kButtonGap;
	}

	AddView(fMessageText);
	if (fInformativeText != nullptr)
		AddView(fInformativeText);
	if (fTextField != nullptr)
		AddView(fTextField);
	if (fCheckBox != nullptr)
		AddView(fCheckBox);
	for (VD_Button* button : fButtons) {
		if (button != nullptr)
			AddView(button);
	}
	SetSize(width, y + fButtons[0]->Height() + kMargin);

	if (model->fBeep)
		vdp::Beep(0);
}

SmartAlertLayer::SmartAlertLayer(VD_SmartAlert* model, VD_PixelBuffer* image)
    : VD_Layer(kLayerFlags)
    , fModel(model)
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kSmartalertlayerFollowLeftTop);
	fIcon = new VD_StaticPicture(image, "", kSmartalertlayerFollowLeftTop);
	layout->AddChild(fIcon, VD_View::ALIGN_CENTER, 0);
	const char* ok = Localize("/Strings/OK=OK");
	const int32_t width = std::max(TextWidth(ButtonFont(), ok) + 32, 48);
	fButtons[0] = new VD_Button(ok, VD_SmartAlert::kButtonMessage, width, true);
	layout->AddChild(fButtons[0], VD_View::ALIGN_CENTER, 0);
	AddView(layout);
}

SmartAlertLayer::~SmartAlertLayer() = default;

VD_Button* SmartAlertLayer::Button(int32_t index) const
{
	return index >= 0 && index < 4 ? fButtons[index] : nullptr;
}

int32_t SmartAlertLayer::Shortcut(int32_t index) const
{
	return index >= 0 && index < 4 ? fShortcuts[index] : -1;
}

void SmartAlertLayer::AttachToWindow()
{
	VD_Layer::AttachToWindow();
	if (fTextField != nullptr) {
		fTextField->SelectAllAndFocus();
		fTextField->SetFocus(true);
	}
}

void SmartAlertLayer::DrawViews()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	const VD_Rect bounds = Bounds();
	graphics->FillGradientRect(VD_Rect(0, 0, bounds.Width() - 1, bounds.Height() - 1), 0.0f, true,
	    VD_ThemeColors::BoxGradient1, VD_ThemeColors::BoxGradient2);
	VD_Layer::DrawViews();
}

void SmartAlertLayer::KeyDown(int32_t key, int32_t modifiers, int32_t extra)
{
	VD_Layer::KeyDown(key, modifiers, extra);
	int32_t target = -1;
	if (key == kReturnKey) {
		if (fModel->fDefaultButton < 0)
			return;
		target = (modifiers & kAlt) != 0 && fModel->fAltDefaultButton >= 0
		    ? fModel->fAltDefaultButton
		    : fModel->fDefaultButton;
	} else if (key == kEscapeKey) {
		target = fModel->fCancelButton;
	} else if (fTextField == nullptr && key > 0 && key < 256) {
		const int32_t letter = std::tolower(key);
		for (int32_t i = 0; i < 4; i++) {
			if (fShortcuts[i] > 0 && fShortcuts[i] == letter) {
				target = i;
				break;
			}
		}
	}
	_Press(target);
}

void SmartAlertLayer::_Press(int32_t index)
{
	VD_Button* button = Button(index);
	if (button == nullptr)
		return;
	VD_Message event;
	button->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
	std::this_thread::sleep_for(std::chrono::milliseconds(kPressPauseMs));
	button->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
}
