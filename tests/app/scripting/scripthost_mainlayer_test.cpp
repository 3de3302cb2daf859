// What scripts reach of the main window's main layer through the application's script host:
// its audio mixer, the soundtrack rebuilt when they delete layers, its current tool and the
// Timeline's rows of the selection.
#include "scripting/scripthost.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "application/kovo.h"
#include "charactergen/charactergenerator.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/text_test_util.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/layers/layerwnd.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "test_picture.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_lua/lua/vd_luaengine.h"
#include "vd_lua/lua/vd_scriptlock.h"
#include "mainlayer/mainlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptmanager.h"
#include "scripting/scripting_test_util.h"
#include "scripting/toolscript.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_audiotrack.h"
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
		mainpanel::SetMaker(mainpanel::kLayers, nullptr);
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

	// Runs the script file's KovoScript on the current document, as the window's script timer
	// does for a script the program was given.
	void RunScript(const std::string& text)
	{
		const std::string path = fFolder.Write("script.lua", text);
		KovoWnd::PendingScriptPath().Set(path.c_str());
		fMain->SendMessage(KovoWnd::kRunPendingScript);
		EXPECT_TRUE(KovoWnd::PendingScriptPath().IsEmpty());
	}

	// A top-level vector layer whose points span a quarter by a half from the corner.
	MeshLayer* AddPointLayer(const char* name, VD_Vector2 corner)
	{
		auto layer = std::make_unique<MeshLayer>();
		layer->SetName(name);
		layer->Mesh()->AddLonePoint(corner, 0);
		layer->Mesh()->AppendPoint(VD_Vector2(corner.x + 0.25f, corner.y + 0.5f), 0);
		MeshLayer* added = layer.get();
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
		    "ScriptName = \"T_drag\"\nT_drag = {}\nfunction T_drag:OnMouseDown(si, event) end\n");
		fApp->Scripts().LoadToolScripts();
	}
	ASSERT_EQ(fApp->Scripts().ToolScripts().size(), 1u);
	ToolScript* drag = fApp->Scripts().ToolScripts()[0].get();
	fLayer->SetCurrentTool(drag);
	ASSERT_STRNE(fLayer->CurrentToolName(), "");
	EXPECT_STREQ(si.CurrentTool(), fLayer->CurrentToolName());
	fLayer->SetCurrentTool(nullptr);
}

// A script's AlignLayers reaches the main window, which moves the selected layers.
TEST_F(ScriptHostMainLayerTest, AScriptsAlignmentMovesTheSelectedLayers)
{
	MeshLayer* left = AddPointLayer("Left", VD_Vector2(-0.5f, 0.25f));
	MeshLayer* right = AddPointLayer("Right", VD_Vector2(0.75f, -0.25f));
	fDoc->SetSelLayer(left, false, false);
	fDoc->SetSelLayer(right, true, false);
	ASSERT_EQ(fDoc->CountSelectedLayers(), 2);
	RunScript("function KovoScript(si) si:AlignLayers(0) end\n");
	EXPECT_FLOAT_EQ(left->fTranslation.GetValue(0).x, 0.0f);
	EXPECT_FLOAT_EQ(right->fTranslation.GetValue(0).x, -1.25f);
	EXPECT_FLOAT_EQ(right->fTranslation.GetValue(0).y, 0.0f);
	EXPECT_TRUE(fDoc->IsModified());
	RunScript("function KovoScript(si) si:AlignLayers(4) end\n");
	EXPECT_FLOAT_EQ(left->fTranslation.GetValue(0).y, -0.5f);
	EXPECT_FLOAT_EQ(right->fTranslation.GetValue(0).y, 0.0f);
}

// The Layers panel shows the row of a layer a script reveals inside closed groups.
TEST_F(ScriptHostMainLayerTest, AScriptRevealsALayerInTheLayersPanel)
{
	auto outer = std::make_unique<GroupLayer>();
	outer->SetName("Outer");
	auto inner = std::make_unique<GroupLayer>();
	inner->SetName("Inner");
	auto leaf = std::make_unique<MeshLayer>();
	leaf->SetName("Leaf");
	MeshLayer* shown = leaf.get();
	(void)inner->AddLayer(std::move(leaf), true);
	(void)outer->AddLayer(std::move(inner), true);
	fDoc->AddLayer(std::move(outer), true);
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	fMain->SendMessage(3685);
	auto* panel = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(panel, nullptr);
	ASSERT_NE(panel->Table(), nullptr);
	panel->ReloadLayers();
	ASSERT_LT(panel->Table()->VisibleIndexOfItem(shown), 0);

	RunScript("function KovoScript(si)\n"
	          "\tlocal outer = si.document:LayerByName(\"Outer\")\n"
	          "\tlocal inner = si:LayerAsGroup(outer):Layer(0)\n"
	          "\tsi:ShowLayerInLayersPalette(si:LayerAsGroup(inner):Layer(0))\n"
	          "end\n");
	const int32_t row = panel->Table()->VisibleIndexOfItem(shown);
	ASSERT_GE(row, 0);
	EXPECT_TRUE(panel->Table()->IsRowFullyVisible(row));
}

