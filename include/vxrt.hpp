/**
 * @file vxrt.hpp
 * The kernel's C interface for C++17 hosts: header-only, over vxrt.h.
 *
 * Each class and function here calls the C operation it names and adds no
 * behaviour of its own: resources close themselves, failures become
 * exceptions (vx::Error) or std::error_code results, and text is UTF-8.
 * With CMake a host links `vxrt::cxx`; with pkg-config it compiles as
 * C++17 or later against `vxrt64` (or `vxrt32`).
 *
 * UTF-8.  Kernel text is Windows-1252; every std::string that goes in or
 * comes out here is UTF-8, translated by VXTextFromUtf8() and
 * VXTextToUtf8().  A character that Windows-1252 cannot write, and a NUL
 * inside a text, is refused with a vx::Error of -1096, never replaced.
 * Names of files are the exception on Linux, where the kernel hands its
 * bytes to the system as they are: file names and paths pass untranslated
 * there, so that a name means the same file here as in std::filesystem.  On
 * Windows the kernel's names are in the ANSI code page, taken to be
 * Windows-1252, and are translated like text.
 *
 * Formatting.  vx::log() formats with `{}` fields through the standard
 * library's `<format>` where the compiler has it (`__cpp_lib_format`), else
 * through the fmt library (Debian's libfmt-dev) when its header is found;
 * link fmt::fmt, or define FMT_HEADER_ONLY, for the latter.  Without either
 * only the vx::log() of a finished line is declared.
 *
 * Exceptions.  The kernel library itself is built without exceptions; this
 * layer throws vx::Error, std::bad_alloc and what the standard library
 * throws.  Each operation that can fail for reasons of the system has a
 * form that reports into a std::error_code instead (the constructors: a
 * static `open` or `start`).
 */
#ifndef VXRT_HPP
#define VXRT_HPP

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>
#if __has_include(<version>)
#include <version>
#endif

#include "vxrt.h"

/** @cond VXRT_INTERNAL */
#if defined(__cpp_lib_format) && __cpp_lib_format >= 202106L
#include <format>
#define VXRT_HPP_FORMAT_STD 1
#elif __has_include(<fmt/format.h>)
#include <fmt/format.h>
#define VXRT_HPP_FORMAT_FMT 1
#endif
/** @endcond */

