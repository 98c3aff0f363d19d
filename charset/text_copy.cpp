// The scalar text copy: the length first, then the bytes.
#include "charset/text_copy.h"

#include <string.h>

size_t vx_text_copy_scalar(unsigned char *dst, const unsigned char *src, size_t room) {
    const size_t n = strnlen(reinterpret_cast<const char *>(src), room);
    memmove(dst, src, n);
    dst[n] = 0;
    return n;
}
