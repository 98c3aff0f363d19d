// Message catalogue internals used by start-up and the kernel's writers.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/lock.h"
#include "vxrt.h"

// Guards the message provider lists; process-wide, created at process attach.
// Taken after the start-up lock.
extern VXLock vx_provider_lock;

// Room for one message text, as a lookup gives it.
constexpr size_t VX_MESSAGE_SIZE = sizeof VXThreadState::message;

// Copies the text of `code` in `language` (VXErrorTextLang) into out, at
// most size - 1 characters.  A lookup answers in the message buffer that all
// threads of an error state share, so the copy is made under the start-up
// lock, which every lookup takes.
char *vx_error_text_copy(char *out, size_t size, int32_t code, uint16_t language);

// Empties the message provider lists (state reset).
void vx_messages_reset(void);
// Makes the text list of `language` current (VXLanguageSelect rules).
void vx_text_list_select(uint16_t language);
