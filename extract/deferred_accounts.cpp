#include "extract/deferred_accounts.h"

void DeferredAccounts::Account(const EntryAccount& account) {
    if (m_accountant == nullptr)
        return;
    if (m_held.empty()) {
        m_accountant->Account(account);
        return;
    }
    m_held.push_back(
        {account.index, account.entry, account.fate, account.targetPath,
         account.failure != nullptr ? std::optional<PassFailure>(*account.failure) : std::nullopt,
         account.digest != nullptr ? std::optional<WrittenDigest>(*account.digest) : std::nullopt,
         false});
}

void DeferredAccounts::AwaitWriter(uint64_t index, const EntryNameReader& entry,
                                   const wxString& targetPath,
                                   const std::optional<WrittenDigest>& digest) {
    if (m_accountant != nullptr)
        m_held.push_back(
            {index, entry, EntryFate::written, targetPath, std::nullopt, digest, true});
}

void DeferredAccounts::Tell(const HeldAccount& held) {
    m_accountant->Account(
        {held.index, held.entry, held.fate, held.targetPath,
         held.failure ? &*held.failure : nullptr,
         held.fate == EntryFate::written && held.digest ? &*held.digest : nullptr});
}

void DeferredAccounts::TellUpToTheWriter() {
    while (!m_held.empty() && !m_held.front().withWriter) {
        Tell(m_held.front());
        m_held.pop_front();
    }
}

void DeferredAccounts::Written(uint64_t count) {
    if (m_accountant == nullptr)
        return;
    TellUpToTheWriter();
    for (; count > 0 && !m_held.empty(); --count) {
        Tell(m_held.front());
        m_held.pop_front();
        TellUpToTheWriter();
    }
}

void DeferredAccounts::Settled(EntryFate fate, const PassFailure* failure) {
    if (m_accountant == nullptr)
        return;
    TellUpToTheWriter();
    if (m_held.empty())
        return;
    HeldAccount& settled = m_held.front();
    settled.fate = fate;
    if (failure != nullptr)
        settled.failure = *failure;
    Tell(settled);
    m_held.pop_front();
    TellUpToTheWriter();
}

uint64_t DeferredAccounts::EndPass() {
    uint64_t passedOver = 0;
    for (HeldAccount& held : m_held) {
        if (IsPassedOver(held.fate) && !held.withWriter)
            ++passedOver;
        held.fate = EntryFate::notReached;
        held.targetPath.clear();
        held.failure.reset();
        Tell(held);
    }
    m_held.clear();
    return passedOver;
}
