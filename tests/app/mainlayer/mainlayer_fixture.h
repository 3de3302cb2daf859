#pragma once

#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/support/widget_fixture.h"

// A window that keeps every message that reaches it instead of handing it on: what the main
// layer passes to the main window.
class RecordingWnd : public VD_Wnd {
public:
	RecordingWnd()
	    : VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message == nullptr)
			return;
		codes.push_back(message->fWhat);
		messages.push_back(*message);
	}
	void Clear()
	{
		codes.clear();
		messages.clear();
	}

	std::vector<int32_t> codes;
	std::vector<VD_Message> messages;
};

// The main layer 1000 x 700 in a recording window of its own, on the fake window system, with
// the sample document at hand; the program-wide state it changes goes back afterwards.
class MainLayerFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedState = KovoModelState::Instance();
		fWnd = new RecordingWnd();
		fMain = new MainLayer(VD_Rect(0, 0, 999, 699));
		fWnd->AddLayer(fMain, false, false, false);
		fWnd->Show();
		Pump();
		fDoc = BuildSampleScene();
		fWnd->Clear();
	}
	void TearDown() override
	{
		fWnd->Close();
		Pump();
		KovoModelState::Instance() = fSavedState;
		WidgetFixture::TearDown();
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fMain->HandleMessage(&message);
	}
	// The document current in the main layer, brought to the frame.
	void Open(int32_t frame = 0)
	{
		fMain->SetDocument(fDoc.get());
		fDoc->Refresh(frame, false, false);
		fWnd->Clear();
	}

	KovoModelState fSavedState;
	RecordingWnd* fWnd = nullptr;
	MainLayer* fMain = nullptr;
	std::unique_ptr<KovoDoc> fDoc;
};
