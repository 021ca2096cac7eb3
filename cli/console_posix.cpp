/*
 * Carries out the console interface on a POSIX terminal with descriptors, ioctl and ANSI escapes.
 * Text goes through the stdio buffers, while WriteOutputBytes writes straight to the descriptor.
 */
#include "cli/console.h"

#include "cli/stop_signals.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int DescriptorOf(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return STDIN_FILENO;
    case StandardStream::output:
        return STDOUT_FILENO;
    case StandardStream::error:
        break;
    }
    return STDERR_FILENO;
}

} // namespace

// POSIX streams translate no line endings, so there is nothing to set.
void PrepareStandardStreams() {}

bool IsTerminal(StandardStream stream) {
    return isatty(DescriptorOf(stream)) == 1;
}

size_t TerminalColumns() {
    winsize size{};
    // A reported width of zero counts as unknown, like a failed ioctl.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool WriteOutputBytes(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, length);
        // A signal before anything went out retries the same write; a short write advances and
        // loops for the rest.
        if (written < 0 && errno == EINTR)
            continue;
        // A zero return would loop forever, so it counts as failure.
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

void DrawStatusLine(std::string_view text) {
    // The \r goes to the row's start and ESC [K erases to its end, so a shorter text leaves no
    // tail of the last one.
    std::fputs("\r\033[K", stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ClearStatusLine() {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

// Read a byte at a time, so that nothing after the line is taken. The stop signals are blocked
// except inside the wait, so one cannot slip in between the look at the flag and the wait.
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
        if (CaughtStopSignal() != 0) {
            answer = Answer::interrupted;
            break;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // ppoll unblocks the stop signals only while it waits, so one arriving there ends the wait
        // with EINTR and the loop looks at the flag again.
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
            // End of input after some characters keeps the first one's answer: "y" then end of
            // input is yes.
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
