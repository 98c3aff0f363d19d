#include "errors/messages.h"

#include <ctype.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"
#include "support/support.h"
#include "vxrt.h"

namespace {

struct CodeText {
    // Table codes fit in 16 bits, while lookups take 32; the cases with wide codes look at what
    // happens between the two.
    int16_t code;
    const char *text;
};

// The kernel's code table with its UK English texts.
const CodeText kernel_codes[] = {
    {0, "OK"},
    {-1000, "Fatal error"},
    {-1001, "Out of memory"},
    {-1002, "Invalid multi-threading instance"},
    {-1003, "User Interface unavailable"},
    {-1005, "Ini file too large"},
    {-1006, "Could not extend ini file"},
    {-1008, "File too large"},
    {-1009, "Cannot detect file changes"},
    {-1010, "File not found"},
    {-1011, "File already exists"},
    {-1012, "File read failure"},
    {-1013, "File write failure"},
    {-1014, "Could not delete file"},
    {-1016, "File access denied"},
    {-1018, "Maximum number of files open"},
    {-1019, "Could not create file"},
    {-1020, "Could not rename file"},
    {-1023, "Failed to obtain file timestamp"},
    {-1024, "Failed to modify file timestamp"},
    {-1025, "Disk read failure"},
    {-1026, "Disk write failure"},
    {-1027, "Invalid drive"},
    {-1028, "Invalid directory"},
    {-1029, "Could not create directory"},
    {-1030, "Invalid command line option"},
    {-1031, "Could not locate ini file"},
    {-1032, "Could not create log file"},
    {-1033, "Invalid memory configuration"},
    {-1034, "Invalid hot key"},
    {-1035, "Hot key already in use"},
    {-1036, "Could not locate language file"},
    {-1037, "Invalid data directory"},
    {-1038, "Could not create temporary directory"},
    {-1040, "Entry not defined"},
    {-1041, "Entry duplicated"},
    {-1042, "Invalid action"},
    {-1045, "Invalid time/date"},
    {-1046, "Invalid time zone"},
    {-1074, "Locale file not found"},
    {-1075, "Invalid locale file"},
    {-1076, "Unknown language/country"},
    {-1077, "Unknown code page"},
    {-1078, "Resource lookup failure"},
    {-1080, "Could not create thread"},
    {-1081, "Out of thread-local-storage"},
    {-1090, "Could not create task"},
    {-1091, "Could not load dynamic library"},
    {-1094, "Parameter error, value must be 0 - 65535"},
    {-1095, "Parameter error, value must be 0 - 4294967295"},
    {-1096, "Invalid input chararacters"},
    {-1097, "Short buffer truncated"},
};

// In the order of the kernel's tables: German, UK English, Spanish, French, Dutch, and 1, a second
// English entry that shares its text list with 44.
const uint16_t languages[] = {49, 44, 34, 33, 31, 1};
// The languages with texts of their own; 44 and 1 are left out because both hold the English ones.
const uint16_t translated[] = {49, 33, 34, 31};

const char *english_of(int16_t code) {
    // Null means that the kernel has no text for the code, which CodesWithoutTextGiveNull uses to
    // tell gaps from codes in use.
    for (const CodeText &row : kernel_codes)
        if (row.code == code) return row.text;
    return nullptr;
}

// Codes whose text stays the English one in a translated language.
bool stays_english(uint16_t language, int16_t code) {
    // The answer is compared in both directions, so a translation that equals the English text
    // without being named here fails as well. A new code whose text stays English has to be added.
    static const std::set<int16_t> everywhere = {-1008, -1090, -1094, -1095, -1096, -1097};
    if (everywhere.count(code)) return true;
    // Spanish has "Aceptar" for code 0; the other languages keep "OK".
    if (code == 0) return language != 34;  // "OK" reads the same
    if (code == -1091) return language != 33;
    return language == 34 && (code == -1003 || code == -1045 || code == -1046);
}

// The entry of exactly this language, without any fallback.
const void *entry_of(const VXLanguageEntry *table, uint16_t language) {
    // The entry with language 0 ends the walk, so asking for 0 or for a language that is not there
    // gives null.
    for (const VXLanguageEntry *e = table; e->language; e++)
        if (e->language == language) return e->entry;
    return nullptr;
}

const char *table_text(uint16_t language, int16_t code) {
    // Entries are untyped pointers; in VXMsgTables they are functions from code to text. A missing
    // table gives a text of its own, because null already means a code without text.
    VXMsgTable table = (VXMsgTable)entry_of(VXMsgTables, language);
    return table ? table(code) : "<no table>";
}

const VXTextList *list_of(uint16_t language) {
    return (const VXTextList *)entry_of(VXTextLists, language);
}

// Returns a copy, because the kernel's answer stands in one buffer per thread that the next lookup
// overwrites. Language 0 asks for the current language.
std::string lookup(int32_t code, uint16_t language = 0) { return VXErrorTextLang(code, language); }

}  // namespace

