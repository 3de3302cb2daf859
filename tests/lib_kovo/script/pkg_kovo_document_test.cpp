// Documents, layers in documents and layer compositions as scripts see them: each test builds a
// small document, hands it to the script as the global `doc` and checks what the script reads
// and changes.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "script/kovoscript_test_util.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

class KovoDocBindingTest : public testing::Test {
protected:
	KovoDocBindingTest()
	{
		document.SetDimensions(640, 480);
		Expose("doc", &document);
	}

	template <class T> void Expose(const char* name, T* object)
	{
		VD_ScriptLock lock;
		vdlua::PushReference(harness.State(), object, vdlua::TypeOf<T>());
		lua_setglobal(harness.State(), name);
	}

	template <class T = MeshLayer> T* AddTop(const char* name)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		(void)document.AddLayer(std::move(owned));
		return layer;
	}

	template <class T = MeshLayer> T* AddChild(GroupLayer* group, const char* name)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		(void)group->AddLayer(std::move(owned), true);
		return layer;
	}

	// Runs the text; fails the test with the script's error.
	void Ok(const char* text)
	{
		const std::string error = harness.Run(text);
		EXPECT_EQ(error, "") << text;
	}

	int ConsoleLinesWith(const std::string& text) const
	{
		int count = 0;
		for (const std::string& line : harness.Console().Texts())
			count += line.find(text) != std::string::npos ? 1 : 0;
		return count;
	}

	// The document outlives the engine that refers to it.
	KovoDoc document;
	mutable KovoScriptHarness harness;
};

TEST_F(KovoDocBindingTest, LayerOutsideTheListReportsAndGivesNil)
{
	Ok("assert(doc:Layer(0) == nil)");
	AddTop("A");
	Ok("assert(doc:Layer(-1) == nil) assert(doc:Layer(1) == nil)"
	   "assert(doc:Layer(0):Name() == 'A')");
	EXPECT_EQ(ConsoleLinesWith("KovoDoc:Layer - out of range"), 3);
}

TEST_F(KovoDocBindingTest, DeletingALayerTheDocumentHoldsIsAScriptError)
{
	GroupLayer* group = AddTop<GroupLayer>("Group");
	Expose("child", AddChild(group, "Child"));
	EXPECT_NE(
	    harness.Run("doc:Layer(0):delete()").find("belongs to a document"), std::string::npos);
	EXPECT_NE(harness.Run("KOVO.KovoLayer.delete(child)").find("belongs"), std::string::npos);
	ASSERT_EQ(document.CountLayers(), 1);
	EXPECT_EQ(group->CountLayers(), 1);
	// A layer the script made itself is freed.
	Ok("local l = KOVO.KovoLayer:new() assert(l:Parent() == nil) l:delete()");
}

TEST_F(KovoDocBindingTest, SelectionListFollowsTheFlagsAndTheCurrentLayer)
{
	MeshLayer* a = AddTop("A");
	MeshLayer* b = AddTop("B");
	MeshLayer* c = AddTop("C");
	struct Case {
		bool flagA, flagC;
		KovoLayer* current;
		int count;
		const char* first;
	};
	const Case cases[] = {
	    {true, false, b, 1, "B"},
	    {true, true, b, 2, "A"},
	    {false, false, nullptr, 0, nullptr},
	};
	for (const Case& test : cases) {
		a->SetSecondarySelection(test.flagA);
		c->SetSecondarySelection(test.flagC);
		document.SetCurrentLayer(test.current);
		const std::string expectFirst = test.first != nullptr
		    ? std::string("assert(doc:GetSelectedLayer(0):Name() == '") + test.first + "')"
		    : "assert(doc:GetSelectedLayer(0) == nil)";
		Ok(("assert(doc:CountSelectedLayers() == " + std::to_string(test.count) + ")" + expectFirst)
		        .c_str());
	}
	a->SetSecondarySelection(true);
	c->SetSecondarySelection(true);
	Ok("assert(doc:CountSelectedLayers() == 2)"
	   "assert(doc:GetSelectedLayer(1):Name() == 'C') assert(doc:GetSelectedLayer(2) == nil)");
	Ok("doc:ClearSecondarySelection() assert(not doc:Layer(0):SecondarySelection())");
}

TEST_F(KovoDocBindingTest, AGroupAddsItsFlaggedLayersToTheList)
{
	AddTop("A")->SetSecondarySelection(true);
	GroupLayer* group = AddTop<GroupLayer>("G");
	AddChild(group, "G1")->SetSecondarySelection(true);
	AddChild(group, "G2");
	Expose("group", group);
	Ok("assert(doc:CountSelectedLayers() == 2)"
	   "assert(doc:CountSelectedLayers(group) == -1)"
	   "assert(doc:GetSelectedLayer(2):Name() == 'G1')");
}