/** The kernel's C++ layer. */
namespace vx {

/** The error category of the kernel's codes (and of other libraries' codes
 * that message providers answer).
 *
 * message() is VXErrorText(): the text in the current language, as UTF-8.
 * Codes compare as they are: 0 is success, negative codes are failures. */
class ErrorCategory final : public std::error_category {
public:
    /** The category's name.
     * @return "vxrt". */
    const char *name() const noexcept override { return "vxrt"; }
    /** The code's text in the current language.
     * @param code the code.
     * @return VXErrorText() as UTF-8. */
    std::string message(int code) const override;
};

/** The one category object of the kernel's codes.
 * @return the category. */
inline const std::error_category &category() noexcept {
    // Never destroyed, as the standard library's categories: error codes
    // that static objects hold stay valid to the end.
    static const ErrorCategory *instance = new ErrorCategory;
    return *instance;
}

/** An error code of the kernel's category.
 * @param code a kernel code such as -1010.
 * @return the error code. */
inline std::error_code make_error_code(int32_t code) noexcept {
    return std::error_code(static_cast<int>(code), category());
}

/** A failed kernel operation: its code (of vx::category()) and a detail,
 * such as the path that failed, in UTF-8.  what() is "detail: message", or
 * the message alone without a detail. */
class Error : public std::system_error {
public:
    /** An error of a code.
     * @param code the kernel code.
     * @param detail what failed, or "". */
    explicit Error(int32_t code, std::string detail = {})
        : std::system_error(make_error_code(code), detail), detail_(std::move(detail)) {}
    /** The detail given.
     * @return the detail, "" for none. */
    const std::string &detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

/** @cond VXRT_INTERNAL */
namespace detail {

// A text as the C operations read it: ended by a NUL, with none inside.
inline std::string terminated(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        throw Error(VXERR_INVALID_INPUT, "NUL at byte " + std::to_string(nul));
    return std::string(text);
}

// VXTextToUtf8() or VXTextFromUtf8() into a string; at most `growth` bytes
// out per byte in.
inline std::string translate(int32_t (*op)(char *, uint32_t, const char *, uint32_t *),
                             std::string_view text, std::size_t growth) {
    std::string in = terminated(text);
    std::string out(in.size() * growth + 1, '\0');
    uint32_t offset = 0;
    int32_t n = op(out.data(), static_cast<uint32_t>(out.size()), in.c_str(), &offset);
    if (n < 0) throw Error(n, "byte " + std::to_string(offset));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace detail
/** @endcond */

/** Kernel text (Windows-1252) as UTF-8: VXTextToUtf8().
 * @param text the kernel text.
 * @return the UTF-8 text.
 * @throw Error -1096 for a byte without a character (the detail names its
 *        offset) or a NUL inside the text. */
inline std::string to_utf8(std::string_view text) {
    return detail::translate(VXTextToUtf8, text, 3);
}
/** UTF-8 as kernel text (Windows-1252): VXTextFromUtf8().
 * @param text the UTF-8 text.
 * @return the kernel text.
 * @throw Error -1096 for a sequence that is not UTF-8, a character that
 *        Windows-1252 cannot write (the detail names its offset) or a NUL
 *        inside the text. */
inline std::string from_utf8(std::string_view text) {
    return detail::translate(VXTextFromUtf8, text, 1);
}

inline std::string ErrorCategory::message(int code) const {
    return to_utf8(VXErrorText(static_cast<int32_t>(code)));
}

/** @cond VXRT_INTERNAL */
namespace detail {

// A name of a file or path as the kernel takes it (see the file comment).
inline std::string name_in(std::string_view name) {
#if defined(_WIN32)
    return from_utf8(name);
#else
    return terminated(name);
#endif
}
inline std::string name_out(const char *name) {
#if defined(_WIN32)
    return to_utf8(name);
#else
    return name;
#endif
}

}  // namespace detail
/** @endcond */

/** Throws the code of a failed operation.
 * @param code a kernel result: negative codes are failures.
 * @param detail the detail of the error.
 * @throw Error when code is negative. */
inline void check(int32_t code, std::string_view detail = {}) {
    if (code < 0) throw Error(code, std::string(detail));
}

/** A code's text in a language: VXErrorTextLang().
 * @param code the code.
 * @param language the language (44, 1, 31, 33, 34, 49); 0 is the current
 *        one.
 * @return the text in UTF-8. */
inline std::string error_text(int32_t code, uint16_t language = 0) {
    return to_utf8(VXErrorTextLang(code, language));
}

/** Raises an error: VXErrorRaiseEx().
 * @param code the code.
 * @param detail what failed, in UTF-8, or "".
 * @param flags #VXERR_ORIGIN where the failure starts, 0 for a
 *        consequence.
 * @param language the language of the log line and the record; 0 is the
 *        current one.
 * @return code. */
inline int32_t raise(int32_t code, std::string_view detail = {}, uint16_t flags = VXERR_ORIGIN,
                     uint16_t language = 0) {
    std::string text = from_utf8(detail);
    return VXErrorRaiseEx(code, text.empty() ? nullptr : text.c_str(), flags, language);
}

/** The newest error chain, newest first: VXErrorChainText() with mode 0.
 * @return the records' texts in UTF-8. */
inline std::vector<std::string> error_chain() {
    std::vector<std::string> chain;
    for (uint16_t n = 0; const char *text = VXErrorChainText(0, n); ++n)
        chain.push_back(to_utf8(text));
    return chain;
}

/** Writes one line to the kernel's log: VXLogPrint() of the line and a
 * line feed.
 * @param line the line in UTF-8, without its line feed.
 * @throw Error -1096 for a character Windows-1252 cannot write. */
inline void log(std::string_view line) {
    std::string text = from_utf8(line);
    text += '\n';
    VXLogPrint(text.c_str());
}

#if defined(VXRT_HPP_FORMAT_STD)
/** Formats a line with `{}` fields (std::format) and writes it to the log.
 * @param format the format.
 * @param args its arguments. */
template <class... Args>
void log(std::format_string<Args...> format, Args &&...args) {
    log(std::string_view(std::format(format, std::forward<Args>(args)...)));
}
#elif defined(VXRT_HPP_FORMAT_FMT)
/** Formats a line with `{}` fields (fmt::format) and writes it to the log.
 * @param format the format.
 * @param args its arguments. */
template <class... Args>
void log(fmt::format_string<Args...> format, Args &&...args) {
    log(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}
#endif

/** The running kernel: VXStartup() when made, VXShutdown() with the last
 * code when destroyed.  Move-only; nested kernels are nested start-ups. */
class Kernel {
public:
    /** Starts the kernel; a failed start-up is shut down again and thrown.
     * @param program the program's name.
     * @param version its version.
     * @param options VXSTART_... ORed.
     * @param ini the kernel ini's name, or "" to let the kernel search.
     * @param section the settings section, or "" for the kernel's choice.
     * @throw Error the start-up's code, with the ini's name as detail. */
    explicit Kernel(std::string_view program, std::string_view version, uint32_t options = 0,
                    std::string_view ini = {}, std::string_view section = {}) {
        std::error_code ec;
        *this = start(ec, program, version, options, ini, section);
        if (ec) {
            if (std::exchange(active_, false)) VXShutdown(ec.value());
            throw Error(ec.value(), std::string(ini));
        }
    }
    /** Starts the kernel and reports the result instead of throwing it.
     * The kernel is started whatever the result, as VXStartup() leaves it:
     * the object shuts it down.  Only a name that cannot be kernel text
     * leaves it not started (ec -1096).
     * @param ec set to the start-up's result.
     * @param program the program's name.
     * @param version its version.
     * @param options VXSTART_... ORed.
     * @param ini the kernel ini's name, or "".
     * @param section the settings section, or "".
     * @return the kernel. */
    static Kernel start(std::error_code &ec, std::string_view program, std::string_view version,
                        uint32_t options = 0, std::string_view ini = {},
                        std::string_view section = {}) {
        Kernel kernel;
        ec.clear();
        std::string texts[4];
        try {
            texts[0] = from_utf8(program);
            texts[1] = from_utf8(version);
            texts[2] = detail::name_in(ini);
            texts[3] = from_utf8(section);
        } catch (const Error &e) {
            ec = e.code();
            return kernel;
        }
        int32_t rc = VXStartup(texts[0].c_str(), texts[1].c_str(), "", options,
                               texts[2].empty() ? nullptr : texts[2].c_str(),
                               texts[3].empty() ? nullptr : texts[3].c_str());
        kernel.active_ = true;
        if (rc != 0) ec = make_error_code(rc);
        return kernel;
    }
    /** Takes over a running kernel.
     * @param other the kernel; it no longer shuts it down. */
    Kernel(Kernel &&other) noexcept
        : active_(std::exchange(other.active_, false)), code_(other.code_) {}
    /** Shuts down the kernel this object holds and takes over another.
     * @param other the kernel; it no longer shuts it down.
     * @return this. */
    Kernel &operator=(Kernel &&other) noexcept {
        if (this != &other) {
            if (active_) VXShutdown(code_);
            active_ = std::exchange(other.active_, false);
            code_ = other.code_;
        }
        return *this;
    }
    Kernel(const Kernel &) = delete;            /**< Not copyable: one shutdown per start-up. */
    Kernel &operator=(const Kernel &) = delete; /**< Not copyable. */
    /** VXShutdown() with the last code set. */
    ~Kernel() {
        if (active_) VXShutdown(code_);
    }
    /** Sets the code that the shutdown reports (a negative one writes the
     * application error report to the log).
     * @param code the host's last result. */
    void set_code(int32_t code) noexcept { code_ = code; }
    /** The code that the shutdown will report.
     * @return the code, 0 until set_code(). */
    int32_t code() const noexcept { return code_; }
    /** Whether this object holds a start-up.
     * @return true until moved from. */
    bool active() const noexcept { return active_; }
    /** The start-up state: VXStartupState().
     * @return the kernel's record. */
    static const VXStartState &state() noexcept { return *VXStartupState(); }

private:
    Kernel() = default;
    bool active_ = false;
    int32_t code_ = 0;
};

/** One key of a section and its value, as Ini::entries() lists them. */
struct IniEntry {
    std::string key;   /**< The key: the line up to its first "=". */
    std::string value; /**< The value behind it, without trailing blanks. */
};

/** An ini file held in memory (#VXIniHandle), closed when destroyed; or a
 * view of the kernel ini (Ini::kernel()), which stays open.
 *
 * Sections and keys are looked up as the C getters do (patterns, the
 * fallback to "VXDefault"); every text is UTF-8.  Like its handle, an Ini
 * belongs to one user at a time.  Move-only. */
class Ini {
public:
    /** An empty ini, without a file: VXIniOpen() of null. */
    Ini() : handle_(new VXIniHandle{}), owned_(true) { VXIniOpen(handle_, nullptr); }
    /** Opens an ini file: VXIniOpen().
     * @param name the file's name (default extension "ini").
     * @throw Error the code of the open, with the name as detail. */
    explicit Ini(std::string_view name) : Ini() {
        std::error_code ec;
        *this = open(ec, name);
        if (ec) throw Error(ec.value(), std::string(name));
    }
    /** Opens an ini file and reports the result instead of throwing it; a
     * failed open gives an ini without text, whose getters give defaults.
     * @param ec set to the open's result.
     * @param name the file's name.
     * @return the ini. */
    static Ini open(std::error_code &ec, std::string_view name) {
        Ini ini(new VXIniHandle{}, true);
        ec.clear();
        try {
            int32_t rc = VXIniOpen(ini.handle_, detail::name_in(name).c_str());
            if (rc != 0) ec = make_error_code(rc);
        } catch (const Error &e) {
            VXIniOpen(ini.handle_, nullptr);
            ec = e.code();
        }
        return ini;
    }
    /** The kernel ini (VXConfigHandle()), which start-up keeps open with
     * #VXSTART_KEEP_INI; the view does not close it.
     * @return the view. */
    static Ini kernel() noexcept { return Ini(VXConfigHandle(), false); }
    /** Takes over an ini.
     * @param other the ini; it is left without a handle. */
    Ini(Ini &&other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), owned_(other.owned_) {}
    /** Closes this ini and takes over another.
     * @param other the ini; it is left without a handle.
     * @return this. */
    Ini &operator=(Ini &&other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, nullptr);
            owned_ = other.owned_;
        }
        return *this;
    }
    Ini(const Ini &) = delete;            /**< Not copyable: one close per open. */
    Ini &operator=(const Ini &) = delete; /**< Not copyable. */
    /** VXIniClose(), unless the ini is the kernel's. */
    ~Ini() { release(); }

    /** The handle, for the C operations.
     * @return the handle. */
    VXIniHandle *handle() const noexcept { return handle_; }

    /** A value, or nothing when the key is missing: VXIniLookup(), then
     * VXIniGetString(), VXIniGetInt() or VXIniGetBool() by the type.
     * @tparam T std::string, bool or an integer type (read as int32_t).
     * @param section the section.
     * @param key the key.
     * @return the value, or std::nullopt. */
    template <class T = std::string>
    std::optional<T> find(std::string_view section, std::string_view key) const {
        std::string s = from_utf8(section), k = from_utf8(key);
        const char *value = VXIniLookup(handle_, s.c_str(), k.c_str());
        if (!value) return std::nullopt;
        return read<T>(s, k, value);
    }
    /** A text value, or the default when the key is missing:
     * VXIniGetString().
     * @param section the section.
     * @param key the key.
     * @param def the default.
     * @return the value without its trailing blanks, or def. */
    std::string get(std::string_view section, std::string_view key,
                    std::string_view def = {}) const {
        std::string s = from_utf8(section), k = from_utf8(key);
        const char *value = VXIniLookup(handle_, s.c_str(), k.c_str());
        if (!value) return std::string(def);
        return read<std::string>(s, k, value);
    }
    /** A number or truth value, or the default when the key is missing:
     * VXIniGetInt() or VXIniGetBool().
     * @tparam T bool or an integer type (read as int32_t).
     * @param section the section.
     * @param key the key.
     * @param def the default.
     * @return the value, or def. */
    template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
    T get(std::string_view section, std::string_view key, T def = T{}) const {
        std::optional<T> value = find<T>(section, key);
        return value ? *value : def;
    }

    /** Sets a key to a text: VXIniSetValue().
     * @param section the section.
     * @param key the key.
     * @param value the value in UTF-8.
     * @throw Error the code of the change. */
    void set(std::string_view section, std::string_view key, std::string_view value) {
        std::string s = from_utf8(section), k = from_utf8(key), v = from_utf8(value);
        check(VXIniSetValue(handle_, s.c_str(), k.c_str(), v.c_str()), key);
    }
    /** Sets a key to a number: VXIniSetInt().
     * @param section the section.
     * @param key the key.
     * @param number the value.
     * @throw Error the code of the change. */
    void set(std::string_view section, std::string_view key, int32_t number) {
        std::string s = from_utf8(section), k = from_utf8(key);
        check(VXIniSetInt(handle_, s.c_str(), k.c_str(), number), key);
    }
    /** Deletes a key and its continuation lines: VXIniSetValue() of null.
     * @param section the section.
     * @param key the key.
     * @throw Error the code of the change. */
    void erase(std::string_view section, std::string_view key) {
        std::string s = from_utf8(section), k = from_utf8(key);
        check(VXIniSetValue(handle_, s.c_str(), k.c_str(), nullptr), key);
    }
    /** Writes the text to a file: VXIniSave().
     * @param name the file's name (default extension "ini").
     * @throw Error the code of the save, with the name as detail. */
    void save(std::string_view name) const {
        check(VXIniSave(handle_, detail::name_in(name).c_str()), name);
    }

    /** The section names of the file, in its order, as written (a name may
     * be a pattern).
     * @return the names in UTF-8. */
    std::vector<std::string> sections() const {
        std::vector<std::string> names;
        for_each_line([&](std::string_view line) {
            if (line.empty() || line[0] != '[') return;
            names.push_back(to_utf8(header_name(line)));
        });
        return names;
    }
    /** The keys of the first section that answers a name (VXMatchWild(), no
     * fallback to "VXDefault"), in the file's order: each line with a "=",
     * the key up to its first "=", continuation lines left out.
     * @param section the name.
     * @return the keys and values in UTF-8. */
    std::vector<IniEntry> entries(std::string_view section) const {
        std::string name = from_utf8(section);
        std::vector<IniEntry> list;
        bool inside = false, done = false;
        for_each_line([&](std::string_view line) {
            if (done) return;
            if (!line.empty() && line[0] == '[') {
                if (inside) done = true;
                inside = VXMatchWild(std::string(header_name(line)).c_str(), name.c_str()) == 1;
                return;
            }
            std::size_t eq = line.find('=');
            if (!inside || eq == std::string_view::npos || line[0] == '+') return;
            std::string_view value = line.substr(eq + 1);
            while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
            list.push_back({to_utf8(line.substr(0, eq)), to_utf8(value)});
        });
        return list;
    }

private:
    Ini(VXIniHandle *handle, bool owned) noexcept : handle_(handle), owned_(owned) {}

    void release() noexcept {
        if (handle_ && owned_) {
            VXIniClose(handle_);
            delete handle_;
        }
        handle_ = nullptr;
    }

    template <class T>
    T read(const std::string &s, const std::string &k, const char *value) const {
        if constexpr (std::is_same_v<T, std::string>) {
            // The value runs to its line feed; its length sizes the buffer.
            std::size_t length = std::strcspn(value, "\n") + 1;
            std::string out(length < 65535 ? length : 65535, '\0');
            VXIniGetString(handle_, s.c_str(), k.c_str(), "", out.data(),
                           static_cast<uint16_t>(out.size()));
            out.resize(std::strlen(out.c_str()));
            return to_utf8(out);
        } else if constexpr (std::is_same_v<T, bool>) {
            return VXIniGetBool(handle_, s.c_str(), k.c_str(), 0) != 0;
        } else {
            static_assert(std::is_integral_v<T>, "an ini value is a text, a bool or an integer");
            return static_cast<T>(VXIniGetInt(handle_, s.c_str(), k.c_str(), 0));
        }
    }

    // The file's section headers name their sections up to "]", cut to 79
    // characters, as the lookups read them.
    static std::string_view header_name(std::string_view line) {
        std::string_view name = line.substr(1, line.find(']') - 1);
        return name.substr(0, 79);
    }

    template <class F>
    void for_each_line(F &&each) const {
        if (!handle_ || !handle_->text) return;
        std::string_view text(handle_->text, handle_->length);
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            each(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
    }

    VXIniHandle *handle_;
    bool owned_;
};

/** An open file (#VXFile), closed when destroyed: VXFileOpen() and the
 * file services.  Its text is UTF-8, translated to and from the kernel's.
 * Move-only; a handle belongs to one user at a time. */
class File {
public:
    /** No file. */
    File() noexcept = default;
    /** Opens a file: VXFileOpen().
     * @param name the file's name.
     * @param mode VXFILE_... ORed; 0 opens an existing file for reading.
     * @param ext the default extension, or "".
     * @param dir the directory of a relative name, or "" for HomeDir.
     * @throw Error the code of the open, with the path tried as detail. */
    explicit File(std::string_view name, uint32_t mode = 0, std::string_view ext = {},
                  std::string_view dir = {}) {
        std::error_code ec;
        *this = open(ec, name, mode, ext, dir);
        if (ec) throw Error(ec.value(), path_.empty() ? std::string(name) : path_);
    }
    /** Opens a file and reports the result instead of throwing it.
     * @param ec set to the open's result.
     * @param name the file's name.
     * @param mode VXFILE_... ORed.
     * @param ext the default extension, or "".
     * @param dir the directory of a relative name, or "".
     * @return the file; not open after a failure, with the path tried. */
    static File open(std::error_code &ec, std::string_view name, uint32_t mode = 0,
                     std::string_view ext = {}, std::string_view dir = {}) {
        File file;
        ec.clear();
        char used[VX_PATH_SIZE] = "";
        try {
            std::string n = detail::name_in(name), e = detail::name_in(ext),
                        d = detail::name_in(dir);
            int32_t rc = VXFileOpen(used, d.empty() ? nullptr : d.c_str(), n.c_str(),
                                    e.empty() ? nullptr : e.c_str(), mode, &file.handle_);
            file.path_ = detail::name_out(used);
            if (rc != 0) ec = make_error_code(rc);
        } catch (const Error &e) {
            ec = e.code();
        }
        return file;
    }
    /** Takes over a file.
     * @param other the file; it is left closed. */
    File(File &&other) noexcept
        : handle_(std::exchange(other.handle_, no_file)), path_(std::move(other.path_)) {}
    /** Closes this file and takes over another.
     * @param other the file; it is left closed.
     * @return this. */
    File &operator=(File &&other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, no_file);
            path_ = std::move(other.path_);
        }
        return *this;
    }
    File(const File &) = delete;            /**< Not copyable: one close per open. */
    File &operator=(const File &) = delete; /**< Not copyable. */
    /** VXFileClose(). */
    ~File() { close(); }
    /** Closes the file now: VXFileClose(). */
    void close() noexcept { VXFileClose(std::exchange(handle_, no_file)); }

