#include "cli/extract_command.h"

#include "browse/entry_name_reader.h"
#include "browse/entry_path.h"
#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/console.h"
#include "cli/failure_text.h"
#include "cli/named_file.h"
#include "cli/path_selection.h"
#include "cli/restore_report.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_prompter.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

struct ExtractOptions {
    std::string archive;
    std::string directory;
    std::vector<std::string> paths; // as `sequestor list` prints them; none selects everything
    bool literalPaths = false;      // the paths as they stand, with no escapes read back
    std::string overwrite;          // ask, always or never; none chooses by the terminal
    bool keepGoing = false;
    bool restoreTimes = true; // the entries' modification times, not the time of writing
    std::string report;       // the restore report's file, "-" for standard output; none when empty
};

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

// The directory as the file system names it, and as messages show it.
ExtractionTarget TargetOf(const std::string& directory) {
#ifdef _WIN32
    // Arguments arrive as UTF-8, which spells every wide name.
    return TargetFromChosenPath(wxString::FromUTF8(directory));
#else
    // A name in bytes that are not UTF-8 is shown with each byte as a character.
    const wxString utf8 = wxString::FromUTF8(directory.data(), directory.size());
    return {directory, utf8.empty() && !directory.empty()
                           ? wxString(directory.data(), wxConvISO8859_1, directory.size())
                           : utf8};
#endif
}

// Asked on a terminal, as the window asks; elsewhere nothing is overwritten unless told.
OverwritePolicy PolicyOf(const std::string& overwrite) {
    const std::map<std::string, OverwritePolicy> policies = {{"ask", OverwritePolicy::ask},
                                                             {"always", OverwritePolicy::always},
                                                             {"never", OverwritePolicy::never}};
    if (!overwrite.empty())
        return policies.at(overwrite);
    const bool terminal = IsTerminal(StandardStream::input) && IsTerminal(StandardStream::error);
    return terminal ? OverwritePolicy::ask : OverwritePolicy::never;
}

int RunExtract(const ExtractOptions& options, bool quiet) {
    TerminalLine line(quiet);
    std::unique_ptr<SelectionSet> selection;
    if (const int status =
            SelectForReading(options.archive, options.paths, options.literalPaths, line, selection);
        status != 0)
        return status;
    const ExtractionTarget target = TargetOf(options.directory);
    ReportFile reportFile;
    std::optional<RestoreReport> report;
    if (!options.report.empty()) {
        reportFile.owned = options.report != "-";
        reportFile.file = reportFile.owned ? OpenNamedFile(options.report, "w") : stdout;
        if (reportFile.file == nullptr) {
            line.Print("sequestor: cannot write the report '" + PrintablePath(options.report) +
                       "': " + std::strerror(errno));
            return 1;
        }
        report.emplace(reportFile.file, options.archive, options.directory);
    }
    TerminalPrompter prompter(line, PolicyOf(options.overwrite), target);
    TerminalProgress progress(line, TerminalProgress::Pass::extraction);
    PassedOverLines passedOver(line, quiet, report ? &*report : nullptr);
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
        line.Print("sequestor: cannot write the report '" + PrintablePath(options.report) + "'");
    if (summary.cancelled) {
        const int signal = CaughtStopSignal();
        line.Print("sequestor: " + InterruptedText(signal) +
                   "; the file being written was not left behind");
        return StatusForStopSignal(signal);
    }
    if (!quiet && (options.keepGoing || summary.failed > 0 || summary.passedOver > 0)) {
        line.Print("sequestor: " + std::to_string(summary.written) + " extracted, " +
                   std::to_string(summary.kept) + " kept, " + std::to_string(summary.failed) +
                   " failed, " + std::to_string(summary.passedOver) + " passed over");
    }
    return prompter.Errors() == 0 && summary.passedOver == 0 && reported ? 0 : 1;
}

} // namespace

Command SetUpExtractCommand(CLI::App& program, SharedOptions& shared) {
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* extract = program.add_subcommand(
        "extract", "Write the entries below the PATHs (all without PATH) to DIR");
    extract->fallthrough();
    extract->add_option("ARCHIVE", options->archive, "The ZIP archive")->required();
    extract->add_option(
        "PATH", options->paths,
        "A file as `list` prints it, or a folder (the start of such paths, ending in /); none "
        "means everything");
    extract->add_option("-d,--directory", options->directory, "The target directory")
        ->required()
        ->type_name("DIR");
    extract
        ->add_option("--overwrite", options->overwrite,
                     "Existing files: ask (the default on a terminal), always, or never (the "
                     "default otherwise)")
        ->check(CLI::IsMember({"ask", "always", "never"}));
    extract
        ->add_option("--report", options->report,
                     "Write a JSON restore report to FILE (- for standard output): every entry "
                     "with what became of it, and the SHA-256 of every file written")
        ->type_name("FILE");
    extract->add_flag("!--no-times", options->restoreTimes,
                      "Give the files the time of their writing, not the archive's modification "
                      "times");
    extract->add_flag("--keep-going", options->keepGoing,
                      "Report every failed entry and go on; end with a summary");
    extract->add_flag("--literal", options->literalPaths,
                      "Take each PATH as it stands (as `list --json` gives it), reading no "
                      "escapes");
    AddPasswordFileOption(*extract, shared);
    AddQuietOption(*extract, shared);
    return {extract, [options, &shared] { return RunExtract(*options, shared.quiet); }};
}
