#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"

namespace {

// The sample with the script on its bone layer, saved beside the script.
std::string BoneScriptedSample(const TempFolder& folder, const std::string& script)
{
	const std::string scriptPath = folder.Write("rig.lua", script);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	auto* rig = dynamic_cast<BoneLayer*>(document->Layer(0));
	EXPECT_NE(rig, nullptr) << "the sample's first layer is its bone layer";
	if (rig == nullptr)
		return "";
	rig->SetLayerScript(scriptPath.c_str());
	const std::string path = folder.File("rigged.kovoproj");
	return folder.Write("rigged.kovoproj", SampleSceneJson(*document, path.c_str()));
}

TEST(RenderBoneLayerScript, TheScriptReadsTheSkeletonAsStored)
{
	TempFolder folder;
	const std::string document = BoneScriptedSample(folder,
	    "function LayerScript(si)\n"
	    "  print(si:Skeleton():CountBones(), si:Skeleton():Bone(0).fLength)\n"
	    "end\n");
	ASSERT_FALSE(document.empty());
	const std::string out = folder.Folder("out");
	const std::string output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r "
	    + ShellQuoted(document) + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
	    + " 2>&1; echo $?");
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	// The sample's rig: two bones, the upper arm half a unit long.
	const std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	const K_Skeleton& skeleton = *dynamic_cast<BoneLayer*>(sample->Layer(0))->Skeleton();
	ASSERT_EQ(skeleton.CountBones(), 2);
	ASSERT_EQ(skeleton.Bone(0)->fLength, 0.5f);
	EXPECT_NE(output.find("2\t0.5\n"), std::string::npos) << output;
	EXPECT_EQ(output.find("error"), std::string::npos) << output;
}

} // namespace
