/*
 * Starts openbox for the test display unless a window manager already runs, and stops it in the
 * destructor. Detection reads _NET_SUPPORTING_WM_CHECK on the root window and on the window it
 * names, with X errors ignored meanwhile since that window may be gone. The constructor forks, the
 * child execs openbox and dies with its parent, and the parent polls detection every 20 ms for up
 * to ten seconds.
 */
#include "tests/support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

Window CheckWindowOf(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    Window found = None;
    // Only a WINDOW property with exactly one item counts; XFree runs whenever a value was
    // returned.
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &left, &value) == Success &&
        count == 1)
        found = *reinterpret_cast<Window*>(value);
    if (value != nullptr)
        XFree(value);
    return found;
}

// A running window manager names a window of its own on the root window, and that window names
// itself; the root's property outlives a manager that has gone.
bool WindowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto previous = XSetErrorHandler(IgnoreError);
    const Window window = CheckWindowOf(display, DefaultRootWindow(display), check);
    const bool runs = window != None && CheckWindowOf(display, window, check) == window;
    // XSync makes errors from the reads arrive while IgnoreError is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return runs;
}

} // namespace

WindowManager::WindowManager() {
    if (WindowManagerRuns()) {
        m_running = true;
        // m_pid stays -1, so a manager found already running is not stopped.
        return;
    }
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come, so the child quits.
        if (getppid() != parent)
            _exit(1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (m_pid < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(m_running = WindowManagerRuns()) && std::chrono::steady_clock::now() < deadline) {
        // A child that has exited, as with 127 when openbox cannot be run, will never manage the
        // screen, so m_pid is cleared and the destructor kills nothing.
        if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WindowManager::~WindowManager() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}
