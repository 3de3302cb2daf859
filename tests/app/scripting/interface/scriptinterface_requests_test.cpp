// The script interface's requests to the application, sent to a recording main window and main
// layer, and the documents scripts load for themselves.
#include "scripting/interface/scriptinterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/scripthost.h"
#include "samplescene.h"
#include "scripting/scripting_test_util.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_widgets/lists/vd_textlist.h"

namespace {

class RequestsTest : public VectorDocumentScriptTest {
protected:
	std::vector<VD_Message>& ToWindow() { return bed.host.window.messages; }
	std::vector<VD_Message>& ToMainLayer() { return bed.host.mainLayer.messages; }
};

TEST_F(RequestsTest, ImportsAreSentByTheFilesKind)
{
	struct Case {
		const char* path;
		int32_t mode;
		int32_t code;
		const char* modeText;
	};
	const Case cases[]
	    = {{"/art/Sketch.EPS", 0, 3146, nullptr}, {"/art/scene.qfz", 0, 3151, nullptr},
	        {"/art/hero.kovoproj", 1, 3141, "1"}, {"/art/model.obj", 0, 3150, nullptr},
	        {"/art/photo.png", 0, 3142, nullptr}, {"/art/notes.txt", 0, 0, nullptr}};
	Interface();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		ToWindow().clear();
		Ok(std::string("si:FileImport('") + c.path + "', " + std::to_string(c.mode) + ")");
		if (c.code == 0) {
			EXPECT_TRUE(ToWindow().empty());
			continue;
		}
		// The Layers panel is opened first: the window has none.
		ASSERT_EQ(ToWindow().size(), 2u);
		EXPECT_EQ(ToWindow()[0].fWhat, 3685);
		const VD_Message& request = ToWindow()[1];
		EXPECT_EQ(request.fWhat, c.code);
		EXPECT_STREQ(request.GetString("path").Buffer(), c.path);
		EXPECT_EQ(request.HasKey("mode"), c.modeText != nullptr);
		if (c.modeText != nullptr) {
			EXPECT_STREQ(request.GetString("mode").Buffer(), c.modeText);
		}
	}
}

TEST_F(RequestsTest, OnlyDocumentsAreOpenedAndPathsTravelWithTheirRequests)
{
	Interface();
	Ok("si:FileOpen('/art/photo.png')");
	EXPECT_TRUE(ToWindow().empty());
	Ok("si:FileOpen('/art/hero.kovoproj') si:FileSaveAs('/out/copy.kovoproj') si:FileRender(nil)"
	   " si:FileNew() si:FileSave() si:FileClose()");
	ASSERT_EQ(ToWindow().size(), 6u);
	EXPECT_EQ(ToWindow()[0].fWhat, 3111);
	EXPECT_STREQ(ToWindow()[0].GetString("path").Buffer(), "/art/hero.kovoproj");
	EXPECT_EQ(ToWindow()[1].fWhat, 3115);
	EXPECT_STREQ(ToWindow()[1].GetString("path").Buffer(), "/out/copy.kovoproj");
	EXPECT_EQ(ToWindow()[2].fWhat, 3125);
	EXPECT_TRUE(ToWindow()[2].HasKey("path"));
	EXPECT_STREQ(ToWindow()[2].GetString("path").Buffer(), "");
	EXPECT_EQ(ToWindow()[3].fWhat, 3110);
	EXPECT_EQ(ToWindow()[4].fWhat, 3114);
	EXPECT_EQ(ToWindow()[5].fWhat, 3112);
}

TEST_F(RequestsTest, CopyAndPasteGoToTheMainLayer)
{
	Interface();
	Ok("si:Copy() si:CopyAlternate(si:Mesh()) si:Paste() si:PasteAlternate() "
	   "si:CreateTextObject()");
	ASSERT_EQ(ToMainLayer().size(), 5u);
	const VD_Message& plain = ToMainLayer()[0];
	EXPECT_EQ(plain.fWhat, 3253);
	EXPECT_FALSE(plain.HasKey("mesh"));
	EXPECT_FALSE(plain.HasKey("alternate"));
	const VD_Message& alternate = ToMainLayer()[1];
	EXPECT_EQ(alternate.fWhat, 3253);
	EXPECT_STREQ(alternate.GetString("alternate").Buffer(), "TRUE");
	EXPECT_EQ(alternate.GetString("mesh"),
	    VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(layer->Mesh()))));
	EXPECT_EQ(ToMainLayer()[2].fWhat, 3254);
	EXPECT_STREQ(ToMainLayer()[2].GetString("abbreviatedPaste").Buffer(), "TRUE");
	EXPECT_FALSE(ToMainLayer()[2].HasKey("alternate"));
	EXPECT_STREQ(ToMainLayer()[3].GetString("alternate").Buffer(), "TRUE");
	EXPECT_EQ(ToMainLayer()[4].fWhat, 3280);
	EXPECT_TRUE(ToWindow().empty());
}

