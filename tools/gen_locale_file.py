#!/usr/bin/env python3
"""Writes the description of the shipped locale file vxlcl.dat, which
`vxrt locale build` turns into the file.

Sources (Debian packages):
  iso-codes  /usr/share/iso-codes/json/iso_639-2.json and iso_3166-1.json:
             the languages (those with a two-letter code) and the countries,
             and through the package's translations the names of a locale in
             its own language;
  locales    /usr/share/i18n/SUPPORTED: a locale for every language and
             country that glibc supports in ISO-8859-1 or ISO-8859-15
             (languages written in Windows-1252), and /usr/share/i18n/locales:
             each locale's LC_COLLATE, from which its collation block is made.

docs/locale.md describes the file, the name rule and the collation values.
The output depends on nothing but these files: the same packages give the
same bytes.

usage: gen_locale_file.py OUT [--iso-codes DIR] [--i18n DIR] [--messages DIR]
"""
import argparse
import gettext
import json
import os
import re
import sys

NAME_LIMIT = 19  # the characters of a name that the kernel keeps
LEVELS = 4

# The country that a language-only tag finds first where it is not the
# country of the language's own code (de finds de_DE, en finds en_US).
HOME_COUNTRY = {"en": "US", "ca": "ES", "eu": "ES", "sv": "SE", "so": "SO"}


def cp1252_chars():
    """The character of each byte; the five bytes that Windows-1252 leaves
    undefined stand for the C1 controls of their value, as Windows maps them."""
    chars = []
    for b in range(256):
        try:
            chars.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            chars.append(chr(b))
    return chars


CHARS = cp1252_chars()
BYTE_OF = {ch: b for b, ch in enumerate(CHARS)}


def ansi(text):
    return all(ch in BYTE_OF for ch in text)


# --- glibc's LC_COLLATE ---------------------------------------------------

SYMBOL = re.compile(r"<([^>]+)>")


def key_of(name):
    """A symbol's key: the code point of <Uxxxx>, else the name."""
    if re.fullmatch(r"U[0-9A-Fa-f]{4,8}", name):
        return int(name[1:], 16)
    return name


def weights_of(field):
    if field == "IGNORE":
        return []
    return [key_of(n) for n in SYMBOL.findall(field)]


class Collate:
    """The order of a locale's LC_COLLATE as localedef builds it: one list of
    every symbol, character and collating element in collation order (a
    weight is the place of its symbol in it), the weights of each character
    and element, and the text of each element."""

    def __init__(self, locales_dir):
        self.dir = locales_dir
        self.order = []
        self.weights = {}
        self.elements = {}
        self.defines = set()
        self.insert_at = None  # inside reorder-after: where the next line goes

    def place(self, key):
        # A line for a key already in the order moves it.
        if key in self.order_set:
            at = self.order.index(key)
            del self.order[at]
            if self.insert_at is not None and at < self.insert_at:
                self.insert_at -= 1
        if self.insert_at is None:
            self.order.append(key)
        else:
            self.order.insert(self.insert_at, key)
            self.insert_at += 1
        self.order_set.add(key)

    def read(self, name, cache):
        self.order_set = set()
        self.cache = cache
        self._read(name)
        return self

    def _read(self, name):
        # A file read from the start with nothing defined always gives the
        # same order: read once, taken from the cache afterwards.
        fresh = not self.order and not self.defines
        if fresh and name in self.cache:
            order, weights, elements = self.cache[name]
            self.order, self.weights, self.elements = list(order), dict(weights), dict(elements)
            self.order_set = set(order)
            return
        self._parse(name)
        if fresh:
            self.cache[name] = (list(self.order), dict(self.weights), dict(self.elements))

    def _parse(self, name):
        path = os.path.join(self.dir, name)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        # The category in a locale file; a file of LC_COLLATE alone is read whole.
        if any(line.strip() == "LC_COLLATE" for line in lines):
            start = next(i for i, line in enumerate(lines) if line.strip() == "LC_COLLATE")
            lines = lines[start + 1 :]
        skipping = []  # one flag per open ifdef: whether its lines are left out
        for raw in lines:
            line = raw.split("%", 1)[0].strip()
            if not line:
                continue
            word = line.split()[0]
            if word == "END":
                break
            if word == "ifdef":
                skipping.append(line.split()[1] not in self.defines)
                continue
            if word == "else":
                skipping[-1] = not skipping[-1]
                continue
            if word == "endif":
                skipping.pop()
                continue
            if any(skipping):
                continue
            if word == "define":
                self.defines.add(line.split()[1])
            elif word == "copy":
                self._read(line.split('"')[1])
            elif word == "collating-element":
                m = re.fullmatch(r'collating-element\s+<([^>]+)>\s+from\s+"([^"]*)"', line)
                self.elements[key_of(m.group(1))] = "".join(
                    chr(k) for k in map(key_of, SYMBOL.findall(m.group(2))))
            elif word == "reorder-after":
                self.insert_at = self.order.index(key_of(SYMBOL.findall(line)[0])) + 1
            elif word in ("reorder-end", "order_end"):
                self.insert_at = None
            elif word in ("script", "collating-symbol", "order_start", "UNDEFINED",
                          "escape_char", "comment_char"):
                pass
            elif line.startswith("<") and ".." not in line:
                m = re.fullmatch(r"<([^>]+)>\s*(.*)", line)
                key = key_of(m.group(1))
                fields = m.group(2).split(";") if m.group(2) else []
                self.place(key)
                if fields:
                    self.weights[key] = [weights_of(f.strip()) for f in fields[:LEVELS]]


