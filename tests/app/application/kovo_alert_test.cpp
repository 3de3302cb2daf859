// The program's own questions answer Return with the first button and Escape with the second,
// as VD_DoAlert does, also once the widget alerts are installed for the lower layers (where
// Escape presses the last button).
#include "application/kovo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_tooltipbase.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

// The application object with its alert in reach of the test.
class KovoAlertApp : public Kovo {
public:
	using Kovo::Kovo;
	using Kovo::_Alert;
};

class KovoAlertTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedState = KovoModelState::Instance();
		fApp = std::make_unique<KovoAlertApp>(fStatus);
	}
	void TearDown() override
	{
		SetAlertHook(nullptr);
		fApp.reset();
		// The application set the preference defaults (the text settings among them); the other
		// tests find the state as it was.
		KovoModelState::Instance() = fSavedState;
		WidgetFixture::TearDown();
	}

	static SmartAlertWnd* OpenAlert()
	{
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window != nullptr && window->IsKindOf("SmartAlertWnd"))
				return static_cast<SmartAlertWnd*>(window);
		}
		return nullptr;
	}
	// A key pressed and released inside the alert's modal loop; the alert must be open then.
	void QueueKey(int32_t virtualKey)
	{
		fFake->InjectEvent([this, virtualKey] {
			SmartAlertWnd* alert = OpenAlert();
			ASSERT_NE(alert, nullptr) << "the alert closed before key " << virtualKey;
			fFake->InjectKeyDown(alert->GetHWND(), virtualKey);
			fFake->InjectKeyUp(alert->GetHWND(), virtualKey);
		});
	}

	int32_t fStatus = 0;
	std::unique_ptr<KovoAlertApp> fApp;
	KovoModelState fSavedState;
};

TEST_F(KovoAlertTest, ReturnPressesTheFirstButtonAndEscapeTheSecond)
{
	struct Case {
		int32_t buttons;
		const char* key;
		int32_t answer;
	};
	// With one button Escape names no button: the alert stays open until Return.
	const Case cases[] = {
	    {1, "Return", 0},
	    {1, "Escape", 0},
	    {2, "Return", 0},
	    {2, "Escape", 1},
	    {3, "Return", 0},
	    {3, "Escape", 1},
	};
	for (const bool widgetAlerts : {false, true}) {
		if (widgetAlerts)
			InstallWidgetAlertHook();
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(widgetAlerts ? "widget alerts, " : "") + c.key + " with "
			    + std::to_string(c.buttons) + " buttons");
			const bool escape = std::string(c.key) == "Escape";
			QueueKey(escape ? vdp::kVkEscape : vdp::kVkReturn);
			if (escape && c.buttons == 1)
				QueueKey(vdp::kVkReturn);
			EXPECT_EQ(KovoAlertApp::_Alert(VD_ALERT_QUESTION, "Choose a folder?", "Informative.",
			              "Detail.", "Choose...", c.buttons >= 2 ? "Not Now" : nullptr,
			              c.buttons >= 3 ? "Never" : nullptr),
			    c.answer);
			EXPECT_EQ(OpenAlert(), nullptr);
		}
	}
}

// A hook of a headless run or a test still answers in place of a window.
TEST_F(KovoAlertTest, AHookOfItsOwnAnswersInsteadOfAWindow)
{
	SetAlertHook([](VD_View*, int32_t, const char*, const char*, const char*, const char*,
	                 const char*, const char* button3) { return button3 != nullptr ? 2 : 0; });
	EXPECT_EQ(KovoAlertApp::_Alert(VD_ALERT_QUESTION, "Choose a folder?", nullptr, nullptr,
	              "Choose...", "Not Now", "Never"),
	    2);
	EXPECT_EQ(OpenAlert(), nullptr);
}

// The views' tool tips need the widget set's bubble, which the program installs itself.
TEST_F(KovoAlertTest, TheProgramGivesTheViewsToolTipBubbles)
{
	fApp.reset();
	VD_ToolTipBase::SetFactory(nullptr);
	ASSERT_EQ(VD_ToolTipBase::Make(), nullptr);
	fApp = std::make_unique<KovoAlertApp>(fStatus);
	EXPECT_NE(VD_ToolTipBase::Make(), nullptr);
}

} // namespace
