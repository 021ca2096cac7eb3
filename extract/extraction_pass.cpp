#include "extract/extraction_pass.h"

#include "archive/archive.h"
#include "browse/entry_name_reader.h"
#include "browse/entry_path.h"
#include "browse/owned_archive.h"
#include "browse/pass_progress.h"
#include "extract/entry_extraction.h"
#include "extract/target_path.h"

#include <cerrno>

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
                               PassProgress* progress, bool keepGoing)
    : m_selection(selection), m_prompter(prompter), m_progress(progress), m_keepGoing(keepGoing) {}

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
    if (directory.Open(target.path) == TargetDirectory::Opening::refused) {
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

bool ExtractionPass::IsWritten(const EntryName& name) const {
    return !name.isFolder && m_selection.Matches(name.path) && !HasParentComponent(name.path);
}

void ExtractionPass::ExtractEntries(archive_handle* archive, uint64_t entryCount,
                                    TargetDirectory& directory, const wxString& shownDirectory,
                                    ExtractionSummary& summary) {
    ProgressMeter progress(m_progress);
    if (progress.Active()) {
        const EntryTotals totals = CountEntries(
            archive, entryCount, [this](const EntryName& name) { return IsWritten(name); });
        progress.SetTotals(totals.entries, totals.bytes);
    }
    EntryDataBuffer buffer;
    const PasswordHold password;
    const int walked = WalkEntries(archive, entryCount, [&](const EntryNameReader& entry) {
        if (!IsWritten(entry.name))
            return true;
        const std::string& path = entry.name.path;
        if (!progress.StartEntry(path)) {
            summary.cancelled = true;
            return false;
        }
        const EntryToWrite target{path, TargetPathFor(shownDirectory, TextFromUtf8(path)),
                                  archive_data_method(&entry.info)};
        switch (ExtractEntry(archive, directory, target, m_prompter, buffer, progress)) {
        case EntryOutcome::written:
            ++summary.written;
            break;
        case EntryOutcome::kept:
            ++summary.kept;
            // Counted as done, so the totals are reached when the pass is.
            progress.AddBytes(entry.info.uncompressed_size);
            break;
        case EntryOutcome::failed:
            ++summary.failed;
            if (!m_keepGoing)
                return false;
            break;
        case EntryOutcome::cancelled:
            summary.cancelled = true;
            return false;
        }
        if (!progress.FinishEntry()) {
            summary.cancelled = true;
            return false;
        }
        return true;
    });
    if (walked != ARCHIVE_OK)
        m_prompter.ReportFailure(ReaderFailure(FailureKind::readArchive, walked));
    if (!summary.cancelled)
        progress.Finish();
}
