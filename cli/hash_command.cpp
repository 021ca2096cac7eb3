/*
 * Runs the ordinary extraction pass over the selected entries with a sink that drops every byte,
 * and collects the digest the pass computes for each written entry. DigestLines is the pass's
 * accountant. It requests the chosen algorithm, prints each digest as a sha256sum line or a JSON
 * array member, and reports passed-over entries. RunHash selects the entries and opens and closes
 * the JSON document around the pass. It then turns cancellation, output errors, failed entries and
 * passed-over entries into the exit status.
 */
#include "cli/hash_command.h"

#include "browse/entry_name_reader.h"
#include "browse/printable_text.h"
#include "cli/console.h"
#include "cli/entry_failure_lines.h"
#include "cli/json_text.h"
#include "cli/path_selection.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "extract/extraction_pass.h"
#include "extract/target_path.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HashOptions {
    std::string archive;
    std::vector<std::string> paths; // as for extract
    bool literalPaths = false;
    DigestAlgorithm algorithm = DigestAlgorithm::sha256;
    bool json = false;
    bool quiet = false;
};

// Gives the lower-case name used in the JSON output; any value outside the enum also yields
// sha256.
const char* NameOf(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::sha1:
        return "sha1";
    case DigestAlgorithm::md5:
        return "md5";
    case DigestAlgorithm::sha256:
        break;
    }
    return "sha256";
}

