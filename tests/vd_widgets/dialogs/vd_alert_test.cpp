#include "vd_widgets/dialogs/vd_alert.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kVirtualKeyShift = 0x10;

class AlertTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<VD_App>("Kovo Test");
		vdp::ClearQuit();
	}
	void TearDown() override
	{
		fApp.reset();
		WidgetFixture::TearDown();
	}

	// The alert window that is open, null when none.
	static SmartAlertWnd* OpenAlert()
	{
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window != nullptr && window->IsKindOf("SmartAlertWnd"))
				return static_cast<SmartAlertWnd*>(window);
		}
		return nullptr;
	}
	// Runs the step inside the alert's modal loop.
	void WhileOpen(std::function<void(SmartAlertWnd*)> step)
	{
		fFake->InjectEvent([step = std::move(step)] {
			SmartAlertWnd* alert = OpenAlert();
			ASSERT_NE(alert, nullptr);
			step(alert);
		});
	}
	// Keys queued for the alert window as the system reports them.
	void QueueKey(int32_t virtualKey)
	{
		WhileOpen([this, virtualKey](SmartAlertWnd* alert) {
			fFake->InjectKeyDown(alert->GetHWND(), virtualKey);
			fFake->InjectKeyUp(alert->GetHWND(), virtualKey);
		});
	}
	void QueueText(const char* text, bool shift = false)
	{
		const std::string typed(text);
		WhileOpen([this, typed, shift](SmartAlertWnd* alert) {
			if (shift)
				fFake->InjectKeyDown(alert->GetHWND(), kVirtualKeyShift);
			fFake->InjectText(alert->GetHWND(), typed.c_str());
			if (shift)
				fFake->InjectKeyUp(alert->GetHWND(), kVirtualKeyShift);
		});
	}

	std::unique_ptr<VD_App> fApp;
};

