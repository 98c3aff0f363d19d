#!/usr/bin/env python3
"""Writes charset/code_page_tables.cpp: the translation tables between
Windows-1252 and the OEM code pages 850 (DOS) and 37 (EBCDIC), and the
Unicode code points of the Windows-1252 bytes 80 to 9F (the bytes from A0 on
are their own code points), 0 for the five bytes the code page leaves
undefined.

Each table starts from the published mapping of the two code pages through
their common characters (Python's cp850, cp037 and cp1252 codecs) and then
takes the kernel's own choices listed below: box-drawing characters become
ASCII look-alikes, bytes without a counterpart get one, and EBCDIC keeps its
line feed at 15 and its brackets at AD and BD.  Every byte must end up with a
value; the script stops when one does not.

Run from anywhere: python3 tools/gen_code_pages.py
"""

import os
import sys

# Code page 850 to Windows-1252.
DOS_TO_ANSI = {
    0x0F: 0xA4, 0x14: 0xB6, 0x15: 0xA7, 0xB0: 0x5F, 0xB1: 0x5F, 0xB2: 0x5F,
    0xB3: 0xA6, 0xB4: 0xA6, 0xB9: 0xA6, 0xBA: 0xA6, 0xBB: 0x2B, 0xBC: 0x2B,
    0xBF: 0x2B, 0xC0: 0x2B, 0xC1: 0x2D, 0xC2: 0x2D, 0xC3: 0x2B, 0xC4: 0x2D,
    0xC5: 0x2B, 0xC8: 0x2B, 0xC9: 0x2B, 0xCA: 0x2D, 0xCB: 0x2D, 0xCC: 0xA6,
    0xCD: 0x2D, 0xCE: 0x2B, 0xD5: 0x69, 0xD9: 0x2B, 0xDA: 0x2B, 0xDB: 0x5F,
    0xDC: 0x5F, 0xDF: 0x5F, 0xF2: 0x5F, 0xFE: 0x5F, 0xFF: 0x20,
}

# Windows-1252 to code page 850.
ANSI_TO_DOS = {
    0x80: 0x80, 0x81: 0x81, 0x82: 0x2C, 0x84: 0x2C, 0x85: 0x5F, 0x86: 0xFD,
    0x87: 0xFC, 0x88: 0x88, 0x89: 0x25, 0x8A: 0x53, 0x8B: 0x3C, 0x8C: 0x4F,
    0x8D: 0x8D, 0x8E: 0x8E, 0x8F: 0x8F, 0x90: 0x90, 0x91: 0x60, 0x92: 0x27,
    0x93: 0x22, 0x94: 0x22, 0x95: 0x95, 0x96: 0x2D, 0x97: 0x5F, 0x98: 0x98,
    0x99: 0x99, 0x9A: 0x73, 0x9B: 0x3E, 0x9C: 0x6F, 0x9D: 0x9D, 0x9E: 0x9E,
    0x9F: 0x59, 0xA0: 0x20,
}

# EBCDIC bytes that the published mapping sends into the C1 controls (80 to
# 9F) and that keep their own value instead ...
EBCDIC_OWN = [
    0x04, 0x06, 0x08, 0x09, 0x0A, 0x14, 0x17, 0x1A, 0x1B, 0x20, 0x21, 0x23,
    0x24, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x30, 0x31, 0x33, 0x34, 0x36, 0x38,
    0x39, 0x3A, 0x3B, 0x3E, 0xFF,
]
# ... and the other EBCDIC to Windows-1252 choices.
EBCDIC_TO_ANSI = {
    0x15: 0x0A, 0x22: 0x1C, 0x35: 0x1E, 0x41: 0x21, 0x6A: 0x7C, 0xAD: 0x5B,
    0xBA: 0x21, 0xBB: 0x21, 0xBD: 0x5D,
}

