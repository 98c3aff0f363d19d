/*
 * vxrt.h - the runtime kernel's C interface.
 *
 * A host loads libvxrt64.so (or libvxrt32.so), calls VXStartup once with its
 * name and version, uses the services below and ends with one VXShutdown per
 * VXStartup.  Every operation that can fail returns a signed 32-bit error
 * code: 0 is success, the kernel's own failures are -1000 to -1097.
 *
 * All kernel text is 8-bit Windows-1252, NUL-terminated.  A buffer of n bytes
 * holds at most n - 1 characters; copies into it are cut silently.  Path
 * buffers are 256 bytes.
 */
#ifndef VXRT_H
#define VXRT_H

#include <stddef.h>
#include <stdint.h>

/* On Windows the library's own build (which defines VXRT_EXPORTS) exports
 * the kernel's names and every host imports them; a program that links the
 * kernel's objects into itself defines VXRT_STATIC.  Every function uses the
 * platform's default C calling convention (__cdecl on 32-bit Windows), so
 * the DLLs export the names undecorated, as the header spells them. */
#if defined(_WIN32) && defined(VXRT_EXPORTS)
#define VXAPI __declspec(dllexport)
#elif defined(_WIN32) && defined(VXRT_STATIC)
#define VXAPI
#elif defined(_WIN32)
#define VXAPI __declspec(dllimport)
#else
#define VXAPI __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define VX_PATH_SIZE 256

/* ------------------------------------------------------------------------
 * Life cycle
 * ------------------------------------------------------------------------ */

#define VXSTART_KEEP_INI 0x0001u
#define VXSTART_CONSOLE_ON 0x0002u
#define VXSTART_CONSOLE_DEFAULT 0x0004u
#define VXSTART_QUIET_DIRS 0x0010u
#define VXSTART_NO_FS_CHECKS 0x0080u
#define VXSTART_PROGDIR_INI 0x0100u
#define VXSTART_INI_OPTIONAL 0x0200u
#define VXSTART_CONSOLE_OFF 0x0400u
#define VXSTART_NO_DISK_PROMPT 0x2000u
/* Start-up opens the log file for appending, as a "LogFile" name that
 * begins with "+" does: a tool that starts the kernel as a host would
 * (vxrt env) keeps what the host's log holds. */
#define VXSTART_LOG_APPEND 0x4000u
#define VXSTART_NO_LOG_OPEN 0x8000u

/* Module start/stop function: phase 0 starts, phase 1 stops. */
typedef int32_t (*VXModuleFunc)(int32_t phase);

typedef struct VXModule {
    struct VXModule *next;
    VXModuleFunc function;
} VXModule;

/* Start-up state, filled by VXStartup and read by every part of the kernel. */
typedef struct VXStartState {
    char program[32]; /* upper-cased program name */
    char version[32];
    char title[80];     /* "name version" as the host gave them */
    char ini_base[256]; /* set once per process */
    uint32_t options;   /* VXSTART_... of the outermost start-up */
    char ini_path[256];
    char section[80]; /* the settings section */
    char prog_dir[256];
    char home_dir[256];
    char temp_dir[256];
    char data_dir[256];   /* "$" while the data-directory list is in use */
    uint16_t language;    /* 0 while none is chosen */
    uint16_t start_count; /* VXStartup calls not yet matched */
    int32_t start_result;
    uint32_t ini_searched; /* the ini search has run in this start-up */
    uint32_t ini_found;    /* ... and found a file */
    VXModule *modules;     /* most recently registered first */
} VXStartState;

/* Kernel settings that start-up reads and the other parts consult. */
typedef struct VXSettings {
    uint32_t log_errors;        /* "LogErrors" */
    uint32_t break_on_error;    /* "BreakOnError" */
    int32_t log_trace;          /* "LogTrace"; bit 0 traces file opens */
    uint32_t dump_type;         /* "MiniDumpType" */
    uint32_t dump_on_exception; /* "DebugDumpOnException" */
    uint32_t handle_count;      /* file handles asked for ("Files"), 0 = none */
} VXSettings;

VXAPI int32_t VXStartup(const char *program, const char *version, const char *revision,
                        uint32_t options, const char *ini_name, const char *section_spec);
VXAPI void VXShutdown(int32_t code);
VXAPI void VXModuleRegister(VXModule *module, VXModuleFunc function);

