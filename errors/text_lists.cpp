// The kernel's text lists: report caption, dialog buttons, month and day
// names and disk prompts, in the VXTEXT_... order.  Windows-1252, non-ASCII
// letters written as escapes; a text spanning entries ends with "~".
#include "vxrt.h"

namespace {

// clang-format off
constexpr VXTextList english = {{
    "Application error", "&OK", "&Details>>", "&Show all errors",
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December",
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
    "Cannot access %s\n", "Please insert the correct disk~",
    "Cannot find %s\n", "Please insert the correct disk~",
}};

// Entries are found by position alone, so the counts must stay 4 captions, 12 + 12 months, 7 + 7
// days and 2 + 2 prompt parts, 46 in all. March, for example, is VXTEXT_MONTH + 2 = 6, its short
// form VXTEXT_MONTH_SHORT + 2 = 18. A dropped text shifts all later ones and still compiles,
// leaving a null pointer in the last place; one too many does not compile.
constexpr VXTextList german = {{
    "Anwendungsfehler", "&OK", "&Details>>", "&Alle Fehler anzeigen",
    "Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni",
    "Juli", "August", "September", "Oktober", "November", "Dezember",
    "Jan", "Feb", "M\xE4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez",
    "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag",
    "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa",
    "Auf %s kann nicht zugegriffen werden\n", "Bitte legen Sie den richtigen Datentr\xE4ger ein~",
    "%s wurde nicht gefunden\n", "Bitte legen Sie den richtigen Datentr\xE4ger ein~",
}};

// A \x escape takes in every hex digit that follows it, so a literal is split where the next
// letter is a to f: "d\xE9" "cembre" keeps the c out of the escape, and the compiler joins the
// halves into one entry. No comma may go between them, as that would make two entries.
constexpr VXTextList french = {{
    "Erreur d'application", "&OK", "&D\xE9tails>>", "&Afficher toutes les erreurs",
    "janvier", "f\xE9vrier", "mars", "avril", "mai", "juin",
    "juillet", "ao\xFBt", "septembre", "octobre", "novembre", "d\xE9" "cembre",
    "janv.", "f\xE9vr.", "mars", "avr.", "mai", "juin",
    "juil.", "ao\xFBt", "sept.", "oct.", "nov.", "d\xE9" "c.",
    "dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi",
    "dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam.",
    "Impossible d'acc\xE9" "der \xE0 %s\n", "Veuillez ins\xE9rer le disque appropri\xE9~",
    "Impossible de trouver %s\n", "Veuillez ins\xE9rer le disque appropri\xE9~",
}};

// Days start with Sunday, so domingo is entry 28 and the short names run from 35 to 41. The split
// before "bado" and "b" is needed because b is a hex digit; the r in "mi\xE9rcoles" is not, so
// that text stays whole.
constexpr VXTextList spanish = {{
    "Error de la aplicaci\xF3n", "&Aceptar", "&Detalles>>", "&Mostrar todos los errores",
    "enero", "febrero", "marzo", "abril", "mayo", "junio",
    "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre",
    "ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic",
    "domingo", "lunes", "martes", "mi\xE9rcoles", "jueves", "viernes", "s\xE1" "bado",
    "dom", "lun", "mar", "mi\xE9", "jue", "vie", "s\xE1" "b",
    "No se puede acceder a %s\n", "Introduzca el disco correcto~",
    "No se encuentra %s\n", "Introduzca el disco correcto~",
}};

// Each prompt is a pair, entries 42 and 43 or 44 and 45. Its first part holds the single %s,
// placed where the language's word order wants it, and the line feed. Without the "~" closing
// entry 43, joining from 42 would run on into the second prompt.
constexpr VXTextList dutch = {{
    "Toepassingsfout", "&OK", "&Details>>", "&Alle fouten weergeven",
    "januari", "februari", "maart", "april", "mei", "juni",
    "juli", "augustus", "september", "oktober", "november", "december",
    "jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec",
    "zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag",
    "zo", "ma", "di", "wo", "do", "vr", "za",
    "Geen toegang tot %s\n", "Plaats de juiste schijf~",
    "Kan %s niet vinden\n", "Plaats de juiste schijf~",
}};
// clang-format on

}  // namespace

// US English shares the UK English list.
const VXLanguageEntry VXTextLists[] = {
    {49, &german}, {44, &english}, {34, &spanish}, {33, &french},
    {31, &dutch},  {1, &english},  {0, nullptr},
};
