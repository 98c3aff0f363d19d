// The kernel's message tables in six languages, with the translation stamps
// and the module mark.  Texts are Windows-1252; letters outside ASCII are
// written as escapes (a literal is split where an escape is followed by a
// character that would extend it).
#include <stddef.h>
#include <stdint.h>

#include <iterator>

#include "vxrt.h"

namespace {

// Maps a 16-bit kernel code to its text in a chosen language, using constant data alone. The
// English list and the translated rows are parallel arrays: a lookup finds the code's position in
// the English list, takes the row at that same position and picks a column from it. One small
// function per language wraps the lookup, and a language table lists these functions so that
// VXLanguageSelect can pick one for VXErrorTextLang. Compile-time checks guard the shared order,
// because no lookup verifies it. Nothing here changes at run time, so the lookups take no lock.
struct CodeText {
    // Matches the parameter of the table functions. VXErrorTextLang turns away wider codes before
    // it narrows, so a code such as 65536 never arrives here as 0.
    int16_t code;
    // Points at a string literal, which lives as long as the module and is never freed.
    // VXErrorTextLang copies it into the thread state's message buffer.
    const char *text;
};

// The kernel's codes with their UK English texts, from the header's list.
#define CODE_TEXT(name, code, text) {name, text},
// Expanded from VXERR_MAP, so a code added there gets its English text here without further edits,
// but the build then fails until msg_rows has a row for it too. Brace initialisation also rejects
// a constant that does not fit in 16 bits.
constexpr CodeText code_texts[] = {VXERR_MAP(CODE_TEXT)};
#undef CODE_TEXT

// Positions within MsgRow::text, so their order must be that of the strings in each row. COLUMNS
// is the count, not a column. Swapping two names here would still compile and would swap the two
// languages in every message.
enum Column { DE, FR, ES, NL, COLUMNS };

// One code's translations. The English text is not repeated here; it comes from code_texts.
struct MsgRow {
    // Read only by rows_match_list at compile time. Lookups go by position and do not look at it.
    int16_t code;
    // A row with too few strings still compiles and leaves null in the last columns.
    // VXErrorTextLang treats null as no text, so such a code would go on to the message providers
    // and at last to "Error %d".
    const char *text[COLUMNS];
};

// The translations: one row per code of the list, in its order (the
// static_assert below keeps them matched), German, French, Spanish, Dutch.
// clang-format off
constexpr MsgRow msg_rows[] = {
    {VXERR_OK, {"OK", "OK", "Aceptar", "OK"}},
    {VXERR_FATAL, {"Schwerwiegender Fehler", "Erreur fatale", "Error grave", "Fatale fout"}},
    {VXERR_OUT_OF_MEMORY,
     {"Nicht gen\xFCgend Arbeitsspeicher", "M\xE9moire insuffisante", "Sin memoria",
      "Onvoldoende geheugen"}},
    {VXERR_INVALID_INSTANCE,
     {"Ung\xFCltige Multithreading-Instanz", "Instance multithread non valide",
      "Instancia de multiproceso no v\xE1lida", "Ongeldige multithreading-instantie"}},
    {VXERR_UI_UNAVAILABLE,
     {"Benutzeroberfl\xE4" "che nicht verf\xFCgbar", "Interface utilisateur non disponible",
      "User Interface unavailable", "Gebruikersinterface niet beschikbaar"}},
    {VXERR_INI_TOO_LARGE,
     {"INI-Datei zu gro\xDF", "Fichier INI trop volumineux", "Archivo INI demasiado grande",
      "Ini-bestand te groot"}},
    {VXERR_INI_EXTEND,
     {"INI-Datei konnte nicht erweitert werden", "Impossible d'\xE9tendre le fichier INI",
      "No se pudo ampliar archivo INI", "Kon ini-bestand niet uitbreiden"}},
    {VXERR_FILE_TOO_LARGE,
     {"File too large", "File too large", "File too large", "File too large"}},
    {VXERR_FILE_CHANGES,
     {"Datei\xE4nderungen k\xF6nnen nicht erkannt werden",
      "Impossible de d\xE9tecter les modifications du fichier",
      "No se pueden detectar cambios en el archivo", "Kan bestandswijzigingen niet detecteren"}},
    {VXERR_FILE_NOT_FOUND,
     {"Datei konnte nicht gefunden werden", "Fichier introuvable", "Archivo no encontrado",
      "Kon bestand niet vinden"}},
    {VXERR_FILE_EXISTS,
     {"Datei ist bereits vorhanden", "Le fichier existe d\xE9j\xE0", "El archivo ya existe",
      "Bestand bestaat al"}},
    {VXERR_FILE_READ,
     {"Fehler beim Lesen der Datei", "Erreur de lecture du fichier", "Error de lectura de archivo",
      "Fout bij lezen van bestand"}},
    {VXERR_FILE_WRITE,
     {"Fehler beim Schreiben der Datei", "Erreur d'\xE9" "criture du fichier",
      "Error de escritura de archivo", "Fout bij schrijven naar bestand"}},
    {VXERR_FILE_DELETE,
     {"Datei konnte nicht gel\xF6scht werden", "Impossible de supprimer le fichier",
      "No se pudo eliminar archivo", "Kon bestand niet verwijderen"}},
    {VXERR_ACCESS_DENIED,
     {"Zugriff auf Datei verweigert", "Acc\xE8s au fichier refus\xE9", "Acceso denegado al archivo",
      "Toegang tot bestand geweigerd"}},
    {VXERR_TOO_MANY_FILES,
     {"Maximale Anzahl ge\xF6" "ffneter Dateien erreicht",
      "Nombre maximal de fichiers ouverts atteint",
      "N\xFAmero m\xE1ximo de archivos abiertos alcanzado",
      "Maximumaantal geopende bestanden bereikt"}},
    {VXERR_FILE_CREATE,
     {"Datei konnte nicht erstellt werden", "Impossible de cr\xE9" "er le fichier",
      "No se pudo crear archivo", "Kon bestand niet aanmaken"}},
    {VXERR_FILE_RENAME,
     {"Datei konnte nicht umbenannt werden", "Impossible de renommer le fichier",
      "No se pudo cambiar el nombre del archivo", "Kon bestand niet hernoemen"}},
    {VXERR_FILE_TIME_GET,
     {"Zeitstempel der Datei konnte nicht ermittelt werden",
      "Impossible d'obtenir l'horodatage du fichier",
      "No se pudo obtener la marca de tiempo del archivo",
      "Kon tijdstempel van bestand niet ophalen"}},
    {VXERR_FILE_TIME_SET,
     {"Zeitstempel der Datei konnte nicht ge\xE4ndert werden",
      "Impossible de modifier l'horodatage du fichier",
      "No se pudo modificar la marca de tiempo del archivo",
      "Kon tijdstempel van bestand niet wijzigen"}},
    {VXERR_DISK_READ,
     {"Fehler beim Lesen vom Datentr\xE4ger", "Erreur de lecture du disque",
      "Error de lectura de disco", "Fout bij lezen van schijf"}},
    {VXERR_DISK_WRITE,
     {"Fehler beim Schreiben auf den Datentr\xE4ger", "Erreur d'\xE9" "criture sur le disque",
      "Error de escritura en disco", "Fout bij schrijven naar schijf"}},
    {VXERR_INVALID_DRIVE,
     {"Ung\xFCltiges Laufwerk", "Lecteur non valide", "Unidad no v\xE1lida", "Ongeldig station"}},
    {VXERR_INVALID_DIR,
     {"Ung\xFCltiges Verzeichnis", "R\xE9pertoire non valide", "Directorio no v\xE1lido",
      "Ongeldige map"}},
    {VXERR_DIR_CREATE,
     {"Verzeichnis konnte nicht erstellt werden", "Impossible de cr\xE9" "er le r\xE9pertoire",
      "No se pudo crear directorio", "Kon map niet aanmaken"}},
    {VXERR_INVALID_OPTION,
     {"Ung\xFCltige Befehlszeilenoption", "Option de ligne de commande non valide",
      "Opci\xF3n de l\xEDnea de comandos no v\xE1lida", "Ongeldige opdrachtregeloptie"}},
    {VXERR_INI_NOT_FOUND,
     {"INI-Datei konnte nicht gefunden werden", "Fichier INI introuvable",
      "No se pudo encontrar archivo INI", "Kon ini-bestand niet vinden"}},
    {VXERR_LOG_CREATE,
     {"Protokolldatei konnte nicht erstellt werden", "Impossible de cr\xE9" "er le fichier journal",
      "No se pudo crear archivo de registro", "Kon log-bestand niet aanmaken"}},
    {VXERR_INVALID_MEMORY_CONFIG,
     {"Ung\xFCltige Speicherkonfiguration", "Configuration de la m\xE9moire non valide",
      "Configuraci\xF3n de memoria no v\xE1lida", "Ongeldige geheugenconfiguratie"}},
    {VXERR_INVALID_HOT_KEY,
     {"Ung\xFCltige Tastenkombination", "Raccourci clavier non valide",
      "Tecla de acceso r\xE1pido no v\xE1lida", "Ongeldige sneltoets"}},
    {VXERR_HOT_KEY_IN_USE,
     {"Tastenkombination wird bereits verwendet", "Raccourci clavier d\xE9j\xE0 utilis\xE9",
      "Tecla de acceso r\xE1pido ya en uso", "Sneltoets is al in gebruik"}},
    {VXERR_LANGUAGE_NOT_FOUND,
     {"Sprachdatei konnte nicht gefunden werden", "Fichier de langue introuvable",
      "No se pudo encontrar archivo de idioma", "Kon taalbestand niet vinden"}},
    {VXERR_INVALID_DATA_DIR,
     {"Ung\xFCltiges Datenverzeichnis", "R\xE9pertoire de donn\xE9" "es non valide",
      "Directorio de datos no v\xE1lido", "Ongeldige gegevensmap"}},
    {VXERR_TEMP_DIR_CREATE,
     {"Tempor\xE4res Verzeichnis konnte nicht erstellt werden",
      "Impossible de cr\xE9" "er le r\xE9pertoire temporaire",
      "No se pudo crear directorio temporal", "Kon tijdelijke map niet aanmaken"}},
    {VXERR_ENTRY_NOT_DEFINED,
     {"Eintrag nicht definiert", "Entr\xE9" "e non d\xE9" "finie", "Entrada no definida",
      "Item niet gedefinieerd"}},
    {VXERR_ENTRY_DUPLICATED,
     {"Eintrag doppelt vorhanden", "Entr\xE9" "e en double", "Entrada duplicada", "Dubbel item"}},
    {VXERR_INVALID_ACTION,
     {"Ung\xFCltige Aktion", "Action non valide", "Acci\xF3n no v\xE1lida", "Ongeldige actie"}},
    {VXERR_INVALID_DATE,
     {"Ung\xFCltige Uhrzeit/ung\xFCltiges Datum", "Heure/Date non valide", "Invalid time/date",
      "Ongeldige tijd/datum"}},
    {VXERR_INVALID_TIME_ZONE,
     {"Ung\xFCltige Zeitzone", "Fuseau horaire non valide", "Invalid time zone",
      "Ongeldige tijdzone"}},
    {VXERR_LOCALE_NOT_FOUND,
     {"Gebietsschemadatei nicht gefunden", "Fichier de param\xE8tres r\xE9gionaux introuvable",
      "Archivo de configuraci\xF3n regional no encontrado",
      "Bestand met landinstellingen niet gevonden"}},
    {VXERR_INVALID_LOCALE,
     {"Ung\xFCltige Gebietsschemadatei", "Fichier de param\xE8tres r\xE9gionaux non valide",
      "Archivo de configuraci\xF3n regional no v\xE1lido",
      "Ongeldig bestand met landinstellingen"}},
    {VXERR_UNKNOWN_LANGUAGE,
     {"Unbekannte Sprache/unbekanntes Land", "Langue/Pays inconnu(e)", "Idioma/pa\xEDs desconocido",
      "Onbekende taal/onbekend land"}},
    {VXERR_UNKNOWN_CODE_PAGE,
     {"Unbekannte Codepage", "Page de codes inconnue", "P\xE1gina de c\xF3" "digos desconocida",
      "Onbekende codetabel"}},
    {VXERR_RESOURCE_LOOKUP,
     {"Fehler beim Suchen der Ressource", "\xC9" "chec de la recherche de ressource",
      "Error al buscar recurso", "Fout bij opzoeken van resource"}},
    {VXERR_THREAD_CREATE,
     {"Thread konnte nicht erstellt werden", "Impossible de cr\xE9" "er le thread",
      "No se pudo crear subproceso", "Kon thread niet aanmaken"}},
    {VXERR_OUT_OF_TLS,
     {"Nicht gen\xFCgend threadlokaler Speicher", "M\xE9moire locale de thread insuffisante",
      "Sin almacenamiento local de subprocesos", "Onvoldoende lokale threadopslag"}},
    {VXERR_TASK_CREATE,
     {"Could not create task", "Could not create task", "Could not create task",
      "Could not create task"}},
    {VXERR_LIBRARY_LOAD,
     {"Could not load dynamic library", "Impossible de charger la biblioth\xE8que dynamique",
      "Could not load dynamic library", "Could not load dynamic library"}},
    {VXERR_RANGE_16,
     {"Parameter error, value must be 0 - 65535", "Parameter error, value must be 0 - 65535",
      "Parameter error, value must be 0 - 65535", "Parameter error, value must be 0 - 65535"}},
    {VXERR_RANGE_32,
     {"Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295"}},
    {VXERR_INVALID_INPUT,
     {"Invalid input chararacters", "Invalid input chararacters", "Invalid input chararacters",
      "Invalid input chararacters"}},
    {VXERR_SHORT_BUFFER,
     {"Short buffer truncated", "Short buffer truncated", "Short buffer truncated",
      "Short buffer truncated"}},
};
// clang-format on

constexpr bool rows_match_list() {
    // Must come before the loop, which is bounded by msg_rows but also indexes code_texts.
    if (std::size(msg_rows) != std::size(code_texts)) return false;
    for (size_t i = 0; i < std::size(msg_rows); i++)
        if (msg_rows[i].code != code_texts[i].code) return false;
    return true;
}
// Without this check, a row left out in the middle would shift each later translation by one code,
// and the last code would index past the end of msg_rows.
static_assert(rows_match_list(), "one translation row per code of VXERR_MAP, in its order");

// The index of code in the list, or the list's size for a code without text.
size_t code_index(int16_t code) {
    // A linear search from the front, so the first match wins should a code be listed twice.
    // VXERR_OUT_OF_MEMORY, third in the list, gives 2.
    size_t i = 0;
    while (i < std::size(code_texts) && code_texts[i].code != code) i++;
    // The list's size is never a valid index, so callers compare against it before they touch
    // either array.
    return i;
}

// Serves both English languages straight from the list.
const char *msg_english(int16_t code) {
    size_t i = code_index(code);
    // Null, not an empty string, marks an unknown code: VXErrorTextLang moves on to the message
    // providers only on null, and would accept an empty string as the answer.
    return i < std::size(code_texts) ? code_texts[i].text : nullptr;
}

// Takes an index found in code_texts and applies it to msg_rows. For VXERR_OUT_OF_MEMORY and FR
// the index is 2 and the column 1, which gives the French text of the third row. The column must
// be one of the four languages, as it is not checked.
const char *msg_text(int16_t code, Column column) {
    size_t i = code_index(code);
    return i < std::size(msg_rows) ? msg_rows[i].text[column] : nullptr;
}

// A table function receives only the code, so each language needs a function of its own with the
// column fixed inside.
const char *msg_uk(int16_t code) { return msg_english(code); }
const char *msg_us(int16_t code) { return msg_english(code); }
const char *msg_de(int16_t code) { return msg_text(code, DE); }
const char *msg_fr(int16_t code) { return msg_text(code, FR); }
const char *msg_es(int16_t code) { return msg_text(code, ES); }
const char *msg_nl(int16_t code) { return msg_text(code, NL); }

// Checks code_texts alone. That covers msg_rows as well, since the assertion above has already
// tied both to the same codes.
constexpr bool rows_in_range() {
    // VXERR_FATAL is the upper bound and VXERR_LOWEST the lower one, both allowed; VXERR_OK is
    // exempted by name.
    for (const CodeText &row : code_texts)
        if (row.code != VXERR_OK && (row.code > VXERR_FATAL || row.code < VXERR_LOWEST))
            return false;
    return true;
}
// The kernel's tables are asked before the message providers, so a code from outside the kernel's
// range would hide a provider's own text for it.
static_assert(rows_in_range(), "message rows must hold kernel codes only");

}  // namespace