/* The library's entry point: reason 1 process attach, 0 process detach,
 * 2 and 3 thread attach and detach.  The library calls it itself when it is
 * loaded and unloaded; returns 1. */
VXAPI int32_t VXLibraryEntry(void *module, uint32_t reason, void *reserved);

/* Crash dumps.  The kernel's filter for faults that no handler takes writes
 * a minidump of the process ("Error.mdmp" in a directory of its own in
 * HomeDir, else in HomeDir, else in TempDir) and lets the process end.  The
 * state reset of start-up installs it unless a debugger is attached;
 * start-up removes it when "DebugDumpOnException" is 0. */
VXAPI void VXCrashFilterInstall(void);
VXAPI void VXCrashFilterRemove(void);
/* The filter itself, which the platform calls with its description of the
 * fault; returns 1: the process ends, or a guarded breakpoint goes on. */
VXAPI int32_t VXCrashFilter(void *exception_pointers);

VXAPI const VXStartState *VXStartupState(void);
VXAPI const VXSettings *VXKernelSettings(void);

/* Directory, file part and extension (at most 8 characters) of a file path;
 * any of the outputs may be null.  dir and file are 256-byte buffers. */
VXAPI int32_t VXPathSplit(const char *path, char *dir, char *file, char *ext);

/* ------------------------------------------------------------------------
 * Text routines
 * ------------------------------------------------------------------------ */

VXAPI extern const unsigned char VXUpperTable[256];
VXAPI extern const unsigned char VXCharClass[256];

#define VXCC_CONTROL 0x01
#define VXCC_PRINT 0x02
#define VXCC_SPACE 0x04
#define VXCC_PUNCT 0x08
#define VXCC_ALPHA 0x10
#define VXCC_DIGIT 0x20
#define VXCC_UPPER 0x40
#define VXCC_LOWER 0x80

VXAPI void VXStrAppend(char *dst, const char *src, uint32_t size);
VXAPI const char *VXStrToken(char *dst, const char *src, uint32_t width, char delimiter);
VXAPI int32_t VXParseNumber(const char *text, const char **end);
VXAPI int32_t VXIsTrue(const char *text);
VXAPI int32_t VXMatchWild(const char *pattern, const char *text);
VXAPI uint32_t VXCrc32(uint32_t crc, const void *data, uint32_t length);

/* ------------------------------------------------------------------------
 * Ini files
 * ------------------------------------------------------------------------ */

typedef struct VXIniIndex VXIniIndex;

typedef struct VXIniHandle {
    uint16_t open_count;
    char *text; /* text + "\n[" + NUL, or null */
    uint32_t capacity;
    uint32_t length; /* without the tail */
    char *cursor;
    char *section;    /* first character of the current section's name */
    char *header_end; /* its "]" */
    char *body_start;
    char *body_end; /* "[" of the next header or of the tail */
    char section_name[80];
    VXIniIndex *index; /* built by the lookups, dropped on every change; or null */
} VXIniHandle;

VXAPI int32_t VXIniOpen(VXIniHandle *ini, const char *name);
VXAPI void VXIniClose(VXIniHandle *ini);
VXAPI int32_t VXIniFindSection(VXIniHandle *ini, const char *section);
VXAPI char *VXIniFindKey(VXIniHandle *ini, const char *key);
VXAPI char *VXIniLookup(VXIniHandle *ini, const char *section, const char *key);
VXAPI int32_t VXIniGetString(VXIniHandle *ini, const char *section, const char *key,
                             const char *def, char *out, uint16_t size);
VXAPI int32_t VXIniGetInt(VXIniHandle *ini, const char *section, const char *key, int32_t def);
VXAPI int32_t VXIniGetBool(VXIniHandle *ini, const char *section, const char *key, int32_t def);
VXAPI int32_t VXIniNextLine(VXIniHandle *ini, char *out, uint16_t size);
VXAPI void VXIniForgetSection(VXIniHandle *ini);

/* The kernel ini: one global handle with an open count. */
VXAPI int32_t VXConfigOpen(const char *name);
VXAPI void VXConfigClose(void);
VXAPI int32_t VXConfigSectionExists(const char *section);
VXAPI int32_t VXConfigGetString(const char *section, const char *key, const char *def, char *out,
                                uint16_t size);
VXAPI int32_t VXConfigGetInt(const char *section, const char *key, int32_t def);
VXAPI int32_t VXConfigGetBool(const char *section, const char *key, int32_t def);
VXAPI int32_t VXConfigNextLine(char *out, uint16_t size);
VXAPI VXIniHandle *VXConfigHandle(void);

