// The script interface's layer operations, called from scripts on a document of top-level
// layers and groups.
#include "scripting/interface/scriptinterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/layerscripts.h"
#include "scripting/scripting_test_util.h"

namespace {

class LayerOpsTest : public ::testing::Test {
protected:
	LayerOpsTest() { document.SetDimensions(640, 480); }

	template <class T = MeshLayer> T* Top(const char* name)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		(void)document.AddLayer(std::move(owned));
		return layer;
	}

	template <class T = MeshLayer> T* Child(GroupLayer* group, const char* name)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		(void)group->AddLayer(std::move(owned), true);
		return layer;
	}

	// Builds the interface for the document as it stands and hands it to scripts as `si`.
	ScriptInterface& Interface()
	{
		si = std::make_unique<ScriptInterface>(&document, nullptr);
		Expose("si", si.get(), "ScriptInterface");
		return *si;
	}

	void Expose(const char* name, void* object, const char* typeName)
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(object, typeName);
		lua_setglobal(bed.manager->State(), name);
	}

	void Ok(const std::string& text) { EXPECT_EQ(bed.Run(text.c_str()), "") << text; }

	std::vector<int32_t>& Sent() { return bed.host.window.codes; }
	bool WasSent(int32_t code)
	{
		return std::find(Sent().begin(), Sent().end(), code) != Sent().end();
	}

	ScriptingTestBed bed;
	KovoDoc document;
	std::unique_ptr<ScriptInterface> si;
};

TEST_F(LayerOpsTest, ANewLayerIsNamedByCountPlacedAfterTheCurrentLayerAndSelected)
{
	Top("A");
	Top("B");
	MeshLayer* c = Top("C");
	document.SetCurrentLayer(c);
	ScriptInterface& face = Interface();
	Ok("made = si:CreateNewLayer(KOVO.LT_VECTOR)");
	ASSERT_EQ(document.CountLayers(), 4);
	KovoLayer* made = document.Layer(3);
	EXPECT_STREQ(made->Name(), "Layer 4");
	EXPECT_EQ(made->LayerType(), LT_VECTOR);
	EXPECT_EQ(document.CurrentLayer(), made);
	EXPECT_EQ(face.layer, made);
	EXPECT_EQ(face.drawingLayer, made);
	EXPECT_TRUE(document.IsUndoable());
	EXPECT_FLOAT_EQ(made->fShadowOffset.GetValue(0), 1.0f / 30.0f);
	EXPECT_FLOAT_EQ(made->fShadingBlur.GetValue(0), 1.0f / 15.0f);
	EXPECT_FLOAT_EQ(static_cast<MeshLayer*>(made)->fNoiseAmp, 6.0f / 480.0f);
}

TEST_F(LayerOpsTest, ANewLayerInAGroupGoesAfterTheCurrentChildWithoutUndoWhenAsked)
{
	auto* group = Top<GroupLayer>("G");
	MeshLayer* first = Child(group, "G1");
	Child(group, "G2");
	document.SetCurrentLayer(first);
	Interface();
	Ok("made = si:CreateNewLayer(KOVO.LT_GROUP, false)");
	ASSERT_EQ(group->CountLayers(), 3);
	EXPECT_STREQ(group->Layer(1)->Name(), "Layer 3");
	EXPECT_TRUE(static_cast<GroupLayer*>(group->Layer(1))->IsExpanded());
	EXPECT_FALSE(document.IsUndoable());
}

TEST(LayerOpsNames, ACopyCountsUpTheNumberAfterTheLastBlank)
{
	const struct {
		const char* name;
		const char* copy;
	} cases[] = {
	    {"Layer 9", "Layer 10"},
	    {"Head", "Head 2"},
	    {"Head 2", "Head 3"},
	    {"Take 7a", "Take 8"},
	    {"Arm 3b", "Arm 4"},
	    {"Arm b", "Arm b 2"},
	    {"Trailing ", "Trailing  2"},
	    {"", " 2"},
	};
	for (const auto& test : cases)
		EXPECT_EQ(ScriptInterface::NextCopyName(test.name), test.copy) << test.name;
}

