#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "application/kovo.h"
#include "vd_guibase/shell/vd_framework.h"
#include "vd_guibase/views/vd_glview.h"

int main(int argc, char** argv)
{
	// Only as the first argument, so that no value of a render switch is taken for it.
	if (argc > 1
	    && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-version") == 0)) {
		std::printf("Kovo %s\n", KOVO_VERSION);
		return 0;
	}
	// The modes that end without a message loop open no window: they need no display.
	const Kovo::StartMode mode = Kovo::ModeForArgument(argc > 1 ? argv[1] : nullptr);
	if (Kovo::EndsAtOnce(mode))
		(void)setenv("SDL_VIDEODRIVER", "dummy", 0);
	// Drawing without OpenGL is normal here; KOVO_VERBOSE asks for the fallback to be reported.
	const char* verbose = std::getenv("KOVO_VERBOSE");
	VD_GLView::SetReportsFallback(verbose != nullptr && verbose[0] != '\0' && std::strcmp(verbose, "0") != 0);
	int32_t exitStatus = 0;
	(void)EntryPoint(argc, argv, [&exitStatus]() { return std::make_unique<Kovo>(exitStatus); });
	return exitStatus;
}
