// Message catalogue internals used by start-up.
#pragma once

#include <stdint.h>

#include "core/lock.h"

// Guards the message provider lists; process-wide, created at process attach.
// Taken after the start-up lock.
extern VXLock vx_provider_lock;

// Empties the message provider lists (state reset).
void vx_messages_reset(void);
// Makes the text list of `language` current (VXLanguageSelect rules).
void vx_text_list_select(uint16_t language);
