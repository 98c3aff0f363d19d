/**
 * @file vxrt.h
 * The runtime kernel's C interface.
 *
 * A host loads libvxrt64.so (or libvxrt32.so, vxrt64.dll, vxrt32.dll), calls
 * VXStartup() once with its name and version, uses the services below and
 * ends with one VXShutdown() per VXStartup().  Every operation that can fail
 * returns a signed 32-bit error code: 0 is success, the kernel's own
 * failures are -1000 to -1097 (their texts: VXErrorText()), other libraries
 * own other negative ranges.  A failure is raised once where it is seen
 * (VXErrorRaise()): recorded in the error ring, logged while "LogErrors" is
 * on, and returned unchanged by every caller above.  Getters never fail: a
 * missing file, section or key gives the caller's default.
 *
 * Text.  All kernel text is 8-bit Windows-1252, NUL-terminated.  A buffer of
 * n bytes holds at most n - 1 characters and the NUL; copies and formatted
 * text are cut silently to fit and always end with a NUL.  Path buffers are
 * #VX_PATH_SIZE (256) bytes.  Paths are Windows paths
 * (<code>C:\\Home\\cfg.ini</code>, <code>..\\cfg</code>, UNC names, device
 * names ending in ":"); on Linux drive `Z:` is `/` and the environment
 * variable `VXRT_DRIVES` maps other letters
 * (`C=/srv/app;D=/mnt/data;E=/media/cd:cdrom`), "/" separates components
 * like `\`, and a component that does not exist exactly is matched without
 * regard to case.
 *
 * Threads.  The kernel creates no threads; any host thread may call it.
 * Start-up, shutdown, module registration, API trace output and message
 * lookups are serialised by the process-wide start-up lock; logging, error
 * recording, pooled allocation, file opening and the locale tables have
 * locks of their own, which exist from VXStartup() to the final
 * VXShutdown().  Kernel operations of other threads must have ended before
 * the final VXShutdown().  An ini handle (#VXIniHandle), a record list
 * (#VXList) and an open file belong to one user at a time: the kernel does
 * not lock them.  The tables and the text, date and character set routines
 * keep no state and may run on any thread.
 *
 * Shared buffers.  Only the thread that starts the kernel has an error state
 * of its own, and every other thread shares it: the message text that
 * VXErrorText() returns lives in that state and the next lookup by any
 * thread (the kernel makes lookups itself, in every raise and log report)
 * overwrites it.  A caller copies such a text at once.  Which other calls
 * return pointers into kernel storage, and how long those stay valid, each
 * call says.
 *
 * The settings that start-up reads are listed in docs/settings.md and by
 * VXSettingTable().
 */
#ifndef VXRT_H
#define VXRT_H

#include <stddef.h>
#include <stdint.h>

/** @cond VXRT_INTERNAL */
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
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup lifecycle Life cycle
 * Start-up and shutdown, modules, the library's entry point and version,
 * the start-up state and the parameters of a host's exported functions.
 *
 * @defgroup settings Settings and ini files
 * Ini files held in memory, the kernel ini that start-up reads its settings
 * from, and the table of those settings.
 *
 * @defgroup files Files, paths and text
 * File services over Windows-style paths, path composition, the program,
 * home, temporary and data directories, and the shared text routines.
 *
 * @defgroup errors Errors and log
 * Error codes, raising and recording errors, their texts in six languages,
 * message providers and the log.
 *
 * @defgroup memory Memory and lists
 * The allocator and record lists.
 *
 * @defgroup dates Dates and clocks
 * Calendar dates, day numbers, date formats, the millisecond clock and time
 * stamps.
 *
 * @defgroup charsets Character sets and locale
 * Translation between Windows-1252 and the host's OEM character set, plain
 * letters, accent-blind comparison and the locale file.
 *
 * @defgroup crash Crash dumps
 * The filter that writes a minidump when a fault reaches no handler, and
 * says on standard error where it is.
 *
 * @defgroup ui User interface
 * The error dialog and message boxes, off until the host turns the user
 * interface on; VXDiskPrompt() asks for a missing disk the same way.
 *
 * @defgroup internal Kernel steps a host does not call
 * The set-up and shutdown steps that VXStartup() and the final VXShutdown()
 * take, the entry point and the fault filter that the library and the
 * platform call, and the allocator's modes behind VXMemAlloc() and
 * VXMemFree().  The library exports them with the other operations, and
 * each is declared among its subsystem's; a host calls none of them.
 */

/** @addtogroup lifecycle
 * @{ */

/** @name Version
 * The version of this header; VXLibraryVersion() gives the library's.
 * @{ */
#define VXRT_VERSION_MAJOR 1        /**< Major version: changes break hosts. */
#define VXRT_VERSION_MINOR 0        /**< Minor version: additions. */
#define VXRT_VERSION_PATCH 0        /**< Patch level: fixes. */
#define VXRT_VERSION "1.0.0"        /**< "MAJOR.MINOR.PATCH" */
#define VXRT_VERSION_NUMBER 1000000 /**< MAJOR * 1000000 + MINOR * 1000 + PATCH */
/** @} */

/** @} */

/** @addtogroup files
 * @{ */
/** Size of every path buffer in bytes: a path holds at most 255 characters. */
#define VX_PATH_SIZE 256
/** @} */

/* ------------------------------------------------------------------------
 * Life cycle
 * ------------------------------------------------------------------------ */

/** @addtogroup lifecycle
 * @{ */

/** @name Start-up options
 * The options of VXStartup(), ORed together; bits not listed have no effect.
 * Only the outermost start-up's options count (VXStartState::options).
 * @{ */
/** The kernel ini stays open after start-up, so that VXConfigGetString()
 * and the other kernel-ini getters keep reading it; without it start-up
 * closes the ini at its end and the getters give their defaults.  On a
 * nested start-up: open the kernel ini again (or count one more open).  An
 * ini kept open stays open across the final VXShutdown(); the next
 * outermost start-up discards it. */
#define VXSTART_KEEP_INI 0x0001u
/** Console logging on, whatever "LogConsole" says. */
#define VXSTART_CONSOLE_ON 0x0002u
/** "LogConsole" defaults to 1 instead of 0. */
#define VXSTART_CONSOLE_DEFAULT 0x0004u
/** While start-up runs, VXDirCheck() reports nothing and returns 0: a
 * missing or invalid ProgDir, HomeDir, TempDir or data directory is no
 * error.
 * Start-up removes the bit when it ends. */
#define VXSTART_QUIET_DIRS 0x0010u
/** Directory names are used as written, without checking them against the
 * file system (VXDirCheck(), VXDirValidate(), VXFileMakePath()). */
#define VXSTART_NO_FS_CHECKS 0x0080u
/** `VXINI` is not consulted, and VXFileSearch() (the search for the kernel
 * ini, for "vxapi.ini" and a host's own) looks in the program directory
 * only. */
#define VXSTART_PROGDIR_INI 0x0100u
/** A kernel ini that is not found is no error (without it: -1031).  Start-up
 * clears the bit when the ini was named, by the caller or by `VXINI`: a
 * named file must exist. */
#define VXSTART_INI_OPTIONAL 0x0200u
/** Console logging off, whatever "LogConsole" says; wins over
 * #VXSTART_CONSOLE_ON. */
#define VXSTART_CONSOLE_OFF 0x0400u
/** The kernel never asks the user to insert a removable disk
 * (VXDiskPrompt()). */
#define VXSTART_NO_DISK_PROMPT 0x2000u
/** Start-up opens the log file for appending, as a "LogFile" name that
 * begins with "+" does: a tool that starts the kernel as a host would
 * (vxrt env) keeps what the host's log holds. */
#define VXSTART_LOG_APPEND 0x4000u
/** Start-up reads "LogFile" but opens no log file; VXLogOpen() can open one
 * later. */
#define VXSTART_NO_LOG_OPEN 0x8000u
/** @} */

/** A module's start and stop function: phase 0 starts the module (a
 * non-zero result fails the start-up and ends the walk), phase 1 stops it
 * (the result is ignored).  It runs under the start-up lock on the thread
 * that calls VXStartup() or VXShutdown(), and may call any kernel
 * operation. */
typedef int32_t (*VXModuleFunc)(int32_t phase);

/** A module record, owned by the module that registers it, which leaves it
 * in place while it is in the module list (VXModuleRegister()). */
typedef struct VXModule {
    struct VXModule *next; /**< The next record of the list, or null; the kernel's. */
    VXModuleFunc function; /**< Start and stop function; set by VXModuleRegister(). */
} VXModule;

/** Start-up state, filled by VXStartup() and read by every part of the
 * kernel without a lock (VXStartupState()).  Written only under the start-up
 * lock by the outermost VXStartup(); the final VXShutdown() leaves the texts
 * and directories as they were until the next outermost start-up resets
 * them.  Directories are full paths without a trailing backslash (a root
 * keeps it). */
typedef struct VXStartState {
    char program[32];      /**< Program name, upper-cased, at most 31 characters. */
    char version[32];      /**< Version as the host gave it, at most 31 characters. */
    char title[80];        /**< "name version" as the host gave them: message box captions. */
    char ini_base[256];    /**< Default ini base name: the first program name up to its
                                first ".", set once per process. */
    uint32_t options;      /**< VXSTART_... of the outermost start-up (without
                                #VXSTART_QUIET_DIRS once it ended). */
    char ini_path[256];    /**< Full path of the kernel ini, "" when none was found. */
    char section[80];      /**< The settings section: the program's section, or "VXDefault". */
    char prog_dir[256];    /**< ProgDir: the program directory. */
    char home_dir[256];    /**< HomeDir: relative names resolve against it. */
    char temp_dir[256];    /**< TempDir: the temporary directory. */
    char data_dir[256];    /**< DataDir, or "$" while the data-directory list holds
                                more than one directory (VXDataDirEntry()). */
    uint16_t language;     /**< Current language (44, 1, 31, 33, 34, 49, or any number the
                                "Language" setting gave); 0 while none is chosen. */
    uint16_t start_count;  /**< VXStartup() calls not yet matched by VXShutdown(). */
    int32_t start_result;  /**< Result of the outermost VXStartup(). */
    uint32_t ini_searched; /**< The ini search has run in this start-up. */
    uint32_t ini_found;    /**< ... and found a file. */
    VXModule *modules;     /**< Registered modules, most recently registered first. */
} VXStartState;

/** @} */

/** @addtogroup settings
 * @{ */

/** Kernel settings that start-up reads and the other parts consult
 * (VXKernelSettings()). */
typedef struct VXSettings {
    uint32_t log_errors;        /**< "LogErrors": every raised error is logged. */
    uint32_t break_on_error;    /**< "BreakOnError": every raised error breaks. */
    int32_t log_trace;          /**< "LogTrace"; bit 0 traces file opens. */
    uint32_t dump_type;         /**< "MiniDumpType": bit 0x1 adds the writable mappings of the
                                     modules, 0x2 every readable mapping. */
    uint32_t dump_on_exception; /**< "DebugDumpOnException": the crash-dump filter stays. */
    uint32_t handle_count;      /**< File handles asked for ("Files"), 0 = none. */
} VXSettings;

/** @} */

/** @addtogroup lifecycle
 * @{ */

/** Starts the kernel, or counts one more start.
 *
 * The outermost call (no start not yet matched by VXShutdown()) does the
 * work: it resets the kernel's state, takes the program identity, finds and
 * opens the kernel ini, chooses the settings section, reads every setting
 * (docs/settings.md) and sets up the log, the directories, the allocator,
 * the data directories and the locale, then calls the start functions of the
 * registered modules and closes the kernel ini (unless #VXSTART_KEEP_INI).
 * The first error met is the result; the steps after it still run, except
 * the "Files" request and the OEM character set (after a kernel-ini
 * failure) and the locale and the module start functions (after any
 * failure).  Whatever the result, the kernel is started and the call needs
 * its VXShutdown().
 *
 * A nested call (the kernel already started) changes no setting: it counts
 * itself and returns the outermost call's result when that failed, else 0
 * or, with #VXSTART_KEEP_INI, the code of opening the kernel ini again.
 *
 * The kernel ini is the file named by ini_name, else by the environment
 * variable `VXINI` (`file[,section]`, not with #VXSTART_PROGDIR_INI), else
 * `PROGRAM.ini` (the program name up to its first "." in upper case; the
 * base name of the first start-up lasts for the process) and then
 * "vxcommon.ini"; each is looked for as named (against the current
 * directory), in the program directory and along "PATH" (VXFileSearch()),
 * and on Linux, when that finds nothing, in the directory of the running
 * executable, in `$XDG_CONFIG_HOME` (when it is an absolute path, else in
 * `~/.config`) and in `/etc`, as a host's ini beside its program or in the
 * user's or the system's configuration; with #VXSTART_PROGDIR_INI only in
 * the program directory.  VXStartupSettings() tells which name and place
 * found it.
 * The settings section is section_spec, else the section named in
 * `VXINI`, else the upper-cased program name; when the file has no such
 * section (a file section name may be a pattern such as `REPORT*`),
 * "VXDefault".
 *
 * @param program the program's name; at most 31 characters are taken,
 *        longer names are cut.
 * @param version the program's version; at most 31 characters.
 * @param revision a revision text; accepted and not used.
 * @param options the start-up options, VXSTART_... ORed.
 * @param ini_name the kernel ini's name (a bare name, a relative or a full
 *        path, "ini" added when it has no extension; at most 255
 *        characters), or null or "" to let the kernel search.
 * @param section_spec the settings section: its text before the first ","
 *        (at most 79 characters), or null.
 * @return 0 when the kernel is ready, else the first error:
 *         -1002 "Invalid multi-threading instance" (the library is not
 *         attached; nothing happens);
 *         -1031 "Could not locate ini file" (no kernel ini and no
 *         #VXSTART_INI_OPTIONAL, or a named file that does not exist);
 *         -1032 "Could not create log file";
 *         -1037 "Invalid data directory";
 *         -1038 "Could not create temporary directory";
 *         -1033 "Invalid memory configuration" and -1001 "Out of memory"
 *         (VXMemConfigure());
 *         -1025, -1027, -1028 from VXDirCheck() of ProgDir and HomeDir
 *         (-1028 also when the library's own path does not fit);
 *         -1016 and the other codes of VXIniOpen() but -1010;
 *         -1074, -1075, -1012, -1001 of the locale (VXLocaleSetup());
 *         or a module start function's code. */
VXAPI int32_t VXStartup(const char *program, const char *version, const char *revision,
                        uint32_t options, const char *ini_name, const char *section_spec);
/** Ends one start-up.
 *
 * A negative code is reported first, on every call: the application error
 * report (VXAppError()) with the current language's caption ("Application
 * error") writes the program name, the caption and the newest error chain
 * to the log.  The call that matches the outermost VXStartup() calls the
 * modules' stop functions and takes the kernel down: the locale, console
 * logging, the data-directory list, the allocator's pools, the log file, the
 * error ring, the per-start locks and the language.  The start-up state's
 * texts and directories, the crash-dump filter and a kernel ini that
 * #VXSTART_KEEP_INI kept open stay.  Without a start to match, or before
 * the library is attached, nothing happens.  Other threads' kernel
 * operations must have ended.
 *
 * @param code the host's last result; negative codes are reported. */