def collation_block(collate):
    """The description lines of a collation block: the elements of every
    byte and of every contraction that Windows-1252 can write."""
    place = {key: i for i, key in enumerate(collate.order)}
    units = {}  # text -> list of elements, each LEVELS places (None: no weight)
    for ch in CHARS:
        w = collate.weights.get(ord(ch))
        units[ch] = w
    for key, text in collate.elements.items():
        if 2 <= len(text) <= 3 and ansi(text) and key in collate.weights:
            units[text] = collate.weights[key]
    # A character that the order does not hold sorts after everything, by
    # its code, as glibc's UNDEFINED does at the end of the table.
    for text, w in units.items():
        if w is None:
            units[text] = [[("undefined", ord(text))]] * LEVELS

    def rank_key(k):
        if isinstance(k, tuple):
            return (1, k[1])
        return (0, place[k])

    ranks = []
    for level in range(LEVELS):
        used = {k for w in units.values() for k in w[level]}
        ranks.append({k: i + 1 for i, k in enumerate(sorted(used, key=rank_key))})
    elements = {}
    for text, w in units.items():
        count = max(1, max(len(level) for level in w))
        elements[text] = [[ranks[level][w[level][e]] if e < len(w[level]) else 0
                           for level in range(LEVELS)] for e in range(count)]
    width = max(len(e) for e in elements.values())
    rows, row_of = [], {}

    def row(e):
        # The first element's third and fourth weights, then every further
        # element's four weights.
        values = e[0][2:] + [v for x in e[1:] for v in x]
        values += [0] * (2 + 4 * (width - 1) - len(values))
        t = tuple(values)
        if t not in row_of:
            row_of[t] = len(rows)
            rows.append(t)
        return row_of[t]

    lines = ["header %d 0" % LEVELS]
    chars = []
    for b, ch in enumerate(CHARS):
        e = elements[ch]
        chars.append("char 0x%02X %d %d %d" % (b, e[0][0], e[0][1], row(e)))
    sequences = []
    contractions = sorted(t for t in elements if len(t) > 1)
    # Ordered by key, the first two bytes, and for one key the longest first.
    contractions.sort(key=lambda t: (BYTE_OF[t[0]] << 8 | BYTE_OF[t[1]], -len(t)))
    for text in contractions:
        e = elements[text]
        key = BYTE_OF[text[0]] << 8 | BYTE_OF[text[1]]
        sequences.append("sequence %d %s %d %d %d" % (key, text, e[0][0], e[0][1], row(e)))
    lines += ["row " + " ".join(map(str, r)) for r in rows]
    return lines + chars + sequences


# --- languages, countries and locales -------------------------------------


def first_part(name):
    """A name as iso-codes gives it, without its alternatives ("Bokmål,
    Norwegian; Norwegian Bokmål") or its qualifiers ("Bolivia, Plurinational
    State of"); a qualifier in parentheses joins the name ("Norsk (nynorsk)"
    is "Norsk nynorsk") unless it holds a digit ("Occitan (post 1500)" is
    "Occitan")."""
    name = name.split(";")[0].split(",")[0]
    name = re.sub(r"\s*\([^)]*[0-9][^)]*\)", "", name)
    return re.sub(r"\s+", " ", name.replace("(", " ").replace(")", " ")).strip()


