#include "vd_widgets/controls/vd_progressbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_keyvalueobserver.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_progresshook.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_progressindicator.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_progressdialog.h"
#include "vd_widgets/dialogs/vd_progressindicatorwnd.h"
#include "vd_widgets/dialogs/vd_progresswnd.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

class ProgressBarTest : public WidgetFixture { };

TEST_F(ProgressBarTest, StartsEmptyOnTheThemeBackground)
{
	VD_ProgressBar bar(120, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	EXPECT_EQ(bar.Width(), 120);
	EXPECT_EQ(bar.Height(), StandardWidgetHeight());
	EXPECT_EQ(bar.GetValue(), 0.0f);
	EXPECT_TRUE(bar.Text().Length() == 0);
	EXPECT_TRUE(NearColor(bar.BackgroundColor(), VD_ThemeColors::ProgressBackground1, 0));
	EXPECT_STREQ(bar.ClassName(), "VD_ProgressBar");
	EXPECT_TRUE(bar.IsKindOf("VD_AnimatedWidget"));
}

TEST_F(ProgressBarTest, FillEdgeTable)
{
	struct Case {
		float value;
		int32_t width;
		int32_t edge;
	};
	for (const Case& c :
	    {Case {0.0f, 101, 0}, Case {-0.5f, 101, 0}, Case {0.5f, 101, 50}, Case {1.0f, 101, 100},
	        Case {1.5f, 101, 100}, Case {0.25f, 9, 2}, Case {0.3125f, 9, 3}}) {
		VD_ProgressBar bar(c.width, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		bar.SetValue(c.value);
		// Stored unclamped.
		EXPECT_EQ(bar.GetValue(), c.value);
		EXPECT_EQ(bar.FillEdge(), c.edge) << c.value << " on " << c.width;
	}
}

TEST_F(ProgressBarTest, DrawsTheFillUpToItsEdge)
{
	struct Case {
		float value;
		bool filledAt20;
		bool filledAt80;
	};
	for (const Case& c :
	    {Case {0.0f, false, false}, Case {0.5f, true, false}, Case {1.5f, true, true}}) {
		SCOPED_TRACE(c.value);
		auto* bar
		    = Add(new VD_ProgressBar(101, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP), 10, 10);
		bar->SetValue(c.value);
		DrawAll();
		const int32_t y = 10 + bar->Height() / 2;
		const rgb_color background = bar->BackgroundColor();
		EXPECT_EQ(!NearColor(PixelAt(10 + 20, y), background, 24), c.filledAt20)
		    << Describe(PixelAt(10 + 20, y));
		EXPECT_EQ(!NearColor(PixelAt(10 + 80, y), background, 24), c.filledAt80)
		    << Describe(PixelAt(10 + 80, y));
		fRoot->RemoveChild(bar);
		delete bar;
	}
}

TEST_F(ProgressBarTest, PulsesGentlyTowardBlueEveryTwoSeconds)
{
	const rgb_color theme = VD_ThemeColors::ProgressBackground1;
	const rgb_color far = VD_ColorOps::BlendColors(
	    VD_ProgressBar::kPulseDepth, theme, VD_ProgressBar::kPulseColor);
	EXPECT_TRUE(NearColor(VD_ProgressBar::PulseColor(0.0f), far, 1));
	EXPECT_TRUE(NearColor(VD_ProgressBar::PulseColor(1.0f), theme, 0));
	EXPECT_TRUE(NearColor(VD_ProgressBar::PulseColor(2.0f), far, 1));
	const rgb_color half = VD_ProgressBar::PulseColor(0.5f);
	EXPECT_NEAR(half.r, (far.r + theme.r) / 2.0, 1.0);
	EXPECT_NEAR(half.b, (far.b + theme.b) / 2.0, 1.0);
	VD_ProgressBar bar(50, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	bar.DrawFrame(nullptr, 0, 0.0f, 30.0f);
	EXPECT_TRUE(NearColor(bar.BackgroundColor(), far, 1));
}

// Perceived brightness of a drawn pixel, 0 to 255.
double ProgressTestLuma(rgb_color c)
{
	return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// The keyed theme colours, put back when the test ends.
class ProgressTestThemeGuard {
public:
	ProgressTestThemeGuard()
	{
		for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
			fSaved.push_back(*VD_ThemeColors::Keys()[i].color);
	}
	~ProgressTestThemeGuard()
	{
		for (int32_t i = 0; i < VD_ThemeColors::kKeyCount; i++)
			*VD_ThemeColors::Keys()[i].color = fSaved[size_t(i)];
		VD_ThemeColors::DeriveThemeShades();
	}

private:
	std::vector<rgb_color> fSaved;
};

// In the dark and the light theme, at both ends of the pulse: the finished part is drawn in a
// colour that stands out from the track (darker and coloured, so the bar fills rather than
// drains), and the label reads on both: where it lies over the fill and over the track, its
// pixels contrast strongly with what is under them.
TEST_F(ProgressBarTest, TheFinishedPartStandsOutAndTheLabelReadsOnBothParts)
{
	ProgressTestThemeGuard guard;
	for (const float brightness : {VD_ThemeColors::kDefaultLightness, 0.75f}) {
		VD_ThemeColors::SetThemeBrightness(brightness);
		for (const float seconds : {0.0f, 1.0f}) {
			SCOPED_TRACE(::testing::Message() << "brightness " << brightness << ", " << seconds
			                                  << " s into the pulse");
			auto* plain
			    = Add(new VD_ProgressBar(240, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP), 10, 10);
			auto* labelled
			    = Add(new VD_ProgressBar(240, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP), 10, 60);
			for (VD_ProgressBar* bar : {plain, labelled}) {
				bar->SetValue(0.5f);
				bar->DrawFrame(nullptr, 0, seconds, 30.0f);
			}
			labelled->SetText("Rendering frame 120 of 240");
			DrawAll();
			const int32_t middle = plain->Height() / 2;
			const rgb_color fill = PixelAt(10 + 20, 10 + middle);
			const rgb_color track = PixelAt(10 + 220, 10 + middle);
			EXPECT_LE(ProgressTestLuma(fill), ProgressTestLuma(track) - 40)
			    << Describe(fill) << " over " << Describe(track);
			EXPECT_GE(std::max({fill.r, fill.g, fill.b}) - std::min({fill.r, fill.g, fill.b}), 40)
			    << Describe(fill);

			// The label's pixels: where the labelled bar differs from the plain one.
			double fillContrast = 0;
			double trackContrast = 0;
			const int32_t edge = plain->FillEdge();
			for (int32_t y = 2; y < plain->Height() - 2; y++) {
				for (int32_t x = 3; x < plain->Width() - 3; x++) {
					const rgb_color under = PixelAt(10 + x, 10 + y);
					const rgb_color drawn = PixelAt(10 + x, 60 + y);
					const double contrast
					    = std::abs(ProgressTestLuma(drawn) - ProgressTestLuma(under));
					if (x < edge - 1)
						fillContrast = std::max(fillContrast, contrast);
					else if (x > edge + 1)
						trackContrast = std::max(trackContrast, contrast);
				}
			}
			EXPECT_GE(fillContrast, 110.0);
			EXPECT_GE(trackContrast, 110.0);
			for (VD_ProgressBar* bar : {plain, labelled}) {
				fRoot->RemoveChild(bar);
				delete bar;
			}
		}
	}
}

TEST_F(ProgressBarTest, ValueFromObjects)
{
	VD_ProgressBar bar(50, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	VD_Number number;
	number.SetFloat(0.75f);
	bar.SetValueFromObject(&number, true, true);
	EXPECT_FLOAT_EQ(bar.GetValue(), 0.75f);
	VD_String text("0.5");
	bar.SetValueFromObject(&text, false, false);
	EXPECT_FLOAT_EQ(bar.GetValue(), 0.5f);
	EXPECT_FLOAT_EQ(bar.PreviousValue(), 0.75f);
	VD_Message message;
	message.Set(kWidgetValueKey, 0.25f);
	bar.SetValueFromObject(&message, false, false);
	EXPECT_FLOAT_EQ(bar.GetValue(), 0.25f);
	VD_String junk("none");
	bar.SetValueFromObject(&junk, false, false);
	EXPECT_EQ(bar.GetValue(), 0.0f);
	bar.SetValue(0.4f);
	bar.SetValueFromObject(nullptr, false, false);
	EXPECT_EQ(bar.GetValue(), 0.0f);
	std::unique_ptr<VD_Message> prior(bar.PriorValueForKey(kWidgetValueKey));
	EXPECT_FLOAT_EQ(prior->GetFloat(kWidgetValueKey), 0.4f);
	EXPECT_EQ(bar.ValueForKey("other"), nullptr);
}

using ChangeLog = std::vector<std::string>;

void ObserveBar(VD_Object*, const char*, void* context, VD_Message* change)
{
	auto* log = static_cast<ChangeLog*>(context);
	std::string line = change->GetBool(kValueChangeIsPriorKey) ? "will" : "did";
	char number[32];
	VD_Message* value = nullptr;
	if (change->FindMessage(kValueChangeNewKey, value)) {
		snprintf(number, sizeof(number), " new %.2f", value->GetFloat(kWidgetValueKey));
		line += number;
	}
	float old = 0.0f;
	if (change->FindMessage(kValueChangeOldKey, value))
		old = value->GetFloat(kWidgetValueKey);
	else
		old = change->GetFloat(kValueChangeOldKey);
	snprintf(number, sizeof(number), " old %.2f", old);
	line += number;
	log->push_back(line);
}

TEST_F(ProgressBarTest, ObserversHearTheOldAndTheNewValue)
{
	VD_ProgressBar bar(50, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	bar.SetValue(0.25f);
	ChangeLog log;
	bar.AddValueObserver(&ObserveBar, kValueObserveNew | kValueObserveOld | kValueObservePrior,
	    kWidgetValueKey, &log);
	bar.SetValue(0.75f);
	EXPECT_EQ(log, (ChangeLog {"will old 0.25", "did new 0.75 old 0.25"}));
	bar.RemoveValueObserver(&ObserveBar, nullptr, nullptr);
}

TEST_F(ProgressBarTest, CloneCopiesValueTextAndColour)
{
	VD_ProgressBar bar(80, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	bar.SetValue(0.2f);
	bar.SetValue(0.6f);
	bar.SetText("Half");
	std::unique_ptr<VD_View> copy = bar.Clone();
	auto* clone = static_cast<VD_ProgressBar*>(copy.get());
	EXPECT_FLOAT_EQ(clone->GetValue(), 0.6f);
	EXPECT_FLOAT_EQ(clone->PreviousValue(), 0.6f);
	EXPECT_STREQ(clone->Text().Buffer(), "Half");
}

TEST_F(ProgressBarTest, IndicatorHoldsABarThatStretches)
{
	VD_ProgressIndicator indicator(fWindow);
	ASSERT_EQ(indicator.CountChildren(), 1);
	EXPECT_EQ(indicator.ChildAt(0), indicator.ProgressBar());
	EXPECT_EQ(indicator.ProgressBar()->Width(), 200);
	EXPECT_EQ(indicator.Window(), fWindow);
	indicator.SetSize(300, indicator.Height());
	EXPECT_EQ(indicator.ProgressBar()->Width(), 300);
}

// #pragma mark - Progress window

class ProgressWndTest : public WidgetFixture { };

// Keeps the codes of the messages handed to it.
class CancelTarget : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	std::vector<int32_t> codes;
};

VD_Button* FindButton(VD_View* view)
{
	if (view->IsKindOf("VD_Button"))
		return static_cast<VD_Button*>(view);
	for (int32_t i = 0; i < view->CountChildren(); i++) {
		if (VD_Button* found = FindButton(view->ChildAt(i)))
			return found;
	}
	return nullptr;
}

TEST_F(ProgressWndTest, CancelButtonOnlyWithMessageAndTarget)
{
	CancelTarget target;
	struct Case {
		int32_t message;
		bool withTarget;
		const char* label;
		const char* shown;
	};
	for (const Case& c : {Case {0, true, nullptr, nullptr}, Case {77, false, nullptr, nullptr},
	         Case {77, true, nullptr, "Cancel"}, Case {77, true, "Stop", "Stop"}}) {
		auto* window
		    = new VD_ProgressWnd("Copying", c.message, c.label, c.withTarget ? &target : nullptr);
		ASSERT_EQ(window->CountLayers(), 1);
		VD_Button* button = FindButton(window->GetLayer(0)->FirstView());
		if (c.shown == nullptr) {
			EXPECT_EQ(button, nullptr);
		} else {
			ASSERT_NE(button, nullptr);
			EXPECT_STREQ(button->Label().Buffer(), c.shown);
			EXPECT_EQ(button->Message(), c.message);
		}
		EXPECT_EQ(window->ProgressBar()->Width(), VD_ProgressWnd::kBarWidth);
		EXPECT_FALSE(window->GetHWND()->IsVisible());
		window->Close();
		Pump();
	}
}

TEST_F(ProgressWndTest, CancelMessageGoesToTheTarget)
{
	CancelTarget target;
	auto* window = new VD_ProgressWnd("Copying", 77, nullptr, &target);
	window->Show();
	EXPECT_TRUE(window->GetHWND()->IsVisible());
	VD_Button* button = FindButton(window->GetLayer(0)->FirstView());
	window->GetLayer(0)->DrawViews();
	button->Click(false);
	Pump();
	EXPECT_EQ(target.codes, (std::vector<int32_t> {77}));
	window->SetValue(0.5f);
	EXPECT_FLOAT_EQ(window->ProgressBar()->GetValue(), 0.5f);
	window->Close();
	Pump();
}

// The lower layers' progress window once the widget set is installed for them: a shown window
// of this kind, centred on the work area, whose bar follows the values given and which goes when
// closed. Without the hook they get none.
TEST_F(ProgressWndTest, TheLowerLayersOpenThisWindowOnceInstalled)
{
	SetProgressWindowHook(nullptr);
	EXPECT_FALSE(WidgetProgressHookInstalled());
	EXPECT_EQ(OpenProgressWindow("Creating Content Folder", 0, nullptr, nullptr), nullptr);

	InstallWidgetProgressHook();
	EXPECT_TRUE(WidgetProgressHookInstalled());
	const size_t before = vdp::NativeWindow::LiveWindows().size();
	VD_ProgressWnd* window = OpenProgressWindow("Creating Content Folder", 0, nullptr, nullptr);
	ASSERT_NE(window, nullptr);
	vdp::NativeWindow* native = window->GetHWND();
	EXPECT_TRUE(native->IsVisible());
	EXPECT_STREQ(window->GetTitle().Buffer(), "Creating Content Folder");
	EXPECT_EQ(FindButton(window->GetLayer(0)->FirstView()), nullptr);
	const VD_Rect area = ScreenWorkArea();
	EXPECT_LE(std::abs(native->X() + native->Width() / 2 - (area.left + area.right) / 2), 1);
	EXPECT_LE(std::abs(native->Y() + native->Height() / 2 - (area.top + area.bottom) / 2), 1);

	SetProgressWindowValue(window, 0.25f);
	EXPECT_FLOAT_EQ(window->ProgressBar()->GetValue(), 0.25f);
	const int32_t quarter = window->ProgressBar()->FillEdge();
	SetProgressWindowValue(window, 0.75f);
	EXPECT_GT(window->ProgressBar()->FillEdge(), quarter);

	CloseProgressWindow(window);
	Pump();
	EXPECT_FALSE(vdp::NativeWindow::IsLive(native));
	EXPECT_EQ(vdp::NativeWindow::LiveWindows().size(), before);
	SetProgressWindowHook(nullptr);
}

// #pragma mark - Progress dialog

class ProgressDialogTest : public WidgetFixture { };

// Tells when it is deleted.
class WatchedProgressDialog : public VD_ProgressDialog {
public:
	WatchedProgressDialog(VD_Wnd* parent, bool* deleted)
	    : VD_ProgressDialog(parent, "Working", "Saving: ")
	    , fDeleted(deleted)
	{
	}
	~WatchedProgressDialog() override { *fDeleted = true; }
	void UpdateValues(bool store) override { (store ? stores : loads)++; }
	void Ended(int32_t result) override { ended.push_back(result); }
	int32_t loads = 0;
	int32_t stores = 0;
	std::vector<int32_t> ended;

private:
	bool* fDeleted;
};

TEST_F(ProgressDialogTest, MessageWithFileTakesTheLastComponent)
{
	struct Case {
		const char* path;
		const char* message;
	};
	VD_ProgressDialog dialog(fWindow, "Working", "x");
	for (const Case& c : {Case {"C:\\Users\\me\\scene.kovo", "Saving: scene.kovo"},
	         Case {"/home/me/scene.kovo", "Saving: scene.kovo"},
	         Case {"scene.kovo", "Saving: scene.kovo"}, Case {"/home/me/", "Saving: "}}) {
		dialog.SetMessageWithFile("Saving: ", c.path);
		EXPECT_STREQ(dialog.Message().Buffer(), c.message) << c.path;
	}
	dialog.SetMessage("Gathering Media...");
	EXPECT_STREQ(dialog.Message().Buffer(), "Gathering Media...");
}

TEST_F(ProgressDialogTest, OpensModalWithoutALoopAndGoesWithItsWindow)
{
	bool deleted = false;
	auto* dialog = new WatchedProgressDialog(fWindow, &deleted);
	dialog->SetMessageWithFile("Saving: ", "/tmp/a.kovo");
	dialog->Open();
	VD_Wnd* window = dialog->DialogWindow();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(window->IsKindOf("VD_ProgressIndicatorWnd"));
	auto* indicator = static_cast<VD_ProgressIndicatorWnd*>(window);
	EXPECT_TRUE(window->IsModal());
	EXPECT_TRUE(window->GetHWND()->IsVisible());
	EXPECT_EQ(window->windowKind, 2);
	EXPECT_EQ(dialog->loads, 1);
	EXPECT_TRUE(dialog->IsModal());
	ASSERT_NE(indicator->MessageText(), nullptr);
	EXPECT_STREQ(indicator->MessageText()->Text().Buffer(), "Saving: a.kovo");
	// Placed over its owner, its centre a third of the way down.
	const VD_Point corner = window->GetPosition();
	const VD_Rect own = window->GetClientFrame();
	EXPECT_EQ(corner.x, 100 + (400 - own.Width()) / 2);
	EXPECT_EQ(corner.y, 100 + 300 / 3 - own.Height() / 2);

	// The bar pulses on its timer while the caller pumps.
	fFake->AdvanceClock(50);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_EQ(dialog->PumpOneMessage(), -1);
	dialog->EndModal();
	Pump();
	EXPECT_TRUE(deleted);
	EXPECT_TRUE(dialog != nullptr);
}

TEST_F(ProgressDialogTest, HandlesCancelAsAModalDialogWindow)
{
	bool deleted = false;
	auto* dialog = new WatchedProgressDialog(fWindow, &deleted);
	dialog->Open();
	VD_Wnd* window = dialog->DialogWindow();
	Pump();
	ASSERT_TRUE(VD_Wnd::PostUserMessage(
	    window, std::make_unique<VD_Message>(VD_Dialog::MSG_CANCEL), false));
	EXPECT_EQ(dialog->PumpOneMessage(), VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(dialog->ended, (std::vector<int32_t> {VD_Dialog::MSG_CANCEL}));
	EXPECT_EQ(dialog->PumpOneMessage(), -1);
	dialog->EndModal();
	Pump();
	EXPECT_TRUE(deleted);
}

} // namespace
