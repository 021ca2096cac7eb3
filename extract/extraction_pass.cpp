#include "extract/extraction_pass.h"

#include "archive/archive.h"
#include "browse/entry_name_reader.h"
#include "browse/entry_path.h"
#include "browse/owned_archive.h"
#include "browse/pass_progress.h"
#include "extract/deferred_accounts.h"
#include "extract/entry_extraction.h"
#include "extract/entry_time.h"
#include "extract/measuring_sink.h"
#include "extract/new_file_writer.h"
#include "extract/target_path.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace {

// Shows the observer the open handle for as long as this lives.
class ShownArchive {
public:
    ShownArchive(const ExtractionPass::ArchiveObserver& observer, archive_handle* archive)
        : m_observer(observer) {
        if (m_observer)
            m_observer(archive);
    }
    ~ShownArchive() {
        if (m_observer)
            m_observer(nullptr);
    }
    ShownArchive(const ShownArchive&) = delete;
    ShownArchive& operator=(const ShownArchive&) = delete;

private:
    const ExtractionPass::ArchiveObserver& m_observer;
};

// The tree drops the separators that end a file entry's path (on Windows a stored name may end in
// a backslash, which is one there), so the node that stands for the entry has the path without
// them.
std::string_view NodePathOf(std::string_view entryPath) {
    while (!entryPath.empty() && entryPath.back() == NativePathSeparator())
        entryPath.remove_suffix(1);
    return entryPath;
}

// Accounts held behind the writer at most, and their memory: beyond, the pass waits for it.
constexpr size_t kMostAccountsHeld = 4096;
constexpr size_t kMostAccountBytesHeld = 8 * 1024 * 1024;
// Entries that the pass writes itself, after the writer stopped at one.
constexpr uint64_t kEntriesWrittenAloneAfterAStop = 256;

} // namespace

ExtractionTarget TargetFromChosenPath(const wxString& path) {
#ifdef _WIN32
    return {path.ToStdWstring(), path};
#else
    // The toolkit's own file name conversion, the one it used to name the directory in the
    // first place.
    const wxCharBuffer native = path.fn_str();
    return {NativePath(native.data() != nullptr ? native.data() : ""), path};
#endif
}

ExtractionPass::ExtractionPass(const SelectionSet& selection, ExtractionPrompter& prompter,
                               PassProgress* progress, const ExtractionSettings& settings)
    : m_selection(selection), m_prompter(prompter), m_progress(progress), m_settings(settings) {}

ExtractionSummary ExtractionPass::Run(const char* archivePath, const ExtractionTarget& target) {
    ExtractionSummary summary;
    const OwnedArchive archive(archive_open(archivePath));
    if (archive == nullptr) {
        m_prompter.ReportFailure({FailureKind::openArchive});
        return summary;
    }
    const ShownArchive shown(m_observer, archive.get());
    // Opened once, before anything is written: every write goes below this very directory,
    // whatever becomes of its path during the pass.
    TargetDirectory directory;
    if (m_settings.sink == nullptr &&
        directory.Open(target.path) == TargetDirectory::Opening::refused) {
        PassFailure refused = SystemFailure(FailureKind::createDirectory, errno);
        refused.targetPath = target.shown;
        m_prompter.ReportFailure(refused);
    } else {
        archive_global_info global{};
        const int result = archive_get_global_info(archive.get(), &global);
        if (result != ARCHIVE_OK)
            m_prompter.ReportFailure(ReaderFailure(FailureKind::readArchive, result));
        else if (global.entry_count > 0)
            ExtractEntries(archive.get(), global.entry_count, directory, target.shown, summary);
    }
    return summary;
}

EntryFate ExtractionPass::FateBeforeWriting(const EntryName& name) const {
    if (name.isFolder)
        return EntryFate::folderEntry;
    // Selecting the entry's node selects it, whose name the target directory then refuses: it
    // fails where it would otherwise be left out without a word.
    const std::string_view nodePath = NodePathOf(name.path);
    if (!m_selection.Matches(name.path) &&
        (nodePath.size() == name.path.size() || !m_selection.Matches(nodePath)))
        // A file entry at a selected folder's own path: the tree shows the node as the folder.
        return m_selection.IsCoveredByFolder(name.path + NativePathSeparator())
                   ? EntryFate::folderItem
                   : EntryFate::notSelected;
    return HasParentComponent(name.path) ? EntryFate::parentComponent : EntryFate::written;
}