// The name as sha256sum prints it: a name with a backslash, a line feed or a carriage return has
// them escaped, and its line starts with a backslash.
std::string ChecksumName(const std::string& name, bool& escaped) {
    // escaped reports whether any byte changed, and the caller then starts the line with a
    // backslash. For example, a newline inside a name becomes backslash-n with escaped set.
    std::string out;
    escaped = false;
    for (const char c : name) {
        if (c == '\\' || c == '\n' || c == '\r') {
            escaped = true;
            out += '\\';
            out += c == '\\' ? '\\' : c == '\n' ? 'n' : 'r';
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts and drops all data, so the pass decrypts and checks entries while writing nothing; each
// write reports success.
class BitsNowhere : public EntryDataSink {
public:
    bool Write(const void*, size_t) override { return true; }
};

// A line (or a JSON object) for every entry hashed; a line on standard error for every entry
// passed over, as extract names them.
class DigestLines : public EntryAccountant {
public:
    DigestLines(const HashOptions& options, TerminalLine& line)
        : m_options(options), m_line(line), m_terminal(IsTerminal(StandardStream::output)) {}

    // Naming an algorithm makes the pass compute a digest over each entry's data and hand it over
    // in the account.
    std::optional<DigestAlgorithm> DigestWanted() const override { return m_options.algorithm; }

    void Account(const EntryAccount& account) override {
        // Quiet hides these lines, but passed-over entries still count against the exit status in
        // RunHash.
        if (IsPassedOver(account.fate) && !m_options.quiet)
            m_line.Print("sequestor: " + PassedOverText(account.fate, account.entry.name.path));
        // Only written entries with a digest get a line; every other fate ends here.
        if (account.fate != EntryFate::written || account.digest == nullptr)
            return;
        // The file's name below the directory that extract writes to.
        const std::string name = PlaceOf(account.entry.name.path);
        // The progress line is cleared first, so a digest is not printed over it.
        m_line.Clear();
        if (m_options.json) {
            // Every object after the first starts with a comma. Together with the header and the
            // "]}" that RunHash writes, this yields one JSON document.
            WriteText(stdout, std::string(m_first ? "" : ",") + "{\"path\":" + JsonString(name) +
                                  ",\"size\":" + std::to_string(account.digest->size) + ",\"" +
                                  NameOf(m_options.algorithm) + "\":\"" + account.digest->digest +
                                  "\"}");
        } else {
            // On a terminal a crafted name must not drive it: printed as every name is printed.
            bool escaped = false;
            const std::string shown =
                m_terminal ? PrintableText(name) : ChecksumName(name, escaped);
            // On a terminal, PrintableText does the escaping, and any change it made counts as
            // escaped, so the line still gets the leading backslash.
            escaped = escaped || (m_terminal && shown != name);
            WriteText(stdout, (escaped ? "\\" : "") + account.digest->digest + "  " + shown + "\n");
        }
        m_first = false;
    }

private:
    const HashOptions& m_options;
    TerminalLine& m_line;
    bool m_terminal;
    // Tells whether the next JSON object needs a leading comma.
    bool m_first = true;
};

int RunHash(const HashOptions& options) {
    TerminalLine line(options.quiet);
    std::unique_ptr<SelectionSet> selection;
    if (const int status =
            SelectForReading(options.archive, options.paths, options.literalPaths, line, selection);
        status != 0)
        return status;
    // The static 64 KiB buffer outlives this call and makes stdout fully buffered. It is installed
    // before anything is written to stdout, as setvbuf requires.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (options.json)
        WriteText(stdout, "{\"archive\":" + JsonString(options.archive) + ",\"algorithm\":\"" +
                              NameOf(options.algorithm) + "\",\"entries\":[");
    EntryFailureLines failures(line);
    DigestLines digests(options, line);
    BitsNowhere nowhere;
    ExtractionSettings settings;
    // keepGoing stops one failed entry from ending the pass. passOverDuplicates passes over a
    // later entry with an earlier entry's path, so each path gets one digest.
    settings.keepGoing = true;
    settings.passOverDuplicates = true;
    settings.accountant = &digests;
    settings.sink = &nowhere;
    ExtractionSummary summary;
    {
        // The progress display exists only for the pass, inside this block, and is destroyed
        // before the JSON is closed and the final messages print.
        TerminalProgress progress(line, TerminalProgress::Pass::check);
        summary = ExtractionPass(*selection, failures, &progress, settings)
                      .Run(options.archive.c_str(), ExtractionTarget{});
    }
    if (options.json)
        WriteText(stdout, "]}\n");
    if (summary.cancelled) {
        // Flushing first puts the digests already computed out before the interruption message;
        // the exit status follows the caught signal.
        std::fflush(stdout);
        line.Print("sequestor: " + InterruptedText(CaughtStopSignal()));
        return StatusForStopSignal(CaughtStopSignal());
    }
    // Checking ferror as well as fflush also catches failures of earlier buffered writes.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        line.Print("sequestor: cannot write the digests");
        return 1;
    }
    // Any failed or passed-over entry gives status 1, even when every other digest printed.
    return failures.Errors() == 0 && summary.passedOver == 0 ? 0 : 1;
}

} // namespace

Command SetUpHashCommand(CLI::App& program, SharedOptions& shared) {
    // The options live in a shared_ptr captured by the run callback, because they must outlive
    // this function until parsing fills them.
    auto options = std::make_shared<HashOptions>();
    CLI::App* hash = program.add_subcommand(
        "hash", "Print the digests of the entries below the PATHs (all without PATH) as "
                "sha256sum does, decrypting and checking them but writing nothing");
    hash->fallthrough();
    hash->add_option("ARCHIVE", options->archive, "The ZIP archive")->required();
    hash->add_option("PATH", options->paths, "As for extract; none means everything");
    // CheckedTransformer maps an accepted name to its enum value and rejects every other name.
    const std::map<std::string, DigestAlgorithm> algorithms = {{"sha256", DigestAlgorithm::sha256},
                                                               {"sha1", DigestAlgorithm::sha1},
                                                               {"md5", DigestAlgorithm::md5}};
    hash->add_option("--algorithm", options->algorithm, "sha256 (the default), sha1 or md5")
        ->transform(CLI::CheckedTransformer(algorithms))
        ->type_name("NAME");
    hash->add_flag("--json", options->json, "One JSON document, for scripts");
    hash->add_flag("--literal", options->literalPaths, "Take each PATH as it stands");
    AddPasswordFileOption(*hash, shared);
    AddQuietOption(*hash, shared);
    return {hash, [options, &shared] {
                // Quiet is copied in at run time, since the shared option is set only by parsing.
                options->quiet = shared.quiet;
                return RunHash(*options);
            }};
}
