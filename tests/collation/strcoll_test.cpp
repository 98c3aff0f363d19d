// The collations of the shipped locale file against glibc's strcoll in the
// same locale, on Debian's word lists and on words that meet each rule of
// the orders: sorted by VXLocaleCompare, every neighbouring pair must
// compare alike under strcoll, so that both orders are one.  The glibc
// locales are compiled into the build directory by the fixture
// (make_locales), found through LOCPATH, whatever the machine's own locale.
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/kernel.h"

// glibc keeps the list of LOCPATH's directories that newlocale makes for the
// life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

// The UTF-8 text in Windows-1252; false when it has a character that has
// none there.
bool to_cp1252(const std::string &utf8, std::string *out) {
    out->resize(utf8.size() + 1);  // never longer than its UTF-8
    int32_t n =
        VXTextFromUtf8(out->data(), static_cast<uint32_t>(out->size()), utf8.c_str(), nullptr);
    if (n < 0) return false;
    out->resize(static_cast<size_t>(n));
    return true;
}

struct Word {
    std::string ansi, utf8;
};

struct Language {
    const char *glibc;                // the glibc locale, compiled by the fixture
    const char *tag;                  // "Locale"
    const char *word_list;            // Debian's, in /usr/share/dict
    std::vector<const char *> words;  // what each rule of the order meets
};

// Case, accents, punctuation and digits for every language; then the
// language's own letters, contractions and expansions.
const std::vector<const char *> common_words = {
    "co-op", "coop", "Coop", "CO-OP",  "co op",  "co'op",  "O'Neill", "oneill", "ONeill", "a",
    "A",     "á",    "Á",    "à",      "â",      "ä",      "ab",      "Ab",     "aB",     "AB",
    "1",     "10",   "2",    "1st",    "½",      "²",      "x²",      "",       " ",      "-",
    "--",    "a-",   "-a",   "résumé", "resume", "Resume", "résume",  "resumé", "cote",   "côte",
    "coté",  "côté", "Côte", "naïve",  "naive",  "œuvre",  "oeuvre",  "Œuvre",  "€",      "$",
    "£",     "a.b",  "a,b",  "ab.",    "ß",      "ss",     "SS",      "æ",      "ae",     "Æ",
    "þ",     "th",   "ð",    "d",      "ø",      "o",      "å",       "z",      "Z"};

const Language languages[] = {
    {"en_US.UTF-8", "en-US", "american-english", {"Zurich", "Zürich", "zebra", "éclair", "Eclair"}},
    {"en_GB.UTF-8", "en-GB", "british-english", {"encyclopaedia", "encyclopædia", "Æsop"}},
    {"de_DE.UTF-8",
     "de-DE",
     "ngerman",
     {"Straße", "Strasse", "Strase", "Masse", "Maße", "Müller", "Mueller", "Muller", "Öl", "Oel",
      "Ol", "Ähre", "Ahre"}},
    {"fr_FR.UTF-8",
     "fr-FR",
     "french",
     {"pêche", "péché", "pèche", "pécher", "pêcher", "cœur", "coeur", "Ève", "Eve", "ça", "ca"}},
    {"es_ES.UTF-8",
     "es-ES",
     "spanish",
     {"año", "ano", "anos", "Ñu", "nu", "ñu", "nz", "llama", "luz", "chico", "cuna", "cz", "de la",
      "dela", "de-la"}},
    {"sv_SE.UTF-8",
     "sv-SE",
     "swedish",
     {"Åsa", "Ängel", "Örn", "Zorro", "ärlig", "ärm", "Ære", "Øre", "över", "yxa", "ü", "y", "v",
      "w", "Wilhelm"}},
    {"da_DK.UTF-8",
     "da-DK",
     "danish",
     {"Aarhus", "Århus", "Aage", "aage", "AAGE", "Aa", "aA", "Ærø", "Øster", "Åbenrå", "Zealand",
      "Aachen", "ä", "ö", "Tyskland", "Üben", "ybe"}},
};

void PrintTo(const Language &language, std::ostream *out) { *out << language.glibc; }

std::vector<std::string> read_lines(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int sign(int n) { return (n > 0) - (n < 0); }

class Strcoll : public vxtest::KernelTest, public ::testing::WithParamInterface<Language> {};

TEST_P(Strcoll, OrdersWordsAsGlibcDoes) {
    const Language &language = GetParam();
    locale_t glibc = newlocale(LC_COLLATE_MASK, language.glibc, nullptr);
    ASSERT_NE(nullptr, glibc) << language.glibc << " under LOCPATH=" << getenv("LOCPATH");
    std::vector<std::string> texts =
        read_lines(std::string("/usr/share/dict/") + language.word_list);
    ASSERT_FALSE(texts.empty()) << "no word list " << language.word_list << " (scripts/deps test)";
    texts.insert(texts.end(), common_words.begin(), common_words.end());
    texts.insert(texts.end(), language.words.begin(), language.words.end());
    std::vector<Word> words;
    for (const std::string &t : texts) {
        Word w{"", t};
        if (to_cp1252(t, &w.ansi)) words.push_back(w);
    }

    ASSERT_EQ(0, start("[TEST]\nProgDir=" VXTEST_SHIPPED_DIR "\nLocale=" +
                       std::string(language.tag) + "\nMemAllocator=Plain\n"));
    ASSERT_NE(nullptr, VXLocaleCurrent()->collation);
    std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return VXLocaleCompare(a.ansi.c_str(), b.ansi.c_str()) < 0;
    });
    int disagreements = 0;
    for (size_t i = 1; i < words.size() && disagreements < 10; ++i) {
        const Word &a = words[i - 1], &b = words[i];
        int ours = VXLocaleCompare(a.ansi.c_str(), b.ansi.c_str());
        int theirs = sign(strcoll_l(a.utf8.c_str(), b.utf8.c_str(), glibc));
        if (ours != theirs) {
            ADD_FAILURE() << language.tag << ": \"" << a.utf8 << "\" against \"" << b.utf8
                          << "\": " << ours << ", strcoll " << theirs;
            ++disagreements;
        }
    }
    freelocale(glibc);
}

INSTANTIATE_TEST_SUITE_P(Languages, Strcoll, ::testing::ValuesIn(languages),
                         [](const ::testing::TestParamInfo<Language> &info) {
                             std::string name = info.param.glibc;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
