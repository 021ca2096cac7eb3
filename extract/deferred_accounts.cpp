/*
 * Holds entry accounts in a deque from the first entry handed to the writer onwards, and tells
 * them to the accountant in order as Written, Settled and SettledAtTheEnd report what the writer
 * did with each entry it has. While nothing is held, Account tells an account at once. Each held
 * record carries an estimate of the memory it takes, summed in m_heldBytes. TellFirst turns the
 * record's optional failure and digest back into the pointers an EntryAccount carries.
 */
#include "extract/deferred_accounts.h"

#include <utility>

namespace {

// What a held account takes beyond its own names: the record and the buffers around them.
constexpr size_t kHeldAccountOverhead = 512;

// For example, a 20-byte stored name, no extra field, a 20-byte path and a 30-character target
// path with a 4-byte wchar_t come to 512 + 20 + 0 + 20 + 120 = 672 bytes.
size_t BytesOf(const EntryNameReader& entry, const wxString& targetPath) {
    return kHeldAccountOverhead + entry.storedName.size() + entry.extra.size() +
           entry.name.path.size() + targetPath.length() * sizeof(wchar_t);
}

} // namespace

void DeferredAccounts::Account(const EntryAccount& account) {
    if (m_accountant == nullptr)
        return;
    // An empty queue means no earlier entry is still with the writer, so telling now keeps archive
    // order.
    if (m_held.empty()) {
        m_accountant->Account(account);
        return;
    }
    // The failure and the digest are copied into the record, because it is told after this call
    // returns.
    Hold({account.index, account.entry, account.fate, account.targetPath,
          account.failure != nullptr ? std::optional<PassFailure>(*account.failure) : std::nullopt,
          account.digest != nullptr ? std::optional<WrittenDigest>(*account.digest) : std::nullopt,
          false});
}

void DeferredAccounts::AwaitWriter(uint64_t index, const EntryNameReader& entry,
                                   const wxString& targetPath,
                                   const std::optional<WrittenDigest>& digest) {
    // With no accountant nothing is held, so Written and Settled then have nothing to tell.
    if (m_accountant != nullptr)
        Hold({index, entry, EntryFate::written, targetPath, std::nullopt, digest, true});
}

void DeferredAccounts::Hold(HeldAccount held) {
    held.bytes = BytesOf(held.entry, held.targetPath);
    m_heldBytes += held.bytes;
    m_held.push_back(std::move(held));
}

void DeferredAccounts::TellFirst() {
    const HeldAccount& held = m_held.front();
    // The digest goes out only with a written fate, so a writer's entry that settles as failed is
    // told without one.
    m_accountant->Account(
        {held.index, held.entry, held.fate, held.targetPath,
         held.failure ? &*held.failure : nullptr,
         held.fate == EntryFate::written && held.digest ? &*held.digest : nullptr});
    m_heldBytes -= held.bytes;
    m_held.pop_front();
}

void DeferredAccounts::TellUpToTheWriter() {
    while (!m_held.empty() && !m_held.front().withWriter)
        TellFirst();
}

void DeferredAccounts::Written(uint64_t count) {
    if (m_accountant == nullptr)
        return;
    TellUpToTheWriter();
    // Each counted entry is the writer's entry left at the front, and the accounts behind it
    // follow up to the next one. For example, with [W1, a, b, W2, c] held, Written(1) tells W1, a
    // and b, and stops at W2.
    for (; count > 0 && !m_held.empty(); --count) {
        TellFirst();
        TellUpToTheWriter();
    }
}

void DeferredAccounts::TellSettled(EntryFate fate, const PassFailure* failure) {
    TellUpToTheWriter();
    if (m_held.empty())
        return;
    // After TellUpToTheWriter the front is the writer's entry; its failure is replaced only when
    // one is given.
    HeldAccount& settled = m_held.front();
    settled.fate = fate;
    if (failure != nullptr)
        settled.failure = *failure;
    TellFirst();
}

void DeferredAccounts::Settled(EntryFate fate, const PassFailure* failure) {
    if (m_accountant == nullptr)
        return;
    TellSettled(fate, failure);
    TellUpToTheWriter();
}

uint64_t DeferredAccounts::SettledAtTheEnd(EntryFate fate, const PassFailure* failure) {
    if (m_accountant == nullptr)
        return 0;
    TellSettled(fate, failure);
    uint64_t passedOver = 0;
    while (!m_held.empty()) {
        HeldAccount& held = m_held.front();
        // Passed-over entries are counted before they are rewritten as not reached; entries with
        // the writer are not counted.
        if (IsPassedOver(held.fate) && !held.withWriter)
            ++passedOver;
        // As the pass accounts for the entries after its end.
        held.fate = EntryFate::notReached;
        held.targetPath.clear();
        held.failure.reset();
        TellFirst();
    }
    return passedOver;
}