TEST_F(LayerOpsTest, ACopyGoesNextToItsSourceSelectedAndTheWindowRedraws)
{
	Top("A");
	Top("Layer 9");
	Top("C");
	Interface();
	Ok("copy = si:DuplicateLayer(doc_layer) assert(copy == nil)");
	Expose("source", document.Layer(1), "KovoLayer");
	Ok("copy = si:DuplicateLayer(source) assert(si.layer == copy)");
	ASSERT_EQ(document.CountLayers(), 4);
	EXPECT_STREQ(document.Layer(2)->Name(), "Layer 10");
	EXPECT_EQ(document.CurrentLayer(), document.Layer(2));
	EXPECT_TRUE(document.IsDirty());
	EXPECT_FALSE(document.IsUndoable());
	EXPECT_TRUE(WasSent(1001));
	EXPECT_TRUE(WasSent(1006));
}

TEST_F(LayerOpsTest, DeletingAChildSelectsTheOneBeforeOrTheGroup)
{
	auto* group = Top<GroupLayer>("G");
	Child(group, "G1");
	MeshLayer* second = Child(group, "G2");
	Child(group, "G3");
	document.SetCurrentLayer(second);
	ScriptInterface& face = Interface();
	Expose("victim", second, "KovoLayer");
	Ok("si:DeleteLayer(victim)");
	ASSERT_EQ(group->CountLayers(), 2);
	EXPECT_STREQ(document.CurrentLayer()->Name(), "G1");
	EXPECT_EQ(face.layer, nullptr) << "the interface forgets the deleted layer";
	EXPECT_TRUE(document.IsUndoable());
	EXPECT_TRUE(WasSent(1103));
	EXPECT_TRUE(WasSent(1005));

	Expose("victim", group->Layer(0), "KovoLayer");
	Ok("si:DeleteLayer(victim)");
	EXPECT_STREQ(document.CurrentLayer()->Name(), "G3");
	Expose("victim", group->Layer(0), "KovoLayer");
	Ok("si:DeleteLayer(victim)");
	EXPECT_EQ(document.CurrentLayer(), group);
	EXPECT_EQ(group->CountLayers(), 0);
}

TEST_F(LayerOpsTest, TheLastTopLevelLayerStaysButPlaybackStops)
{
	MeshLayer* only = Top("Only");
	Interface();
	Expose("victim", only, "KovoLayer");
	Ok("si:DeleteLayer(victim)");
	EXPECT_EQ(document.CountLayers(), 1);
	EXPECT_FALSE(document.IsUndoable());
	EXPECT_TRUE(WasSent(1103));
	EXPECT_FALSE(WasSent(1005));
}

TEST_F(LayerOpsTest, DeletingAGroupAndItsSelectedChildDeletesTheGroupOnce)
{
	Top("A");
	auto* group = Top<GroupLayer>("G");
	Child(group, "G1")->SetSecondarySelection(true);
	group->SetSecondarySelection(true);
	document.SetCurrentLayer(group);
	Interface();
	Ok("si:DeleteMultipleLayers()");
	ASSERT_EQ(document.CountLayers(), 1);
	EXPECT_STREQ(document.Layer(0)->Name(), "A");
	EXPECT_EQ(document.CurrentLayer(), document.Layer(0));
	EXPECT_TRUE(document.IsUndoable());
}