VXAPI void VXShutdown(int32_t code);
/** Adds a module to the module list or takes it out, under the start-up
 * lock.
 *
 * With a function, a record that is not listed gets the function and goes
 * to the head of the list; a listed record stays as it is (its function is
 * not replaced).  With a null function a listed record is taken out.
 * Registering calls nothing: a module added while the kernel runs starts
 * itself, and the final VXShutdown() still calls its stop phase.  The
 * outermost VXStartup() calls the start phases in list order, the final
 * VXShutdown() the stop phases.
 *
 * @param module the module's record, which stays in place while it is
 *        listed; null is ignored.
 * @param function the start and stop function, or null to take the module
 *        out. */
VXAPI void VXModuleRegister(VXModule *module, VXModuleFunc function);

/** The library's entry point.  The library calls it itself when it is
 * loaded and unloaded; a host never needs to.  Process attach creates the
 * start-up lock and the message provider lock (before it, VXStartup()
 * returns -1002); process detach deletes them and removes the crash-dump
 * filter, and does not shut a started kernel down.
 *
 * @param module the library's module handle (process attach).
 * @param reason 1 process attach, 0 process detach, 2 and 3 thread attach
 *        and detach (nothing happens).
 * @param reserved not used.
 * @return 1.
 * @ingroup internal */
VXAPI int32_t VXLibraryEntry(void *module, uint32_t reason, void *reserved);

/** The library's version, #VXRT_VERSION as the library was built with it,
 * for a host to check at run time against the header it was compiled with.
 * Any thread, at any time, also before VXStartup().
 *
 * @return "MAJOR.MINOR.PATCH", a constant text. */
VXAPI const char *VXLibraryVersion(void);

/** @} */

/** @addtogroup crash
 * @{ */

/** Installs the kernel's filter for faults that no handler takes, unless a
 * debugger is attached.  The outermost VXStartup() calls it in its state
 * reset (the dump type goes back to 0); start-up removes the filter again
 * when "DebugDumpOnException" is 0.
 *
 * On a fault the filter loads the dump writer from ProgDir, else by the
 * system's library search, writes a minidump of the process ("Error.mdmp"
 * in a directory `PROGRAM-VERSION-YYYY-MM-DD-HH-MM-SS` of its own in
 * HomeDir, which a clock that cannot tell the local time skips, else in
 * HomeDir, else in TempDir) with the dump type of
 * "MiniDumpType", and lets the process end with the fault's default action.
 * Nothing is reported or logged; once a dump is written the filter writes
 * one line to standard error, `vxrt: crash dump written to PATH` with the
 * file's full path in the system's form (one write of a buffer held ready;
 * on Linux a standard error that nobody reads raises no SIGPIPE).  On
 * Windows the writer is the system's dbghelp.dll (MiniDumpWriteDump).  On
 * Linux it is libvxdump64.so or libvxdump32.so, loaded by the helper
 * program vxdump64 or vxdump32 (from ProgDir, else beside the kernel
 * library), which writes the dump from a
 * process of its own, so that a corrupted heap still gives one; without a
 * helper the writer is loaded into the failing process.  The writer and the
 * helper are taken from a directory only where they and the directory
 * belong to root or the process's user and no group or other may write
 * them (not through a link); the writer is otherwise taken beside the
 * kernel library, by the same rule, else by the library search.  The dump
 * directory is made with mode 0700, and one that exists is used only when
 * it is a real directory of the process's user that no group or other may
 * write; an existing Error.mdmp is used only when it is a regular file of
 * that user's that no group or other may open, with no other link, and
 * never through a link; otherwise the next place is taken.  A process that is not dumpable (prctl
 * PR_SET_DUMPABLE 0, or a change of user) gets no dump, as from the
 * system's own core dump.  The filter takes none of the kernel's locks,
 * and no heap but where it loads the writer into the failing process, also
 * in a host that loads the library with dlopen.  The Linux filter covers
 * SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate signal stack
 * of the installing thread; a handler the host set before is replaced, not
 * chained. */
VXAPI void VXCrashFilterInstall(void);
/** Removes the kernel's filter when it is installed; the faults get their
 * default actions (a handler the host had set before is not restored). */
VXAPI void VXCrashFilterRemove(void);
/** The filter itself, which the platform calls with its description of the
 * fault; a host does not call it.  With "BreakOnStart" or "BreakOnError"
 * and no debugger the guarded breakpoint writes a dump through it and the
 * program goes on; a fault of another thread meanwhile waits for that dump
 * to be written before its own.
 *
 * @param exception_pointers the platform's description of the fault.
 * @return 1: the process ends, or a guarded breakpoint goes on.
 * @ingroup internal */
VXAPI int32_t VXCrashFilter(void *exception_pointers);

/** @} */

/** @addtogroup lifecycle
 * @{ */

/** The start-up state.  Any thread; read it while no start-up or shutdown
 * runs.
 *
 * @return the kernel's one record, which stays valid for the life of the
 *         process and changes with every outermost start-up. */
VXAPI const VXStartState *VXStartupState(void);
/** @} */

/** @addtogroup settings
 * @{ */
/** The kernel settings that start-up read.
 *
 * @return the kernel's one record, valid for the life of the process and
 *         rewritten by every outermost start-up. */
VXAPI const VXSettings *VXKernelSettings(void);
/** @} */

/** @addtogroup crash
 * @{ */
/** A place where the crash-dump filter would write a dump now, in the order
 * it tries them: 0 the directory of this crash's own in HomeDir
 * (<code>HOMEDIR\\PROGRAM-VERSION-YYYY-MM-DD-HH-MM-SS\\Error.mdmp</code>,
 * the letters standing for the local time of the crash), 1
 * <code>HOMEDIR\\Error.mdmp</code>, 2 <code>TEMPDIR\\Error.mdmp</code>
 * (VXCrashFilterInstall() says when each is taken).  It tells nothing of
 * whether the filter is installed (VXSettings::dump_on_exception).  Read it
 * while no start-up or shutdown runs.
 *
 * @param n the place, 0 to 2.
 * @param out a #VX_PATH_SIZE buffer: the path, cut to fit; "" for another n.
 * @return 1 for a place, 0 for another n. */
VXAPI int32_t VXCrashDumpPlace(uint16_t n, char *out);
/** @} */

/** @addtogroup files
 * @{ */

/** Directory, file part and extension of a file path.
 *
 * A path of more than two characters that ends with ":" is a device name:
 * no directory.  Otherwise the path is composed as a directory
 * (VXFileMakePath(), errors not reported); when that names an existing
 * directory (and #VXSTART_NO_FS_CHECKS is not in force), it is the
 * directory and the file part is empty.  Else the
 * composed path is split behind its last ":" or `\` (after a UNC server and
 * share), the directory being completed to a full path when the path names
 * something that is not a directory.
 *
 * @param path the path; null counts as "".
 * @param dir null, or a #VX_PATH_SIZE buffer for the directory.
 * @param file null, or a #VX_PATH_SIZE buffer for the file part.
 * @param ext null, or a 9-byte buffer for the extension behind the file
 *        part's last "." (at most 8 characters).
 * @return 0, or the composition's code (-1025, -1027, -1028), which is not
 *         reported. */
VXAPI int32_t VXPathSplit(const char *path, char *dir, char *file, char *ext);

/** @} */

/* ------------------------------------------------------------------------
 * Text routines
 * ------------------------------------------------------------------------ */

/** @addtogroup files
 * @{ */

/** @name Text routines
 * None of them fails or raises an error: they cut, return 0 or return null.
 * @{ */

/** Upper case of every Windows-1252 byte: a to z, the accented small
 * letters (0xE0 to 0xFE but 0xF7), 0x9A, 0x9C and 0xFF map to their
 * capitals; every other byte to itself.  VXLowerTable is its inverse. */
VXAPI extern const unsigned char VXUpperTable[256];
/** Class bits (VXCC_...) of every Windows-1252 byte; bytes from 0x80 have
 * none. */
VXAPI extern const unsigned char VXCharClass[256];

#define VXCC_CONTROL 0x01 /**< Control character: 0x00 to 0x1F, 0x7F. */
#define VXCC_PRINT 0x02   /**< Printable ASCII: 0x20 to 0x7E. */
#define VXCC_SPACE 0x04   /**< White space: tab, line feed, vertical tab, form feed, CR, blank. */
#define VXCC_PUNCT 0x08   /**< ASCII punctuation. */
#define VXCC_ALPHA 0x10   /**< ASCII letter. */
#define VXCC_DIGIT 0x20   /**< Decimal digit. */
#define VXCC_UPPER 0x40   /**< Upper-case ASCII letter. */
#define VXCC_LOWER 0x80   /**< Lower-case ASCII letter. */

/** Appends a text to the one in a buffer, as much as fits.
 *
 * @param dst the buffer, holding a NUL-terminated text.
 * @param src the text to append; null appends nothing.
 * @param size the buffer's size in bytes; the result has at most size - 1
 *        characters and its NUL (nothing is appended when dst already holds
 *        size - 1 or more). */
VXAPI void VXStrAppend(char *dst, const char *src, uint32_t size);
/** Copies the next token of a text.
 *
 * With a delimiter other than the blank the token runs to the delimiter or
 * the end.  With the blank as delimiter white space (#VXCC_SPACE) is
 * skipped before the token, the token runs to white space, and the white
 * space behind it is skipped too.  The rest of a token that does not fit is
 * skipped.
 *
 * @param dst a buffer of width bytes for the token.
 * @param src the text; null counts as "".
 * @param width dst's size: the token is cut to width - 1 characters.
 * @param delimiter the character that ends a token.
 * @return a pointer into src behind the delimiter (possibly at its end: an
 *         empty rest), or null when no delimiter followed (for the blank:
 *         when nothing follows the token). */
VXAPI const char *VXStrToken(char *dst, const char *src, uint32_t width, char delimiter);
/** Reads a number as the ini getters do.
 *
 * Leading blanks are skipped; "'" and a character give that character's
 * code; "0x" or "0X" starts hexadecimal digits, else decimal digits are
 * read, with an optional "-" or "+" before them; a first character among
 * ",", "/" and ":" reads as 0.  After the number blanks and one separator
 * ("," "/" ":") with the blanks behind it are skipped, so that dates such
 * as 12/05/2018 read one number at a time.  Arithmetic wraps in 32 bits
 * (4294967295 reads as -1).
 *
 * @param text the text; null reads as 0.
 * @param end null, or where the position behind what was read is stored (the
 *        start of text when no number was found).
 * @return the number, 0 when there is none. */
VXAPI int32_t VXParseNumber(const char *text, const char **end);
/** The ini files' truth test.
 *
 * @param text the text; null is false.
 * @return 1 when the first character behind leading blanks is "1", "T",
 *         "t", "Y" or "y", or "O" or "o" followed by "N" or "n"; else 0. */
VXAPI int32_t VXIsTrue(const char *text);
/** Matches a text against a pattern without regard to case (#VXUpperTable).
 *
 * "*" matches any run of characters, "?" any one character.  The literal
 * run behind a "*" is matched at its leftmost occurrence only, without
 * backtracking: `*c` does not match "cbc".
 *
 * @param pattern the pattern; null counts as "".
 * @param text the text; null counts as "".
 * @return 1 when the whole text matches, else 0. */
VXAPI int32_t VXMatchWild(const char *pattern, const char *text);
/** Feeds bytes into a CRC-32 register (the reflected polynomial 0xEDB88320
 * of IEEE 802.3), without inverting the start value or the result: for the
 * usual CRC-32 pass 0xFFFFFFFF and invert what comes back.
 *
 * @param crc the register's value.
 * @param data the bytes.
 * @param length the number of bytes; 0 returns crc unchanged.
 * @return the new register value. */
VXAPI uint32_t VXCrc32(uint32_t crc, const void *data, uint32_t length);
/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * Ini files
 * ------------------------------------------------------------------------ */

/** @addtogroup settings
 * @{ */

/** The per-section key index of an ini handle, which lookups build when
 * first needed and every change drops; internal to the kernel. */
typedef struct VXIniIndex VXIniIndex;

/** An ini file held whole in memory.
 *
 * The format: a line that begins with "[" is a section header, the name
 * running to the next "]" (cut to 79 characters); a file's section names
 * are patterns (VXMatchWild()), and the first section in the file that
 * matches the name asked for answers.  In a section, every "=" of a line is
 * a candidate: its key is the whole line up to it, compared by length and
 * without regard to ASCII case, nothing trimmed (`Key = 5` defines the key
 * "Key " with the value " 5"); keys asked for are cut to 39 characters.  A
 * value runs to the line's end; the string getters drop its trailing
 * blanks.  A line that begins with "+" continues the key above it
 * (VXIniNextLine()).  There are no comments, quotes or escapes; lines before
 * the first header belong to no section.  Carriage returns are removed when
 * the file is read, the text ends at its first NUL, and a UTF-8 byte-order
 * mark at the start is skipped (and kept by a save).
 *
 * A handle has no lock: its owner serialises its use.  The fields are the
 * kernel's; a host reads them at most, and relies on none of the search
 * state. */
typedef struct VXIniHandle {
    uint16_t open_count; /**< 1 after VXIniOpen() (also when it failed), 0 after VXIniClose();
                              the kernel ini counts its opens here. */
    char *text;          /**< The text, then <code>\\n[</code> and a NUL; null while no text
                              is loaded. */
    uint32_t capacity;   /**< The text buffer's size in bytes. */
    uint32_t length;     /**< The text's length, without the tail. */
    /** @name Search state
     * The kernel's own: the searches set these fields and every change of the
     * text clears them, and their meaning may change; a host must not rely
     * on them.
     * @{ */
    char *cursor;          /**< Start of the line behind the last key found; null after a
                                key search that failed. */
    char *section;         /**< First character of the current section's name, or null. */
    char *header_end;      /**< Its "]". */
    char *body_start;      /**< First character of the line behind its header. */
    char *body_end;        /**< "[" of the next header or of the tail. */
    char section_name[80]; /**< The name that made the current section current. */
    VXIniIndex *index;     /**< Built by the lookups, dropped on every change; or null. */
    /** @} */
} VXIniHandle;

/** Opens an ini file: reads its whole text into the handle.
 *
 * The file is opened with VXFileOpen() (no directory, default extension
 * "ini", read-only), so relative names resolve against HomeDir and the "$"
 * and "!" prefixes work; a pipe or FIFO is read until its writers are done,
 * at most 16 MiB of it and with at most 10 seconds without data each time.
 * The handle's open count is 1 afterwards whatever the result: a handle
 * whose open failed has no text, gives defaults and is closed all the same.
 *
 * @param ini the handle; its old contents are not freed (close it first).
 * @param name the file's name, or null for an empty text (no file).
 * @return 0, or the code of VXFileOpen() (-1010 "File not found", -1016
 *         "File access denied", ...; reported there), -1001 "Out of memory",
 *         -1005 "Ini file too large" (a file of 4 GiB or more, or a pipe
 *         that sends more than 16 MiB), -1012 "File read failure" (a pipe
 *         that sends nothing for 10 seconds), -1016 for something that is
 *         neither a file nor a pipe. */
VXAPI int32_t VXIniOpen(VXIniHandle *ini, const char *name);
/** Frees the handle's text and index and empties it (open count 0).
 *
 * @param ini the handle. */
VXAPI void VXIniClose(VXIniHandle *ini);
/** Makes a section current.
 *
 * @param ini the handle.
 * @param section the name asked for, matched against the file's section
 *        patterns; null takes the current section, else the first one.
 * @return 1 when a section answers, 0 when none does or the handle has no
 *         text. */
