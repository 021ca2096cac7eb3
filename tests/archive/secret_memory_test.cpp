// Core dumps off and the password's memory locked: on Linux checked in a child process, since
// turning dumps off cannot be undone.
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
#endif

} // namespace
