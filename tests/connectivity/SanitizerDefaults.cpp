// Sanitizer settings built into this test program, so that they hold however it is started.
// fontconfig keeps a few bytes of its configuration for the life of the process, and Pango
// hands fontconfig's set-up between threads inside uninstrumented libraries.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __tsan_default_suppressions() { return "race:libfontconfig.so\nrace:libpango\n"; }
