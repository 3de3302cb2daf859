#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/support/widget_fixture.h"

// The headless widget setting with the shipped pictures, an application object whose settings
// the test writes, and a program starter that records what would have been started.
class SmallWindowsFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		InitImageFiles();
		// The application object sets a cache of its own: the test's comes after it.
		fApp = std::make_unique<VD_App>("Kovo Test");
		VD_ResourceImages::Folders folders;
		// The shipped pictures, and the interface images drawn at build time.
		folders.images = VD_Path(KOVO_SHIPPED_RESOURCES "/Images");
		folders.customImages = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		vdp::SetDesktopOpener(nullptr);
		vdp::SetProgramStarter([this](const std::vector<std::string>& argv) {
			started.push_back(argv);
			return true;
		});
	}
	void TearDown() override
	{
		vdp::SetProgramStarter(nullptr);
		WidgetFixture::TearDown();
		fApp.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
	}
	void SetWebHost(const char* host) { fApp->GetPrefs().Set("ProductWebHost", host); }
	// The window the framework made last, other than the fixture's.
	vdp::NativeWindow* NewestOtherWindow() const
	{
		vdp::NativeWindow* found = nullptr;
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows()) {
			if (window != fNative)
				found = window;
		}
		return found;
	}

	std::vector<std::vector<std::string>> started;
	std::unique_ptr<VD_ResourceImages> fImages;
	std::unique_ptr<VD_App> fApp;
};
