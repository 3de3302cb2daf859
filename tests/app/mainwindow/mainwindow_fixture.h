#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/kovo.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainwindow/kovownd.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/support/widget_fixture.h"

// The application object with its main window shown on the fake window system. The choosers
// and the desktop opener a test replaces are restored, and the model's state the application
// changed goes back to what it was, so later tests see what they would have seen alone.
class MainWindowFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedState = KovoModelState::Instance();
		fApp = MakeApplication();
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		Pump();
		// Each chooser is answered by the next of fChosen; an empty one, or none left, is a
		// cancel. What each was asked is kept in fRequests.
		vdp::SetChooser([this](const vdp::ChooserRequest& request) {
			fRequests.push_back(request);
			std::optional<vdp::ChooserAnswer> answer;
			if (!fChosen.empty()) {
				if (!fChosen.front().empty()) {
					answer.emplace();
					answer->paths.push_back(fChosen.front());
				}
				fChosen.pop_front();
			}
			return answer;
		});
	}
	void TearDown() override
	{
		vdp::SetChooser({});
		vdp::SetDesktopOpener({});
		// The window goes before the application it reports to.
		if (fMain != nullptr && fMain->GetHWND() != nullptr)
			vdp::NativeWindow::Destroy(fMain->GetHWND());
		Pump();
		fMain = nullptr;
		fApp.reset();
		KovoModelState::Instance() = fSavedState;
		WidgetFixture::TearDown();
	}

	// A test may stand in an application of its own kind.
	virtual std::unique_ptr<Kovo> MakeApplication() { return std::make_unique<Kovo>(fStatus); }

	std::deque<std::string> fChosen;
	std::vector<vdp::ChooserRequest> fRequests;
	KovoModelState fSavedState;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	KovoWnd* fMain = nullptr;
};
