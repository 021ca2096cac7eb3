// The progress dialog through the real window: none for a short pass; for a long one it appears,
// the window under it repaints but takes no command, and its Cancel button stops the pass with
// the stated files left. The reader's calls are slowed down so a small archive makes a long pass.
#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "app/progress_dialog.h"
#include "app/tarnwick_window.h"
#include "browse/file_tree_ctrl.h"
#include "browse/treelist/tree_list_main_window.h"
#include "extract/entry_data.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/choose_file.h"
#include "tests/support/no_dialog_expected.h"
#include "tests/support/paint_counter.h"
#include "tests/support/pass_window_test.h"
#include "tests/support/reader_faults.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/testing.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ProgressWindowTest : public PassWindowTest {};

TEST_F(ProgressWindowTest, ShortPassShowsNoDialog) {
    WriteArchive({Stored("a", "a"), Stored("b", "b")});
    Open();
    SelectAll();
    const KeyFile key(m_root / "key", zipfix::binary_password());
    const ProgressDialogWatch watch;
    const NoDialogExpected noBoxes;
    m_window->ExtractSelection(m_root / "out");
    EXPECT_EQ(watch.dialog, nullptr);
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a=a", "b=b"}));
}

// "big" is read in 64 pieces of 20 ms each, over a second in all, over an old file of the same
// name. Cancel is clicked a moment after the dialog appears, in the middle of "big".
TEST_F(ProgressWindowTest, CancelStopsALongPassLeavingTheOldFile) {
    WriteArchive({Stored("first", "first"),
                  Stored("big", std::string(64 * EntryDataBuffer::kSize, 'b')),
                  Stored("after", "after")});
    Open();
    SelectAll();
    CreateDiskState(m_root.Path() / "out", {"big=old big"});
    const KeyFile key(m_root / "key", zipfix::binary_password());

    ProgressDialogWatch watch;
    bool commandsBlocked = false;
    Clock::time_point clickedAt;
    wxWindow* treeRows = m_window->GetTree()->GetMainWindow();
    const PaintCounter treePaints(treeRows, [&watch] { return watch.dialog != nullptr; });
    wxTimer clicker;
    clicker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (watch.dialog == nullptr ||
            Clock::now() - watch.shownAt < std::chrono::milliseconds(300))
            return;
        clicker.Stop();
        commandsBlocked = !m_window->IsEnabled();
        treeRows->Refresh();
        auto* cancel = wxDynamicCast(watch.dialog->FindWindow(wxID_CANCEL), wxButton);
        ASSERT_NE(cancel, nullptr);
        wxUIActionSimulator input;
        input.MouseMove(cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2);
        wxYield();
        clickedAt = Clock::now();
        input.MouseClick();
    });
    clicker.Start(50);
    {
        const SlowReaderCalls slow(ReaderCall::readEntry, std::chrono::milliseconds(20));
        // Questions are answered as before; only the old file's question comes.
        wxTEST_DIALOG(m_window->ExtractSelection(m_root / "out"),
                      wxExpectModal<wxMessageDialog>(wxID_YES).Describe("overwrite big"));
    }
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - clickedAt).count();

    ASSERT_NE(watch.dialog, nullptr);
    EXPECT_TRUE(commandsBlocked);
    EXPECT_GT(treePaints.Count(), 0);
    EXPECT_TRUE(m_window->IsEnabled());
    // Stopped at the next report, a tenth of a second away at most; generous for slow builds.
    EXPECT_LT(stopSeconds, 1.0);
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"big=old big", "first=first"}));
}

TEST_F(ProgressWindowTest, CancelledListingLeavesTheTreeEmpty) {
    std::vector<zipfix::EntryPlan> entries;
    for (int i = 0; i < 60; ++i)
        entries.push_back(Stored("f" + std::to_string(i), "x"));
    WriteArchive(entries);
    ProgressDialogWatch watch;
    wxTimer clicker;
    clicker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (watch.dialog == nullptr)
            return;
        clicker.Stop();
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(watch.dialog->FindWindow(wxID_CANCEL));
        watch.dialog->ProcessWindowEvent(cancel);
    });
    clicker.Start(50);
    {
        // No box follows: wxTEST_DIALOG fails on any dialog but the Open dialog.
        const SlowReaderCalls slow(ReaderCall::entryInfo, std::chrono::milliseconds(20));
        wxCommandEvent open(wxEVT_MENU, ID_OPEN);
        wxTEST_DIALOG(m_window->ProcessWindowEvent(open), ChooseFile(m_root / "archive.zip"));
    }
    ASSERT_NE(watch.dialog, nullptr);
    wxFileTreeCtrl& tree = *m_window->GetTree();
    ASSERT_TRUE(tree.GetRootItem().IsOk());
    EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem()), 0u);
}

} // namespace
