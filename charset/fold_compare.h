// The comparison loops of VXFoldCompare, chosen at each call.
#pragma once

#include <stddef.h>
#include <stdint.h>

int32_t vx_fold_compare_scalar(const unsigned char *a, const unsigned char *b, size_t n);
#if defined(__x86_64__) || defined(__i386__)
// 64 bytes of each text at a time.  It reads past a NUL, but never into the
// next page of memory, so it touches no page the scalar loop would not.
int32_t vx_fold_compare_vbmi(const unsigned char *a, const unsigned char *b, size_t n);
#endif
