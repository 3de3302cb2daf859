#include "commandline/commandlinefileformat.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "developer/fileformatcommands.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_widgets/dialogs/vd_progressdialog.h"

namespace {

// The versions the tool writes: the JSON formats' and the older text format's.
constexpr int32_t kFileFormatJsonVersion = 1040;
constexpr int32_t kFileFormatTextVersion = 56;
// Writing the version lines of the information mode failed.
constexpr int32_t kFileFormatLogUnwritable = 109;

constexpr const char* kFileFormatKovoDocType = "application/x-vnd.vd_kovodoc";
constexpr const char* kFileFormatSiblingDocType = "application/x-vnd.vd_brvxdoc";
constexpr const char* kFileFormatJsonType = "application/json";

VD_String FileFormatLowered(const VD_String& text)
{
	VD_String lowered(text);
	lowered.ToLower();
	return lowered;
}

bool FileFormatIsOneOf(const VD_String& word, std::initializer_list<const char*> words)
{
	for (const char* candidate : words) {
		if (word.Equals(candidate))
			return true;
	}
	return false;
}

// The input's folder, a separator and its name up to the last ".": the start of every output
// name.
VD_String FileFormatStem(const char* path)
{
	const VD_Path input(path);
	VD_String stem(input.ParentFolder());
	if (!stem.EndsWith("/"))
		stem.Append("/");
	const VD_String name = input.FileName();
	const int32_t dot = name.FindLast(".");
	stem.Append(dot >= 0 ? name.Left(dot).Buffer() : name.Buffer());
	return stem;
}

VD_String FileFormatName(const char* path)
{
	return VD_Path(path).FileName();
}

// Whole kilobytes of the file, rounded down.
int32_t FileFormatKilobytes(const char* path)
{
	return int32_t(VD_Path(path).FileSize() / 1024);
}

using FileFormatClock = std::chrono::steady_clock;

int32_t FileFormatMilliseconds(FileFormatClock::time_point start)
{
	const std::chrono::duration<float> elapsed = FileFormatClock::now() - start;
	return int32_t(std::lround(elapsed.count() * 1000.0f));
}

// A new empty document bound to the document controller's source roots.
std::unique_ptr<KovoDoc> FileFormatNewDocument()
{
	std::unique_ptr<KovoDoc> document;
	KovoDocController::Instance()->NewDocument(document);
	return document;
}

// The progress window's dialog; it marks its end so that a window the user closed before the
// task finished is never touched again (the window deletes its dialog as it goes).
class FileFormatProgressDialog : public VD_ProgressDialog {
public:
	FileFormatProgressDialog(VD_Wnd* owner, const char* title, std::shared_ptr<bool> gone)
	    : VD_ProgressDialog(owner, title, "")
	    , fGone(std::move(gone))
	{
	}
	~FileFormatProgressDialog() override { *fGone = true; }

private:
	std::shared_ptr<bool> fGone;
};

// Posted by a finished task so that the interface thread, asleep in its wait for the next
// message, wakes and takes the result; it carries nothing else.
class FileFormatTaskDone : public vdp::PumpMessage {
public:
	void Deliver(vdp::PumpTarget) override { }
};

// The tool behind the Test menu's commands.
class FileFormatToolRun : public FileFormatRun {
public:
	explicit FileFormatToolRun(const VD_StringList& arguments)
	    : fTool(arguments)
	{
	}
	int32_t Run() override
	{
		fTool.ownerWindow = nullptr;
		fResult = fTool.Run();
		return fResult;
	}
	int32_t RunInteractive() override
	{
		VD_App* app = VD_App::Instance();
		fTool.ownerWindow = app != nullptr ? app->MainWindow() : nullptr;
		fResult = fTool.Run();
		return fResult;
	}
	int32_t ConvertedCount() const override { return fTool.convertedPaths.Count(); }
	VD_String LastWrittenPath() const override
	{
		const int32_t count = fTool.convertedPaths.Count();
		return VD_String(count > 0 ? fTool.convertedPaths.StringAt(count - 1) : "");
	}
	VD_String ResultText() const override
	{
		VD_String text(fResult == 0 ? fTool.report : fTool.lastError);
		if (text.EndsWith("\n"))
			text = text.Left(text.Length() - 1);
		return text;
	}

private:
	CommandLineFileFormat fTool;
	int32_t fResult = 0;
};

} // namespace

