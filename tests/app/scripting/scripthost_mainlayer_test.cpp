// What scripts reach of the main window's main layer through the application's script host:
// its audio mixer, the soundtrack rebuilt when they delete layers, its current tool and the
// Timeline's rows of the selection.
#include "scripting/scripthost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_test_util.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/audio/audiolayer.h"
#include "mainlayer/mainlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/scripting_test_util.h"
#include "scripting/toolscript.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_media/media/vd_audiomixer.h"
#include "vd_media/media/vd_audiotrack.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "mainwindow/mainwindow_fixture.h"

namespace {

// The application with its main window as the main window it answers for, as a full start
// makes it.
class WindowedKovo : public Kovo {
public:
	using Kovo::Kovo;
	VD_Wnd* MainWindow() override { return window; }
	KovoWnd* window = nullptr;
};

class ScriptHostMainLayerTest : public MainWindowFixture {
protected:
	std::unique_ptr<Kovo> MakeApplication() override
	{
		return std::make_unique<WindowedKovo>(fStatus);
	}
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		static_cast<WindowedKovo*>(fApp.get())->window = fMain;
		fMain->NewDocument();
		fDoc = fMain->CurrentDocument();
		fLayer = fMain->GetMainLayer();
		ASSERT_NE(fDoc, nullptr);
		ASSERT_NE(fLayer, nullptr);
	}
	void TearDown() override
	{
		// The window goes first; meanwhile the application answers for none.
		static_cast<WindowedKovo*>(fApp.get())->window = nullptr;
		MainWindowFixture::TearDown();
	}

	// A sound layer of the tone, added to the document.
	AudioLayer* AddTone(const char* name)
	{
		const std::string path = fFolder.File(std::string(name) + ".wav");
		WriteTone(path);
		auto layer = std::make_unique<AudioLayer>();
		layer->SetName(name);
		EXPECT_EQ(layer->SetAudioFile(path.c_str(), false, true), 0);
		AudioLayer* added = layer.get();
		fDoc->AddLayer(std::move(layer), true);
		return added;
	}

	TempFolder fFolder;
	KovoDoc* fDoc = nullptr;
	MainLayer* fLayer = nullptr;
};

TEST_F(ScriptHostMainLayerTest, TheHostHandsScriptsTheMainLayersMixer)
{
	// No audio device here: the mixer is there all the same, without a stream.
	VD_AudioMixer* mixer = CurrentScriptHost().AudioMixer();
	ASSERT_NE(mixer, nullptr);
	EXPECT_EQ(mixer, fLayer->AudioMixer());
}

TEST_F(ScriptHostMainLayerTest, DeletedLayersLeaveNoTrackBehind)
{
	AudioLayer* first = AddTone("First");
	AudioLayer* second = AddTone("Second");
	AudioLayer* third = AddTone("Third");
	fLayer->BuildSoundtrack();
	VD_AudioMixer* mixer = fLayer->AudioMixer();
	ASSERT_NE(mixer, nullptr);
	ASSERT_EQ(mixer->TrackCount(), 3);
	fLayer->StartPlayback();
	ASSERT_TRUE(fLayer->IsPlaying());

	ScriptInterface si(fDoc, nullptr);
	si.DeleteLayer(first);
	EXPECT_FALSE(fLayer->IsPlaying());
	ASSERT_EQ(mixer->TrackCount(), 2);
	EXPECT_EQ(mixer->TrackAt(0)->fLayer, second);
	EXPECT_EQ(mixer->TrackAt(1)->fLayer, third);

	// Several at once: the rest keep their tracks, the deleted ones lose theirs.
	fDoc->SetSelLayer(second, false, true);
	fDoc->SetSelLayer(third, true, false);
	ASSERT_EQ(fDoc->CountSelectedLayers(), 2);
	si.DeleteMultipleLayers();
	EXPECT_EQ(mixer->TrackCount(), 0);
}

TEST_F(ScriptHostMainLayerTest, ScriptsSeeTheMainLayersCurrentTool)
{
	ScriptInterface si(fDoc, nullptr);
	fLayer->SetCurrentTool(nullptr);
	EXPECT_STREQ(si.CurrentTool(), "");

	{
		// The tool is loaded from a folder of the test's own; the application's host answers
		// afterwards.
		FakeScriptHost host;
		host.applicationScripts = fFolder.Folder("Scripts");
		fFolder.Folder("Scripts/Tool");
		fFolder.Write("Scripts/Tool/drag.lua",
		    "ScriptName = \"T_drag\"\nT_drag = {}\nfunction T_drag:OnMouseDown(moho, event) end\n");
		fApp->Scripts().LoadToolScripts();
	}
	ASSERT_EQ(fApp->Scripts().ToolScripts().size(), 1u);
	ToolScript* drag = fApp->Scripts().ToolScripts()[0].get();
	fLayer->SetCurrentTool(drag);
	ASSERT_STRNE(fLayer->CurrentToolName(), "");
	EXPECT_STREQ(si.CurrentTool(), fLayer->CurrentToolName());
	fLayer->SetCurrentTool(nullptr);
}

// A script's selection reaches the Timeline's rows, as the main layer's own selection does.
TEST_F(ScriptHostMainLayerTest, AScriptsSelectionUpdatesTheTimelinesRows)
{
	class Rows : public VD_DockingView, public MainPanel {
	public:
		Rows() : VD_DockingView("Timeline", VD_Rect(0, 0, 299, 99), false, 0, nullptr, "") {}
		const char* ClassName() const override { return "TimelineWnd"; }
		void UpdateSelectedChannels() override { updates++; }
		int32_t updates = 0;
	};
	ScriptInterface si(fDoc, nullptr);
	si.UpdateSelectedChannels();
	auto* rows = new Rows();
	rows->Dock(fLayer, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM);
	si.UpdateSelectedChannels();
	EXPECT_EQ(rows->updates, 1);
}

} // namespace