/* The settings that start-up reads from the settings section (with the
 * fallback to "VXDefault"), in the order it reads them: each with its kind,
 * the default it is read with, and the size of the buffer a text (and each
 * of its "+" lines) is read into.  A few defaults depend on the start-up and
 * stand here as start-up takes them when nothing else decides:
 * "MiniDumpType" (the dump type before start-up), "LogConsole"
 * (VXSTART_CONSOLE_DEFAULT), "LogFile" ("vxerrors" with "LogErrors" on),
 * "ProgDir" and "DataDir" (the library's directory), "TempDir" ("TEMP"),
 * "LocaleCollation" ("Locale"). */
#define VXSETTING_BOOL 1u
#define VXSETTING_INT 2u
#define VXSETTING_TEXT 3u
typedef struct VXSettingInfo {
    const char *key;
    uint16_t kind;      /* VXSETTING_... */
    uint16_t size;      /* the buffer of a text and of its "+" lines */
    uint16_t continued; /* 1: "+" lines follow the key */
    int32_t number;     /* the default of a BOOL or INT setting */
    const char *text;   /* the default of a TEXT setting */
} VXSettingInfo;
/* The table, ended by an entry whose key is null. */
VXAPI const VXSettingInfo *VXSettingTable(void);

/* ------------------------------------------------------------------------
 * Paths and directories
 * ------------------------------------------------------------------------ */

VXAPI int32_t VXFullPath(char *out, const char *dir, char **end);
/* The operating system's own name of a kernel path ("Z:\srv\app.ini",
 * a mapped drive, a relative or rooted name against the current directory),
 * for a host that hands a path to code outside the kernel: on Linux the Linux
 * path, each existing component in the case it has on the disk.  out holds
 * `size` bytes.  0, else -1027 "Invalid drive" for a drive the drive map does
 * not name, -1028 "Invalid directory" for a path that has no such name (a
 * "$" name too) or does not fit; raised as an origin with the path, out then
 * empty. */
VXAPI int32_t VXPathToSystem(const char *path, char *out, uint16_t size);
VXAPI int32_t VXDirCheck(char *path, int32_t create);
VXAPI int32_t VXDirValidate(const char *path, int32_t skip_known);
VXAPI int32_t VXFileMakePath(char *out, const char *dir, const char *name, const char *ext);
VXAPI int32_t VXDataDirAdd(const char *dir);
VXAPI int32_t VXDiskPrompt(const char *path);

/* ------------------------------------------------------------------------
 * Files
 * ------------------------------------------------------------------------ */

typedef intptr_t VXFile;
#define VXFILE_INVALID ((VXFile)-1)

#define VXFILE_READWRITE 0x00000001u
#define VXFILE_TRUNCATE 0x00000002u
#define VXFILE_CREATE 0x00000004u
#define VXFILE_EXCLUSIVE 0x00000008u
#define VXFILE_APPEND 0x00000010u
#define VXFILE_SEQUENTIAL 0x00000020u
#define VXFILE_OUTPUT 0x00000040u
#define VXFILE_WRITEONLY 0x00000080u
#define VXFILE_SHARE_READ 0x00200000u
#define VXFILE_SHARE_WRITE 0x00400000u
#define VXFILE_NO_PROMPT 0x01000000u
#define VXFILE_SILENT 0x10000000u

VXAPI int32_t VXFileOpen(char *out, const char *dir, const char *name, const char *ext,
                         uint32_t mode, VXFile *handle);
VXAPI void VXFileClose(VXFile file);
VXAPI int32_t VXFileDelete(const char *path);
VXAPI int32_t VXFileSeek(VXFile file, uint32_t offset);
VXAPI int32_t VXFileSeekEnd(VXFile file);
VXAPI uint32_t VXFileLength(VXFile file);
VXAPI uint32_t VXFileRead(VXFile file, void *buffer, uint32_t count);
VXAPI uint32_t VXFileReadLine(VXFile file, char *buffer, uint16_t size);
VXAPI int32_t VXFileWriteText(VXFile file, const char *text);
VXAPI int32_t VXFileExists(char *out, const char *dir, const char *name, const char *ext);
VXAPI int32_t VXFileSearch(char *out, const char *name, const char *ext, const char *variable);
VXAPI int32_t VXDirRemove(const char *path);