def source_of(locales_dir, name):
    """The file whose rules a locale's LC_COLLATE gives: its own, or that of
    the locale it only copies."""
    with open(os.path.join(locales_dir, name), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^LC_COLLATE\s*$(.*?)^END LC_COLLATE", text, re.M | re.S)
    body = m.group(1) if m else ""
    statements = [l.split("%", 1)[0].strip() for l in body.split("\n")]
    statements = [l for l in statements if l]
    if len(statements) == 1 and statements[0].startswith("copy "):
        return source_of(locales_dir, statements[0].split('"')[1])
    return name


def translator(messages, domain, language):
    try:
        return gettext.translation(domain, messages, languages=[language]).gettext
    except OSError:
        return lambda text: text


def locale_name(language, country, names):
    """"Language (Country)" in the language's own words; longer than the
    kernel keeps: "Language (CC)"; still longer: the language's name cut so
    that "Langu (CC)" fits."""
    lang_name, country_name = names
    lang_name = lang_name[:1].upper() + lang_name[1:]
    for name in ("%s (%s)" % (lang_name, country_name), "%s (%s)" % (lang_name, country)):
        if len(name) <= NAME_LIMIT:
            return name
    return "%s (%s)" % (lang_name[: NAME_LIMIT - 5], country)


def main():
    p = argparse.ArgumentParser(description="Writes the description of vxlcl.dat.")
    p.add_argument("out")
    p.add_argument("--iso-codes", default="/usr/share/iso-codes/json")
    p.add_argument("--i18n", default="/usr/share/i18n")
    p.add_argument("--messages", default="/usr/share/locale")
    a = p.parse_args()

    with open(os.path.join(a.iso_codes, "iso_639-2.json"), encoding="utf-8") as f:
        languages = [x for x in json.load(f)["639-2"] if "alpha_2" in x]
    with open(os.path.join(a.iso_codes, "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    lang_by_code = {x["alpha_2"]: x for x in languages}
    country_by_code = {x["alpha_2"]: x for x in countries}

    # Locale names such as de_DE, de_DE@euro or en_US.ISO-8859-15; one
    # locale per language and country.
    pairs = set()
    with open(os.path.join(a.i18n, "SUPPORTED"), encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) != 2 or parts[1] not in ("ISO-8859-1", "ISO-8859-15"):
                continue
            m = re.fullmatch(r"([a-z]{2,3})_([A-Z]{2})([.@].*)?", parts[0])
            if m and m.group(1) in lang_by_code and m.group(2) in country_by_code:
                pairs.add((m.group(1), m.group(2)))

    def home_first(pair):
        language, country = pair
        home = HOME_COUNTRY.get(language, language.upper())
        return (language, country != home, country)

    locales = sorted(pairs, key=home_first)

    out = ["# The locale file vxlcl.dat, written by tools/gen_locale_file.py from",
           "# iso-codes and glibc's locale data.", ""]
    for x in languages:
        name = first_part(x["name"])
        out.append("language %s %s %s" % (x["alpha_2"], x["alpha_3"],
                                          name if ansi(name) else x["alpha_3"]))
    out.append("")
    for x in countries:
        out.append("country %s %s" % (x["alpha_2"], x["alpha_3"]))
    out.append("")

    # One block for each distinct order: the languages that take glibc's
    # common order share one.
    blocks, block_of, cache = [], {}, {}
    locales_dir = os.path.join(a.i18n, "locales")
    for language, country in locales:
        name = "%s_%s" % (language, country)
        lines = collation_block(Collate(locales_dir).read(name, cache))
        text = "\n".join(lines)
        if text not in block_of:
            block_of[text] = source_of(locales_dir, name)
            blocks.append((block_of[text], lines))
        lang = translator(a.messages, "iso_639-2", language)
        land = translator(a.messages, "iso_3166-1", language)
        c = country_by_code[country]
        names = (first_part(lang(lang_by_code[language]["name"])),
                 first_part(land(c.get("common_name", c["name"]))))
        # A translation outside Windows-1252 gives way to the English name.
        if not ansi(names[0]):
            names = (first_part(lang_by_code[language]["name"]), names[1])
        if not ansi(names[1]):
            names = (names[0], first_part(c.get("common_name", c["name"])))
        out.append("locale %s %s %s %s" % (language, country, block_of[text],
                                           locale_name(language, country, names)))
    for name, lines in blocks:
        out += ["", "collation " + name] + lines

    with open(a.out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    sys.exit(main())
