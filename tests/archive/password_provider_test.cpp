// Where the archive password comes from and what is refused, with the environment pointed at a
// temporary directory for each case.
#include "archive/crypto/password_provider.h"
#include "tests/support/environment.h"
#include "tests/support/temp_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

#ifdef _WIN32
// The variables the provider reads on this platform; SetUp saves and clears each, TearDown
// restores them in this order.
const char* const VARIABLES[] = {"SEQUESTOR_PASSWORD_FILE", "APPDATA"};
#else
const char* const VARIABLES[] = {"SEQUESTOR_PASSWORD_FILE", "XDG_CONFIG_HOME", "HOME"};
#endif

class PasswordProviderTest : public ::testing::Test {
protected:
    // Saves each variable, nullopt when unset, then unsets it, so nothing in the host's
    // environment picks a file; an empty directory path fails the test here.
    void SetUp() override {
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            UnsetEnvironment(name);
        }
        m_dir = MakeTempDirectory("password_provider");
        ASSERT_FALSE(m_dir.empty());
    }

    // Releases the provider's password first, then puts each variable back by the index it was
    // saved under: its old value, or unset again.
    void TearDown() override {
        release_archive_password();
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                SetEnvironment(VARIABLES[i], *m_saved[i]);
            else
                UnsetEnvironment(VARIABLES[i]);
        }
        // Owner rights are added back so remove_all can enter and clear the directory whatever
        // permissions a test left on it.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    // Creates any missing parent directories and replaces the file's contents; write errors are
    // not checked, so a failed write shows up later as a wrong password.
    static void write_file(const fs::path& path, const Bytes& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // Per-test scratch directory, removed in TearDown.
    fs::path m_dir;
    // Saved values, one per entry of VARIABLES and in the same order.
    std::vector<std::optional<std::string>> m_saved;
};

// 64 bytes of i*37+11 modulo 256 (byte 1 is 48, byte 2 is 85), with NUL at 0 and at 40, so a
// reader that stops at a NUL or treats the password as text returns the wrong bytes.
Bytes deployed_password() {
    Bytes password(64);
    for (size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<unsigned char>(i * 37 + 11);
    password[0] = 0;
    password[40] = 0;
    return password;
}

// Bytes that differ by position, so a byte moved to the wrong place shows.
Bytes patterned(size_t length) {
    // i*131 alone repeats every 256 bytes; the i/251 term shifts each later stretch, so byte 256
    // is 1 where byte 0 is 0, and even a copy off by 256 bytes differs.
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(i * 131 + i / 251);
    return bytes;
}

// The directory that holds orvane-sequestor/archive-password when no file is named.
void set_configuration_directory(const fs::path& dir) {
#ifdef _WIN32
    // The provider then looks for the key file under this base, at the subpath the table below
    // uses.
    SetEnvironment("APPDATA", dir);
#else
    SetEnvironment("XDG_CONFIG_HOME", dir);
#endif
}

// Each case arranges files and variables in its own directory; one request for key 1 must then
// give the expected bytes with problem none, or be refused with the named problem and the outputs
// untouched.
TEST_F(PasswordProviderTest, FindsTheKeyFileAndReadsItWhole) {
    const Bytes password = deployed_password();
    const std::string subpath = "orvane-sequestor/archive-password";
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> arrange;
        std::optional<Bytes> expected; // nullopt: refused, for this reason
        // Successful cases keep none, so a problem reported alongside a password fails them.
        ArchivePasswordProblem problem = ArchivePasswordProblem::none;
    };
    const Case cases[] = {
        {"explicit file wins over the configuration directory",
         [&](const fs::path& dir) {
             // The configuration directory holds other bytes, so getting the key file's bytes
             // shows the explicit file was chosen.
             write_file(dir / "key", password);
             write_file(dir / "config" / subpath, Bytes{1, 2});
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
             set_configuration_directory(dir / "config");
         },
         password},
        {"empty explicit variable counts as unset",
         [&](const fs::path& dir) {
             write_file(dir / "config" / subpath, password);
             // An empty value falls through to the configuration directory, as if the variable
             // were unset.
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", "");
             set_configuration_directory(dir / "config");
         },
         password},
#ifdef _WIN32
        {"no APPDATA", [](const fs::path&) {}, std::nullopt, ArchivePasswordProblem::no_location},
        {"explicit file with characters beyond the ANSI code page",
         [&](const fs::path& dir) {
             // A name whose UTF-8 bytes u8path turns into the native form, written first and then
             // named by the variable.
             const fs::path key = dir / fs::u8path("cl\xc3\xa9-\xe5\xaf\x86\xe9\x92\xa5");
             write_file(key, password);
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", key);
         },
         password},
#else
        {"XDG_CONFIG_HOME",
         [&](const fs::path& dir) {
             write_file(dir / "config" / subpath, password);
             // The HOME fallback holds other bytes, so the XDG file must be the one read.
             write_file(dir / "home/.config" / subpath, Bytes{1, 2});
             SetEnvironment("XDG_CONFIG_HOME", dir / "config");
             SetEnvironment("HOME", dir / "home");
         },
         password},
        {"empty XDG_CONFIG_HOME falls back to ~/.config",
         [&](const fs::path& dir) {
             write_file(dir / "home/.config" / subpath, password);
             SetEnvironment("XDG_CONFIG_HOME", "");
             SetEnvironment("HOME", dir / "home");
         },
         password},
        {"relative XDG_CONFIG_HOME is ignored",
         [&](const fs::path& dir) {
             write_file(dir / "home/.config" / subpath, password);
             // Only an absolute XDG_CONFIG_HOME counts; this relative one leaves the file under
             // HOME/.config to be read.
             SetEnvironment("XDG_CONFIG_HOME", "relative/config");
             SetEnvironment("HOME", dir / "home");
         },
         password},
        {"no XDG_CONFIG_HOME and no HOME", [](const fs::path&) {}, std::nullopt,
         ArchivePasswordProblem::no_location},
#endif
        {"missing file",
         [](const fs::path& dir) { SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "absent"); },
         std::nullopt, ArchivePasswordProblem::missing},
        {"missing directory on the way",
         [&](const fs::path& dir) {
             write_file(dir / "file", password);
             // A path that runs through a regular file, not a directory, is reported as missing,
             // like an absent file.
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "file/key");
         },
         std::nullopt, ArchivePasswordProblem::missing},
        {"directory",
         [](const fs::path& dir) {
             // A directory stands where the file is expected under the configuration base.
             fs::create_directories(dir / "config" / "orvane-sequestor/archive-password");
             set_configuration_directory(dir / "config");
         },
         std::nullopt, ArchivePasswordProblem::directory},
