#include "lib_kovo/layers/layerscripthost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

// Records what the layers ask of the host; loads succeed unless told otherwise.
class RecordingLayerScriptHost : public KovoLayerScriptHost {
public:
	RecordingLayerScriptHost() { SetLayerScriptHost(this); }
	~RecordingLayerScriptHost() override { SetLayerScriptHost(nullptr); }
	RecordingLayerScriptHost(const RecordingLayerScriptHost&) = delete;
	RecordingLayerScriptHost& operator=(const RecordingLayerScriptHost&) = delete;

	bool LoadLayerScript(KovoLayer&, const char* path, const char* globalName) override
	{
		loads.push_back(path);
		lastGlobal = globalName;
		return loadSucceeds;
	}
	void CallLayerScript(KovoLayer& layer, KovoDoc& document, const char* globalName) override
	{
		calls.push_back(&layer);
		callDocuments.push_back(&document);
		calledGlobal = globalName;
	}

	bool loadSucceeds = true;
	std::vector<std::string> loads;
	std::vector<KovoLayer*> calls;
	std::vector<KovoDoc*> callDocuments;
	std::string lastGlobal;
	std::string calledGlobal;
};

struct LayerScriptScene {
	LayerScriptScene()
	{
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		(void)document.AddLayer(std::move(owned));
	}
	KovoDoc document;
	MeshLayer* layer = nullptr;
};

TEST(KovoLayerScript, ALayerWithoutAScriptNeverReachesTheHost)
{
	RecordingLayerScriptHost host;
	LayerScriptScene scene;
	scene.layer->RunLayerScript(&scene.document);
	scene.layer->SetCurFrame(3, false, false);
	EXPECT_TRUE(host.loads.empty());
	EXPECT_TRUE(host.calls.empty());
	EXPECT_FALSE(scene.layer->ScriptData().HasKey("NewLayerScript"));
}

TEST(KovoLayerScript, TheFileLoadsOnceUnderTheLayersOwnNameAndRunsEveryFrame)
{
	RecordingLayerScriptHost host;
	LayerScriptScene scene;
	scene.layer->SetLayerScript("/scripts/wave.lua");
	EXPECT_STREQ(scene.layer->ScriptData().GetString("NewLayerScript").Buffer(), "TRUE");
	scene.layer->SetCurFrame(1, false, false);
	scene.layer->SetCurFrame(2, false, false);
	ASSERT_EQ(host.loads.size(), 1u);
	EXPECT_EQ(host.loads[0], "/scripts/wave.lua");
	EXPECT_EQ(host.lastGlobal.rfind("LS_", 0), 0u);
	EXPECT_EQ(host.calledGlobal, host.lastGlobal);
	ASSERT_EQ(host.calls.size(), 2u);
	EXPECT_EQ(host.calls[0], scene.layer);
	EXPECT_EQ(host.callDocuments[0], &scene.document);

	// Another layer with the same file keeps a name of its own.
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* second = owned.get();
	(void)scene.document.AddLayer(std::move(owned));
	const std::string firstName = host.lastGlobal;
	second->SetLayerScript("/scripts/wave.lua");
	second->RunLayerScript(nullptr);
	EXPECT_NE(host.lastGlobal, firstName);

	// The same path again: read again at the next run.
	scene.layer->SetLayerScript("/scripts/wave.lua");
	scene.layer->RunLayerScript(nullptr);
	EXPECT_EQ(host.loads.size(), 3u);
}

TEST(KovoLayerScript, ABrokenFileIsNotReadAgainUntilTheScriptIsSetAgain)
{
	RecordingLayerScriptHost host;
	LayerScriptScene scene;
	host.loadSucceeds = false;
	scene.layer->SetLayerScript("/scripts/broken.lua");
	scene.layer->RunLayerScript(nullptr);
	scene.layer->RunLayerScript(nullptr);
	EXPECT_EQ(host.loads.size(), 1u);
	EXPECT_TRUE(host.calls.empty());
	host.loadSucceeds = true;
	scene.layer->SetLayerScript("/scripts/broken.lua");
	scene.layer->RunLayerScript(nullptr);
	EXPECT_EQ(host.loads.size(), 2u);
	EXPECT_EQ(host.calls.size(), 1u);
	// Removing the script stops the runs.
	scene.layer->SetLayerScript(nullptr);
	scene.layer->RunLayerScript(nullptr);
	EXPECT_EQ(host.calls.size(), 1u);
}

TEST(KovoLayerScript, NothingRunsWhileTheDocumentSavesOrRestores)
{
	RecordingLayerScriptHost host;
	LayerScriptScene scene;
	scene.layer->SetLayerScript("/scripts/wave.lua");
	scene.document.SetSaving(true);
	scene.layer->RunLayerScript(nullptr);
	scene.document.SetSaving(false);
	scene.document.SetRestoringSnapshot(true);
	scene.layer->RunLayerScript(nullptr);
	scene.document.SetRestoringSnapshot(false);
	EXPECT_TRUE(host.loads.empty());
	scene.layer->RunLayerScript(nullptr);
	EXPECT_EQ(host.calls.size(), 1u);
}

TEST(KovoLayerScript, WithoutAHostNoScriptRuns)
{
	LayerScriptScene scene;
	scene.layer->SetLayerScript("/scripts/wave.lua");
	scene.layer->RunLayerScript(nullptr);
	RecordingLayerScriptHost host;
	scene.layer->RunLayerScript(nullptr);
	// The run without a host did not mark the script as tried.
	EXPECT_EQ(host.loads.size(), 1u);
}

TEST(KovoLayerScript, GroupLayersRunTheirScriptWhenBroughtToAFrame)
{
	RecordingLayerScriptHost host;
	KovoDoc document;
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* group = owned.get();
	(void)document.AddLayer(std::move(owned));
	group->SetLayerScript("/scripts/group.lua");
	group->SetCurFrame(4, false, false);
	ASSERT_EQ(host.calls.size(), 1u);
	EXPECT_EQ(host.calls[0], group);
}

} // namespace