TEST_F(KovoDocBindingTest, AbsoluteIdsCountDepthFirstAndTheRootIsMinusHundred)
{
	AddTop("A");
	GroupLayer* group = AddTop<GroupLayer>("G");
	Expose("inner", AddChild(group, "Inner"));
	Expose("root", document.Root());
	Ok("assert(doc:LayerAbsoluteID(doc:Layer(0)) == 0)"
	   "local g = doc:Layer(1) assert(doc:LayerAbsoluteID(g) == 1)"
	   "assert(doc:LayerAbsoluteID(inner) == 2)"
	   "assert(doc:LayerAbsoluteID(root) == -100) assert(doc:LayerByAbsoluteID(-100) == root)"
	   "assert(doc:LayerByAbsoluteID(2):Name() == 'Inner') assert(doc:LayerByAbsoluteID(3) == nil)"
	   "assert(doc:LayerID(inner) == -1)");
	// LayerByName looks at the top level only; IsLayerValid at every depth.
	Ok("assert(doc:LayerByName('Inner') == nil) assert(doc:LayerByName('G') == doc:Layer(1))"
	   "assert(doc:IsLayerValid(inner)) assert(doc:IsLayerValid(inner:UUID()))"
	   "assert(not doc:IsLayerValid(nil)) assert(not doc:IsLayerValid('no such id'))");
}

TEST_F(KovoDocBindingTest, FrameRangeShapeAndRate)
{
	MeshLayer* layer = AddTop("A");
	layer->fRotationZ.SetValue(30, 1.0f);
	Ok("doc:SetEndFrame(0) assert(doc:EndFrame() == doc:AnimDuration())"
	   "assert(doc:AnimDuration() == 30)"
	   "doc:SetEndFrame(10) assert(doc:EndFrame() == 10)");
	// Sizes below 1 and rates of 0 or less would divide by zero later: they are ignored.
	Ok("doc:SetShape(-5, 0) assert(doc:Width() == 640 and doc:Height() == 480)"
	   "doc:SetShape(1920, 1080) assert(math.abs(doc:AspectRatio() - 1920 / 1080) < 1e-6)"
	   "doc:SetFps(30) doc:SetFps(0) doc:SetFps(-2) assert(doc:Fps() == 30)");
	Ok("local path, access = doc:Path() assert(type(path) == 'string') assert(access == nil)"
	   "assert(select('#', doc:Path()) == 2)"
	   "doc:SetAllow3D(false) assert(doc:Allow3D())");
	Ok("doc:SetUserTags('  a, b  ') assert(doc:UserTags() == 'a, b')"
	   "doc:SetUserTags(nil) assert(doc:UserTags() == '')");
}

TEST_F(KovoDocBindingTest, UndoRestoresTheLayerAndRedoFollows)
{
	MeshLayer* layer = AddTop("A");
	document.SetCurrentLayer(layer);
	Ok("local l = doc:Layer(0) doc:PrepUndo(l) assert(doc:IsUndoable())"
	   "assert(not doc:IsRedoable()) l:SetName('Changed') doc:SetDirty()");
	EXPECT_TRUE(document.IsDirty());
	Ok("doc:Undo() assert(doc:Layer(0):Name() == 'A') assert(doc:IsRedoable())"
	   "doc:Redo() assert(doc:Layer(0):Name() == 'Changed')");
	// The named form takes its layer as the second argument.
	Ok("doc:PrepUndo('Rename', doc:Layer(0)) doc:Layer(0):SetName('Again')"
	   "doc:Undo() assert(doc:Layer(0):Name() == 'Changed')");
}

TEST_F(KovoDocBindingTest, MultiUndoWithoutAnySelectedLayerRecordsNothing)
{
	AddTop("A");
	document.SetCurrentLayer(nullptr);
	Ok("doc:PrepMultiUndo() assert(not doc:IsUndoable())");
}

TEST_F(KovoDocBindingTest, OnlyAStyleTakenOutOfADocumentCanBeAddedAgain)
{
	auto owned = std::make_unique<K_Style>();
	owned->fName.Set("Skin");
	document.AddStyle(std::move(owned));
	EXPECT_NE(harness.Run("doc:AddStyle(doc:StyleByID(0))").find("belongs"), std::string::npos);
	EXPECT_EQ(document.CountStyles(), 1);
	Ok("local s = doc:Style('Skin') doc:RemoveStyle(s) assert(doc:CountStyles() == 0)"
	   "doc:AddStyle(s) assert(doc:CountStyles() == 1) assert(doc:StyleByID(0) == s)"
	   "assert(doc:StyleByID(1) == nil) assert(doc:StyleByID(-1) == nil)");
	EXPECT_EQ(ConsoleLinesWith("out of range"), 0);
}

TEST_F(KovoDocBindingTest, RenderStyleValuesCopyThroughAReference)
{
	document.GlobalRenderStyle()->fFillStyle = RS_FILL_HATCHED;
	Ok("local rec = KOVO.KovoRenderStyle:new()"
	   "doc:GlobalRenderStyle().fFillStyle = rec.fFillStyle rec:delete()");
	EXPECT_EQ(document.GlobalRenderStyle()->fFillStyle, RS_FILL_NORMAL);
}

