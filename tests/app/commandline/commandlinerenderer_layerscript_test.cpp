#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "samplescene.h"

namespace {

// The sample with the script on its first layer, saved beside the script.
std::string ScriptedSample(const TempFolder& folder, const std::string& script)
{
	const std::string scriptPath = folder.Write("layer.lua", script);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->Layer(0)->SetLayerScript(scriptPath.c_str());
	const std::string path = folder.File("scripted.kovoproj");
	return folder.Write("scripted.kovoproj", SampleSceneJson(*document, path.c_str()));
}

std::string RenderScripted(const TempFolder& folder, const std::string& document)
{
	const std::string out = folder.Folder("out");
	return ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
	    + " -format png -start 1 -end 3 -outfolder " + ShellQuoted(out) + " 2>&1; echo $?");
}

TEST(RenderLayerScript, TheLayerScriptRunsForEveryRenderedFrame)
{
	TempFolder folder;
	const std::string document
	    = ScriptedSample(folder, "function LayerScript(si) print(\"frame \" .. si.frame) end\n");
	const std::string output = RenderScripted(folder, document);
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	for (int32_t frame = 1; frame <= 3; frame++)
		EXPECT_NE(output.find("frame " + std::to_string(frame) + "\n"), std::string::npos)
		    << output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("out/scripted_00003.png"))) << output;
}

TEST(RenderLayerScript, AShellCommandInALayerScriptRunsNothing)
{
	TempFolder folder;
	const std::string marker = folder.File("made-by-script");
	const std::string document = ScriptedSample(
	    folder, "function LayerScript(si) os.execute(\"touch " + marker + "\") end\n");
	const std::string output = RenderScripted(folder, document);
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	EXPECT_FALSE(std::filesystem::exists(marker));
	EXPECT_TRUE(std::filesystem::exists(folder.File("out/scripted_00003.png"))) << output;
}

// Repeated items that match nothing where they stand take no nesting level of the matcher, as
// in Lua: each of these long patterns matches in a layer script, and prints what Lua prints.
TEST(RenderLayerScript, LongPatternsOfItemsThatMatchNothingMatch)
{
	TempFolder folder;
	const std::string document = ScriptedSample(folder,
	    "function LayerScript(si)\n"
	    "  if si.frame ~= 1 then return end\n"
	    "  print('stars', pcall(string.find, '', ('a*'):rep(200)))\n"
	    "  print('fields', pcall(string.find, (','):rep(200), ('[^,]*,'):rep(200)))\n"
	    "  print('digits', pcall(string.gsub, 'abc', ('%d*'):rep(200), '#'))\n"
	    "  local ok, run = pcall(string.match, ('a'):rep(300), ('a*'):rep(300))\n"
	    "  print('run', ok, #tostring(run))\n"
	    "end\n");
	const std::string output = RenderScripted(folder, document);
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	for (const char* line : {"stars\ttrue\t1\t0\n", "fields\ttrue\t1\t200\n",
	         "digits\ttrue\t#a#b#c#\t4\n", "run\ttrue\t300\n"})
		EXPECT_NE(output.find(line), std::string::npos) << line << output;
	EXPECT_EQ(output.find("pattern too complex"), std::string::npos) << output;
}

// The sample's vector layer: the first vector layer in the tree, depth first.
MeshLayer* SampleVectorLayer(KovoLayer* layer)
{
	if (layer == nullptr)
		return nullptr;
	if (layer->LayerType() == LT_VECTOR)
		return static_cast<MeshLayer*>(layer);
	if (auto* group = dynamic_cast<GroupLayer*>(layer); group != nullptr) {
		for (int32_t i = 0; i < group->CountLayers(); i++) {
			if (MeshLayer* found = SampleVectorLayer(group->Layer(i)); found != nullptr)
				return found;
		}
	}
	return nullptr;
}

MeshLayer* SampleVectorLayer(KovoDoc& document)
{
	for (int32_t i = 0; i < document.CountLayers(); i++) {
		if (MeshLayer* found = SampleVectorLayer(document.Layer(i)); found != nullptr)
			return found;
	}
	return nullptr;
}

TEST(RenderLayerScript, AVectorLayersScriptSeesItsStoredCounts)
{
	TempFolder folder;
	const std::string scriptPath = folder.Write(
	    "counts.lua", "function LayerScript(si) print(si:CountPoints(), si:Mesh():CountShapes()) end\n");
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	MeshLayer* vector = SampleVectorLayer(*document);
	ASSERT_NE(vector, nullptr);
	vector->SetLayerScript(scriptPath.c_str());
	const std::string expected = std::to_string(vector->Mesh()->CountPoints()) + "\t"
	    + std::to_string(vector->Mesh()->CountShapes()) + "\n";
	ASSERT_NE(vector->Mesh()->CountPoints(), 0);
	const std::string path = folder.File("counts.kovoproj");
	const std::string saved = folder.Write("counts.kovoproj", SampleSceneJson(*document, path.c_str()));
	const std::string output = RenderScripted(folder, saved);
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	EXPECT_NE(output.find(expected), std::string::npos) << "wanted " << expected << output;
}

} // namespace
