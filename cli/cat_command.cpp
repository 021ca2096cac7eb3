/*
 * Sets up the cat subcommand, which writes the checked, decrypted bytes of one file entry to
 * standard output. RunCat refuses a terminal as the output and selects the single path. It then
 * runs the extraction pass with a sink that writes to standard output in place of a target
 * directory. The exit status is 0, 1 after entry errors, or the status for a caught stop signal.
 */
#include "cli/cat_command.h"

#include "cli/console.h"
#include "cli/entry_failure_lines.h"
#include "cli/path_selection.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "extract/extraction_pass.h"

#include <memory>
#include <string>

namespace {

struct CatOptions {
    std::string archive;
    std::string path; // a file entry's path as for extract
    bool literalPath = false;
};

class StandardOutput : public EntryDataSink {
public:
    // Passes each chunk straight on, and the pass sees WriteOutputBytes's result.
    bool Write(const void* data, size_t length) override { return WriteOutputBytes(data, length); }
};

int RunCat(const CatOptions& options) {
    // No progress line: standard error belongs to the tool reading the bytes as much as to us.
    TerminalLine line(true);
    // The check comes before any archive work, so a terminal as the output is a usage error with
    // nothing read.
    if (IsTerminal(StandardStream::output)) {
        line.Print("sequestor: standard output is a terminal; send the bytes of a sample to a "
                   "pipe or a file");
        return kUsageError;
    }
    std::unique_ptr<SelectionSet> selection;
    // A nonzero status from the selection is already the exit status, and it is returned as it is.
    if (const int status = SelectForReading(options.archive, {options.path}, options.literalPath,
                                            line, selection, true);
        status != 0)
        return status;
    EntryFailureLines failures(line);
    StandardOutput out;
    ExtractionSettings settings;
    // The first entry of the path, as extract writes it.
    settings.passOverDuplicates = true;
    settings.sink = &out;
    ExtractionSummary summary;
    {
        TerminalProgress progress(line, TerminalProgress::Pass::check);
        // An empty target: every byte goes through the sink.
        summary = ExtractionPass(*selection, failures, &progress, settings)
                      .Run(options.archive.c_str(), ExtractionTarget{});
    }
    if (summary.cancelled) {
        line.Print("sequestor: " + InterruptedText(CaughtStopSignal()));
        return StatusForStopSignal(CaughtStopSignal());
    }
    if (failures.Errors() == 0)
        return 0;
    // Bytes already written cannot be taken back, so a failure found after them only earns a
    // warning and status 1.
    line.Print("sequestor: the bytes already written to standard output may be damaged");
    return 1;
}

} // namespace

Command SetUpCatCommand(CLI::App& program, SharedOptions& shared) {
    auto options = std::make_shared<CatOptions>();
    CLI::App* cat = program.add_subcommand(
        "cat", "Write one file entry, decrypted and checked, to standard output (not a terminal)");
    // With CLI11's fallthrough, options the subcommand does not know are passed on to the parent
    // program.
    cat->fallthrough();
    cat->add_option("ARCHIVE", options->archive, "The ZIP archive")->required();
    cat->add_option("PATH", options->path, "A file entry's path, as for extract")->required();
    cat->add_flag("--literal", options->literalPath, "Take PATH as it stands");
    AddPasswordFileOption(*cat, shared);
    // The lambda holds the shared options alive until parsing has filled them and the command
    // runs.
    return {cat, [options] { return RunCat(*options); }};
}
