/* A small host: starts the kernel on example.ini, fails to open a file,
 * reports the failure as its own, shows the error chain and shuts down with
 * the code, which writes the application error report to the log. */
#include <stdio.h>

#include "vxrt.h"

static int32_t load_data(void) {
    VXFile file;
    int32_t rc = VXFileOpen(NULL, NULL, "missing.dat", NULL, 0, &file);
    if (rc != 0) return VXErrorRaise(-1012, "could not load the example data", 0);
    VXFileClose(file);
    return 0;
}

int main(void) {
    setvbuf(stdout, NULL, _IONBF, 0); /* the kernel writes the console directly */
    int32_t rc = VXStartup("example", "1.0", "$Revision$", VXSTART_CONSOLE_ON, "example.ini", NULL);
    const VXStartState *s = VXStartupState();
    printf("VXStartup: %d (%s)\n", rc, VXErrorText(rc));
    printf("  ini file  %s\n  section   %s\n  home      %s\n  temp      %s\n\n", s->ini_path,
           s->section, s->home_dir, s->temp_dir);

    printf("Log lines while loading:\n");
    int32_t code = load_data();

    printf("\nThe newest error chain, newest first:\n");
    for (uint16_t n = 0; VXErrorChainText(0, n); ++n) printf("  %s\n", VXErrorChainText(0, n));

    printf("\nVXShutdown(%d) reports it:\n", code);
    VXShutdown(code);

    printf("\nexample.log now holds:\n");
    FILE *log = fopen("example.log", "r");
    for (int c; log && (c = fgetc(log)) != EOF;)
        if (c != '\r') putchar(c);
    if (log) fclose(log);
    return 0;
}
