// The kernel's message tables in six languages, with the translation stamps
// and the module mark.  Texts are Windows-1252; letters outside ASCII are
// written as escapes (a literal is split where an escape is followed by a
// character that would extend it).
#include <stdint.h>

#include "vxrt.h"

namespace {

enum Column { UK, DE, FR, ES, NL, COLUMNS };

struct MsgRow {
    int16_t code;
    const char *text[COLUMNS];
};

// One row per kernel code: UK English, German, French, Spanish, Dutch.
// clang-format off
constexpr MsgRow msg_rows[] = {
    {0, {"OK", "OK", "OK", "Aceptar", "OK"}},
    {-1000,
     {"Fatal error", "Schwerwiegender Fehler", "Erreur fatale", "Error grave", "Fatale fout"}},
    {-1001,
     {"Out of memory", "Nicht gen\xFCgend Arbeitsspeicher", "M\xE9moire insuffisante",
      "Sin memoria", "Onvoldoende geheugen"}},
    {-1002,
     {"Invalid multi-threading instance", "Ung\xFCltige Multithreading-Instanz",
      "Instance multithread non valide", "Instancia de multiproceso no v\xE1lida",
      "Ongeldige multithreading-instantie"}},
    {-1003,
     {"User Interface unavailable", "Benutzeroberfl\xE4" "che nicht verf\xFCgbar",
      "Interface utilisateur non disponible", "User Interface unavailable",
      "Gebruikersinterface niet beschikbaar"}},
    {-1005,
     {"Ini file too large", "INI-Datei zu gro\xDF", "Fichier INI trop volumineux",
      "Archivo INI demasiado grande", "Ini-bestand te groot"}},
    {-1006,
     {"Could not extend ini file", "INI-Datei konnte nicht erweitert werden",
      "Impossible d'\xE9tendre le fichier INI", "No se pudo ampliar archivo INI",
      "Kon ini-bestand niet uitbreiden"}},
    {-1008,
     {"File too large", "File too large", "File too large", "File too large", "File too large"}},
    {-1009,
     {"Cannot detect file changes", "Datei\xE4nderungen k\xF6nnen nicht erkannt werden",
      "Impossible de d\xE9tecter les modifications du fichier",
      "No se pueden detectar cambios en el archivo", "Kan bestandswijzigingen niet detecteren"}},
    {-1010,
     {"File not found", "Datei konnte nicht gefunden werden", "Fichier introuvable",
      "Archivo no encontrado", "Kon bestand niet vinden"}},
    {-1011,
     {"File already exists", "Datei ist bereits vorhanden", "Le fichier existe d\xE9j\xE0",
      "El archivo ya existe", "Bestand bestaat al"}},
    {-1012,
     {"File read failure", "Fehler beim Lesen der Datei", "Erreur de lecture du fichier",
      "Error de lectura de archivo", "Fout bij lezen van bestand"}},
    {-1013,
     {"File write failure", "Fehler beim Schreiben der Datei",
      "Erreur d'\xE9" "criture du fichier", "Error de escritura de archivo",
      "Fout bij schrijven naar bestand"}},
    {-1014,
     {"Could not delete file", "Datei konnte nicht gel\xF6scht werden",
      "Impossible de supprimer le fichier", "No se pudo eliminar archivo",
      "Kon bestand niet verwijderen"}},
    {-1016,
     {"File access denied", "Zugriff auf Datei verweigert", "Acc\xE8s au fichier refus\xE9",
      "Acceso denegado al archivo", "Toegang tot bestand geweigerd"}},
    {-1018,
     {"Maximum number of files open", "Maximale Anzahl ge\xF6" "ffneter Dateien erreicht",
      "Nombre maximal de fichiers ouverts atteint",
      "N\xFAmero m\xE1ximo de archivos abiertos alcanzado",
      "Maximumaantal geopende bestanden bereikt"}},
    {-1019,
     {"Could not create file", "Datei konnte nicht erstellt werden",
      "Impossible de cr\xE9" "er le fichier", "No se pudo crear archivo",
      "Kon bestand niet aanmaken"}},
    {-1020,
     {"Could not rename file", "Datei konnte nicht umbenannt werden",
      "Impossible de renommer le fichier", "No se pudo cambiar el nombre del archivo",
      "Kon bestand niet hernoemen"}},
    {-1023,
     {"Failed to obtain file timestamp", "Zeitstempel der Datei konnte nicht ermittelt werden",
      "Impossible d'obtenir l'horodatage du fichier",
      "No se pudo obtener la marca de tiempo del archivo",
      "Kon tijdstempel van bestand niet ophalen"}},
    {-1024,
     {"Failed to modify file timestamp", "Zeitstempel der Datei konnte nicht ge\xE4ndert werden",
      "Impossible de modifier l'horodatage du fichier",
      "No se pudo modificar la marca de tiempo del archivo",
      "Kon tijdstempel van bestand niet wijzigen"}},
    {-1025,
     {"Disk read failure", "Fehler beim Lesen vom Datentr\xE4ger", "Erreur de lecture du disque",
      "Error de lectura de disco", "Fout bij lezen van schijf"}},
    {-1026,
     {"Disk write failure", "Fehler beim Schreiben auf den Datentr\xE4ger",
      "Erreur d'\xE9" "criture sur le disque", "Error de escritura en disco",
      "Fout bij schrijven naar schijf"}},
    {-1027,
     {"Invalid drive", "Ung\xFCltiges Laufwerk", "Lecteur non valide", "Unidad no v\xE1lida",
      "Ongeldig station"}},
    {-1028,
     {"Invalid directory", "Ung\xFCltiges Verzeichnis", "R\xE9pertoire non valide",
      "Directorio no v\xE1lido", "Ongeldige map"}},
    {-1029,
     {"Could not create directory", "Verzeichnis konnte nicht erstellt werden",
      "Impossible de cr\xE9" "er le r\xE9pertoire", "No se pudo crear directorio",
      "Kon map niet aanmaken"}},
    {-1030,
     {"Invalid command line option", "Ung\xFCltige Befehlszeilenoption",
      "Option de ligne de commande non valide", "Opci\xF3n de l\xEDnea de comandos no v\xE1lida",
      "Ongeldige opdrachtregeloptie"}},
    {-1031,
     {"Could not locate ini file", "INI-Datei konnte nicht gefunden werden",
      "Fichier INI introuvable", "No se pudo encontrar archivo INI",
      "Kon ini-bestand niet vinden"}},
    {-1032,
     {"Could not create log file", "Protokolldatei konnte nicht erstellt werden",
      "Impossible de cr\xE9" "er le fichier journal", "No se pudo crear archivo de registro",
      "Kon log-bestand niet aanmaken"}},
    {-1033,
     {"Invalid memory configuration", "Ung\xFCltige Speicherkonfiguration",
      "Configuration de la m\xE9moire non valide", "Configuraci\xF3n de memoria no v\xE1lida",
      "Ongeldige geheugenconfiguratie"}},
    {-1034,
     {"Invalid hot key", "Ung\xFCltige Tastenkombination", "Raccourci clavier non valide",
      "Tecla de acceso r\xE1pido no v\xE1lida", "Ongeldige sneltoets"}},
    {-1035,
     {"Hot key already in use", "Tastenkombination wird bereits verwendet",
      "Raccourci clavier d\xE9j\xE0 utilis\xE9", "Tecla de acceso r\xE1pido ya en uso",
      "Sneltoets is al in gebruik"}},
    {-1036,
     {"Could not locate language file", "Sprachdatei konnte nicht gefunden werden",
      "Fichier de langue introuvable", "No se pudo encontrar archivo de idioma",
      "Kon taalbestand niet vinden"}},
    {-1037,
     {"Invalid data directory", "Ung\xFCltiges Datenverzeichnis",
      "R\xE9pertoire de donn\xE9" "es non valide", "Directorio de datos no v\xE1lido",
      "Ongeldige gegevensmap"}},
    {-1038,
     {"Could not create temporary directory",
      "Tempor\xE4res Verzeichnis konnte nicht erstellt werden",
      "Impossible de cr\xE9" "er le r\xE9pertoire temporaire",
      "No se pudo crear directorio temporal", "Kon tijdelijke map niet aanmaken"}},
    {-1040,
     {"Entry not defined", "Eintrag nicht definiert", "Entr\xE9" "e non d\xE9" "finie",
      "Entrada no definida", "Item niet gedefinieerd"}},
    {-1041,
     {"Entry duplicated", "Eintrag doppelt vorhanden", "Entr\xE9" "e en double",
      "Entrada duplicada", "Dubbel item"}},
    {-1042,
     {"Invalid action", "Ung\xFCltige Aktion", "Action non valide", "Acci\xF3n no v\xE1lida",
      "Ongeldige actie"}},
    {-1045,
     {"Invalid time/date", "Ung\xFCltige Uhrzeit/ung\xFCltiges Datum", "Heure/Date non valide",
      "Invalid time/date", "Ongeldige tijd/datum"}},
    {-1046,
     {"Invalid time zone", "Ung\xFCltige Zeitzone", "Fuseau horaire non valide",
      "Invalid time zone", "Ongeldige tijdzone"}},
    {-1074,
     {"Locale file not found", "Gebietsschemadatei nicht gefunden",
      "Fichier de param\xE8tres r\xE9gionaux introuvable",
      "Archivo de configuraci\xF3n regional no encontrado",
      "Bestand met landinstellingen niet gevonden"}},
    {-1075,
     {"Invalid locale file", "Ung\xFCltige Gebietsschemadatei",
      "Fichier de param\xE8tres r\xE9gionaux non valide",
      "Archivo de configuraci\xF3n regional no v\xE1lido",
      "Ongeldig bestand met landinstellingen"}},
    {-1076,
     {"Unknown language/country", "Unbekannte Sprache/unbekanntes Land", "Langue/Pays inconnu(e)",
      "Idioma/pa\xEDs desconocido", "Onbekende taal/onbekend land"}},
    {-1077,
     {"Unknown code page", "Unbekannte Codepage", "Page de codes inconnue",
      "P\xE1gina de c\xF3" "digos desconocida", "Onbekende codetabel"}},
    {-1078,
     {"Resource lookup failure", "Fehler beim Suchen der Ressource",
      "\xC9" "chec de la recherche de ressource", "Error al buscar recurso",
      "Fout bij opzoeken van resource"}},
    {-1080,
     {"Could not create thread", "Thread konnte nicht erstellt werden",
      "Impossible de cr\xE9" "er le thread", "No se pudo crear subproceso",
      "Kon thread niet aanmaken"}},
    {-1081,
     {"Out of thread-local-storage", "Nicht gen\xFCgend threadlokaler Speicher",
      "M\xE9moire locale de thread insuffisante", "Sin almacenamiento local de subprocesos",
      "Onvoldoende lokale threadopslag"}},
    {-1090,
     {"Could not create task", "Could not create task", "Could not create task",
      "Could not create task", "Could not create task"}},
    {-1091,
     {"Could not load dynamic library", "Could not load dynamic library",
      "Impossible de charger la biblioth\xE8que dynamique", "Could not load dynamic library",
      "Could not load dynamic library"}},
    {-1094,
     {"Parameter error, value must be 0 - 65535", "Parameter error, value must be 0 - 65535",
      "Parameter error, value must be 0 - 65535", "Parameter error, value must be 0 - 65535",
      "Parameter error, value must be 0 - 65535"}},
    {-1095,
     {"Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295",
      "Parameter error, value must be 0 - 4294967295"}},
    {-1096,
     {"Invalid input chararacters", "Invalid input chararacters", "Invalid input chararacters",
      "Invalid input chararacters", "Invalid input chararacters"}},
    {-1097,
     {"Short buffer truncated", "Short buffer truncated", "Short buffer truncated",
      "Short buffer truncated", "Short buffer truncated"}},
};
// clang-format on

const char *msg_text(int16_t code, Column column) {
    for (const MsgRow &row : msg_rows)
        if (row.code == code) return row.text[column];
    return nullptr;
}

const char *msg_uk(int16_t code) { return msg_text(code, UK); }
const char *msg_us(int16_t code) { return msg_text(code, UK); }
const char *msg_de(int16_t code) { return msg_text(code, DE); }
const char *msg_fr(int16_t code) { return msg_text(code, FR); }
const char *msg_es(int16_t code) { return msg_text(code, ES); }
const char *msg_nl(int16_t code) { return msg_text(code, NL); }

constexpr bool rows_in_range() {
    for (const MsgRow &row : msg_rows)
        if (row.code != 0 && (row.code > -1000 || row.code < -1097)) return false;
    return true;
}
static_assert(rows_in_range(), "message rows must hold kernel codes only");

}  // namespace

const VXLanguageEntry VXMsgTables[] = {
    {49, (const void *)msg_de},
    {44, (const void *)msg_uk},
    {34, (const void *)msg_es},
    {33, (const void *)msg_fr},
    {31, (const void *)msg_nl},
    {1, (const void *)msg_us},
    {0, nullptr},
};

const VXLanguageEntry VXTranslationStamps[] = {
    {49, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 14:28:32 20/07/2004"},
    {44, "N/A"},
    {34, "Original 11:20:09 09/10/2002, Export 16:13:11 07/11/2002, Trans 10:07:38 29/11/2002"},
    {33, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 13:46:22 16/07/2004"},
    {31, "Original 16:56:42 14/04/2004, Export 17:41:17 27/05/2004, Trans 14:26:26 27/07/2004"},
    {1, "N/A"},
    {0, nullptr},
};

const char VXModuleMark[] = "\r\n:RESDEFMARK:VXKRNLF 1.23.456:\r\n";