TEST_F(AlertTest, ThreeButtonsAnswerReturnEscapeAndLetters)
{
	struct Case {
		const char* name;
		std::function<void()> queue;
		int32_t answer;
	};
	const Case cases[] = {
	    {"Return", [this] { QueueKey(vdp::kVkReturn); }, 0},
	    {"Escape", [this] { QueueKey(vdp::kVkEscape); }, 2},
	    {"s", [this] { QueueText("s"); }, 0},
	    {"d", [this] { QueueText("d"); }, 1},
	    {"Shift+D", [this] { QueueText("D", true); }, 1},
	    {"c", [this] { QueueText("c"); }, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		c.queue();
		EXPECT_EQ(VD_Alert(fWindow, VD_ALERT_QUESTION, "Save the changes?",
		              "They are lost otherwise.", nullptr, "Save", "Don't Save", "Cancel"),
		    c.answer);
		EXPECT_EQ(OpenAlert(), nullptr);
	}
}

// The lower layers' alerts (ShowAlert) become these alerts once the program installs them.
TEST_F(AlertTest, TheLowerLayersAlertsShowAsWidgetAlertsOnceInstalled)
{
	InstallWidgetAlertHook();
	QueueKey(vdp::kVkEscape);
	EXPECT_EQ(ShowAlert(nullptr, VD_ALERT_WARNING, "The file could not be saved.", "Disk full?",
	              nullptr, "Retry", "Cancel"),
	    1);
	EXPECT_EQ(OpenAlert(), nullptr);
	// No first button takes OK, which Return presses.
	QueueKey(vdp::kVkReturn);
	EXPECT_EQ(ShowAlert(nullptr, VD_ALERT_INFO, "Done.", nullptr, nullptr, nullptr), 0);
	SetAlertHook(nullptr);
}

TEST_F(AlertTest, ButtonsReadLeftToRightAtTheRightMargin)
{
	VD_SmartAlert model;
	model.fKind = VD_ALERT_QUESTION;
	model.fMessage = "Save the changes?";
	model.fButton1 = "Save";
	model.fButton2 = "Don't Save";
	model.fButton3 = "Cancel";
	model.fParent = fWindow;
	SmartAlertLayer layer(&model);
	VD_Button* first = layer.Button(0);
	VD_Button* second = layer.Button(1);
	VD_Button* third = layer.Button(2);
	ASSERT_NE(third, nullptr);
	EXPECT_EQ(layer.Button(3), nullptr);
	const int32_t widest = ButtonFont()->StringWidth("Don't Save");
	for (VD_Button* button : {first, second, third}) {
		EXPECT_GE(button->Width(), widest + 32);
		EXPECT_EQ(button->Frame().top, first->Frame().top);
	}
	EXPECT_LT(first->Frame().right, second->Frame().left);
	EXPECT_LT(second->Frame().right, third->Frame().left);
	EXPECT_EQ(second->Frame().left - first->Frame().right - 1, 8);
	const VD_Rect bounds = layer.Bounds();
	EXPECT_EQ(third->Frame().right, bounds.Width() - 1 - 16);
	EXPECT_EQ(bounds.Height(), third->Frame().bottom + 1 + 16);
	EXPECT_GE(bounds.Width(), 400);
	EXPECT_TRUE(first->IsDefault());
	EXPECT_EQ(layer.Shortcut(0), 's');
	EXPECT_EQ(layer.Shortcut(1), 'd');
	EXPECT_EQ(layer.Shortcut(2), 'c');
	ASSERT_NE(layer.Icon(), nullptr);
	EXPECT_EQ(layer.Icon()->Frame().left, 16);
	EXPECT_EQ(layer.MessageText()->Frame().left, layer.Icon()->Width() + 32);
}

TEST_F(AlertTest, SharedLettersLeaveTheLaterButtonsWithout)
{
	struct Case {
		const char* labels[4];
		int32_t letters[4];
	};
	const Case cases[] = {
	    {{"Save", "Skip", "", ""}, {'s', -1, -1, -1}},
	    {{"Open", "Close", "Copy", ""}, {'o', -1, -1, -1}},
	    {{"Yes", "No", "All", "Quit"}, {'y', 'n', 'a', 'q'}},
	    {{"Yes", "No", "All", "Never"}, {'y', -1, -1, -1}},
	};
	for (const Case& c : cases) {
		VD_SmartAlert model;
		model.fMessage = "Choose";
		model.fButton1 = c.labels[0];
		model.fButton2 = c.labels[1];
		model.fButton3 = c.labels[2];
		model.fButton4 = c.labels[3];
		model.fBeep = false;
		SmartAlertLayer layer(&model);
		for (int32_t i = 0; i < 4; i++) {
			if (layer.Button(i) != nullptr) {
				EXPECT_EQ(layer.Shortcut(i), c.letters[i]) << c.labels[0] << " button " << i;
			}
		}
	}
}

TEST_F(AlertTest, SaveAndSkipShareTheLetterS)
{
	QueueText("s");
	EXPECT_EQ(VD_Alert(fWindow, VD_ALERT_WARNING, "Replace?", nullptr, nullptr, "Save", "Skip"), 0);
}

TEST_F(AlertTest, AMessageAloneHasOneOKButtonThatEscapeDoesNotPress)
{
	const uint32_t beepsBefore = vdp::BeepCount();
	WhileOpen([this](SmartAlertWnd* alert) {
		SmartAlertLayer* layer = alert->Layer();
		EXPECT_EQ(layer->Button(1), nullptr);
		EXPECT_STREQ(layer->Button(0)->Label().Buffer(), "OK");
		EXPECT_EQ(layer->Button(0)->Frame().right, layer->Bounds().Width() - 1 - 16);
		layer->KeyDown(-2, 0, 0);
		EXPECT_TRUE(alert->IsModalLoopRunning());
		fFake->InjectKeyDown(alert->GetHWND(), vdp::kVkReturn);
	});
	EXPECT_EQ(VD_QuickAlert(fWindow, "Done.", VD_ALERT_INFO), 0);
	EXPECT_EQ(vdp::BeepCount(), beepsBefore + 1);
}

// A close of the window an alert asks over ends the alert as its cancel button would, or with
// its only button; an alert with several buttons and no cancel among them waits for an answer.
// The window goes once the code that asked is done.
TEST_F(AlertTest, TheOwnersCloseEndsTheAlertAsItsCancelWould)
{
	const struct {
		const char* name;
		std::vector<const char*> buttons;
		int32_t cancel;
		// -1: the alert stays open, and Return answers it.
		int32_t answer;
	} cases[] = {
	    {"save question", {"Save", "Don't Save", "Cancel"}, 2, 2},
	    {"a message alone", {"OK"}, 1, 0},
	    {"no cancel among two", {"Replace", "Keep Both"}, -1, -1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		auto* owner = new VD_Wnd("Owner", VD_Rect(0, 0, 299, 199), false, 0, nullptr);
		vdp::NativeWindow* native = owner->GetHWND();
		VD_SmartAlert alert;
		alert.fMessage = "A question";
		VD_String* labels[] = {&alert.fButton1, &alert.fButton2, &alert.fButton3};
		for (size_t i = 0; i < c.buttons.size(); i++)
			labels[i]->Set(c.buttons[i]);
		alert.fDefaultButton = 0;
		alert.fCancelButton = c.cancel;
		int32_t answer = -2;
		bool openAfterTheClose = false;
		bool ownerLivedAfterTheAlert = false;
		vdp::MessagePump::Shared().PostCall(nullptr, [&] {
			WhileOpen([&](SmartAlertWnd* shown) {
				fFake->InjectClose(native);
				fFake->InjectEvent([&, shown] {
					openAfterTheClose = OpenAlert() == shown && shown->IsModalLoopRunning();
					if (openAfterTheClose)
						fFake->InjectKeyDown(shown->GetHWND(), vdp::kVkReturn);
				});
			});
			answer = alert.Show(owner);
			ownerLivedAfterTheAlert = vdp::NativeWindow::IsLive(native);
		});
		(void)vdp::MessagePump::Shared().PumpOne(false);
		EXPECT_EQ(answer, c.answer < 0 ? 0 : c.answer);
		EXPECT_EQ(openAfterTheClose, c.answer < 0);
		EXPECT_TRUE(ownerLivedAfterTheAlert);
		vdp::MessagePump::Shared().PostCall(nullptr, [] {});
		ASSERT_TRUE(vdp::NextMessage());
		EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
	}
}

TEST_F(AlertTest, AltReturnPressesTheAltDefaultButton)
{
	VD_SmartAlert model;
	model.fMessage = "Apply?";
	model.fButton2 = "Later";
	model.fButton3 = "Never";
	model.fAltDefaultButton = 2;
	WhileOpen([](SmartAlertWnd* alert) { alert->Layer()->KeyDown(-1, 4, 0); });
	EXPECT_EQ(model.Show(fWindow), 2);
	model.fDefaultButton = -1;
	WhileOpen([](SmartAlertWnd* alert) {
		// Return does nothing without a default button.
		alert->Layer()->KeyDown(-1, 0, 0);
		EXPECT_TRUE(alert->IsModalLoopRunning());
		alert->Layer()->KeyDown('n', 0, 0);
	});
	EXPECT_EQ(model.Show(fWindow), 2);
}

TEST_F(AlertTest, TextFieldTakesTheTextUnlessCancelled)
{
	WhileOpen([](SmartAlertWnd* alert) {
		SmartAlertLayer* layer = alert->Layer();
		ASSERT_NE(layer->TextField(), nullptr);
		EXPECT_TRUE(layer->TextField()->HasFocus());
		// Letters belong to the field.
		layer->KeyDown('c', 0, 0);
		EXPECT_TRUE(alert->IsModalLoopRunning());
		layer->TextField()->SetValue("Walk cycle", false, false);
		layer->KeyDown(-1, 0, 0);
	});
	VD_String text("old");
	EXPECT_TRUE(VD_DoTextEntryAlert(fWindow, "Name:", text, false));
	EXPECT_STREQ(text.Buffer(), "Walk cycle");

	WhileOpen([](SmartAlertWnd* alert) {
		EXPECT_STREQ(alert->GetTitle().Buffer(), "Rename");
		alert->Layer()->TextField()->SetValue("Other", false, false);
		alert->Layer()->KeyDown(-2, 0, 0);
	});
	EXPECT_FALSE(VD_DoTextEntryAlert(fWindow, "Name:", text, "Rename"));
	EXPECT_STREQ(text.Buffer(), "Walk cycle");
}

TEST_F(AlertTest, MultiLineFieldIsTallAndSpansWhenAsked)
{
	VD_SmartAlert model;
	model.fMessage = "Notes:";
	model.fHasTextField = true;
	model.fMultiLineText = true;
	model.fTextFieldWidth = 0;
	model.fBeep = false;
	SmartAlertLayer layer(&model);
	VD_TextControl* field = layer.TextField();
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->Kind(), FIELD_MULTILINE);
	EXPECT_EQ(field->Height(), 128);
	EXPECT_EQ(field->Frame().right, layer.Bounds().Width() - 1 - 16);
}

TEST_F(AlertTest, DoAlertCountsButtonsFromOne)
{
	VD_AlertInfo info;
	info.fMessage = "Keep both?";
	info.fButton2 = "Keep";
	info.fButton3 = "Drop";
	info.fDefaultButton = 2;
	info.fCheckBoxText = "Do this for all";
	info.fCheckBoxState = false;
	WhileOpen([](SmartAlertWnd* alert) {
		SmartAlertLayer* layer = alert->Layer();
		EXPECT_TRUE(layer->Button(1)->IsDefault());
		EXPECT_FALSE(layer->Button(0)->IsDefault());
		ASSERT_NE(layer->CheckBox(), nullptr);
		VD_Message event;
		layer->CheckBox()->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
		layer->CheckBox()->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
		EXPECT_TRUE(alert->Model()->fCheckBoxState);
		layer->KeyDown(-2, 0, 0);
	});
	EXPECT_EQ(VD_DoAlert(fWindow, info), 1);
	EXPECT_TRUE(info.fCheckBoxState);
}

TEST_F(AlertTest, DetailFollowsTheInformativeText)
{
	WhileOpen([](SmartAlertWnd* alert) {
		EXPECT_STREQ(alert->Model()->fInformativeText.Buffer(), "Disk full. Code 28");
		alert->Layer()->KeyDown(-1, 0, 0);
	});
	EXPECT_EQ(VD_Alert(fWindow, VD_ALERT_WARNING, "Not saved", "Disk full.", "Code 28"), 0);
}

TEST_F(AlertTest, RefusesWithoutARunnableSetting)
{
	EXPECT_EQ(VD_Alert(fWindow, VD_ALERT_INFO, "", "Only informative"), -1);
	EXPECT_EQ(VD_QuickAlert(fWindow, nullptr, VD_ALERT_INFO), -1);
	EXPECT_EQ(VD_Alert(fWindow, VD_ALERT_INFO, "No buttons", nullptr, nullptr, nullptr), -1);
	VD_AlertInfo info;
	info.fCheckBoxText = "Remember";
	info.fCheckBoxState = true;
	EXPECT_EQ(VD_DoAlert(fWindow, info), -1);
	EXPECT_TRUE(info.fCheckBoxState);
	EXPECT_EQ(OpenAlert(), nullptr);

	VD_String text("kept");
	bool answer = true;
	std::thread worker([&] { answer = VD_DoTextEntryAlert(fWindow, "Name:", text, false); });
	worker.join();
	EXPECT_FALSE(answer);
	EXPECT_STREQ(text.Buffer(), "kept");

	fApp.reset();
	EXPECT_EQ(VD_QuickAlert(fWindow, "No application", VD_ALERT_INFO), -1);
}

// The interface images drawn at build time: every one the framework and the widget set name
// loads from the program's images folder, and the alert icons are ours, not the placeholder
// (black with red diagonals, opaque in its corners).
TEST_F(AlertTest, InterfaceImagesAreDrawnAndTheAlertIconsAreNoPlaceholder)
{
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(KOVO_IMAGES_DIR);
	VD_ResourceImages cache(folders);
	std::vector<std::string> names = {"vd_guibase/wait_cursor", "vd_guibase/ibeam_cursor",
	    "vd_guibase/eyedropper_cursor", "vd_widgets/chevron", "vd_widgets/exclamation",
	    "vd_widgets/information", "vd_widgets/question", "vd_widgets/eyedropper",
	    "vd_widgets/pencil", "vd_widgets/path_delete", "curs_hresize", "curs_hresize_right",
	    "curs_hresize_left", "curs_hand_pointing"};
	for (int32_t frame = 1; frame <= 12; frame++)
		names.push_back("vd_widgets/refreshButtonImage_" + std::to_string(frame));
	for (const std::string& name : names) {
		VD_BaseImage image;
		EXPECT_TRUE(cache.Find(name.c_str(), false, image, nullptr)) << name;
		EXPECT_GE(image.Width(), 10) << name;
	}

	auto pixel = [](const VD_PixelBuffer& buffer, int32_t x, int32_t y) {
		uint32_t word;
		std::memcpy(&word, buffer.data + int64_t(y) * buffer.rowBytes + x * 4, 4);
		return rgb_color {
		    uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)};
	};
	SetCurrentResourceImages(&cache);
	struct Case {
		int32_t kind;
		// A point inside the icon's coloured face and the colour channel that dominates there.
		int32_t x;
		int32_t y;
		int32_t channel;
	};
	for (const Case& c : {Case {VD_ALERT_WARNING, 9, 26, 0}, Case {VD_ALERT_INFO, 8, 16, 2},
	         Case {VD_ALERT_QUESTION, 8, 16, 1}}) {
		SCOPED_TRACE(c.kind);
		VD_SmartAlert model;
		model.fKind = c.kind;
		model.fMessage = "Icon";
		model.fParent = fWindow;
		SmartAlertLayer layer(&model);
		ASSERT_NE(layer.Icon(), nullptr);
		const VD_PixelBuffer* image = layer.Icon()->Image();
		ASSERT_NE(image, nullptr);
		ASSERT_EQ(image->width, 32);
		EXPECT_EQ(pixel(*image, 0, 0).a, 0);
		const rgb_color face = pixel(*image, c.x, c.y);
		const uint8_t channels[3] = {face.r, face.g, face.b};
		EXPECT_EQ(face.a, 255);
		for (int32_t other = 0; other < 3; other++) {
			if (other != c.channel) {
				EXPECT_GT(channels[c.channel], channels[other]) << other;
			}
		}
	}
	EXPECT_EQ(cache.Count(), 3);
	SetCurrentResourceImages(&fApp->ResourceImages());
}

