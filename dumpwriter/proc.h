// What the dump writer reads of the process it dumps, its own or another:
// /proc files, the memory map line by line, memory that may not be mapped.
// A process id of 0 is the writer's own process.  Async-signal-safe: system
// calls and buffers on the stack only.
#pragma once

#include <stddef.h>
#include <stdint.h>

// "/proc/self/LEAF" or "/proc/PID/LEAF" into path (64 bytes and the leaf).
void proc_file(char *path, uint32_t pid, const char *leaf);
// "/proc/PID/task/ID/LEAF" into path (96 bytes and the leaf).
void proc_thread_file(char *path, uint32_t pid, uint32_t id, const char *leaf);

// Reads at most size - 1 bytes of a file into buf, NUL-terminated; the
// length read, or -1 when the file does not open.
long proc_read_text(const char *path, char *buf, size_t size);

// One line of /proc/PID/maps.
struct MapLine {
    uint64_t start, end, offset, inode;
    char perms[5];
    char path[512];  // empty for anonymous memory
};

// Reads /proc/PID/maps front to back.
struct MapsReader {
    int fd;
    size_t length, at;
    char buf[4096];
};
bool maps_open(MapsReader *reader, uint32_t pid);
bool maps_next(MapsReader *reader, MapLine *line);
void maps_close(MapsReader *reader);

// The first readable mapping that ends above address: the one that holds
// it, or the next one up; false when there is none.
bool maps_find(uint32_t pid, uint64_t address, MapLine *line);

// Copies memory of the process that may not be mapped; false when any of it
// is not readable.
bool memory_read(uint32_t pid, void *to, uint64_t from, size_t size);

// The unsigned number at *text in the given base (16 accepts "0x"); moves
// *text past it and the blanks after it.
uint64_t parse_number(const char **text, int base);
