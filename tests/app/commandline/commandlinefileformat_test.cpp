#include "commandline/commandlinefileformat.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "commandline/commandlinerenderer.h"
#include "developer/fileformatcommands.h"
#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_widgets/support/widget_fixture.h"

namespace fs = std::filesystem;

namespace {

// The bundled sample, small, in every stored form the tool reads.
class FileFormatTool : public ::testing::Test {
protected:
	FileFormatTool()
	    : fCwd(fFolder.Path())
	{
	}

	std::unique_ptr<KovoDoc> SmallSample()
	{
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		document->SetDimensions(96, 54);
		return document;
	}
	// The sample saved as the kind under the name; its path.
	std::string Saved(const std::string& name, int32_t kind)
	{
		std::unique_ptr<KovoDoc> document = SmallSample();
		const std::string path = fFolder.File(name);
		if (kind == 3)
			return fFolder.Write(name, SampleSceneJson(*document, path.c_str()));
		const bool text = kind == 21;
		EXPECT_EQ(document->SaveToFile(path.c_str(), kind, "fixture", false, nullptr,
		              text ? 56 : 1040, kind == 1002),
		    0)
		    << name;
		return path;
	}

	// Runs the tool's conversion quietly on the words (the mode switch first).
	int32_t Convert(const std::vector<std::string>& words)
	{
		VD_StringList list;
		for (const std::string& word : words)
			list.Append(word.c_str());
		fTool = std::make_unique<CommandLineFileFormat>(list);
		fTool->quiet = true;
		return fTool->RunConversion();
	}
	int32_t Test(const std::vector<std::string>& words)
	{
		VD_StringList list;
		for (const std::string& word : words)
			list.Append(word.c_str());
		fTool = std::make_unique<CommandLineFileFormat>(list);
		fTool->quiet = true;
		return fTool->RunTests();
	}
	std::vector<std::string> Converted() const
	{
		std::vector<std::string> paths;
		for (int32_t i = 0; i < fTool->convertedPaths.Count(); i++)
			paths.emplace_back(fTool->convertedPaths.StringAt(i));
		return paths;
	}
	std::string LastError() const { return fTool->lastError.Buffer(); }
	std::string Report() const { return fTool->report.Buffer(); }
	bool Exists(const std::string& name) const { return fs::exists(fFolder.File(name)); }

	// Renders frame 30 of the document into its own folder; the PNG's bytes.
	std::string RenderedFrame(const std::string& path, const std::string& folder)
	{
		const std::string out = fFolder.Folder(folder);
		VD_StringList list = Arguments({"-render", path, "-format", "png", "-start", "30",
		    "-end", "30", "-multithread", "no", "-outfolder", out, "-quiet"});
		CommandLineRenderer renderer(list, false);
		EXPECT_EQ(renderer.Run(), 0) << path;
		const std::string stem = fs::path(path).stem().string();
		return FileText(out + "/" + stem + "_00030.png");
	}

	TempFolder fFolder;
	CurrentFolder fCwd;
	std::unique_ptr<CommandLineFileFormat> fTool;
};

// What each format word writes: the package starts as a zip archive, the JSON forms with a
// brace, the older text form with neither.
enum class FileFormatForm { kPackage, kIndentedJson, kText };

FileFormatForm FileFormatFormOf(const std::string& bytes)
{
	if (bytes.starts_with("PK"))
		return FileFormatForm::kPackage;
	if (bytes.starts_with("{"))
		return FileFormatForm::kIndentedJson;
	return FileFormatForm::kText;
}

TEST_F(FileFormatTool, TheFormatWordChoosesTheWrittenKind)
{
	const struct {
		std::vector<std::string> words;
		const char* written;
		FileFormatForm form;
	} cases[] = {
	    {{"-ff-convert", "kovo", "sample.kovoproj"}, "sample.kovo", FileFormatForm::kPackage},
	    {{"-FF-CONVERT", "Json", "sample.kovoproj"}, "sample.json", FileFormatForm::kIndentedJson},
	    {{"-fileformat-convert", "KOVOPROJ", "sample.zlto"}, "sample.kovoproj",
	        FileFormatForm::kIndentedJson},
	    {{"-ff-convert", "zlto", "sample.kovoproj"}, "sample.zlto", FileFormatForm::kText},
	    {{"-ff-convert", "abc", "sample.kovoproj"}, "sample.zlto", FileFormatForm::kText},
	    // The switch last: no word, the older text format.
	    {{"sample.kovoproj", "-ff-convert"}, "sample.zlto", FileFormatForm::kText},
	    // "-output" takes the next word and writes nothing there.
	    {{"-ff-convert", "kovo", "-output", "elsewhere.kovo", "sample.kovoproj"}, "sample.kovo",
	        FileFormatForm::kPackage},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.words[0] + " " + c.words[1]);
		for (const fs::directory_entry& entry : fs::directory_iterator(fFolder.Path()))
			fs::remove_all(entry.path());
		Saved("sample.kovoproj", 3);
		Saved("sample.zlto", 21);
		const std::string before = FileText(fFolder.File(c.written));
		ASSERT_EQ(Convert(c.words), 0) << LastError();
		EXPECT_EQ(Converted(), std::vector<std::string> {fFolder.File(c.written)});
		const std::string bytes = FileText(fFolder.File(c.written));
		EXPECT_EQ(FileFormatFormOf(bytes), c.form);
		if (c.form == FileFormatForm::kIndentedJson) {
			EXPECT_TRUE(bytes.starts_with("{\n ")) << "indented";
		}
		// A converted document is written anew even where a file of its name stood.
		EXPECT_NE(bytes, before);
		EXPECT_FALSE(Exists("elsewhere.kovo"));
	}
}

