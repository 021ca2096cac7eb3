// A test of the main window's passes over an archive of the test's making: the archive in a
// temporary directory, opened through the Open command, everything selected; and a watch that
// notes when the progress dialog of a long pass shows.
#ifndef ORVANE_TESTS_SUPPORT_PASS_WINDOW_TEST_H
#define ORVANE_TESTS_SUPPORT_PASS_WINDOW_TEST_H

#include "app/command_ids.h"
#include "app/progress_dialog.h"
#include "browse/file_tree_ctrl.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/choose_file.h"
#include "tests/support/quarantine_entries.h"
#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/testing.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// Sees every event the application handles: notes when a progress dialog shows.
class ProgressDialogWatch : public wxEventFilter {
public:
    ProgressDialogWatch() { wxEvtHandler::AddFilter(this); }
    ~ProgressDialogWatch() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_SHOW && dialog == nullptr) {
            if (auto* shown = dynamic_cast<TarnwickProgressDialog*>(event.GetEventObject())) {
                dialog = shown;
                shownAt = std::chrono::steady_clock::now();
            }
        }
        return Event_Skip;
    }

    TarnwickProgressDialog* dialog = nullptr;
    std::chrono::steady_clock::time_point shownAt;
};

class PassWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_window->SetSize(640, 480);
        wxYield();
    }
    void WriteArchive(const std::vector<zipfix::EntryPlan>& entries) {
        zipfix::ArchivePlan plan;
        plan.entries = entries;
        const zipfix::Bytes archive = zipfix::build_zip(plan);
        WriteWholeFile(m_root / "archive.zip", archive.data(), archive.size());
    }
    void Open() {
        wxCommandEvent open(wxEVT_MENU, ID_OPEN);
        wxTEST_DIALOG(m_window->ProcessWindowEvent(open), ChooseFile(m_root / "archive.zip"));
    }
    // Every top-level row.
    void SelectAll() {
        m_window->GetTree()->SelectAll();
        ASSERT_GT(m_window->CollectSelection(), 0);
    }

    TempDir m_root;
};

#endif
