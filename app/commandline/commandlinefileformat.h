#pragma once

#include <cstdint>
#include <memory>

#include "commandline/commandlinebase.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_string.h"

class FileFormatRun;
class KovoDoc;
class VD_StringList;
class VD_Wnd;

// The file-format tool: converts documents between the stored formats ("-ff-convert", each
// output written beside its input) and tests them by loading and saving through the formats
// ("-ff-roundtrip", "-ff-newformat"), collecting the time and size of every load and save in
// the report. Driven from the command line, the main window's Test menu and the content
// library's conversion. Its base also serves the version-information mode.
class CommandLineFileFormat : public CommandLineBase {
public:
	enum TestType : int32_t { kTestNone = 0, kTestRoundTrip = 1, kTestNewFormat = 2 };

	// Error numbers of the tool.
	static constexpr int32_t kErrorDocumentMissing = 107;
	static constexpr int32_t kErrorInvalidType = 108;
	static constexpr int32_t kErrorTextRead = 110;
	static constexpr int32_t kErrorNoLog = 121;
	static constexpr int32_t kErrorNotJsonBased = -5;

	// The arguments start with the mode switch itself.
	explicit CommandLineFileFormat(const VD_StringList& argumentList);
	~CommandLineFileFormat();

	// Fills the selection, the format word and the inputs; 0, or 107 or 108 for a bad input.
	[[nodiscard]] int32_t ParseArguments();
	// What the program's start runs for the first argument: the tests for the round-trip and
	// new-format switches, the conversion for "-ff-convert", nothing for any other
	// "-fileformat" word. 0 or the run's error.
	[[nodiscard]] int32_t Run();
	// Converts every input to the format word's kind; 0 or the first error.
	[[nodiscard]] int32_t RunConversion();
	// Runs the selected test on every input, with an owner window on a worker thread while the
	// window's messages go on being handled; 0 or the first error.
	[[nodiscard]] int32_t RunTests();
	[[nodiscard]] int32_t TestRoundTrip(const char* path);
	[[nodiscard]] int32_t TestNewFormat(const char* path);
	[[nodiscard]] int32_t ConvertToKind(const char* path, int32_t kind);
	[[nodiscard]] int32_t ConvertToLegacy(const char* path);

	// Timed document operations: 0 or the failure's status, the elapsed milliseconds in
	// milliseconds.
	[[nodiscard]] int32_t TimedSave(
	    const char* path, KovoDoc& document, int32_t kind, int32_t& milliseconds);
	[[nodiscard]] int32_t TimedSaveLegacy(
	    const char* path, KovoDoc& document, int32_t& milliseconds);
	// 107 when the file cannot be opened, 108 when it does not read as a document.
	[[nodiscard]] int32_t TimedLoad(const char* path, KovoDoc& document, int32_t& milliseconds);
	// 107 when the file cannot be opened, 110 when the text reader fails.
	[[nodiscard]] int32_t TimedLoadLegacy(
	    const char* path, KovoDoc& document, int32_t& milliseconds);

	// The version-information mode on a plain base: "-log" names the file the three version
	// lines are appended to; without it the run ends with error 121.
	static int32_t ParseInfoArguments(CommandLineBase& base);
	[[nodiscard]] static int32_t RunInfoMode(CommandLineBase& base);
	// The process's exit status for a run's result: 0 for success, else a status that is not 0.
	static int32_t ExitStatus(int32_t result);

	TestType testType = kTestNone;
	VD_PathList inputPaths;
	VD_PathList convertedPaths;
	// Not owned; the tests' progress window is shown over it when set.
	VD_Wnd* ownerWindow = nullptr;
	VD_String report;
	VD_String convertFormat;
	bool renameOnConflict = false;

private:
	// One test on the calling thread.
	int32_t _RunTest(TestType type, const char* path);
	// One test on a worker under a progress window over ownerWindow.
	int32_t _RunTestWithWindow(TestType type, const char* path);
	// Appends "<prefix><name>: <ms> ms (<size> KB)\n" to the report.
	void _ReportTimed(const char* prefix, const char* verb, const char* path, int32_t milliseconds,
	    bool withSize);
};

// The tool as the main window's Test menu runs it (the maker given to SetFileFormatRunMaker).
std::unique_ptr<FileFormatRun> MakeFileFormatRun(const VD_StringList& arguments);
