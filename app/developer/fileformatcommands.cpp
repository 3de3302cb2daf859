#include "developer/fileformatcommands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "mainwindow/kovownd.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_fileop_test.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

std::atomic<FileFormatRunMaker> sMaker {nullptr};

// What a run gives when the program holds no file-format tool.
class MissingToolRun : public FileFormatRun {
public:
	int32_t Run() override { return 1; }
	int32_t RunInteractive() override { return 1; }
	int32_t ConvertedCount() const override { return 0; }
	VD_String LastWrittenPath() const override { return VD_String(); }
	VD_String ResultText() const override
	{
		return VD_String(Localize(
		    "/Windows/Main/FileFormatToolsMissing=The file-format tools are not available in "
		    "this version."));
	}
};

std::unique_ptr<FileFormatRun> MakeRun(const VD_StringList& arguments)
{
	const FileFormatRunMaker maker = sMaker.load();
	std::unique_ptr<FileFormatRun> run = maker != nullptr ? maker(arguments) : nullptr;
	if (run == nullptr)
		run = std::make_unique<MissingToolRun>();
	return run;
}

VD_StringList ArgumentList(std::initializer_list<const char*> arguments)
{
	VD_StringList list;
	for (const char* argument : arguments)
		list.Append(argument);
	return list;
}

// The document kinds' patterns joined with ";".
std::string Patterns(std::initializer_list<int32_t> kinds)
{
	std::string patterns;
	for (const int32_t kind : kinds) {
		if (!patterns.empty())
			patterns += ';';
		patterns += DocumentKindPattern(kind).Buffer();
	}
	return patterns;
}

struct Conversion {
	int32_t code;
	const char* title;
	const char* filter;
	std::initializer_list<int32_t> kinds;
	const char* target;
	const char* done;
};

const Conversion* ConversionFor(int32_t code)
{
	static const Conversion kConversions[] = {
	    {kConvertToKovoCompressed, "Convert Legacy files", "Document Files", {20, 7, 33, 43}, "kovo",
	        "%d file(s) converted to Kovo Compressed format."},
	    {kConvertToKovoProject, "Convert Legacy files", "Document Files", {20, 7, 33, 43},
	        "kovoproj", "%d file(s) converted to Kovo Project format."},
	    {kConvertToKovoLegacy, "Convert Kovo file(s)", "Document Files", {1, 3}, "zlto",
	        "%d file(s) converted to Kovo (Legacy) format."},
	    {kConvertToJSON, "Convert to JSON", "Document Files", {1, 3}, "json",
	        "%d file(s) converted to JSON."},
	    {kConvertJSONToKovoCompressed, "Convert JSON to Kovo Compressed", "JSON Files", {1000},
	        "kovo", "%d file(s) converted to Kovo Compressed format."},
	};
	for (const Conversion& conversion : kConversions) {
		if (conversion.code == code)
			return &conversion;
	}
	return nullptr;
}

// An alert with the single default button.
void ShowMessage(KovoWnd* window, const char* text)
{
	VD_AlertInfo info;
	info.fMessage = text;
	(void)VD_DoAlert(window, info);
}

bool EndsWith(const std::string& text, const char* suffix)
{
	const size_t length = std::strlen(suffix);
	return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

struct FolderTest {
	const char* title;
	const char* extension;
	std::initializer_list<const char*> skipped;
	const char* mode;
};

// The files of the folder (and of its subfolders when asked) to test, in the order the file
// system lists them, a subfolder's files where the subfolder is met. Hidden names and links
// to folders are never entered, so a link cannot make the walk endless.
void FindTestFiles(const std::string& folder, const FolderTest& test, bool recurse,
    std::vector<std::string>& files)
{
	DIR* directory = opendir(folder.c_str());
	if (directory == nullptr)
		return;
	while (const dirent* entry = readdir(directory)) {
		const std::string name = entry->d_name;
		if (name.empty() || name[0] == '.')
			continue;
		const std::string path = folder + "/" + name;
		struct stat info {};
		if (lstat(path.c_str(), &info) != 0)
			continue;
		if (S_ISDIR(info.st_mode)) {
			if (recurse)
				FindTestFiles(path, test, recurse, files);
			continue;
		}
		if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)))
			continue;
		if (!EndsWith(name, test.extension))
			continue;
		bool skip = false;
		for (const char* suffix : test.skipped)
			skip = skip || EndsWith(name, suffix);
		if (!skip)
			files.push_back(path);
	}
	closedir(directory);
}

// The local date and time as the C library's time-to-text conversion writes it.
std::string ReportDate()
{
	const std::time_t now = std::time(nullptr);
	std::tm local {};
	char text[64] = "";
	if (localtime_r(&now, &local) == nullptr
	    || std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &local) == 0)
		return std::string();
	std::string date = text;
	while (!date.empty() && (date.back() == ' ' || date.back() == '\n'))
		date.pop_back();
	while (!date.empty() && date.front() == ' ')
		date.erase(date.begin());
	return date;
}

