// The main window's Export Animation inside the program: the progress window it opens, keeps in
// its list and forgets when the window goes.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/export/exportsettingsdlog.h"
#include "export/animwnd.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "kovownd_command_fixture.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_widgets/dialogs/vd_dialogwnd.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// A render that goes on until it is stopped.
class KovoWndExportWindowsTestManager : public KovoRenderMgrBase {
public:
	int32_t Begin(ExportSettings*) override { return 0; }
	bool RenderNext() override
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		return true;
	}
	int32_t CurrentFrame() const override { return 0; }
	int32_t WrittenFrame() const override { return 0; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 0.0f; }
	float WrittenFraction() const override { return 0.0f; }
};

class KovoWndExportWindowsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		vdp::SetDesktopOpener([this](const std::string& target) {
			fOpened.push_back(target);
			return true;
		});
	}
	void TearDown() override
	{
		vdp::SetDesktopOpener(nullptr);
		KovoWndCommandFixture::TearDown();
	}

	// Inside the coming Export Settings dialog's run: the frames set to 1 to 2, then OK.
	void AnswerExportSettings()
	{
		fFake->InjectEvent([this] { _AnswerExportSettings(); });
	}
	bool PumpUntil(const std::function<bool()>& done)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!done()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	int32_t fDialogsAnswered = 0;
	std::vector<std::string> fOpened;

private:
	void _AnswerExportSettings()
	{
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			auto* window = dynamic_cast<VD_DialogWnd*>(VD_Wnd::FromHWND(native));
			auto* dialog
			    = window != nullptr ? dynamic_cast<ExportSettingsDlog*>(window->Dialog()) : nullptr;
			if (dialog == nullptr || !window->IsModalLoopRunning())
				continue;
			dialog->StartField()->SetValue(1, false, false);
			dialog->EndField()->SetValue(2, false, false);
			VD_Message ok(VD_Dialog::MSG_OK);
			dialog->HandleMessage(&ok);
			fDialogsAnswered++;
			return;
		}
		fFake->InjectEvent([this] { _AnswerExportSettings(); });
	}
};

} // namespace

TEST_F(KovoWndExportWindowsTest, InThisProcessTheExportRunsInAProgressWindowOfTheMainWindow)
{
	AppPrefs().launchExporterInSameProcessAsApp = true;
	OpenMainWindow();
	const std::string path = fFolder.File("scene.kovoproj");
	WriteDocument(path, 3);
	Command(3111, path);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);

	AnswerExportSettings();
	Command(3127);
	EXPECT_EQ(fDialogsAnswered, 1);
	ASSERT_EQ(fMain->ExportWindows().size(), 1u);
	ASSERT_EQ(AnimWnd::LiveWindows().size(), 1u);
	AnimWnd* window = AnimWnd::LiveWindows().front();
	EXPECT_EQ(fMain->ExportWindows().front(), window);
	EXPECT_FALSE(window->IsStandAlone());
	EXPECT_STREQ(window->EndpointPath(), "");

	// The export ends, the window closes itself and the main window forgets it.
	ASSERT_TRUE(PumpUntil([] { return AnimWnd::LiveWindows().empty(); }));
	EXPECT_TRUE(fMain->ExportWindows().empty());
	const std::string movie = fFolder.File("scene.mp4");
	ASSERT_TRUE(std::filesystem::is_regular_file(movie));
	EXPECT_GT(std::filesystem::file_size(movie), 0u);
	// The finished movie opens with the desktop's program.
	EXPECT_EQ(fOpened, std::vector<std::string> {movie});
}

TEST_F(KovoWndExportWindowsTest, ClosingTheMainWindowAsksTheRunningExportFirst)
{
	AppPrefs().launchExporterInSameProcessAsApp = true;
	AnimWnd::SetRenderManagerFactory(
	    [](bool) { return std::make_unique<KovoWndExportWindowsTestManager>(); });
	OpenMainWindow();
	const std::string path = fFolder.File("scene.kovoproj");
	WriteDocument(path, 3);
	Command(3111, path);
	AnswerExportSettings();
	Command(3127);
	ASSERT_EQ(fMain->ExportWindows().size(), 1u);

	// No: nothing closes, the document included.
	AnswerAlerts({0});
	EXPECT_FALSE(fMain->CanClose());
	Pump();
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("Rendering in progress."), std::string::npos) << fAlerts[0];
	EXPECT_EQ(fMain->ExportWindows().size(), 1u);
	EXPECT_EQ(fMain->CountDocuments(), 1);
	EXPECT_TRUE(AnimWnd::LiveWindows().front()->IsWorkerRunning());

	// Yes: the export stops and its window goes before the main window closes.
	AnswerAlerts({1});
	EXPECT_TRUE(fMain->CanClose());
	Pump();
	EXPECT_TRUE(fMain->ExportWindows().empty());
	EXPECT_TRUE(AnimWnd::LiveWindows().empty());
	AnimWnd::SetRenderManagerFactory(nullptr);
}
