#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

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

bool IsTerminal(StandardStream stream) {
    return isatty(DescriptorOf(stream)) == 1;
}

size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
