#include "vd_guibase/shell/vd_framework.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_media/sounds/vd_audiosystem.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

constexpr char kImagePatterns[] = "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.webp;*.gif";
constexpr float kEntrySpacingScale = 0.25f;

VD_String* sImageFilePatterns = nullptr;
std::unique_ptr<VD_Cursor> sStandardCursors[3];
float sWidgetSpacingScale = 1.0f;

// The argument as a full path when it names something that exists; empty otherwise.
std::string _ResolvedDocument(const char* argument)
{
	std::string text;
	for (const char* c = argument; *c != '\0'; c++) {
		if (*c != '"')
			text += *c;
	}
	char resolved[PATH_MAX];
	if (text.empty() || realpath(text.c_str(), resolved) == nullptr)
		return std::string();
	return resolved;
}

} // namespace

void InitFramework()
{
	SeedRand15(uint32_t(time(nullptr)));
	BuildBlendTables();
	InitImageFiles();
	if (sImageFilePatterns == nullptr)
		sImageFilePatterns = new VD_String;
	*sImageFilePatterns = kImagePatterns;
	if (!InitFontLibrary())
		return;
	CreateBuiltinInterfaceFonts();
	StartAudioOnFirstUse();
}

void ShutdownFramework()
{
	StopTouchInput();
	ShutdownAudio();
	DestroyInterfaceFonts();
	SetFontScansStopped(true);
	ShutdownFontLibrary();
	SetFontScansStopped(false);
	DeleteImageCache();
	DestroyStandardCursors();
	FreeGLTextureCache();
}

VD_Cursor* GetStandardCursor(StandardCursor which)
{
	return sStandardCursors[int32_t(which)].get();
}

void CreateStandardCursors()
{
	sStandardCursors[int32_t(StandardCursor::kWait)]
	    = std::make_unique<VD_Cursor>("vd_guibase/wait_cursor", 7, 7);
	sStandardCursors[int32_t(StandardCursor::kIBeam)]
	    = std::make_unique<VD_Cursor>("vd_guibase/ibeam_cursor", 7, 7);
	sStandardCursors[int32_t(StandardCursor::kEyedropper)]
	    = std::make_unique<VD_Cursor>("vd_guibase/eyedropper_cursor", 0, 15);
}

void DestroyStandardCursors()
{
	for (std::unique_ptr<VD_Cursor>& cursor : sStandardCursors)
		cursor.reset();
}

const char* ImageFilePatterns()
{
	return sImageFilePatterns != nullptr ? sImageFilePatterns->Buffer() : "";
}

void LowerProcessPriority()
{
	// The nice step of the below-normal level of the thread layer. Threads inherit their
	// starter's value, and thread levels are taken relative to the main thread's, so lowering
	// every running thread moves the whole process.
	constexpr int kBelowNormalStep = 10;
	static bool sLowered = false;
	if (sLowered)
		return;
	sLowered = true;
	DIR* tasks = opendir("/proc/self/task");
	if (tasks == nullptr)
		return;
	while (dirent* entry = readdir(tasks)) {
		char* end = nullptr;
		long tid = strtol(entry->d_name, &end, 10);
		if (end == entry->d_name || *end != '\0' || tid <= 0)
			continue;
		errno = 0;
		int nice = getpriority(PRIO_PROCESS, id_t(tid));
		if (nice == -1 && errno != 0)
			continue;
		(void)setpriority(PRIO_PROCESS, id_t(tid), std::min(nice + kBelowNormalStep, 19));
	}
	closedir(tasks);
}

float WidgetSpacingScale()
{
	return sWidgetSpacingScale;
}

void SetWidgetSpacingScale(float scale)
{
	sWidgetSpacingScale = scale;
}

int32_t EntryPoint(
    int argc, const char* const* argv, const std::function<std::unique_ptr<VD_App>()>& makeApp)
{
	VD_ArgumentList& arguments = VD_App::ProgramArguments();
	for (int i = 0; i < argc; i++)
		arguments.Append(argv[i]);
	// "-console" and "-attachconsole" need nothing here: the standard streams already are the
	// terminal the program was started from, if any.
	VD_PathList& documents = VD_App::DocumentsToOpen();
	for (int i = 1; i < argc; i++) {
		std::string path = _ResolvedDocument(argv[i]);
		if (!path.empty())
			documents.Append(path.c_str());
	}
	if (documents.Count() > 0)
		VD_App::FirstDocumentPath() = documents.StringAt(0);

	(void)RecordMainThread();
	vdp::MessagePump::Shared().BindToCurrentThread();
	InitFramework();
	bool ownWindowSystem = false;
	if (vdp::WindowSystem::Current() == nullptr) {
		// Without a display the command-line modes still run; the screens then answer defaults.
		ownWindowSystem = vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>());
		if (!ownWindowSystem)
			fprintf(stderr, "No window system; running without windows.\n");
	}
	{
		std::unique_ptr<VD_App> app = makeApp();
		VD_ThemeColors::SetThemeColors(0);
		SetWidgetSpacingScale(kEntrySpacingScale);
		if (app != nullptr)
			app->Run();
	}
	ShutdownFramework();
	if (ownWindowSystem)
		(void)vdp::WindowSystem::Install(nullptr);
	return 0;
}
