// The kernel's one log: every line goes to the log file, the console and the
// debugger output as the settings select, with an optional prefix of
// millisecond counter, time stamp and thread id.  A failed log file write is
// reported once per opening to the event log.
#include "report/log.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "errors/messages.h"
#include "platform/fs.h"
#include "platform/output.h"

VXLock vx_log_lock;
VXLock vx_console_lock;

static const uint32_t log_open_mode =
    VXFILE_SILENT | VXFILE_SHARE_READ | VXFILE_OUTPUT | VXFILE_SEQUENTIAL;
static const uint32_t event_id = 0xC00003E8u;
static const uint16_t event_category = 1;

// A log line is cut at this many characters before its line feed.
static const size_t line_limit = 510;

VXLogState vx_log = {{0}, VXFILE_INVALID, 0, 0, 0, 0, VXFILE_INVALID, 0, 0, 0};

void vx_log_reset(void) {
    vx_log.name[0] = 0;
    vx_log.file = VXFILE_INVALID;
    vx_log.options = 0;
    vx_log.console = 0;
    vx_log.debugger = 0;
    vx_log.event_used = 0;
    vx_log.console_handle = plat_file_stdout();
    vx_log.seekable = 0;
    vx_log.position = 0;
    vx_log.unended = 0;
}

// Before the first start-up the console handle is not bound yet.
static VXFile console_handle(void) {
    return vx_log.console_handle != VXFILE_INVALID ? vx_log.console_handle : plat_file_stdout();
}

static std::atomic_ref<uint32_t> event_used(void) {
    return std::atomic_ref<uint32_t>(vx_log.event_used);
}

// Appends text and a blank to the prefix of length n.
static size_t add_to_prefix(char *prefix, size_t n, size_t size, const char *text) {
    size_t len = strnlen(text, size - 2 - n);
    memcpy(prefix + n, text, len);
    n += len;
    prefix[n++] = ' ';
    prefix[n] = 0;
    return n;
}

// The decimal digits of value after `lead` (empty or one character), as
// "%lu" prints them: the counter and the thread id, for every line.
static const char *decimal(char (&out)[16], const char *lead, uint32_t value) {
    char *p = out + sizeof out;
    *--p = 0;
    do *--p = static_cast<char>('0' + value % 10);
    while (value /= 10);
    if (*lead) *--p = *lead;
    return p;
}

static size_t build_prefix(uint16_t flags, char *prefix, size_t size) {
    size_t n = 0;
    prefix[0] = 0;
    char digits[16];
    if (vx_log.options & VXLOG_MILLISECS)
        n = add_to_prefix(prefix, n, size, decimal(digits, "", VXTickCount()));
    if (vx_log.options & VXLOG_TIMESTAMP) {
        char stamp[32];
        VXTimeStamp(stamp);
        n = add_to_prefix(prefix, n, size, stamp);
    }
    // The thread id text of VXThreadIdText.
    if ((vx_log.options & VXLOG_THREADID) || (flags & VXLW_THREADID))
        n = add_to_prefix(prefix, n, size, decimal(digits, "#", plat_thread_id()));
    return n;
}

// Ends the file at `start` again, after a write that the disk cut short.
static void cut_back(VXFile file, uint64_t start) {
    plat_file_seek(file, static_cast<int64_t>(start), PLAT_SEEK_SET, nullptr);
    plat_file_set_end(file);
}

// When the disk fills part way through the text, the file is cut back to
// where the text began.
int32_t vx_write_whole_lines(VXFile file, const char *text) {
    uint64_t start;
    bool seekable = plat_file_seek(file, 0, PLAT_SEEK_CUR, &start) == PLAT_FS_OK;
    int32_t rc = VXFileWriteText(file, text);
    if (rc != 0 && seekable) cut_back(file, start);
    return rc;
}

