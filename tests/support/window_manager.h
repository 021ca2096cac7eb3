// A window manager on the test display, for the tests where frames, stacking and focus matter:
// the bare virtual display has none. It runs for the object's lifetime, and goes with the test
// process if that dies first.
#ifndef ORVANE_TESTS_SUPPORT_WINDOW_MANAGER_H
#define ORVANE_TESTS_SUPPORT_WINDOW_MANAGER_H

#include <sys/types.h>

class WindowManager {
public:
    // Starts openbox, unless a window manager runs already, and waits until it manages the
    // screen. Start it before the process shows its first window: GTK asks once a while whether
    // there is one.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return m_running; }

private:
    pid_t m_pid = -1;
    bool m_running = false;
};

#endif
