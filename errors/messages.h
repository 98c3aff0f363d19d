// Message catalogue internals used by start-up.
#pragma once

#include <stdint.h>

// Empties the message provider lists (state reset).
void vx_messages_reset(void);
// Makes the text list of `language` current (VXLanguageSelect rules).
void vx_text_list_select(uint16_t language);