// A piece to the log file as VXFileWriteText writes it: every line end as
// CR LF, in writes of up to 512 bytes, so a line is one write.  When the disk
// fills part way through the piece, the file is cut back to where the piece
// began, as vx_write_whole_lines does, but from the position the log keeps
// itself rather than asking the file before every line.  The first piece
// into an appended file that an earlier run left part way through a line
// begins with a line end of its own.
static int32_t write_to_file(const char *piece) {
    if (!*piece) return 0;
    VXFile file = vx_log.file;
    const uint64_t start = vx_log.position;
    uint64_t written = 0;
    char out[512];
    bool ok = true;
    if (vx_log.unended) {
        ok = plat_file_write(file, "\r\n", 2) == PLAT_FS_OK;
        written = 2;
    }
    for (const char *p = piece; ok && *p;) {
        const size_t n = vx_copy_crlf(out, sizeof out, p, &p);
        ok = plat_file_write(file, out, static_cast<uint32_t>(n)) == PLAT_FS_OK;
        written += n;
    }
    if (!ok) {
        int32_t rc = VXErrorRaise(VXERR_FILE_WRITE, nullptr, VXERR_ORIGIN);
        if (vx_log.seekable) {
            cut_back(file, start);
            vx_log.position = start;
        }
        return rc;
    }
    vx_log.unended = 0;
    vx_log.position = start + written;
    return 0;
}

static void console_write(const char *text) {
    plat_stdout_flush();
    VXFileWriteText(console_handle(), text);
}

// One piece to every selected sink.  The first failed log file write of a
// call is kept as its result; a later success does not hide it.
static void write_piece(uint16_t flags, const char *piece, int32_t *result) {
    if (vx_log.file != VXFILE_INVALID) {
        int32_t rc = write_to_file(piece);
        if (*result == 0) *result = rc;
    }
    if (vx_log.console || (flags & VXLW_CONSOLE)) {
        if (flags & VXLW_NOLOCK) {
            console_write(piece);
        } else {
            VXLockGuard guard(vx_console_lock);
            console_write(piece);
        }
    }
    if (vx_log.debugger) plat_debug_output(piece);
}

int32_t VXLogWrite(uint16_t flags, const char *text) {
    if (!text) text = "";
    char prefix[96];
    size_t prefix_length = build_prefix(flags, prefix, sizeof prefix);
    int32_t result = 0;
    if (prefix_length == 0 && !(flags & VXLW_EACHLINE)) {
        write_piece(flags, text, &result);
        return result;
    }
    // Line by line, each with the prefix; an empty text still gives one
    // line, and a final line feed gives no empty line after it.
    char line[line_limit + 2];
    memcpy(line, prefix, prefix_length);
    const char *p = text;
    do {
        size_t n = prefix_length;
        while (*p && *p != '\n' && n < line_limit) line[n++] = *p++;
        if (*p == '\n') ++p;
        line[n++] = '\n';
        line[n] = 0;
        write_piece(flags, line, &result);
    } while (*p);
    return result;
}

void vx_log_report(int32_t result) {
    if (result >= 0) return;
    // Claimed before anything else, so that a failure met while reporting
    // (or on another thread meanwhile) cannot report a second time.
    if (event_used().exchange(1)) return;
    char name[sizeof vx_log.name], text[512], message[VX_MESSAGE_SIZE];
    {
        VXLockGuard guard(vx_log_lock);  // VXLogOpen writes the name in place
        vx_copy(name, vx_log.name);
    }
    snprintf(text, sizeof text, "Error occurred writing to Log: %s (%s)\n", name,
             vx_error_text_copy(message, sizeof message, result, 0));
    uint32_t error = 0;
    int rc =
        plat_event_report(vx_start.title, PLAT_EVENT_ERROR, event_category, event_id, text, &error);
    if (rc == PLAT_EVENT_FAILED) {
        char detail[256];
        snprintf(detail, sizeof detail, "Windows Event log error %lu\n",
                 static_cast<unsigned long>(error));
        VXErrorRaise(VXERR_LOG_CREATE, detail, VXERR_ORIGIN);
    }
}

static void print_line(const char *text) {
    vx_quiet_begin();
    int32_t result;
    {
        VXLockGuard guard(vx_log_lock);
        result = VXLogWrite(0, text);
    }
    vx_log_report(result);
    vx_quiet_end();
}

