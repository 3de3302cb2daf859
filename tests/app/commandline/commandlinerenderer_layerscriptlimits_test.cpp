// Documents from someone else, rendered from the command line: their layer scripts cannot hang
// the render, take the machine's memory or reach the user's files and windows.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "samplescene.h"
#include "support/sanitizer_build.h"


namespace {

// A render's peak memory allowed for a bound of `megabytes`, in kilobytes. The sanitizer build's
// allocator keeps freed blocks in quarantine (256 MB) and pads and shadows every block, so its
// peaks run higher by that much and by about half.
long LimitsPeakKilobytes(long megabytes)
{
	if (kAddressSanitizerBuild)
		megabytes += megabytes / 2 + 256;
	return megabytes * 1024L;
}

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
// A render that never ends is killed, so that the suite reports it rather than hangs.
std::string LimitsRender(const TempFolder& folder, const std::string& document, bool threaded = true,
    int32_t endFrame = 3, const char* outName = "out")
{
	const std::string out = folder.Folder(outName);
	return ToolOutput("timeout -s KILL 900 " + ShellQuoted(KOVO_PROGRAM) + " -r "
	    + ShellQuoted(document) + " -format png -start 1 -end " + std::to_string(endFrame)
	    + " -multithread " + (threaded ? "yes" : "no") + " -outfolder " + ShellQuoted(out)
	    + " 2>&1; echo $?");
}

// A shell command's output (standard error too) and the largest resident size, in kilobytes, that
// it or any process it waited for reached.
struct LimitsRun {
	std::string output;
	long peakKilobytes = -1;
};

LimitsRun LimitsRunMeasured(const std::string& command)
{
	LimitsRun run;
	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		return run;
	const pid_t child = fork();
	if (child == 0) {
		dup2(pipeEnds[1], 1);
		dup2(pipeEnds[1], 2);
		close(pipeEnds[0]);
		close(pipeEnds[1]);
		execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
		_exit(127);
	}
	close(pipeEnds[1]);
	char buffer[4096];
	ssize_t got = 0;
	while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
		run.output.append(buffer, static_cast<size_t>(got));
	close(pipeEnds[0]);
	int status = 0;
	rusage usage {};
	if (child > 0 && wait4(child, &status, 0, &usage) == child)
		run.peakKilobytes = usage.ru_maxrss;
	return run;
}

int LimitsCount(const std::string& text, const std::string& part)
{
	int count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

std::string LimitsFrameFile(const TempFolder& folder, int32_t frame, const char* outName = "out")
{
	char name[64];
	std::snprintf(name, sizeof(name), "%s/scripted_%05d.png", outName, frame);
	return folder.File(name);
}

void LimitsExpectFramesWritten(const TempFolder& folder, const std::string& output,
    int32_t endFrame = 3, const char* outName = "out")
{
	ASSERT_GE(output.size(), 2u);
	EXPECT_EQ(output.substr(output.size() - 2), "0\n") << output;
	for (int32_t frame = 1; frame <= endFrame; frame++)
		EXPECT_TRUE(std::filesystem::exists(LimitsFrameFile(folder, frame, outName))) << output;
}

// A script that never ends, in its function or at its top level: every frame is written, the
// layer is named once and the script runs once, on the calling thread and on the default workers
// alike (each worker's copy of the document skips it too), so no later frame pays its budget.
TEST(RenderLayerScriptLimits, AnEndlessScriptEndsAtItsBudgetOnceForAllFrames)
{
	for (const bool threaded : {false, true}) {
		for (const char* script :
		    {"function LayerScript(si) print('running') while true do end end\n",
		        "print('running')\nwhile true do end\nfunction LayerScript(si) end\n"}) {
			SCOPED_TRACE(std::string(script) + (threaded ? " on the workers" : " alone"));
			TempFolder folder;
			const std::string document
			    = LimitsScriptedSample(folder, folder.Write("layer.lua", script));
			const std::string output = LimitsRender(folder, document, threaded, 4);
			LimitsExpectFramesWritten(folder, output, 4);
			EXPECT_EQ(LimitsCount(output, "running\n"), 1) << output;
			EXPECT_EQ(LimitsCount(output, "ran past its budget"), 1) << output;
			EXPECT_EQ(LimitsCount(output, "drawn without it from now on"), 1) << output;
			EXPECT_EQ(LimitsCount(output, "The script of layer \""), 1) << output;
		}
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
	EXPECT_LT(usage.ru_maxrss, LimitsPeakKilobytes(1536));
}

// Code a document's script leaves behind or memory it holds natively: finalizers that reach
// outside, loop for ever (in a collection step or when the engine closes at exit), a cast to
// ever new type names, constructors in a loop and a table of small tables filling the cap over
// thirty frames. Rendered with the default workers, each case writes every frame, exits,
// reaches nothing outside and keeps the process below 1 GB.
TEST(RenderLayerScriptLimits, WhatAScriptLeavesBehindIsConfinedAndCounted)
{
	struct Case {
		const char* name;
		std::string script;
		// A line the render prints once at least, and one it prints exactly once ("" for none).
		const char* atLeastOnce;
		const char* once;
		int32_t endFrame;
		// The process's peak, in megabytes.
		long peakMB = 1024;
	};
	const std::string home = std::filesystem::temp_directory_path().string();
	const std::string finalizer = "function LayerScript(si)\n  setmetatable({}, {__gc = function() ";
	const Case cases[] = {
	    {"finalizer listing outside",
	        finalizer + "si:BeginFileListing('" + home
	            + "'); print('listed', si:GetNextFile()) end})\n  collectgarbage()\nend\n",
	        "cannot give a table a finalizer", "", 3},
	    {"finalizer loading outside",
	        finalizer + "print('loaded', si:LoadDocument('" + KOVO_SAMPLE
	            + "')) end})\nend\n",
	        "cannot give a table a finalizer", "", 3},
	    {"finalizer looping", finalizer + "while true do end end})\nend\n",
	        "cannot give a table a finalizer", "", 3},
	    {"finalizer looping at exit",
	        "kept = setmetatable({}, {__gc = function() while true do end end})\n"
	        "function LayerScript(si) end\n",
	        "cannot give a table a finalizer", "", 3},
	    {"finalizer added later",
	        "local meta = {}\nkept = setmetatable({}, meta)\nmeta.__gc = function() while true do "
	        "end end\nfunction LayerScript(si) kept = setmetatable({}, meta) end\n",
	        "", "", 3},
	    // Each name registered would stay for the process: 200000 of them each call.
	    {"cast to new names",
	        "function LayerScript(si)\n  print('cast', tolua.cast(si.layer, 'KovoLayer') ~= nil, "
	        "tolua.cast(si.layer, 'T'))\n  for i = 1, 200000 do tolua.cast(si.layer, 'T' .. i .. "
	        "tostring({})) end\nend\n",
	        "cast\ttrue\tnil", "", 1, 256},
	    {"layers made in a loop", "function LayerScript(si) while true do KOVO.KovoLayer:new() end end\n",
	        "", "ran out of the 512 MB scripts may hold", 3},
	    {"records made in a loop",
	        "function LayerScript(si) while true do KOVO.KovoLayerRef:new() end end\n", "",
	        "ran out of the 512 MB scripts may hold", 3},
	    {"vectors made in a loop",
	        "function LayerScript(si) while true do VD.Vector2:new_local() end end\n", "",
	        "ran out of the 512 MB scripts may hold", 3},
	    {"a table of small tables",
	        "kept = {}\nfunction LayerScript(si)\n  for i = 1, 300000 do kept[#kept + 1] = {i} end\nend\n",
	        "", "ran out of the 512 MB scripts may hold", 30},
	};
	for (const Case& c : cases) {
		TempFolder folder;
		const std::string document
		    = LimitsScriptedSample(folder, folder.Write("layer.lua", c.script));
		const std::string out = folder.Folder("out");
		const LimitsRun run = LimitsRunMeasured("timeout -s KILL 900 " + ShellQuoted(KOVO_PROGRAM)
		    + " -r " + ShellQuoted(document) + " -format png -start 1 -end "
		    + std::to_string(c.endFrame) + " -multithread yes -outfolder " + ShellQuoted(out)
		    + "; echo $?");
		const std::string& output = run.output;
		LimitsExpectFramesWritten(folder, output, c.endFrame);
		EXPECT_EQ(LimitsCount(output, "listed\t"), 0) << c.name << ": " << output;
		EXPECT_EQ(LimitsCount(output, "loaded\t"), 0) << c.name << ": " << output;
		if (c.atLeastOnce[0] != '\0') {
			EXPECT_GE(LimitsCount(output, c.atLeastOnce), 1) << c.name << ": " << output;
		}
		if (c.once[0] != '\0') {
			EXPECT_EQ(LimitsCount(output, c.once), 1) << c.name << ": " << output;
		}
		EXPECT_GT(run.peakKilobytes, 0) << c.name;
		EXPECT_LT(run.peakKilobytes, LimitsPeakKilobytes(c.peakMB)) << c.name << ": " << output;
	}
}

// Work no instruction count sees, and memory outside the scripts' own heap: a pattern that
// backtracks without end in one C call, a pattern whose long class is walked at every place, a
// replacement walked at every match, a message handler that loops after the budget stopped the
// call, a loop that makes a megabyte an instruction, texts and keys the script's program objects
// hold (a channel's keys, every channel's keys of a layer), and a script that copies its own layer. Each document's one frame is written,
// the render ends, the layer's script is named once and the process stays below 1 GB with the
// default workers.
TEST(RenderLayerScriptLimits, WorkInCallsAndWhatObjectsHoldEndAtTheBudgetOrTheCap)
{
	struct Case {
		const char* name;
		const char* script;
		// The one line naming the layer's script says why it stopped: the first reason, or the
		// second (a busy machine may reach the time limit before the memory cap); "" for no
		// such line. And a line the render prints at least once ("" for none).
		const char* stop;
		const char* orStop;
		const char* atLeastOnce;
	};
	const Case cases[] = {
	    {"a pattern that backtracks",
	        "function LayerScript(si)\n  string.find(string.rep('a', 40), string.rep('a*', 40) .. "
	        "'b')\nend\n",
	        "ran past its budget", "", ""},
	    {"a long class walked at every place",
	        "function LayerScript(si)\n  local s = ('b'):rep(20000)\n"
	        "  print(pcall(string.find, s, '[' .. ('a'):rep(20000) .. ']*x'))\nend\n",
	        "ran past its budget", "", ""},
	    {"a message handler that loops",
	        "function LayerScript(si)\n  xpcall(function() while true do end end,\n"
	        "    function(m) while true do end end)\nend\n",
	        "ran past its budget", "", ""},
	    // Counted, not left to the time limit: the replacement is walked once a match.
	    {"a replacement of empty captures",
	        "function LayerScript(si)\n  local s = ('b'):rep(8000)\n"
	        "  local r, n = string.gsub(s, '(x*)', ('%1'):rep(8000))\nend\n",
	        "instructions and was stopped", "", ""},
	    {"a megabyte an instruction",
	        "function LayerScript(si)\n  while true do local x = string.rep('x', 1048576) "
	        "end\nend\n",
	        "ran past its budget", "", ""},
	    {"texts held by VD.String",
	        "kept = {}\nfunction LayerScript(si)\n  local big = string.rep('x', 100 * 1048576)\n"
	        "  for i = 1, 12 do\n    local text = VD.String:new()\n    text:Set(big)\n"
	        "    kept[i] = text\n  end\nend\n",
	        "ran out of the 512 MB scripts may hold", "ran past its budget", ""},
	    {"keys added to a channel",
	        "function LayerScript(si)\n  local channel = si.layer.fRotationZ\n  local frame = 0\n"
	        "  while true do\n    frame = frame + 1\n    channel:AddKey(frame)\n  end\nend\n",
	        "ran out of the 512 MB scripts may hold", "ran past its budget", ""},
	    {"keys added to every channel of a layer",
	        "function LayerScript(si)\n  local frame = 0\n"
	        "  while true do\n    frame = frame + 1\n    si.layer:AddKey(frame, true, false)\n"
	        "  end\nend\n",
	        "ran out of the 512 MB scripts may hold", "ran past its budget", ""},
	    {"a script that copies its layer",
	        "function LayerScript(si)\n  print('layers', si.document:CountLayers())\n"
	        "  for i = 1, 3 do si.document:DuplicateLayer(si.layer) end\nend\n",
	        "", "", "a layer script cannot change the document's layers"},
	};
	for (const Case& c : cases) {
		TempFolder folder;
		const std::string document
		    = LimitsScriptedSample(folder, folder.Write("layer.lua", c.script));
		const std::string out = folder.Folder("out");
		const LimitsRun run = LimitsRunMeasured("timeout -s KILL 900 " + ShellQuoted(KOVO_PROGRAM)
		    + " -r " + ShellQuoted(document) + " -format png -start 1 -end 1 -outfolder "
		    + ShellQuoted(out) + "; echo $?");
		const std::string& output = run.output;
		LimitsExpectFramesWritten(folder, output, 1);
		if (c.stop[0] != '\0') {
			EXPECT_EQ(LimitsCount(output, "The script of layer \""), 1) << c.name << ": " << output;
			const int other = c.orStop[0] != '\0' ? LimitsCount(output, c.orStop) : 0;
			EXPECT_EQ(LimitsCount(output, c.stop) + other, 1) << c.name << ": " << output;
		}
		if (c.atLeastOnce[0] != '\0') {
			EXPECT_GE(LimitsCount(output, c.atLeastOnce), 1) << c.name << ": " << output;
		}
		EXPECT_EQ(LimitsCount(output, "C levels"), 0) << c.name << ": " << output;
		EXPECT_GT(run.peakKilobytes, 0) << c.name;
		EXPECT_LT(run.peakKilobytes, LimitsPeakKilobytes(1024)) << c.name << ": " << output;
	}
	// The copies were refused: over three frames on the default workers, every call of the
	// script saw the sample's own layers and no more.
	TempFolder folder;
	const std::string document = LimitsScriptedSample(
	    folder, folder.Write("layer.lua", cases[std::size(cases) - 1].script));
	const std::string output = LimitsRender(folder, document, true, 3);
	LimitsExpectFramesWritten(folder, output);
	const std::string sampleLayers
	    = "layers\t" + std::to_string(BuildSampleScene()->CountLayers()) + "\n";
	EXPECT_GE(LimitsCount(output, sampleLayers), 3) << output;
	EXPECT_EQ(LimitsCount(output, "layers\t"), LimitsCount(output, sampleLayers)) << output;
}

// A script that loads a document beside its own gets it on every call: while the document
// loads and on every render worker's copy. Where it would not, the layer hides, so a frame drawn
// by a worker would differ from the same frame drawn alone.
TEST(RenderLayerScriptLimits, EveryCopyOfTheDocumentReachesItsOwnFolder)
{
	TempFolder folder;
	std::unique_ptr<KovoDoc> beside = BuildSampleScene();
	const std::string besidePath = folder.File("beside.kovoproj");
	folder.Write("beside.kovoproj", SampleSceneJson(*beside, besidePath.c_str()));
	const std::string document = LimitsScriptedSample(folder,
	    folder.Write("layer.lua",
	        "function LayerScript(si)\n  local other = si:LoadDocument('" + besidePath
	            + "')\n  print('beside', other ~= nil)\n  si.layer:SetVisible(other ~= nil)\nend\n"));
	constexpr int32_t kFrames = 8;
	const std::string threaded = LimitsRender(folder, document, true, kFrames, "threaded");
	LimitsExpectFramesWritten(folder, threaded, kFrames, "threaded");
	const std::string alone = LimitsRender(folder, document, false, kFrames, "alone");
	LimitsExpectFramesWritten(folder, alone, kFrames, "alone");
	for (const std::string& output : {threaded, alone}) {
		EXPECT_GE(LimitsCount(output, "beside\t"), kFrames) << output;
		EXPECT_EQ(LimitsCount(output, "beside\ttrue"), LimitsCount(output, "beside\t")) << output;
		EXPECT_EQ(LimitsCount(output, "may not reach"), 0) << output;
	}
	for (int32_t frame = 1; frame <= kFrames; frame++) {
		const std::string drawn = FileText(LimitsFrameFile(folder, frame, "threaded"));
		EXPECT_FALSE(drawn.empty()) << frame;
		EXPECT_TRUE(drawn == FileText(LimitsFrameFile(folder, frame, "alone"))) << "frame " << frame;
	}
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
