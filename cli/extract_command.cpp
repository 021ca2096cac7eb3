#include "cli/extract_command.h"

#include "archive/crypto/password_provider.h"
#include "browse/entry_name_reader.h"
#include "browse/entry_path.h"
#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/failure_text.h"
#include "cli/path_selection.h"
#include "cli/restore_report.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kUsageError = 2;

// A line on standard error for every entry that the selection covers and that is not written
// all the same; every entry goes on to the report, when there is one.
class PassedOverLines : public EntryAccountant {
public:
    PassedOverLines(TerminalLine& line, bool quiet, EntryAccountant* report)
        : m_line(line), m_quiet(quiet), m_report(report) {}
    void Account(const EntryAccount& account) override {
        if (!m_quiet && IsPassedOver(account.fate))
            m_line.Print("sequestor: " + PassedOverText(account.fate, account.entry.name.path));
        if (m_report != nullptr)
            m_report->Account(account);
    }
    std::optional<DigestAlgorithm> DigestWanted() const override {
        return m_report != nullptr ? m_report->DigestWanted() : std::nullopt;
    }

private:
    TerminalLine& m_line;
    bool m_quiet;
    EntryAccountant* m_report;
};

// The report's file, opened before anything is extracted: a report that cannot be written stops
// the run before it starts.
struct ReportFile {
    std::FILE* file = nullptr;
    bool owned = false;
    ~ReportFile() {
        if (owned)
            std::fclose(file);
    }
};

wxString Shown(const std::string& bytes) {
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    return utf8.empty() && !bytes.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size())
                                          : utf8;
}

} // namespace

bool PasswordAvailable(TerminalLine& line) {
    const unsigned char* bytes = nullptr;
    int length = 0;
    if (get_archive_password(1, bytes, length) == 0) {
        release_archive_password();
        return true;
    }
    line.Print("sequestor: " + FailureCause({FailureKind::password}));
    return false;
}

int RunExtract(const ExtractOptions& options) {
    TerminalLine line(options.quiet);
    if (!PasswordAvailable(line))
        return 1;
    std::unique_ptr<SelectionSet> selection;
    if (const int status =
            SelectByPaths(options.archive, options.paths, options.literalPaths, line, selection);
        status != 0)
        return status;
    const ExtractionTarget target{options.directory, Shown(options.directory)};
    ReportFile reportFile;
    std::optional<RestoreReport> report;
    if (!options.report.empty()) {
        reportFile.owned = options.report != "-";
        reportFile.file = reportFile.owned ? std::fopen(options.report.c_str(), "w") : stdout;
        if (reportFile.file == nullptr) {
            line.Print("sequestor: cannot write the report '" + PrintableText(options.report) +
                       "': " + std::strerror(errno));
            return 1;
        }
        report.emplace(reportFile.file, options.archive, options.directory);
    }
    TerminalPrompter prompter(line, options.overwrite, target);
    TerminalProgress progress(line, TerminalProgress::Pass::extraction);
    PassedOverLines passedOver(line, options.quiet, report ? &*report : nullptr);
    ExtractionSettings settings;
    settings.keepGoing = options.keepGoing;
    settings.restoreTimes = options.restoreTimes;
    settings.stageNewFiles = true;
    settings.passOverDuplicates = true;
    settings.accountant = &passedOver;
    const ExtractionSummary summary = ExtractionPass(*selection, prompter, &progress, settings)
                                          .Run(options.archive.c_str(), target);
    const bool reported = !report || report->Finish(summary);
    if (!reported)
        line.Print("sequestor: cannot write the report '" + PrintableText(options.report) + "'");
    if (summary.cancelled) {
        const int signal = CaughtStopSignal();
        line.Print("sequestor: " + InterruptedText(signal) +
                   "; the file being written was not left behind");
        return StatusForStopSignal(signal);
    }
    if (!options.quiet && (options.keepGoing || summary.failed > 0 || summary.passedOver > 0)) {
        line.Print("sequestor: " + std::to_string(summary.written) + " extracted, " +
                   std::to_string(summary.kept) + " kept, " + std::to_string(summary.failed) +
                   " failed, " + std::to_string(summary.passedOver) + " passed over");
    }
    return prompter.Errors() == 0 && summary.passedOver == 0 && reported ? 0 : 1;
}
