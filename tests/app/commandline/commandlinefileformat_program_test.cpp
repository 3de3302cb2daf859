// The file-format tool and the information mode as the program runs them: the mode from the
// first argument, the error lines and the exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"

namespace {

class FileFormatProgram : public ::testing::Test {
protected:
	FileFormatProgram()
	{
		fFolder.Folder("config");
		fFolder.Folder("data");
		fFolder.Folder("runtime");
	}

	// Runs the program in the test's folder with its own settings folders; prefix goes before
	// it in the shell (limits). The exit status, -1 when it did not end by itself.
	int Run(const std::vector<std::string>& words, const std::string& prefix = "")
	{
		std::string command = "cd " + ShellQuoted(fFolder.Path()) + " && " + prefix
		    + " env HOME=" + ShellQuoted(fFolder.Path())
		    + " XDG_CONFIG_HOME=" + ShellQuoted(fFolder.File("config"))
		    + " XDG_DATA_HOME=" + ShellQuoted(fFolder.File("data"))
		    + " XDG_RUNTIME_DIR=" + ShellQuoted(fFolder.File("runtime")) + " "
		    + ShellQuoted(KOVO_PROGRAM);
		for (const std::string& word : words)
			command += " " + ShellQuoted(word);
		command += " </dev/null >" + ShellQuoted(fFolder.File("stdout.txt")) + " 2>"
		    + ShellQuoted(fFolder.File("stderr.txt"));
		const int status = std::system(("(" + command + ")").c_str());
		fOut = FileText(fFolder.File("stdout.txt"));
		fErr = FileText(fFolder.File("stderr.txt"));
		return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
	// The error lines of standard error: libraries may add lines of their own.
	std::string ErrorLines() const
	{
		std::string lines;
		std::istringstream in(fErr);
		for (std::string line; std::getline(in, line);) {
			if (line.starts_with("Error ("))
				lines += line + "\n";
		}
		return lines;
	}
	std::string Sample(const std::string& name)
	{
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		document->SetDimensions(96, 54);
		const std::string path = fFolder.File(name);
		return fFolder.Write(name, SampleSceneJson(*document, path.c_str()));
	}

	TempFolder fFolder;
	std::string fOut;
	std::string fErr;
};

TEST_F(FileFormatProgram, TheInformationModeNeedsALogAndAppendsItsLinesToIt)
{
	EXPECT_EQ(Run({"-info"}), 121);
	EXPECT_EQ(ErrorLines(), "Error (121): No input file specified.\n");
	EXPECT_EQ(fOut.find("Version"), std::string::npos) << fOut;
	EXPECT_EQ(Run({"-I", "-quiet"}), 121);
	EXPECT_EQ(ErrorLines(), "");

	const std::string lines = "Version: 13.5.4\nBuild Number: 20220425\nArchitecture: 64-bit\n";
	EXPECT_EQ(Run({"-info", "-log", "info.log"}), 0) << fErr;
	EXPECT_EQ(Run({"-i", "-log", "info.log"}), 0) << fErr;
	EXPECT_EQ(FileText(fFolder.File("info.log")), lines + lines);
	EXPECT_EQ(fOut, "");

	// A log that cannot be written is told, and the run fails.
	EXPECT_NE(Run({"-info", "-log", "missing/info.log"}), 0);
	EXPECT_NE(ErrorLines().find("missing/info.log"), std::string::npos) << fErr;
}

TEST_F(FileFormatProgram, ConversionsEndWithTheStatusOfTheirFirstError)
{
	Sample("sample.kovoproj");
	EXPECT_EQ(Run({"-ff-convert", "kovo", "sample.kovoproj"}), 0) << fErr;
	EXPECT_EQ(ErrorLines(), "");
	EXPECT_TRUE(std::filesystem::exists(fFolder.File("sample.kovo")));

	EXPECT_EQ(Run({"-FF-Convert", "kovo", "sample.kovoproj", "missing.kovoproj"}), 107);
	EXPECT_EQ(ErrorLines(),
	    "Error (107): File could not be opened: " + fFolder.File("missing.kovoproj") + "\n");

	// A negative status still ends the process with a failure.
	Run({"-ff-convert", "json", "sample.kovoproj"});
	EXPECT_NE(Run({"-ff-newformat", "sample.json"}), 0);
	EXPECT_EQ(ErrorLines(), "Error (-5): Document is not a .json based file: sample.json\n");

	// Any other "-fileformat" word runs nothing and succeeds.
	EXPECT_EQ(Run({"-fileformat-nothing", "missing.kovoproj"}), 0);
	EXPECT_EQ(ErrorLines(), "");
}

TEST_F(FileFormatProgram, AFailedSaveLeavesTheOldFileWhole)
{
	// Files may grow to 1 KB only: writing the document again in place fails, and the file
	// it would have replaced keeps every byte, with no temporary file left beside it.
	const std::string path = Sample("sample.kovoproj");
	const std::string before = FileText(path);
	ASSERT_GT(before.size(), 4096u);
	EXPECT_NE(Run({"-ff-convert", "kovoproj", "sample.kovoproj"}, "trap '' XFSZ; ulimit -f 1;"),
	    0);
	EXPECT_NE(ErrorLines().find("Unable to save file: sample.kovoproj"), std::string::npos)
	    << fErr;
	EXPECT_EQ(FileText(path), before);
	std::vector<std::string> left;
	for (const auto& entry : std::filesystem::directory_iterator(fFolder.Path())) {
		const std::string name = entry.path().filename().string();
		if (name.find("sample") != std::string::npos)
			left.push_back(name);
	}
	EXPECT_EQ(left, std::vector<std::string> {"sample.kovoproj"});
}

} // namespace