CommandLineFileFormat::CommandLineFileFormat(const VD_StringList& argumentList)
    : CommandLineBase(argumentList)
{
}

CommandLineFileFormat::~CommandLineFileFormat() = default;

int32_t CommandLineFileFormat::ParseArguments()
{
	const int32_t count = CountArguments();
	for (int32_t i = 0; i < count; i++) {
		const VD_String argument = GetArgument(i);
		const VD_String word = FileFormatLowered(argument);
		// A switch's value is the next argument, empty when the switch comes last.
		const auto value = [&] { return GetArgument(++i); };
		if (FileFormatIsOneOf(word, {"-ff-roundtrip", "-fileformat-roundtrip"})) {
			testType = kTestRoundTrip;
		} else if (FileFormatIsOneOf(word, {"-ff-newformat", "-fileformat-newformat"})) {
			testType = kTestNewFormat;
		} else if (FileFormatIsOneOf(word, {"-ff-convert", "-fileformat-convert"})) {
			convertFormat = FileFormatLowered(value());
		} else if (word.Equals("-rename-on-conflict")) {
			renameOnConflict = true;
		} else if (word.Equals("-nsdocumentrevisionsdebugmode")) {
			(void)value();
		} else if (FileFormatIsOneOf(word, {"-verbose", "-v", "--v", "--verbose"})) {
			verbose = true;
		} else if (FileFormatIsOneOf(word, {"-quiet", "-q", "--quiet"})) {
			quiet = true;
		} else if (FileFormatIsOneOf(word, {"-pause", "--pause"})) {
			pause = true;
		} else if (word.Equals("-log")) {
			logPath = value();
		} else if (FileFormatIsOneOf(
		               word, {"-console", "--console", "-attachconsole", "--attachconsole"})) {
			console = false;
		} else if (FileFormatIsOneOf(word, {"-output", "-o"})) {
			(void)value();
		} else {
			VD_Path path(argument);
			path.MakeAbsolute();
			bool isFolder = false;
			if (!path.Exists(&isFolder) || isFolder)
				return ReportError(
				    kErrorDocumentMissing, "File could not be opened: %s", path.Buffer());
			const VD_String type = path.MimeType();
			if (!type.Equals(kFileFormatKovoDocType) && !type.Equals(kFileFormatSiblingDocType)
			    && !type.Equals(kFileFormatJsonType))
				return ReportError(kErrorInvalidType,
				    "Unable to load document (invalid type): %s", path.Buffer());
			inputPaths.Append(path.Buffer());
		}
	}
	return 0;
}

int32_t CommandLineFileFormat::Run()
{
	const VD_String mode = FileFormatLowered(GetArgument(0));
	if (FileFormatIsOneOf(mode,
	        {"-ff-roundtrip", "-fileformat-roundtrip", "-ff-newformat", "-fileformat-newformat"}))
		return RunTests();
	if (FileFormatIsOneOf(mode, {"-ff-convert", "-fileformat-convert"}))
		return RunConversion();
	return 0;
}

int32_t CommandLineFileFormat::RunConversion()
{
	const int32_t parsed = ParseArguments();
	if (parsed != 0)
		return parsed;
	for (int32_t i = 0; i < inputPaths.Count(); i++) {
		const char* path = inputPaths.StringAt(i);
		int32_t result = 0;
		if (convertFormat.Equals(DocumentKindExtension(3, false)))
			result = ConvertToKind(path, 3);
		else if (convertFormat.Equals(DocumentKindExtension(1, false)))
			result = ConvertToKind(path, 1);
		else if (convertFormat.Equals(DocumentKindExtension(1000, false)))
			result = ConvertToKind(path, 1002);
		else
			result = ConvertToLegacy(path);
		if (result != 0)
			return result;
	}
	return 0;
}

int32_t CommandLineFileFormat::ConvertToKind(const char* path, int32_t kind)
{
	VD_Path output(VD_String(FileFormatStem(path), DocumentKindExtension(kind, true)));
	if (renameOnConflict)
		output = output.MakeUnique("_");
	std::unique_ptr<KovoDoc> document = FileFormatNewDocument();
	int32_t milliseconds = 0;
	int32_t status = ExtensionIsLegacyFormat(path)
	    ? TimedLoadLegacy(path, *document, milliseconds)
	    : TimedLoad(path, *document, milliseconds);
	if (status != 0)
		return ReportError(status, "Unable to load file: %s", FileFormatName(path).Buffer());
	status = TimedSave(output.Buffer(), *document, kind, milliseconds);
	if (status != 0)
		return ReportError(status, "Unable to save file: %s", FileFormatName(path).Buffer());
	convertedPaths.Append(output.Buffer());
	return 0;
}

