// The fault signals stay with the sanitizer.  The kernel's crash filter
// takes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT at each start-up and
// gives them their default actions when "DebugDumpOnException=0" removes
// it; either way a fault would end a target without the sanitizer's report
// and without libFuzzer's reproducer.  With these defaults the sanitizer
// handles the five signals itself and leaves the kernel's sigaction calls
// for them without effect.  ASAN_OPTIONS still overrides them.
extern "C" const char *__asan_default_options(void) {
    return "allow_user_segv_handler=0:handle_segv=2:handle_sigbus=2:handle_sigill=2:"
           "handle_sigfpe=2:handle_abort=2";
}