VXAPI int32_t VXIniFindSection(VXIniHandle *ini, const char *section);
/** Finds a key in the current section, without fallback.
 *
 * @param ini the handle.
 * @param key the key, compared in full (not cut).
 * @return the value inside the handle's text (it runs to the line feed and
 *         stays valid until the text changes or the handle is closed), or
 *         null when there is no current section or no such key. */
VXAPI char *VXIniFindKey(VXIniHandle *ini, const char *key);
/** Finds a key in a section, falling back to the section "VXDefault".
 *
 * @param ini the handle.
 * @param section the section asked for; null is the current or first one
 *        (no fallback then).
 * @param key the key, cut to 39 characters.
 * @return the value inside the handle's text, as VXIniFindKey(), or null. */
VXAPI char *VXIniLookup(VXIniHandle *ini, const char *section, const char *key);
/** A text value, with the fallback to "VXDefault".
 *
 * @param ini the handle.
 * @param section the section (VXIniLookup()).
 * @param key the key.
 * @param def the default, given when the key is not found; null is "".
 * @param out a buffer of size bytes: the value without its trailing blanks,
 *        cut to size - 1 characters.
 * @param size out's size, at least 1.
 * @return 1 when the key was found (also with an empty value), 0 when the
 *         default was given. */
VXAPI int32_t VXIniGetString(VXIniHandle *ini, const char *section, const char *key,
                             const char *def, char *out, uint16_t size);
/** A number value (VXParseNumber()), with the fallback to "VXDefault".
 *
 * @param ini the handle.
 * @param section the section (VXIniLookup()).
 * @param key the key.
 * @param def the default.
 * @return the number; a key with no number reads 0, a missing key def. */
VXAPI int32_t VXIniGetInt(VXIniHandle *ini, const char *section, const char *key, int32_t def);
/** A truth value (VXIsTrue()), with the fallback to "VXDefault".
 *
 * @param ini the handle.
 * @param section the section (VXIniLookup()).
 * @param key the key.
 * @param def the default.
 * @return 1 or 0; a missing key gives def. */
VXAPI int32_t VXIniGetBool(VXIniHandle *ini, const char *section, const char *key, int32_t def);
/** The next continuation line ("+" line) behind the key found last.
 *
 * @param ini the handle.
 * @param out a buffer of size bytes: the text behind the "+" without its
 *        trailing blanks, cut to size - 1 characters.
 * @param size out's size, at least 1.
 * @return 1 and the line, or 0 when the next line does not begin with "+"
 *         (or no key was found). */
VXAPI int32_t VXIniNextLine(VXIniHandle *ini, char *out, uint16_t size);
/** Forgets the current section: the next lookup searches again.
 *
 * @param ini the handle. */
VXAPI void VXIniForgetSection(VXIniHandle *ini);

/** @name The kernel ini
 * One global handle with an open count, read by start-up.  Start-up opens
 * it on the file it found and closes it at its end unless
 * #VXSTART_KEEP_INI is given (or a nested start-up with #VXSTART_KEEP_INI
 * counted one more open); once it is closed every getter here gives its
 * default.  The handle is not locked: use it from one thread at a time,
 * outside start-up and shutdown.
 * @{ */
/** Opens the kernel ini, or counts one more open when it is open (also
 * after an open that failed, which counts as one and loaded no text).
 *
 * @param name the file's name (as for VXIniOpen()); not used while the ini
 *        is open.
 * @return 0, or the codes of VXIniOpen(). */
VXAPI int32_t VXConfigOpen(const char *name);
/** Takes one open off the kernel ini; the last one frees its text. */
VXAPI void VXConfigClose(void);
/** Whether the kernel ini has a section that answers a name.
 *
 * @param section the name.
 * @return 1 or 0 (also while no text is loaded). */
VXAPI int32_t VXConfigSectionExists(const char *section);
/** VXIniGetString() on the kernel ini; needs #VXSTART_KEEP_INI after
 * start-up.
 *
 * @param section the section, normally VXStartState::section.
 * @param key the key.
 * @param def the default; null is "".
 * @param out a buffer of size bytes.
 * @param size out's size, at least 1.
 * @return 1 when the key was found, else 0. */
VXAPI int32_t VXConfigGetString(const char *section, const char *key, const char *def, char *out,
                                uint16_t size);
/** VXIniGetInt() on the kernel ini; needs #VXSTART_KEEP_INI after start-up.
 *
 * @param section the section.
 * @param key the key.
 * @param def the default.
 * @return the number, or def. */
VXAPI int32_t VXConfigGetInt(const char *section, const char *key, int32_t def);
/** VXIniGetBool() on the kernel ini; needs #VXSTART_KEEP_INI after
 * start-up.
 *
 * @param section the section.
 * @param key the key.
 * @param def the default.
 * @return 1 or 0, or def. */
VXAPI int32_t VXConfigGetBool(const char *section, const char *key, int32_t def);
/** VXIniNextLine() on the kernel ini; needs #VXSTART_KEEP_INI after
 * start-up.
 *
 * @param out a buffer of size bytes.
 * @param size out's size, at least 1.
 * @return 1 and the line, or 0. */
VXAPI int32_t VXConfigNextLine(char *out, uint16_t size);
/** The kernel ini's handle.
 *
 * @return the one global handle (its text is null while the ini is
 *         closed). */
VXAPI VXIniHandle *VXConfigHandle(void);
/** @} */

/** @name The kernel's settings
 * @{ */
/** The settings that start-up reads from the settings section (with the
 * fallback to "VXDefault"), in the order it reads them: each with its kind,
 * the default it is read with, and the size of the buffer a text (and each
 * of its "+" lines) is read into.  A few defaults depend on the start-up and
 * stand here as start-up takes them when nothing else decides:
 * "MiniDumpType" (the dump type before start-up), "LogConsole"
 * (#VXSTART_CONSOLE_DEFAULT), "LogFile" ("vxerrors" with "LogErrors" on),
 * "ProgDir" and "DataDir" (the library's directory), "TempDir" ("TEMP",
 * "TMPDIR", the system's),
 * "LocaleCollation" ("Locale").  docs/settings.md describes each. */
#define VXSETTING_BOOL 1u /**< A truth value (VXIsTrue()). */
#define VXSETTING_INT 2u  /**< A number (VXParseNumber()). */
#define VXSETTING_TEXT 3u /**< A text; "Files" is read as a text and then as a number. */
/** @name The part of the kernel whose set-up takes a setting (VXSettingInfo::part)
 * @{ */
#define VXPART_MESSAGES 1u /**< The message language ("Language"). */
#define VXPART_CRASH 2u    /**< The crash-dump filter. */
#define VXPART_LOG 3u      /**< The log: its outputs, prefixes and file. */
#define VXPART_TIME 4u     /**< Date formats and clocks. */
#define VXPART_ERRORS 5u   /**< Raising errors: logging and breaking on each. */
#define VXPART_STARTUP 6u  /**< Start-up itself: its break, the file handles asked for. */
#define VXPART_DIRS 7u     /**< The directories and the file services' trace. */
#define VXPART_CHARSET 8u  /**< The host's (OEM) character set. */
#define VXPART_MEMORY 9u   /**< The allocator. */
#define VXPART_LOCALE 10u  /**< The locale and its collation. */
/** @} */
/** One entry of VXSettingTable().  Every setting is read from the settings
 * section, with the fallback to "VXDefault". */
typedef struct VXSettingInfo {
    const char *key;    /**< The key, as the kernel spells it (keys match without regard
                             to case). */
    uint16_t kind;      /**< VXSETTING_... */
    uint16_t size;      /**< The buffer of a text and of its "+" lines, NUL included. */
    uint16_t continued; /**< 1: "+" lines follow the key. */
    uint16_t part;      /**< VXPART_...: whose set-up takes it. */
    int32_t number;     /**< The default of a BOOL or INT setting. */
    const char *text;   /**< The default of a TEXT setting. */
} VXSettingInfo;
/** The table of the kernel's settings.
 *
 * @return a constant table, ended by an entry whose key is null. */
VXAPI const VXSettingInfo *VXSettingTable(void);

/** @name Where a setting's value came from (VXSettingValue::origin)
 * @{ */
/** The default: the table's, or the one start-up decides (see
 * VXSettingTable()); TempDir's on Windows when no variable names it. */
#define VXORIGIN_DEFAULT 0u
#define VXORIGIN_SECTION 1u   /**< The settings section. */
#define VXORIGIN_VXDEFAULT 2u /**< "VXDefault", for a key the settings section lacks. */
#define VXORIGIN_OPTION 3u /**< A start-up option: #VXSTART_CONSOLE_ON or #VXSTART_CONSOLE_OFF. */
#define VXORIGIN_ENVIRONMENT 4u /**< An environment variable: "TEMP" or "TMPDIR" for TempDir. */
/** @} */
/** One setting as the outermost start-up read it. */
typedef struct VXSettingValue {
    uint32_t origin;   /**< VXORIGIN_... */
    int32_t number;    /**< The value of a BOOL (0 or 1) or INT setting. */
    char text[256];    /**< The value of a TEXT setting, cut to the table's size; a default
                            that start-up decides stands as start-up used it (TempDir as a
                            full path). */
    char found_in[80]; /**< The section header that held the key, as the file writes it
                            (`TOOL*`), cut to 79 characters; "" when the value is not the
                            file's. */
} VXSettingValue;

/** @name How the kernel ini was looked for (VXStartupRecord::ini_how)
 * Whether it was found, and where, VXStartupRecord::ini_place tells.
 * @{ */
#define VXINI_NONE 0u   /**< Before the first start-up. */
#define VXINI_NAMED 1u  /**< The name given to VXStartup(). */
#define VXINI_VXINI 2u  /**< The name in `VXINI`. */
#define VXINI_BASE 3u   /**< The search for `PROGRAM.ini` (VXStartState::ini_base). */
#define VXINI_COMMON 4u /**< The search for "vxcommon.ini", after `PROGRAM.ini` was not found. */
/** @} */
/** @name Where a file search found its file (VXStartupRecord::ini_place)
 * The kernel ini and "vxapi.ini" are looked for in this order; the last
 * three places only on Linux and not with #VXSTART_PROGDIR_INI, which
 * leaves the program directory alone.
 * @{ */
#define VXPLACE_NONE 0u        /**< Not found. */
#define VXPLACE_AS_NAMED 1u    /**< As named: a full path, or against the current directory. */
#define VXPLACE_PROG_DIR 2u    /**< The program directory. */
#define VXPLACE_PATH 3u        /**< A directory of "PATH". */
#define VXPLACE_EXE_DIR 4u     /**< Linux: the directory of the running executable. */
#define VXPLACE_CONFIG_HOME 5u /**< Linux: `$XDG_CONFIG_HOME` when absolute, else `~/.config`. */
#define VXPLACE_SYSTEM 6u      /**< Linux: `/etc`. */
/** @} */
/** @name How the settings section was chosen (VXStartupRecord::section_how)
 * @{ */
#define VXSECTION_PROGRAM 0u  /**< The program name. */
#define VXSECTION_GIVEN 1u    /**< The section spec given to VXStartup(). */
#define VXSECTION_VXINI 2u    /**< The section named in `VXINI`. */
#define VXSECTION_FALLBACK 3u /**< "VXDefault": no section answers the name asked. */
/** @} */
/** What the outermost start-up read and how it came to it
 * (VXStartupSettings()). */
typedef struct VXStartupRecord {
    uint32_t recorded;            /**< 1 once an outermost start-up has read its settings;
                                       0 before the first one (nothing else is filled). */
    uint32_t ini_how;             /**< VXINI_... */
    uint32_t ini_place;           /**< VXPLACE_...: where the search found the file;
                                       #VXPLACE_NONE when it found none. */
    char ini_asked[256];          /**< The name looked for: the one given or in `VXINI`, or for
                                       the search the base name (then "vxcommon"). */
    char ini_path[256];           /**< The full path of the file, "" when none was found. */
    uint32_t section_how;         /**< VXSECTION_... */
    char section_asked[80];       /**< The section asked for before the fallback. */
    uint32_t count;               /**< Entries of values: those of VXSettingTable(); 0 before
                                       the first start-up. */
    const VXSettingValue *values; /**< Entry i is the setting of VXSettingTable() entry i. */
} VXStartupRecord;
/** Every setting as the outermost start-up read it, with where each value
 * came from, and how it found the kernel ini and the settings section.
 * Start-up reads every setting of VXSettingTable() through this record, also
 * those that a failure earlier in it leaves unused.  Any thread, at any
 * time, also before the first start-up (recorded is then 0) and after the
 * final VXShutdown() (the record of the last start-up stays); read it while
 * no start-up runs.
 *
 * @return the kernel's one record, valid for the life of the process and
 *         rewritten by every outermost start-up; never null. */
VXAPI const VXStartupRecord *VXStartupSettings(void);
/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * Paths and directories
 * ------------------------------------------------------------------------ */

/** @addtogroup files
 * @{ */

/** @name Paths and directories
 * Path routines raise their failures as origins with the path as detail and
 * return them: -1025 "Disk read failure" (access denied), -1027 "Invalid
 * drive", -1028 "Invalid directory", -1029 "Could not create directory".
 * They read the kernel's directories without a lock: call them while no
 * start-up or shutdown runs.
 * @{ */

/** The full path of a name, as the system completes it against the current
 * directory.
 *
 * @param out a #VX_PATH_SIZE buffer: the full path, or on failure the name
 *        as given.
 * @param dir the name; null or "" is ".".
 * @param end null, or where a pointer to out's terminating NUL is stored.
 * @return 0, -1028 (also for a full path of 256 characters or more), -1027
 *         or -1025. */
VXAPI int32_t VXFullPath(char *out, const char *dir, char **end);
/** The operating system's own name of a kernel path
 * (<code>Z:\\srv\\app.ini</code>, a mapped drive, a relative or rooted name
 * against the current directory), for a host that hands a path to code
 * outside the kernel: on Linux the Linux path, each existing component in
 * the case it has on the disk.
 *
 * @param path the kernel path.
 * @param out a buffer of size bytes; empty on failure.
 * @param size out's size.
 * @return 0, else -1027 "Invalid drive" for a drive the drive map does not
 *         name, -1028 "Invalid directory" for a path that has no such name
 *         (a "$" name too) or does not fit; raised as an origin with the
 *         path. */
VXAPI int32_t VXPathToSystem(const char *path, char *out, uint16_t size);
/** Trims, completes and checks a directory in place, creating it on demand.
 *
 * Leading and trailing blanks are removed, "" becomes the current
 * directory, one trailing `\` is dropped (not that of a root), and the
 * path is completed to a full path.  Unless #VXSTART_NO_FS_CHECKS is in
 * force it must name a directory; a missing one on a removable drive is
 * asked for (VXDiskPrompt()) when create is 0.  With create a missing
 * directory (one level) is made.  The inner attempts are not reported; the
 * final result is, once.  While start-up runs with #VXSTART_QUIET_DIRS the
 * result is always 0 and nothing is reported.
 *
 * @param path a #VX_PATH_SIZE buffer holding the directory; it receives the
 *        full path.
 * @param create non-zero: create the directory when it is missing.
 * @return 0, -1028 (also for a "$" name and for null), -1027, -1025 or
 *         -1029. */
VXAPI int32_t VXDirCheck(char *path, int32_t create);
/** Checks that a full path names an existing directory.
 *
 * @param path the full path; null counts as "".  A "$" name, and any path
 *        while #VXSTART_NO_FS_CHECKS is in force, gives 0.
 * @param skip_known non-zero: once HomeDir is set (and outside
 *        #VXSTART_QUIET_DIRS), "" and the kernel's own directories (HomeDir,
 *        ProgDir, TempDir, DataDir or the data directories) give 0 without a
 *        look at the disk.
 * @return 0, -1028, -1027 or -1025. */
