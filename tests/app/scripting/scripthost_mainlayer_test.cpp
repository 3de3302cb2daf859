// What scripts reach of the main window's main layer through the application's script host:
// its audio mixer, the soundtrack rebuilt when they delete layers, its current tool and the
// Timeline's rows of the selection.
#include "scripting/scripthost.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "app_test_util.h"
#include "application/kovo.h"
#include "charactergen/charactergenerator.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"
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

// What a script writes to KovoGlobals is what the program acts on: Mute Audio silences the next
// Play, the view switches are the current document's own (the ones its View menu flips, kept
// per document), and new vector layers take the curve interpretation.
class ScriptGlobalsTest : public ScriptHostMainLayerTest {
protected:
	bool Run(const std::string& text) { return fApp->Scripts().RunString(text.c_str(), "=test") == kLuaOK; }
	// A global's value as the script sees it, through tostring.
	std::string Read(const char* global)
	{
		const std::string text = std::string("readBack = tostring(KOVO.KovoGlobals.") + global + ")";
		if (!Run(text))
			return "error";
		VD_ScriptLock lock;
		lua_State* L = fApp->Scripts().State();
		lua_getglobal(L, "readBack");
		std::string value = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "nil";
		lua_pop(L, 1);
		return value;
	}
};

TEST_F(ScriptGlobalsTest, MuteSoundtrackMutesTheMixerPlayStarts)
{
	AddTone("Tone");
	for (const bool mute : {true, false}) {
		ASSERT_TRUE(Run(std::string("KOVO.KovoGlobals.MuteSoundtrack = ") + (mute ? "true" : "false")));
		fLayer->StartPlayback();
		VD_AudioMixer* mixer = fLayer->AudioMixer();
		ASSERT_NE(mixer, nullptr);
		ASSERT_EQ(mixer->TrackCount(), 1);
		EXPECT_EQ(mixer->Muted(), mute);
		fLayer->StopPlayback();
	}
}

TEST_F(ScriptGlobalsTest, ViewSwitchesAreTheCurrentDocumentsOwn)
{
	const struct {
		const char* global;
		int32_t command;
		bool KovoDoc::* field;
	} cases[] = {
	    {"NTSCSafe", 3634, &KovoDoc::fShowVideoSafeZones},
	    {"HideOffscreen", 3635, &KovoDoc::fShowOutputOnly},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.global);
		KovoDoc* first = fMain->CurrentDocument();
		ASSERT_FALSE(first->*c.field);
		// The View menu's command flips the switch the script reads...
		VD_Message flip(c.command);
		fMain->GetMainLayer()->HandleMessage(&flip);
		ASSERT_TRUE(first->*c.field);
		EXPECT_EQ(Read(c.global), "true");
		// ...and the script's write is what the view and the menu show.
		ASSERT_TRUE(Run(std::string("KOVO.KovoGlobals.") + c.global + " = false"));
		EXPECT_FALSE(first->*c.field);
		ASSERT_TRUE(Run(std::string("KOVO.KovoGlobals.") + c.global + " = true"));
		EXPECT_TRUE(first->*c.field);

		// Kept per document.
		const int32_t firstIndex = fMain->CurrentIndex();
		fMain->NewDocument();
		KovoDoc* second = fMain->CurrentDocument();
		ASSERT_NE(second, first);
		EXPECT_EQ(Read(c.global), "false");
		fMain->SetCurrentDocument(firstIndex, true);
		ASSERT_EQ(fMain->CurrentDocument(), first);
		EXPECT_EQ(Read(c.global), "true");
		first->*c.field = false;
	}
}

TEST_F(ScriptGlobalsTest, NewVectorLayersTakeTheCurveInterpretation)
{
	for (const int32_t mode : {CURVE_INTERP_LEGACY, CURVE_INTERP_V7}) {
		ASSERT_TRUE(Run(mode == CURVE_INTERP_LEGACY
		        ? "KOVO.KovoGlobals.CurveInterpretation = KOVO.CURVE_INTERP_LEGACY"
		        : "KOVO.KovoGlobals.CurveInterpretation = KOVO.CURVE_INTERP_V7"));
		// A new document starts with a vector layer.
		fMain->NewDocument();
		KovoDoc* document = fMain->CurrentDocument();
		ASSERT_NE(document, nullptr);
		ASSERT_NE(document->CurrentLayer(), nullptr);
		ASSERT_EQ(document->CurrentLayer()->LayerType(), LT_VECTOR);
		EXPECT_EQ(static_cast<MeshLayer*>(document->CurrentLayer())->Mesh()->fCurveInterpretation, mode);
	}
}

TEST_F(ScriptGlobalsTest, NewCharacterDescriptionsTakeTheWizardsLineWidth)
{
	ASSERT_TRUE(Run("KOVO.KovoGlobals.CharWizLineWidth = 3.25"));
	const CharacterGenerator generator;
	EXPECT_FLOAT_EQ(generator.LineWidth, 3.25f);
}
