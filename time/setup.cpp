// Start-up's part of the time services: the three date formats and the
// high-resolution timing switch, read from the settings section.
#include "config/settings.h"
#include "core/kernel.h"
#include "platform/clock.h"
#include "time/clock.h"
#include "time/date.h"

// The setting, else the user's regional setting, else the built-in format.
static void read_format(int which, VXSettingId setting, const char *intl_key) {
    char *format = vx_date_formats[which];
    vx_setting_text(setting, format, vx_date_format_size);
    if (!format[0]) plat_intl_string(intl_key, format, vx_date_format_size);
    if (!format[0]) vx_copy(format, vx_default_date_formats[which], vx_date_format_size);
}

void VXTimeSetup(void) {
    read_format(VX_SHORT_DATE, VX_SET_SHORT_DATE, "sShortDate");
    read_format(VX_LONG_DATE, VX_SET_LONG_DATE, "sLongDate");
    // The build date has no regional fallback: a key left empty stays empty.
    vx_setting_text(VX_SET_BUILD_DATE, vx_default_date_formats[VX_BUILD_DATE],
                    vx_date_formats[VX_BUILD_DATE], vx_date_format_size);
    vx_time_calibrate(vx_setting_number(VX_SET_HIGH_RES_TIMING));
}