VXAPI int32_t VXDirValidate(const char *path, int32_t skip_known);
/** Composes the full path of a file.
 *
 * A relative name resolves against dir, else HomeDir (else the current
 * directory).  A name beginning with "!" ignores dir (HomeDir is used), one
 * beginning with "$" uses DataDir: with several data directories the result
 * is <code>$\\name</code>, which VXFileOpen() searches for.  A name with a
 * drive (":") or a UNC name takes no directory, a rooted name
 * (<code>\\x\\cfg</code>) only the base directory's drive.  A name longer
 * than two characters that ends with ":" is a device name and is copied
 * unchanged.  Each component is cut to 254 characters, the whole to 255.
 * With HomeDir <code>C:\\Home</code> and ext "ini": cfg gives
 * <code>C:\\Home\\cfg.ini</code>, cfg.txt keeps its extension, "cfg." gives
 * <code>C:\\Home\\cfg</code>, <code>..\\cfg</code> gives
 * <code>C:\\cfg.ini</code>.
 *
 * @param out a #VX_PATH_SIZE buffer: the composed path, also on failure.
 * @param dir the directory for a relative name, or null or "" for HomeDir.
 * @param name the file's name; null counts as "", leading blanks are
 *        skipped.
 * @param ext the default extension, added when the file part has no "."
 *        (a leading "!" is skipped; "!ext" replaces an extension the name
 *        has); null or "" adds none.
 * @return 0, or the code of completing or checking the directory part
 *         (VXFullPath(), VXDirValidate()); the file part is composed all
 *         the same. */
VXAPI int32_t VXFileMakePath(char *out, const char *dir, const char *name, const char *ext);
/** Adds a directory to the data directories.  Start-up adds the "DataDir"
 * setting's "+" lines with it.
 *
 * The first directory becomes DataDir when that is empty; the second one
 * starts the list (DataDir becomes "$") with the first.  A directory that
 * is listed already, and any past the sixteenth, is dropped without an
 * error.
 *
 * @param dir the directory; it is checked with VXDirCheck() (without
 *        creation).
 * @return 0, the code of VXDirCheck(), or -1001 "Out of memory". */
VXAPI int32_t VXDataDirAdd(const char *dir);
/** Asks the user to insert the disk of a removable or CD drive (Retry or
 * Cancel, a message box titled with the program title).
 *
 * Nothing is asked, and 0 returned, while the user interface is off
 * (VXErrorUiSet()), with #VXSTART_NO_DISK_PROMPT, for a path that does not
 * begin with a drive letter, ":" and `\`, and for any other kind of drive.
 * Runs on the calling thread until the user answers.
 *
 * @param path the path that could not be reached.
 * @return 1 when the user chose Retry, else 0 (not an error code). */
VXAPI int32_t VXDiskPrompt(const char *path);
/** @} */

/* ------------------------------------------------------------------------
 * Files
 * ------------------------------------------------------------------------ */

/** @name Files
 * Files are the system's handles.  The services other than VXFileOpen()
 * and VXFileClose() use the handle they are given without a lock: a handle
 * belongs to one user at a time.
 * @{ */

/** A file handle. */
typedef intptr_t VXFile;
/** The handle of no file. */
#define VXFILE_INVALID ((VXFile)-1)

#define VXFILE_READWRITE 0x00000001u /**< Open for reading and writing. */
/** An existing file is emptied, a missing one created. */
#define VXFILE_TRUNCATE 0x00000002u
#define VXFILE_CREATE 0x00000004u /**< A missing file is created. */
/** The file must not exist yet: an existing one gives -1011. */
#define VXFILE_EXCLUSIVE 0x00000008u
/** The file position starts at the end; a write-only file is opened, not
 * re-created. */
#define VXFILE_APPEND 0x00000010u
#define VXFILE_SEQUENTIAL 0x00000020u /**< A hint: the file is read or written in order. */
/** An output file: write-only, and a name that begins with "+" appends. */
#define VXFILE_OUTPUT 0x00000040u
/** Write access only: the file is created, or emptied when it exists. */
#define VXFILE_WRITEONLY 0x00000080u
/** Others may read the file while it is open. */
#define VXFILE_SHARE_READ 0x00200000u
/** Others may read and write the file while it is open. */
#define VXFILE_SHARE_WRITE 0x00400000u
#define VXFILE_NO_PROMPT 0x01000000u /**< Never ask for a removable disk. */
/** No trace line and no error report: the code is only returned. */
#define VXFILE_SILENT 0x10000000u

/** Opens a file: composes its path, searches the data directories for a
 * "$" name, and opens it with the mode's access, sharing and creation
 * rules.
 *
 * Without a sharing flag the file is shared with no one (a reader shares
 * reading); an open that the sharing of another open refuses gives -1016,
 * also between processes.  A read-only "$" open searches the data
 * directories from the one that held the last file found; a writing one
 * starts with the first.  A missing file on a removable drive is asked for
 * (VXDiskPrompt()) unless #VXFILE_NO_PROMPT.  The attempts are not
 * reported; the result is, once, as an origin with the path (unless
 * #VXFILE_SILENT), after a trace line "! VXFileOpen(path : handle) = text"
 * when "LogTrace" has bit 0.  FIFOs and devices are opened without waiting.
 * Any thread; the composition and the open run under the file lock.
 *
 * @param out null, or a #VX_PATH_SIZE buffer for the path used (also on
 *        failure: the path that was tried).
 * @param dir the directory for a relative name (VXFileMakePath()).
 * @param name the file's name; "" and null give -1010.
 * @param ext the default extension.
 * @param mode VXFILE_... ORed; 0 opens an existing file for reading.
 * @param handle where the handle is stored (#VXFILE_INVALID on failure); null
 *        closes the file again at once.
 * @return 0, or -1010 "File not found", -1011 "File already exists", -1016
 *         "File access denied" (also a sharing conflict), -1018 "Maximum
 *         number of files open", -1019 "Could not create file", or the
 *         composition's -1025, -1027, -1028. */
VXAPI int32_t VXFileOpen(char *out, const char *dir, const char *name, const char *ext,
                         uint32_t mode, VXFile *handle);
/** Closes a file; #VXFILE_INVALID is ignored.
 *
 * @param file the handle. */
VXAPI void VXFileClose(VXFile file);
/** Deletes a file.
 *
 * @param path its full path.
 * @return 0 or -1014 "Could not delete file", raised with the path. */
VXAPI int32_t VXFileDelete(const char *path);
/** Sets the file position.
 *
 * @param file the handle.
 * @param offset bytes from the start.
 * @return 0 or -1012 "File read failure". */
VXAPI int32_t VXFileSeek(VXFile file, uint32_t offset);
/** Sets the file position to the end.
 *
 * @param file the handle.
 * @return 0 or -1012 "File read failure". */
VXAPI int32_t VXFileSeekEnd(VXFile file);
/** The file's length; the file position is left at the end.
 *
 * @param file the handle.
 * @return the length, or 0 when the seek fails or the file holds 4 GiB or
 *         more (then -1008 "File too large" is raised). */
VXAPI uint32_t VXFileLength(VXFile file);
/** Reads bytes, with one read.
 *
 * @param file the handle.
 * @param buffer count bytes; null reads nothing.
 * @param count the most bytes to read.
 * @return the number of bytes read: 0 at the end, for a count of 0 and on
 *         failure (no error is raised). */
VXAPI uint32_t VXFileRead(VXFile file, void *buffer, uint32_t count);
/** Reads one line.  A line feed, a carriage return or CR LF ends the line
 * and is given as one line feed; a line longer than size - 1 comes in
 * pieces.  The file position is left behind the line.  A pipe is read a
 * byte at a time, without a look behind a carriage return: a CR LF pair
 * there ends one line and gives an empty one.
 *
 * @param file the handle.
 * @param buffer size bytes: the line and a NUL.
 * @param size the buffer's size.
 * @return the line's length, its line feed included; 0 at the end of the
 *         file. */
VXAPI uint32_t VXFileReadLine(VXFile file, char *buffer, uint16_t size);
/** Writes a text, every line end (LF, CR or CR LF) as CR LF.
 *
 * @param file the handle.
 * @param text the text; null and "" write nothing.
 * @return 0 or -1013 "File write failure". */
VXAPI int32_t VXFileWriteText(VXFile file, const char *text);
/** Whether a file can be opened for reading: VXFileOpen() with
 * #VXFILE_SILENT, #VXFILE_NO_PROMPT and #VXFILE_SHARE_WRITE, the file
 * closed again at once.
 *
 * @param out null, or a #VX_PATH_SIZE buffer for the path.
 * @param dir the directory for a relative name.
 * @param name the file's name.
 * @param ext the default extension.
 * @return 1 or 0; nothing is reported. */
VXAPI int32_t VXFileExists(char *out, const char *dir, const char *name, const char *ext);
/** Looks for a file as named (against HomeDir or the current directory),
 * then in the program directory, then in each directory of a path list;
 * with #VXSTART_PROGDIR_INI in the program directory only.  The kernel's
 * own searches for its ini and "vxapi.ini" go on, on Linux, in the places
 * past "PATH" (#VXPLACE_EXE_DIR); this one does not.
 *
 * @param out null, or a #VX_PATH_SIZE buffer for the full path found.
 * @param name the file's name.
 * @param ext the default extension.
 * @param variable the environment variable holding the path list ("PATH"),
 *        split at ":" on Linux and ";" on Windows; null searches no list.
 * @return 1 when found, else 0; nothing is reported. */
VXAPI int32_t VXFileSearch(char *out, const char *name, const char *ext, const char *variable);
/** Removes an empty directory.
 *
 * @param path its full path.
 * @return 0, -1027, -1025 or -1028, raised with the path. */
VXAPI int32_t VXDirRemove(const char *path);
/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * Ini file writing
 * ------------------------------------------------------------------------ */

/** @addtogroup settings
 * @{ */

/** Sets a key to value, replacing its old value and continuation lines or
 * adding the key (and its section) when missing; a null value deletes the key
 * and its continuation lines.  A null section is the current or first one.
 * The rest of the text stays byte for byte; a new key goes behind the
 * section's last line that is not empty, a new section at the end.  There
 * is no fallback to "VXDefault".  A failed change leaves the text as it was;
 * when the allocator refuses to shrink the text after a deletion or a
 * shorter value, the process ends (VXFatal() with "FATAL ERROR").
 *
 * @param ini the handle.
 * @param section the section (a pattern of the file answers as in lookups).
 * @param key the key, cut to 39 characters.
 * @param value the new value, or null to delete the key.
 * @return 0 (also when there was nothing to delete), -1010 "File not found"
 *         for a handle without text, -1001 "Out of memory", or -1096
 *         "Invalid input chararacters" for a value with a line end, and a
 *         new key or section that would not read back as written (a key
 *         with "=" or a line end, or beginning with "[" or "+"; a section
 *         name with "]" or a line end). */
VXAPI int32_t VXIniSetValue(VXIniHandle *ini, const char *section, const char *key,
                            const char *value);
/** VXIniSetValue() with a number written in decimal.
 *
 * @param ini the handle.
 * @param section the section.
 * @param key the key.
 * @param number the value.
 * @return as VXIniSetValue(). */
VXAPI int32_t VXIniSetInt(VXIniHandle *ini, const char *section, const char *key, int32_t number);
/** Writes the whole text with CR LF line ends to an open file, at its
 * current position.
 *
 * @param ini the handle.
 * @param file the open file.
 * @return 0, -1010 for a handle without text, or -1013 "File write
 *         failure". */
VXAPI int32_t VXIniWrite(VXIniHandle *ini, VXFile file);
/** Writes the whole text with CR LF line ends to the named file (default
 * extension "ini").  A file on a disk is replaced by a new file written
 * beside it once that is whole on the disk (a link keeps its place: the
 * file it names is replaced); a failed save leaves the old file as it was.
 * The new file has the old one's attributes: on Linux its owner and group,
 * permission bits and extended attributes (ACLs among them); on Windows its
 * file attributes.  On Linux it has no name until it is whole (O_TMPFILE),
 * so that a save whose process is killed leaves nothing behind; where the
 * file system has no unnamed files, and on Windows, it is named "~vx", a
 * hash of the file's name, "-", a number and ".tmp", and the next save of
 * the same file removes such a file that an earlier save left and no save
 * has open (on Linux only a regular file of the process's user with one
 * name).
 *
 * On Linux a file that a new file could not stand in for is written in
 * place instead: a file with more than one hard link, or one whose owner,
 * group or extended attributes the process may not give a new file (a user
 * saving another user's file).  The old text is first copied to a new
 * owner-only file beside it; the file is then emptied and takes the new
 * text, and the copy is removed once that is on the disk.  A save that fails
 * on the way puts the old text back from the copy; one whose process is
 * killed leaves the file partly written and the copy beside it (named as
 * above, ending in ".old"), which no save removes, so that the old text can
 * be taken back.  A pipe or device takes the text as it comes.
 *
 * @param ini the handle.
 * @param name the file's name (VXFileOpen() composes it).
 * @return 0, -1010 for a handle without text, the codes of VXFileOpen()
 *         (the file is opened for writing, shared with no one), -1019
 *         "Could not create file" when the new file (or the copy of the
 *         old text) cannot be made, -1013
 *         "File write failure", or -1020 "Could not rename file" when the
 *         replacement fails. */
VXAPI int32_t VXIniSave(VXIniHandle *ini, const char *name);

/** @} */

/* ------------------------------------------------------------------------
 * Errors
 * ------------------------------------------------------------------------ */

/** @addtogroup errors
 * @{ */

/** The kernel's error codes, one X(name, code, text) row each: 0 first,
 * then the failures from -1000 down, each with its UK English text (the
 * text VXErrorTextLang() gives for language 44).  The kernel's message
 * tables and #VXErrorCode are built from it; a host can build its own
 * tables the same way.
 *
 * @param X a macro of three parameters: the name, the code and the text. */