TEST_F(RequestsTest, ColoursGoOnTheClipboardAsHexadecimalText)
{
	Interface();
	Ok("local c = VD.rgb_color:new_local() c.r = 255 c.g = 128 c.b = 0 c.a = 255"
	   " si:CopyColor(c) c:delete() text = si:ClipboardText()");
	EXPECT_EQ(bed.Global("text"), "ff8000");
	std::string held;
	ASSERT_TRUE(vdp::Clipboard::GetText(held));
	EXPECT_EQ(held, "ff8000");
}

TEST_F(RequestsTest, WithoutAMainWindowRequestsDoNothingAndAnswersAreEmpty)
{
	bed.host.hasWindow = false;
	(void)vdp::Clipboard::SetText("kept");
	Interface();
	Ok("si:CopyText('lost') si:Copy() si:FileNew() si:Quit()"
	   " clip = si:ClipboardText() tool = si:CurrentTool() copyable = si:IsCopyable()"
	   " playing = si:IsPlaying()");
	EXPECT_EQ(bed.Global("clip"), "nil");
	EXPECT_EQ(bed.Global("tool"), "");
	EXPECT_EQ(bed.Global("copyable"), "false");
	EXPECT_EQ(bed.Global("playing"), "false");
	std::string held;
	ASSERT_TRUE(vdp::Clipboard::GetText(held));
	EXPECT_EQ(held, "kept");
	EXPECT_TRUE(bed.host.posted.empty());
	EXPECT_TRUE(bed.host.window.messages.empty());
	EXPECT_TRUE(bed.host.mainLayer.messages.empty());
}

// The program's host asks the main layer the application registered; without one it answers no.
TEST(ScriptHostQueries, TheRegisteredMainLayerAnswers)
{
	ScriptHost host;
	EXPECT_FALSE(host.IsCopyable());
	const MainLayerQueries queries {[] { return true; }, nullptr, [] { return true; }};
	SetMainLayerQueries(&queries);
	EXPECT_TRUE(host.IsCopyable());
	EXPECT_FALSE(host.IsPasteable()) << "an unregistered question answers no";
	EXPECT_TRUE(host.IsPlaying());
	SetMainLayerQueries(nullptr);
	EXPECT_FALSE(host.IsCopyable());
	EXPECT_FALSE(host.IsPlaying());
}

TEST_F(RequestsTest, KeyframeCommandsOutsideTheEditedFramesDoNothing)
{
	KovoModelState::Instance().autoFreezeKeys = true;
	document.SetCurFrame(0);
	Interface();
	Ok("si:NewKeyframe(10035)");
	EXPECT_TRUE(ToWindow().empty());

	document.SetCurFrame(12);
	Interface();
	Ok("si:NewKeyframe(9999) si:NewKeyframe(10135)");
	EXPECT_TRUE(ToWindow().empty());
	// A point command while drawing goes to another layer than the current one.
	auto other = std::make_unique<MeshLayer>();
	si->drawingLayer = other.get();
	Ok("si:NewKeyframe(10035)");
	EXPECT_TRUE(ToWindow().empty());

	Interface();
	Ok("si:NewKeyframe(10035) si:NewKeyframe(10005)");
	ASSERT_EQ(ToWindow().size(), 2u);
	EXPECT_EQ(ToWindow()[0].fWhat, 10035);
	EXPECT_EQ(ToWindow()[1].fWhat, 10005);
	// The point command froze the points without an undo step; the layer command froze nothing.
	ASSERT_EQ(ToMainLayer().size(), 1u);
	EXPECT_EQ(ToMainLayer()[0].fWhat, 3297);
	EXPECT_STREQ(ToMainLayer()[0].GetString("undo").Buffer(), "FALSE");
	Ok("si:NewKeyframe(10060)");
	ASSERT_EQ(ToMainLayer().size(), 2u);
	EXPECT_EQ(ToMainLayer()[1].fWhat, 3336);
}