int32_t CommandLineFileFormat::ConvertToLegacy(const char* path)
{
	VD_Path output(VD_String(FileFormatStem(path), DocumentKindExtension(21, true)));
	if (renameOnConflict)
		output = output.MakeUnique("_");
	std::unique_ptr<KovoDoc> document = FileFormatNewDocument();
	int32_t milliseconds = 0;
	int32_t status = TimedLoad(path, *document, milliseconds);
	if (status != 0)
		return ReportError(status, "Unable to load file: %s", FileFormatName(path).Buffer());
	status = TimedSaveLegacy(output.Buffer(), *document, milliseconds);
	if (status != 0)
		return ReportError(status, "Unable to save file: %s", FileFormatName(path).Buffer());
	convertedPaths.Append(output.Buffer());
	return 0;
}

int32_t CommandLineFileFormat::RunTests()
{
	const int32_t parsed = ParseArguments();
	if (parsed != 0)
		return parsed;
	// Made here, so that no worker is the first to ask for it.
	(void)KovoDocController::Instance();
	// The progress window needs the interface thread, whose pump it turns.
	const bool withWindow
	    = ownerWindow != nullptr && vdp::MessagePump::Shared().IsPumpThread();
	for (int32_t i = 0; i < inputPaths.Count(); i++) {
		const char* path = inputPaths.StringAt(i);
		const int32_t result
		    = withWindow ? _RunTestWithWindow(testType, path) : _RunTest(testType, path);
		if (result != 0)
			return result;
	}
	return 0;
}

int32_t CommandLineFileFormat::_RunTest(TestType type, const char* path)
{
	switch (type) {
	case kTestRoundTrip:
		return TestRoundTrip(path);
	case kTestNewFormat:
		return TestNewFormat(path);
	case kTestNone:
		break;
	}
	return 0;
}

int32_t CommandLineFileFormat::_RunTestWithWindow(TestType type, const char* path)
{
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	auto gone = std::make_shared<bool>(false);
	// Owned by its window from Open on.
	auto* dialog = new FileFormatProgressDialog(
	    ownerWindow, Localize("/Windows/Main/TestingDocuments=Testing document(s)"), gone);
	dialog->SetMessageWithFile(Localize("/Windows/Main/Testing=Testing: "), path);
	dialog->Open();

	std::promise<int32_t> promise;
	std::future<int32_t> result = promise.get_future();
	const std::string copy(path);
	std::thread worker([this, type, copy, &promise, &pump] {
		try {
			promise.set_value(_RunTest(type, copy.c_str()));
		} catch (...) {
			promise.set_exception(std::current_exception());
		}
		// After the result is set, so that the woken thread finds it.
		pump.Post(this, std::make_unique<FileFormatTaskDone>());
	});

	while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
		VD_Wnd* window = *gone ? nullptr : dialog->DialogWindow();
		if (window != nullptr && !window->modalDone && !vdp::QuitPending()) {
			// Handles one message, or sleeps until the next one arrives.
			(void)dialog->PumpOneMessage();
		} else if (!vdp::QuitPending()) {
			(void)pump.PumpOne(true);
		} else {
			// A quit is left for the loops around this one; a worker's send is still answered.
			(void)pump.DeliverQueued();
			(void)result.wait_for(std::chrono::milliseconds(1));
		}
	}
	worker.join();
	(void)pump.Purge(this);
	if (!*gone)
		dialog->EndModal();
	return result.get();
}

void CommandLineFileFormat::_ReportTimed(
    const char* prefix, const char* verb, const char* path, int32_t milliseconds, bool withSize)
{
	const VD_String name = FileFormatName(path);
	if (withSize)
		report.Append(VD_String("%s%s %s: %d ms (%d KB)\n", prefix, verb, name.Buffer(),
		    milliseconds, FileFormatKilobytes(path)));
	else
		report.Append(VD_String("%s%s %s: %d ms\n", prefix, verb, name.Buffer(), milliseconds));
}