void VXLogPrint(const char *text) { print_line(text); }
void VXLogTrace(const char *text) { print_line(text); }

void VXLogConsole(const char *text) {
    vx_quiet_begin();
    {
        VXLockGuard guard(vx_console_lock);
        console_write(text ? text : "");
    }
    vx_quiet_end();
}

// Under the log lock.  The handle is marked invalid first, so that a writer
// without the lock (the fatal path) never uses a closed one.
static void close_file(void) {
    VXFile old = vx_log.file;
    vx_log.file = VXFILE_INVALID;
    event_used().store(0);
    if (old != VXFILE_INVALID) VXFileClose(old);
    vx_log.name[0] = 0;
    vx_log.seekable = 0;
    vx_log.position = 0;
    vx_log.unended = 0;
}

// Whether the file at path, size bytes long, ends part way through a line:
// its last byte is no line feed.  Read through an open of its own, since the
// log's handle may be open for writing only; a file that cannot be read
// counts as ended.
static bool ends_mid_line(const char *path, uint64_t size) {
    VXFile reader;
    if (plat_file_open(path, PLAT_ACCESS_READ, PLAT_SHARE_READ | PLAT_SHARE_WRITE,
                       PLAT_OPEN_EXISTING, 0, &reader) != PLAT_FS_OK)
        return false;
    char last = '\n';
    uint32_t done = 0;
    if (plat_file_seek(reader, static_cast<int64_t>(size - 1), PLAT_SEEK_SET, nullptr) ==
        PLAT_FS_OK)
        plat_file_read(reader, &last, 1, &done);
    plat_file_close(reader);
    return done == 1 && last != '\n';
}

int32_t VXLogOpen(const char *name) {
    // A copy, since closing empties vx_log.name, which the caller may pass.
    char wanted[VX_PATH_SIZE];
    vx_copy(wanted, name ? name : "");
    const char *p = wanted;
    while (*p == ' ') ++p;
    char tried[VX_PATH_SIZE];
    int32_t rc;
    {
        VXLockGuard guard(vx_log_lock);
        close_file();
        if (!*p) return 0;
        VXFile file = VXFILE_INVALID;
        rc = VXFileOpen(vx_log.name, nullptr, p, "log", log_open_mode, &file);
        if (rc == 0) {
            // A file on a disk just created or emptied is at 0; appending
            // starts at the end, where the open left the file.
            if (*p != '+' && plat_file_type(file, nullptr) == PLAT_FILE_DISK) {
                vx_log.seekable = 1;
                vx_log.position = 0;
            } else {
                vx_log.seekable =
                    plat_file_seek(file, 0, PLAT_SEEK_CUR, &vx_log.position) == PLAT_FS_OK;
            }
            // A file left part way through a line (a crash, a write the
            // system cut short) gets a line end before the next line.
            vx_log.unended = vx_log.seekable && vx_log.position > 0 &&
                             ends_mid_line(vx_log.name, vx_log.position);
            vx_log.file = file;
            return 0;
        }
        vx_copy(tried, vx_log.name);
        vx_log.name[0] = 0;
    }
    // Raised once the log lock is released: the raise looks up a message
    // text under the start-up lock, which comes before the log lock.
    return VXErrorRaise(rc, tried, VXERR_ORIGIN);
}

void VXLogClose(void) {
    VXLockGuard guard(vx_log_lock);
    close_file();
}

void vx_log_setup(uint32_t console, uint32_t debugger, uint16_t options) {
    vx_log.console = console;
    vx_log.debugger = debugger;
    vx_log.options |= options;
}

void vx_log_stop_console(void) { vx_log.console = 0; }

void VXLogStatus(VXLogInfo *info) {
    if (!info) return;
    {
        // VXLogOpen writes the name in place under the log lock.
        VXLockGuard guard(vx_log_lock);
        vx_copy(info->file, vx_log.name);
    }
    info->options = vx_log.options;
    info->console = vx_log.console;
    info->debugger = vx_log.debugger;
}