#define VXERR_MAP(X)                                                          \
    X(VXERR_OK, 0, "OK")                                                      \
    X(VXERR_FATAL, -1000, "Fatal error")                                      \
    X(VXERR_OUT_OF_MEMORY, -1001, "Out of memory")                            \
    X(VXERR_INVALID_INSTANCE, -1002, "Invalid multi-threading instance")      \
    X(VXERR_UI_UNAVAILABLE, -1003, "User Interface unavailable")              \
    X(VXERR_INI_TOO_LARGE, -1005, "Ini file too large")                       \
    X(VXERR_INI_EXTEND, -1006, "Could not extend ini file")                   \
    X(VXERR_FILE_TOO_LARGE, -1008, "File too large")                          \
    X(VXERR_FILE_CHANGES, -1009, "Cannot detect file changes")                \
    X(VXERR_FILE_NOT_FOUND, -1010, "File not found")                          \
    X(VXERR_FILE_EXISTS, -1011, "File already exists")                        \
    X(VXERR_FILE_READ, -1012, "File read failure")                            \
    X(VXERR_FILE_WRITE, -1013, "File write failure")                          \
    X(VXERR_FILE_DELETE, -1014, "Could not delete file")                      \
    X(VXERR_ACCESS_DENIED, -1016, "File access denied")                       \
    X(VXERR_TOO_MANY_FILES, -1018, "Maximum number of files open")            \
    X(VXERR_FILE_CREATE, -1019, "Could not create file")                      \
    X(VXERR_FILE_RENAME, -1020, "Could not rename file")                      \
    X(VXERR_FILE_TIME_GET, -1023, "Failed to obtain file timestamp")          \
    X(VXERR_FILE_TIME_SET, -1024, "Failed to modify file timestamp")          \
    X(VXERR_DISK_READ, -1025, "Disk read failure")                            \
    X(VXERR_DISK_WRITE, -1026, "Disk write failure")                          \
    X(VXERR_INVALID_DRIVE, -1027, "Invalid drive")                            \
    X(VXERR_INVALID_DIR, -1028, "Invalid directory")                          \
    X(VXERR_DIR_CREATE, -1029, "Could not create directory")                  \
    X(VXERR_INVALID_OPTION, -1030, "Invalid command line option")             \
    X(VXERR_INI_NOT_FOUND, -1031, "Could not locate ini file")                \
    X(VXERR_LOG_CREATE, -1032, "Could not create log file")                   \
    X(VXERR_INVALID_MEMORY_CONFIG, -1033, "Invalid memory configuration")     \
    X(VXERR_INVALID_HOT_KEY, -1034, "Invalid hot key")                        \
    X(VXERR_HOT_KEY_IN_USE, -1035, "Hot key already in use")                  \
    X(VXERR_LANGUAGE_NOT_FOUND, -1036, "Could not locate language file")      \
    X(VXERR_INVALID_DATA_DIR, -1037, "Invalid data directory")                \
    X(VXERR_TEMP_DIR_CREATE, -1038, "Could not create temporary directory")   \
    X(VXERR_ENTRY_NOT_DEFINED, -1040, "Entry not defined")                    \
    X(VXERR_ENTRY_DUPLICATED, -1041, "Entry duplicated")                      \
    X(VXERR_INVALID_ACTION, -1042, "Invalid action")                          \
    X(VXERR_INVALID_DATE, -1045, "Invalid time/date")                         \
    X(VXERR_INVALID_TIME_ZONE, -1046, "Invalid time zone")                    \
    X(VXERR_LOCALE_NOT_FOUND, -1074, "Locale file not found")                 \
    X(VXERR_INVALID_LOCALE, -1075, "Invalid locale file")                     \
    X(VXERR_UNKNOWN_LANGUAGE, -1076, "Unknown language/country")              \
    X(VXERR_UNKNOWN_CODE_PAGE, -1077, "Unknown code page")                    \
    X(VXERR_RESOURCE_LOOKUP, -1078, "Resource lookup failure")                \
    X(VXERR_THREAD_CREATE, -1080, "Could not create thread")                  \
    X(VXERR_OUT_OF_TLS, -1081, "Out of thread-local-storage")                 \
    X(VXERR_TASK_CREATE, -1090, "Could not create task")                      \
    X(VXERR_LIBRARY_LOAD, -1091, "Could not load dynamic library")            \
    X(VXERR_RANGE_16, -1094, "Parameter error, value must be 0 - 65535")      \
    X(VXERR_RANGE_32, -1095, "Parameter error, value must be 0 - 4294967295") \
    X(VXERR_INVALID_INPUT, -1096, "Invalid input chararacters")               \
    X(VXERR_SHORT_BUFFER, -1097, "Short buffer truncated")

/** @cond VXRT_INTERNAL */
#define VXERR_ENUMERATOR(name, code, text) name = code,
/** @endcond */
/** The kernel's error codes by name, one enumerator per row of #VXERR_MAP:
 * VXERR_FILE_NOT_FOUND is -1010 "File not found".  Operations return their
 * codes as int32_t. */
typedef enum VXErrorCode {
    VXERR_MAP(VXERR_ENUMERATOR)
    /** The lowest kernel code (C allows no comma after the last enumerator,
     * so the list ends with this one). */
    VXERR_LOWEST = VXERR_SHORT_BUFFER
} VXErrorCode;
#undef VXERR_ENUMERATOR

/** Raise flag: the error starts a chain (an origin); without it the raise is
 * a consequence of an error raised before. */
#define VXERR_ORIGIN 0x0001u

/** One record of the error ring: a raised error as it was recorded. */
typedef struct VXErrorRecord {
    int32_t code;      /**< The error code. */
    uint32_t sequence; /**< Process-wide number, one more per record written. */
    uint16_t hour, minute, second;
    uint16_t day, month, year;
    char thread[30];  /**< The raising thread's id text (`#1234`). */
    uint16_t flags;   /**< The raise flags (#VXERR_ORIGIN). */
    char text[400];   /**< The error text (VXErrorFormat()) in the raise's language. */
    char detail[400]; /**< The raise's detail, cut to 399 characters; "" for none. */
} VXErrorRecord;
/** @var VXErrorRecord::hour
 * Hour of the raise, local time.
 * @var VXErrorRecord::minute
 * Minute of the raise.
 * @var VXErrorRecord::second
 * Second of the raise.
 * @var VXErrorRecord::day
 * Day of the raise, local date.
 * @var VXErrorRecord::month
 * Month of the raise.
 * @var VXErrorRecord::year
 * Year of the raise. */

#define VXERRLOG_CAPACITY 128   /**< Records the error ring holds; the oldest goes first. */
#define VXERRLOG_EMPTY 0x8000u  /**< The ring's tail while it holds no record. */
#define VXERRLOG_LOCKED 0x0002u /**< Error ring mode: the ring has a lock of its own. */

/** The error ring of the newest raised errors; internal to the kernel (read
 * it through VXErrorChainText()). */
typedef struct VXErrorLog VXErrorLog;

/** A thread error state.  Only the thread that starts the kernel has one;
 * every other thread shares it, with its message buffer and its
 * suppression depth. */
typedef struct VXThreadState {
    char message[100]; /**< The text of the last message lookup (VXErrorText()). */
    uint16_t suppress; /**< Suppression depth: raises only return their code while above 0. */
    int32_t last_code; /**< The code of the last raise that was processed. */
    VXErrorLog *log;   /**< The ring that receives its records, or null. */
} VXThreadState;

/** Raises an error in the current language: records it in the error ring,
 * writes it to the log while "LogErrors" is on (a line such as
 * <code>> File not found (C:\\data\\x.ini)</code>), breaks into the
 * debugger while "BreakOnError" is on, and returns the code.
 *
 * Nothing happens before VXStartup() and after the final VXShutdown(), nor
 * while the calling thread's state is suppressed (VXErrorSuppress()); a
 * consequence that repeats the last code without a detail is not recorded
 * again.  Never fails and never allocates.  Any thread.
 *
 * @param code the error code.
 * @param detail what failed (a path, a value) or more about it; null or ""
 *        for none.
 * @param flags #VXERR_ORIGIN where the failure starts, 0 for a consequence.
 * @return code. */
VXAPI int32_t VXErrorRaise(int32_t code, const char *detail, uint16_t flags);
/** VXErrorRaise() with the texts of the log line and the record in a given
 * language.
 *
 * @param code the error code.
 * @param detail the detail, or null.
 * @param flags #VXERR_ORIGIN or 0.
 * @param language the language (44, 1, 31, 33, 34, 49); 0 is the current
 *        one.
 * @return code. */
VXAPI int32_t VXErrorRaiseEx(int32_t code, const char *detail, uint16_t flags, uint16_t language);
/** Builds an error text: ">" for a consequence, then "> ", the code's
 * message, and " (detail)" when a detail is given and room is left for more
 * than its opening; what does not fit is cut (a cut detail loses its ")").
 *
 * @param buffer size bytes.
 * @param size the buffer's size; 0 writes nothing.
 * @param code the error code.
 * @param origin non-zero for an origin (one ">").
 * @param detail the detail, or null.
 * @param language the message's language; 0 is the current one. */
VXAPI void VXErrorFormat(char *buffer, uint16_t size, int32_t code, int32_t origin,
                         const char *detail, uint16_t language);
/** Raises the calling thread's suppression depth by one: until the matching
 * VXErrorResume(), raises through its state only return their code.  For a
 * routine that makes several attempts and reports its final result once.
 * The depth is shared by every thread that shares the state. */
VXAPI void VXErrorSuppress(void);
/** Lowers the calling thread's suppression depth by one. */
VXAPI void VXErrorResume(void);
/** The calling thread's id text: `#` and the system's thread id in decimal.
 *
 * @param buffer at least 30 bytes. */
VXAPI void VXThreadIdText(char *buffer); /* at least 30 bytes */
/** The text of a recorded error, newest first.
 *
 * @param mode 0 walks the newest chain (back to and with the newest origin),
 *        1 every record.
 * @param n which record: 0 is the newest.
 * @return the record's text inside the error ring, valid until its slot is
 *         written again (128 raises later), or null when there is no such
 *         record (also before start-up and after the final shutdown). */
VXAPI const char *VXErrorChainText(uint16_t mode, uint16_t n);
/** Opens the kernel's error ring empty and binds the calling thread's state
 * to it.  Start-up does this; a host that calls it loses the records.
 *
 * @param mode #VXERRLOG_LOCKED for a ring with a lock of its own (as
 *        start-up opens it).
 * @return 0.
 * @ingroup internal */
VXAPI int32_t VXErrorLogOpen(uint16_t mode);
/** Closes the kernel's error ring; the final VXShutdown() does this.
 * Records then have nowhere to go.
 * @ingroup internal */
VXAPI void VXErrorLogClose(void);
/** The application error report: shows the error while the user interface
 * is on (VXErrorShow()) and writes it to the log (VXErrorReport()).  The
 * final VXShutdown() makes it for a negative code.
 *
 * @param caption the caption, such as "Application error".
 * @param code the error code. */
VXAPI void VXAppError(const char *caption, int32_t code);

/** @} */

/** @addtogroup ui
 * @{ */

/** Shows an error to the user: "text -- message" (the code's message in the
 * current language; the text alone for code 0) in the error dialog, with
 * the details button when the code is negative, or in a message box titled
 * with the program title when the dialog shows nothing.  Nothing is shown
 * while the user interface is off.  Runs on the calling thread until the
 * user closes it.
 *
 * @param text the text, cut with the message to 511 characters.
 * @param code the error code. */
VXAPI void VXErrorShow(const char *text, int32_t code);
/** The user-interface switch: while it is on (non-zero), errors are shown in
 * the error dialog or a message box, and a missing removable disk is asked
 * for.  Start-up turns it off; a host turns it on after VXStartup.  Where no
 * display or user-interface library is found, nothing is shown.
 *
 * On Linux the dialogs come from libvxui64.so or libvxui32.so (GTK 3)
 * beside the kernel library, loaded the first time something is shown; a
 * host that uses GTK itself shows errors from its GTK thread.
 *
 * @param available non-zero turns the user interface on, 0 off. */
VXAPI void VXErrorUiSet(int32_t available);
/** Shows text in the error dialog, with a details button listing the recorded
 * errors when offer_details is non-zero and there are any; returns 1 once the
 * user has closed it, 0 when nothing could be shown.
 *
 * The details list the newest chain, newest first, and on request every
 * record.  The dialog runs on the calling thread until the user closes it;
 * one dialog at a time.  Nothing is shown before the first start-up.
 *
 * @param text the text to show; null is "".
 * @param offer_details non-zero to offer the details button.
 * @return 1 once the user has closed it, 0 when nothing could be shown. */
VXAPI int32_t VXErrorDialog(const char *text, int32_t offer_details);

/** @} */

/** @addtogroup errors
 * @{ */

/** Writes the application error report to the log: "PROGRAM: caption --
 * text" with the newest recorded error's text (the code's message when
 * there is none, or for code 0 "OK"), then the older records of the newest
 * chain, one line each.
 *
 * @param caption the caption.
 * @param code the error code; 0 writes the one line. */
VXAPI void VXErrorReport(const char *caption, int32_t code);
/** A fatal error: writes "PROGRAM: text" to the log file and the console
 * (without taking the log's locks), shows it while the user interface is
 * on, and ends the process with exit status 1.  A second fatal error while
 * one is handled ends only the calling thread.  Does not return.
 *
 * @param text the text; null is "". */
VXAPI void VXFatal(const char *text);

/* ------------------------------------------------------------------------
 * Messages and languages
 * ------------------------------------------------------------------------ */

/** @name Messages and languages
 * Every kernel code has a text in six languages, numbered by telephone
 * country code: 44 English (United Kingdom; the default and the fallback),
 * 1 English (United States), 31 Dutch, 33 French, 34 Spanish, 49 German.
 * Other libraries add texts for their own codes with message providers.
 * @{ */

/** A language's message table: code (low 16 bits, signed) to text or null.
 *
 * @param code the code.
 * @return the text, or null for a code without one. */
typedef const char *(*VXMsgTable)(int16_t code);

/** Language tables: (language, entry) pairs ended by language 0. */
typedef struct VXLanguageEntry {
    uint16_t language; /**< The language number; 0 ends the table. */
    const void *entry; /**< The language's entry (a #VXMsgTable, a #VXTextList, a text). */
} VXLanguageEntry;

/* Entries of a text list. */
#define VXTEXT_CAPTION 0       /**< Caption of the application error report. */
#define VXTEXT_OK 1            /**< The dialog's OK button (`&OK`). */
#define VXTEXT_DETAILS 2       /**< The dialog's details button. */
#define VXTEXT_SHOW_ALL 3      /**< The dialog's check box that lists every record. */
#define VXTEXT_MONTH 4         /**< 12 month names, January first */
#define VXTEXT_MONTH_SHORT 16  /**< 12 short month names */
#define VXTEXT_DAY 28          /**< 7 day names, Sunday first */
#define VXTEXT_DAY_SHORT 35    /**< 7 short day names */
#define VXTEXT_DRIVE_PROMPT 42 /**< 2 entries, the last ends with "~" */
#define VXTEXT_FILE_PROMPT 44  /**< 2 entries, the last ends with "~" */
#define VXTEXT_COUNT 46        /**< Entries of a text list. */

/** One language's texts other than messages: captions, button texts, month
 * and day names and prompts.  A text that spans entries ends with "~" in
 * its last entry. */
typedef struct VXTextList {
    const char *text[VXTEXT_COUNT]; /**< The entries, VXTEXT_... */
} VXTextList;

/** A message provider's function: another library's texts for its own
 * codes.  Called under the provider lock, it must not add or remove
 * providers.
 *
 * @param code the code.
 * @return the text in the current language, or null for a code the library
 *         does not own. */
typedef const char *(*VXMsgProviderFunc)(int32_t code);

/** A message provider, owned by its library for the life of the process. */
typedef struct VXMsgProvider {
    struct VXMsgProvider *next; /**< The next provider, or null; the kernel's. */
    VXMsgProviderFunc function; /**< The provider's function; set by VXMsgProviderSet(). */
} VXMsgProvider;

/** The kernel's message tables (#VXMsgTable entries), one per language. */
VXAPI extern const VXLanguageEntry VXMsgTables[];
/** The kernel's text lists (#VXTextList entries), one per language. */
VXAPI extern const VXLanguageEntry VXTextLists[];
/** The translation stamps (text entries), one per language; no operation
 * reads them. */
VXAPI extern const VXLanguageEntry VXTranslationStamps[];
/** The module mark carried in the library's data; no operation reads it. */
VXAPI extern const char VXModuleMark[];

/** The kernel's provider list, newest first.  Each outermost start-up empties
 * it: other libraries add their providers after the kernel has started. */
VXAPI extern VXMsgProvider *VXMsgProviders;

