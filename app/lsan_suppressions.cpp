// Leak-checker suppressions of the sanitizer build of the program: system libraries that keep
// memory until process exit by design. Without them every sanitized run would end in failure.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n"
	       "leak:libOSMesa.so\n"
	       "leak:libx265.so\n"
	       // SDL's X11 driver loads D-Bus, which keeps its connection state
	       "leak:libdbus-1.so\n";
}

// The leak checker lists the suppressions it used on standard error at exit; the program's
// standard error carries its own messages only.
extern "C" const char* __lsan_default_options()
{
	return "print_suppressions=0";
}
