#include "cli/terminal_prompter.h"

#include "browse/printable_text.h"
#include "cli/failed_directory.h"
#include "cli/failure_text.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

enum class Answer { yes, no, endOfInput, interrupted };

// One line of standard input, read a byte at a time so that what follows it is left for the next
// question. Ctrl+C (or another stop signal) while it waits gives up at once: the stop signals are
// blocked except inside the wait, so one cannot slip in between the look at the flag and the wait.
Answer ReadAnswer() {
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    for (const int stop : StopSignalNumbers())
        sigaddset(&interrupt, stop);
    sigprocmask(SIG_BLOCK, &interrupt, &previous);
    Answer answer = Answer::no;
    bool first = true;
    for (;;) {
        if (TerminalProgress::Interrupted()) {
            answer = Answer::interrupted;
            break;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&input, 1, nullptr, &previous) < 0) {
            if (errno == EINTR)
                continue;
            answer = Answer::endOfInput;
            break;
        }
        char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            answer = first ? Answer::endOfInput : answer;
            break;
        }
        if (byte == '\n')
            break;
        if (first)
            answer = byte == 'y' || byte == 'Y' ? Answer::yes : Answer::no;
        first = false;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return answer;
}

} // namespace

bool TerminalPrompter::AskOverwrite(const wxString& targetPath) {
    // The window's question, asked on the terminal.
    const std::string question =
        "File '" + PrintableText(targetPath.utf8_string()) + "' already exists. Overwrite?";
    switch (m_policy) {
    case OverwritePolicy::always:
        return true;
    case OverwritePolicy::never:
        m_line.Print("sequestor: " + question + " No: the existing file is kept");
        return false;
    case OverwritePolicy::ask:
        break;
    }
    m_line.Clear();
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    const Answer answer = ReadAnswer();
    // End of input answers No, as closing the window's question does; after Ctrl+C the pass
    // stops before it touches the file (the progress sees the interrupt).
    if (answer == Answer::endOfInput || answer == Answer::interrupted)
        std::fputc('\n', stderr);
    return answer == Answer::yes;
}

void TerminalPrompter::ReportFailure(const PassFailure& failure) {
    ++m_errors;
    PassFailure shown = failure;
    // A name too long for the system is not the fault of one directory on the way.
    if (failure.kind == FailureKind::createDirectory && failure.systemError != ENAMETOOLONG)
        shown.targetPath = FailedDirectory(failure.targetPath);
    m_line.Print("sequestor: " + FailureText(shown));
}

wxString TerminalPrompter::FailedDirectory(const wxString& directory) const {
    // The directory is the shown target directory followed by UTF-8 entry components; the file
    // system knows it by its own bytes. Both have their separators at the same places.
    const std::string shown = directory.utf8_string();
    const std::string shownDirectory = m_target.shown.utf8_string();
    if (shown.compare(0, shownDirectory.size(), shownDirectory) != 0)
        return directory;
    const std::string native = m_target.path + shown.substr(shownDirectory.size());
    const size_t length = FailedDirectoryLength(native, m_target.path.size());
    const size_t separators = std::count(native.begin(), native.begin() + length, '/');
    size_t end = 0;
    for (size_t seen = 0; seen < separators; ++seen)
        end = shown.find('/', end) + 1;
    const size_t shownLength = length == native.size() ? shown.size() : shown.find('/', end);
    return wxString::FromUTF8(shown.substr(0, shownLength));
}