/* ------------------------------------------------------------------------
 * Ini file writing
 * ------------------------------------------------------------------------ */

/* Sets a key to value, replacing its old value and continuation lines or
 * adding the key (and its section) when missing; a null value deletes the key
 * and its continuation lines.  A null section is the current or first one.
 * -1096 refuses a value with a line end, and a new key or section that would
 * not read back as written (a key with "=" or a line end, or beginning with
 * "[" or "+"; a section name with "]" or a line end). */
VXAPI int32_t VXIniSetValue(VXIniHandle *ini, const char *section, const char *key,
                            const char *value);
VXAPI int32_t VXIniSetInt(VXIniHandle *ini, const char *section, const char *key, int32_t number);
/* Write the whole text with CR LF line ends: to an open file at its current
 * position, or to the named file (default extension "ini"), which a new file
 * written beside it replaces once it is whole on the disk (-1020 when the
 * replacement fails); a failed save leaves the old file as it was. */
VXAPI int32_t VXIniWrite(VXIniHandle *ini, VXFile file);
VXAPI int32_t VXIniSave(VXIniHandle *ini, const char *name);

/* ------------------------------------------------------------------------
 * Errors
 * ------------------------------------------------------------------------ */

#define VXERR_ORIGIN 0x0001u

typedef struct VXErrorRecord {
    int32_t code;
    uint32_t sequence;
    uint16_t hour, minute, second;
    uint16_t day, month, year;
    char thread[30];
    uint16_t flags;
    char text[400];
    char detail[400];
} VXErrorRecord;

#define VXERRLOG_CAPACITY 128
#define VXERRLOG_EMPTY 0x8000u
#define VXERRLOG_LOCKED 0x0002u

typedef struct VXErrorLog VXErrorLog;

typedef struct VXThreadState {
    char message[100];
    uint16_t suppress; /* suppression depth */
    int32_t last_code;
    VXErrorLog *log;
} VXThreadState;

VXAPI int32_t VXErrorRaise(int32_t code, const char *detail, uint16_t flags);
VXAPI int32_t VXErrorRaiseEx(int32_t code, const char *detail, uint16_t flags, uint16_t language);
VXAPI void VXErrorFormat(char *buffer, uint16_t size, int32_t code, int32_t origin,
                         const char *detail, uint16_t language);
VXAPI void VXErrorSuppress(void);
VXAPI void VXErrorResume(void);
VXAPI void VXThreadIdText(char *buffer); /* at least 30 bytes */
VXAPI const char *VXErrorChainText(uint16_t mode, uint16_t n);
VXAPI int32_t VXErrorLogOpen(uint16_t mode);
VXAPI void VXErrorLogClose(void);
VXAPI void VXAppError(const char *caption, int32_t code);
VXAPI void VXErrorShow(const char *text, int32_t code);
/* The user-interface switch: while it is on (non-zero), errors are shown in
 * the error dialog or a message box, and a missing removable disk is asked
 * for.  Start-up turns it off; a host turns it on after VXStartup.  Where no
 * display or user-interface library is found, nothing is shown. */
VXAPI void VXErrorUiSet(int32_t available);
/* Shows text in the error dialog, with a details button listing the recorded
 * errors when offer_details is non-zero and there are any; returns 1 once the
 * user has closed it, 0 when nothing could be shown. */
VXAPI int32_t VXErrorDialog(const char *text, int32_t offer_details);
VXAPI void VXErrorReport(const char *caption, int32_t code);
VXAPI void VXFatal(const char *text);

/* ------------------------------------------------------------------------
 * Messages and languages
 * ------------------------------------------------------------------------ */

/* A language's message table: code (low 16 bits, signed) to text or null. */
typedef const char *(*VXMsgTable)(int16_t code);

/* Language tables: (language, entry) pairs ended by language 0. */
typedef struct VXLanguageEntry {
    uint16_t language;
    const void *entry;
} VXLanguageEntry;

/* Entries of a text list. */
#define VXTEXT_CAPTION 0
#define VXTEXT_OK 1
#define VXTEXT_DETAILS 2
#define VXTEXT_SHOW_ALL 3
#define VXTEXT_MONTH 4         /* 12 month names, January first */
#define VXTEXT_MONTH_SHORT 16  /* 12 short month names */
#define VXTEXT_DAY 28          /* 7 day names, Sunday first */
#define VXTEXT_DAY_SHORT 35    /* 7 short day names */
#define VXTEXT_DRIVE_PROMPT 42 /* 2 entries, the last ends with "~" */
#define VXTEXT_FILE_PROMPT 44  /* 2 entries, the last ends with "~" */
#define VXTEXT_COUNT 46

