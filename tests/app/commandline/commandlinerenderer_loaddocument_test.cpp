// Documents the program loads while it renders: one a layer script loads, and packages with
// as many members as the classic zip end record can count and more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "samplescene.h"
#include "support/skip_missing.h"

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

// Packages as the zip program makes them, a project and empty members up to the count: 65,535
// members are stored without zip64 records behind an end record whose counts are all ones.
TEST(RenderLoadDocument, PackagesOfAboutSixtyFiveThousandMembersOpen)
{
	if (ToolOutput("command -v zip").empty())
		KOVO_SKIP_MISSING() << "the zip program is not installed (scripts/install-deps test)";
	TempFolder folder;
	const std::string source = folder.Folder("members");
	{
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		const std::string project = source + "/Project.kovoproj";
		std::ofstream(project) << SampleSceneJson(*document, project.c_str());
	}
	constexpr int kMostMembers = 70000;
	std::string names = "Project.kovoproj\n";
	for (int i = 1; i < kMostMembers; i++) {
		const std::string name = "m" + std::to_string(i);
		std::ofstream(source + "/" + name).flush();
		names += name + "\n";
	}
	const std::string listed = folder.Write("names.txt", names);
	const std::string out = folder.Folder("out");
	for (const int members : {65534, 65535, 65536, kMostMembers}) {
		SCOPED_TRACE(std::to_string(members) + " members");
		const std::string package = folder.File("p" + std::to_string(members) + ".kovo");
		// The first names of the list, stored.
		const std::string made = ToolOutput("cd " + ShellQuoted(source) + " && head -n "
		    + std::to_string(members) + " " + ShellQuoted(listed) + " | zip -q -0 -X "
		    + ShellQuoted(package) + " -@ 2>&1; echo $?");
		ASSERT_EQ(made, "0\n") << made;
		const std::string listing
		    = ToolOutput("unzip -l " + ShellQuoted(package) + " | tail -n 1");
		EXPECT_NE(listing.find(" " + std::to_string(members) + " file"), std::string::npos)
		    << listing;
		const std::string output = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r "
		    + ShellQuoted(package) + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
		    + " 2>&1; echo $?");
		EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
		EXPECT_TRUE(std::filesystem::exists(
		    out + "/p" + std::to_string(members) + "_00001.png"))
		    << output;
	}
}

} // namespace
