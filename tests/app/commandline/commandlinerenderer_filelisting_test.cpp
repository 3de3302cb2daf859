#include <gtest/gtest.h>

#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "samplescene.h"

namespace {

TEST(RenderFileListingScript, ALayerScriptListsAFolderWithoutItsHiddenFiles)
{
	TempFolder folder;
	const std::string listed = folder.Folder("listed");
	folder.Write("listed/a.lua", "");
	folder.Write("listed/b.lua", "");
	folder.Write("listed/.hidden", "");
	const std::string script = folder.Write("layer.lua",
	    "function LayerScript(si)\n"
	    "  if si.frame ~= 1 then return end\n"
	    "  si:BeginFileListing(\"" + listed + "\", false)\n"
	    "  local name = si:GetNextFile()\n"
	    "  while name do print(\"listed \" .. name); name = si:GetNextFile() end\n"
	    "end\n");
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->Layer(0)->SetLayerScript(script.c_str());
	const std::string path = folder.File("listing.kovoproj");
	folder.Write("listing.kovoproj", SampleSceneJson(*document, path.c_str()));
	const std::string out = folder.Folder("out");
	const std::string output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
	    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out) + " 2>&1; echo $?");
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	EXPECT_NE(output.find("listed a.lua\n"), std::string::npos) << output;
	EXPECT_NE(output.find("listed b.lua\n"), std::string::npos) << output;
	EXPECT_EQ(output.find(".hidden"), std::string::npos) << output;
}

} // namespace
