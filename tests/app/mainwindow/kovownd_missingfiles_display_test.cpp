// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end: a
// document whose picture was moved is opened in the main window, the question to locate it
// shows over that window on the screen, and the answer through the chooser resolves it.
#include "mainwindow/kovownd.h"
#include "support/skip_missing.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_util.h"
#include "test_picture.h"
#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/support/when_ready.h"
// Brings in Xlib: after the framework's headers.
#include "vd_widgets/support/display_session.h"

namespace {

SmartAlertWnd* RunningQuestion()
{
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		VD_Wnd* window = VD_Wnd::FromHWND(native);
		if (window != nullptr && window->IsKindOf("SmartAlertWnd") && window->IsModalLoopRunning())
			return static_cast<SmartAlertWnd*>(window);
	}
	return nullptr;
}

class MissingFileOnDisplay : public ::testing::Test {
protected:
	void SetUp() override
	{
		const std::string skip = fSession.Open();
		if (!skip.empty())
			KOVO_SKIP_MISSING() << skip;
		fSavedState = KovoModelState::Instance();
		fApp = std::make_unique<Kovo>(fStatus);
		// The notice of updated paths that follows the question is not what this test looks at.
		fSavedNotice = AppPrefs().showFileReferencesChangeAlert;
		AppPrefs().showFileReferencesChangeAlert = false;
		// The interface images drawn at build time, where the program keeps them beside itself.
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		ASSERT_TRUE(fSession.PumpUntil([this] { return fMain->GetHWND()->IsVisible(); }));
	}
	void TearDown() override
	{
		vdp::SetChooser({});
		if (fApp != nullptr) {
			for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
				vdp::NativeWindow::Destroy(window);
			DisplaySession::Pump();
			fApp.reset();
			KovoModelState::Instance() = fSavedState;
			AppPrefs().showFileReferencesChangeAlert = fSavedNotice;
		}
		SetCurrentResourceImages(nullptr);
		fSession.Close();
	}

	DisplaySession fSession;
	std::unique_ptr<VD_ResourceImages> fImages;
	KovoModelState fSavedState;
	bool fSavedNotice = true;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	KovoWnd* fMain = nullptr;
	TempFolder fFolder;
};

TEST_F(MissingFileOnDisplay, TheQuestionShowsOverTheMainWindowAndTheChooserResolvesIt)
{
	fFolder.Folder("pictures");
	ASSERT_TRUE(WriteTestPicture(fFolder.File("pictures/sky.png")));
	KovoDoc original;
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(fFolder.File("pictures/sky.png").c_str());
	original.AddLayer(std::move(layer));
	fFolder.Folder("show");
	const std::string path = fFolder.File("show/show.kovoproj");
	ASSERT_EQ(original.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	std::filesystem::rename(fFolder.File("pictures"), fFolder.File("moved"));

	std::vector<vdp::ChooserRequest> requests;
	const std::string moved = fFolder.File("moved/sky.png");
	vdp::SetChooser([&requests, moved](const vdp::ChooserRequest& request) {
		requests.push_back(request);
		vdp::ChooserAnswer answer;
		answer.paths.push_back(moved);
		return std::optional<vdp::ChooserAnswer>(answer);
	});

	VD_BaseImage screen;
	int64_t differing = -1;
	bool overMain = false;
	std::string detail;
	// Look again until the screen shows what the question drew.
	auto ready = ShownOnScreen([] { return RunningQuestion(); },
	    [&](VD_Wnd* alert) {
		    if (fSession.CaptureScreen(screen))
			    differing = DisplaySession::DifferingFromSurface(screen, *alert->GetHWND());
		    return differing == 0;
	    });
	auto answerYes = [&] {
		SmartAlertWnd* alert = RunningQuestion();
		const vdp::NativeWindow* shown = alert->GetHWND();
		const vdp::NativeWindow* main = fMain->GetHWND();
		overMain = shown->X() >= main->X() && shown->Y() >= main->Y()
		    && shown->X() + shown->Width() <= main->X() + main->Width()
		    && shown->Y() + shown->Height() <= main->Y() + main->Height();
		detail = alert->Model()->fInformativeText.Buffer();
		// Return presses the default button, Yes.
		alert->Layer()->KeyDown(-1, 0, 0);
	};
	vdp::MessagePump::Shared().Post(this, std::make_unique<WhenReady>(ready, answerYes));

	fMain->OpenFile(path.c_str(), false);
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	ASSERT_FALSE(document->LoadFailed());
	EXPECT_EQ(differing, 0);
	EXPECT_TRUE(overMain);
	EXPECT_EQ(detail, "The following file could not be located: sky.png");
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].title, "Find sky.png");
	EXPECT_STREQ(static_cast<ImageLayer*>(document->Layer(0))->SourceImage().Buffer(),
	    moved.c_str());
	EXPECT_TRUE(document->IsModified());

	// Kept for a look by eye when the test runs with KOVO_KEEP_SCREENSHOT set.
	if (const char* keep = std::getenv("KOVO_KEEP_SCREENSHOT")) {
		EXPECT_EQ(SaveImageFile(keep, &screen), 0);
	}
}

} // namespace
