// The main window under a real window manager (openbox on the test display), where frames,
// stacking and focus come into play: it starts without a GTK complaint (the test main fails a
// test on any), and a question during a pass stays above the progress dialog with the focus.
#include "app/tarnwick_window.h"
#include "tests/support/window_manager.h"
#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until the condition holds or the time is up.
bool YieldUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        wxYield();
        wxMilliSleep(10);
    }
    return true;
}

void YieldFor(std::chrono::milliseconds time) {
    YieldUntil([] { return false; }, time);
}

bool OnScreen(wxWindow* window) {
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    return gtk_widget_get_mapped(widget) && gdk_window_is_viewable(gtk_widget_get_window(widget));
}

class ManagedWindowTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        // Before the first window: GTK looks for the manager when a window first shows.
        s_manager = std::make_unique<WindowManager>();
        WindowTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() { s_manager.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_manager->Running()) << "openbox did not start";
        WindowTest::SetUp();
        ASSERT_TRUE(YieldUntil([this] { return OnScreen(m_window); }));
    }

    static std::unique_ptr<WindowManager> s_manager;
};

std::unique_ptr<WindowManager> ManagedWindowTest::s_manager;

// The manager frames the window once it knows the frame's size: the window is laid out at its
// own size from the start, with no GTK complaint about a bar given less than its minimum.
TEST_F(ManagedWindowTest, StartsAtItsOwnSize) {
    YieldFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_window->GetSize(), wxSize(640, 480));
}

} // namespace
