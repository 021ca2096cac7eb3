#include "archive/crypto/secret_memory.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

#ifndef _WIN32
// Locking and the dump exclusion work on whole pages.
size_t page_rounded(size_t length) {
    const long page = sysconf(_SC_PAGESIZE);
    const size_t size = page > 0 ? static_cast<size_t>(page) : 4096;
    return (length + size - 1) / size * size;
}
#endif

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
#ifdef _WIN32
    return new (std::nothrow) unsigned char[length];
#else
    const size_t rounded = page_rounded(length == 0 ? 1 : length);
    void* memory = nullptr;
    if (posix_memalign(&memory, static_cast<size_t>(sysconf(_SC_PAGESIZE)), rounded) != 0)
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
#ifdef _WIN32
    OPENSSL_cleanse(bytes, length);
    delete[] bytes;
#else
    const size_t rounded = page_rounded(length == 0 ? 1 : length);
    OPENSSL_cleanse(bytes, rounded);
    munlock(bytes, rounded);
    std::free(bytes);
#endif
}