/** The text of a code in the current language; VXErrorTextLang() with 0.
 *
 * @param code the code.
 * @return the shared message buffer (see VXErrorTextLang()). */
VXAPI const char *VXErrorText(int32_t code);
/** The text of a code: the kernel's own, else the first message provider's
 * that answers, else `Error %d` with the code.  A code that does not fit in
 * 16 bits belongs to another library: only the providers are asked.  Serialised by the start-up
 * lock; also before VXStartup() (in English then).
 *
 * @param code the code.
 * @param language the language; 0 is the current one, and a language
 *        without texts gives the current language's or English.
 * @return the message buffer of the calling thread's error state (at most
 *         99 characters), never null.  Every thread shares that state, so
 *         the next lookup, by any thread or by the kernel itself, overwrites
 *         it: copy the text at once. */
VXAPI const char *VXErrorTextLang(int32_t code, uint16_t language);
/** Picks a language table's entry: the language's, else the current
 * language's, else language 44's, else the first.
 *
 * @param table the table; null gives null.
 * @param language the language; 0 matches no entry.
 * @return the entry. */
VXAPI const void *VXLanguageSelect(const VXLanguageEntry *table, uint16_t language);
/** Adds a message provider to the front of a list, or takes it out.  A node
 * that is listed already stays as it is (its function is not replaced).
 * Under the provider lock.
 *
 * @param list the list, normally `&VXMsgProviders`.
 * @param node the provider's node, which stays in place while it is listed;
 *        null is ignored.
 * @param function the provider's function, or null to take the node out. */
VXAPI void VXMsgProviderSet(VXMsgProvider **list, VXMsgProvider *node, VXMsgProviderFunc function);
/** Copies one entry of a text list; a cut entry that ends with "~" keeps the
 * "~" in its last place.
 *
 * @param list the text list; null gives "".
 * @param index the entry, VXTEXT_...; one past the list gives "".
 * @param buffer size bytes.
 * @param size the buffer's size; 0 writes nothing.
 * @return buffer. */
VXAPI char *VXTextListEntry(const VXTextList *list, uint16_t index, char *buffer, uint16_t size);
/** Joins the entries of a text that spans entries, from first up to the
 * entry that ends with "~" (that "~" removed), as much as fits.
 *
 * @param list the text list.
 * @param first the first entry, such as #VXTEXT_DRIVE_PROMPT.
 * @param buffer size bytes.
 * @param size the buffer's size; 0 writes nothing.
 * @return buffer. */
VXAPI char *VXTextListJoin(const VXTextList *list, uint16_t first, char *buffer, uint16_t size);
/** The current language's text list, null before the first start-up.
 *
 * @return a constant list, chosen by each outermost start-up. */
VXAPI const VXTextList *VXCurrentTextList(void);
/** @} */

/* ------------------------------------------------------------------------
 * Log
 * ------------------------------------------------------------------------ */

/** @name Log
 * One log: each line goes to the log file, to the console (standard output,
 * flushed of what the C library holds first) while console logging is on,
 * and to the debugger output (standard error on Linux) while "LogDebugger"
 * is on, with the prefixes the log options select.  The log file and the
 * console get CR LF line ends.  When a write to the log file fails, the
 * kernel says so once in the system's event log (syslog on Linux).  Lines
 * of different threads never interleave.
 * @{ */
#define VXLOG_THREADID 0x0100u  /**< Log option: `#` and the thread id before each line. */
#define VXLOG_TIMESTAMP 0x0200u /**< Log option: the time stamp (VXTimeStamp()) before a line. */
#define VXLOG_MILLISECS 0x0400u /**< Log option: the millisecond counter (VXTickCount()) first. */

#define VXLW_CONSOLE 0x0002u  /**< Write flag: to the console even while console logging is off. */
#define VXLW_THREADID 0x0100u /**< Write flag: the thread id even without #VXLOG_THREADID. */
#define VXLW_NOLOCK 0x1000u   /**< Write flag: the console without its lock. */
#define VXLW_EACHLINE 0x2000u /**< Write flag: line by line even without a prefix. */

/** Writes a text to the log's outputs.  With a prefix (or #VXLW_EACHLINE)
 * the text goes line by line, each line with the prefix and a line feed,
 * lines longer than 510 characters with the prefix split; without, it goes
 * in one piece as it is.  The caller holds the log lock, so a host writes
 * through VXLogPrint() instead.
 *
 * @param flags VXLW_... ORed.
 * @param text the text; null is "".
 * @return 0, or the code of the last failed write to the log file. */
VXAPI int32_t VXLogWrite(uint16_t flags, const char *text);
/** Writes a text to the log as log lines, under the log lock; errors met on
 * the way are not reported (a failed log file write goes to the event log
 * once).  Any thread.
 *
 * @param text the text; end it with a line feed. */
VXAPI void VXLogPrint(const char *text);
/** Writes a trace line to the log; the same as VXLogPrint().
 *
 * @param text the line. */
VXAPI void VXLogTrace(const char *text);
/** Writes a text to the console only, whether console logging is on or not,
 * under the console lock, line ends as CR LF.
 *
 * @param text the text; null is "". */
VXAPI void VXLogConsole(const char *text);
/** Closes the log file and opens the named one.  Start-up opens the
 * "LogFile" setting's file.  The file is created or emptied, appended to
 * when the name begins with "+", readable by others while open; a relative
 * name resolves against HomeDir (the current directory during start-up);
 * the default extension is "log".  An appended file that does not end with
 * a line feed (a line cut short by a crash) gets a line end (CR LF) before
 * the first text written to it.
 *
 * @param name the name; leading blanks are skipped, and "" or blanks open no
 *        file.
 * @return 0, or the code of VXFileOpen(), raised with the path. */
VXAPI int32_t VXLogOpen(const char *name);
/** Closes the log file; lines then reach the console and debugger only. */
VXAPI void VXLogClose(void);
/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * API boundary: parameters of a host's exported functions
 * ------------------------------------------------------------------------ */

/** @addtogroup lifecycle
 * @{ */

/** @name API boundary
 * Each operation takes a label for its trace line, by convention a
 * description and the parameter's name in the host's API.  Texts are
 * translated between the OEM character set and the kernel's and cut to the
 * buffer.  While API tracing is on (settings file "vxapi.ini"), each writes
 * one trace line.
 *
 * "vxapi.ini" is looked for like the kernel ini (as named, in the program
 * directory, along "PATH") and read once per process, at the first call,
 * also before VXStartup(): `ApiFile=name` sends the lines to that file
 * (started afresh once per process; `+name` or `>name` append), and
 * `ApiConsole=1` and `ApiLog=1` to the console and the log.  Without the
 * file tracing is off and each call costs one flag test.  A pipe or FIFO as
 * the file is read as VXIniOpen() reads one: when it sends more than 16 MiB
 * (-1008 "File too large") or nothing for 10 seconds (-1012), none of its
 * settings holds.  None of these
 * operations fails or raises an error.  Any thread.
 * @{ */
/** Traces an integer parameter: "!     label -> value".
 *
 * @param label the parameter's label; null is "".
 * @param value the value.
 * @return value. */
VXAPI int32_t VXApiInt(const char *label, int32_t value); /* returns value */
/** Takes a text parameter: text (may be null) into the kernel's buffer of
 * size bytes, translated from the OEM character set into Windows-1252.
 *
 * @param label the parameter's label.
 * @param text the caller's text, or null (an empty buffer; traced as
 *        `<NULL>`).
 * @param buffer size bytes: at most size - 1 characters; cut silently.
 * @param size the buffer's size; 0 writes nothing. */
VXAPI void VXApiStrIn(const char *label, const char *text, char *buffer, uint16_t size);
/** Hands a text back: text handed to the caller's buffer (may be null) of
 * size bytes; language 0 is the kernel's current language.  The text is
 * translated into the OEM character set, and reduced to plain letters
 * first (VXPlainText()) when that set has #VXCHARSET_NODIACRITICS.
 *
 * @param label the parameter's label.
 * @param buffer the caller's buffer, or null (only the trace line).
 * @param language the language of the plain-letter spellings; 0 is the
 *        kernel's current language.
 * @param text the kernel's text.
 * @param size the buffer's size; 0 writes nothing. */
VXAPI void VXApiStrOut(const char *label, char *buffer, uint16_t language, const char *text,
                       uint16_t size);
/** Traces an API call's result: "!     return code".
 *
 * @param code the result.
 * @return code. */
VXAPI int32_t VXApiReturn(int32_t code); /* returns code */
/** Writes one finished trace line to the trace file, console and log as the
 * API settings select, under the start-up lock.  The trace file is opened,
 * written and closed for each line; one that fails to open stays off for
 * the process.
 *
 * @param line the line, ended by a line feed; null is "". */
VXAPI void VXApiTrace(const char *line);
/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * Memory
 * ------------------------------------------------------------------------ */

/** @addtogroup memory
 * @{ */

/** @name Allocator
 * Start-up chooses the mode from the settings: debug ("DebugAlloc", the
 * system's global memory), plain (the default, "MemAllocator=Plain
 * NoStats": the C heap with a size header) or pooled ("MemAllocator=Pool",
 * or "Pooled": size classes of "MemBlocks", by default 8 to 512 bytes).
 * The first word of "MemAllocator" decides, without regard to case: "Plain"
 * is the plain mode and any other word (an empty value too) the pooled one.
 * With statistics on (a "MemAllocator" value whose rest is not "NoStats")
 * the raw layer counts what is outstanding and refuses what would reach
 * "MemLimit"; docs/settings.md has every setting.  The mode is fixed
 * from VXStartup() to the final VXShutdown(); a block goes back in the mode
 * it came from.  Allocation fails with a null result and raises nothing: the
 * caller reports -1001 "Out of memory" where it must.  Any thread.
 * @{ */
#define VXMEM_ZERO 0x0001u /**< Allocation flag: the block is zero-filled. */
/** @} */

/** Configures the allocator from the settings section ("MemAllocator":
 * "Plain" or "Pool", with "NoStats" or without; "MemBlocks"; "MemLimit"):
 * start-up calls it; a host does not (the mode must not change while blocks
 * are out).
 *
 * @return 0, -1001 "Out of memory" (no class table), or -1033 "Invalid
 *         memory configuration" with the reason as detail ("MemBlocks" rows
 *         that are too small, out of size order, of 0 blocks, too large, or
 *         fewer than announced).
 * @ingroup internal */
VXAPI int32_t VXMemConfigure(void);
/** Tears the pools down, whatever blocks are still out, and turns the
 * statistics on again: the final VXShutdown() calls it.
 * @ingroup internal */
VXAPI void VXMemShutdown(void);
/** @name Allocator
 * @{ */
/** Allocates a block in the allocator's mode.
 *
 * @param flags #VXMEM_ZERO or 0.
 * @param size bytes; sizes of 2^31 or more, with the headers, are refused.
 * @return the block, aligned for any type, or null. */
VXAPI void *VXMemAlloc(uint16_t flags, uint32_t size);
/** Releases a block of VXMemAlloc().
 *
 * @param block the block; null is ignored. */
VXAPI void VXMemFree(void *block); /* a null block is ignored */
/** Allocates from the C heap through the raw layer, which counts the block
 * while statistics are on.
 *
 * @param size bytes.
 * @return the block or null (also when the limit would be reached). */
VXAPI void *VXRawAlloc(uint32_t size);
/** Releases a block of VXRawAlloc() or VXRawResize().
 *
 * @param block the block.
 * @param size the size it was allocated with. */
VXAPI void VXRawFree(void *block, uint32_t size);
/** Resizes a raw block.
 *
 * @param block the block, or null for VXRawAlloc() of new_size.
 * @param old_size its size.
 * @param new_size the size wanted.
 * @return the block, possibly moved, or null: the old block then stays
 *         valid and counted at its old size. */
VXAPI void *VXRawResize(void *block, uint32_t old_size, uint32_t new_size);
/** @} */
/** Takes blocks out of the statistics that were counted while statistics
 * were on and will be released after they went off; does nothing while
 * they are on.  Start-up does this for the kernel ini's text.
 *
 * @param bytes the bytes to take off.
 * @param blocks the blocks to take off.
 * @ingroup internal */
VXAPI void VXRawUncount(uint32_t bytes, uint32_t blocks);

/** The allocator's modes, behind VXMemAlloc and VXMemFree.  A pooled block's
 * owner chunk sits in the header in front of it; size is signed 32-bit.
 * @ingroup internal */
typedef struct VXPoolClass VXPoolClass;
/** A chunk of a pool class: one raw block holding a number of blocks of the
 * class's size; internal to the kernel.
 * @ingroup internal */
typedef struct VXPoolChunk VXPoolChunk;

/** The pool class for a size: the smallest class whose blocks hold it, or
 * the oversize class.  Only while the allocator is configured (between
 * VXStartup() and the final VXShutdown()).
 *
 * @param size bytes.
 * @return the class.
 * @ingroup internal */
VXAPI VXPoolClass *VXPoolClassFor(uint32_t size);
/** Allocates a pooled block, whatever the allocator's mode.
 *
 * @param pool_class the class from VXPoolClassFor().
 * @param flags #VXMEM_ZERO zero-fills the whole class block, or 0.
 * @param size bytes; negative sizes, and sizes that reach 2^31 with the
 *        headers, are refused.
 * @param mark a byte kept in the block's header.
 * @return the block or null.
 * @ingroup internal */
VXAPI void *VXPoolAlloc(VXPoolClass *pool_class, uint16_t flags, int32_t size, uint8_t mark);
/** Releases a pooled block; a chunk whose last block comes back is freed.
 *
 * @param chunk the block's owner chunk, from its header.
 * @param block the block.
 * @ingroup internal */
VXAPI void VXPoolFree(VXPoolChunk *chunk, void *block);
/** Allocates a plain block (a raw block with a size header), whatever the
 * allocator's mode.
 *
 * @param flags #VXMEM_ZERO zero-fills the size bytes asked for, or 0.
 * @param size bytes.
 * @return the block or null.
 * @ingroup internal */
VXAPI void *VXPlainAlloc(uint16_t flags, uint32_t size);
/** Releases a block of VXPlainAlloc().
 *
 * @param block the block.
 * @ingroup internal */
VXAPI void VXPlainFree(void *block);
/** @name Allocator
 * @{ */

#define VXMEM_MODE_POOLED 0u /**< Size-class pools. */
#define VXMEM_MODE_PLAIN 1u  /**< The C heap with a size header (the default). */
#define VXMEM_MODE_DEBUG 2u  /**< The system's global memory ("DebugAlloc"). */

/** A snapshot of the allocator, for a host's diagnostics. */
typedef struct VXMemStats {
    uint32_t mode;               /**< VXMEM_MODE_... */
    uint32_t counting;           /**< the raw layer counts and applies the limit */
    uint32_t bytes_outstanding;  /**< raw bytes counted and not yet released */
    uint32_t blocks_outstanding; /**< raw blocks counted and not yet released */
    uint32_t limit;              /**< "MemLimit": counted bytes stay below it. */
    uint32_t class_count;        /**< pool classes configured */
    uint32_t chunks;             /**< chunks in the pool classes' lists */
    uint32_t pooled_blocks;      /**< blocks handed out from those chunks */
} VXMemStats;

/** Takes a snapshot of the allocator.  Any thread.
 *
 * @param stats the record to fill; null is ignored. */
VXAPI void VXMemStatistics(VXMemStats *stats);
/** @} */