TEST_F(FileFormatTool, AMissingInputStopsTheRunBeforeAnythingIsConverted)
{
	Saved("first.kovoproj", 3);
	Saved("last.kovoproj", 3);
	EXPECT_EQ(Convert({"-ff-convert", "kovo", "first.kovoproj", "missing.kovoproj",
	              "last.kovoproj"}),
	    107);
	EXPECT_EQ(LastError(),
	    "Error (107): File could not be opened: " + fFolder.File("missing.kovoproj") + "\n");
	EXPECT_TRUE(Converted().empty());
	EXPECT_FALSE(Exists("first.kovo"));
	EXPECT_FALSE(Exists("last.kovo"));

	// A folder is no document either, and a file of another type stops the run with 108.
	fFolder.Folder("folder.kovoproj");
	EXPECT_EQ(Convert({"-ff-convert", "kovo", "first.kovoproj", "folder.kovoproj"}), 107);
	fFolder.Write("picture.png", "not a document");
	EXPECT_EQ(Convert({"-ff-convert", "kovo", "first.kovoproj", "picture.png"}), 108);
	EXPECT_EQ(LastError(),
	    "Error (108): Unable to load document (invalid type): " + fFolder.File("picture.png")
	        + "\n");
	EXPECT_FALSE(Exists("first.kovo"));

	// No inputs: nothing to do, nothing written.
	EXPECT_EQ(Convert({"-ff-convert", "kovo"}), 0);
	EXPECT_EQ(Test({"-ff-roundtrip"}), 0);
	EXPECT_EQ(Test({"-ff-newformat"}), 0);
	EXPECT_EQ(Report(), "");
}

TEST_F(FileFormatTool, ANameInUseGetsTheNextFreeNumberWhenAsked)
{
	const std::string original = FileText(Saved("a.kovo", 1));
	ASSERT_EQ(Convert({"-ff-convert", "kovo", "-rename-on-conflict", "a.kovo"}), 0);
	EXPECT_EQ(Converted(), std::vector<std::string> {fFolder.File("a_1.kovo")});
	EXPECT_EQ(FileText(fFolder.File("a.kovo")), original);
	ASSERT_EQ(Convert({"-ff-convert", "kovo", "-rename-on-conflict", "a.kovo"}), 0);
	EXPECT_EQ(Converted(), std::vector<std::string> {fFolder.File("a_2.kovo")});

	// Without the switch the document itself is written again, whole.
	ASSERT_EQ(Convert({"-ff-convert", "kovo", "a.kovo"}), 0);
	EXPECT_EQ(Converted(), std::vector<std::string> {fFolder.File("a.kovo")});
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("a.kovo"))), FileFormatForm::kPackage);
	EXPECT_FALSE(Exists("a_3.kovo"));
}

