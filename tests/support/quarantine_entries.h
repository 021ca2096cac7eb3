// The entries that the tests put in their quarantine archives: encrypted with the binary archive
// password, as every entry of such an archive is, and the damage that the tests do to them.
#ifndef ORVANE_TESTS_SUPPORT_QUARANTINE_ENTRIES_H
#define ORVANE_TESTS_SUPPORT_QUARANTINE_ENTRIES_H

#include "tests/archive/fixtures/zip_writer.h"

#include <string_view>

// WinZip AES, strength 3: 16 bytes of salt and 2 of verifier come before the ciphertext, and in
// counter mode a flipped ciphertext bit flips the same plaintext bit.
constexpr long kFirstAesDataByte = 18;
// Traditional: flipping the last ciphertext byte changes only the last plaintext byte.
constexpr long kLastByte = -1;

// The entry encrypted with the archive password.
zipfix::EntryPlan Encrypted(zipfix::EntryPlan entry,
                            zipfix::Encryption encryption = zipfix::Encryption::traditional);

zipfix::EntryPlan Entry(std::string_view name, std::string_view content,
                        zipfix::Encryption encryption = zipfix::Encryption::traditional,
                        uint16_t method = zipfix::kDeflated);

// Stored, so the bytes on disk are predictable.
zipfix::EntryPlan Stored(std::string_view name, std::string_view content,
                         zipfix::Encryption encryption = zipfix::Encryption::traditional);

// A stored entry whose stored bytes are changed after encryption, so only the check at the end
// of the entry notices. `offset` counts from the end of the data when negative.
zipfix::EntryPlan Tampered(std::string_view name, std::string_view content,
                           zipfix::Encryption encryption = zipfix::Encryption::traditional,
                           long offset = kLastByte);

// The entry with its central header no longer starting with its signature.
zipfix::EntryPlan WithBadCentralHeader(zipfix::EntryPlan entry);

// The entry with its name marked as UTF-8 (general purpose flag bit 11) in both headers.
zipfix::EntryPlan Utf8Named(zipfix::EntryPlan entry);

#endif