    /** Whether a file is open.
     * @return true while open. */
    bool is_open() const noexcept { return handle_ != no_file; }
    /** The handle, for the C operations.
     * @return the handle, #VXFILE_INVALID when closed. */
    VXFile handle() const noexcept { return handle_; }
    /** The path VXFileOpen() used (or tried).
     * @return the kernel path. */
    const std::string &path() const noexcept { return path_; }

    /** Reads bytes with one read: VXFileRead().
     * @param buffer count bytes.
     * @param count the most bytes to read.
     * @return the bytes read; 0 at the end and on failure. */
    uint32_t read(void *buffer, uint32_t count) { return VXFileRead(handle_, buffer, count); }
    /** Reads a line: VXFileReadLine(), as many times as a long line takes.
     * @return the line in UTF-8 without its line end, or std::nullopt at
     *         the end of the file. */
    std::optional<std::string> read_line() {
        std::string line;
        char piece[1024];
        while (uint32_t n = VXFileReadLine(handle_, piece, sizeof piece)) {
            line.append(piece, n);
            if (line.back() == '\n') {
                line.pop_back();
                return to_utf8(line);
            }
        }
        if (line.empty()) return std::nullopt;
        return to_utf8(line);
    }
    /** Writes a text, line ends as CR LF: VXFileWriteText().
     * @param text the text in UTF-8.
     * @throw Error -1013 and the path when the write fails. */
    void write(std::string_view text) {
        check(VXFileWriteText(handle_, from_utf8(text).c_str()), path_);
    }
    /** The file's length: VXFileLength() (the position is left at the end).
     * @return the length. */
    uint32_t length() { return VXFileLength(handle_); }
    /** Sets the position: VXFileSeek().
     * @param offset bytes from the start.
     * @throw Error -1012 and the path when the seek fails. */
    void seek(uint32_t offset) { check(VXFileSeek(handle_, offset), path_); }

private:
    static constexpr VXFile no_file = -1;  // #VXFILE_INVALID, without its C cast
    VXFile handle_ = no_file;
    std::string path_;
};

/** A std::pmr::memory_resource over VXMemAlloc() and VXMemFree().
 *
 * The kernel's blocks are aligned to the pointer size (8 bytes on 64-bit,
 * 4 on 32-bit systems); a larger alignment (a power of two) is served from
 * a block of size + alignment bytes, with the kernel's block kept in front
 * of the aligned one.  A request the allocator refuses (sizes of 2^31 or
 * more, "MemLimit") throws std::bad_alloc.  Use it between VXStartup() and
 * the final VXShutdown(), which takes the pools down. */
class MemoryResource final : public std::pmr::memory_resource {
public:
    /** The alignment of every kernel block. */
    static constexpr std::size_t block_alignment = sizeof(void *);

private:
    void *do_allocate(std::size_t bytes, std::size_t alignment) override {
        std::size_t extra = alignment > block_alignment ? alignment : 0;
        if (bytes > UINT32_MAX - extra) throw std::bad_alloc();
        void *block = VXMemAlloc(0, static_cast<uint32_t>(bytes + extra));
        if (!block) throw std::bad_alloc();
        if (!extra) return block;
        auto at = reinterpret_cast<std::uintptr_t>(block) + block_alignment;
        void *aligned = reinterpret_cast<void *>((at + alignment - 1) & ~(alignment - 1));
        static_cast<void **>(aligned)[-1] = block;
        return aligned;
    }
    void do_deallocate(void *p, std::size_t, std::size_t alignment) override {
        VXMemFree(alignment > block_alignment ? static_cast<void **>(p)[-1] : p);
    }
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override {
        return this == &other;
    }
};

/** The one kernel memory resource.
 * @return the resource. */
inline MemoryResource *memory_resource() noexcept {
    static MemoryResource *instance = new MemoryResource;  // never destroyed, as category()
    return instance;
}

/** The system's path of a kernel path.  On Linux VXPathToSystem() (drive
 * letters mapped, each existing component in its case on the disk); on
 * Windows the kernel path is the system's.
 * @param kernel_path the kernel path.
 * @return the path.
 * @throw Error -1027 or -1028 from VXPathToSystem(), with the path. */
inline std::filesystem::path system_path(std::string_view kernel_path) {
#if defined(_WIN32)
    std::string utf8 = detail::terminated(kernel_path);
#if defined(__cpp_char8_t)
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::u8path(utf8);
#endif
#else
    std::string in = detail::terminated(kernel_path);
    std::string out(4096, '\0');
    check(VXPathToSystem(in.c_str(), out.data(), static_cast<uint16_t>(out.size())), in);
    out.resize(std::strlen(out.c_str()));
    return out;
#endif
}

/** The kernel path of a system path.  On Linux an absolute path is taken
 * on drive `Z:`, the root unless `VXRT_DRIVES` maps it elsewhere
 * (<code>/srv/app.ini</code> is <code>Z:\\srv\\app.ini</code>); on Windows
 * the path is the kernel's.  Either way "/" becomes `\`.
 * @param path the path.
 * @return the kernel path (UTF-8 on Windows, the bytes of the name on
 *         Linux). */
inline std::string kernel_path(const std::filesystem::path &path) {
#if defined(_WIN32)
    auto text = std::filesystem::path(path).make_preferred().u8string();
    return std::string(text.begin(), text.end());
#else
    std::string text = path.native();
    for (char &c : text)
        if (c == '/') c = '\\';
    return path.is_absolute() ? "Z:" + text : text;
#endif
}

/** Days, the unit of the kernel's dates. */
#if __cplusplus >= 202002L
using Days = std::chrono::days;
#else
using Days = std::chrono::duration<int32_t, std::ratio<86400>>;
#endif
/** A day as a time point of the system clock: std::chrono::sys_days in
 * C++20, the same in C++17. */
using DayPoint = std::chrono::time_point<std::chrono::system_clock, Days>;

/** The kernel's day 0, 1 January 1980, in days since 1 January 1970. */
inline constexpr int32_t epoch_1980 = 3652;

/** A date as a day: VXDateDayNumber(), fields taken unchecked (validate a
 * date that may hold a two-digit year first, VXDateValidate()).
 * @param date the date.
 * @return the day. */
inline DayPoint to_chrono(const VXDate &date) noexcept {
    return DayPoint(Days(VXDateDayNumber(&date) + epoch_1980));
}

/** A day as a date of the proleptic Gregorian calendar, as the kernel's
 * day numbers count.
 * @param day the day.
 * @return the date.
 * @throw Error -1045 for a year below 100 (which the kernel reads as a
 *        two-digit year) or above 65535. */
inline VXDate to_date(DayPoint day) {
    // Days to a civil date, by 400-year eras counted from 1 March 0000 (the
    // C++20 calendar's years end at 32767, the kernel's at 65535).
    int64_t z = static_cast<int64_t>(day.time_since_epoch().count()) + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    if (y < 100 || y > 65535) throw Error(VXERR_INVALID_DATE, "year " + std::to_string(y));
    return VXDate{static_cast<uint16_t>(d), static_cast<uint16_t>(m), static_cast<uint16_t>(y)};
}

#if __cplusplus >= 202002L
/** A date as a calendar date (whose years end at 32767).
 * @param date the date, taken unchecked.
 * @return the calendar date. */
inline std::chrono::year_month_day to_year_month_day(const VXDate &date) noexcept {
    return std::chrono::year_month_day{to_chrono(date)};
}
/** A calendar date as a date.
 * @param date a valid calendar date.
 * @return the date.
 * @throw Error -1045 as to_date(DayPoint). */
inline VXDate to_date(const std::chrono::year_month_day &date) { return to_date(DayPoint(date)); }
#endif

}  // namespace vx

/** Lets a #VXErrorCode stand for a std::error_code of vx::category(), so
 * that `ec == VXERR_FILE_NOT_FOUND` reads as it says.
 * @param code the code.
 * @return the error code. */
inline std::error_code make_error_code(VXErrorCode code) noexcept {
    return vx::make_error_code(static_cast<int32_t>(code));
}

/** @cond VXRT_INTERNAL */
namespace std {
template <>
struct is_error_code_enum<VXErrorCode> : true_type {};
}  // namespace std
/** @endcond */

#endif /* VXRT_HPP */
