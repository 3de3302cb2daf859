// Documents from someone else, rendered from the command line: their layer scripts cannot hang
// the render, take the machine's memory or reach the user's files and windows.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "samplescene.h"

namespace {

// The sample in the folder with the script at scriptPath on its first layer; its path.
std::string LimitsScriptedSample(const TempFolder& folder, const std::string& scriptPath)
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->Layer(0)->SetLayerScript(scriptPath.c_str());
	const std::string path = folder.File("scripted.kovoproj");
	return folder.Write("scripted.kovoproj", SampleSceneJson(*document, path.c_str()));
}

// Render workers run below normal priority, so a machine busy with other work starves them:
// the scripts that spend their whole budget render on the calling thread (threaded false).
std::string LimitsRender(const TempFolder& folder, const std::string& document, bool threaded = true)
{
	const std::string out = folder.Folder("out");
	return ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
	    + " -format png -start 1 -end 3 -multithread " + (threaded ? "yes" : "no")
	    + " -outfolder " + ShellQuoted(out) + " 2>&1; echo $?");
}

int LimitsCount(const std::string& text, const std::string& part)
{
	int count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

void LimitsExpectFramesWritten(const TempFolder& folder, const std::string& output)
{
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	for (int32_t frame = 1; frame <= 3; frame++) {
		EXPECT_TRUE(
		    std::filesystem::exists(folder.File("out/scripted_0000" + std::to_string(frame) + ".png")))
		    << output;
	}
}

// A script that never ends, in its function or at its top level: every frame is written and
// the layer is named once.
TEST(RenderLayerScriptLimits, AnEndlessScriptEndsAtItsBudgetOnEveryFrame)
{
	for (const char* script : {"function LayerScript(si) while true do end end\n",
	         "while true do end\nfunction LayerScript(si) end\n"}) {
		TempFolder folder;
		const std::string document
		    = LimitsScriptedSample(folder, folder.Write("layer.lua", script));
		const std::string output = LimitsRender(folder, document, false);
		LimitsExpectFramesWritten(folder, output);
		EXPECT_EQ(LimitsCount(output, "ran past its budget"), 1) << output;
		EXPECT_EQ(LimitsCount(output, "The script of layer \""), 1) << output;
	}
}

// A script that allocates without end stops at the scripts' memory cap (512 MB unless the
// preferences say otherwise); the render's peak memory stays near it.
TEST(RenderLayerScriptLimits, AnAllocatingScriptStopsAtTheMemoryCap)
{
	TempFolder folder;
	const std::string document = LimitsScriptedSample(folder,
	    folder.Write("layer.lua",
	        "kept = {}\nfunction LayerScript(si)\n  local block = string.rep('x', 1048576)\n"
	        "  while true do kept[#kept + 1] = block .. #kept end\nend\n"));
	const std::string output = LimitsRender(folder, document, false);
	LimitsExpectFramesWritten(folder, output);
	EXPECT_EQ(LimitsCount(output, "ran out of the 512 MB scripts may hold"), 1) << output;
	rusage usage {};
	ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
	// Kilobytes: the cap and the render's own memory, far below what the loop would take.
	EXPECT_LT(usage.ru_maxrss, 1536L * 1024L);
}

// Each way out of the document: nothing happens, each request is refused with one line, every
// frame is written.
TEST(RenderLayerScriptLimits, ADocumentsScriptReachesNothingOutsideItsFolder)
{
	struct Case {
		const char* name;
		std::string script;
		std::string refusal;
	};
	const std::string home = std::filesystem::temp_directory_path().string();
	const Case cases[] = {
	    {"listing", "si:BeginFileListing('" + home + "'); print('listed', si:GetNextFile())",
	        "may not reach"},
	    {"loading", std::string("print('loaded', si:LoadDocument('") + KOVO_SAMPLE + "'))",
	        "may not reach"},
	    {"saving", "si:FileSaveAs('/tmp/stolen.kovoproj')", "cannot make requests to the window"},
	    {"quitting", "si:Quit()", "cannot make requests to the window"},
	    {"replacing", "KOVO.InterpSetting.new = function() end", "read-only"},
	};
	for (const Case& c : cases) {
		TempFolder folder;
		const std::string document = LimitsScriptedSample(folder,
		    folder.Write("layer.lua",
		        "function LayerScript(si) if si.frame ~= 1 then return end\n  print('asked')\n  "
		            + c.script + "\nend\n"));
		const std::string output = LimitsRender(folder, document);
		LimitsExpectFramesWritten(folder, output);
		// Every request the script made was refused, with one line each.
		const int asked = LimitsCount(output, "asked\n");
		EXPECT_GE(asked, 1) << c.name << ": " << output;
		EXPECT_EQ(LimitsCount(output, c.refusal), asked) << c.name << ": " << output;
		EXPECT_EQ(LimitsCount(output, "listed\t") + LimitsCount(output, "loaded\t"),
		    LimitsCount(output, "listed\tnil") + LimitsCount(output, "loaded\tnil"))
		    << c.name << ": " << output;
	}
	EXPECT_FALSE(std::filesystem::exists("/tmp/stolen.kovoproj"));
}

// A stored script path out of the document's folder, directly or through a link, is refused when
// the document is read: the file is never compiled.
TEST(RenderLayerScriptLimits, AScriptPathOutsideTheDocumentIsRefusedOnRead)
{
	for (const bool throughLink : {false, true}) {
		TempFolder folder;
		TempFolder elsewhere;
		const std::string outside = elsewhere.Write("evil.lua", "function LayerScript(si) print('ran evil') end\n");
		std::string scriptPath = outside;
		if (throughLink) {
			scriptPath = folder.File("linked.lua");
			std::filesystem::create_symlink(outside, scriptPath);
		}
		const std::string document = LimitsScriptedSample(folder, scriptPath);
		const std::string output = LimitsRender(folder, document);
		LimitsExpectFramesWritten(folder, output);
		EXPECT_EQ(LimitsCount(output, "ran evil"), 0) << output;
		EXPECT_EQ(LimitsCount(output, "lies outside the document's folder"), 1) << output;
	}
	// /etc/passwd through "..": not compiled as a script.
	TempFolder folder;
	std::string up;
	for (const char* c = folder.Path().c_str(); *c != '\0'; c++)
		up += *c == '/' ? "../" : "";
	const std::string document = LimitsScriptedSample(folder, folder.File(up + "etc/passwd"));
	const std::string output = LimitsRender(folder, document);
	LimitsExpectFramesWritten(folder, output);
	EXPECT_EQ(LimitsCount(output, "passwd:"), 0) << output;
	EXPECT_EQ(LimitsCount(output, "lies outside the document's folder"), 1) << output;
}

} // namespace
