// Dates: parsing any text, and formatting, validating and counting with
// any fields, under the date formats and the language an ini sets.
// Input: ShortDate NUL LongDate NUL date text NUL format NUL, then bytes:
// language, buffer size, style, days, months, years (two bytes each) and
// day, month, year of a second date (two bytes each).
#include "fuzz.h"

using vxfuzz::Pieces;

static const uint16_t languages[] = {44, 1, 31, 33, 34, 49, 0, 7};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const std::string short_date = in.next();
    const std::string long_date = in.next();
    const std::string text = in.next();
    const std::string format = in.next();
    const uint16_t language = languages[in.byte() % 8];
    const uint16_t buffer_size = in.byte();
    const uint16_t style = in.byte() % 4;
    const int16_t days = static_cast<int16_t>(in.word());
    const int16_t months = static_cast<int16_t>(in.word());
    const int16_t years = static_cast<int16_t>(in.word());
    VXDate raw;
    raw.day = in.word();
    raw.month = in.word();
    raw.year = in.word();

    vxfuzz::Kernel kernel(FUZZ_SETTINGS "Language=" + std::to_string(language) +
                          "\nShortDate=" + short_date + "\nLongDate=" + long_date + "\n");

    VXDate date;
    const char *after = VXDateParse(&date, text.c_str());
    FUZZ_CHECK(!after || (after >= text.c_str() && after <= text.c_str() + text.size()));

    char out[300];
    VXDate copy = date;
    VXDateFormat(out, buffer_size, format.c_str(), &copy);
    if (buffer_size) FUZZ_CHECK(strlen(out) < buffer_size);
    VXDateFormatStyle(out, style, &copy);
    FUZZ_CHECK(strlen(out) < 60);

    // Fields as a host may pass them, taken unchecked or corrected first.
    VXDateDayNumber(&raw);
    VXDateWeekday(&raw);
    VXDateDaysInMonth(raw.month, raw.year);
    VXDate second = raw;
    VXDateValidate(&second, 80);
    FUZZ_CHECK(second.month >= 1 && second.month <= 12);
    FUZZ_CHECK(second.day >= 1 && second.day <= VXDateDaysInMonth(second.month, second.year));
    VXDateDiff(&copy, &raw);
    VXDateAdd(&copy, days, months, years);
    VXDateFormat(out, sizeof out, format.c_str(), &copy);
    return 0;
}
