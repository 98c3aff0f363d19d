// Reading a date from text: day, month and year as three numbers, separated
// by blanks and one of ",", "/" or ":".
#include "vxrt.h"

const char *VXDateParse(VXDate *date, const char *text) {
    if (!date || !text) return nullptr;
    const char *end = text;
    int32_t day = VXParseNumber(end, &end);
    date->day = static_cast<uint16_t>(day);
    if (day == 0) {
        date->month = date->year = 0;
        return nullptr;
    }
    date->month = static_cast<uint16_t>(VXParseNumber(end, &end));
    date->year = static_cast<uint16_t>(VXParseNumber(end, &end));
    return end;
}