// A script's text with a word balloon goes into a layer that already holds a drawing, as Insert
// Text does: the drawing stays, the balloon comes first and is fitted around the text.
TEST_F(ScriptHostMainLayerTest, AScriptsTextBalloonJoinsTheDrawingAlreadyThere)
{
	const std::string face = DejaVuSansFace();
	ASSERT_FALSE(face.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
	TempFolder content;
	ASSERT_TRUE(TextTestWriteBalloon(content.Folder("Word Balloons") + "/Square.kovo", 1,
	    {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}},
	    {{-0.5f, -0.5f}, {0.5f, 0.5f}}));
	KovoModelState& model = KovoModelState::Instance();
	model.editableFilesDir.Set(content.Path().c_str());
	auto* drawing = dynamic_cast<MeshLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(drawing, nullptr);
	K_Mesh& mesh = *drawing->Mesh();
	mesh.AddLonePoint(VD_Vector2(3.0f, 3.0f), 0);
	mesh.AppendPoint(VD_Vector2(4.0f, 3.0f), 0);
	const int32_t before = mesh.CountPoints();
	ASSERT_EQ(before, 2);
	RunScript("function KovoScript(si)\n"
	          "\tlocal p = KOVO.KovoGlobals.InsertText\n"
	          "\tp.Text:Set('Hi')\n\tp.FontName:Set('"
	    + face
	    + "')\n\tp.Fill = true\n\tp.TextSize = 60\n"
	      "\tp.BalloonStyle:Set('Square')\n\tp.BalloonSize = 100\n\tp.BalloonSizeProportional = false\n"
	      "\tsi:InsertText(p, 0)\nend\n");

	ASSERT_GT(mesh.CountPoints(), before + 4);
	EXPECT_EQ(mesh.Point(0)->fPos.x, 3.0f) << "the drawing there before stays";
	EXPECT_EQ(mesh.Point(1)->fPos.x, 4.0f);
	// The balloon's four corners, then the text; the region (the middle half of the balloon)
	// was fitted to the text, so the balloon is twice its size around the same centre.
	VD_Vector2 low(1e9f, 1e9f);
	VD_Vector2 high(-1e9f, -1e9f);
	VD_Vector2 textLow(1e9f, 1e9f);
	VD_Vector2 textHigh(-1e9f, -1e9f);
	for (int32_t i = before; i < mesh.CountPoints(); i++) {
		const VD_Vector2& p = mesh.Point(i)->fPos;
		VD_Vector2& lo = i < before + 4 ? low : textLow;
		VD_Vector2& hi = i < before + 4 ? high : textHigh;
		lo = VD_Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
		hi = VD_Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
		EXPECT_TRUE(mesh.Point(i)->fSelected) << i;
	}
	EXPECT_NEAR(high.x - low.x, 2.0f * (textHigh.x - textLow.x), 1e-4f);
	EXPECT_NEAR(high.y - low.y, 2.0f * (textHigh.y - textLow.y), 1e-4f);
	EXPECT_NEAR(low.x + high.x, textLow.x + textHigh.x, 1e-4f);
	EXPECT_FALSE(mesh.Point(0)->fSelected);
}

// The images scripts ask for by name are looked up in the user's content folder too: a script's
// own images in the scripts folder it was installed into, the program's images first in
// "Custom App Resources". None is a placeholder with a "Missing resource image!" alert.
int32_t sMissingImageAlerts = 0;
int32_t CountMissingImageAlert(VD_View*, int32_t, const char*, const char* informative,
    const char*, const char*, const char*, const char*)
{
	if (informative != nullptr && std::string(informative) == "Missing resource image!")
		sMissingImageAlerts++;
	return 0;
}

TEST_F(ScriptHostMainLayerTest, ImagesAScriptNamesComeFromTheUsersContentFolder)
{
	TempFolder content;
	KovoModelState::Instance().editableFilesDir.Set(content.Path().c_str());
	const struct {
		const char* name;
		std::string file;
	} cases[] = {
	    {"ScriptResources/installed_script_icon",
	        content.Folder("Scripts/ScriptResources") + "/installed_script_icon.png"},
	    {"custom_interface_icon",
	        content.Folder("Custom App Resources/Images") + "/custom_interface_icon.png"},
	};
	const VD_AlertFunction savedAlert = AlertHook();
	SetAlertHook(&CountMissingImageAlert);
	sMissingImageAlerts = 0;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(WriteTestPicture(c.file));
		RunScript(std::string("function KovoScript(si)\n"
		                      "\tlocal button = VD.GUI.ImageButton(\"")
		    + c.name + "\", \"\", false, 0)\n\ttolua.takeownership(button)\nend\n");
		VD_PixelBuffer* image = GetResourceImage(c.name, false);
		ASSERT_NE(image, nullptr);
		EXPECT_EQ(image->width, 4) << "the picture, not the placeholder";
	}
	SetAlertHook(savedAlert);
	EXPECT_EQ(sMissingImageAlerts, 0);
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
