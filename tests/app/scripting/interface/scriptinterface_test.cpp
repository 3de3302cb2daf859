#include "scripting/interface/scriptinterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/scripting_test_util.h"

namespace {

struct InterfaceDocument {
	InterfaceDocument()
	{
		document.SetDimensions(640, 480);
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		(void)document.AddLayer(std::move(owned));
		document.SetCurrentLayer(layer);
	}
	KovoDoc document;
	MeshLayer* layer = nullptr;
};

TEST(ScriptInterfaceSnapshot, TimingOffsetMovesTheLayerFramesOnly)
{
	ScriptingTestBed bed;
	InterfaceDocument scene;
	scene.layer->SetTimingOffset(5);
	scene.document.SetCurFrame(10);
	ScriptInterface si(&scene.document, nullptr);
	EXPECT_EQ(si.frame, 10);
	EXPECT_EQ(si.drawingFrame, 10);
	EXPECT_EQ(si.layerFrame, 15);
	EXPECT_EQ(si.drawingLayerFrame, 15);
	EXPECT_EQ(si.layer, scene.layer);
	EXPECT_EQ(si.drawingLayer, scene.layer);
	EXPECT_EQ(si.document, &scene.document);
	EXPECT_EQ(si.cachedPointCount, -1);
	EXPECT_EQ(si.cachedSelectedBoneCount, -1);
	EXPECT_EQ(si.fileListing, nullptr);

	scene.document.SetCurFrame(0);
	ScriptInterface atZero(&scene.document, nullptr);
	EXPECT_EQ(atZero.layerFrame, 0);
	EXPECT_EQ(atZero.drawingLayerFrame, 0);
}

TEST(ScriptInterfaceSnapshot, AFrameByFrameSwitchDrawsIntoItsVisibleChildAtFrameZero)
{
	ScriptingTestBed bed;
	KovoDoc document;
	document.SetDimensions(640, 480);
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switchLayer = owned.get();
	(void)document.AddLayer(std::move(owned));
	document.SetCurrentLayer(switchLayer);
	document.SetCurFrame(12);

	// Without children the switch draws into itself.
	switchLayer->SetFBFLayer(true);
	{
		ScriptInterface si(&document, nullptr);
		EXPECT_EQ(si.drawingLayer, switchLayer);
		EXPECT_EQ(si.drawingFrame, 12);
	}

	auto first = std::make_unique<MeshLayer>();
	first->SetName("one");
	auto second = std::make_unique<MeshLayer>();
	second->SetName("two");
	KovoLayer* shown = second.get();
	(void)switchLayer->AddLayer(std::move(first), false);
	(void)switchLayer->AddLayer(std::move(second), false);
	switchLayer->SwitchValues()->SetValue(0, "two");

	ScriptInterface si(&document, nullptr);
	EXPECT_EQ(si.layer, switchLayer);
	EXPECT_EQ(si.drawingLayer, shown);
	EXPECT_EQ(si.drawingFrame, 0);
	EXPECT_EQ(si.drawingLayerFrame, 0);
	EXPECT_EQ(si.frame, 12);
	EXPECT_EQ(si.layerFrame, 12);

	switchLayer->SetFBFLayer(false);
	ScriptInterface plain(&document, nullptr);
	EXPECT_EQ(plain.drawingLayer, switchLayer);
	EXPECT_EQ(plain.drawingFrame, 12);
}

TEST(ScriptInterfaceSnapshot, GridFollowsSnappingAndHalfTheHeightInWholePixels)
{
	ScriptingTestBed bed;
	KovoModelState& state = KovoModelState::Instance();
	KovoDoc document;
	document.SetDimensions(640, 481);
	state.gridSize = 20;
	state.gridOn = true;
	state.gridSnapping = false;
	{
		ScriptInterface si(&document, nullptr);
		EXPECT_FALSE(si.gridOn);
		EXPECT_FLOAT_EQ(si.gridSize, 20.0f / 240.0f);
	}
	state.gridSnapping = true;
	ScriptInterface si(&document, nullptr);
	EXPECT_TRUE(si.gridOn);
	// No current layer: the layer frame is the document's.
	document.SetCurFrame(7);
	ScriptInterface bare(&document, nullptr);
	EXPECT_EQ(bare.layer, nullptr);
	EXPECT_EQ(bare.drawingLayer, nullptr);
	EXPECT_EQ(bare.layerFrame, 7);
}

TEST(ScriptInterfaceSnapshot, ScriptsWriteTheSnapshotAndNotTheDocument)
{
	ScriptingTestBed bed;
	InterfaceDocument scene;
	scene.document.SetCurFrame(3);
	ScriptInterface si(&scene.document, nullptr);
	{
		VD_ScriptLock lock;
		lua_State* L = bed.manager->State();
		bed.manager->PushObject(&si, "ScriptInterface");
		lua_setglobal(L, "si");
	}
	ASSERT_EQ(bed.Run("si.frame = 30; si.gridSize = 0.5; si.layer = 12; "
	                  "frameSeen = si.frame; docSeen = si.document ~= nil"),
	    "");
	EXPECT_EQ(si.frame, 30);
	EXPECT_FLOAT_EQ(si.gridSize, 0.5f);
	EXPECT_EQ(si.layer, nullptr);
	EXPECT_EQ(scene.document.CurFrame(), 3);
	EXPECT_EQ(bed.Global("docSeen"), "true");
}

TEST(ScriptInterfaceLock, MouseUpWarningsShowTheAlertOnceThenBeep)
{
	ScriptingTestBed bed;
	InterfaceDocument scene;
	scene.layer->SetLocked(true);
	ScriptInterface::ForgetLockedWarning();
	EXPECT_TRUE(ScriptInterface::CheckIfLocked(scene.layer, false));
	EXPECT_EQ(bed.host.alerts, 0);
	EXPECT_TRUE(ScriptInterface::CheckIfLocked(scene.layer, true));
	EXPECT_TRUE(ScriptInterface::CheckIfLocked(scene.layer, true));
	EXPECT_EQ(bed.host.alerts, 1);
	EXPECT_EQ(bed.host.beeps, 1);
	// An unlocked layer in between: the alert shows again.
	EXPECT_FALSE(ScriptInterface::CheckIfLocked(nullptr, true));
	EXPECT_TRUE(ScriptInterface::CheckIfLocked(scene.layer, true));
	EXPECT_EQ(bed.host.alerts, 2);
}

TEST(ScriptInterfaceLock, AnInterfaceFromAnotherThreadRefusesTheAlert)
{
	ScriptingTestBed bed;
	InterfaceDocument scene;
	scene.layer->SetLocked(true);
	std::unique_ptr<ScriptInterface> si;
	std::thread([&]() { si = std::make_unique<ScriptInterface>(&scene.document, nullptr); }).join();
	ASSERT_FALSE(si->OnInterfaceThread());
	{
		VD_ScriptLock lock;
		bed.manager->PushObject(si.get(), "ScriptInterface");
		lua_setglobal(bed.manager->State(), "si");
	}
	ASSERT_EQ(bed.Run("quiet = si:CheckIfLocked(si.layer)"), "");
	EXPECT_EQ(bed.Global("quiet"), "true");
	const std::string error = bed.Run("si:CheckIfLocked(si.layer, true)");
	EXPECT_NE(error.find("only on the interface thread"), std::string::npos) << error;
	EXPECT_EQ(bed.host.alerts, 0);
}

} // namespace
