#include "extract/entry_extraction.h"

#include "archive/archive.h"
#include "archive/crypto/password_provider.h"
#include "browse/pass_progress.h"
#include "extract/target_directory.h"
#include "extract/target_path.h"

namespace {

constexpr size_t kCopyBufferSize = 8192;

// Wipes the provider's copy of the password however the entry ends.
class PasswordLease {
public:
    PasswordLease() : m_held(get_archive_password(1, m_bytes, m_length) >= 0) {}
    ~PasswordLease() {
        if (m_held)
            release_archive_password();
    }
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

struct CopyResult {
    EntryOutcome outcome;
    ExtractionFailure failure;
};

CopyResult Failed(FailureStage stage, int code = 0) {
    return {EntryOutcome::failed, {stage, code}};
}

// Decrypts and copies the entry into `output`. Written only when every byte was written and the
// entry passed its integrity check at the end.
CopyResult CopyEntryData(archive_handle* archive, OutputFile& output, ProgressMeter& progress) {
    const PasswordLease password;
    if (!password.IsHeld())
        return Failed(FailureStage::password);
    const int opened = archive_open_entry(archive, password.Bytes(), password.Length());
    if (opened != ARCHIVE_OK)
        return Failed(FailureStage::openEntry, opened);
    unsigned char buffer[kCopyBufferSize];
    for (;;) {
        const int count = archive_read_entry(archive, buffer, sizeof buffer);
        if (count == 0) {
            const int checked = archive_close_entry(archive);
            if (checked < 0)
                return Failed(FailureStage::checkEntry, checked);
            return {EntryOutcome::written, {}};
        }
        if (count < 0) {
            archive_close_entry(archive);
            return Failed(FailureStage::readEntry, count);
        }
        if (!output.Write(buffer, static_cast<size_t>(count))) {
            archive_close_entry(archive);
            return Failed(FailureStage::writeFile);
        }
        if (!progress.AddBytes(static_cast<uint64_t>(count))) {
            archive_close_entry(archive);
            return {EntryOutcome::cancelled, {}};
        }
    }
}

} // namespace

EntryOutcome ExtractEntry(archive_handle* archive, TargetDirectory& target,
                          const EntryToWrite& entry, ExtractionPrompter& prompter,
                          ProgressMeter& progress) {
    const PlaceKind place = target.Inspect(entry.path);
    // A link counts as an existing file: answering Yes replaces the link, never its target.
    const bool occupied = place == PlaceKind::file || place == PlaceKind::link;
    if (occupied &&
        !prompter.AskOverwrite("File '" + entry.targetPath + "' already exists. Overwrite?"))
        return EntryOutcome::kept;

    if (!target.MakeParents(entry.path)) {
        prompter.ShowError("Failed to create directory '" + ParentDirectoryOf(entry.targetPath) +
                               "'!",
                           {FailureStage::createDirectory});
        return EntryOutcome::failed;
    }

    OutputFile output;
    if (!target.OpenOutput(entry.path, occupied, output)) {
        prompter.ShowError("Failed to open file '" + entry.targetPath, {FailureStage::openFile});
        return EntryOutcome::failed;
    }
    CopyResult result = CopyEntryData(archive, output, progress);
    if (result.outcome == EntryOutcome::cancelled) {
        output.Discard();
        return EntryOutcome::cancelled;
    }
    if (result.outcome == EntryOutcome::written && !output.Commit())
        result = Failed(FailureStage::finishFile);
    if (result.outcome == EntryOutcome::failed) {
        output.Fail();
        // A failed integrity check is reported like any other failure: a file left on disk is
        // then damaged or forged, and the user must not take it for a good copy.
        prompter.ShowError("Failed to extract file '" + entry.targetPath, result.failure);
    }
    return result.outcome;
}