# Windows-1252 to EBCDIC; bytes 80 to 9F keep their value.
ANSI_TO_EBCDIC = {0x0A: 0x15, 0x5B: 0xAD, 0x5D: 0xBD, 0xA0: 0xA0}


def through(byte, source, target):
    """The byte of `target` for the character `byte` of `source`, or None."""
    try:
        return bytes([byte]).decode(source).encode(target)[0]
    except UnicodeError:
        return None


def complete(name, table):
    missing = [b for b in range(256) if table[b] is None]
    if missing:
        sys.exit("%s: no value for %s" % (name, " ".join("%02X" % b for b in missing)))
    return table


def dos_to_ansi():
    table = [through(b, "cp850", "cp1252") for b in range(256)]
    for b, v in DOS_TO_ANSI.items():
        table[b] = v
    return complete("850 to 1252", table)


def ansi_to_dos():
    table = [through(b, "cp1252", "cp850") for b in range(256)]
    for b, v in ANSI_TO_DOS.items():
        table[b] = v
    return complete("1252 to 850", table)


def ebcdic_to_ansi():
    # Code page 37 maps onto ISO 8859-1, whose code points are its bytes.
    table = [ord(bytes([b]).decode("cp037")) for b in range(256)]
    sent_to_c1 = [b for b in range(256) if 0x80 <= table[b] <= 0x9F]
    if sorted(EBCDIC_OWN + [0x15, 0x22, 0x35]) != sent_to_c1:
        sys.exit("37 to 1252: the controls sent into 80 to 9F are not the listed ones")
    for b in EBCDIC_OWN:
        table[b] = b
    for b, v in EBCDIC_TO_ANSI.items():
        table[b] = v
    return complete("37 to 1252", table)


def ansi_to_ebcdic():
    table = [b if 0x80 <= b <= 0x9F else chr(b).encode("cp037")[0] for b in range(256)]
    for b, v in ANSI_TO_EBCDIC.items():
        table[b] = v
    return complete("1252 to 37", table)


def array(name, comment, table):
    rows = []
    for first in range(0, 256, 8):
        cells = ", ".join("0x%02X" % v for v in table[first:first + 8])
        rows.append("    %s,  // %02X" % (cells, first))
    return "// %s\nconst unsigned char %s[256] = {\n%s\n};\n" % (comment, name, "\n".join(rows))


def ansi_high_unicode():
    table = []
    for b in range(0x80, 0xA0):
        try:
            table.append(ord(bytes([b]).decode("cp1252")))
        except UnicodeError:
            table.append(0)
    if table.count(0) != 5:
        sys.exit("1252: not five undefined bytes in 80 to 9F")
    return table


def code_points(name, comment, table):
    rows = []
    for first in range(0, len(table), 8):
        cells = ", ".join("0x%04X" % v for v in table[first:first + 8])
        rows.append("    %s,  // %02X" % (cells, 0x80 + first))
    return "// %s\nconst uint16_t %s[%d] = {\n%s\n};\n" % (comment, name, len(table),
                                                        "\n".join(rows))


def main():
    tables = [
        ("vx_dos850_to_ansi", "Code page 850 to Windows-1252.", dos_to_ansi),
        ("vx_ansi_to_dos850", "Windows-1252 to code page 850.", ansi_to_dos),
        ("vx_ebcdic37_to_ansi", "EBCDIC code page 37 to Windows-1252.", ebcdic_to_ansi),
        ("vx_ansi_to_ebcdic37", "Windows-1252 to EBCDIC code page 37.", ansi_to_ebcdic),
    ]
    text = (
        "// Generated by tools/gen_code_pages.py; do not edit.\n"
        '#include "charset/code_pages.h"\n'
        + "".join("\n" + array(name, comment, build()) for name, comment, build in tables)
        + "\n"
        + code_points("vx_ansi_high_unicode",
                      "Unicode of the Windows-1252 bytes 80 to 9F; 0: undefined.",
                      ansi_high_unicode())
    )
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "charset", "code_page_tables.cpp"), "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