TEST_F(RequestsTest, QuitIsPostedAndKeepsUnsavedChangesForTheQuestion)
{
	document.MarkModified();
	Interface();
	Ok("si:Quit() version = si:AppVersion()");
	ASSERT_EQ(bed.host.posted.size(), 1u);
	EXPECT_EQ(bed.host.posted[0].fWhat, -1010);
	EXPECT_TRUE(document.IsModified());
	EXPECT_TRUE(ToWindow().empty());
	EXPECT_EQ(bed.Global("version"), "13.5.4");
}

TEST_F(RequestsTest, TheFontListGetsEveryInstalledFaceInItsPlace)
{
	const std::string face = DejaVuSansFace();
	ASSERT_FALSE(face.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
	VD_TextList list(0);
	list.AddItem("~ last");
	Interface();
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(&list, "VD_TextList");
		lua_setglobal(bed.manager->State(), "list");
	}
	Ok("si:FillInFontList(list)");
	ASSERT_EQ(list.CountItems(), InstalledFontCount() + 1);
	bool found = false;
	for (int32_t i = 0; i < list.CountItems(); i++) {
		found = found || face == list.GetItem(i);
		if (i > 0) {
			EXPECT_LE(std::strcmp(list.GetItem(i - 1), list.GetItem(i)), 0) << i;
		}
	}
	EXPECT_TRUE(found);
	EXPECT_STREQ(list.GetItem(list.CountItems() - 1), "~ last");
}

TEST_F(RequestsTest, AnImportedEPSBecomesTheCurrentLayer)
{
	TempFolder folder;
	const std::string path = folder.Write("square.eps",
	    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n0 setgray\n"
	    "1 1 moveto\n8 0 rlineto\n0 8 rlineto\n-8 0 rlineto\nclosepath\nfill\n%%EOF\n");
	Interface();
	Ok("si:ImportEPS('" + path + "') name = si.layer:Name() same = si.layer == si.drawingLayer");
	ASSERT_EQ(document.CountLayers(), 2);
	EXPECT_EQ(bed.Global("name"), "square.eps");
	EXPECT_EQ(bed.Global("same"), "true");
	EXPECT_NE(document.CurrentLayer(), layer);
	EXPECT_EQ(layer->Mesh()->CountShapes(), 0);
}

TEST_F(RequestsTest, LoadedDocumentsAreTheScriptsAndOnlyThoseAreDestroyed)
{
	TempFolder folder;
	std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	const std::string path = folder.File("sample.kovoproj");
	folder.Write("sample.kovoproj", SampleSceneJson(*sample, path.c_str()));
	Interface();
	Ok("missing = si:LoadDocument('" + folder.File("absent.kovoproj") + "')");
	EXPECT_EQ(bed.Global("missing"), "nil");

	Ok("loaded = si:LoadDocument('" + path
	    + "') count = loaded:CountLayers() name = loaded:Name()");
	EXPECT_EQ(bed.Global("count"), std::to_string(sample->CountLayers()));
	EXPECT_EQ(bed.Global("name"), "sample");
	// Neither opened in nor listed by the main window.
	EXPECT_TRUE(ToWindow().empty());
	// The open document is not the script's to free.
	Ok("si:DestroyDocument(si.document) si:DestroyDocument(nil)");
	EXPECT_EQ(document.CountLayers(), 1);
	Ok("si:DestroyDocument(loaded) si:DestroyDocument(loaded)");
	// A document left loaded goes with the engine: the sanitizer build sees no leak.
	Ok("left = si:LoadDocument('" + path + "')");
}

} // namespace

// The click a script's Click() plays is shipped with the resources: a short sound that is heard.
TEST(ScriptInterfaceClick, TheClickSoundIsShippedAndAudible)
{
	VD_SoundClip click;
	click.Load(KOVO_SHIPPED_RESOURCES "/Audio/click.wav", false);
	ASSERT_TRUE(click.HasSamples());
	ASSERT_GT(click.SampleRate(), 0);
	EXPECT_GT(click.Frames(), 0);
	EXPECT_LT(click.Frames(), click.SampleRate() / 5) << "a click, not a tune";
	float peak = 0.0f;
	for (int64_t i = 0; i < click.Frames() * click.Channels(); i++)
		peak = std::max(peak, std::fabs(click.SampleAt(i)));
	EXPECT_GT(peak, 0.1f);
}