#ifdef _WIN32
        {"device", [](const fs::path&) { SetEnvironment("SEQUESTOR_PASSWORD_FILE", "NUL"); },
         std::nullopt, ArchivePasswordProblem::not_regular_file},
#else
        // Opening a FIFO for reading would wait for a writer for ever.
        {"FIFO",
         [](const fs::path& dir) {
             // Created with owner read and write, so only the file's type can be the reason for
             // the refusal.
             ASSERT_EQ(0, mkfifo((dir / "key").c_str(), 0600));
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         std::nullopt, ArchivePasswordProblem::not_regular_file},
        {"device", [](const fs::path&) { SetEnvironment("SEQUESTOR_PASSWORD_FILE", "/dev/zero"); },
         std::nullopt, ArchivePasswordProblem::not_regular_file},
#endif
        {"empty file",
         [](const fs::path& dir) {
             // An empty file is refused, while the one-byte case below, a single NUL, is accepted:
             // emptiness goes by length, not by content.
             write_file(dir / "key", {});
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         std::nullopt, ArchivePasswordProblem::empty},
        {"one byte",
         [](const fs::path& dir) {
             write_file(dir / "key", Bytes{0});
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         Bytes{0}},
        // Around the first read's single page, after which the bytes move to a larger buffer.
        {"one page",
         [](const fs::path& dir) {
             write_file(dir / "key", patterned(4096));
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         patterned(4096)},
        {"one byte over a page",
         [](const fs::path& dir) {
             write_file(dir / "key", patterned(4097));
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         patterned(4097)},
        {"exactly 64 KiB",
         [](const fs::path& dir) {
             // 65536 bytes is still accepted and 65537 is too_large, so the limit is inclusive.
             write_file(dir / "key", Bytes(65536, 0x5A));
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         Bytes(65536, 0x5A)},
        {"one byte over 64 KiB",
         [](const fs::path& dir) {
             write_file(dir / "key", Bytes(65537, 0x5A));
             SetEnvironment("SEQUESTOR_PASSWORD_FILE", dir / "key");
         },
         std::nullopt, ArchivePasswordProblem::too_large},
    };
    // Every variable is unset again before each case, since the last case's arrange left its own
    // set; each case gets a subdirectory named by its index in the array, so files from earlier
    // cases cannot answer later ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : VARIABLES)
            UnsetEnvironment(name);
        const fs::path dir = m_dir / std::to_string(&c - cases);
        fs::create_directories(dir);
        c.arrange(dir);
        // Sentinels: a refusal must leave bytes null and length at -7.
        const unsigned char* bytes = nullptr;
        int length = -7;
        const int result = get_archive_password(1, bytes, length);
        // The problem is checked on successes too, where it must be none.
        EXPECT_EQ(c.problem, archive_password_problem());
        if (!c.expected) {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(nullptr, bytes);
            EXPECT_EQ(-7, length);
            continue;
        }
        ASSERT_EQ(0, result);
        // Non-null even when empty: a null password means "no decryption" to the reader.
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(*c.expected, Bytes(bytes, bytes + length));
    }
}

#ifndef _WIN32
// The superuser reads any file, so the request is made by an ordinary user: in a child process
// that drops to one when the test runs as the superuser.
TEST_F(PasswordProviderTest, UnreadableFileIsRefusedAsPermissionDenied) {
    // The key file gets no permissions; the directory keeps others_exec so the dropped user can
    // still reach the file by path and meet the refusal on the file itself.
    const fs::path key = m_dir / "key";
    write_file(key, deployed_password());
    fs::permissions(key, fs::perms::none);
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::others_exec);
    SetEnvironment("SEQUESTOR_PASSWORD_FILE", key);
    // Forked so the change of user stays in the child; the parent learns the outcome only from the
    // exit code.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed before the user, since after setuid to an ordinary user the process
        // can no longer change its group; exit 2 if either call fails.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const unsigned char* bytes = nullptr;
        int length = -7;
        const bool refused =
            get_archive_password(1, bytes, length) == -1 && length == -7 &&
            archive_password_problem() == ArchivePasswordProblem::permission_denied;
        // _exit leaves at once, so the child runs no exit handlers of the copied test process.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    // Waits for this child only; a normal exit with status 0 means refused as asked, and the
    // message below maps the other codes.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "2: cannot drop privileges, 1: not refused as asked";
}
#endif

TEST_F(PasswordProviderTest, KeysOtherThanOneLeaveOutputsAndHeldBytesAlone) {
    const Bytes password = deployed_password();
    write_file(m_dir / "key", password);
    SetEnvironment("SEQUESTOR_PASSWORD_FILE", m_dir / "key");
    const unsigned char* held = nullptr;
    int held_length = 0;
    // A key-1 password is taken first, so the loop can show that refused requests neither free nor
    // change those bytes.
    ASSERT_EQ(0, get_archive_password(1, held, held_length));

    // Zero, the next key up, a negative and a large key are all refused with -1.
    for (int key : {0, 2, -1, 64}) {
        // A string literal as a sentinel pointer, compared by address afterwards.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>("sentinel");
        const unsigned char* before = bytes;
        int length = -7;
        EXPECT_EQ(-1, get_archive_password(key, bytes, length)) << key;
        EXPECT_EQ(before, bytes) << key;
        EXPECT_EQ(-7, length) << key;
    }
    // The bytes handed out for key 1 are still valid.
    EXPECT_EQ(password, Bytes(held, held + held_length));
}

// Without a hold each request rereads the file, so a rewritten file gives new bytes; the second
// call replaces the first call's pointer and only the latest is read.
TEST_F(PasswordProviderTest, RereadsTheFileOnEveryRequest) {
    const fs::path key = m_dir / "key";
    SetEnvironment("SEQUESTOR_PASSWORD_FILE", key);
    const unsigned char* bytes = nullptr;
    int length = 0;
    write_file(key, Bytes{1, 2, 3});
    ASSERT_EQ(0, get_archive_password(1, bytes, length));
    EXPECT_EQ((Bytes{1, 2, 3}), Bytes(bytes, bytes + length));
    write_file(key, deployed_password());
    ASSERT_EQ(0, get_archive_password(1, bytes, length));
    EXPECT_EQ(deployed_password(), Bytes(bytes, bytes + length));
}

// A pass holds the password: the file is read for the first request only, and the bytes handed
// out stay the same until the hold ends, which wipes them; then the file is read again.
TEST_F(PasswordProviderTest, HoldHandsOutTheFirstBytesUntilItEndsAndWipesThem) {
    const fs::path key = m_dir / "key";
    SetEnvironment("SEQUESTOR_PASSWORD_FILE", key);
    const unsigned char* bytes = nullptr;
    int length = 0;
    // The hold starts before the file exists: nothing is read until the first request.
    hold_archive_password();
    write_file(key, deployed_password());
    ASSERT_EQ(0, get_archive_password(1, bytes, length));
    // A release inside the hold keeps the bytes, so the next request returns them though the file
    // now holds {1, 2, 3}.
    release_archive_password();
    write_file(key, Bytes{1, 2, 3});
    ASSERT_EQ(0, get_archive_password(1, bytes, length));
    EXPECT_EQ(deployed_password(), Bytes(bytes, bytes + length));
    release_archive_password();
    // Ending the hold wipes the held bytes, and bytes still points at them.
    end_archive_password_hold();
    // The page stays the provider's, so what it held can be looked at: nothing.
    EXPECT_EQ(Bytes(64, 0), Bytes(bytes, bytes + 64));
    // With the hold over, the file is read again and gives its new contents.
    ASSERT_EQ(0, get_archive_password(1, bytes, length));
    EXPECT_EQ((Bytes{1, 2, 3}), Bytes(bytes, bytes + length));
}

} // namespace