TEST_F(AlertTest, ImageAlertShowsThePictureOverOK)
{
	VD_PixelBuffer* image = GetResourceImage("vd_widgets/information", false);
	WhileOpen([](SmartAlertWnd* alert) {
		SmartAlertLayer* layer = alert->Layer();
		ASSERT_NE(layer->Icon(), nullptr);
		EXPECT_NE(layer->Button(0), nullptr);
		EXPECT_EQ(layer->Shortcut(0), -1);
		alert->Layer()->KeyDown(-2, 0, 0);
	});
	EXPECT_EQ(VD_ImageAlert(fWindow, image), 0);
}

TEST_F(AlertTest, SelfTestRunsEveryEntryPoint)
{
	// Answers every alert as it opens with its last button, and keeps count.
	int32_t answered = 0;
	bool done = false;
	std::vector<std::string> reports;
	std::function<void()> answer = [&] {
		SmartAlertWnd* alert = OpenAlert();
		if (alert != nullptr && alert->IsModalLoopRunning()) {
			const std::string message = alert->Model()->fMessage.Buffer();
			if (message.rfind("Button ", 0) == 0)
				reports.push_back(message);
			int32_t last = 0;
			while (last < 3 && alert->Layer()->Button(last + 1) != nullptr)
				last++;
			alert->EndModalLoop(last, true);
			answered++;
		}
		if (!done)
			fFake->InjectEvent(answer);
	};
	fFake->InjectEvent(answer);
	RunAlertSelfTest(fWindow);
	done = true;
	Pump();
	EXPECT_EQ(OpenAlert(), nullptr);
	// Thirteen alerts, each followed by its report.
	EXPECT_EQ(answered, 26);
	ASSERT_EQ(reports.size(), 13u);
	EXPECT_EQ(reports[0], "Button 1 was chosen.");
	EXPECT_EQ(reports[4], "Button 2 was chosen. The check box is false.");
	EXPECT_EQ(reports[12], "Button 2 was chosen.");
}

