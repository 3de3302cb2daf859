// The developer switches as a fresh process sees them: each case runs in a process of its own,
// since every switch is looked up once per process.
#include "developer/markerfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/kovo.h"
#include "vd_base/foundation/vd_path.h"

namespace fs = std::filesystem;

namespace {

enum MarkerFilesBit : int {
	kMarkerFilesDebug = 1,
	kMarkerFilesTest = 2,
	kMarkerFilesSelection = 4,
	kMarkerFilesRan = 8,
};

// The three switches of a new application object whose shared data folder lies under root,
// with the named entries made there first (a name ending in "/" as a folder), as an exit code.
void MarkerFilesRunAndExit(const std::string& root, const std::vector<std::string>& shared,
    const std::vector<std::string>& elsewhere)
{
	setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
	setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
	setenv("HOME", root.c_str(), 1);
	int32_t status = 0;
	Kovo app(status);
	const std::string folder = root + "/share/Vardel/" + app.fFolderName.Buffer() + "/"
	    + app.MajorVersion().Buffer();
	fs::create_directories(folder);
	for (const std::string& name : shared) {
		if (name.ends_with("/"))
			fs::create_directories(folder + "/" + name);
		else
			std::ofstream(folder + "/" + name) << "";
	}
	// Markers beside the program, in the resources' support folder and in the user's
	// preferences folder: places the switches never look.
	std::vector<std::string> made;
	for (const std::string& place : elsewhere) {
		const std::string base = place == "application" ? GetApplicationFolder().Buffer()
		    : place == "support"                     ? app.SupportFolder().Buffer()
		                                             : app.UserPrefsDir().Buffer();
		for (const char* name : {"EnableDebugMenu.txt", "EnableDebugMode.txt",
		         "EnableTestMenu.txt", "EnableTestMode.txt", "EnableFileFormatSelectionMode.txt"}) {
			const std::string path = base + "/" + name;
			if (fs::exists(path))
				continue;
			std::ofstream(path) << "";
			made.push_back(path);
		}
	}
	int code = kMarkerFilesRan;
	if (IsDebugModeEnabled())
		code |= kMarkerFilesDebug;
	if (IsTestModeEnabled())
		code |= kMarkerFilesTest;
	if (IsFileFormatSelectionModeEnabled())
		code |= kMarkerFilesSelection;
	std::error_code ignored;
	for (const std::string& path : made)
		fs::remove(path, ignored);
	std::_Exit(code);
}

class MarkerFiles : public ::testing::Test {
protected:
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
	TempFolder fFolder;
};

TEST_F(MarkerFiles, EachMarkerInTheSharedDataFolderSwitchesItsMode)
{
	const struct {
		std::vector<std::string> files;
		int expected;
	} cases[] = {
	    {{}, 0},
	    {{"EnableDebugMode.txt"}, kMarkerFilesDebug},
	    {{"EnableDebugMenu.txt"}, kMarkerFilesDebug},
	    {{"EnableTestMenu.txt"}, kMarkerFilesTest},
	    {{"EnableTestMode.txt"}, kMarkerFilesTest},
	    {{"EnableFileFormatSelectionMode.txt"}, kMarkerFilesSelection},
	    {{"EnableDebugMode.txt", "EnableTestMenu.txt"}, kMarkerFilesDebug | kMarkerFilesTest},
	    // Only a file counts, not a folder of that name.
	    {{"EnableDebugMode.txt/", "EnableTestMenu.txt/"}, 0},
	    // The names are taken as they are written.
	    {{"enabledebugmode.txt", "EnableTestMenu"}, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.files.empty() ? std::string("none") : c.files[0]);
		EXPECT_EXIT(MarkerFilesRunAndExit(fFolder.Path(), c.files, {}),
		    ::testing::ExitedWithCode(kMarkerFilesRan | c.expected), "");
	}
}

TEST_F(MarkerFiles, MarkersInTheInstallationOrTheUsersFolderChangeNothing)
{
	EXPECT_EXIT(MarkerFilesRunAndExit(fFolder.Path(), {}, {"application", "support", "user"}),
	    ::testing::ExitedWithCode(kMarkerFilesRan), "");
}

// The first answer is kept for the whole run: a marker made afterwards counts at the next
// start only.
void MarkerFilesMadeWhileRunning(const std::string& root)
{
	setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
	int32_t status = 0;
	Kovo app(status);
	const std::string folder = root + "/share/Vardel/" + app.fFolderName.Buffer() + "/"
	    + app.MajorVersion().Buffer();
	fs::create_directories(folder);
	const bool before = IsDebugModeEnabled();
	std::ofstream(folder + "/EnableDebugMode.txt") << "";
	const bool after = IsDebugModeEnabled();
	const bool present = MarkerFileExists("EnableDebugMode.txt");
	std::_Exit((before ? 1 : 0) | (after ? 2 : 0) | (present ? 4 : 0) | 8);
}

TEST_F(MarkerFiles, AMarkerMadeWhileRunningCountsAtTheNextStart)
{
	EXPECT_EXIT(MarkerFilesMadeWhileRunning(fFolder.Path()), ::testing::ExitedWithCode(4 | 8), "");
}

TEST(MarkerFilesWithoutApplication, NothingIsFoundWithoutAnApplicationObject)
{
	if (VD_App::Instance() == nullptr) {
		EXPECT_FALSE(MarkerFileExists("EnableDebugMode.txt"));
	}
	EXPECT_FALSE(MarkerFileExists(""));
	EXPECT_FALSE(MarkerFileExists(nullptr));
}

} // namespace
