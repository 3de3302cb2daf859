#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"

class KovoWnd;
class VD_Message;
class VD_StringList;

// The developer commands of the Test and Debug menus: batch conversion between document kinds,
// load/save and round-trip tests of single documents and of folders (with a report in the
// run's temporary folder), and the framework's self-tests. Each command works in two passes:
// without "path" it shows a chooser whose answer comes back to the window as the same command
// (or the single-document tests' reply code) with "path"; with "path" it does the work.
// Interface thread only.

// Message codes of the commands.
enum FileFormatCommand : int32_t {
	kTestRoundTripThisDocument = 3760,
	kTestRoundTrip = 3761,
	kTestRoundTripFolder = 3762,
	kTestRoundTripRecurseFolder = 3763,
	kTestNewFormatThisDocument = 3764,
	kTestNewFormat = 3765,
	kTestNewFormatFolder = 3766,
	kTestNewFormatRecurseFolder = 3767,
	kConvertToKovoCompressed = 3768,
	kConvertToKovoProject = 3769,
	kConvertToKovoLegacy = 3770,
	kConvertToJSON = 3771,
	kConvertJSONToKovoCompressed = 3772,
	kDebugDoTest = 3800,
	kDebugTestCopyFileAsync = 3801,
	kDebugTestSmartAlerts = 3802,
	kDebugTableDemo = 3804,
};

// One run of the command-line file-format tool over an argument list (the mode switch first).
class FileFormatRun {
public:
	virtual ~FileFormatRun();
	// Without windows; 0 on success.
	virtual int32_t Run() = 0;
	// With the tool's progress window; 0 on success.
	virtual int32_t RunInteractive() = 0;
	// After a conversion: how many documents were converted, and the last file written.
	virtual int32_t ConvertedCount() const = 0;
	virtual VD_String LastWrittenPath() const = 0;
	// The success text, or the error text after a failure.
	virtual VD_String ResultText() const = 0;
};
using FileFormatRunMaker = std::unique_ptr<FileFormatRun> (*)(const VD_StringList& arguments);
// The tool the commands build; null takes it away, and every run then fails with a text that
// says the tools are missing.
void SetFileFormatRunMaker(FileFormatRunMaker maker);

void ConvertDocumentsCommand(KovoWnd* window, const VD_Message* message);
void RunDocumentConversion(KovoWnd* window, int32_t code, const VD_StringList& paths);
void TestNewFormatFolder(KovoWnd* window, const VD_Message* message);
void TestNewFormatDocument(KovoWnd* window, const VD_Message* message);
void TestRoundTripFolder(KovoWnd* window, const VD_Message* message);
void TestRoundTripDocument(KovoWnd* window, const VD_Message* message);
void RunDebugCommand(KovoWnd* window, const VD_Message* message);
