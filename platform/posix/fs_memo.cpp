// The scope of plat_fs_memo_begin: start-up checks the same directories, and
// resolves names against the same current directory, several times; within
// the scope the system is asked once.  Only the thread that began the scope
// uses it, so no other thread sees a directory that a chdir of its own has
// changed.
#include "platform/posix/fs_memo.h"

#include <string.h>

#include <atomic>

#include "platform/fs.h"
#include "platform/platform.h"

namespace {

constexpr size_t kPathMax = 260;
constexpr int kDirs = 8;

struct Memo {
    bool cwd_known;
    char cwd[4096];
    int dirs;
    char dir[kDirs][kPathMax];
    uint32_t attributes[kDirs];
};

std::atomic<uint32_t> owner{0};
Memo memo;

bool in_scope() { return owner.load(std::memory_order_relaxed) == plat_thread_id(); }

}  // namespace

void plat_fs_memo_begin(void) {
    memo.cwd_known = false;
    memo.dirs = 0;
    owner.store(plat_thread_id(), std::memory_order_relaxed);
}

void plat_fs_memo_end(void) { owner.store(0, std::memory_order_relaxed); }

bool memo_cwd(char *out, size_t size) {
    if (!in_scope() || !memo.cwd_known || strlen(memo.cwd) >= size) return false;
    strcpy(out, memo.cwd);
    return true;
}

void memo_cwd_keep(const char *cwd) {
    if (!in_scope() || strlen(cwd) >= sizeof memo.cwd) return;
    strcpy(memo.cwd, cwd);
    memo.cwd_known = true;
}

bool memo_dir(const char *path, uint32_t *attributes) {
    if (!in_scope()) return false;
    for (int i = 0; i < memo.dirs; ++i) {
        if (strcmp(memo.dir[i], path) == 0) {
            *attributes = memo.attributes[i];
            return true;
        }
    }
    return false;
}

void memo_dir_keep(const char *path, uint32_t attributes) {
    if (!in_scope() || memo.dirs == kDirs || strlen(path) >= kPathMax) return;
    strcpy(memo.dir[memo.dirs], path);
    memo.attributes[memo.dirs++] = attributes;
}

void memo_dirs_forget(void) {
    if (in_scope()) memo.dirs = 0;
}
