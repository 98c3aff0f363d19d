// Message lookup, language selection, message providers and text lists.
#include "errors/messages.h"

#include <stdio.h>
#include <string.h>

#include "core/kernel.h"
#include "core/lock.h"
#include "errors/errors.h"

VXLock vx_provider_lock;

VXMsgProvider *VXMsgProviders = nullptr;

// Chosen by start-up; kept until the next start-up chooses again.
static const VXTextList *current_text_list = nullptr;

const void *VXLanguageSelect(const VXLanguageEntry *table, uint16_t language) {
    if (!table) return nullptr;
    const uint16_t wanted[] = {language, vx_start.language, 44};
    for (uint16_t number : wanted) {
        if (number == 0) continue;
        for (const VXLanguageEntry *e = table; e->language; e++)
            if (e->language == number) return e->entry;
    }
    return table->entry;
}

const char *VXErrorTextLang(int32_t code, uint16_t language) {
    VXLockGuard startup(vx_startup_lock);
    VXThreadState *state = vx_thread_state();

    // The tables take 16-bit codes; a wider code belongs to another library
    // even when its low 16 bits fall into the kernel's range.
    const char *text = nullptr;
    if (code == (int16_t)code) {
        VXMsgTable table = (VXMsgTable)VXLanguageSelect(VXMsgTables, language);
        if (table) text = table((int16_t)code);
    }
    if (!text) {
        VXLockGuard providers(vx_provider_lock);
        for (VXMsgProvider *p = VXMsgProviders; p && !text; p = p->next)
            if (p->function) text = p->function(code);
    }

    if (!text)
        snprintf(state->message, sizeof state->message, "Error %d", (int)code);
    else if (text != state->message)  // a provider may answer with a kernel lookup
        vx_copy(state->message, text);
    return state->message;
}

const char *VXErrorText(int32_t code) { return VXErrorTextLang(code, 0); }

char *vx_error_text_copy(char *out, size_t size, int32_t code, uint16_t language) {
    VXLockGuard startup(vx_startup_lock);
    return vx_copy(out, VXErrorTextLang(code, language), size);
}

void VXMsgProviderSet(VXMsgProvider **list, VXMsgProvider *node, VXMsgProviderFunc function) {
    if (!list || !node) return;
    VXLockGuard providers(vx_provider_lock);
    VXMsgProvider **link = list;
    while (*link && *link != node) link = &(*link)->next;
    if (function) {
        if (*link) return;  // already listed: keep it as it is
        node->function = function;
        node->next = *list;
        *list = node;
    } else if (*link) {
        *link = node->next;
    }
}

void vx_messages_reset(void) {
    VXLockGuard providers(vx_provider_lock);
    VXMsgProviders = nullptr;
}

static const char *text_entry(const VXTextList *list, size_t index) {
    const char *text = list && index < VXTEXT_COUNT ? list->text[index] : nullptr;
    return text ? text : "";
}

char *VXTextListEntry(const VXTextList *list, uint16_t index, char *buffer, uint16_t size) {
    if (!buffer || size == 0) return buffer;
    const char *text = text_entry(list, index);
    size_t length = strlen(text);
    vx_copy(buffer, text, size);
    size_t kept = strlen(buffer);
    // A cut text that spans entries still shows where it ends.
    if (kept < length && kept > 0 && text[length - 1] == '~') buffer[kept - 1] = '~';
    return buffer;
}

char *VXTextListJoin(const VXTextList *list, uint16_t first, char *buffer, uint16_t size) {
    if (!buffer || size == 0) return buffer;
    size_t used = 0;
    buffer[0] = 0;
    for (size_t index = first; index < VXTEXT_COUNT; index++) {
        VXTextListEntry(list, (uint16_t)index, buffer + used, (uint16_t)(size - used));
        size_t added = strlen(buffer + used);
        if (added == 0) break;
        used += added;
        if (buffer[used - 1] == '~') {
            // The last entry of the text, or a cut one: its tilde stays only
            // when it had to be cut.
            if (strlen(text_entry(list, index)) == added) buffer[--used] = 0;
            break;
        }
    }
    return buffer;
}

const VXTextList *VXCurrentTextList(void) { return current_text_list; }

void vx_text_list_select(uint16_t language) {
    current_text_list = (const VXTextList *)VXLanguageSelect(VXTextLists, language);
}
