// Hands the archive password to the extraction. The password is the whole content of a key
// file, raw bytes (NUL bytes allowed): $SEQUESTOR_PASSWORD_FILE when set and not empty, else
// orvane-sequestor/archive-password under $XDG_CONFIG_HOME (default ~/.config), or under
// %APPDATA% on Windows. The bytes are never printed, logged or shown.
#ifndef ORVANE_ARCHIVE_CRYPTO_PASSWORD_PROVIDER_H
#define ORVANE_ARCHIVE_CRYPTO_PASSWORD_PROVIDER_H

#include <string>

// For key 1: reads the key file, hands out its bytes and length (the provider owns the bytes,
// valid until the next call for key 1 or release_archive_password) and returns 0. Returns -1,
// outputs untouched, for any other key, or when the key file is not a regular file of 1 byte to
// 64 KiB that can be read (archive_password_problem then tells why); a call for key 1 always
// wipes the bytes handed out before. Opening the key file never waits: a FIFO is refused, not
// read.
int get_archive_password(int key, const unsigned char*& bytes, int& length);

// Why the last request for key 1 handed out no password. It tells what the key file is or how
// reading it failed, never anything of its content.
enum class ArchivePasswordProblem {
    none,              // the last request succeeded, or there was none
    no_location,       // no key file location can be named
    missing,           // nothing at the location, or a directory on the way is missing
    permission_denied, // the user may not read it
    directory,         // a directory stands at the location
    not_regular_file,  // a FIFO, socket or device
    too_large,         // more than 64 KiB
    empty,             // no bytes: no quarantine archive has an empty password
    read_error,        // anything else; archive_password_system_error tells the system's cause
};
ArchivePasswordProblem archive_password_problem();
// The system's error number behind `read_error` (an errno value); 0 otherwise.
int archive_password_system_error();

// Wipes and releases the bytes handed out last (while a hold lasts, they stay until it ends).
void release_archive_password();

// For one pass over an archive, which asks for the password once for every entry: while the hold
// lasts, the bytes read for the first successful request are handed out again for every later
// one, so the key file is read once per pass rather than once per entry. They stay in the
// locked, undumpable page and are wiped when the hold ends. Without a hold, every request reads
// the file again.
void hold_archive_password();
void end_archive_password_hold();

// Where the key file is looked for, as UTF-8, for messages that must name it; empty when no
// location can be named.
std::string archive_password_location();

#endif
