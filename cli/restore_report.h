// The restore report of `sequestor extract --report`: one JSON document (its schema is
// restore-report.schema.json) that accounts for every entry of the archive, in archive order,
// with the size, CRC-32 and SHA-256 of every written file as its bytes were written. Records are
// written as the pass goes, so a report's size does not weigh on memory.
#ifndef ORVANE_CLI_RESTORE_REPORT_H
#define ORVANE_CLI_RESTORE_REPORT_H

#include "extract/entry_account.h"
#include "extract/extraction_pass.h"

#include <cstdio>
#include <memory>
#include <string>

class RestoreReport : public EntryAccountant {
public:
    // Writes to `out`, which stays the caller's. The archive file is hashed on a thread of its
    // own while the pass runs.
    RestoreReport(std::FILE* out, const std::string& archivePath,
                  const std::string& targetDirectory);
    ~RestoreReport() override;
    RestoreReport(const RestoreReport&) = delete;
    RestoreReport& operator=(const RestoreReport&) = delete;

    void Account(const EntryAccount& account) override;
    std::optional<DigestAlgorithm> DigestWanted() const override { return DigestAlgorithm::sha256; }

    // The end of the document; false when it could not be written whole.
    bool Finish(const ExtractionSummary& summary);

private:
    struct ArchiveHash;

    std::FILE* m_out;
    std::string m_archivePath;
    std::unique_ptr<ArchiveHash> m_archiveHash;
    std::string m_record;
    bool m_first = true;
};

#endif
