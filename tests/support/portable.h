// The POSIX calls the suites use, in forms that Windows builds have too.  On
// Linux they are the system's own; under Windows they are made here from the
// C runtime.
#pragma once

#include <stdlib.h>

#if defined(_WIN32)
#include <direct.h>  // _chdir, _mkdir

// The environment: _putenv_s changes the C runtime's copy and the
// process's, which the kernel reads.  An empty value removes a variable.
inline int setenv(const char *name, const char *value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char *name) { return _putenv_s(name, ""); }
#endif