TEST_F(FileFormatTool, ConvertedDocumentsRenderLikeTheirSources)
{
	const std::string source = Saved("sample.kovoproj", 3);
	const std::string expected = RenderedFrame(source, "source");
	ASSERT_FALSE(expected.empty());
	for (const char* word : {"kovo", "zlto"}) {
		SCOPED_TRACE(word);
		ASSERT_EQ(Convert({"-ff-convert", word, "-rename-on-conflict", source}), 0) << LastError();
		ASSERT_EQ(Converted().size(), 1u);
		EXPECT_EQ(RenderedFrame(Converted()[0], word), expected);
	}
	// The renderer takes no ".json" file: it goes into a package first, as the Test menu's
	// "Convert JSON to Kovo Compressed" does.
	ASSERT_EQ(Convert({"-ff-convert", "json", source}), 0) << LastError();
	ASSERT_EQ(Convert({"-ff-convert", "kovo", "-rename-on-conflict", Converted()[0]}), 0);
	EXPECT_EQ(RenderedFrame(Converted()[0], "json"), expected);
	// And back from the older text form into a package.
	ASSERT_EQ(Convert({"-ff-convert", "kovo", "-rename-on-conflict", "sample.zlto"}), 0);
	EXPECT_EQ(RenderedFrame(Converted()[0], "back"), expected);
}

TEST_F(FileFormatTool, AnUnreadableInputNamesItselfAndWritesNothing)
{
	fFolder.Write("broken.kovoproj", "{");
	EXPECT_EQ(Convert({"-ff-convert", "kovo", "broken.kovoproj"}), 108);
	EXPECT_EQ(LastError(), "Error (108): Unable to load file: broken.kovoproj\n");
	EXPECT_FALSE(Exists("broken.kovo"));
	fFolder.Write("broken.zlto", "not the text format");
	EXPECT_EQ(Convert({"-ff-convert", "kovoproj", "broken.zlto"}), 110);
	EXPECT_EQ(LastError(), "Error (110): Unable to load file: broken.zlto\n");
	EXPECT_TRUE(Converted().empty());
}

// Timings vary; the lines' shape does not.
std::string FileFormatTimingsMasked(const std::string& report)
{
	return std::regex_replace(
	    std::regex_replace(report, std::regex(R"(\d+ ms)"), "# ms"), std::regex(R"(\(\d+ KB\))"),
	    "(# KB)");
}

TEST_F(FileFormatTool, ARoundTripLeavesItsFiveFilesAndTimesEveryStep)
{
	Saved("scene.zlto", 21);
	ASSERT_EQ(Test({"-ff-roundtrip", "scene.zlto"}), 0) << LastError();
	EXPECT_EQ(FileFormatTimingsMasked(Report()),
	    "Load scene.zlto: # ms (# KB)\n"
	    "Save scene.v11.zlto: # ms (# KB)\n"
	    "No compression:\n"
	    "- Save scene.kovoproj: # ms (# KB)\n"
	    "- Load scene.kovoproj: # ms\n"
	    "- Save scene.roundtrip.uncompressed.zlto: # ms (# KB)\n"
	    "Compression:\n"
	    "- Save scene.kovo: # ms (# KB)\n"
	    "- Load scene.kovo: # ms\n"
	    "- Save scene.roundtrip.compressed.zlto: # ms (# KB)\n");
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("scene.kovoproj"))), FileFormatForm::kIndentedJson);
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("scene.kovo"))), FileFormatForm::kPackage);
	// The three text files hold the same document.
	const std::string copy = FileText(fFolder.File("scene.v11.zlto"));
	ASSERT_FALSE(copy.empty());
	EXPECT_EQ(FileFormatFormOf(copy), FileFormatForm::kText);
	for (const char* name :
	    {"scene.roundtrip.uncompressed.zlto", "scene.roundtrip.compressed.zlto"}) {
		const std::string text = FileText(fFolder.File(name));
		EXPECT_EQ(text.size(), copy.size()) << name;
	}
	// The sizes are the files' whole kilobytes.
	const std::string report = Report();
	std::smatch size;
	ASSERT_TRUE(std::regex_search(
	    report, size, std::regex(R"(Save scene\.kovoproj: \d+ ms \((\d+) KB\))")));
	EXPECT_EQ(std::stoll(size[1].str()),
	    int64_t(fs::file_size(fFolder.File("scene.kovoproj")) / 1024));

	// A JSON-based document fails at its first step: the text reader refuses it.
	Saved("plain.kovoproj", 3);
	EXPECT_EQ(Test({"-ff-roundtrip", "plain.kovoproj"}), 110);
	EXPECT_EQ(LastError(), "Error (110): Unable to load file: plain.kovoproj\n");
	EXPECT_EQ(Report(), "");
	EXPECT_FALSE(Exists("plain.v11.zlto"));
}