/** @name Record lists
 * Record lists: an array of pointers to items that the list owns, kept in the
 * order of a compare function or in the order of insertion.  items[0] to
 * items[count - 1] may be read in place.  Items are copied into kernel
 * memory as they are added (unless #VXLIST_BYREF); the array grows by 32
 * entries and shrinks only when the list is cleared.  A list has no lock:
 * its owner serialises its use.  Codes are raised as origins.
 * @{ */
#define VXLIST_UNIQUE 0x01u     /**< an item equal to one in the list is not added */
#define VXLIST_DESCENDING 0x02u /**< descending order; unordered: new items in front */
#define VXLIST_COUNTED 0x04u    /**< items begin with their 16-bit length in bytes */
#define VXLIST_UNORDERED 0x08u  /**< order of insertion; set when there is no compare */
#define VXLIST_BYREF 0x10u      /**< the list keeps the caller's item pointers */
#define VXLIST_NOTOWNED 0x20u   /**< deleting and clearing do not free the items */

/* Item kinds. */
#define VXLIST_RECORD 0  /**< Item kind: item size bytes. */
#define VXLIST_TEXT 1    /**< Item kind: item size -1, a NUL-terminated text. */
#define VXLIST_BLOCK 2   /**< Item kind: #VXLIST_COUNTED blocks. */
#define VXLIST_POINTER 3 /**< Item kind: #VXLIST_BYREF pointers. */

/** Position reported when VXListAdd added nothing. */
#define VXLIST_NONE 0xFFFFFFFFu

/** Negative, 0 or positive as key sorts before, equal to or after item.
 *
 * @param key the key searched for (or the item being added).
 * @param item an item of the list.
 * @param context the list's context.
 * @return negative, 0 or positive. */
typedef int32_t (*VXListCompare)(const void *key, const void *item, intptr_t context);

/** A record list.  The fields are the kernel's; a host reads items and
 * count at most. */
typedef struct VXList {
    uint32_t flags;          /**< VXLIST_... as created. */
    VXListCompare compare;   /**< null for an unordered list */
    int16_t item_size;       /**< -1 for texts */
    uint16_t in_order;       /**< 1 while no VXListInsert() may have broken the order */
    intptr_t context;        /**< passed to every call of compare */
    VXPoolClass *item_class; /**< pool class of records of the item size */
    void **items;            /**< null while the list has never held anything */
    uint32_t count;          /**< Items in the list. */
    uint32_t capacity;       /**< Entries of the array. */
    uint16_t kind;           /**< VXLIST_RECORD ... VXLIST_POINTER */
    uint16_t base_kind;      /**< the kind without VXLIST_BYREF: how VXListGet copies */
} VXList;

/** Creates an empty list.
 *
 * @param flags VXLIST_... ORed.
 * @param compare the order, or null for an unordered list.
 * @param item_size bytes of a record, -1 for texts (not used with
 *        #VXLIST_COUNTED or #VXLIST_BYREF).
 * @param context passed to every call of compare.
 * @return the list, or null when no memory is left (nothing is raised). */
VXAPI VXList *VXListCreate(uint32_t flags, VXListCompare compare, int16_t item_size,
                           intptr_t context);
/** Adds an item at its place: behind equal items in an ascending list, in
 * front of them in a descending one; an unordered list adds at its end
 * (#VXLIST_DESCENDING: at its front).
 *
 * @param list the list.
 * @param item a record, a text or a counted block; with VXLIST_BYREF a
 *        pointer to the item pointer.
 * @param position null, or where the new item's index is stored, or
 *        #VXLIST_NONE when nothing was added.
 * @return 0 (also when #VXLIST_UNIQUE refused an equal item), -1001 "Out of
 *         memory" (also for a null list or item, a null item pointer, and a
 *         counted block shorter than its length field), or -1041 "Entry
 *         duplicated" for an equal item with #VXLIST_UNIQUE and
 *         #VXLIST_BYREF. */
VXAPI int32_t VXListAdd(VXList *list, const void *item, uint32_t *position);
/** Searches for a key: a binary search in an ordered list, a linear one in
 * an unordered list (first equal item; tie and order play no part).
 *
 * @param list the list; null gives position 0, a list that is empty or has
 *        no compare function 0 when descending, else its count.
 * @param key the key, compared with the list's compare function.
 * @param tie +1 places the position behind a run of equal items, -1 at its
 *        first.
 * @param position where the position is stored.
 * @param found where 1 is stored when an equal item was met, else 0.
 * @return 0. */
VXAPI int32_t VXListSearch(const VXList *list, const void *key, int32_t tie, uint32_t *position,
                           int32_t *found);
/** Inserts an item at an index, whatever the order.
 *
 * @param list the list.
 * @param index the index; above the count it is the count.
 * @param item as for VXListAdd().
 * @return 0 or -1001 "Out of memory" (the list unchanged). */
VXAPI int32_t VXListInsert(VXList *list, uint32_t index, const void *item);
/** Copies an item out: item size bytes, the text and its NUL, or the
 * counted block.
 *
 * @param list the list.
 * @param index the item's index.
 * @param buffer room for the item; null copies nothing.
 * @return 0, or -1040 "Entry not defined" for an index at or above the count
 *         or a null list (buffer then holds ""). */
VXAPI int32_t VXListGet(const VXList *list, uint32_t index, void *buffer);
/** Deletes an item, freeing it unless #VXLIST_NOTOWNED.
 *
 * @param list the list.
 * @param index the item's index.
 * @return 0 or -1040 "Entry not defined". */
VXAPI int32_t VXListDelete(VXList *list, uint32_t index);
/** Deletes every item (freeing them unless #VXLIST_NOTOWNED) and the array.
 *
 * @param list the list; null is ignored. */
VXAPI void VXListClear(VXList *list);
/** Clears the list and frees it.
 *
 * @param list the list; null is ignored. */
VXAPI void VXListDestroy(VXList *list);
/** Compares two texts ignoring the case of ASCII letters.
 *
 * @param key a text.
 * @param item a text.
 * @param context ignored.
 * @return negative, 0 or positive. */
VXAPI int32_t VXListCompareText(const void *key, const void *item, intptr_t context);
/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * Dates and clocks
 * ------------------------------------------------------------------------ */

/** @addtogroup dates
 * @{ */

/** A calendar date.  Once validated (VXDateValidate()) the day lies in its
 * month, the month in 1 to 12 and the year is 1900 or later; below 100 the
 * year is a two-digit year until validation expands it. */
typedef struct VXDate {
    uint16_t day, month, year;
} VXDate;
/** @var VXDate::day
 * Day of the month, from 1.
 * @var VXDate::month
 * Month, 1 for January.
 * @var VXDate::year
 * Year: four digits, or two before validation. */

/** A time of day. */
typedef struct VXTime {
    uint16_t hour, minute, second;
} VXTime;
/** @var VXTime::hour
 * Hour, 0 to 23.
 * @var VXTime::minute
 * Minute, 0 to 59.
 * @var VXTime::second
 * Second, 0 to 59. */

/** Reads the date formats ("ShortDate", "LongDate", "BuildDate", the first
 * two falling back to the user's regional formats, on Linux those of the
 * `LC_TIME` locale) and "HighResTiming": start-up calls it.
 * @ingroup internal */
VXAPI void VXTimeSetup(void);
/** The local date; 0/0/0, which is no date, when the system cannot tell it
 * (on Linux a clock that fails or a moment its time zone conversion cannot
 * hold).
 *
 * @param date the record to fill; null is ignored. */
VXAPI void VXDateToday(VXDate *date);
/** The local time of day; 0:00:00 when the system cannot tell it, as
 * VXDateToday() then tells by its date 0/0/0.
 *
 * @param time the record to fill; null is ignored. */
VXAPI void VXTimeNow(VXTime *time);
/** The millisecond counter: milliseconds since the outermost VXStartup()
 * (its state reset), modulo 2^32; from the performance counter while
 * "HighResTiming" is on, else from the system's tick count.  A failing
 * performance counter raises -1042 "Invalid action" once and the counter
 * falls back to the tick count.  Any thread.
 *
 * @return the milliseconds. */
VXAPI uint32_t VXTickCount(void);
/** The time stamp of log lines: `hh:mm:ss dd/mm/yy` with hour and day padded
 * by a blank to two places (17 characters), with `.mmm` milliseconds behind
 * the seconds while "HighResTiming" is on (21 characters).  When the system
 * cannot tell the local time (VXDateToday()), the stamp has dashes in place
 * of the digits: `--:--:-- --/--/--` and `--:--:--.--- --/--/--`.  Any thread.
 *
 * @param buffer at least 22 bytes. */
VXAPI void VXTimeStamp(char *buffer); /* at least 22 bytes */
/** The time stamp with milliseconds, always (21 characters).
 *
 * @param buffer at least 22 bytes. */
VXAPI void VXTimeStampMs(char *buffer); /* at least 22 bytes */

/** Corrects the date in place: a year below 100 becomes 20yy below the pivot,
 * else 19yy; years 100 to 1899 become 1900; month and day are brought into
 * range, each wrong one raising -1045.  Returns 0 or -1045.
 *
 * The details of the raises: `Month < 1`, `Month > 12`, `Day < 1`,
 * `Day > N` with the month's length.  With a wrong month and a wrong day
 * two errors are raised.
 *
 * @param date the date; null gives -1045 without a raise.
 * @param pivot the two-digit-year threshold; the kernel's own operations
 *        pass 80 (00 to 79 are 2000 to 2079).
 * @return 0 or -1045 "Invalid time/date". */
VXAPI int32_t VXDateValidate(VXDate *date, uint16_t pivot);
/** 28 to 31; a month outside 1 to 12 gives 31.
 *
 * @param month 1 to 12.
 * @param year the year (leap years count for February).
 * @return the month's length in days. */
VXAPI uint16_t VXDateDaysInMonth(uint16_t month, uint16_t year);
/** Days since 1 January 1980 (day 0), fields taken unchecked; a month outside
 * 1 to 12 carries into the year.
 *
 * @param date the date; null gives 0.
 * @return the day number (31 December 1979 is -1, 1 January 2000 is 7305). */
VXAPI int32_t VXDateDayNumber(const VXDate *date);
/** 0 = Sunday to 6 = Saturday.
 *
 * @param date the date, taken unchecked.
 * @return the weekday. */
VXAPI uint16_t VXDateWeekday(const VXDate *date);
/** Days from today to a date.  The following operations validate their
 * dates in place (pivot 80) first, raising -1045 for a wrong field, and go
 * on with the corrected date.
 *
 * @param date the date, validated in place.
 * @return the date's day number minus today's (positive in the future). */
VXAPI int32_t VXDateDaysFromToday(VXDate *date); /* date minus today */
/** Days between two dates.
 *
 * @param first the first date, validated in place.
 * @param second the second date, validated in place.
 * @return second minus first in days; 0 when either is null. */
VXAPI int32_t VXDateDiff(VXDate *first, VXDate *second); /* second minus first */
/** Moves a date by days, months and years, in place.  The months and years
 * come first; without days the day is cut to the new month's length
 * (31 January plus one month is 28 or 29 February), with days they are
 * added to the uncut day (31 January plus one month and one day is 4 March
 * in a common year).
 *
 * @param date the date, validated in place first; null is ignored.
 * @param days days to add, may be negative.
 * @param months months to add, may be negative.
 * @param years years to add, may be negative. */
VXAPI void VXDateAdd(VXDate *date, int16_t days, int16_t months, int16_t years);
/** Day, month and year as three numbers; returns the text after the year, or
 * null (month and year 0) when the text does not start with a day.
 *
 * The numbers are read with VXParseNumber(), so blanks and one of ",", "/"
 * and ":" separate them (25/12/2025, 25 12 2025), and are stored
 * unchecked.
 *
 * @param date the record to fill.
 * @param text the text.
 * @return a pointer into text behind the year, or null. */
VXAPI const char *VXDateParse(VXDate *date, const char *text);
/** Formats the date through tokens d, dd, ddd, dddd, m, mm, mmm, mmmm, yy,
 * yyyy (any case) into out of `size` bytes; 1 when room was left, 0 when the
 * text filled the buffer or was cut.
 *
 * d and m are numbers, dd and mm numbers of two digits, ddd and dddd the
 * short and the full day name, mmm and mmmm the short and the full month
 * name (in the current language), yy the year's last two digits and yyyy
 * the year.  A run of one letter that is no token (h, yyy, nn) writes
 * nothing; other characters are copied.  A number is written only when all
 * its digits fit; a name is cut.
 *
 * @param out size bytes.
 * @param size out's size; 0 writes nothing.
 * @param format the format; null is "".
 * @param date the date, validated in place (pivot 80) first; null gives "".
 * @return 1 when room was left, else 0. */
VXAPI int32_t VXDateFormat(char *out, uint16_t size, const char *format, VXDate *date);
/** Style 2 the long date format, 3 the build date format, any other the short
 * date format; out holds at least 60 bytes.
 *
 * The formats are "ShortDate" (default `dd/mm/yy`), "LongDate" (default
 * `dddd, dd MMMM yyyy`) and "BuildDate" (default `dd MMMM yyyy`).
 *
 * @param out at least 60 bytes.
 * @param style 1 short, 2 long, 3 build date.
 * @param date the date, validated in place. */
VXAPI void VXDateFormatStyle(char *out, uint16_t style, VXDate *date);

/** @} */

/* ------------------------------------------------------------------------
 * Character sets
 * ------------------------------------------------------------------------ */

/** @addtogroup charsets
 * @{ */

/** @name Character sets
 * Kernel text is Windows-1252; the host's text may be in the OEM character
 * set that start-up chose from "OemCharacterSet" and "OemCodePage"
 * (VXCharsetOem()).  Nothing here raises an error, and only the
 * translations to and from UTF-8 fail, with their code as the result; the
 * tables are constant and the routines may run on any thread, before
 * VXStartup() too.
 * @{ */

/** Charset descriptor: the kind in bits 24 to 30 (1 Ansi, 2 Dos, 3 Ebcdic),
 * the no-diacritics flag in bit 23, the code page number in bits 0 to 15.
 * The flag asks for text handed to the host to be reduced to plain letters. */
#define VXCHARSET_NODIACRITICS 0x00800000u
#define VXCHARSET_ANSI 0x010004E4u   /**< Windows-1252 */
#define VXCHARSET_ASCII 0x018004E4u  /**< Windows-1252 with the no-diacritics flag */
#define VXCHARSET_DOS 0x02000352u    /**< code page 850 */
#define VXCHARSET_EBCDIC 0x03000025u /**< EBCDIC code page 37 */

/** Windows-1252 folded to plain look-alikes (0xE9 to "e", 0x80 and the
 * bytes without one to themselves). */
VXAPI extern const unsigned char VXPlainTable[256];
/** The lower case of every Windows-1252 byte, the inverse of #VXUpperTable. */
VXAPI extern const unsigned char VXLowerTable[256];
/** @} */

/** Start-up: the OEM character set from "OemCharacterSet" and "OemCodePage".
 * @ingroup internal */
VXAPI void VXCharsetSetup(void);
/** @name Character sets
 * @{ */
/** "Ansi", "Ascii", "Dos" or "Ebcdic" (any case), optionally followed by
 * "NoDiacritics" and a code page number; anything else gives VXCHARSET_ANSI.
 *
 * A code page without a table (only 850, 37 and 1252 have one) keeps the
 * kind's own: "Dos 437" gives code page 850.
 *
 * @param text the text, such as "Dos NoDiacritics 850"; null gives
 *        #VXCHARSET_ANSI.
 * @return the descriptor. */
