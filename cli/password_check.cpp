/*
 * Checks that the archive password can be had, releasing it at once, and prints the password
 * failure when it cannot.
 */
#include "cli/password_check.h"

#include "archive/crypto/password_provider.h"
#include "cli/failure_text.h"

bool PasswordAvailable(TerminalLine& line) {
    const unsigned char* bytes = nullptr;
    int length = 0;
    if (get_archive_password(1, bytes, length) == 0) {
        release_archive_password();
        return true;
    }
    line.Print("sequestor: " + FailureCause({FailureKind::password}));
    return false;
}