// #pragma mark - Sizes

TEST_F(AlertTest, WrapWidthFollowsTheMonitor)
{
	const std::string longLine(400, 'w');
	struct Case {
		int32_t monitorWidth;
		bool withOwner;
		int32_t maximum;
	};
	for (const Case& c :
	    {Case {3000, true, 990}, Case {1920, true, 633}, Case {1920, false, 600}}) {
		vdp::DisplayInfo display;
		display.right = c.monitorWidth;
		display.bottom = 1080;
		display.workRight = c.monitorWidth;
		display.workBottom = 1040;
		display.bitsPerPixel = 32;
		display.primary = true;
		fFake->SetDisplays({display});
		VD_Wnd* owner = c.withOwner ? fWindow : nullptr;
		EXPECT_EQ(SmartAlertLayer::MaximumWidth(owner), c.withOwner ? c.maximum : 600);
		VD_SmartAlert model;
		model.fKind = VD_ALERT_INFO;
		model.fMessage = longLine.c_str();
		model.fBeep = false;
		model.fParent = owner;
		SmartAlertLayer layer(&model);
		const int32_t iconColumn = layer.Icon()->Width() + 48;
		EXPECT_EQ(layer.MessageText()->Width(), c.maximum - iconColumn + 1) << c.monitorWidth;
	}
}

