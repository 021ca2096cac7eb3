/*
 * Reads the archive's current entry into a sink, piece by piece, through alternating halves of
 * EntryDataBuffer, and adds each piece to the progress meter. Each reader, sink and progress
 * result is mapped to an EntryOutcome. PasswordLease borrows the provider's password for one call
 * and gives it back on every return. PasswordHold brackets a pass with hold_archive_password and
 * end_archive_password_hold. Once the entry is opened, every exit closes it, and only the close
 * after the last piece counts as its integrity check.
 */
#include "extract/entry_data.h"

#include "archive/archive.h"
#include "archive/crypto/password_provider.h"
#include "browse/pass_progress.h"

#include <cerrno>
#include <utility>

namespace {

// Gives the provider's copy of the password back however the entry ends.
class PasswordLease {
public:
    // m_held is declared last, so m_bytes and m_length are initialised before get_archive_password
    // gets them; a negative result means there is nothing to release.
    PasswordLease() : m_held(get_archive_password(1, m_bytes, m_length) >= 0) {}
    ~PasswordLease() {
        if (m_held)
            release_archive_password();
    }
    // Copies are deleted so that the password is released only once.
    PasswordLease(const PasswordLease&) = delete;
    PasswordLease& operator=(const PasswordLease&) = delete;

    bool IsHeld() const { return m_held; }
    const unsigned char* Bytes() const { return m_bytes; }
    int Length() const { return m_length; }

private:
    const unsigned char* m_bytes = nullptr;
    int m_length = 0;
    bool m_held;
};

EntryDataResult Failed(PassFailure failure) {
    return {EntryOutcome::failed, std::move(failure)};
}

} // namespace

PasswordHold::PasswordHold() {
    hold_archive_password();
}

PasswordHold::~PasswordHold() {
    end_archive_password_hold();
}

EntryDataResult ReadEntryData(archive_handle* archive, EntryDataSink& sink, EntryDataBuffer& buffer,
                              ProgressMeter& progress) {
    const PasswordLease password;
    if (!password.IsHeld())
        return Failed({FailureKind::password});
    // The same password opens every entry of a pass, so the reader may derive the keys of the
    // entries to come while this one is written.
    archive_derive_keys_ahead(archive, password.Bytes(), password.Length());
    const int opened = archive_open_entry(archive, password.Bytes(), password.Length());
    if (opened != ARCHIVE_OK)
        return Failed(ReaderFailure(FailureKind::openEntry, opened));
    for (;;) {
        const int count = archive_read_entry(archive, buffer.Bytes(), EntryDataBuffer::kSize);
        // A zero count ends the entry's data; a negative close result is then a failed check.
        if (count == 0) {
            const int checked = archive_close_entry(archive);
            if (checked < 0)
                return Failed(ReaderFailure(FailureKind::checkEntry, checked));
            return {EntryOutcome::written, {}};
        }
        if (count < 0) {
            // The close result is ignored here, because the read error is the one reported.
            archive_close_entry(archive);
            return Failed(ReaderFailure(FailureKind::readEntry, count));
        }
        const bool written = sink.Write(buffer.Bytes(), static_cast<size_t>(count));
        // Turning after Write sends the next read into the other half, so the piece the sink just
        // took stays as it is.
        buffer.Turn();
        if (!written) {
            // errno is saved first because archive_close_entry may change it.
            const int error = errno;
            archive_close_entry(archive);
            return Failed(SystemFailure(FailureKind::writeFile, error));
        }
        // A false return means the user stopped the pass, so the entry is closed without its check
        // counting.
        if (!progress.AddBytes(static_cast<uint64_t>(count))) {
            archive_close_entry(archive);
            return {EntryOutcome::cancelled, {}};
        }
    }
}