// VXErrorTextLang casts the chosen entry back to VXMsgTable, so each function must keep that exact
// signature; the casts stop the compiler from checking it. The row with language 0 ends the search
// and must stay last. Language 44 is the fallback after the requested and the start-up language: a
// request for 39 with start-up language 33 gives msg_fr, and with start-up language 0 it gives
// msg_uk. Row 1 keeps a request for 1 in English even when the start-up language is 49.
const VXLanguageEntry VXMsgTables[] = {
    {49, (const void *)msg_de},
    {44, (const void *)msg_uk},
    {34, (const void *)msg_es},
    {33, (const void *)msg_fr},
    {31, (const void *)msg_nl},
    {1, (const void *)msg_us},
    {0, nullptr},
};

// Has the same languages in the same order as VXMsgTables, so one language number selects matching
// rows in both. The entries here are strings, not functions, so a caller must cast the result
// according to the table it passed. The two English rows have no translation to describe.
const VXLanguageEntry VXTranslationStamps[] = {
    {49, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 14:28:32 20/07/2004"},
    {44, "N/A"},
    {34, "Original 11:20:09 09/10/2002, Export 16:13:11 07/11/2002, Trans 10:07:38 29/11/2002"},
    {33, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 13:46:22 16/07/2004"},
    {31, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 14:26:26 27/07/2004"},
    {1, "N/A"},
    {0, nullptr},
};

// An array, not a pointer, so the characters lie in the object itself and sizeof counts them all,
// with the closing zero. The line breaks at both ends set the mark apart from neighbouring bytes.
const char VXModuleMark[] = "\r\n:RESDEFMARK:VXKRNLF 1.23.456:\r\n";