typedef struct VXTextList {
    const char *text[VXTEXT_COUNT];
} VXTextList;

typedef const char *(*VXMsgProviderFunc)(int32_t code);

typedef struct VXMsgProvider {
    struct VXMsgProvider *next;
    VXMsgProviderFunc function;
} VXMsgProvider;

VXAPI extern const VXLanguageEntry VXMsgTables[];
VXAPI extern const VXLanguageEntry VXTextLists[];
VXAPI extern const VXLanguageEntry VXTranslationStamps[];
VXAPI extern const char VXModuleMark[];

/* The kernel's provider list, newest first. */
VXAPI extern VXMsgProvider *VXMsgProviders;

VXAPI const char *VXErrorText(int32_t code);
VXAPI const char *VXErrorTextLang(int32_t code, uint16_t language);
VXAPI const void *VXLanguageSelect(const VXLanguageEntry *table, uint16_t language);
VXAPI void VXMsgProviderSet(VXMsgProvider **list, VXMsgProvider *node, VXMsgProviderFunc function);
VXAPI char *VXTextListEntry(const VXTextList *list, uint16_t index, char *buffer, uint16_t size);
VXAPI char *VXTextListJoin(const VXTextList *list, uint16_t first, char *buffer, uint16_t size);
/* The current language's text list, null before the first start-up. */
VXAPI const VXTextList *VXCurrentTextList(void);

/* ------------------------------------------------------------------------
 * Log
 * ------------------------------------------------------------------------ */

#define VXLOG_THREADID 0x0100u
#define VXLOG_TIMESTAMP 0x0200u
#define VXLOG_MILLISECS 0x0400u

#define VXLW_CONSOLE 0x0002u
#define VXLW_THREADID 0x0100u
#define VXLW_NOLOCK 0x1000u
#define VXLW_EACHLINE 0x2000u

VXAPI int32_t VXLogWrite(uint16_t flags, const char *text);
VXAPI void VXLogPrint(const char *text);
VXAPI void VXLogTrace(const char *text);
VXAPI void VXLogConsole(const char *text);
VXAPI int32_t VXLogOpen(const char *name);
VXAPI void VXLogClose(void);

/* ------------------------------------------------------------------------
 * API boundary: parameters of a host's exported functions
 * ------------------------------------------------------------------------ */

/* Each operation takes a label for its trace line, by convention a
 * description and the parameter's name in the host's API.  Texts are
 * translated between the OEM character set and the kernel's and cut to the
 * buffer.  While API tracing is on (settings file "vxapi.ini"), each writes
 * one trace line. */
VXAPI int32_t VXApiInt(const char *label, int32_t value); /* returns value */
/* text (may be null) into the kernel's buffer of size bytes. */
VXAPI void VXApiStrIn(const char *label, const char *text, char *buffer, uint16_t size);
/* text handed to the caller's buffer (may be null) of size bytes; language 0
 * is the kernel's current language. */
VXAPI void VXApiStrOut(const char *label, char *buffer, uint16_t language, const char *text,
                       uint16_t size);
VXAPI int32_t VXApiReturn(int32_t code); /* returns code */
/* Writes one finished trace line to the trace file, console and log as the
 * API settings select. */
VXAPI void VXApiTrace(const char *line);

/* ------------------------------------------------------------------------
 * Memory
 * ------------------------------------------------------------------------ */

#define VXMEM_ZERO 0x0001u

VXAPI int32_t VXMemConfigure(void);
VXAPI void VXMemShutdown(void);
VXAPI void *VXMemAlloc(uint16_t flags, uint32_t size);
VXAPI void VXMemFree(void *block); /* a null block is ignored */
VXAPI void *VXRawAlloc(uint32_t size);
VXAPI void VXRawFree(void *block, uint32_t size);
VXAPI void *VXRawResize(void *block, uint32_t old_size, uint32_t new_size);
VXAPI void VXRawUncount(uint32_t bytes, uint32_t blocks);

/* The allocator's modes, behind VXMemAlloc and VXMemFree.  A pooled block's
 * owner chunk sits in the header in front of it; size is signed 32-bit. */
