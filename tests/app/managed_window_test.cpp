// The main window under a real window manager (openbox on the test display), where frames,
// stacking, focus and exposure come into play: it starts without a GTK complaint (the test main
// fails a test on any); a question during a pass stays above the progress dialog with the focus,
// so nothing clicked or typed on the dialog answers it; closing the window during a pass cancels
// the pass, then closes the window; and the window repaints what the chooser covered before the
// pass starts.
#include "app/tarnwick_window.h"
#include "browse/treelist/tree_list_main_window.h"
#include "extract/entry_data.h"
#include "tests/extract/support/key_file.h"
#include "tests/support/paint_counter.h"
#include "tests/support/pass_window_test.h"
#include "tests/support/reader_faults.h"
#include "tests/support/window_manager.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs the event loop until the condition holds or the time is up.
bool YieldUntil(const std::function<bool()>& condition, milliseconds limit = milliseconds(10000)) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        wxYield();
        wxMilliSleep(10);
    }
    return true;
}

GtkWidget* WidgetOf(wxWindow* window) {
    return static_cast<GtkWidget*>(window->GetHandle());
}

bool OnScreen(GtkWidget* widget) {
    return widget != nullptr && gtk_widget_get_mapped(widget) &&
           gdk_window_is_viewable(gtk_widget_get_window(widget));
}

Window XidOf(GtkWidget* widget) {
    return gdk_x11_window_get_xid(gtk_widget_get_window(widget));
}

// The managed windows from the bottom of the stack to its top, as the manager keeps them.
std::vector<Window> StackingOrder() {
    Display* display = gdk_x11_get_default_xdisplay();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &left, &value) == Success &&
        value != nullptr) {
        const auto* list = reinterpret_cast<const Window*>(value);
        windows.assign(list, list + count);
    }
    if (value != nullptr)
        XFree(value);
    return windows;
}

testing::AssertionResult StackedAbove(GtkWidget* upper, GtkWidget* lower) {
    const std::vector<Window> order = StackingOrder();
    const auto upperAt = std::find(order.begin(), order.end(), XidOf(upper));
    const auto lowerAt = std::find(order.begin(), order.end(), XidOf(lower));
    if (upperAt == order.end() || lowerAt == order.end())
        return testing::AssertionFailure() << "a window is not managed";
    if (upperAt < lowerAt)
        return testing::AssertionFailure() << "the box is below the progress dialog";
    return testing::AssertionSuccess();
}

// Asks the window manager to close the window, as its close button does.
void RequestClose(wxWindow* window) {
    Display* display = gdk_x11_get_default_xdisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XidOf(WidgetOf(window));
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from the user, through a pager or a task bar
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

wxRect FrameOf(GtkWidget* widget) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

wxRect AreaOf(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    return wxRect(x, y, gdk_window_get_width(window), gdk_window_get_height(window));
}

// A point of the dialog's title bar (away from its icon and buttons) or of its own area that the
// box leaves in sight, for a click that reaches the dialog; (-1, -1) when the box hides it all.
wxPoint VisiblePoint(GtkWidget* dialog, GtkWidget* box, bool titleBar) {
    const wxRect frame = FrameOf(dialog);
    const wxRect area = AreaOf(dialog);
    const int top = titleBar ? (frame.GetTop() + area.GetTop()) / 2 : area.GetTop() + 8;
    const int bottom = titleBar ? top : area.GetBottom() - 8;
    const wxRect covered = FrameOf(box);
    for (const int y : {top, (top + bottom) / 2, bottom}) {
        for (const int x :
             {area.GetLeft() + area.GetWidth() / 2, area.GetLeft() + area.GetWidth() / 4,
              area.GetLeft() + area.GetWidth() * 3 / 4}) {
            if (!covered.Contains(x, y))
                return wxPoint(x, y);
        }
    }
    return wxPoint(-1, -1);
}

// The files on disk, each content cut short, so a failure does not print megabytes.
DiskState Shortened(DiskState files) {
    for (std::string& file : files) {
        if (file.size() > 40)
            file = file.substr(0, 40) + "...";
    }
    return files;
}

// Answers the directory chooser with a directory after a window stood over the main window and
// went, as the chooser's own window does: the main window has that part to repaint.
class ChooseDirectoryOverWindow : public wxExpectModalBase<wxDirDialog, ChooseDirectoryOverWindow> {
public:
    ChooseDirectoryOverWindow(const wxString& path, bool& gone) : m_path(path), m_gone(gone) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override {
        wxWindow* window = dialog->GetParent();
        auto* cover = new wxFrame(window, wxID_ANY, "Select a directory",
                                  window->GetScreenPosition(), window->GetSize());
        cover->Show();
        EXPECT_TRUE(YieldUntil([cover] { return OnScreen(WidgetOf(cover)); }));
        YieldUntil([] { return false; }, milliseconds(200));
        cover->Destroy();
        m_gone = true;
        // What the chooser's OK button leaves as its answer.
        dialog->wxDirDialogBase::SetPath(m_path);
        return wxID_OK;
    }

private:
    wxString m_path;
    bool& m_gone;
};

// Lets each message box through to the screen and notes it while it is up.
class BoxWatch : public wxModalDialogHook {
public:
    BoxWatch() { Register(); }
    ~BoxWatch() override { Unregister(); }

    // The box on the screen, or null.
    GtkWidget* Shown() const {
        GtkWidget* widget = m_box ? WidgetOf(m_box) : nullptr;
        return OnScreen(widget) ? widget : nullptr;
    }
    int Count() const { return m_count; }

protected:
    int Enter(wxDialog* dialog) override {
        m_box = dynamic_cast<wxMessageDialog*>(dialog);
        ++m_count;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_box = nullptr; }

private:
    wxMessageDialog* m_box = nullptr;
    int m_count = 0;
};

// Steps run one after the other from the event loop, which may be a box's own: each waits until
// its condition holds, then acts.
class Script {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit Script(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Run(); });
        m_timer.Start(30);
    }
    bool Done() const { return m_next == m_steps.size(); }

