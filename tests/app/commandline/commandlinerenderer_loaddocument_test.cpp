// A layer script that loads a document of its own while the program renders.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "samplescene.h"

namespace {

TEST(RenderLoadDocument, ALayerScriptReadsAPrivatelyLoadedDocument)
{
	TempFolder folder;
	// A layer script reaches only documents in its own document's folder.
	const std::string copied = folder.File("sample.kovoproj");
	std::filesystem::copy_file(KOVO_SAMPLE, copied);
	const std::string script = std::string("function LayerScript(si)\n"
	                                       "  if si.frame ~= 1 then return end\n"
	                                       "  local doc = si:LoadDocument(\"")
	    + copied
	    + "\")\n"
	      "  print(\"version \" .. si:AppVersion())\n"
	      "  print(\"layers \" .. doc:CountLayers())\n"
	      "  si:DestroyDocument(doc)\n"
	      "end\n";
	const std::string scriptPath = folder.Write("layer.lua", script);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->Layer(0)->SetLayerScript(scriptPath.c_str());
	const std::string path = folder.File("scripted.kovoproj");
	folder.Write("scripted.kovoproj", SampleSceneJson(*document, path.c_str()));

	const std::unique_ptr<KovoDoc> sample = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	ASSERT_FALSE(sample->LoadFailed());
	const std::string out = folder.Folder("out");
	const std::string output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(path)
	    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out) + " 2>&1; echo $?");
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	EXPECT_NE(output.find("version 13.5.4\n"), std::string::npos) << output;
	EXPECT_NE(
	    output.find("layers " + std::to_string(sample->CountLayers()) + "\n"), std::string::npos)
	    << output;
	EXPECT_TRUE(std::filesystem::exists(folder.File("out/scripted_00001.png"))) << output;
}

} // namespace