typedef struct VXPoolClass VXPoolClass;
typedef struct VXPoolChunk VXPoolChunk;

VXAPI VXPoolClass *VXPoolClassFor(uint32_t size);
VXAPI void *VXPoolAlloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark);
VXAPI void VXPoolFree(VXPoolChunk *chunk, void *block);
VXAPI void *VXPlainAlloc(uint16_t flags, uint32_t size);
VXAPI void VXPlainFree(void *block);

#define VXMEM_MODE_POOLED 0u
#define VXMEM_MODE_PLAIN 1u
#define VXMEM_MODE_DEBUG 2u

/* A snapshot of the allocator, for a host's diagnostics. */
typedef struct VXMemStats {
    uint32_t mode;               /* VXMEM_MODE_... */
    uint32_t counting;           /* the raw layer counts and applies the limit */
    uint32_t bytes_outstanding;  /* raw bytes counted and not yet released */
    uint32_t blocks_outstanding; /* raw blocks counted and not yet released */
    uint32_t limit;
    uint32_t class_count;   /* pool classes configured */
    uint32_t chunks;        /* chunks in the pool classes' lists */
    uint32_t pooled_blocks; /* blocks handed out from those chunks */
} VXMemStats;

VXAPI void VXMemStatistics(VXMemStats *stats);

/* Record lists: an array of pointers to items that the list owns, kept in the
 * order of a compare function or in the order of insertion.  items[0] to
 * items[count - 1] may be read in place. */
#define VXLIST_UNIQUE 0x01u     /* an item equal to one in the list is not added */
#define VXLIST_DESCENDING 0x02u /* descending order; unordered: new items in front */
#define VXLIST_COUNTED 0x04u    /* items begin with their 16-bit length in bytes */
#define VXLIST_UNORDERED 0x08u  /* order of insertion; set when there is no compare */
#define VXLIST_BYREF 0x10u      /* the list keeps the caller's item pointers */
#define VXLIST_NOTOWNED 0x20u   /* deleting and clearing do not free the items */

/* Item kinds. */
#define VXLIST_RECORD 0  /* item size bytes */
#define VXLIST_TEXT 1    /* item size -1: a NUL-terminated text */
#define VXLIST_BLOCK 2   /* VXLIST_COUNTED */
#define VXLIST_POINTER 3 /* VXLIST_BYREF */

/* Position reported when VXListAdd added nothing. */
#define VXLIST_NONE 0xFFFFFFFFu

/* Negative, 0 or positive as key sorts before, equal to or after item. */
typedef int32_t (*VXListCompare)(const void *key, const void *item, intptr_t context);

typedef struct VXList {
    uint32_t flags;
    VXListCompare compare;   /* null for an unordered list */
    int16_t item_size;       /* -1 for texts */
    intptr_t context;        /* passed to every call of compare */
    VXPoolClass *item_class; /* pool class of records of the item size */
    void **items;            /* null while the list has never held anything */
    uint32_t count;
    uint32_t capacity;
    uint16_t kind;      /* VXLIST_RECORD ... VXLIST_POINTER */
    uint16_t base_kind; /* the kind without VXLIST_BYREF: how VXListGet copies */
} VXList;

VXAPI VXList *VXListCreate(uint32_t flags, VXListCompare compare, int16_t item_size,
                           intptr_t context);
/* item: a record, a text or a counted block; with VXLIST_BYREF a pointer to the
 * item pointer.  position (may be null) gets the new item's index or
 * VXLIST_NONE. */
VXAPI int32_t VXListAdd(VXList *list, const void *item, uint32_t *position);
/* tie +1 places the position behind a run of equal items, -1 at its first. */
VXAPI int32_t VXListSearch(const VXList *list, const void *key, int32_t tie, uint32_t *position,
                           int32_t *found);
VXAPI int32_t VXListInsert(VXList *list, uint32_t index, const void *item);
VXAPI int32_t VXListGet(const VXList *list, uint32_t index, void *buffer);
VXAPI int32_t VXListDelete(VXList *list, uint32_t index);
VXAPI void VXListClear(VXList *list);
VXAPI void VXListDestroy(VXList *list);
/* Compares two texts ignoring the case of ASCII letters. */
VXAPI int32_t VXListCompareText(const void *key, const void *item, intptr_t context);

/* ------------------------------------------------------------------------
 * Dates and clocks
 * ------------------------------------------------------------------------ */

typedef struct VXDate {
    uint16_t day, month, year;
} VXDate;

