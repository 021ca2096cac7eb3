// One entry whose 65,535-byte name nests 32,767 levels deep, opened in the real window, every
// level expanded and everything selected: Extract must not build a path for every level (that
// took gigabytes and minutes). Its own binary, so the process's peak memory is the test's.
#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "browse/file_tree_ctrl.h"
#include "browse/treelist/tree_list_main_window.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/choose_file.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 32767;

// The process's peak resident memory since the last reset, in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Linux lets a process restart its own peak from what it uses now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class ExpectError : public wxExpectModalBase<wxMessageDialog, ExpectError> {
public:
    explicit ExpectError(const wxString& message) : m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_TRUE(dialog->GetMessage() == m_message);
        EXPECT_EQ(dialog->GetCaption(), "Error");
        return wxID_OK;
    }

private:
    wxString m_message;
};

void PressKey(wxFileTreeCtrl& tree, int code, bool control) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(control);
    event.SetEventObject(tree.GetMainWindow());
    tree.GetMainWindow()->GetEventHandler()->ProcessEvent(event);
}

TEST(DeepName, EverythingSelectedExtractsInBoundedTimeAndMemory) {
    wxInitAllImageHandlers();
    LoadEmbeddedImages();
    auto* window = new TarnwickWindow();
    wxTheApp->SetTopWindow(window);
    window->Show();

    TempDir root;
    std::string name;
    for (int level = 0; level < kLevels; ++level)
        name += "d/";
    name += "f";
    ASSERT_EQ(name.size(), 65535u);
    zipfix::EntryPlan entry = zipfix::plain_entry(name, zipfix::bytes_of("deep"));
    entry.encryption = zipfix::Encryption::winzip_aes;
    entry.password = zipfix::binary_password();
    zipfix::ArchivePlan plan;
    plan.entries.push_back(entry);
    const zipfix::Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    wxCommandEvent open(wxEVT_MENU, ID_OPEN);
    wxTEST_DIALOG(window->ProcessWindowEvent(open), ChooseFile(root / "archive.zip"));

    // Expand every level ('*' on the top row) and select everything (Ctrl+A), as a user would.
    wxFileTreeCtrl& tree = *window->GetTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = tree.GetFirstChild(tree.GetRootItem(), cookie);
    ASSERT_TRUE(top.IsOk());
    tree.SetFocusedItem(top);
    PressKey(tree, WXK_MULTIPLY, false);
    PressKey(tree, 'A', true);
    ASSERT_EQ(tree.GetRowCount(), size_t(kLevels) + 1);
    wxArrayTreeItemIds selected;
    ASSERT_EQ(tree.GetSelections(selected), size_t(kLevels) + 1);

    const KeyFile key(root / "key", zipfix::binary_password());
    const wxString target = root / "out";
    wxString parent = target;
    for (int level = 0; level < kLevels; ++level)
        parent += "/d";
    ResetPeak();
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    // The Extract command up to the chooser, and the pass behind it. A path this long is more
    // than the system names, so the result is the box it always was, and nothing is written.
    ASSERT_EQ(window->CollectSelection(), kLevels + 1);
    wxTEST_DIALOG(window->ExtractSelection(target),
                  ExpectError("Failed to create directory '" + parent + "'!"));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const long grown = PeakKiB() - before;

    EXPECT_EQ(window->GetSelectedDirs().size(), 1u);
    EXPECT_TRUE(window->GetSelectedFiles().empty());
    EXPECT_LT(seconds.count(), 2.0);
    EXPECT_LT(grown, 100 * 1024) << "KiB";
    EXPECT_FALSE(fs::exists(root.Path() / "out"));

    window->Destroy();
    wxTheApp->SetTopWindow(nullptr);
}

} // namespace