TEST_F(KovoDocBindingTest, CompositionsKeepOneIdPerLayerAndApplyToTheWholeDocument)
{
	AddTop("A");
	MeshLayer* b = AddTop("B");
	Ok("comp = doc:AddLayerCompWithName('Shot') assert(doc:AddLayerCompWithName('') == nil)"
	   "comp:AddLayer(doc:Layer(0)) comp:AddLayer(doc:Layer(0)) assert(comp:CountLayers() == 1)"
	   "assert(comp:ContainsLayer(doc:Layer(0))) assert(not comp:ContainsLayer(doc:Layer(1)))"
	   "doc:ApplyLayerComp(comp, LAYER_COMP_SET, nil)");
	EXPECT_FALSE(b->IsVisible()) << "a nil layer applies the composition to the whole document";
	Ok("assert(doc:Layer(0):IsVisible()) doc:ApplyLayerComp(comp, LAYER_COMP_ACTIVATE,"
	   "doc:Layer(1)) assert(not doc:Layer(1):IsVisible())"
	   "comp:RemoveAllLayers() assert(comp:CountLayers() == 0)"
	   "assert(doc:GetLayerComp(0) == comp) assert(doc:GetLayerComp(1) == nil)");
}

TEST_F(KovoDocBindingTest, AutoAddTakesInChildrenOnlyWhenAFlagIsOn)
{
	GroupLayer* group = AddTop<GroupLayer>("G");
	AddChild(group, "G1");
	Ok("local comp = doc:AddLayerCompWithName('Shot') comp:AddLayer(doc:Layer(0))"
	   "assert(not comp:AutoAddChildLayers(doc)) assert(comp:CountLayers() == 1)"
	   "comp:SetAutoAddsGroupLayerChildren(true) assert(comp:AutoAddsGroupLayerChildren())"
	   "assert(comp:AutoAddChildLayers(doc)) assert(comp:CountLayers() == 2)"
	   "assert(not comp:AutoAddChildLayers(doc))"
	   "comp:SetAutoAddsGroupLayerChildren() assert(not comp:AutoAddsGroupLayerChildren())"
	   "comp:RemoveLayer(doc:Layer(0)) assert(comp:CountLayers() == 1)");
}

TEST_F(KovoDocBindingTest, TreeMembersFindParentsAndSwitchAncestors)
{
	auto* switchLayer = AddTop<SwitchLayer>("Switch");
	auto* group = AddChild<GroupLayer>(switchLayer, "Group");
	MeshLayer* leaf = AddChild(group, "Leaf");
	MeshLayer* plain = AddTop("Plain");
	Expose("leaf", leaf);
	Expose("plain", plain);
	Ok("assert(leaf:AncestorSwitchLayer() == doc:Layer(0)) assert(plain:AncestorSwitchLayer() == "
	   "nil)"
	   "assert(leaf:Parent():Name() == 'Group') assert(plain:Parent() == nil)"
	   "assert(leaf:Parent():IsGroupType()) assert(doc:Layer(0):IsBoneType())");
	document.SetCurrentLayer(group);
	plain->SetSecondarySelection(true);
	Ok("assert(leaf:IsAncestorSelected()) assert(not plain:IsAncestorSelected())");
}

TEST_F(KovoDocBindingTest, FollowingClampsOnOpenCurvesAndRefusesTheLayerItself)
{
	MeshLayer* path = AddTop("Path");
	K_Curve* curve = path->Mesh()->AddCurve(std::make_unique<K_Curve>());
	MeshLayer* rider = AddTop("Rider");
	Expose("curve", curve);
	Expose("rider", rider);
	Expose("path", path);
	Ok("rider:SetFollowingCurve(path, curve, 1.5, true)"
	   "assert(rider.fFollowing:GetValue(0) == 1) assert(rider:GetFollowingLayer() == path)"
	   "assert(rider:GetFollowingCurve() == curve)");
	curve->fClosed = true;
	Ok("rider:SetFollowingCurve(nil, curve, 1.5, false)"
	   "assert(rider.fFollowing:GetValue(0) == 1.5) assert(rider:GetFollowingLayer() == nil)"
	   "rider:SetFollowingCurve(rider, nil, 0.25, false)"
	   "assert(rider.fFollowing:GetValue(0) == 1.5, 'following itself changes nothing')");
	Ok("path:SetFollowingCurve(rider, nil, 0.5, false)"
	   "rider:SetFollowingCurve(path, nil, 0.5, false)"
	   "assert(rider:GetFollowingLayer() == nil, 'a layer that follows this one is refused')");
}

TEST_F(KovoDocBindingTest, SettingALayerScriptMarksItNew)
{
	MeshLayer* layer = AddTop("A");
	Ok("doc:Layer(0):SetLayerScript('/nonexistent/script.lua')");
	VD_String value;
	ASSERT_TRUE(layer->ScriptData().FindString("NewLayerScript", value));
	EXPECT_STREQ(value.Buffer(), "TRUE");
}

} // namespace
