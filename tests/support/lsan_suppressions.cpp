// Leak-checker suppressions for every test program of sanitizer builds: libraries that keep
// memory until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n"
	       "leak:libOSMesa.so\n"
	       "leak:libx265.so\n";
}