// The window lays out its layer before showing it: the wrapped texts keep their width there,
// inside the alert, instead of growing back to one long line.
TEST_F(AlertTest, LayoutKeepsTheMessageWrappedInsideTheAlert)
{
	const std::string sentence = "Would you like to choose a location for your custom content folder?";
	std::string message;
	for (int32_t i = 0; i < 4; i++)
		message += sentence + " ";
	VD_SmartAlert model;
	model.fKind = VD_ALERT_QUESTION;
	model.fMessage = message.c_str();
	model.fInformativeText = message.c_str();
	model.fBeep = false;
	SmartAlertLayer layer(&model);
	const VD_Point messageSize = layer.MessageText()->Size();
	const VD_Point detailSize = layer.InformativeText()->Size();
	layer.Layout();
	EXPECT_EQ(layer.MessageText()->Width(), messageSize.x);
	EXPECT_EQ(layer.MessageText()->Height(), messageSize.y);
	EXPECT_EQ(layer.InformativeText()->Width(), detailSize.x);
	EXPECT_EQ(layer.InformativeText()->Height(), detailSize.y);
	EXPECT_LT(layer.MessageText()->Frame().right, layer.Bounds().Width());
	EXPECT_GT(layer.MessageText()->Height(), LargeSecondaryFont->Height() * 2);
}