int32_t CommandLineFileFormat::TestNewFormat(const char* path)
{
	const VD_String output(FileFormatStem(path), ".roundtrip.kovo");
	std::unique_ptr<KovoDoc> document = FileFormatNewDocument();
	int32_t milliseconds = 0;
	int32_t status = TimedLoad(path, *document, milliseconds);
	if (status != 0)
		return ReportError(status, "Unable to load file: %s", FileFormatName(path).Buffer());
	_ReportTimed("", "Load", path, milliseconds, true);
	const int32_t kind = DocumentKindForPath(path);
	if (kind != 1 && kind != 3 && kind != 10 && kind != 12)
		return ReportError(kErrorNotJsonBased, "Document is not a .json based file: %s",
		    FileFormatName(path).Buffer());
	status = TimedSave(output.Buffer(), *document, kind, milliseconds);
	if (status != 0)
		return ReportError(
		    status, "Unable to save file: %s", FileFormatName(output.Buffer()).Buffer());
	_ReportTimed("", "Save", output.Buffer(), milliseconds, true);
	return 0;
}

int32_t CommandLineFileFormat::TestRoundTrip(const char* path)
{
	const VD_String stem = FileFormatStem(path);
	const VD_String textCopy(stem, VD_String(".v11", DocumentKindExtension(20, true)));
	// The two documents take the names a user's own documents have: an existing one is never
	// replaced, the test writes beside it under the next free name.
	const VD_Path plainJson
	    = VD_Path(VD_String(stem, DocumentKindExtension(3, true))).MakeUnique("_");
	const VD_String textFromPlain(
	    stem, VD_String(".roundtrip.uncompressed", DocumentKindExtension(20, true)));
	const VD_Path package = VD_Path(VD_String(stem, DocumentKindExtension(1, true))).MakeUnique("_");
	const VD_String textFromPackage(
	    stem, VD_String(".roundtrip.compressed", DocumentKindExtension(20, true)));
	const auto failed = [&](int32_t status, const char* message, const char* file) {
		return ReportError(status, message, FileFormatName(file).Buffer());
	};

	int32_t milliseconds = 0;
	std::unique_ptr<KovoDoc> first = FileFormatNewDocument();
	int32_t status = TimedLoadLegacy(path, *first, milliseconds);
	if (status != 0)
		return failed(status, "Unable to load file: %s", path);
	_ReportTimed("", "Load", path, milliseconds, true);
	status = TimedSaveLegacy(textCopy.Buffer(), *first, milliseconds);
	if (status != 0)
		return failed(status, "Unable to save v11 file: %s", textCopy.Buffer());
	_ReportTimed("", "Save", textCopy.Buffer(), milliseconds, true);

	report.Append("No compression:\n");
	status = TimedSave(plainJson.Buffer(), *first, 3, milliseconds);
	if (status != 0)
		return failed(status, "Unable to save file: %s", plainJson.Buffer());
	_ReportTimed("- ", "Save", plainJson.Buffer(), milliseconds, true);
	std::unique_ptr<KovoDoc> second = FileFormatNewDocument();
	status = TimedLoad(plainJson.Buffer(), *second, milliseconds);
	if (status != 0)
		return failed(status, "Unable to load file: %s", plainJson.Buffer());
	_ReportTimed("- ", "Load", plainJson.Buffer(), milliseconds, false);
	status = TimedSaveLegacy(textFromPlain.Buffer(), *second, milliseconds);
	if (status != 0)
		return failed(status, "Unable to save file: %s", textFromPlain.Buffer());
	_ReportTimed("- ", "Save", textFromPlain.Buffer(), milliseconds, true);
	second.reset();

	report.Append("Compression:\n");
	status = TimedSave(package.Buffer(), *first, 1, milliseconds);
	if (status != 0)
		return failed(status, "Unable to save file: %s", package.Buffer());
	_ReportTimed("- ", "Save", package.Buffer(), milliseconds, true);
	std::unique_ptr<KovoDoc> third = FileFormatNewDocument();
	status = TimedLoad(package.Buffer(), *third, milliseconds);
	if (status != 0)
		return failed(status, "Unable to load file: %s", package.Buffer());
	_ReportTimed("- ", "Load", package.Buffer(), milliseconds, false);
	status = TimedSaveLegacy(textFromPackage.Buffer(), *third, milliseconds);
	if (status != 0)
		return failed(status, "Unable to save file: %s", textFromPackage.Buffer());
	_ReportTimed("- ", "Save", textFromPackage.Buffer(), milliseconds, true);
	return 0;
}