bool ExtractionPass::IsWritten(const EntryName& name) const {
    return FateBeforeWriting(name) == EntryFate::written;
}

EntryDataResult ExtractionPass::ReadToSink(archive_handle* archive, const EntryToWrite& entry,
                                           EntryDataSink& sink, EntryDataBuffer& buffer,
                                           ProgressMeter& progress) {
    EntryDataResult result = ReadEntryData(archive, sink, buffer, progress);
    if (result.outcome == EntryOutcome::failed) {
        result.failure = OfEntry(result.failure, entry, entry.targetPath);
        m_prompter.ReportFailure(result.failure);
    }
    return result;
}

bool ExtractionPass::SettleWriter(NewFileWriter& writer, TargetDirectory& directory,
                                  DeferredAccounts& accounts, ExtractionSummary& summary,
                                  ProgressMeter& progress, uint64_t& entriesWrittenAlone) {
    NewFileWriter::Finished finished = writer.Finish();
    summary.written += finished.written;
    accounts.Written(finished.written);
    if (finished.stop == NewFileWriter::Stop::none)
        return true;
    // The entry the writer stopped at, and those behind it, are written here as the pass writes
    // any entry. Where one entry needed more than the plain way, its neighbours often do too
    // (extracting again over files already there): the next entries are written here as well.
    entriesWrittenAlone = kEntriesWrittenAloneAfterAStop;
    std::deque<ReadAheadEntry> left = std::move(finished.left);
    bool writerFailed = finished.stop == NewFileWriter::Stop::failed;
    while (!left.empty()) {
        const ReadAheadEntry stopped = std::move(left.front());
        left.pop_front();
        EntryDataResult result{EntryOutcome::failed, finished.failure};
        uint64_t delivered = writerFailed ? finished.delivered : 0;
        if (writerFailed) {
            result.failure = OfEntry(result.failure, stopped.entry, stopped.entry.targetPath);
            m_prompter.ReportFailure(result.failure);
            writerFailed = false;
        } else {
            result =
                ExtractEntryFrom(directory, stopped.entry, m_prompter, [&](EntryDataSink& sink) {
                    return stopped.Replay(sink, delivered);
                });
        }
        const bool failed = result.outcome == EntryOutcome::failed;
        const EntryFate fate = failed                                    ? EntryFate::failed
                               : result.outcome == EntryOutcome::written ? EntryFate::written
                                                                         : EntryFate::kept;
        ++(failed ? summary.failed : fate == EntryFate::written ? summary.written : summary.kept);
        const PassFailure* failure = failed ? &result.failure : nullptr;
        // Its bytes that never reached the disk were counted ahead of it.
        if (failed)
            progress.TakeBack(0, stopped.bytes.size() - delivered);
        const bool ends = failed && !m_settings.keepGoing;
        // A stop asked by now (while the user was asked about this entry, say) ends the pass
        // after it, as the step after it would have.
        const bool stops = !ends && progress.StopAskedNow();
        if (ends || stops) {
            // Not done: a failed entry that ends the pass, and the entries read ahead behind it.
            uint64_t bytes = 0;
            for (const ReadAheadEntry& dropped : left)
                bytes += dropped.bytes.size();
            progress.TakeBack((ends ? 1 : 0) + left.size(), bytes);
            summary.passedOver -= accounts.SettledAtTheEnd(fate, failure);
            summary.cancelled = summary.cancelled || stops;
            return false;
        }
        accounts.Settled(fate, failure);
    }
    return true;
}