TEST_F(AlertTest, WrappedLineCounts)
{
	VD_Font* font = WidgetFont();
	const int32_t w = font->StringWidth("wwww");
	ASSERT_GT(w, 0);
	struct Case {
		std::string text;
		int32_t wrap;
		int32_t lines;
	};
	const Case cases[] = {
	    {"", w, 1},
	    {"wwww", w, 1},
	    {"wwww", w * 4, 1},
	    {"wwwwwwww", w, 2},
	    {"wwwwwwwwww", w, 3},
	    {"wwww\nwwww", w, 2},
	    {"wwww\n", w, 1},
	    {"\n\n", w, 2},
	};
	for (const Case& c : cases)
		EXPECT_EQ(SmartAlertLayer::CountWrappedLines(c.text.c_str(), font, c.wrap), c.lines)
		    << "\"" << c.text << "\"";
}

TEST_F(AlertTest, AShortMessageTakesTwoLineHeights)
{
	VD_SmartAlert model;
	model.fKind = VD_ALERT_BLANK;
	model.fMessage = "Hi";
	model.fBeep = false;
	const uint32_t beepsBefore = vdp::BeepCount();
	SmartAlertLayer layer(&model);
	EXPECT_EQ(vdp::BeepCount(), beepsBefore);
	EXPECT_EQ(layer.Icon(), nullptr);
	EXPECT_EQ(layer.MessageText()->Height(), LargeSecondaryFont->Height() * 2);
	EXPECT_EQ(layer.MessageText()->Frame().left, 16);
	EXPECT_EQ(layer.Bounds().Width(), 400);
}

} // namespace