// The round trip's two documents take ordinary document names: the user's own documents of
// those names stay as they are.
TEST_F(FileFormatTool, ARoundTripNeverReplacesTheUsersDocumentsBesideIt)
{
	Saved("scene.zlto", 21);
	const std::string project = "the user's project";
	const std::string package = "the user's package";
	std::ofstream(fFolder.File("scene.kovoproj"), std::ios::binary) << project;
	std::ofstream(fFolder.File("scene.kovo"), std::ios::binary) << package;
	ASSERT_EQ(Test({"-ff-roundtrip", "scene.zlto"}), 0) << LastError();
	EXPECT_EQ(FileText(fFolder.File("scene.kovoproj")), project);
	EXPECT_EQ(FileText(fFolder.File("scene.kovo")), package);
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("scene_1.kovoproj"))),
	    FileFormatForm::kIndentedJson);
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("scene_1.kovo"))), FileFormatForm::kPackage);
	const std::string report = FileFormatTimingsMasked(Report());
	EXPECT_NE(report.find("- Load scene_1.kovoproj: # ms\n"), std::string::npos) << report;
	EXPECT_NE(report.find("- Load scene_1.kovo: # ms\n"), std::string::npos) << report;
}

TEST_F(FileFormatTool, TheNewFormatTestKeepsTheKindAndRefusesOtherKindsAfterLoading)
{
	Saved("scene.kovoproj", 3);
	ASSERT_EQ(Test({"-ff-newformat", "scene.kovoproj"}), 0) << LastError();
	EXPECT_EQ(FileFormatTimingsMasked(Report()),
	    "Load scene.kovoproj: # ms (# KB)\nSave scene.roundtrip.kovo: # ms (# KB)\n");
	// A project keeps its plain JSON, under the test's name.
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("scene.roundtrip.kovo"))), FileFormatForm::kIndentedJson);

	Saved("packed.kovo", 1);
	ASSERT_EQ(Test({"-fileformat-newformat", "packed.kovo"}), 0) << LastError();
	EXPECT_EQ(FileFormatFormOf(FileText(fFolder.File("packed.roundtrip.kovo"))), FileFormatForm::kPackage);

	Saved("scene.json", 1002);
	EXPECT_EQ(Test({"-ff-newformat", "scene.json"}), -5);
	EXPECT_EQ(FileFormatTimingsMasked(Report()), "Load scene.json: # ms (# KB)\n");
	EXPECT_EQ(LastError(), "Error (-5): Document is not a .json based file: scene.json\n");
}

TEST_F(FileFormatTool, TheMenuCommandsRunTheToolThroughItsMaker)
{
	const std::string source = Saved("scene.kovoproj", 3);
	std::unique_ptr<FileFormatRun> run = MakeFileFormatRun(
	    Arguments({"-ff-convert", "kovo", "-quiet", "-rename-on-conflict", source}));
	ASSERT_EQ(run->Run(), 0);
	EXPECT_EQ(run->ConvertedCount(), 1);
	EXPECT_STREQ(run->LastWrittenPath().Buffer(), fFolder.File("scene.kovo").c_str());

	run = MakeFileFormatRun(Arguments({"-fileformat-newformat", "-quiet", source}));
	ASSERT_EQ(run->Run(), 0);
	EXPECT_EQ(FileFormatTimingsMasked(run->ResultText().Buffer()),
	    "Load scene.kovoproj: # ms (# KB)\nSave scene.roundtrip.kovo: # ms (# KB)");

	run = MakeFileFormatRun(Arguments({"-fileformat-roundtrip", "-quiet", source}));
	EXPECT_EQ(run->Run(), 110);
	EXPECT_STREQ(run->ResultText().Buffer(), "Error (110): Unable to load file: scene.kovoproj");

	// Any other "-fileformat" word runs nothing.
	run = MakeFileFormatRun(Arguments({"-fileformat-other", "missing.kovoproj"}));
	EXPECT_EQ(run->Run(), 0);
}

TEST_F(FileFormatTool, TheInformationModeWritesItsLinesOnlyIntoTheLog)
{
	const std::string log = fFolder.File("info.log");
	for (int32_t run = 1; run <= 2; run++) {
		CommandLineBase base(Arguments({"-info", "-LOG", log}));
		EXPECT_EQ(CommandLineFileFormat::RunInfoMode(base), 0);
	}
	const std::string lines
	    = "Version: 13.5.4\nBuild Number: 20220425\nArchitecture: 64-bit\n";
	EXPECT_EQ(FileText(log), lines + lines);

	CommandLineBase quiet(Arguments({"-i", "-q"}));
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	EXPECT_EQ(CommandLineFileFormat::RunInfoMode(quiet), 121);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_STREQ(quiet.lastError.Buffer(), "Error (121): No input file specified.\n");

	// A log that cannot be written is no success.
	CommandLineBase unwritable(Arguments({"-info", "-quiet", "-log", fFolder.File("none/info.log")}));
	EXPECT_NE(CommandLineFileFormat::RunInfoMode(unwritable), 0);
	EXPECT_NE(std::string(unwritable.lastError.Buffer()).find("none/info.log"), std::string::npos);
}

