// Checks an archive without writing anything: every file entry is decrypted with the archive
// password and read to its end, and its CRC-32 or authentication code compared. Unlike the
// extraction it goes on past a failed entry, so one pass names every damaged entry.
#ifndef ORVANE_EXTRACT_VERIFICATION_PASS_H
#define ORVANE_EXTRACT_VERIFICATION_PASS_H

#include "browse/pass_failure.h"

#include <cstdint>

class PassProgress;

class VerificationReporter {
public:
    virtual ~VerificationReporter() = default;
    // An entry failed (the failure names it); the pass goes on.
    virtual void EntryFailed(const PassFailure& failure) = 0;
    // The archive itself could not be opened or read; the pass ends.
    virtual void ArchiveFailed(const PassFailure& failure) = 0;
};

struct VerificationSummary {
    uint64_t checked = 0;
    uint64_t failed = 0;
    bool archiveFailed = false;
    bool cancelled = false;
};

VerificationSummary VerifyArchive(const char* archivePath, VerificationReporter& reporter,
                                  PassProgress* progress = nullptr);

#endif