void RunFolderTest(KovoWnd* window, const VD_Message* message, const FolderTest& test,
    bool recurse)
{
	VD_String folder;
	if (message == nullptr || !message->FindString("path", folder)) {
		(void)SelectFolder(window, test.title, window, message != nullptr ? message->fWhat : 0);
		return;
	}
	const VD_Path stem = MakeTempFilePath();
	const VD_Path reportPath(stem.IsEmpty() ? "" : VD_String(stem, ".ff_report.txt").Buffer());
	VD_FileStream report;
	// A report that cannot be written does not stop the test.
	const bool writing = !reportPath.IsEmpty() && report.Open(reportPath.Buffer(), "w+") == 0;

	std::vector<std::string> files;
	std::string root = folder.Buffer();
	while (root.size() > 1 && root.back() == '/')
		root.pop_back();
	FindTestFiles(root, test, recurse, files);
	if (files.empty()) {
		ShowMessage(window, Localize("/Windows/Main/NoFilesFoundToTest=No files found to test."));
		return;
	}

	const auto start = std::chrono::steady_clock::now();
	report.WriteText("Report date: ");
	report.WriteText(ReportDate().c_str());
	report.WriteNewline();
	report.WriteNewline();
	int32_t failures = 0;
	for (const std::string& file : files) {
		std::unique_ptr<FileFormatRun> run
		    = MakeRun(ArgumentList({test.mode, "-quiet", file.c_str()}));
		const bool failed = run->RunInteractive() != 0;
		if (recurse) {
			report.WriteText(file.c_str());
			report.WriteNewline();
		}
		report.WriteText(run->ResultText().Buffer());
		report.WriteNewline();
		if (failed)
			failures++;
	}
	report.WriteText(VD_String("%d files tested. %d errors.", int32_t(files.size()), failures)
	                     .Buffer());
	report.WriteNewline();
	const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
	report.WriteText("Elapsed Time: ");
	report.WriteFloat(float(elapsed.count()));
	report.WriteText(" seconds.");
	report.WriteNewline();
	if (writing && report.Close())
		OpenWithShell(reportPath.Buffer());
}

void RunDocumentTest(KovoWnd* window, const VD_Message* message, const char* mode,
    std::initializer_list<int32_t> kinds, int32_t replyCode)
{
	VD_String path;
	if (message == nullptr || !message->FindString("path", path)) {
		(void)OpenFile(window, "Open Document", window, replyCode, "Document Files",
		    Patterns(kinds).c_str(), nullptr, false);
		return;
	}
	std::unique_ptr<FileFormatRun> run = MakeRun(ArgumentList({mode, "-quiet", path.Buffer()}));
	(void)run->RunInteractive();
	ShowMessage(window, run->ResultText().Buffer());
}

const FolderTest kNewFormatTest = {"Choose folder for testing loading/saving new format", ".kovo",
    {".compressed.zelto", ".uncompressed.zelto", ".roundtrip.zelto"}, "-fileformat-newformat"};
const FolderTest kRoundTripTest = {"Choose folder for test files", ".zlto",
    {".v11.zlto", ".roundtrip.zlto", ".roundtrip.compressed.zlto", ".roundtrip.uncompressed.zlto"},
    "-fileformat-roundtrip"};

} // namespace

FileFormatRun::~FileFormatRun() = default;

void SetFileFormatRunMaker(FileFormatRunMaker maker)
{
	sMaker.store(maker);
}

void ConvertDocumentsCommand(KovoWnd* window, const VD_Message* message)
{
	if (message == nullptr)
		return;
	const Conversion* conversion = ConversionFor(message->fWhat);
	if (conversion == nullptr)
		return;
	VD_StringList paths;
	VD_String single;
	VD_Message* several = nullptr;
	if (message->FindMessage("path", several) && several != nullptr) {
		for (int32_t i = 0; i < several->CountKeys(); i++)
			paths.Append(several->GetKeyName(i));
	} else if (message->FindString("path", single)) {
		paths.Append(single.Buffer());
	} else {
		(void)OpenFile(window, conversion->title, window, conversion->code, conversion->filter,
		    Patterns(conversion->kinds).c_str(), nullptr, true);
		return;
	}
	RunDocumentConversion(window, conversion->code, paths);
}

void RunDocumentConversion(KovoWnd* window, int32_t code, const VD_StringList& paths)
{
	const Conversion* conversion = ConversionFor(code);
	if (conversion == nullptr)
		return;
	VD_StringList arguments
	    = ArgumentList({"-ff-convert", conversion->target, "-quiet", "-rename-on-conflict"});
	arguments.AppendList(paths);
	std::unique_ptr<FileFormatRun> run = MakeRun(arguments);
	if (run->Run() != 0) {
		ShowMessage(window, run->ResultText().Buffer());
		return;
	}
	const int32_t converted = run->ConvertedCount();
	if (code == kConvertToJSON) {
		if (converted == 1) {
			OpenWithShell(run->LastWrittenPath().Buffer());
			return;
		}
		if (converted == 0)
			return;
	}
	ShowMessage(window, VD_String(conversion->done, converted).Buffer());
}

void TestNewFormatFolder(KovoWnd* window, const VD_Message* message)
{
	const bool recurse = message != nullptr && message->fWhat == kTestNewFormatRecurseFolder;
	RunFolderTest(window, message, kNewFormatTest, recurse);
}

void TestRoundTripFolder(KovoWnd* window, const VD_Message* message)
{
	const bool recurse = message != nullptr && message->fWhat == kTestRoundTripRecurseFolder;
	RunFolderTest(window, message, kRoundTripTest, recurse);
}

void TestNewFormatDocument(KovoWnd* window, const VD_Message* message)
{
	RunDocumentTest(window, message, "-fileformat-newformat", {1, 3}, kTestNewFormat);
}

void TestRoundTripDocument(KovoWnd* window, const VD_Message* message)
{
	RunDocumentTest(window, message, "-fileformat-roundtrip", {20, 33, 43, 7}, kTestRoundTrip);
}

void RunDebugCommand(KovoWnd* window, const VD_Message* message)
{
	if (message == nullptr)
		return;
	switch (message->fWhat) {
	case kDebugTestCopyFileAsync:
		// The test deletes itself when it is done or cancelled; it registers for its reports
		// itself.
		(new VD_FileOp_Test(VD_App::Instance()))->Start();
		break;
	case kDebugTestSmartAlerts:
		RunAlertSelfTest(window);
		break;
	default:
		break;
	}
}