TEST_F(LayerOpsTest, PlacingLayersInGroupsAndBehindOthers)
{
	MeshLayer* a = Top("A");
	auto* group = Top<GroupLayer>("G");
	MeshLayer* inner = Child(group, "G1");
	auto* innerGroup = Child<GroupLayer>(group, "G2");
	Interface();
	Expose("a", a, "KovoLayer");
	Expose("group", group, "GroupLayer");
	Expose("inner", inner, "KovoLayer");
	Expose("innerGroup", innerGroup, "GroupLayer");
	document.SetCurrentLayer(a);
	Ok("si:PlaceLayerInGroup(a, group, false)");
	ASSERT_EQ(group->CountLayers(), 3);
	EXPECT_EQ(document.CurrentLayer(), a) << "a moved layer stays current";
	EXPECT_EQ(group->Layer(0), a) << "atEnd false makes the layer the first child";
	EXPECT_EQ(document.CountLayers(), 1);
	Ok("si:PlaceLayerInGroup(group, innerGroup)");
	EXPECT_EQ(document.CountLayers(), 1) << "a group cannot go into its own child";

	MeshLayer* b = Top("B");
	Expose("b", b, "KovoLayer");
	Ok("si:PlaceLayerBehindAnother(b, inner)");
	EXPECT_EQ(group->IndexOfLayer(b), group->IndexOfLayer(inner) - 1);
	Ok("si:PlaceLayerBehindAnother(b)");
	EXPECT_EQ(document.Layer(0), b);
	const int32_t count = document.CountLayers();
	Ok("si:PlaceLayerBehindAnother(b)");
	EXPECT_EQ(document.Layer(0), b) << "the bottom layer stays";
	EXPECT_EQ(document.CountLayers(), count);
}

TEST_F(LayerOpsTest, FrameChangesTellTheWindowAndUpdateThePanelsAroundFrameZero)
{
	MeshLayer* a = Top("A");
	a->SetTimingOffset(3);
	document.SetCurrentLayer(a);
	ScriptInterface& face = Interface();
	Ok("si:SetCurFrame(12)");
	EXPECT_EQ(document.CurFrame(), 12);
	EXPECT_EQ(face.layerFrame, 15);
	EXPECT_EQ(Sent(), (std::vector<int32_t> {1004, 1006}));
	Sent().clear();
	Ok("si:SetCurFrame(10)");
	EXPECT_EQ(Sent(), (std::vector<int32_t> {1004}));
	Sent().clear();
	Ok("si:SetCurFrame(0, false)");
	EXPECT_TRUE(Sent().empty());
}

TEST_F(LayerOpsTest, SelectionRevealAndAlignment)
{
	MeshLayer* a = Top("A");
	auto* outer = Top<GroupLayer>("Outer");
	auto* inner = Child<GroupLayer>(outer, "Inner");
	MeshLayer* leaf = Child(inner, "Leaf");
	document.SetCurrentLayer(a);
	ScriptInterface& face = Interface();
	Expose("leaf", leaf, "KovoLayer");
	Ok("si:SetSelLayer(leaf)");
	EXPECT_EQ(face.layer, leaf);
	EXPECT_EQ(face.drawingLayer, leaf);
	EXPECT_EQ(document.CurrentLayer(), leaf);
	Ok("si:SetSelLayer(nil)");
	EXPECT_EQ(face.layer, nullptr);
	EXPECT_EQ(document.CurrentLayer(), leaf) << "a nil layer changes nothing in the document";

	Ok("si:ShowLayerInLayersPalette(leaf)");
	EXPECT_TRUE(inner->IsExpanded());
	EXPECT_TRUE(outer->IsExpanded());

	Sent().clear();
	Ok("si:AlignLayers(KOVO.ALIGN_VCENTER) si:AlignLayers(6) si:AlignLayers(-1) si:UpdateUI()");
	EXPECT_EQ(Sent(), (std::vector<int32_t> {3865, 1006}));
}

TEST_F(LayerOpsTest, AnInterfaceFromAnotherThreadRefusesTreeChanges)
{
	Top("A");
	std::thread([&] { si = std::make_unique<ScriptInterface>(&document, nullptr); }).join();
	Expose("si", si.get(), "ScriptInterface");
	for (const char* call : {"si:CreateNewLayer(1)", "si:DeleteMultipleLayers()",
	         "si:SetCurFrame(3)", "si:UpdateUI()", "si:AlignLayers(0)"}) {
		EXPECT_NE(bed.Run(call).find("only on the interface thread"), std::string::npos) << call;
	}
	EXPECT_EQ(document.CountLayers(), 1);
	Ok("si:EditLayerSettings() si:SetSelLayer(nil)");
}

