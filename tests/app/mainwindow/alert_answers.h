#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

// What an alert showed.
struct SeenAlert {
	int32_t kind = 0;
	std::string message;
	std::string informative;
	std::vector<std::string> buttons;
	std::string checkBox;
	std::string owner;
};

// Answers the alerts a test's code shows, in order, the way a person does: inside each alert's
// modal run the button is pressed (after the check box, when asked). The texts of every alert
// answered are kept.
class AlertAnswers {
public:
	explicit AlertAnswers(vdp::FakeWindowSystem* fake)
	    : fState(std::make_shared<State>())
	{
		fState->fake = fake;
	}
	~AlertAnswers() { fState->answers.clear(); }

	void Press(int32_t button, bool checkBox = false)
	{
		fState->answers.push_back({button, checkBox});
		if (fState->answers.size() == 1)
			Arm(fState);
	}
	const std::vector<SeenAlert>& Seen() const { return fState->seen; }
	size_t Pending() const { return fState->answers.size(); }

private:
	struct Answer {
		int32_t button;
		bool checkBox;
	};
	struct State {
		vdp::FakeWindowSystem* fake = nullptr;
		std::deque<Answer> answers;
		std::vector<SeenAlert> seen;
		std::chrono::steady_clock::time_point deadline;
	};

	static SmartAlertWnd* RunningAlert()
	{
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window != nullptr && window->IsKindOf("SmartAlertWnd")
			    && window->IsModalLoopRunning())
				return static_cast<SmartAlertWnd*>(window);
		}
		return nullptr;
	}

	// Waits, event by event, for the next alert to run, however long a task of the code that
	// shows it takes; a test that never shows it ends the wait after far longer than any loaded
	// machine needs, instead of spinning for ever.
	static void Arm(const std::shared_ptr<State>& state)
	{
		state->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		Rearm(state);
	}
	static void Rearm(const std::shared_ptr<State>& state)
	{
		state->fake->InjectEvent([state] {
			if (state->answers.empty())
				return;
			SmartAlertWnd* alert = RunningAlert();
			if (alert == nullptr) {
				if (std::chrono::steady_clock::now() < state->deadline)
					Rearm(state);
				return;
			}
			const Answer answer = state->answers.front();
			state->answers.pop_front();
			VD_SmartAlert* model = alert->Model();
			SeenAlert seen;
			seen.kind = model->fKind;
			seen.message = model->fMessage.Buffer();
			seen.informative = model->fInformativeText.Buffer();
			for (const VD_String* label :
			     {&model->fButton1, &model->fButton2, &model->fButton3, &model->fButton4}) {
				if (!label->IsEmpty())
					seen.buttons.emplace_back(label->Buffer());
			}
			seen.checkBox = model->fCheckBoxText.Buffer();
			if (model->fParent != nullptr)
				seen.owner = model->fParent->ClassName();
			state->seen.push_back(seen);
			SmartAlertLayer* layer = alert->Layer();
			VD_Message event;
			if (answer.checkBox) {
				ASSERT_NE(layer->CheckBox(), nullptr);
				layer->CheckBox()->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
				layer->CheckBox()->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
			}
			VD_Button* button = layer->Button(answer.button);
			ASSERT_NE(button, nullptr);
			button->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
			button->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
			if (!state->answers.empty())
				Arm(state);
		});
	}

	std::shared_ptr<State> fState;
};
