#include "archive/crypto/secret_memory.h"

#include <openssl/crypto.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

size_t page_size() {
#ifdef _WIN32
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwPageSize;
#else
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
#endif
}

// Locking and the dump exclusion work on whole pages.
size_t page_rounded(size_t length) {
    const size_t size = page_size();
    return (length + size - 1) / size * size;
}

} // namespace

int disable_core_dumps() {
#ifdef _WIN32
    return 0;
#else
    int result = 0;
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0)
        result = -1;
#ifdef __linux__
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        result = -1;
#endif
    return result;
#endif
}

unsigned char* allocate_secret(size_t length) {
    const size_t rounded = page_rounded(length == 0 ? 1 : length);
#ifdef _WIN32
    void* memory = VirtualAlloc(nullptr, rounded, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (memory == nullptr)
        return nullptr;
    // Best effort, as below: the process's minimum working set bounds what may be locked.
    VirtualLock(memory, rounded);
    return static_cast<unsigned char*>(memory);
#else
    void* memory = nullptr;
    if (posix_memalign(&memory, page_size(), rounded) != 0)
        return nullptr;
    // Both are best effort: a small locked-memory limit refuses the lock, and the secret is then
    // still wiped when freed.
    mlock(memory, rounded);
#ifdef MADV_DONTDUMP
    madvise(memory, rounded, MADV_DONTDUMP);
#endif
    return static_cast<unsigned char*>(memory);
#endif
}

void free_secret(unsigned char* bytes, size_t length) {
    if (bytes == nullptr)
        return;
    const size_t rounded = page_rounded(length == 0 ? 1 : length);
    OPENSSL_cleanse(bytes, rounded);
#ifdef _WIN32
    VirtualUnlock(bytes, rounded);
    VirtualFree(bytes, 0, MEM_RELEASE);
#else
    munlock(bytes, rounded);
    std::free(bytes);
#endif
}