int32_t CommandLineFileFormat::TimedSave(
    const char* path, KovoDoc& document, int32_t kind, int32_t& milliseconds)
{
	const VD_String credit = CreditText();
	const bool pretty = kind == 3 || kind == 12 || kind == 1002;
	const FileFormatClock::time_point start = FileFormatClock::now();
	// Written beside the target and renamed over it: a failed save leaves the old file whole.
	const int32_t status = document.SaveToFile(
	    path, kind, credit.Buffer(), false, nullptr, kFileFormatJsonVersion, pretty);
	milliseconds = FileFormatMilliseconds(start);
	return status;
}

int32_t CommandLineFileFormat::TimedSaveLegacy(
    const char* path, KovoDoc& document, int32_t& milliseconds)
{
	const VD_String credit = CreditText();
	const FileFormatClock::time_point start = FileFormatClock::now();
	const int32_t status = document.SaveToFile(
	    path, 21, credit.Buffer(), false, nullptr, kFileFormatTextVersion, false);
	milliseconds = FileFormatMilliseconds(start);
	return status;
}

int32_t CommandLineFileFormat::TimedLoad(const char* path, KovoDoc& document, int32_t& milliseconds)
{
	const FileFormatClock::time_point start = FileFormatClock::now();
	VD_Error* error = nullptr;
	// Media that moved with the document are found beside it; nobody is asked.
	MissingFileSearch search(path, false);
	bool loaded = false;
	{
		MissingFileSearchScope scope(document, search);
		loaded = document.LoadFromFile(path, true, false, &error);
	}
	DeleteOwnedError(error);
	milliseconds = FileFormatMilliseconds(start);
	if (loaded && !document.LoadFailed())
		return 0;
	// A file that opens but does not read as a document is damaged; one that does not open is
	// missing.
	FILE* file = OpenFileUtf8(path, "rb");
	if (file == nullptr)
		return kErrorDocumentMissing;
	std::fclose(file);
	return kErrorInvalidType;
}

int32_t CommandLineFileFormat::TimedLoadLegacy(
    const char* path, KovoDoc& document, int32_t& milliseconds)
{
	const FileFormatClock::time_point start = FileFormatClock::now();
	VD_FileStream stream;
	if (stream.Open(path, "rb") != 0) {
		milliseconds = FileFormatMilliseconds(start);
		return kErrorDocumentMissing;
	}
	stream.SetVersion(kFileFormatTextVersion);
	MissingFileSearch search(path, false);
	{
		MissingFileSearchScope scope(document, search);
		document.ReadText(stream, true);
	}
	(void)stream.Close();
	milliseconds = FileFormatMilliseconds(start);
	return document.LoadFailed() ? kErrorTextRead : 0;
}

int32_t CommandLineFileFormat::ParseInfoArguments(CommandLineBase& base)
{
	const int32_t count = base.CountArguments();
	for (int32_t i = 0; i < count; i++) {
		const VD_String word = FileFormatLowered(base.GetArgument(i));
		if (FileFormatIsOneOf(word, {"-v", "-verbose"}))
			base.verbose = true;
		else if (FileFormatIsOneOf(word, {"-q", "-quiet"}))
			base.quiet = true;
		else if (word.Equals("-log"))
			base.logPath = base.GetArgument(++i);
	}
	return 0;
}

int32_t CommandLineFileFormat::RunInfoMode(CommandLineBase& base)
{
	(void)ParseInfoArguments(base);
	if (base.logPath.IsEmpty())
		return base.ReportError(kErrorNoLog, "No input file specified.", "");
	base.Print("Version: 13.5.4\n");
	base.Print("Build Number: 20220425\n");
	base.Print("Architecture: 64-bit\n");
	// Lines that never reached the file are no success.
	if (base.logFile == nullptr || std::ferror(base.logFile) != 0) {
		const VD_String path(base.logPath);
		base.CloseLog();
		// The error line cannot go to that file either.
		base.logPath = VD_String();
		return base.ReportError(
		    kFileFormatLogUnwritable, "The log file cannot be written: %s", path.Buffer());
	}
	return 0;
}

int32_t CommandLineFileFormat::ExitStatus(int32_t result)
{
	if (result == 0)
		return 0;
	return result > 0 && result < 256 ? result : 1;
}

std::unique_ptr<FileFormatRun> MakeFileFormatRun(const VD_StringList& arguments)
{
	return std::make_unique<FileFormatToolRun>(arguments);
}
