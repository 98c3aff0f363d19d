/*
 * Pairs character sets with their tables to and from ANSI, and puts a requested code page into a
 * set's low 16 bits where the result is known.
 */
#include "charset/code_pages.h"

const VXCodePage vx_code_pages[4] = {
    {VXCHARSET_DOS, vx_dos850_to_ansi, vx_ansi_to_dos850},
    {VXCHARSET_EBCDIC, vx_ebcdic37_to_ansi, vx_ansi_to_ebcdic37},
    {VXCHARSET_ANSI, nullptr, nullptr},
    {VX_CODE_PAGE_END, nullptr, nullptr},
};

uint32_t vx_code_page_select(uint32_t charset, uint32_t code_page) {
    code_page &= 0xFFFF;
    if (code_page == 0) return charset;
    const uint32_t numbered = (charset & ~0xFFFFu) | code_page;
    return vx_code_page_find(numbered) ? numbered : charset;
}