typedef struct VXTime {
    uint16_t hour, minute, second;
} VXTime;

VXAPI void VXTimeSetup(void);
VXAPI void VXDateToday(VXDate *date);
VXAPI void VXTimeNow(VXTime *time);
VXAPI uint32_t VXTickCount(void);
VXAPI void VXTimeStamp(char *buffer);   /* at least 22 bytes */
VXAPI void VXTimeStampMs(char *buffer); /* at least 22 bytes */

/* Corrects the date in place: a year below 100 becomes 20yy below the pivot,
 * else 19yy; years 100 to 1899 become 1900; month and day are brought into
 * range, each wrong one raising -1045.  Returns 0 or -1045. */
VXAPI int32_t VXDateValidate(VXDate *date, uint16_t pivot);
/* 28 to 31; a month outside 1 to 12 gives 31. */
VXAPI uint16_t VXDateDaysInMonth(uint16_t month, uint16_t year);
/* Days since 1 January 1980 (day 0), fields taken unchecked; a month outside
 * 1 to 12 carries into the year. */
VXAPI int32_t VXDateDayNumber(const VXDate *date);
/* 0 = Sunday to 6 = Saturday. */
VXAPI uint16_t VXDateWeekday(const VXDate *date);
/* The following validate their dates in place (pivot 80) first. */
VXAPI int32_t VXDateDaysFromToday(VXDate *date);         /* date minus today */
VXAPI int32_t VXDateDiff(VXDate *first, VXDate *second); /* second minus first */
VXAPI void VXDateAdd(VXDate *date, int16_t days, int16_t months, int16_t years);
/* Day, month and year as three numbers; returns the text after the year, or
 * null (month and year 0) when the text does not start with a day. */
VXAPI const char *VXDateParse(VXDate *date, const char *text);
/* Formats the date through tokens d, dd, ddd, dddd, m, mm, mmm, mmmm, yy,
 * yyyy (any case) into out of `size` bytes; 1 when room was left, 0 when the
 * text filled the buffer or was cut. */
VXAPI int32_t VXDateFormat(char *out, uint16_t size, const char *format, VXDate *date);
/* Style 2 the long date format, 3 the build date format, any other the short
 * date format; out holds at least 60 bytes. */
VXAPI void VXDateFormatStyle(char *out, uint16_t style, VXDate *date);

/* ------------------------------------------------------------------------
 * Character sets
 * ------------------------------------------------------------------------ */

/* Charset descriptor: the kind in bits 24 to 30 (1 Ansi, 2 Dos, 3 Ebcdic),
 * the no-diacritics flag in bit 23, the code page number in bits 0 to 15.
 * The flag asks for text handed to the host to be reduced to plain letters. */
#define VXCHARSET_NODIACRITICS 0x00800000u
#define VXCHARSET_ANSI 0x010004E4u   /* Windows-1252 */
#define VXCHARSET_ASCII 0x018004E4u  /* Windows-1252 with the no-diacritics flag */
#define VXCHARSET_DOS 0x02000352u    /* code page 850 */
#define VXCHARSET_EBCDIC 0x03000025u /* EBCDIC code page 37 */

/* Windows-1252 folded to plain look-alikes, and the inverse of VXUpperTable. */
VXAPI extern const unsigned char VXPlainTable[256];
VXAPI extern const unsigned char VXLowerTable[256];

/* Start-up: the OEM character set from "OemCharacterSet" and "OemCodePage". */
VXAPI void VXCharsetSetup(void);
/* "Ansi", "Ascii", "Dos" or "Ebcdic" (any case), optionally followed by
 * "NoDiacritics" and a code page number; anything else gives VXCHARSET_ANSI. */
VXAPI uint32_t VXCharsetParse(const char *text);
/* Translates the text `in` of character set `source` into `out` of `size`
 * bytes (at least 1) in character set `target`; out may be in. */
VXAPI void VXCharsetTranslate(char *out, uint16_t size, uint32_t target, const char *in,
                              uint32_t source);
/* Writes Windows-1252 text in plain letters, with the spellings of the
 * language; `length` 65535 reads up to the NUL.  Case mode (bits 0 and 1 of
 * mode): 0 as it is, 1 lower case, 2 upper case, 3 capitalised words.
 * Returns the number of characters written. */
VXAPI uint16_t VXPlainText(uint32_t mode, uint16_t language, char *out, uint16_t size,
                           const char *in, uint16_t length);
