#include "vd_guibase/shell/vd_framework.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

// A command-line run: it looks at what the entry prepared and quits from its start.
class CommandLineApp : public VD_App {
public:
	CommandLineApp()
	    : VD_App("Kovo Entry")
	{
	}
	void Start(const char* firstDocumentPath) override
	{
		startedWith = firstDocumentPath;
		hadFonts = CurrentRegularFont != nullptr && CurrentMenuFont != nullptr
		    && LargeRegularFont != nullptr;
		patterns = ImageFilePatterns();
		spacing = WidgetSpacingScale();
		hadCursors = GetStandardCursor(StandardCursor::kWait) != nullptr
		    && GetStandardCursor(StandardCursor::kIBeam) != nullptr
		    && GetStandardCursor(StandardCursor::kEyedropper) != nullptr;
		fSaveAtQuit = false;
		Quit(false);
	}
	void OnQuit() override { quits++; }

	static inline std::string startedWith;
	static inline bool hadFonts = false;
	static inline std::string patterns;
	static inline float spacing = 0;
	static inline int quits = 0;
	static inline bool hadCursors = false;
};

} // namespace

TEST(EntryPoint, PreparesTheDocumentsStartsTheFrameworkRunsAndShutsDown)
{
	ScratchFolder scratch;
	ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
	ScopedEnvironment data("XDG_DATA_DIRS", (scratch / "share").c_str());
	ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.Path().c_str());
	WriteTextFile(scratch / "doc one.kovo", "x");
	ASSERT_TRUE(VD_Path((scratch / "folder").c_str()).CreateFolder(false, true));
	ASSERT_TRUE(vdp::WindowSystem::Install(std::make_unique<vdp::FakeWindowSystem>()));

	std::string quoted = "\"" + (scratch / "doc one.kovo") + "\"";
	std::string missing = scratch / "missing.kovo";
	std::string folder = scratch / "folder";
	std::vector<const char*> argv {
	    "/usr/bin/kovo", "-console", quoted.c_str(), missing.c_str(), folder.c_str()};
	bool built = false;
	CommandLineApp::quits = 0;
	EXPECT_EQ(EntryPoint(int(argv.size()), argv.data(),
	              [&] {
		              built = true;
		              return std::make_unique<CommandLineApp>();
	              }),
	    0);
	EXPECT_TRUE(built);

	VD_ArgumentList& arguments = VD_App::ProgramArguments();
	ASSERT_EQ(arguments.Count(), 5);
	EXPECT_STREQ(arguments.StringAt(1), "-console");
	VD_PathList& documents = VD_App::DocumentsToOpen();
	ASSERT_EQ(documents.Count(), 2) << "the missing file is dropped";
	EXPECT_EQ(std::string(documents.StringAt(0)), scratch / "doc one.kovo");
	EXPECT_EQ(std::string(documents.StringAt(1)), folder);
	EXPECT_EQ(CommandLineApp::startedWith, scratch / "doc one.kovo");
	EXPECT_TRUE(CommandLineApp::hadFonts);
	EXPECT_EQ(CommandLineApp::patterns, "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif");
	EXPECT_FLOAT_EQ(CommandLineApp::spacing, 0.25f);
	EXPECT_EQ(CommandLineApp::quits, 1) << "OnQuit once, no loop";
	EXPECT_FALSE(vdp::QuitPending());
	EXPECT_EQ(VD_App::Instance(), nullptr);
	EXPECT_EQ(CurrentRegularFont, nullptr) << "the fonts went with the framework";
	EXPECT_TRUE(CommandLineApp::hadCursors);
	EXPECT_EQ(GetStandardCursor(StandardCursor::kWait), nullptr) << "and the standard cursors";
	EXPECT_STREQ(vdp::WindowSystem::Current()->Name(), "fake") << "an installed system is kept";

	(void)vdp::WindowSystem::Install(nullptr);
	arguments.RemoveAll();
	documents.RemoveAll();
	VD_App::FirstDocumentPath() = "";
}

TEST(EntryPoint, LoweringThePriorityMovesEveryThreadOnce)
{
	// In a child process, so the rest of the tests keep their priority.
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		int before = getpriority(PRIO_PROCESS, 0);
		LowerProcessPriority();
		LowerProcessPriority();
		int after = getpriority(PRIO_PROCESS, 0);
		_exit(after == std::min(before + 10, 19) ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}