void ExtractionPass::ExtractEntries(archive_handle* archive, uint64_t entryCount,
                                    TargetDirectory& directory, const wxString& shownDirectory,
                                    ExtractionSummary& summary) {
    ProgressMeter progress(m_progress);
    // The places of the entries tried, for passing over duplicates.
    std::unordered_set<std::string> places;
    const auto isDuplicate = [this, &places](const std::string& path) {
        return m_settings.passOverDuplicates && !places.insert(PlaceOf(path)).second;
    };
    if (progress.Active()) {
        const EntryTotals totals = CountEntries(archive, entryCount, [&](const EntryName& name) {
            return IsWritten(name) && !isDuplicate(name.path);
        });
        progress.SetTotals(totals.entries, totals.bytes);
        places.clear();
    }
    if (m_settings.stageNewFiles)
        directory.StageNewFiles();
    EntryDataBuffer buffer;
    const PasswordHold password;
    std::optional<MeasuringSink> measure;
    if (m_settings.accountant != nullptr) {
        if (const std::optional<DigestAlgorithm> algorithm = m_settings.accountant->DigestWanted())
            measure.emplace(*algorithm);
    }
    // With many small entries a pass is bound by the file system: their files are then written on
    // a second core while the next entries are read.
    std::optional<NewFileWriter> writer;
    if (m_settings.sink == nullptr && std::thread::hardware_concurrency() > 1)
        writer.emplace(directory);
    DeferredAccounts accounts(m_settings.accountant);
    uint64_t entriesWrittenAlone = 0;
    const auto settle = [&] {
        return SettleWriter(*writer, directory, accounts, summary, progress, entriesWrittenAlone);
    };
    // Set when settling before a report ended the pass at an entry that the writer had.
    bool writerEnded = false;
    if (writer) {
        progress.SettleBeforeReports([&] {
            writerEnded = !settle();
            return !writerEnded;
        });
    }
    uint64_t index = 0;
    bool ended = false;
    // Once the pass has ended, the walk goes on only to account for the entries not reached.
    const auto end = [&] {
        ended = true;
        return m_settings.accountant != nullptr;
    };
    const int walked = WalkEntries(archive, entryCount, [&](const EntryNameReader& entry) {
        const uint64_t at = index++;
        const auto notReached = [&] {
            accounts.Account({at, entry, EntryFate::notReached, {}});
            return end();
        };
        if (accounts.Held() > 0) {
            const uint64_t written = writer->TakeWritten();
            summary.written += written;
            accounts.Written(written);
            // A long run of entries that are not written, or the entries after the pass's end,
            // wait for the writer rather than hold the accounts of all of them.
            if ((accounts.Held() >= kMostAccountsHeld ||
                 accounts.HeldBytes() >= kMostAccountBytesHeld) &&
                !settle())
                return notReached();
        }
        if (ended)
            return notReached();
        const std::string& path = entry.name.path;
        EntryFate fate = FateBeforeWriting(entry.name);
        const wxString targetPath = fate == EntryFate::folderEntry || fate == EntryFate::notSelected
                                        ? wxString()
                                        : TargetPathFor(shownDirectory, TextFromUtf8(path));
        if (fate == EntryFate::written && isDuplicate(path))
            fate = EntryFate::duplicate;
        if (fate != EntryFate::written) {
            if (IsPassedOver(fate))
                ++summary.passedOver;
            accounts.Account({at, entry, fate, targetPath});
            return true;
        }
        const bool started = progress.StartEntry(path);
        if (writerEnded)
            return notReached();
        if (!started) {
            summary.cancelled = true;
            return notReached();
        }
        EntryToWrite target{path, targetPath, archive_data_method(&entry.info), std::nullopt,
                            std::nullopt};
        if (m_settings.restoreTimes)
            target.modificationTime = EntryModificationTime(entry.info, entry.extra);
        // The reader computes the CRC-32 of the bytes it delivers and checks it, except under
        // WinZip AES: an entry that passed its check has the stored one.
        if (entry.info.compression_method != ARCHIVE_METHOD_WINZIP_AES)
            target.checkedCrc32 = entry.info.crc32;
        MeasuringSink* measuring = measure ? &*measure : nullptr;
        if (measuring != nullptr && m_settings.sink != nullptr)
            measuring->Start(*m_settings.sink, target.checkedCrc32);
        EntryDataResult result{EntryOutcome::failed, {}};
        uint64_t bytesCounted = 0; // by the progress, before the entry's outcome is known
        const bool readAhead = writer && entriesWrittenAlone == 0 &&
                               entry.info.uncompressed_size <= NewFileWriter::kLargestEntry;
        if (!readAhead && entriesWrittenAlone > 0)
            --entriesWrittenAlone;
        if (readAhead) {
            ReadAheadEntry ahead(target);
            ReadAheadRecorder recorder(ahead);
            // Measured as read: the bytes written are the same.
            EntryDataSink* into = &recorder;
            if (measuring != nullptr) {
                measuring->Start(recorder, target.checkedCrc32);
                into = measuring;
            }
            ahead.read = ReadEntryData(archive, *into, buffer, progress);
            const std::optional<WrittenDigest> digest =
                measuring != nullptr ? std::optional<WrittenDigest>(measuring->Finish())
                                     : std::nullopt;
            bytesCounted = ahead.bytes.size();
            if (writerEnded) {
                progress.TakeBack(0, bytesCounted);
                return notReached();
            }
            if (ahead.read.outcome == EntryOutcome::written) {
                accounts.AwaitWriter(at, entry, targetPath, digest);
                // Queued before it is shown as done, so that the report that may show it waits
                // for it, and for what it asks.
                const bool queued = writer->Queue(std::move(ahead));
                const bool goOn = progress.FinishEntry();
                if (writerEnded || (!queued && !settle()))
                    return end();
                if (!goOn) {
                    summary.cancelled = true;
                    return end();
                }
                return true;
            }
            // Failed or stopped while it was read: written as far as it was read, after every
            // entry before it, as if it had been written as it was read.
            if (!settle()) {
                progress.TakeBack(0, bytesCounted);
                return notReached();
            }
            uint64_t delivered = 0;
            result = ExtractEntryFrom(directory, target, m_prompter, [&](EntryDataSink& sink) {
                return ahead.Replay(sink, delivered);
            });
            if (result.outcome == EntryOutcome::failed)
                progress.TakeBack(0, bytesCounted - delivered);
        } else if (writer && !settle()) {
            return notReached();
        } else {
            result = m_settings.sink == nullptr
                         ? ExtractEntry(archive, directory, target, m_prompter, buffer, progress,
                                        measuring)
                         : ReadToSink(archive, target,
                                      measuring != nullptr ? *measuring : *m_settings.sink, buffer,
                                      progress);
        }
        const WrittenDigest measured = measure ? measure->Finish() : WrittenDigest();
        switch (result.outcome) {
        case EntryOutcome::written:
            ++summary.written;
            accounts.Account({at, entry, EntryFate::written, targetPath, nullptr,
                              measure ? &measured : nullptr});
            break;
        case EntryOutcome::kept:
            ++summary.kept;
            accounts.Account({at, entry, EntryFate::kept, targetPath});
            // Counted as done, so the totals are reached when the pass is.
            progress.AddBytes(entry.info.uncompressed_size -
                              std::min<uint64_t>(bytesCounted, entry.info.uncompressed_size));
            break;
        case EntryOutcome::failed:
            ++summary.failed;
            accounts.Account({at, entry, EntryFate::failed, targetPath, &result.failure});
            if (!m_settings.keepGoing)
                return end();
            break;
        case EntryOutcome::cancelled:
            summary.cancelled = true;
            accounts.Account({at, entry, EntryFate::interrupted, targetPath});
            return end();
        }
        if (!progress.FinishEntry()) {
            summary.cancelled = true;
            return end();
        }
        return true;
    });
    // The entries read ahead were shown as done: they are written even when the user stopped the
    // pass meanwhile, with what they ask and report, and one of them may end the pass before the
    // failure that ended the walk.
    const bool settled = !writer || (!writerEnded && settle());
    // A walk that failed past an end that the writer found is reported only where the pass
    // walks on past its end: when it accounts for every entry.
    if (walked != ARCHIVE_OK && (settled || m_settings.accountant != nullptr))
        m_prompter.ReportFailure(ReaderFailure(FailureKind::readArchive, walked));
    if (!summary.cancelled)
        progress.Finish();
}