private:
    void Run() {
        if (Done() || !m_steps[m_next].ready())
            return;
        m_steps[m_next++].act();
        if (Done())
            m_timer.Stop();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    wxTimer m_timer;
};

class ManagedWindowTest : public PassWindowTest {
protected:
    static void SetUpTestSuite() {
        // Before the first window: GTK looks for the manager when a window first shows.
        s_manager = std::make_unique<WindowManager>();
        PassWindowTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() { s_manager.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_manager->Running()) << "openbox did not start";
        PassWindowTest::SetUp();
        ASSERT_TRUE(YieldUntil([this] { return OnScreen(WidgetOf(m_window)); }));
    }

    // Runs the pass and asks to close the window a moment after the progress dialog shows;
    // returns the seconds from the request to the end of the pass.
    double CloseDuringPass(const std::function<void()>& pass) {
        ProgressDialogWatch watch;
        Clock::time_point requestedAt;
        const Script script({{[&] {
                                  return watch.dialog != nullptr &&
                                         Clock::now() - watch.shownAt > milliseconds(300);
                              },
                              [&] {
                                  requestedAt = Clock::now();
                                  RequestClose(m_window);
                              }}});
        pass();
        EXPECT_TRUE(script.Done());
        return std::chrono::duration<double>(Clock::now() - requestedAt).count();
    }

    static std::unique_ptr<WindowManager> s_manager;
};

std::unique_ptr<WindowManager> ManagedWindowTest::s_manager;

// The manager frames the window once it knows the frame's size: the window is laid out at its
// own size from the start, with no GTK complaint about a bar given less than its minimum.
TEST_F(ManagedWindowTest, StartsAtItsOwnSize) {
    YieldUntil([] { return false; }, milliseconds(300));
    EXPECT_EQ(m_window->GetSize(), wxSize(640, 480));
}

// "slow" keeps the pass going until the dialog shows; the questions about "old1" and "old2" come
// while it is up. For each the user clicks on the dialog (its title bar, then a part of its own
// area that the box leaves in sight) before pressing a key: the box stays on top with the focus
// and the dialog, Cancel included, takes no input, so Return answers the box Yes and Escape
// answers it No, as the box shows, and the pass goes on.
TEST_F(ManagedWindowTest, QuestionStaysAboveTheProgressDialogWithTheFocus) {
    WriteArchive({Stored("slow", std::string(64 * EntryDataBuffer::kSize, 's')),
                  Stored("old1", "new 1"), Stored("old2", "new 2"), Stored("after", "after")});
    Open();
    SelectAll();
    CreateDiskState(m_root.Path() / "out", {"old1=old 1", "old2=old 2"});
    const KeyFile key(m_root / "key", zipfix::binary_password());

    ProgressDialogWatch watch;
    BoxWatch boxes;
    wxUIActionSimulator input;
    auto settled = Clock::now();
    const auto pause = [&settled] { return Clock::now() - settled > milliseconds(400); };
    std::vector<wxPoint> clicked;
    const auto clickDialog = [&](bool titleBar) {
        const wxPoint at = VisiblePoint(WidgetOf(watch.dialog), boxes.Shown(), titleBar);
        clicked.push_back(at);
        input.MouseMove(at);
        input.MouseClick();
        settled = Clock::now();
    };
    const auto press = [&](int key) {
        input.Char(key);
        settled = Clock::now();
    };
    struct Seen {
        testing::AssertionResult boxAbove = testing::AssertionFailure();
        bool boxFocused = false;
        bool cancelEnabled = true;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        GtkWidget* box = boxes.Shown();
        GtkWidget* dialog = WidgetOf(watch.dialog);
        seen.push_back({StackedAbove(box, dialog), gtk_window_is_active(GTK_WINDOW(box)) != 0,
                        watch.dialog->FindWindow(wxID_CANCEL)->IsEnabled()});
    };
    const auto boxUp = [&](int count) {
        return [&, count] {
            return watch.dialog != nullptr && boxes.Count() == count && boxes.Shown() != nullptr &&
                   pause();
        };
    };
    const Script script({
        {boxUp(1), [&] { clickDialog(true); }},
        {pause, look},
        {pause, [&] { press(WXK_RETURN); }},
        {boxUp(2), [&] { clickDialog(false); }},
        {pause, look},
        {pause, [&] { press(WXK_ESCAPE); }},
    });
    {
        const SlowReaderCalls slow(ReaderCall::readEntry, milliseconds(20));
        m_window->ExtractSelection(m_root / "out");
    }

    EXPECT_TRUE(script.Done());
    for (const wxPoint& at : clicked)
        EXPECT_NE(at, wxPoint(-1, -1)) << "the box hides the whole dialog";
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& look : seen) {
        EXPECT_TRUE(look.boxAbove);
        EXPECT_TRUE(look.boxFocused);
        EXPECT_FALSE(look.cancelEnabled);
    }
    EXPECT_EQ(boxes.Count(), 2);
    EXPECT_EQ(Shortened(ReadDiskState(m_root / "out")),
              Shortened({"after=after", "old1=new 1", "old2=old 2",
                         "slow=" + std::string(64 * EntryDataBuffer::kSize, 's')}));
}

