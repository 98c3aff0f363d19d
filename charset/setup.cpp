// VXCharsetSetup: start-up's choice of the OEM character set.
#include "charset/charset.h"
#include "charset/code_pages.h"
#include "config/settings.h"
#include "core/kernel.h"

// Keeps one shared OEM charset, which is ANSI until setup stores the configured choice and again
// after a reset.
std::atomic<uint32_t> vx_oem_charset{VXCHARSET_ANSI};

void vx_charset_reset(void) { vx_oem_charset = VXCHARSET_ANSI; }

void VXCharsetSetup(void) {
    uint32_t charset = VXCHARSET_ANSI;
    char text[32];
    if (vx_setting_text(VX_SET_OEM_CHARACTER_SET, text, sizeof text))
        charset = VXCharsetParse(text);
    // A parsed text has been through this selection once already, inside VXCharsetParse with its
    // own number.
    vx_oem_charset = vx_code_page_select(
        charset, static_cast<uint32_t>(vx_setting_number(VX_SET_OEM_CODE_PAGE)));
}

uint32_t VXCharsetOem(void) { return vx_oem_charset; }
