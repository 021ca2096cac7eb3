/*
 * Writes the restore report as a stream. The constructor writes the document's head, leaving the
 * entries array open, and starts a thread that reads and hashes the archive file. Each Account
 * call then writes one entry record at once. Finish closes the array, waits for the hash, and
 * writes the archive's size, SHA-256 and the summary. The calls must come in that order:
 * construction, Account for each entry, then Finish once.
 */
#include "cli/restore_report.h"

#include "browse/entry_name_reader.h"
#include "browse/utf8_text.h"
#include "cli/failure_text.h"
#include "cli/json_text.h"
#include "cli/named_file.h"

#include <csignal>

#include <ctime>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Now, in UTC, as ISO 8601: "2026-12-15T21:48:01Z".
std::string UtcNow() {
    // The platform's reentrant gmtime variant is used because the hash thread may run alongside.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    // Thirty-two bytes hold the twenty characters of the result and its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Empty for written, kept, failed and any other fate without a reason; Account tests the first
// character to leave the member out.
const char* ReasonOf(EntryFate fate) {
    switch (fate) {
    case EntryFate::folderEntry:
        return "folder-entry";
    case EntryFate::notSelected:
        return "not-selected";
    case EntryFate::parentComponent:
        return "parent-component";
    case EntryFate::folderItem:
        return "folder-item";
    case EntryFate::duplicate:
        return "duplicate";
    case EntryFate::interrupted:
        return "interrupted";
    case EntryFate::notReached:
        return "not-reached";
    default:
        return "";
    }
}

// Any fate other than written, kept or failed reports "skipped", so every reason from ReasonOf
// pairs with that outcome.
const char* OutcomeOf(EntryFate fate) {
    switch (fate) {
    case EntryFate::written:
        return "written";
    case EntryFate::kept:
        return "kept";
    case EntryFate::failed:
        return "failed";
    default:
        return "skipped";
    }
}

} // namespace

// The archive file's size and SHA-256, read apart from the pass.
struct RestoreReport::ArchiveHash {
    // Stays empty when the file cannot be opened or a read fails; Finish then writes null for both
    // size and sha256.
    std::optional<uint64_t> size;
    std::string sha256;
    // Declared after size and sha256, so both exist before the thread that writes them is started
    // in the member initializer.
    std::thread reader;

    explicit ArchiveHash(const std::string& path)
        : reader([this, path] {
#ifndef _WIN32
              // The stop signals are for the pass's thread, which waits for them.
              sigset_t all;
              // Blocking every signal here leaves process-directed signals to be delivered to a
              // thread that does not block them.
              sigfillset(&all);
              pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
              std::FILE* file = OpenNamedFile(path, "r");
              if (file == nullptr)
                  return;
              Digest digest(DigestAlgorithm::sha256);
              std::vector<unsigned char> buffer(1 << 20);
              uint64_t total = 0;
              size_t got = 0;
              // A read of zero bytes ends the loop at end of file or on error; ferror below tells
              // them apart.
              while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
                  digest.Update(buffer.data(), got);
                  total += got;
              }
              // On a read error nothing is published, so a partial hash is never reported.
              if (!std::ferror(file)) {
                  size = total;
                  sha256 = digest.FinishHex();
              }
              std::fclose(file);
          }) {
    }
    // Destroying a joinable std::thread terminates the program, and the thread writes into this
    // object. After Finish has joined, joinable is false and nothing is joined twice.
    ~ArchiveHash() {
        if (reader.joinable())
            reader.join();
    }
};

// The hash thread starts before the head is written, so hashing overlaps the whole pass.
RestoreReport::RestoreReport(std::FILE* out, const std::string& archivePath,
                             const std::string& targetDirectory)
    : m_out(out), m_archivePath(archivePath), m_archiveHash(new ArchiveHash(archivePath)) {
    std::string head =
        "{\"tool\":{\"name\":\"sequestor\",\"version\":" + JsonString(SEQUESTOR_VERSION) + "}";
    head += ",\"targetDirectory\":" + JsonString(targetDirectory);
    // Raw bytes are added only when the directory is not valid UTF-8.
    if (!IsValidUtf8(targetDirectory))
        head += ",\"targetDirectoryBytes\":" + JsonBytes(targetDirectory);
    head += ",\"started\":\"" + UtcNow() + "\",\"entries\":[";
    std::fputs(head.c_str(), m_out);
}