// ---------------------------------------------------------------------------
// Language tables, stamps and the module mark

TEST(LanguageTables, HoldTheSixLanguagesInOrder) {
    const std::vector<uint16_t> expected = {49, 44, 34, 33, 31, 1, 0};
    for (const VXLanguageEntry *table : {VXMsgTables, VXTextLists, VXTranslationStamps}) {
        std::vector<uint16_t> seen;
        for (size_t i = 0;; i++) {
            // Noted before the test for the end, so that the closing 0 is part of the comparison.
            seen.push_back(table[i].language);
            if (!table[i].language) break;
            EXPECT_NE(nullptr, table[i].entry) << table[i].language;
        }
        EXPECT_EQ(expected, seen);
    }
    // Compares addresses: the two English entries share one list, not two equal ones.
    EXPECT_EQ(list_of(44), list_of(1));
}

TEST(LanguageTables, StampsAndModuleMarkAreExact) {
    const struct {
        uint16_t language;
        const char *stamp;
    } stamps[] = {
        {31, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 14:26:26 27/07/2004"},
        {33, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 13:46:22 16/07/2004"},
        {34, "Original 11:20:09 09/10/2002, Export 16:13:11 07/11/2002, Trans 10:07:38 29/11/2002"},
        {49, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 14:28:32 20/07/2004"},
        {44, "N/A"},
        {1, "N/A"},
    };
    // Reads the exact entry, so a missing language fails here rather than passing with another
    // language's stamp.
    for (const auto &s : stamps)
        EXPECT_STREQ(s.stamp, (const char *)entry_of(VXTranslationStamps, s.language));
    EXPECT_STREQ("\r\n:RESDEFMARK:VXKRNLF 1.23.456:\r\n", VXModuleMark);
}

TEST(LanguageSelect, FallsBackToCurrentThenUkThenFirst) {
    // Stand for table entries by their addresses alone; their values are not read.
    int de, uk, fr, nl;
    const VXLanguageEntry full[] = {{49, &de}, {44, &uk}, {33, &fr}, {0, nullptr}};
    const VXLanguageEntry no_uk[] = {{33, &fr}, {31, &nl}, {0, nullptr}};
    const VXLanguageEntry empty[] = {{0, nullptr}};
    // Request 0 means no request. In the full table, request 7 with current 31 finds neither and
    // takes 44; in no_uk, request 49 with current 44 finds nothing of the kind and takes the first
    // entry, 33. A request that is present wins over the current language. An empty or null table
    // gives null.
    const struct {
        const VXLanguageEntry *table;
        uint16_t request, current;
        const void *expected;
    } cases[] = {
        {full, 33, 49, &fr},  {full, 0, 49, &de},       {full, 7, 49, &de},
        {full, 7, 0, &uk},    {full, 0, 0, &uk},        {full, 7, 31, &uk},
        {no_uk, 7, 0, &fr},   {no_uk, 31, 33, &nl},     {no_uk, 0, 31, &nl},
        {no_uk, 49, 44, &fr}, {empty, 44, 44, nullptr}, {nullptr, 44, 44, nullptr},
    };
    for (const auto &c : cases) {
        vx_start.language = c.current;
        EXPECT_EQ(c.expected, VXLanguageSelect(c.table, c.request))
            << "request " << c.request << ", current " << c.current;
    }
}

// ---------------------------------------------------------------------------
// Message tables

TEST(MsgTables, GivenTranslationsMatchExactly) {
    // Accented letters are single bytes, not UTF-8. A literal has to be broken after an escape
    // when a hex digit follows: in "\xE9" "er" the e would otherwise be read as part of the
    // escape.
    const struct {
        int16_t code;
        const char *text[4];  // 49, 33, 34, 31
    } rows[] = {
        // clang-format off
        {0, {"OK", "OK", "Aceptar", "OK"}},
        {-1000, {"Schwerwiegender Fehler", "Erreur fatale", "Error grave", "Fatale fout"}},
        {-1001,
         {"Nicht gen\xFC" "gend Arbeitsspeicher", "M\xE9moire insuffisante", "Sin memoria",
          "Onvoldoende geheugen"}},
        {-1010,
         {"Datei konnte nicht gefunden werden", "Fichier introuvable", "Archivo no encontrado",
          "Kon bestand niet vinden"}},
        {-1032,
         {"Protokolldatei konnte nicht erstellt werden",
          "Impossible de cr\xE9" "er le fichier journal", "No se pudo crear archivo de registro",
          "Kon log-bestand niet aanmaken"}},
        {-1076,
         {"Unbekannte Sprache/unbekanntes Land", "Langue/Pays inconnu(e)",
          "Idioma/pa\xEDs desconocido", "Onbekende taal/onbekend land"}},
        // clang-format on
    };
    // Gives the language for each position in text, so its order must match the rows.
    const uint16_t columns[] = {49, 33, 34, 31};
    for (const auto &row : rows)
        for (int i = 0; i < 4; i++)
            EXPECT_STREQ(row.text[i], table_text(columns[i], row.code))
                << "code " << row.code << ", language " << columns[i];
}

TEST(MsgTables, BothEnglishTablesHoldTheCodeTable) {
    // Asks tables 44 and 1 directly; through a lookup, a missing table for 1 could fall back to 44
    // and give the same text.
    for (const CodeText &row : kernel_codes) {
        EXPECT_STREQ(row.text, table_text(44, row.code)) << row.code;
        EXPECT_STREQ(row.text, table_text(1, row.code)) << row.code;
    }
}

TEST(MsgTables, TranslationsCoverEveryCodeAndKeepEnglishOnlyWhereDue) {
    for (uint16_t language : translated)
        for (const CodeText &row : kernel_codes) {
            const char *text = table_text(language, row.code);
            // Stops here on null, since the checks below take the length of the text.
            ASSERT_NE(nullptr, text) << row.code << " in " << language;
            EXPECT_GT(strlen(text), 0u) << row.code << " in " << language;
            // The same limit at which lookups cut a text, see LongTextsAreCutTo99Characters.
            EXPECT_LE(strlen(text), 99u) << row.code << " in " << language;
            EXPECT_EQ(stays_english(language, row.code), strcmp(text, row.text) == 0)
                << row.code << " in " << language << ": " << text;
        }
}

TEST(MsgTables, CodesWithoutTextGiveNull) {
    std::vector<int16_t> codes = {1, 5, 1000, INT16_MAX, INT16_MIN, -2000};
    // Runs through the kernel's negative range and one step or more beyond its ends, so that gaps
    // such as -1004 and -1007 are asked for as well as the codes in use.
    for (int code = -1100; code <= -999; code++) codes.push_back((int16_t)code);
    for (uint16_t language : languages)
        for (int16_t code : codes) {
            const char *text = table_text(language, code);
            if (english_of(code))
                EXPECT_NE(nullptr, text) << code << " in " << language;
            else
                EXPECT_EQ(nullptr, text) << code << " in " << language;
        }
}

// ---------------------------------------------------------------------------
// The header's list of codes (VXERR_MAP) and the tables built from it

namespace {

struct ListRow {
    const char *name;
    int32_t code;
    const char *text;
};

#define LIST_ROW(name, code, text) {#name, code, text},
const ListRow list_rows[] = {VXERR_MAP(LIST_ROW)};
#undef LIST_ROW

}  // namespace

TEST(ErrorCodeList, IsTheCodeTableInItsOrder) {
    ASSERT_EQ(std::size(kernel_codes), std::size(list_rows));
    for (size_t i = 0; i < std::size(list_rows); i++) {
        EXPECT_EQ(kernel_codes[i].code, list_rows[i].code) << list_rows[i].name;
        EXPECT_STREQ(kernel_codes[i].text, list_rows[i].text) << list_rows[i].name;
    }
}

TEST(ErrorCodeList, NamesAreUniqueAndTheEnumGivesTheirCodes) {
    std::set<std::string> names;
    for (const ListRow &row : list_rows) {
        EXPECT_EQ(0, strncmp(row.name, "VXERR_", 6)) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
    }
    const struct {
        int32_t value, code;
    } cases[] = {
        {VXERR_OK, 0},
        {VXERR_FATAL, -1000},
        {VXERR_FILE_NOT_FOUND, -1010},
        {VXERR_INVALID_LOCALE, -1075},
        {VXERR_SHORT_BUFFER, -1097},
        {VXERR_LOWEST, -1097},
    };
    for (const auto &c : cases) EXPECT_EQ(c.code, c.value);
    for (const ListRow &row : list_rows) EXPECT_GE(row.code, VXERR_LOWEST) << row.name;
}

// Every code of the list has a row in every language, and no row is without
// a code of the list: every 16-bit code is asked.
TEST(ErrorCodeList, MatchesTheMessageTablesRowForRow) {
    for (uint16_t language : languages) {
        VXMsgTable table = (VXMsgTable)entry_of(VXMsgTables, language);
        ASSERT_NE(nullptr, table) << language;
        for (const ListRow &row : list_rows)
            EXPECT_NE(nullptr, table((int16_t)row.code)) << row.name << " in " << language;
        size_t rows = 0;
        for (int code = INT16_MIN; code <= INT16_MAX; code++)
            if (table((int16_t)code)) rows++;
        EXPECT_EQ(std::size(list_rows), rows) << language;
    }
}

// ---------------------------------------------------------------------------
// Lookups

TEST(ErrorText, UsesTheRequestedOrCurrentLanguage) {
    // With current 49, request 33 gives French, while the unknown 7 falls back to German. With
    // current 7 and no request neither is known, so the UK text comes.
    const struct {
        uint16_t current, request;
        int32_t code;
        const char *expected;
    } cases[] = {
        {0, 0, 0, "OK"},
        {0, 34, 0, "Aceptar"},
        {34, 0, 0, "Aceptar"},
        {0, 0, -1010, "File not found"},
        {49, 0, -1010, "Datei konnte nicht gefunden werden"},
        {7, 0, -1010, "File not found"},
        {49, 33, -1010, "Fichier introuvable"},
        {49, 7, -1010, "Datei konnte nicht gefunden werden"},
        {1, 0, -1010, "File not found"},
        {33, 31, -1076, "Onbekende taal/onbekend land"},
    };
    for (const auto &c : cases) {
        vx_start.language = c.current;
        EXPECT_EQ(c.expected, lookup(c.code, c.request))
            << "request " << c.request << ", current " << c.current;
    }
    // VXErrorText takes no language, so the current one decides.
    vx_start.language = 49;
    EXPECT_STREQ("Datei konnte nicht gefunden werden", VXErrorText(-1010));
}

TEST(ErrorText, ReturnsTheThreadMessageBuffer) {
    // Both lookups return the same address, so the pointer kept from the first one shows the
    // second text afterwards. A caller that needs a text for longer must copy it.
    const char *first = VXErrorText(-1010);
    EXPECT_EQ((const char *)vx_thread_state()->message, first);
    EXPECT_EQ(first, VXErrorTextLang(-2000, 33));
    EXPECT_STREQ("Error -2000", first);
}

TEST(ErrorText, CodesNobodyKnowsGiveTheirNumber) {
    // -66536 is -65536 - 1000 and 64536 is 65536 - 1000; cut to 16 bits both become -1000, and the
    // table would answer "Fatal error". The number must appear in full instead, down to the
    // smallest 32-bit value.
    const struct {
        int32_t code;
        const char *expected;
    } cases[] = {
        {-1004, "Error -1004"},           {-2000, "Error -2000"},   {5, "Error 5"},
        {INT32_MIN, "Error -2147483648"}, {-66536, "Error -66536"},  // low 16 bits are -1000
        {64536, "Error 64536"},                                      // likewise
    };
    for (const auto &c : cases) EXPECT_EQ(c.expected, lookup(c.code)) << c.code;
}

// ---------------------------------------------------------------------------
// Message providers

namespace {

const char *answers_2000(int32_t code) { return code == -2000 ? "first" : nullptr; }
// Leaves out -2001, so that there is a code which no provider answers.
const char *answers_all(int32_t code) { return code == -2001 ? nullptr : "second"; }
const char *answers_wide(int32_t code) { return code == -66536 ? "wide code" : nullptr; }

const char *long_text(int32_t code) {
    // Static, because the caller reads the characters after the return; they last until the next
    // call. The code must be negative: -98 gives 98 characters.
    static std::string text;
    text.assign((size_t)-code, 'x');  // a text as long as the code is negative
    return text.c_str();
}

}  // namespace

// The cases link nodes on their own stacks into the kernel's list; each
// leaves the list empty, so that no later case walks into a stack frame that
// is gone.
class MsgProviders : public ::testing::Test {
protected:
    // Runs after the test body has returned and its nodes are gone, so the reset must drop the
    // list without reading them.
    void TearDown() override { vx_messages_reset(); }
};

TEST_F(MsgProviders, AreAskedNewestFirstAfterTheKernelTables) {
    VXMsgProvider a{}, b{};
    VXMsgProviderSet(&VXMsgProviders, &a, answers_2000);
    EXPECT_EQ("first", lookup(-2000));
    VXMsgProviderSet(&VXMsgProviders, &b, answers_all);
    // A new node goes to the head, so the list is now b, then a.
    EXPECT_EQ(&b, VXMsgProviders);
    EXPECT_EQ(&a, b.next);
    EXPECT_EQ(nullptr, a.next);

    // Both providers know -2000, and b is asked first because it was added last.
    EXPECT_EQ("second", lookup(-2000));
    EXPECT_EQ("Error -2001", lookup(-2001));  // neither answers
    EXPECT_EQ("second", lookup(-1004));       // kernel range, no kernel text
    // b would answer "second" here too, but the kernel's table comes before the providers.
    EXPECT_EQ("File not found", lookup(-1010));
    EXPECT_EQ("OK", lookup(0));
}

TEST_F(MsgProviders, AnswerForWideCodesWhoseLowBitsAreKernelCodes) {
    VXMsgProvider node{};
    VXMsgProviderSet(&VXMsgProviders, &node, answers_wide);
    // The provider gets the whole 32-bit code, and the kernel's text for -1000 does not get in
    // first.
    EXPECT_EQ("wide code", lookup(-66536));
    EXPECT_EQ("Fatal error", lookup(-1000));
}

TEST_F(MsgProviders, AddingTwiceKeepsOneNodeAndItsFunction) {
    // A list of the test's own: VXMsgProviderSet works on whichever head it is given.
    VXMsgProvider *list = nullptr;
    VXMsgProvider a{}, b{};
    VXMsgProviderSet(&list, &a, answers_2000);
    VXMsgProviderSet(&list, &b, answers_all);
    // The node is already listed, so nothing changes, not even its function. Linking it again
    // would close a ring, a to b and back to a, and a walk along the list would not end.
    VXMsgProviderSet(&list, &a, answers_all);
    VXMsgProviderSet(&list, &b, answers_2000);
    EXPECT_EQ(&b, list);
    EXPECT_EQ(&a, b.next);
    EXPECT_EQ(nullptr, a.next);
    EXPECT_EQ(answers_2000, a.function);
    EXPECT_EQ(answers_all, b.function);
}

TEST_F(MsgProviders, RemovingUnlinksListedNodesOnly) {
    VXMsgProvider a{}, b{}, c{}, missing{};
    VXMsgProviderSet(&VXMsgProviders, &a, answers_2000);
    VXMsgProviderSet(&VXMsgProviders, &b, answers_2000);
    VXMsgProviderSet(&VXMsgProviders, &c, answers_all);

    // A null function means remove. A node that is not listed, a null node and a null list must
    // all leave the list as it is; the walk below compares it node by node.
    VXMsgProviderSet(&VXMsgProviders, &missing, nullptr);
    VXMsgProviderSet(&VXMsgProviders, nullptr, nullptr);
    VXMsgProviderSet(nullptr, &a, nullptr);
    VXMsgProviderSet(nullptr, &a, answers_all);
    const std::vector<VXMsgProvider *> all = {&c, &b, &a};
    std::vector<VXMsgProvider *> seen;
    for (VXMsgProvider *p = VXMsgProviders; p; p = p->next) seen.push_back(p);
    EXPECT_EQ(all, seen);

    // Removal is tried in the middle, at the head and with the last node left, since the head
    // pointer changes in the last two cases and a neighbour's next in the first.
    VXMsgProviderSet(&VXMsgProviders, &b, nullptr);  // middle
    EXPECT_EQ(&c, VXMsgProviders);
    EXPECT_EQ(&a, c.next);
    VXMsgProviderSet(&VXMsgProviders, &c, nullptr);  // head
    EXPECT_EQ(&a, VXMsgProviders);
    EXPECT_EQ("first", lookup(-2000));
    VXMsgProviderSet(&VXMsgProviders, &a, nullptr);  // last
    EXPECT_EQ(nullptr, VXMsgProviders);
    EXPECT_EQ("Error -2000", lookup(-2000));
}

TEST_F(MsgProviders, ResetEmptiesTheKernelList) {
    VXMsgProvider node{};
    VXMsgProviderSet(&VXMsgProviders, &node, answers_2000);
    vx_messages_reset();
    EXPECT_EQ(nullptr, VXMsgProviders);
    EXPECT_EQ("Error -2000", lookup(-2000));
    VXMsgProviderSet(&VXMsgProviders, &node, answers_2000);  // can be added again
    EXPECT_EQ("first", lookup(-2000));
}

TEST_F(MsgProviders, LongTextsAreCutTo99Characters) {
    VXMsgProvider node{};
    VXMsgProviderSet(&VXMsgProviders, &node, long_text);
    // The texts sit around the limit: 98 and 99 characters come through whole, 100 lose one.
    const struct {
        int32_t code;
        size_t length;
    } cases[] = {{-98, 98}, {-99, 99}, {-100, 99}, {-5000, 99}};
    for (const auto &c : cases) EXPECT_EQ(std::string(c.length, 'x'), lookup(c.code)) << c.code;
}

namespace {
const char *answers_with_lookup(int32_t code) {
    // The inner lookup leaves its text in the thread's message buffer, the same one the outer
    // lookup answers in, so the outer one has to cope with a text that already stands where it
    // belongs. Language 33 makes the inner answer recognisable.
    return code == -3000 ? VXErrorTextLang(-1010, 33) : nullptr;
}
}  // namespace

TEST_F(MsgProviders, MayAnswerWithAKernelLookupWhileTheLocksAreHeld) {
    // The fixture makes no locks, so this case creates the two it needs and deletes them at the
    // end.
    vx_lock_create(&vx_startup_lock);
    vx_lock_create(&vx_provider_lock);
    VXMsgProvider node{};
    VXMsgProviderSet(&VXMsgProviders, &node, answers_with_lookup);
    {
        VXLockGuard startup(vx_startup_lock);  // as during start-up
        EXPECT_EQ("Fichier introuvable", lookup(-3000));
    }
    // The guard's block has ended, so the start-up lock is free again before it is deleted.
    vx_lock_delete(&vx_provider_lock);
    vx_lock_delete(&vx_startup_lock);
}

namespace {
const char *answers_5000(int32_t code) { return code == -5000 ? "steady" : nullptr; }
// Answers a different code from answers_5000, so each text tells which node it came from.
const char *answers_5001(int32_t code) { return code == -5001 ? "coming and going" : nullptr; }
}  // namespace

TEST_F(MsgProviders, ListChangesDoNotDisturbConcurrentLookups) {
    vx_lock_create(&vx_startup_lock);
    vx_lock_create(&vx_provider_lock);
    // Added first and left in place, so it stays at the end of the list and a lookup for it has to
    // get past the nodes that come and go in front.
    VXMsgProvider steady{};
    VXMsgProviderSet(&VXMsgProviders, &steady, answers_5000);

    std::atomic<bool> done{false};
    std::vector<std::thread> churn;
    // One node for each thread. They live in this function and are joined before it ends, so no
    // thread uses a node that is gone.
    VXMsgProvider nodes[4] = {};
    for (VXMsgProvider &node : nodes)
        churn.emplace_back([&done, mine = &node] {
            while (!done) {
                VXMsgProviderSet(&VXMsgProviders, mine, answers_5001);
                VXMsgProviderSet(&VXMsgProviders, mine, nullptr);
            }
        });
    int wrong = 0;
    for (int i = 0; i < 20000; i++) {
        if (strcmp(VXErrorText(-5000), "steady") != 0) wrong++;
        // Copied at once. Both answers are right, depending on whether one of the nodes was linked
        // at that moment; any other text means the walk went wrong.
        std::string passing = VXErrorText(-5001);
        if (passing != "coming and going" && passing != "Error -5001") wrong++;
    }
    // The threads must have ended before the locks are deleted below.
    done = true;
    for (std::thread &t : churn) t.join();

    EXPECT_EQ(0, wrong);
    // A thread tests done between rounds, so its last call was a removal and the steady node alone
    // is left.
    EXPECT_EQ(&steady, VXMsgProviders);
    EXPECT_EQ(nullptr, steady.next);
    vx_lock_delete(&vx_provider_lock);
    vx_lock_delete(&vx_startup_lock);
}

// ---------------------------------------------------------------------------
// Text lists

TEST(TextLists, GivenEntriesMatchExactly) {
    // VXTEXT_MONTH is the index of January, and the other months follow it; the two prompts also
    // take two entries, at the index and the one after it.
    const struct {
        uint16_t language;
        uint16_t index;
        const char *text;
    } cases[] = {
        {44, VXTEXT_CAPTION, "Application error"},
        {49, VXTEXT_CAPTION, "Anwendungsfehler"},
        {33, VXTEXT_CAPTION, "Erreur d'application"},
        {34, VXTEXT_CAPTION, "Error de la aplicaci\xF3n"},
        {31, VXTEXT_CAPTION, "Toepassingsfout"},
        {44, VXTEXT_OK, "&OK"},
        {49, VXTEXT_OK, "&OK"},
        {33, VXTEXT_OK, "&OK"},
        {34, VXTEXT_OK, "&Aceptar"},
        {31, VXTEXT_OK, "&OK"},
        {44, VXTEXT_DETAILS, "&Details>>"},
        {49, VXTEXT_DETAILS, "&Details>>"},
        {33, VXTEXT_DETAILS, "&D\xE9tails>>"},
        {34, VXTEXT_DETAILS, "&Detalles>>"},
        {31, VXTEXT_DETAILS, "&Details>>"},
        {44, VXTEXT_SHOW_ALL, "&Show all errors"},
        {49, VXTEXT_SHOW_ALL, "&Alle Fehler anzeigen"},
        {33, VXTEXT_SHOW_ALL, "&Afficher toutes les erreurs"},
        {34, VXTEXT_SHOW_ALL, "&Mostrar todos los errores"},
        {31, VXTEXT_SHOW_ALL, "&Alle fouten weergeven"},
        {33, VXTEXT_MONTH, "janvier"},
        {34, VXTEXT_MONTH, "enero"},
        {31, VXTEXT_MONTH, "januari"},
        {44, VXTEXT_DRIVE_PROMPT, "Cannot access %s\n"},
        {44, VXTEXT_DRIVE_PROMPT + 1, "Please insert the correct disk~"},
        {44, VXTEXT_FILE_PROMPT, "Cannot find %s\n"},
        {44, VXTEXT_FILE_PROMPT + 1, "Please insert the correct disk~"},
        {34, VXTEXT_DRIVE_PROMPT + 1, "Introduzca el disco correcto~"},
        {34, VXTEXT_FILE_PROMPT + 1, "Introduzca el disco correcto~"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.text, list_of(c.language)->text[c.index])
            << "entry " << c.index << " in " << c.language;

    const char *months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    const char *days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday"};
    const VXTextList *uk = list_of(44);
    for (int i = 0; i < 12; i++) {
        EXPECT_STREQ(months[i], uk->text[VXTEXT_MONTH + i]);
        // The short English names are the first three letters of the full ones: "September" gives
        // "Sep".
        EXPECT_EQ(std::string(months[i], 3), uk->text[VXTEXT_MONTH_SHORT + i]);
    }
    for (int i = 0; i < 7; i++) {
        EXPECT_STREQ(days[i], uk->text[VXTEXT_DAY + i]);
        EXPECT_EQ(std::string(days[i], 3), uk->text[VXTEXT_DAY_SHORT + i]);
    }
}

TEST(TextLists, EveryEntryIsFilledAndOnlyPromptEndsCarryTheTilde) {
    for (uint16_t language : languages) {
        const VXTextList *list = list_of(language);
        ASSERT_NE(nullptr, list) << language;
        for (int i = 0; i < VXTEXT_COUNT; i++) {
            const char *text = list->text[i];
            ASSERT_NE(nullptr, text) << "entry " << i << " in " << language;
            // An empty text would make the look at its last character below read before its start.
            ASSERT_GT(strlen(text), 0u) << "entry " << i << " in " << language;
            // The tilde ends a run of entries for VXTextListJoin. One missing here would let a
            // prompt run on into the entries after it, and one elsewhere would end a join too
            // early.
            bool prompt_end = i == VXTEXT_DRIVE_PROMPT + 1 || i == VXTEXT_FILE_PROMPT + 1;
            EXPECT_EQ(prompt_end, text[strlen(text) - 1] == '~')
                << "entry " << i << " in " << language;
        }
        // The first prompt line is a format for the path: one "%s" and a line end.
        for (int i : {VXTEXT_DRIVE_PROMPT, VXTEXT_FILE_PROMPT}) {
            std::string line = list->text[i];
            EXPECT_NE(std::string::npos, line.find("%s")) << language;
            // First and last percent sign are the same one, so the path is the single argument the
            // format takes.
            EXPECT_EQ(line.find('%'), line.rfind('%')) << language;
            EXPECT_EQ('\n', line.back()) << language;
        }
        // Month names in lower case where the language writes them so.
        if (language == 33 || language == 34 || language == 31) {
            // The cast matters because islower is undefined for negative values, which a plain
            // char above 127 can give.
            for (int i = 0; i < 12; i++)
                EXPECT_TRUE(islower((unsigned char)list->text[VXTEXT_MONTH + i][0]))
                    << list->text[VXTEXT_MONTH + i];
        }
    }
}

TEST(TextListJoin, PromptsOfEveryLanguageJoinWithoutTheTilde) {
    char buffer[100];
    const VXTextList *uk = list_of(44);
    EXPECT_STREQ("Cannot access %s\nPlease insert the correct disk",
                 VXTextListJoin(uk, VXTEXT_DRIVE_PROMPT, buffer, sizeof buffer));
    EXPECT_STREQ("Cannot find %s\nPlease insert the correct disk",
                 VXTextListJoin(uk, VXTEXT_FILE_PROMPT, buffer, sizeof buffer));
    for (uint16_t language : languages) {
        const VXTextList *list = list_of(language);
        for (int first : {VXTEXT_DRIVE_PROMPT, VXTEXT_FILE_PROMPT}) {
            // The expected prompt is built from the raw entries; pop_back takes off the tilde that
            // the join must leave out.
            std::string expected = std::string(list->text[first]) + list->text[first + 1];
            expected.pop_back();
            EXPECT_EQ(expected, VXTextListJoin(list, (uint16_t)first, buffer, sizeof buffer))
                << language;
        }
    }
}

namespace {

// Runs a copy into a 64-byte buffer prefilled with '#', checks that nothing
// past `size` was written and returns the text.
template <typename Copy>
std::string fenced(uint16_t size, Copy copy) {
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    char *result = copy(buffer, size);
    // The copy has to return the buffer it was given, so that the call can be used directly as a
    // text.
    EXPECT_EQ(buffer, result);
    for (size_t i = size; i < sizeof buffer; i++) EXPECT_EQ('#', buffer[i]) << "byte " << i;
    // With size 0 not even a terminator may be written, so the buffer is still filled with '#' and
    // cannot be read as a string.
    return size ? std::string(buffer) : std::string();
}

}  // namespace

TEST(TextListEntry, CopiesAndCutsKeepingTheTilde) {
    const VXTextList *uk = list_of(44);
    const uint16_t disk = VXTEXT_DRIVE_PROMPT + 1;
    // The prompt has 31 characters and needs 32 bytes. With 31 it is cut to 29 letters and the
    // tilde, with 10 to 8 letters and the tilde, with 2 the tilde alone is left. An entry without
    // a tilde is simply cut: "Jan" in 4 bytes. An index past the end or a null list gives an empty
    // text.
    const struct {
        const VXTextList *list;
        uint16_t index, size;
        const char *expected;
    } cases[] = {
        {uk, disk, 64, "Please insert the correct disk~"},
        {uk, disk, 32, "Please insert the correct disk~"},  // fits exactly
        {uk, disk, 31, "Please insert the correct dis~"},
        {uk, disk, 10, "Please i~"},
        {uk, disk, 2, "~"},
        {uk, disk, 1, ""},
        {uk, disk, 0, ""},
        {uk, VXTEXT_MONTH, 64, "January"},
        {uk, VXTEXT_MONTH, 8, "January"},
        {uk, VXTEXT_MONTH, 4, "Jan"},
        {uk, VXTEXT_COUNT, 10, ""},
        {uk, 65535, 10, ""},
        {nullptr, 0, 10, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, fenced(c.size,
                                     [&](char *buffer, uint16_t size) {
                                         return VXTextListEntry(c.list, c.index, buffer, size);
                                     }))
            << "entry " << c.index << ", size " << c.size;
}

TEST(TextListJoin, StopsWhenFullOrWhenAnEntryAddsNothing) {
    const VXTextList *uk = list_of(44);
    VXTextList gap = {};
    gap.text[0] = "ab";
    // An entry that adds nothing ends the join, so "cd~" is not reached from index 0.
    gap.text[1] = "";
    gap.text[2] = "cd~";
    VXTextList no_tilde;
    // With no tilde anywhere the join has to end at the last entry; starting from VXTEXT_COUNT - 1
    // it takes just that one.
    for (const char *&text : no_tilde.text) text = "x";
    // Kept in a variable because the table below holds a pointer to its characters. The 64 bytes
    // must take VXTEXT_COUNT of them and the terminator.
    const std::string every_entry(VXTEXT_COUNT, 'x');
    // The first prompt line has 17 characters, the second 31 with its tilde. Size 20 leaves 2
    // characters for the second, "P~"; size 18 leaves none. Size 49 holds 17 + 31 and the
    // terminator, so the tilde is reached whole and dropped, while size 48 cuts the entry and the
    // tilde stays.
    const struct {
        const VXTextList *list;
        uint16_t first, size;
        const char *expected;
    } cases[] = {
        {uk, VXTEXT_DRIVE_PROMPT, 20, "Cannot access %s\nP~"},
        {uk, VXTEXT_DRIVE_PROMPT, 18, "Cannot access %s\n"},
        {uk, VXTEXT_DRIVE_PROMPT, 17, "Cannot access %s"},
        {uk, VXTEXT_DRIVE_PROMPT, 49, "Cannot access %s\nPlease insert the correct disk"},
        {uk, VXTEXT_DRIVE_PROMPT, 48, "Cannot access %s\nPlease insert the correct dis~"},
        {uk, VXTEXT_DRIVE_PROMPT, 1, ""},
        {uk, VXTEXT_DRIVE_PROMPT, 0, ""},
        {uk, VXTEXT_COUNT, 20, ""},
        {&gap, 0, 20, "ab"},
        {&gap, 2, 20, "cd"},
        {&no_tilde, 0, 64, every_entry.c_str()},
        {&no_tilde, VXTEXT_COUNT - 1, 64, "x"},
        {nullptr, 0, 20, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, fenced(c.size,
                                     [&](char *buffer, uint16_t size) {
                                         return VXTextListJoin(c.list, c.first, buffer, size);
                                     }))
            << "first " << c.first << ", size " << c.size;
}

TEST(TextLists, CurrentListFollowsSelection) {
    // The selected list lasts for the process: none before the first start.
    EXPECT_IN_NEW_PROCESS([] { EXPECT_EQ(nullptr, VXCurrentTextList()); });
    // The request wins, then the current language, then 44, as in VXLanguageSelect: 7 gives 44
    // with no current language but 33 when that is current. The row for 1 expects the same address
    // as 44 would, since the two share a list.
    const struct {
        uint16_t current, request, expected;
    } cases[] = {
        {0, 49, 49}, {0, 7, 44}, {33, 0, 33}, {33, 7, 33}, {0, 1, 1}, {0, 31, 31}, {0, 34, 34},
    };
    for (const auto &c : cases) {
        vx_start.language = c.current;
        vx_text_list_select(c.request);
        EXPECT_EQ(list_of(c.expected), VXCurrentTextList())
            << "request " << c.request << ", current " << c.current;
    }
}
