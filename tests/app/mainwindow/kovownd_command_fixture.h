#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/support/widget_fixture.h"
#include "mainwindow/kovownd.h"

// The application object of the main window's tests: keeps the code of every message that
// climbs past the main window to it.
class RouterRecordingApp : public VD_App {
public:
	RouterRecordingApp()
	    : VD_App("Kovo Test")
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			codes.push_back(message->fWhat);
		VD_App::HandleMessage(message);
	}
	std::vector<int32_t> codes;
};

// The main window on the fake window system, its settings and autosave folder in the test's own
// folder, every document format registered, the tab bar shown. Alerts are answered from a
// queue of button indexes; save choosers from a queue of paths (an empty path cancels).
class KovoWndCommandFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		// The preferences these tests set go back to what they were, for the tests after them.
		fSavedState = KovoModelState::Instance();
		fSavedPrefs = AppPrefs();
		setenv("XDG_CONFIG_HOME", fFolder.Folder("config").c_str(), 1);
		fApp = MakeApp();
		InitImageFiles();
		SetDefaultPrefs();
		AppPrefs().startupFile.Set("NoDocument");
		KovoDocController* controller = KovoDocController::Instance();
		if (!controller->IsRegisteredFormat(20)) {
			controller->RegisterFormat("Kovo (Compressed)", "kovo", 1, true);
			controller->RegisterFormat("Kovo (Project)", "kovoproj", 3, false);
			controller->RegisterFormat("Zelto Studio (Compressed)", "zelto", 10, false);
			controller->RegisterFormat("Zelto Studio (Project)", "zeltoproj", 12, false);
			controller->RegisterFormat("Zelto Studio (Legacy)", "zlto", 20, false);
		}
		vdp::SetChooser([this](const vdp::ChooserRequest& request) {
			fChooserTitles.push_back(request.title);
			std::optional<vdp::ChooserAnswer> answer;
			if (fChooserPaths.empty() || fChooserPaths.front().empty()) {
				if (!fChooserPaths.empty())
					fChooserPaths.pop_front();
				return answer;
			}
			answer.emplace();
			answer->paths.push_back(fChooserPaths.front());
			fChooserPaths.pop_front();
			return answer;
		});
		OpenMainWindow();
	}
	void TearDown() override
	{
		vdp::SetChooser({});
		KovoDocController::Instance()->WaitWhileAutosaving();
		WidgetFixture::TearDown();
		fApp.reset();
		KovoModelState::Instance() = fSavedState;
		AppPrefs() = fSavedPrefs;
	}

	// The application object of the test: one that records what reaches it, unless a test needs
	// the program's own.
	virtual std::unique_ptr<VD_App> MakeApp()
	{
		auto app = std::make_unique<RouterRecordingApp>();
		fRecording = app.get();
		return app;
	}

	void OpenMainWindow()
	{
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		fMain->SendMessage(KovoWnd::kShowDocumentTabs);
		Pump();
	}

	// Answers the coming alerts in order with these buttons (0 the first); each answer waits
	// for its alert up to a minute of real time (the waits of background tasks pump too
	// quickly for a count of turns). A negative index ticks the check box and presses the first
	// button.
	void AnswerAlerts(std::vector<int32_t> buttons)
	{
		for (int32_t button : buttons)
			fAnswers.push_back(button);
		_AnswerNext(std::chrono::steady_clock::now() + std::chrono::seconds(60));
	}

	// Drops the answers no alert took, so that nothing waits for one.
	void ForgetAnswers() { fAnswers.clear(); }

	// Sends a command with an optional "path" to the main window, as a menu or a script does.
	void Command(int32_t code, const std::string& path = std::string(), int32_t format = 0)
	{
		VD_Message message(code);
		if (!path.empty())
			message.Set("path", path.c_str());
		if (format != 0)
			message.Set("documentformat", VD_String("%d", format).Buffer());
		fMain->HandleMessage(&message);
		Pump();
	}

	// A new document as File > New makes it, written at the path in the kind.
	void WriteDocument(const std::string& path, int32_t kind)
	{
		std::unique_ptr<KovoDoc> document;
		KovoDocController::Instance()->NewDocument(document);
		fMain->InitNewDocument(document.get());
		ASSERT_EQ(document->SaveToFile(path.c_str(), kind, "", false, nullptr, 0, false), 0);
	}

	std::string AutosaveFolder() const { return fMain->AutosaveFolder().Buffer(); }
	VD_Message& Prefs() { return fApp->GetPrefs(); }

	// The names of the files in a folder, sorted.
	static std::vector<std::string> FileNames(const std::string& folder)
	{
		std::vector<std::string> names;
		std::error_code ignored;
		for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
			if (entry.is_regular_file())
				names.push_back(entry.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	KovoModelState fSavedState;
	AppPreferences fSavedPrefs;
	TempFolder fFolder;
	std::unique_ptr<VD_App> fApp;
	RouterRecordingApp* fRecording = nullptr;
	KovoWnd* fMain = nullptr;
	// The message and informative text of every alert answered, in order.
	std::vector<std::string> fAlerts;
	std::deque<std::string> fChooserPaths;
	std::vector<std::string> fChooserTitles;

private:
	void _AnswerNext(std::chrono::steady_clock::time_point deadline)
	{
		fFake->InjectEvent([this, deadline] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				// An alert already answered may still be closing.
				if (window == nullptr || !window->IsKindOf("SmartAlertWnd") || fAnswers.empty()
				    || window->modalDone)
					continue;
				auto* alert = static_cast<SmartAlertWnd*>(window);
				fAlerts.push_back(std::string(alert->Model()->fMessage.Buffer()) + " | "
				    + alert->Model()->fInformativeText.Buffer());
				int32_t button = fAnswers.front();
				fAnswers.pop_front();
				if (button < 0) {
					alert->Model()->fCheckBoxState = true;
					button = 0;
				}
				alert->SendMessage(VD_SmartAlert::kButtonMessage + button);
				if (!fAnswers.empty())
					_AnswerNext(std::chrono::steady_clock::now() + std::chrono::seconds(60));
				return;
			}
			if (fAnswers.empty())
				return;
			if (std::chrono::steady_clock::now() < deadline) {
				_AnswerNext(deadline);
			} else {
				fAnswers.clear();
				fAlerts.push_back("(no alert open)");
			}
		});
	}

	std::deque<int32_t> fAnswers;
};