// Closing the window during a pass stops the pass as Cancel does, then closes the window: "big",
// read in 64 slow pieces, leaves nothing, and "after" is not reached.
TEST_F(ManagedWindowTest, ClosingTheWindowCancelsTheExtractionThenClosesIt) {
    WriteArchive({Stored("first", "first"),
                  Stored("big", std::string(64 * EntryDataBuffer::kSize, 'b')),
                  Stored("after", "after")});
    Open();
    SelectAll();
    const KeyFile key(m_root / "key", zipfix::binary_password());
    const double stopSeconds = CloseDuringPass([this] {
        const SlowReaderCalls slow(ReaderCall::readEntry, milliseconds(20));
        m_window->ExtractSelection(m_root / "out");
    });
    // Stopped at the next report, a tenth of a second away at most; generous for slow builds.
    EXPECT_LT(stopSeconds, 1.0);
    EXPECT_EQ(Shortened(ReadDiskState(m_root / "out")), DiskState({"first=first"}));
    EXPECT_TRUE(YieldUntil([this] { return !m_window; })) << "the window stays";
}

TEST_F(ManagedWindowTest, ClosingTheWindowCancelsTheListingThenClosesIt) {
    std::vector<zipfix::EntryPlan> entries;
    for (int i = 0; i < 60; ++i)
        entries.push_back(Stored("f" + std::to_string(i), "x"));
    WriteArchive(entries);
    const double stopSeconds = CloseDuringPass([this] {
        const SlowReaderCalls slow(ReaderCall::entryInfo, milliseconds(20));
        Open();
    });
    EXPECT_LT(stopSeconds, 1.0);
    ASSERT_TRUE(m_window);
    wxFileTreeCtrl& tree = *m_window->GetTree();
    EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem()), 0u);
    EXPECT_TRUE(YieldUntil([this] { return !m_window; })) << "the window stays";
}

// The window paints what the chooser uncovered before the pass writes its first entry, not half a
// second into the pass when the progress dialog lets it.
TEST_F(ManagedWindowTest, RepaintsWhatTheChooserCoveredBeforeThePass) {
    WriteArchive(
        {Stored("first", "first"), Stored("big", std::string(64 * EntryDataBuffer::kSize, 'b'))});
    Open();
    SelectAll();
    const KeyFile key(m_root / "key", zipfix::binary_password());
    const std::filesystem::path out = m_root / "out";
    bool chooserGone = false;
    std::optional<bool> writtenAtFirstPaint;
    const PaintCounter treePaints(m_window->GetTree()->GetMainWindow(), [&] {
        if (chooserGone && !writtenAtFirstPaint)
            writtenAtFirstPaint = std::filesystem::exists(out / "first");
        return chooserGone;
    });
    {
        const SlowReaderCalls slow(ReaderCall::readEntry, milliseconds(20));
        wxCommandEvent extract(wxEVT_MENU, ID_EXTRACT);
        wxTEST_DIALOG(m_window->ProcessWindowEvent(extract),
                      ChooseDirectoryOverWindow(out.string(), chooserGone));
    }
    ASSERT_TRUE(writtenAtFirstPaint.has_value()) << "the window never repainted";
    EXPECT_FALSE(*writtenAtFirstPaint);
    EXPECT_TRUE(std::filesystem::exists(out / "big"));
}

} // namespace