/* Compares at most n characters without regard to accents and case. */
VXAPI int32_t VXFoldCompare(const char *a, const char *b, uint32_t n);

/* ------------------------------------------------------------------------
 * Locale
 * ------------------------------------------------------------------------ */

/* One locale of the locale file vxlcl.dat in ProgDir: a language with a
 * country, and where its collation block lies. */
typedef struct VXLocaleEntry {
    uint16_t language; /* index of the file's language record */
    uint16_t country;  /* index of the file's country record */
    char name[20];     /* at most 19 characters */
    uint32_t offset;   /* of the collation block in the file */
} VXLocaleEntry;

/* Collation values of one byte or character sequence, with its row of the
 * value table. */
typedef struct VXCollationChar {
    uint16_t first, second;
    const uint16_t *row;
} VXCollationChar;

typedef struct VXCollationSeq {
    uint16_t key;
    uint16_t length; /* of text, 0 to 3 */
    char text[4];
    uint16_t first, second;
    const uint16_t *row;
} VXCollationSeq;

/* A loaded collation block: one allocation holding this record, the value
 * table and the sequence table, which ends with an all-zero entry. */
typedef struct VXCollation {
    uint16_t header_first, header_second;
    uint16_t row_length;
    uint16_t fixed[2]; /* 1 and 2 */
    VXCollationChar chars[256];
    uint16_t *values;
    VXCollationSeq *sequences;
} VXCollation;

#define VXLOCALE_OWNS_COLLATION 0x0002u

typedef struct VXLocale {
    struct VXLocale *next;
    uint32_t kind; /* VXLOCALE_OWNS_COLLATION */
    VXLocaleEntry *entry;
    VXCollation *collation;
} VXLocale;

/* Start-up: the locale named by "LocaleCollation" (default "Locale", default
 * "C": none) with its collation becomes the current locale. */
VXAPI int32_t VXLocaleSetup(void);
/* The first locale of the file that matches the tag (a language code,
 * optionally "-" or "_" and a country code; or a telephone country code
 * such as "049"), or null when none does. */
VXAPI int32_t VXLocaleFind(VXLocaleEntry **entry, const char *tag);
VXAPI int32_t VXLocaleMatch(const VXLocaleEntry *entry, const char *tag);
VXAPI int32_t VXLocaleLoadCollation(VXCollation **collation, const VXLocaleEntry *entry);
/* A new record in front of the locale list, or null when memory runs out. */
VXAPI VXLocale *VXLocaleAdd(uint32_t kind, VXLocaleEntry *entry, VXCollation *collation);
VXAPI void VXLocaleShutdown(void);
/* Reads exactly count bytes; anything less raises -1012. */
VXAPI int32_t VXReadExact(VXFile file, void *buffer, uint32_t count);

/* ------------------------------------------------------------------------
 * Inspection: read-only views of what start-up set up, for diagnostics
 * ------------------------------------------------------------------------ */

typedef struct VXLogInfo {
    char file[256];    /* full path of the open log file, "" when none */
    uint16_t options;  /* VXLOG_... */
    uint32_t console;  /* log lines also go to the console */
    uint32_t debugger; /* log lines also go to the debugger output */
} VXLogInfo;

VXAPI void VXLogStatus(VXLogInfo *info);
/* The n-th entry of the data-directory list (0 first), null past its end. */
VXAPI const char *VXDataDirEntry(uint16_t n);
/* The OEM character set that start-up chose (VXCHARSET_...). */
VXAPI uint32_t VXCharsetOem(void);

/* The current locale that start-up made, null before it and after shutdown. */
VXAPI const VXLocale *VXLocaleCurrent(void);
/* The n-th entry of the locale index as VXLocaleFind loaded it, null past the
 * last one or while the index is not loaded. */
VXAPI const VXLocaleEntry *VXLocaleIndexEntry(uint16_t n);

typedef struct VXLocaleCodes {
    char language2[3], language3[4]; /* the codes of the entry's language record */
    char country2[3], country3[4];   /* ... and of its country record */
} VXLocaleCodes;

/* The codes of an index entry; 0 when the index is not loaded or the entry's
 * records lie outside its tables, else 1. */
VXAPI int32_t VXLocaleEntryCodes(const VXLocaleEntry *entry, VXLocaleCodes *codes);

#ifdef __cplusplus
}
#endif

#endif /* VXRT_H */
