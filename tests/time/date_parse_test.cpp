/*
 * Checks which numbers VXDateParse takes from a text and where it stops, without holding them to
 * the calendar: 31/02/99 comes back as 31, 2 and 99.
 */
#include <gtest/gtest.h>

#include "vxrt.h"

namespace {

TEST(DateParse, ReadsDayMonthAndYearUnchecked) {
    const struct {
        const char *text;
        uint16_t day, month, year;
        int rest;  // offset of the result, -1 for null
    } cases[] = {
        {"25/12/2025", 25, 12, 2025, 10},
        {"25 12 2025", 25, 12, 2025, 10},
        {"25, 12 ,2025 end", 25, 12, 2025, 13},
        {"1:2:3", 1, 2, 3, 5},
        {"31/02/99", 31, 2, 99, 8},
        {"  7/8", 7, 8, 0, 5},
        {"5", 5, 0, 0, 1},
        {"abc", 0, 0, 0, -1},
        {"0/12/2025", 0, 0, 0, -1},
        {"/12/2025", 0, 0, 0, -1},
        {"", 0, 0, 0, -1},
    };
    for (const auto &c : cases) {
        // Filled with 77 so that a field left unwritten shows; a missing or zero day must still
        // clear all three.
        VXDate date = {77, 77, 77};
        const char *rest = VXDateParse(&date, c.text);
        EXPECT_EQ(c.rest, rest ? rest - c.text : -1) << c.text;
        EXPECT_EQ(c.day, date.day) << c.text;
        EXPECT_EQ(c.month, date.month) << c.text;
        EXPECT_EQ(c.year, date.year) << c.text;
    }
}

}  // namespace
