/*
 * Writes JSON straight to the stream as the calls arrive, keeping just one flag per open level.
 * Every value and every opening bracket first passes through item, which sets the comma, line
 * break, indentation and key. The begin calls then push a level, which end pops. Begins and ends
 * must pair up, since end reads the top flag and needs an open level.
 */
#include "cli/json.h"

#include <string>

#include "cli/cli.h"

void Json::quoted(std::string_view text) {
    fputc('"', file_);
    for (char ch : to_utf8(text)) {
        // Unsigned, since a UTF-8 byte such as 0xC3 held as a negative char would pass the test
        // for control characters below.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                fputs("\\\"", file_);
                break;
            case '\\':
                fputs("\\\\", file_);
                break;
            case '\n':
                fputs("\\n", file_);
                break;
            case '\r':
                fputs("\\r", file_);
                break;
            case '\t':
                fputs("\\t", file_);
                break;
            default:
                if (c < 0x20 || c == 0x7F)
                    fprintf(file_, "\\u%04x", c);
                else
                    fputc(c, file_);
        }
    }
    fputc('"', file_);
}

void Json::item(const char *key) {
    if (!empty_.empty()) {
        fputs(empty_.back() ? "\n" : ",\n", file_);
        empty_.back() = false;
        for (size_t i = 0; i < empty_.size(); ++i) fputs("  ", file_);
    }
    if (key) {
        quoted(key);
        fputs(": ", file_);
    }
}

void Json::end(char bracket) {
    bool was_empty = empty_.back();
    empty_.pop_back();
    // A level with nothing in it closes on the same line, as [] or {}.
    if (!was_empty) {
        fputc('\n', file_);
        for (size_t i = 0; i < empty_.size(); ++i) fputs("  ", file_);
    }
    fputc(bracket, file_);
    if (empty_.empty()) fputc('\n', file_);  // the outermost value ends a line
}

void Json::begin_object(const char *key) {
    item(key);
    fputc('{', file_);
    empty_.push_back(true);
}

void Json::end_object() { end('}'); }

void Json::begin_array(const char *key) {
    item(key);
    fputc('[', file_);
    empty_.push_back(true);
}

void Json::end_array() { end(']'); }

void Json::string(const char *key, std::string_view value) {
    item(key);
    quoted(value);
}

void Json::number(const char *key, long long value) {
    item(key);
    fprintf(file_, "%lld", value);
}

void Json::boolean(const char *key, bool value) {
    item(key);
    fputs(value ? "true" : "false", file_);
}

void Json::null(const char *key) {
    item(key);
    fputs("null", file_);
}