TEST(FileFormatToolStatus, AnErrorLineMeansAStatusOtherThanZero)
{
	EXPECT_EQ(CommandLineFileFormat::ExitStatus(0), 0);
	EXPECT_EQ(CommandLineFileFormat::ExitStatus(107), 107);
	EXPECT_EQ(CommandLineFileFormat::ExitStatus(121), 121);
	for (int32_t result : {-5, -7, 256, 1 << 16})
		EXPECT_NE(CommandLineFileFormat::ExitStatus(result) & 0xFF, 0) << result;
}

// The tests with an owner window, on the fake window system.
class FileFormatToolWindowed : public WidgetFixture {
protected:
	TempFolder fFolder;
};

// Opens the reading end of a pipe when delivered, on the pump's thread.
class FileFormatOpenReader : public vdp::PumpMessage {
public:
	FileFormatOpenReader(std::string path, std::atomic<int>& reader, std::atomic<bool>& running,
	    std::atomic<bool>& deliveredWhileRunning)
	    : fPath(std::move(path))
	    , fReader(reader)
	    , fRunning(running)
	    , fDeliveredWhileRunning(deliveredWhileRunning)
	{
	}
	void Deliver(vdp::PumpTarget) override
	{
		fDeliveredWhileRunning = fRunning.load() && vdp::MessagePump::Shared().IsPumpThread();
		int expected = -1;
		const int fd = open(fPath.c_str(), O_RDONLY | O_NONBLOCK);
		if (!fReader.compare_exchange_strong(expected, fd))
			close(fd);
	}

private:
	std::string fPath;
	std::atomic<int>& fReader;
	std::atomic<bool>& fRunning;
	std::atomic<bool>& fDeliveredWhileRunning;
};

TEST_F(FileFormatToolWindowed, TestsRunInOrderOnAWorkerWhileThePumpHandlesMessages)
{
	// The second document's error line goes to a log that is a pipe: its writer (the worker)
	// waits until a reader opens it, and only a message handled by the interface thread during
	// the run opens one. Run on the calling thread, nothing would; a watchdog then opens it so
	// that the test fails instead of hanging.
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	const std::string first = fFolder.File("first.kovoproj");
	fFolder.Write("first.kovoproj", SampleSceneJson(*document, first.c_str()));
	const std::string second = fFolder.File("second.json");
	ASSERT_EQ(document->SaveToFile(second.c_str(), 1002, "", false, nullptr, 1040, true), 0);
	const std::string pipe = fFolder.File("log.pipe");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

	std::atomic<int> reader {-1};
	std::atomic<bool> running {false};
	std::atomic<bool> deliveredWhileRunning {false};
	vdp::MessagePump::Shared().Post(
	    this, std::make_unique<FileFormatOpenReader>(pipe, reader, running, deliveredWhileRunning));

	std::mutex lock;
	std::condition_variable ended;
	bool finished = false;
	std::thread watchdog([&] {
		std::unique_lock<std::mutex> hold(lock);
		if (!ended.wait_for(hold, std::chrono::seconds(120), [&] { return finished; })) {
			int expected = -1;
			const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
			if (!reader.compare_exchange_strong(expected, fd))
				close(fd);
		}
	});

	CommandLineFileFormat tool(
	    Arguments({"-fileformat-newformat", "-quiet", "-log", pipe, first, second}));
	tool.ownerWindow = fWindow;
	running = true;
	const int32_t result = tool.RunTests();
	running = false;
	{
		std::lock_guard<std::mutex> hold(lock);
		finished = true;
	}
	ended.notify_all();
	watchdog.join();

	EXPECT_EQ(result, -5);
	EXPECT_TRUE(deliveredWhileRunning.load());
	EXPECT_EQ(FileFormatTimingsMasked(tool.report.Buffer()),
	    "Load first.kovoproj: # ms (# KB)\nSave first.roundtrip.kovo: # ms (# KB)\n"
	    "Load second.json: # ms (# KB)\n");
	ASSERT_GE(reader.load(), 0);
	char said[256] = {};
	const ssize_t got = read(reader.load(), said, sizeof(said) - 1);
	close(reader.load());
	EXPECT_EQ(std::string(said, got > 0 ? size_t(got) : 0),
	    "Error (-5): Document is not a .json based file: second.json\n");
	Pump();
	(void)vdp::MessagePump::Shared().Purge(this);
}

} // namespace
