// What the scope of plat_fs_memo_begin has seen: the current directory and
// the attributes of directories, for the calling thread of the scope only.
#pragma once

#include <stddef.h>
#include <stdint.h>

// true when the scope knows the current directory: out (size bytes) is what
// current_dir found the first time it succeeded.
bool memo_cwd(char *out, size_t size);
void memo_cwd_keep(const char *cwd);

// true when the scope has seen `path` as a directory with these attributes.
bool memo_dir(const char *path, uint32_t *attributes);
void memo_dir_keep(const char *path, uint32_t attributes);

// A directory was made or removed: what was seen of directories is gone.
void memo_dirs_forget(void);
