// Core dumps off and the password's memory locked: on Linux checked in a child process, since
// turning dumps off cannot be undone. The memory is wiped before it goes back to the allocator:
// there this binary links `free` through a wrapper (the linker's --wrap) that looks at it just
// before. On Windows the pages go back to the system through an import that no wrapper reaches;
// the wipe before it is the same code.
#include "archive/crypto/secret_memory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

#ifdef _WIN32
// Windows writes no core files; only the locking has a form there. Wine unlocks whatever it is
// asked to, so there this shows only that the secret is page-aligned and usable.
TEST(SecretMemory, SecretsAreLockedWhileHeld) {
    unsigned char* secret = allocate_secret(64);
    ASSERT_NE(nullptr, secret);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(secret) % 4096);
    std::memset(secret, 0xA5, 64);
    // Unlocking succeeds only where the page was locked; it is locked again for free_secret.
    EXPECT_NE(0, VirtualUnlock(secret, 64)) << GetLastError();
    VirtualLock(secret, 64);
    free_secret(secret, 64);
}
#else
// The block that the wrapper watches, and what it saw when the block was freed.
const unsigned char* g_watched = nullptr;
size_t g_watchedLength = 0;
bool g_watchedFreed = false;
bool g_wipedWhenFreed = false;

} // namespace

extern "C" {

void __real_free(void* memory);

void __wrap_free(void* memory) {
    if (memory != nullptr && memory == g_watched) {
        g_watchedFreed = true;
        g_wipedWhenFreed = std::all_of(g_watched, g_watched + g_watchedLength,
                                       [](unsigned char byte) { return byte == 0; });
        g_watched = nullptr;
    }
    __real_free(memory);
}

} // extern "C"

namespace {

// Runs `check` in a child process; true when it returned true there.
bool InChild(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The value of a line of a /proc/self file that starts with `label`.
std::string ProcLine(const char* file, const std::string& label) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, label.size(), label) == 0)
            return line.substr(label.size());
    }
    return "";
}

TEST(SecretMemory, CoreDumpsAreTurnedOffForTheProcess) {
    EXPECT_TRUE(InChild([] {
        if (disable_core_dumps() != 0)
            return false;
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        // The kernel's own table agrees: "Max core file size  0  0  bytes".
        const std::string limits = ProcLine("/proc/self/limits", "Max core file size");
        return core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0 &&
               limits.find(" 0 ") != std::string::npos;
    }));
}

TEST(SecretMemory, SecretsAreLockedWhileHeld) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer turns mlock into a no-op";
#endif
    rlimit memlock{};
    getrlimit(RLIMIT_MEMLOCK, &memlock);
    if (memlock.rlim_cur < 2 * 4096)
        GTEST_SKIP() << "locked memory is not allowed here";
    EXPECT_TRUE(InChild([] {
        unsigned char* secret = allocate_secret(64);
        if (secret == nullptr || reinterpret_cast<uintptr_t>(secret) % 4096 != 0)
            return false;
        std::memset(secret, 0xA5, 64);
        // "VmLck:  4 kB": the page holding the secret is locked.
        const bool locked =
            ProcLine("/proc/self/status", "VmLck:").find(" 0 kB") == std::string::npos;
        free_secret(secret, 64);
        return locked && ProcLine("/proc/self/status", "VmLck:").find(" 0 kB") != std::string::npos;
    }));
}

// The allocator may hand a freed block to anyone: not one byte of the secret may be left in it.
TEST(SecretMemory, SecretsAreWipedBeforeTheirMemoryIsReleased) {
    for (const size_t length : {size_t{1}, size_t{64}, size_t{4096}, size_t{65537}}) {
        SCOPED_TRACE(length);
        unsigned char* secret = allocate_secret(length);
        ASSERT_NE(secret, nullptr);
        std::memset(secret, 0xA5, length);
        g_watched = secret;
        g_watchedLength = length;
        g_watchedFreed = false;
        free_secret(secret, length);
        EXPECT_TRUE(g_watchedFreed);
        EXPECT_TRUE(g_wipedWhenFreed);
    }
}

#endif

} // namespace
