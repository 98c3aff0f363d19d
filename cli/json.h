// A small JSON writer: nested objects and arrays, two blanks of indentation
// per level, strings escaped and made UTF-8 (utf8 in cli.h).
#pragma once

#include <stdio.h>

#include <string_view>
#include <vector>

class Json {
public:
    explicit Json(FILE *file) : file_(file) {}

    // key is null inside arrays and for the outermost value.
    void begin_object(const char *key = nullptr);
    void end_object();
    void begin_array(const char *key = nullptr);
    void end_array();
    void string(const char *key, std::string_view value);
    void number(const char *key, long long value);
    void boolean(const char *key, bool value);
    void null(const char *key);

private:
    void item(const char *key);
    void end(char bracket);
    void quoted(std::string_view text);

    FILE *file_;
    std::vector<bool> empty_;  // per open level: nothing written in it yet
};
