#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "samplescene.h"

namespace {

// The sample, its vector layer carrying the script when there is one, rendered at frame 1;
// the left edge of the drawing in pixels, from ImageMagick's trim, or -1.
int32_t KeyedSampleLeftEdge(
    const TempFolder& folder, const std::string& name, const std::string& script)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	auto* rig = static_cast<GroupLayer*>(document->Layer(0));
	KovoLayer* arm = rig->Layer(0);
	EXPECT_EQ(arm->LayerType(), LT_VECTOR);
	if (!script.empty())
		arm->SetLayerScript(folder.Write(name + ".lua", script).c_str());
	const std::string path = folder.File(name + ".kovoproj");
	folder.Write(name + ".kovoproj", SampleSceneJson(*document, path.c_str()));
	const std::string out = folder.Folder(name + "-out");
	const std::string output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
	    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out) + " 2>&1; echo $?");
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	const std::string image = out + "/" + name + "_00001.png";
	if (!std::filesystem::exists(image))
		return -1;
	const std::string left
	    = ToolOutput("convert " + ShellQuoted(image) + " -trim -format '%X' info: 2>&1");
	return static_cast<int32_t>(std::strtol(left.c_str(), nullptr, 10));
}

TEST(RenderLayerScriptKeys, AKeyedTranslationMovesTheDrawing)
{
	TempFolder folder;
	const int32_t plain = KeyedSampleLeftEdge(folder, "plain", "");
	// The script runs whenever the layer is brought to a frame, often several times a frame:
	// it keys 0.6 units right of the value the document stored, which it notes once.
	const int32_t moved = KeyedSampleLeftEdge(folder, "moved",
	    "local stored\n"
	    "function LayerScript(si)\n"
	    "  local channel = si.layer.fTranslation\n"
	    "  local v = channel:GetValue(si.layerFrame)\n"
	    "  stored = stored or v.x\n"
	    "  v.x = stored + 0.6\n"
	    "  channel:SetValue(si.layerFrame, v)\n"
	    "end\n");
	RecordProperty("plainLeftEdge", plain);
	RecordProperty("movedLeftEdge", moved);
	ASSERT_GE(plain, 0);
	ASSERT_GE(moved, 0);
	// 0.6 units of a 360-pixel-high frame are 108 pixels.
	EXPECT_GE(moved - plain, 80) << "plain " << plain << ", moved " << moved;
}

} // namespace
