#pragma once

// The Layers panel over a small fixture document inside the test window, with the main window
// as the application's main window (scripts reach its panel), and answers for the panel's name
// questions typed into the text-entry alert as a person does.
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "panels/layers/layerwnd.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/dialogs/smartalertlayer.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

// The recording application whose main window is the test's main window.
class LayerWndPanelApp : public RouterRecordingApp {
public:
	VD_Wnd* MainWindow() override { return mainWindow; }
	VD_Wnd* mainWindow = nullptr;
};

// Types into each text-entry alert as it runs, in order: the text then OK, or Cancel.
class LayerWndTextAnswers {
public:
	explicit LayerWndTextAnswers(vdp::FakeWindowSystem* fake)
	    : fState(std::make_shared<State>())
	{
		fState->fake = fake;
	}
	~LayerWndTextAnswers() { fState->answers.clear(); }

	void Type(const char* text) { _Push({text, true}); }
	void Cancel() { _Push({"", false}); }
	size_t Pending() const { return fState->answers.size(); }
	// The prompts of the alerts answered.
	const std::vector<std::string>& Prompts() const { return fState->prompts; }

private:
	struct Answer {
		std::string text;
		bool ok;
	};
	struct State {
		vdp::FakeWindowSystem* fake = nullptr;
		std::deque<Answer> answers;
		std::vector<std::string> prompts;
		std::chrono::steady_clock::time_point deadline;
	};

	void _Push(Answer answer)
	{
		fState->answers.push_back(std::move(answer));
		if (fState->answers.size() == 1)
			Arm(fState);
	}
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
			state->prompts.emplace_back(alert->Model()->fMessage.Buffer());
			SmartAlertLayer* layer = alert->Layer();
			ASSERT_NE(layer->TextField(), nullptr);
			layer->TextField()->SetValue(answer.text.c_str(), false, false);
			layer->KeyDown(answer.ok ? -1 : -2, 0, 0);
			if (!state->answers.empty())
				Arm(state);
		});
	}

	std::shared_ptr<State> fState;
};

class LayerWndPanelFixture : public KovoWndCommandFixture {
protected:
	std::unique_ptr<VD_App> MakeApp() override
	{
		auto app = std::make_unique<LayerWndPanelApp>();
		fRecording = app.get();
		fPanelApp = app.get();
		return app;
	}
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		fPanelApp->mainWindow = fMain;
		for (const char* key : {"layerwnd_ColumnOrder", "layerwnd_NameColumnWidth",
		         "layerwnd_KindColumnWidth", "NoShowLayerLabelColumn", "NoShowLayerVisibilityColumn",
		         "NoShowLayerKindColumn", "NoShowLayerQuickSettingsColumn", "NoShowLayerTagsColumn",
		         "NoShowLayerCommentsColumn", "NoShowTimelineVisibilityColumn",
		         "LayerWndSearchFilterShowMatchingOnly", "AlwaysDeleteLayerComps",
		         "NewCompsAutoIncludeSwitchChildren"})
			Prefs().Remove(key);
		Prefs().Set("NameColumnAutosizes", false);
		fDoc = std::make_unique<KovoDoc>();
		LayerWnd::HideBoneGroupsState() = false;
	}
	void TearDown() override
	{
		ClosePanel();
		fDoc.reset();
		LayerWnd::HideBoneGroupsState() = false;
		fPanelApp->mainWindow = nullptr;
		for (const char* key : {"NameColumnAutosizes", "AlwaysDeleteLayerComps"})
			Prefs().Remove(key);
		KovoWndCommandFixture::TearDown();
	}

	template <typename T = MeshLayer> T* AddLayer(const char* name, GroupLayer* parent = nullptr)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		if (parent != nullptr)
			parent->AddLayer(std::move(owned), true);
		else
			fDoc->AddLayer(std::move(owned));
		return layer;
	}

	LayerWnd* OpenPanel(int32_t width = kWidth)
	{
		ClosePanel();
		fPanel = Add(new LayerWnd(nullptr, fDoc.get()), 0, 0);
		fPanel->SetSize(width, kHeight);
		fPanel->ReloadLayers();
		Pump();
		DrawAll();
		return fPanel;
	}
	void ClosePanel()
	{
		if (fPanel == nullptr)
			return;
		if (VD_View* parent = fPanel->Parent())
			parent->RemoveChild(fPanel);
		delete fPanel;
		fPanel = nullptr;
	}
	VD_Table* Table() const { return fPanel->Table(); }

	// The names of the rows the table lists, top first.
	std::vector<std::string> Rows() const
	{
		std::vector<std::string> names;
		for (int32_t i = 0; i < Table()->CountVisibleRows(); i++)
			names.emplace_back(static_cast<KovoLayer*>(Table()->ItemAtVisibleRow(i))->Name());
		return names;
	}
	bool Listed(const KovoLayer* layer) const
	{
		return Table()->VisibleIndexOfItem(const_cast<KovoLayer*>(layer)) >= 0;
	}
	// Chooses the kind (index 0 to 9) and gives it the value.
	void Search(int32_t kind, const char* value, bool asIndex = false)
	{
		fPanel->SetSearchContext(kind);
		fPanel->SetSearchContextValue(value, asIndex);
	}

	std::unique_ptr<KovoDoc> fDoc;
	LayerWnd* fPanel = nullptr;
	LayerWndPanelApp* fPanelApp = nullptr;
};