RestoreReport::~RestoreReport() = default;

// The record is built in the reused m_record buffer and written at once, so no record is kept.
void RestoreReport::Account(const EntryAccount& account) {
    const EntryNameReader& entry = account.entry;
    const archive_entry_info& info = entry.info;
    // The first record gets "\n{", later ones ",\n{", which keeps the array's commas right.
    m_record = m_first ? "\n{" : ",\n{";
    m_first = false;
    m_record += "\"index\":" + std::to_string(account.index);
    m_record += ",\"name\":" + JsonString(entry.name.path);
    // nameBytes appears only when the stored name differs from the decoded path.
    if (entry.storedName != entry.name.path)
        m_record += ",\"nameBytes\":" + JsonBytes(entry.storedName);
    if (!account.targetPath.empty())
        m_record += ",\"targetPath\":" + JsonString(account.targetPath.utf8_string());
    m_record += ",\"outcome\":\"" + std::string(OutcomeOf(account.fate)) + "\"";
    // A failed entry with a failure gives its cause. A failed entry without one gets neither
    // member, since ReasonOf returns an empty string for it.
    if (account.fate == EntryFate::failed && account.failure != nullptr)
        m_record += ",\"cause\":" + JsonString(FailureCause(*account.failure));
    else if (*ReasonOf(account.fate) != '\0')
        m_record += ",\"reason\":\"" + std::string(ReasonOf(account.fate)) + "\"";
    m_record += JsonEncryptionMembers(info.compression_method, info.flags, info.aes_strength,
                                      archive_data_method(&info));
    if (account.digest != nullptr) {
        char crc[16];
        // "%08x" pads to eight hex digits, for example 0x1a2b becomes "00001a2b". With the quotes
        // that is ten characters, within the sixteen bytes.
        std::snprintf(crc, sizeof crc, "\"%08x\"", account.digest->crc32);
        m_record += ",\"size\":" + std::to_string(account.digest->size);
        m_record += ",\"crc32\":" + std::string(crc);
        m_record += ",\"sha256\":\"" + account.digest->digest + "\"";
    }
    m_record += "}";
    // Write errors are not checked here; the stream's sticky error flag is tested in Finish.
    std::fwrite(m_record.data(), 1, m_record.size(), m_out);
}

bool RestoreReport::Finish(const ExtractionSummary& summary) {
    // The finish time is taken before waiting for the hash, so it marks the end of the pass.
    std::string tail = "],\"finished\":\"" + UtcNow() + "\"";
    // Joining makes the thread's writes to size and sha256 visible here.
    m_archiveHash->reader.join();
    tail += ",\"archive\":{\"path\":" + JsonString(m_archivePath);
    if (!IsValidUtf8(m_archivePath))
        tail += ",\"pathBytes\":" + JsonBytes(m_archivePath);
    tail += ",\"size\":" +
            (m_archiveHash->size ? std::to_string(*m_archiveHash->size) : std::string("null"));
    // Keyed on size as well, since size and sha256 are set together.
    tail += ",\"sha256\":" +
            (m_archiveHash->size ? "\"" + m_archiveHash->sha256 + "\"" : std::string("null"));
    tail += "},\"summary\":{\"written\":" + std::to_string(summary.written) +
            ",\"kept\":" + std::to_string(summary.kept) +
            ",\"failed\":" + std::to_string(summary.failed) +
            ",\"passedOver\":" + std::to_string(summary.passedOver) +
            ",\"interrupted\":" + (summary.cancelled ? "true" : "false") + "}}\n";
    std::fputs(tail.c_str(), m_out);
    // ferror also catches failures of the earlier fwrite calls in Account.
    return std::fflush(m_out) == 0 && !std::ferror(m_out);
}
