// VXCharsetSetup: start-up's choice of the OEM character set.
#include "charset/charset.h"
#include "charset/code_pages.h"
#include "lifecycle/kernel.h"

std::atomic<uint32_t> vx_oem_charset{VXCHARSET_ANSI};

void VXCharsetSetup(void) {
    uint32_t charset = VXCHARSET_ANSI;
    char text[32];
    if (VXConfigGetString(vx_start.section, "OemCharacterSet", "", text, sizeof text))
        charset = VXCharsetParse(text);
    uint32_t code_page = static_cast<uint32_t>(VXConfigGetInt(vx_start.section, "OemCodePage", 0));
    if (code_page != 0) {
        uint32_t numbered = (charset & ~0xFFFFu) | (code_page & 0xFFFF);
        if (vx_code_page_find(numbered)) charset = numbered;
    }
    vx_oem_charset = charset;
}
