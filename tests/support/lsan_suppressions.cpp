// Leak-checker suppressions for every test program of sanitizer builds: libraries that keep
// memory until process exit by design.
#include "sanitizer_build.h"

extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n"
	       "leak:libOSMesa.so\n"
	       "leak:libx265.so\n"
	       // libvorbis keeps the stream setup of an Ogg file whose headers are damaged
	       "leak:libvorbis.so\n"
	       // SDL's X11 driver loads D-Bus, which keeps its connection state
	       "leak:libdbus-1.so\n";
}

#ifdef KOVO_TEST_ADDRESS_SANITIZER
// The leak checker names the library of each allocation only while that library is loaded:
// SDL unloads Mesa's OpenGL driver when its last window closes, and the memory the driver
// still points to from its globals would then show as leaked from an unknown module. The
// sanitized test programs keep every library loaded until exit instead.
extern "C" __attribute__((visibility("default"))) int dlclose(void*)
{
	return 0;
}
#endif