VXAPI uint32_t VXCharsetParse(const char *text);
/** Translates the text `in` of character set `source` into `out` of `size`
 * bytes (at least 1) in character set `target`; out may be in.
 *
 * The no-diacritics flag plays no part here.
 *
 * @param out size bytes: at most size - 1 characters and a NUL.
 * @param size out's size; 0 writes nothing.
 * @param target the descriptor of out's character set.
 * @param in the text; null is "".
 * @param source the descriptor of in's character set. */
VXAPI void VXCharsetTranslate(char *out, uint16_t size, uint32_t target, const char *in,
                              uint32_t source);
/** Writes Windows-1252 text in plain letters, with the spellings of the
 * language; `length` 65535 reads up to the NUL.  Case mode (bits 0 and 1 of
 * mode): 0 as it is, 1 lower case, 2 upper case, 3 capitalised words.
 * Returns the number of characters written.
 *
 * The spellings: 49 writes "ae", "oe", "ue" for the umlauts, 45 and 47
 * "aa" and "oe" for their letters, every language "ss", "ae", "oe", "th"
 * for the ligatures and thorn; else #VXPlainTable.
 *
 * @param mode the case mode in bits 0 and 1.
 * @param language the spellings' language (a telephone country code).
 * @param out size bytes.
 * @param size out's size; 0 writes nothing.
 * @param in the text; null is "".
 * @param length the characters of in to read, 65535 for all.
 * @return the number of characters written. */
VXAPI uint16_t VXPlainText(uint32_t mode, uint16_t language, char *out, uint16_t size,
                           const char *in, uint16_t length);
/** Compares at most n characters without regard to accents and case.
 *
 * @param a a text.
 * @param b a text.
 * @param n the most characters to compare; the comparison also ends at a NUL
 *        both share.
 * @return negative, 0 or positive (bytes that stay at 0x80 or above after
 *         folding sort before ASCII). */
VXAPI int32_t VXFoldCompare(const char *a, const char *b, uint32_t n);
/** Translates Windows-1252 text into UTF-8, character by character; never
 * substitutes a character.
 *
 * Bytes below 0x80 stay as they are, 0xA0 to 0xFF are their own code points
 * and 0x80 to 0x9F are the code page's characters (0x80 is U+20AC, three
 * bytes of UTF-8).  The five bytes the code page leaves undefined, 0x81,
 * 0x8D, 0x8F, 0x90 and 0x9D, have no translation.  Raises no error.
 *
 * @param out size bytes: the translation and a NUL; never a part of a
 *        character's sequence.  Null only with size 0.  Must not overlap in.
 * @param size out's size; 0 writes nothing.  A size above 1 GiB counts as
 *        1 GiB, so that every length and offset fits its type.
 * @param in the text, read up to its NUL; null is "".
 * @param offset null, or where a byte offset into in is stored: on success
 *        the offset of in's NUL, on a failure the offset of the byte that
 *        has no translation or of the first character that did not fit.
 * @return the length written without the NUL (0 or more), or
 *         -1096 VXERR_INVALID_INPUT for a byte without a translation,
 *         -1097 VXERR_SHORT_BUFFER when out cannot hold the translation
 *         and the NUL.  The first of them in the text is the result, and out
 *         then holds the translation of the text in front of the offset,
 *         with its NUL (nothing for size 0). */
VXAPI int32_t VXTextToUtf8(char *out, uint32_t size, const char *in, uint32_t *offset);
/** Translates UTF-8 text into Windows-1252, character by character; never
 * substitutes a character.
 *
 * U+0000 to U+007F and U+00A0 to U+00FF are their own bytes; the 27
 * characters of the bytes 0x80 to 0x9F (U+20AC, U+201A, ...) are those
 * bytes.  Every other code point, the C1 controls U+0080 to U+009F among
 * them, has no translation, and nor has text that is no well-formed UTF-8:
 * an overlong form, a surrogate (U+D800 to U+DFFF), a code point above
 * U+10FFFF, a sequence cut short, a continuation byte without a lead byte, or
 * the bytes 0xC0, 0xC1 and 0xF5 to 0xFF.  A byte-order mark is U+FEFF, which
 * has no translation either.  Raises no error.
 *
 * @param out size bytes: the translation and a NUL.  Null only with size 0.
 *        Must not overlap in.
 * @param size out's size; 0 writes nothing.  A size above 1 GiB counts as
 *        1 GiB, so that every length and offset fits its type.
 * @param in the UTF-8 text, read up to its NUL; null is "".
 * @param offset null, or where a byte offset into in is stored: on success
 *        the offset of in's NUL, on a failure the offset of the first byte of
 *        the sequence that has no translation or of the first character that
 *        did not fit.
 * @return the length written without the NUL (0 or more), or
 *         -1096 VXERR_INVALID_INPUT for a sequence without a translation,
 *         -1097 VXERR_SHORT_BUFFER when out cannot hold the translation
 *         and the NUL.  The first of them in the text is the result, and out
 *         then holds the translation of the text in front of the offset,
 *         with its NUL (nothing for size 0). */
VXAPI int32_t VXTextFromUtf8(char *out, uint32_t size, const char *in, uint32_t *offset);

/** @} */

/* ------------------------------------------------------------------------
 * Locale
 * ------------------------------------------------------------------------ */

/** @name Locale
 * The locale file vxlcl.dat in ProgDir lists languages, countries and
 * locales, each locale with a collation block.  Start-up loads the locale
 * of "LocaleCollation" (default "Locale", default "C": none).  A pipe or
 * FIFO as the file gives its tables when its writer sends them without
 * pausing 10 seconds (else -1012 "File read failure"), but no collation
 * block, which needs a position.  The file's
 * tables are loaded on first use and freed by the final VXShutdown(); they
 * are guarded by the locale lock.
 * @{ */

/** One locale of the locale file vxlcl.dat in ProgDir: a language with a
 * country, and where its collation block lies. */
typedef struct VXLocaleEntry {
    uint16_t language; /**< index of the file's language record */
    uint16_t country;  /**< index of the file's country record */
    char name[20];     /**< at most 19 characters */
    uint32_t offset;   /**< of the collation block in the file */
} VXLocaleEntry;

/** Collation values of one byte or character sequence, with its row of the
 * value table. */
typedef struct VXCollationChar {
    uint16_t first, second;
    const uint16_t *row; /**< Its row of the value table: further weights. */
} VXCollationChar;
/** @var VXCollationChar::first
 * The primary weight of the byte's first collation element.
 * @var VXCollationChar::second
 * Its secondary weight. */

/** Collation values of a character sequence, which collates as one unit
 * (a contraction). */
typedef struct VXCollationSeq {
    uint16_t key;    /**< The first two bytes, the first one high. */
    uint16_t length; /**< of text, 0 to 3 */
    char text[4];    /**< The sequence, NUL-terminated. */
    uint16_t first, second;
    const uint16_t *row; /**< Its row of the value table: further weights. */
} VXCollationSeq;
/** @var VXCollationSeq::first
 * The primary weight of the sequence's first collation element.
 * @var VXCollationSeq::second
 * Its secondary weight. */

/** A loaded collation block: one allocation holding this record, the value
 * table and the sequence table, which ends with an all-zero entry.
 * VXLocaleCompare() reads it: each byte, or each sequence (a contraction
 * such as Danish "aa"), is a list of collation elements of up to four
 * weights (primary, secondary, tertiary, fourth level; 0: none at that
 * level).  The first element's primary and secondary weights are the
 * record's first and second values, its tertiary and fourth-level weights
 * the first two values of its row; each further element takes the next
 * four values of the row.  docs/locale.md has the details. */
typedef struct VXCollation {
    uint16_t header_first, header_second;
    uint16_t row_length;        /**< Values per row of the value table. */
    uint16_t fixed[2];          /**< 1 and 2 */
    VXCollationChar chars[256]; /**< The values of each byte. */
    uint16_t *values;           /**< The value table. */
    VXCollationSeq *sequences;  /**< The sequence table. */
} VXCollation;
/** @var VXCollation::header_first
 * The block header's first value: the number of levels compared, 1 to 4.
 * @var VXCollation::header_second
 * The block header's second value: 0, reserved. */

/** Locale record kind: the record owns its collation block. */
#define VXLOCALE_OWNS_COLLATION 0x0002u

/** A locale record; the kernel keeps a list of them, newest first. */
typedef struct VXLocale {
    struct VXLocale *next;  /**< The next record, or null. */
    uint32_t kind;          /**< VXLOCALE_OWNS_COLLATION */
    VXLocaleEntry *entry;   /**< The locale's index entry, or null. */
    VXCollation *collation; /**< Its collation block, or null. */
} VXLocale;
/** @} */

/** Start-up: the locale named by "LocaleCollation" (default "Locale", default
 * "C": none) with its collation becomes the current locale.
 *
 * A tag the file does not know is no error (no entry, no collation).  The
 * values 044, 001, 031, 033, 034, 039, 045, 046, 047, 049, 351, 354 and 358
 * stand for en-gb, en-us, nl, fr, es, it, da, sv, no, de, pt, is and fi.
 *
 * @return 0, or -1074 "Locale file not found", -1075 "Invalid locale file",
 *         -1012 "File read failure", -1001 "Out of memory".
 * @ingroup internal */
VXAPI int32_t VXLocaleSetup(void);
/** @name Locale
 * @{ */
/** The first locale of the file that matches the tag (a language code,
 * optionally "-" or "_" and a country code; or a telephone country code
 * such as "049"), or null when none does.
 *
 * Loads the file's tables on first use.
 *
 * @param entry where the entry (inside the kernel's index, valid until the
 *        final VXShutdown()) or null is stored.
 * @param tag the tag, cut to 7 characters.
 * @return 0 (also when nothing matches), -1074 "Locale file not found",
 *         -1075 "Invalid locale file", -1012 "File read failure" or -1001
 *         "Out of memory". */
VXAPI int32_t VXLocaleFind(VXLocaleEntry **entry, const char *tag);
/** Whether a tag matches a locale: its two- or three-letter language code,
 * and when the tag goes on after "-" or "_", its two- or three-letter
 * country code, compared without regard to case and accents.
 *
 * @param entry an entry of the loaded index.
 * @param tag the tag, such as "en", "eng-GBR" or "EN_gb".
 * @return 1 or 0 (also while the index is not loaded). */
VXAPI int32_t VXLocaleMatch(const VXLocaleEntry *entry, const char *tag);
/** Loads a locale's collation block from the locale file.
 *
 * @param collation where the block (one allocation, to be freed with
 *        VXMemFree()) or null is stored.
 * @param entry the locale's entry.
 * @return 0, -1074, -1075, -1012 or -1001. */
VXAPI int32_t VXLocaleLoadCollation(VXCollation **collation, const VXLocaleEntry *entry);
/** A new record in front of the locale list, or null when memory runs out.
 *
 * @param kind #VXLOCALE_OWNS_COLLATION when the final VXShutdown() is to
 *        free the collation block, else 0.
 * @param entry the locale's entry, or null.
 * @param collation its collation block, or null.
 * @return the record, freed by the final VXShutdown(), or null. */
VXAPI VXLocale *VXLocaleAdd(uint32_t kind, VXLocaleEntry *entry, VXCollation *collation);
/** @} */
/** Frees the locale records, their owned collation blocks and the file's
 * tables: the final VXShutdown() calls it.
 * @ingroup internal */
VXAPI void VXLocaleShutdown(void);
/** @name Locale
 * @{ */
/** Compares two Windows-1252 texts in the order of the current locale
 * (VXLocaleCurrent()): first by their primary weights (the letters), then
 * the secondary ones (accents), the tertiary ones (case), and the fourth
 * level (the characters themselves, punctuation among them).  Without a
 * collation ("Locale" C, a tag the file does not know, or before start-up)
 * the bytes compare as unsigned numbers.  The order is that of glibc's
 * strcoll in the same locale for the texts the shipped locale file
 * describes.  Any thread.
 *
 * @param a a text; null is "".
 * @param b a text; null is "".
 * @return -1, 0 or 1: a sorts before, with or after b (texts of equal
 *         weights at every level are equal). */
VXAPI int32_t VXLocaleCompare(const char *a, const char *b);
/** A record-list comparison (#VXListCompare) of two texts by
 * VXLocaleCompare(), for a sorted list of text items in the locale's order.
 *
 * @param key a text.
 * @param item a text.
 * @param context ignored.
 * @return -1, 0 or 1. */
VXAPI int32_t VXListCompareLocale(const void *key, const void *item, intptr_t context);
/** Reads exactly count bytes; anything less raises -1012.
 *
 * @param file the open file.
 * @param buffer count bytes.
 * @param count the bytes to read; 0 reads nothing.
 * @return 0 or -1012 "File read failure". */
VXAPI int32_t VXReadExact(VXFile file, void *buffer, uint32_t count);

/** @} */

/** @} */

/* ------------------------------------------------------------------------
 * Inspection: read-only views of what start-up set up, for diagnostics
 * ------------------------------------------------------------------------ */

/** @addtogroup errors
 * @{ */

/** The log's state (VXLogStatus()). */
typedef struct VXLogInfo {
    char file[256];    /**< full path of the open log file, "" when none */
    uint16_t options;  /**< VXLOG_... */
    uint32_t console;  /**< log lines also go to the console */
    uint32_t debugger; /**< log lines also go to the debugger output */
} VXLogInfo;

/** The log's state.  Any thread.
 *
 * @param info the record to fill; null is ignored. */
VXAPI void VXLogStatus(VXLogInfo *info);

/** @} */

/** @addtogroup files
 * @{ */

/** The n-th entry of the data-directory list (0 first), null past its end.
 *
 * @param n the entry's index.
 * @return the directory inside the kernel's list, valid until the final
 *         VXShutdown(), or null (also while DataDir is the one data
 *         directory). */
VXAPI const char *VXDataDirEntry(uint16_t n);

/** @} */

/** @addtogroup charsets
 * @{ */

/** The OEM character set that start-up chose (VXCHARSET_...).
 *
 * @return the descriptor; #VXCHARSET_ANSI before the first start-up. */
VXAPI uint32_t VXCharsetOem(void);

/** The current locale that start-up made, null before it and after shutdown.
 *
 * @return the record, valid until the final VXShutdown(). */
VXAPI const VXLocale *VXLocaleCurrent(void);
/** The n-th entry of the locale index as VXLocaleFind loaded it, null past the
 * last one or while the index is not loaded.
 *
 * @param n the entry's index.
 * @return the entry, valid until the final VXShutdown(), or null. */
VXAPI const VXLocaleEntry *VXLocaleIndexEntry(uint16_t n);

/** The codes of a locale's language and country. */
typedef struct VXLocaleCodes {
    char language2[3], language3[4]; /* the codes of the entry's language record */
    char country2[3], country3[4];   /* ... and of its country record */
} VXLocaleCodes;
/** @var VXLocaleCodes::language2
 * The two-letter code of the entry's language record.
 * @var VXLocaleCodes::language3
 * Its three-letter code.
 * @var VXLocaleCodes::country2
 * The two-letter code of the entry's country record.
 * @var VXLocaleCodes::country3
 * Its three-letter code. */

/** The codes of an index entry; 0 when the index is not loaded or the entry's
 * records lie outside its tables, else 1.
 *
 * @param entry an entry of the loaded index.
 * @param codes the record to fill.
 * @return 1, or 0 (codes untouched). */
VXAPI int32_t VXLocaleEntryCodes(const VXLocaleEntry *entry, VXLocaleCodes *codes);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VXRT_H */
