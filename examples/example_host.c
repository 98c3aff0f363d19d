/* A small host in C: starts the kernel on example.ini and keeps it open
 * (VXSTART_KEEP_INI) to read and write settings of its own, logs a line,
 * fails to open a file and reports the failure as its own in French, shows
 * the error chain as UTF-8 and shuts down with the code, which writes the
 * application error report to the log. */
#include <stdio.h>
#include <string.h>

#include "vxrt.h"

/* Kernel text (Windows-1252) as UTF-8 for the terminal. */
static const char *utf8(const char *text) {
    static char out[3 * 400 + 1];
    return VXTextToUtf8(out, sizeof out, text, NULL) >= 0 ? out : text;
}

/* Counts this run in the host's own section and saves the ini. */
static int32_t count_run(void) {
    const VXStartState *s = VXStartupState();
    char greeting[100];
    VXConfigGetString("Host", "Greeting", "Hello", greeting, sizeof greeting);
    int32_t runs = VXConfigGetInt("Host", "Runs", 0) + 1;
    printf("%s: run %d of the example\n", utf8(greeting), runs);
    int32_t rc = VXIniSetInt(VXConfigHandle(), "Host", "Runs", runs);
    return rc ? rc : VXIniSave(VXConfigHandle(), s->ini_path);
}

static int32_t load_data(void) {
    VXFile file;
    int32_t rc = VXFileOpen(NULL, NULL, "missing.dat", NULL, 0, &file);
    if (rc != 0)
        return VXErrorRaiseEx(VXERR_FILE_READ, "donn\351es d'exemple", 0, 33); /* in French */
    VXFileClose(file);
    return 0;
}

int main(void) {
    int32_t rc = VXStartup("example", "1.0", "$Revision$", VXSTART_KEEP_INI, "example.ini", NULL);
    const VXStartState *s = VXStartupState();
    printf("VXStartup: %d (%s)\n", rc, VXErrorText(rc));
    printf("  ini file  %s\n  section   %s\n  home      %s\n  temp      %s\n\n", s->ini_path,
           s->section, s->home_dir, s->temp_dir);

    int32_t code = count_run();
    VXLogPrint("the example host is running\n");
    if (code == 0) code = load_data();

    printf("\nThe newest error chain, newest first:\n");
    for (uint16_t n = 0; VXErrorChainText(0, n); ++n)
        printf("  %s\n", utf8(VXErrorChainText(0, n)));

    VXConfigClose(); /* the ini that VXSTART_KEEP_INI kept open */
    printf("\nVXShutdown(%d) reports it in the log.\n", code);
    VXShutdown(code);

    printf("\nexample.log now holds:\n");
    FILE *log = fopen("example.log", "r");
    for (char line[400]; log && fgets(line, sizeof line, log);) {
        char *cr = strchr(line, '\r');
        if (cr) memmove(cr, cr + 1, strlen(cr));
        fputs(utf8(line), stdout);
    }
    if (log) fclose(log);
    return 0;
}
