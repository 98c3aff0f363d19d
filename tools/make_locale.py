#!/usr/bin/env python3
"""Builds a locale file (vxlcl.dat) from a text description.

    python3 tools/make_locale.py DESCRIPTION OUTPUT

The description is UTF-8 text, one statement a line; blank lines and lines
whose first non-blank character is "#" are ignored.  Texts are written to
the file in Windows-1252.

    language CODE2 CODE3 NAME     a language: two- and three-letter codes;
                                  the name fills the record's spare bytes
    country CODE2 CODE3           a country
    locale LANG COUNTRY BLOCK NAME
                                  a locale: a language and a country by
                                  their two-letter codes, the collation block
                                  it uses, and its name (at most 29
                                  characters)
    collation BLOCK               starts a collation block; the statements
                                  up to the next "collation" fill it:
      header FIRST SECOND         the two header values
      row V1 V2 ...               one row of the value table; every row has
                                  the same number of values
      char BYTES FIRST SECOND ROW values and row of bytes: "*" (every byte),
                                  one character, 0xNN, or a range such as
                                  a-z or 0x41-0x5A; FIRST written N+ counts
                                  up by one across the bytes.  Later lines
                                  win; bytes never named get 0 0 0.
      sequence KEY TEXT FIRST SECOND ROW
                                  a character sequence of 1 to 3 characters

Locales, languages and countries are written in the order given, the
collation blocks after them in the order given.  Numbers are decimal or 0x
hexadecimal, all 16-bit.
"""

import struct
import sys

MARK = b"Locale\r\n\0"


class DescriptionError(Exception):
    pass


def number(text, limit=0xFFFF):
    try:
        value = int(text, 0)
    except ValueError:
        raise DescriptionError("not a number: %s" % text)
    if not 0 <= value <= limit:
        raise DescriptionError("out of range: %s" % text)
    return value


def ansi(text):
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        raise DescriptionError("not in Windows-1252: %s" % text)


def code(text, length):
    data = ansi(text)
    if len(data) != length:
        raise DescriptionError("a code of %d letters expected: %s" % (length, text))
    return data


def byte_of(text):
    if text.lower().startswith("0x"):
        return number(text, 0xFF)
    data = ansi(text)
    if len(data) != 1:
        raise DescriptionError("not one character: %s" % text)
    return data[0]


def byte_range(text):
    if text == "*":
        return range(256)
    dash = text.find("-", 1)
    if dash < 0:
        return range(byte_of(text), byte_of(text) + 1)
    first, last = byte_of(text[:dash]), byte_of(text[dash + 1:])
    if last < first:
        raise DescriptionError("empty range: %s" % text)
    return range(first, last + 1)


class Block:
    def __init__(self, name):
        self.name = name
        self.header = (0, 0)
        self.rows = []
        self.chars = [(0, 0, 0)] * 256
        self.sequences = []

    def encode(self):
        if not self.rows:
            raise DescriptionError("collation %s has no rows" % self.name)
        width = len(self.rows[0])
        if width == 0 or any(len(r) != width for r in self.rows):
            raise DescriptionError("collation %s: rows of unequal or no length" % self.name)
        if width * len(self.rows) > 0xFFFF:
            raise DescriptionError("collation %s: more than 65535 values" % self.name)
        for _, _, row in self.chars + [s[2:] for s in self.sequences]:
            if row >= len(self.rows):
                raise DescriptionError("collation %s: no row %d" % (self.name, row))
        out = bytearray(MARK + b"\0")
        out += struct.pack("<5H", width, len(self.rows), self.header[0], self.header[1],
                           len(self.sequences))
        for row in self.rows:
            out += struct.pack("<%dH" % width, *row)
        for first, second, row in self.chars:
            out += struct.pack("<3H", first, second, row)
        for key, text, first, second, row in self.sequences:
            out += struct.pack("<H4s3H", key, text, first, second, row)
        return bytes(out)


def parse(lines):
    languages, countries, locales, blocks = [], [], [], []
    block = None
    for number_of_line, line in enumerate(lines, 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        try:
            kind, args = words[0], words[1:]
            if kind == "language" and len(args) >= 3:
                languages.append((code(args[0], 2), code(args[1], 3), " ".join(args[2:])))
            elif kind == "country" and len(args) == 2:
                countries.append((code(args[0], 2), code(args[1], 3)))
            elif kind == "locale" and len(args) >= 4:
                name = ansi(" ".join(args[3:]))
                if len(name) > 29:
                    raise DescriptionError("a locale name of more than 29 characters")
                locales.append((args[0], args[1], args[2], name))
            elif kind == "collation" and len(args) == 1:
                block = Block(args[0])
                blocks.append(block)
            elif block is None:
                raise DescriptionError("unknown statement")
            elif kind == "header" and len(args) == 2:
                block.header = (number(args[0]), number(args[1]))
            elif kind == "row" and args:
                block.rows.append([number(a) for a in args])
            elif kind == "char" and len(args) == 4:
                counting = args[1].endswith("+")
                first = number(args[1].rstrip("+"))
                second, row = number(args[2]), number(args[3])
                for i, b in enumerate(byte_range(args[0])):
                    block.chars[b] = (number(str(first + i)) if counting else first, second, row)
            elif kind == "sequence" and len(args) == 5:
                text = ansi(args[1])
                if not 1 <= len(text) <= 3:
                    raise DescriptionError("a sequence of 1 to 3 characters expected")
                block.sequences.append((number(args[0]), text, number(args[2]),
                                        number(args[3]), number(args[4])))
            else:
                raise DescriptionError("unknown statement")
        except DescriptionError as e:
            raise DescriptionError("line %d: %s" % (number_of_line, e))
    return languages, countries, locales, blocks


def build(languages, countries, locales, blocks):
    index_of = lambda table, key: next(
        (i for i, entry in enumerate(table) if entry[0] == ansi(key)), None)
    start = 24 + 28 * len(languages) + 5 * len(countries) + 38 * len(locales)
    encoded, offsets = [], {}
    for block in blocks:
        if block.name in offsets:
            raise DescriptionError("collation %s given twice" % block.name)
        offsets[block.name] = start + sum(len(e) for e in encoded)
        encoded.append(block.encode())

    out = bytearray(MARK + bytes(5))
    out += struct.pack("<3H", len(languages), len(countries), len(locales)) + bytes(4)
    for code2, code3, name in languages:
        out += code2 + code3 + ansi(name)[:23].ljust(23, b"\0")
    for code2, code3 in countries:
        out += code2 + code3
    for language, country, block, name in locales:
        li, ci = index_of(languages, language), index_of(countries, country)
        if li is None or ci is None or block not in offsets:
            raise DescriptionError("locale %s: unknown language, country or collation"
                                   % name.decode("cp1252"))
        out += struct.pack("<2HI30s", li, ci, offsets[block], name)
    for e in encoded:
        out += e
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_locale.py DESCRIPTION OUTPUT")
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            data = build(*parse(f))
    except DescriptionError as e:
        sys.exit("%s: %s" % (sys.argv[1], e))
    with open(sys.argv[2], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
