#pragma once

#include <cstdint>
#include <memory>

#include "application/kovo.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/support/widget_fixture.h"
#include "window/kovownd.h"

// The application object with its main window shown on the fake window system. The choosers
// and the desktop opener a test replaces are restored, and the model's state the application
// changed goes back to what it was, so later tests see what they would have seen alone.
class MainWindowFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedState = KovoModelState::Instance();
		fApp = std::make_unique<Kovo>(fStatus);
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		Pump();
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

	KovoModelState fSavedState;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	KovoWnd* fMain = nullptr;
};
