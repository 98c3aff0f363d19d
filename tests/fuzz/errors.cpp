// Error texts: any code in any language, through the kernel's tables and a
// message provider, formatted with any detail into any buffer, raised and
// logged, read back from the chain; the text lists joined and cut.
// Input: code (four bytes, low first), language (two bytes), flags byte,
// buffer size byte, text-list index byte, then detail NUL provider text.
#include "fuzz.h"

using vxfuzz::Pieces;

static std::string provider_text;

// Answers for one range of codes that another library would own.
static const char *provider(int32_t code) {
    return code <= -5000 && code > -6000 ? provider_text.c_str() : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Pieces in(data, size);
    const uint32_t low = in.word();
    const int32_t code = static_cast<int32_t>(low | uint32_t(in.word()) << 16);
    const uint16_t language = in.word();
    const unsigned flags = in.byte();
    const uint16_t buffer_size = in.byte();
    const uint16_t index = in.byte();
    const std::string detail = in.next();
    provider_text = in.next();

    vxfuzz::Kernel kernel(FUZZ_SETTINGS "LogErrors=1\nLogFile=Z:\\errors.log\nLanguage=" +
                          std::to_string(language) + "\n");
    VXMsgProvider node{};
    VXMsgProviderSet(&VXMsgProviders, &node, provider);

    for (int32_t c : {code, code & 0xFFFF, -(code & 0x7F) - 1000, -5000 - (code & 0x3FF)}) {
        FUZZ_CHECK(strlen(VXErrorText(c)) < sizeof(VXThreadState::message));
        FUZZ_CHECK(strlen(VXErrorTextLang(c, language)) < sizeof(VXThreadState::message));
        char out[300];
        VXErrorFormat(out, buffer_size, c, flags & 1, detail.c_str(), language);
        if (buffer_size) FUZZ_CHECK(strlen(out) < buffer_size);
        VXErrorRaiseEx(c, detail.c_str(), flags & VXERR_ORIGIN, language);
    }
    for (uint16_t n = 0; n < 6; ++n) VXErrorChainText(flags >> 1 & 1, n);

    char out[300];
    const VXTextList *list =
        static_cast<const VXTextList *>(VXLanguageSelect(VXTextLists, language));
    VXTextListEntry(list, index, out, buffer_size);
    if (buffer_size) FUZZ_CHECK(strlen(out) < buffer_size);
    VXTextListJoin(list, index, out, buffer_size);
    if (buffer_size) FUZZ_CHECK(strlen(out) < buffer_size);

    VXMsgProviderSet(&VXMsgProviders, &node, nullptr);
    return 0;
}
