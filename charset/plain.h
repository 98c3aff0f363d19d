// The loops of VXPlainText for runs of bytes that are spelled with one letter.
#pragma once

#include <stddef.h>

// Writes case_table[VXPlainTable[src[i]]] (without case_table when it is
// null) to dst[i] for the bytes from the start of src whose mark is not 0,
// up to n of them; returns how many.  dst and src do not overlap.
#if defined(__x86_64__) || defined(__i386__)
size_t vx_plain_run_vbmi(unsigned char *dst, const unsigned char *src, size_t n,
                         const unsigned char marks[256], const unsigned char *case_table);
#endif
