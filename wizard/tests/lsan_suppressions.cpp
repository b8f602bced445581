// Under the sanitizers (scripts/test runs the tests a second time with them) the leak checker would
// report the caches that the system's font library keeps until the process ends; they are not the
// program's. This keeps them out of the report, and only them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