TEST_F(LayerOpsTest, TheSearchFieldAnswersAsWithoutALayersPanel)
{
	Interface();
	Ok("assert(si:LayersWindowGetSearchContext() == 0)"
	   "si:LayersWindowSetSearchContext(5) si:LayersWindowSetSearchContext(10)"
	   "assert(si:LayersWindowGetSearchContextValue() == '')"
	   "si:LayersWindowSetSearchContextValue('arm')");
}

// A layer script that tries to delete its own layer, on the interface thread and on a worker.
class LayerOpsFromLayerScripts : public LayerOpsTest {
protected:
	LayerOpsFromLayerScripts() { SetLayerScriptHost(&bed.manager->LayerScripts()); }
	~LayerOpsFromLayerScripts() override { SetLayerScriptHost(nullptr); }
	TempFolder folder;
};

TEST_F(LayerOpsFromLayerScripts, ALayerScriptCannotDeleteALayerAndTheFramesGoOn)
{
	MeshLayer* a = Top("A");
	Top("B");
	const std::string path = folder.Write("deleter.lua",
	    "function LayerScript(si) print('frame ' .. si.frame) si:DeleteLayer(si.layer) end\n");
	a->SetLayerScript(path.c_str());

	a->SetCurFrame(1, false, false);
	EXPECT_EQ(bed.ConsoleLinesWith("a layer script cannot delete layers"), 1);

	KovoDoc copy(&document, true);
	std::thread worker([&] {
		for (int32_t frame = 2; frame <= 4; frame++)
			copy.Layer(0)->SetCurFrame(frame, false, false);
	});
	worker.join();
	EXPECT_EQ(bed.ConsoleLinesWith("only on the interface thread"), 3);
	EXPECT_GE(bed.ConsoleLinesWith("frame "), 4) << "every frame ran the script";
	EXPECT_EQ(copy.CountLayers(), 2);
	EXPECT_EQ(document.CountLayers(), 2);
}

// A layer script that adds, copies, moves or restores layers: each request is refused with a
// line naming it, and the document keeps its two layers. A copy would carry the script, which
// would copy again as the copy is brought to its frame.
TEST_F(LayerOpsFromLayerScripts, ALayerScriptCannotChangeTheDocumentsLayers)
{
	MeshLayer* a = Top("A");
	Top("B");
	struct Case {
		const char* call;
		const char* refusal;
	};
	const Case cases[] = {
	    {"si.document:DuplicateLayer(si.layer)",
	        "KovoDoc:DuplicateLayer - a layer script cannot "
	        "change the document's layers"},
	    {"si.document:Undo()", "KovoDoc:Undo - a layer script cannot change the document's layers"},
	    {"si.document:Redo()", "KovoDoc:Redo - a layer script cannot change the document's layers"},
	    {"si:DuplicateLayer(si.layer)",
	        "ScriptInterface:DuplicateLayer - a layer script cannot "
	        "change the document's layers"},
	    {"si:CreateNewLayer(0)",
	        "ScriptInterface:CreateNewLayer - a layer script cannot change "
	        "the document's layers"},
	    {"si:PlaceLayerBehindAnother(si.layer, si.document:Layer(1))",
	        "ScriptInterface:PlaceLayerBehindAnother - a layer script cannot change the document's "
	        "layers"},
	};
	int32_t frame = 1;
	for (const Case& c : cases) {
		const std::string path = folder.Write(
		    "changer.lua", std::string("function LayerScript(si) ") + c.call + " end\n");
		a->SetLayerScript(path.c_str());
		a->SetCurFrame(frame++, false, false);
		EXPECT_GE(bed.ConsoleLinesWith(c.refusal), 1) << c.call;
		EXPECT_EQ(document.CountLayers(), 2) << c.call;
		EXPECT_EQ(document.Layer(0), a) << c.call;
	}
	// A tool script still may.
	Interface();
	Ok("si.document:DuplicateLayer(si.document:Layer(0))");
	EXPECT_EQ(document.CountLayers(), 3);
}

} // namespace
