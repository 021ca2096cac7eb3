// What became of each entry of the archive in an extraction pass, for a front end that accounts
// for every one: the lines about the entries passed over, a restore report.
#ifndef ORVANE_EXTRACT_ENTRY_ACCOUNT_H
#define ORVANE_EXTRACT_ENTRY_ACCOUNT_H

#include "archive/crypto/digest.h"
#include "browse/pass_failure.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>

class EntryNameReader;

enum class EntryFate {
    written,         // in place (or given to the pass's sink), and it passed its check
    kept,            // the user declined to overwrite the file at its place
    failed,          // the failure says why
    interrupted,     // the user stopped the pass while it was written: nothing of it stays
    folderEntry,     // a name ending in "/": nothing is written for it
    notSelected,     // outside the selection
    parentComponent, // a ".." component would lead out of the target directory
    folderItem,      // a file entry whose path the tree shows as a folder of other entries
    duplicate,       // an earlier entry of the pass had the same place
    notReached,      // the pass ended before it
};

// Entries that the selection covers and that are not written all the same: users are told.
inline bool IsPassedOver(EntryFate fate) {
    return fate == EntryFate::parentComponent || fate == EntryFate::folderItem ||
           fate == EntryFate::duplicate;
}

// A written entry's bytes, measured as they were written.
struct WrittenDigest {
    uint64_t size = 0;
    uint32_t crc32 = 0;
    std::string digest; // lower-case hexadecimal, of the algorithm the accountant asked for
};

struct EntryAccount {
    uint64_t index; // in the archive, from 0
    const EntryNameReader& entry;
    EntryFate fate;
    wxString targetPath;                   // where it goes, as messages name it; empty when none
    const PassFailure* failure = nullptr;  // for a failed entry
    const WrittenDigest* digest = nullptr; // for a written entry, when digests were asked for
};

class EntryAccountant {
public:
    virtual ~EntryAccountant() = default;
    // Once for every entry of the archive, in archive order.
    virtual void Account(const EntryAccount& account) = 0;
    // The digest with which written entries are measured (with their size and CRC-32) as their
    // bytes are written; none for no measuring.
    virtual std::optional<DigestAlgorithm> DigestWanted() const { return std::nullopt; }
};

#endif
