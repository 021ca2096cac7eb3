// The accounts of a pass whose new files are written behind it (extract/new_file_writer.h): an
// entry handed to the writer is accounted for once the writer has dealt with it, and every entry
// after it waits until then, so that the accountant still hears of each entry in archive order,
// between the same questions and failures as when every entry is written before the next is read.
#ifndef ORVANE_EXTRACT_DEFERRED_ACCOUNTS_H
#define ORVANE_EXTRACT_DEFERRED_ACCOUNTS_H

#include "browse/entry_name_reader.h"
#include "extract/entry_account.h"

#include <cstdint>
#include <deque>
#include <optional>

class DeferredAccounts {
public:
    // With no accountant nothing is held.
    explicit DeferredAccounts(EntryAccountant* accountant) : m_accountant(accountant) {}

    // Told now, unless an entry before it is still with the writer.
    void Account(const EntryAccount& account);
    // The entry went to the writer; `digest` is what it will have been measured as once written.
    void AwaitWriter(uint64_t index, const EntryNameReader& entry, const wxString& targetPath,
                     const std::optional<WrittenDigest>& digest);

    // Accounts held, the entries still with the writer among them, and about the memory they take.
    size_t Held() const { return m_held.size(); }
    size_t HeldBytes() const { return m_heldBytes; }
    // The writer wrote the next `count` entries that it has.
    void Written(uint64_t count);
    // The next entry that the writer has ended otherwise (the pass wrote it itself, or its writing
    // failed).
    void Settled(EntryFate fate, const PassFailure* failure);
    // The same for an entry at which the pass ends: every account held behind it is told as not
    // reached. Returns how many of those were passed over, which the pass then never got to.
    uint64_t SettledAtTheEnd(EntryFate fate, const PassFailure* failure);

private:
    struct HeldAccount {
        uint64_t index;
        EntryNameReader entry;
        EntryFate fate;
        wxString targetPath;
        std::optional<PassFailure> failure;
        std::optional<WrittenDigest> digest;
        bool withWriter;
        size_t bytes = 0; // of memory, about
    };
    void Hold(HeldAccount held);
    void TellFirst();
    // Tells the held accounts up to the next entry with the writer.
    void TellUpToTheWriter();
    // Tells the next entry with the writer as it ended.
    void TellSettled(EntryFate fate, const PassFailure* failure);

    EntryAccountant* m_accountant;
    std::deque<HeldAccount> m_held;
    size_t m_heldBytes = 0;
};

#endif
