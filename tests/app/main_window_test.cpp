// The main window as a person meets it: its start-up state, the Open command through the menu
// and the tool with the file dialog answered, the failure messages, About and Quit.
#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "browse/file_tree_ctrl.h"
#include "tests/browse/python_zip.h"
#include "tests/support/choose_file.h"
#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Checks the Open dialog as it is shown, then picks a file or cancels.
class CheckedChooseFile : public wxExpectModalBase<wxFileDialog, CheckedChooseFile> {
public:
    // answer is what the dialog returns: wxID_OK takes the path, wxID_CANCEL leaves without a
    // file.
    CheckedChooseFile(const wxString& path, int answer = wxID_OK)
        : m_path(path), m_answer(answer) {}

    // The file goes away once chosen, as a typed name of a missing file would be: GTK's dialog
    // accepts only existing files from SetPath.
    CheckedChooseFile Vanishing() const {
        // A copy, so the object it came from still chooses a file that stays.
        CheckedChooseFile copy(*this);
        copy.m_vanishing = true;
        return copy;
    }

protected:
    // Runs in place of showing the dialog: checks its text, filter, style and parent, puts the
    // path in, and returns the answer as the dialog's result.
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), "Select a file");
        EXPECT_EQ(dialog->GetWildcard(), "Zip archives (*.zip)|*.zip");
        // Of these five style bits only wxFD_OPEN may be set, so there is no wxFD_FILE_MUST_EXIST
        // and the dialog can hand back a name whose file is gone.
        EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST |
                                              wxFD_MULTIPLE | wxFD_OVERWRITE_PROMPT),
                  wxFD_OPEN);
        EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
        SetFileDialogPath(dialog, m_path);
        // Removed only after SetFileDialogPath, since GTK's dialog takes only existing files; the
        // window then gets a path with no file behind it.
        if (m_vanishing) {
            wxRemoveFile(m_path);
        }
        return m_answer;
    }

private:
    wxString m_path;
    int m_answer;
    bool m_vanishing = false;
};

// Declared ahead because ExpectError below calls it before its definition.
std::string DumpTree(wxFileTreeCtrl& tree);

// Checks an error box, and records whether the tree was frozen while it showed and its rows.
class ExpectError : public wxExpectModalBase<wxMessageDialog, ExpectError> {
public:
    ExpectError(const wxString& message, bool* treeFrozen = nullptr,
                std::string* rowsBehind = nullptr)
        : m_message(message), m_treeFrozen(treeFrozen), m_rowsBehind(rowsBehind) {}

protected:
    // Checks the box's text, caption, OK-and-error style and parent, then reads the tree's freeze
    // state and rows while the box is still up; either out-pointer may be null to skip that
    // record.
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_message);
        EXPECT_EQ(dialog->GetCaption(), "Error");
        EXPECT_EQ(dialog->GetMessageDialogStyle(), wxOK | wxICON_ERROR);
        EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
        auto* window = static_cast<TarnwickWindow*>(wxTheApp->GetTopWindow());
        if (m_treeFrozen != nullptr) {
            *m_treeFrozen = window->GetTree()->IsFrozen();
        }
        if (m_rowsBehind != nullptr) {
            *m_rowsBehind = DumpTree(*window->GetTree());
        }
        return wxID_OK;
    }

private:
    wxString m_message;
    bool* m_treeFrozen;
    std::string* m_rowsBehind;
};

// Entries are "name:size".
std::string WriteArchive(const std::string& label, const std::vector<std::string>& entries,
                         int brokenCentral = -1) {
    std::vector<StoredEntry> stored;
    for (const std::string& entry : entries) {
        // Splits at the last colon, so "docs/:0" gives the name docs/ and size 0; text after the
        // colon that is not a number makes stoul throw.
        const size_t colon = entry.rfind(':');
        stored.push_back({entry.substr(0, colon), std::stoul(entry.substr(colon + 1))});
    }
    PythonZipOptions options;
    // -1 by default; the read-failure test below passes 2, and the listing stops at the third
    // entry.
    options.brokenCentral = brokenCentral;
    return WritePythonZip("window-" + label, stored, options);
}

// The control's rows, depth first: indentation, text, image, and the other columns when set.
std::string DumpTree(wxFileTreeCtrl& tree) {
    std::string dump;
    const wxTreeItemId root = tree.GetRootItem();
    // A tree without a root, as after DeleteRoot, dumps as this one line.
    if (!root.IsOk()) {
        return "(no root)\n";
    }
    // An explicit stack of item and depth in place of recursion.
    std::vector<std::pair<wxTreeItemId, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        // Two spaces per level; an item without an image prints -1, as the root does in
        // kSampleRows.
        dump += std::string(2 * depth, ' ') + tree.GetItemText(item).utf8_string() + " [" +
                std::to_string(tree.GetItemImage(item)) + "]";
        // Columns 1 to 3 are compressed size, uncompressed size and ratio; empty ones add nothing,
        // so folders show only the name and image.
        for (int column = 1; column < 4; ++column) {
            const wxString text = tree.GetItemText(item, column);
            if (!text.empty()) {
                dump += " " + text.utf8_string();
            }
        }
        dump += "\n";
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie)) {
            children.push_back(child);
        }
        // Pushed last child first, so the first child is popped next and the order is depth first,
        // top to bottom.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.emplace_back(*child, depth + 1);
        }
    }
    return dump;
}

// Counts the modal dialogs that a command shows, and closes each at once.
class DialogCounter : public wxModalDialogHook {
public:
    // The hook sees every modal dialog only while this object lives.
    DialogCounter() { Register(); }
    ~DialogCounter() override { Unregister(); }
    int shown = 0;

protected:
    // Any value other than wxID_NONE ends the dialog at once with that result, without showing it.
    int Enter(wxDialog* WXUNUSED(dialog)) override {
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog* WXUNUSED(dialog)) override {}
};

void SendCommand(wxWindow* window, int id) {
    // Goes straight to the window's handler with the window as source, the same event a menu click
    // sends; ProcessEvent returns after the handler ran.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

class MainWindow : public WindowTest {
protected:
    wxFileTreeCtrl& Tree() { return *m_window->GetTree(); }
};

// SampleArchive's listing: folders Zeta and docs before the file a.txt, Zeta before docs as Z
// (0x5A) precedes d (0x64); the docs/ entry adds no row of its own; images are 1 for folders and 0
// for files; 1024 bytes show as 1K, and equal sizes give a ratio of 0.
const char kSampleRows[] = "Zip Archive [-1]\n"
                           "  Zeta [1]\n"
                           "    x [0] 1 1 0\n"
                           "  docs [1]\n"
                           "    b.txt [0] 5 5 0\n"
                           "  a.txt [0] 1K 1K 0\n";

std::string SampleArchive() {
    return WriteArchive("sample", {"docs/:0", "docs/b.txt:5", "a.txt:1024", "Zeta/x:1"});
}

// The ordering rule on its own, on items appended out of order: folders (items with children)
// first, then main-column texts by character code, case-sensitive, a prefix first.
TEST(FileTreeCtrl, SortChildrenOrdersFoldersFirstThenByCharacterCode) {
    // A bare frame and control, without the main window, so only the control's ordering is under
    // test.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "ordering");
    auto* tree = new wxFileTreeCtrl(frame, wxID_ANY);
    tree->AddColumn("Path", 300);
    const wxTreeItemId root = tree->AddRoot("Zip Archive");
    const wxString eAcute(wxUniChar(0xE9));
    // Files out of order, with an empty name and a non-ASCII one.
    for (const wxString& file :
         {wxString("b"), eAcute, wxString("B"), wxString("ab"), wxString("a"), wxString("")}) {
        tree->AppendItem(root, file, 0);
    }
    for (const char* folder : {"z", "A"}) {
        // Each folder gets a child, since having children is what sorts an item as a folder.
        tree->AppendItem(tree->AppendItem(root, folder, 1), "inside", 0);
    }
    tree->SortChildren(root);

    std::vector<wxString> order;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk();
         child = tree->GetNextChild(root, cookie)) {
        order.push_back(tree->GetItemText(child));
    }
    // Folders first, A (0x41) before z (0x7A); then files, the empty name before all as a prefix,
    // B (0x42) before a (0x61), a before its extension ab, and é (0xE9) after every ASCII letter.
    const std::vector<wxString> expected = {"A", "z", "", "B", "a", "ab", "b", eAcute};
    EXPECT_EQ(order, expected);

    wxTreeItemIdValue again;
    const wxTreeItemId folderA = tree->GetFirstChild(root, again);
    const wxTreeItemId folderZ = tree->GetNextChild(root, again);
    const wxTreeItemId fileEmpty = tree->GetNextChild(root, again);
    // Calls the comparison directly: -1 and 1 for the two folders both ways, a folder before a
    // file even one with an empty name, and 0 for an item against itself.
    EXPECT_EQ(tree->OnCompareItems(folderA, folderZ), -1);
    EXPECT_EQ(tree->OnCompareItems(folderZ, folderA), 1);
    EXPECT_EQ(tree->OnCompareItems(folderZ, fileEmpty), -1);
    EXPECT_EQ(tree->OnCompareItems(fileEmpty, folderZ), 1);
    EXPECT_EQ(tree->OnCompareItems(fileEmpty, fileEmpty), 0);
    frame->Destroy();
}

TEST_F(MainWindow, StartsWithTitleMenusToolsColumnsAndAnEmptyTree) {
    EXPECT_EQ(m_window->GetTitle(), "Orvane Sequestor");
    EXPECT_EQ(m_window->GetSize(), wxSize(640, 480));
    EXPECT_EQ(m_window->GetName(), "frame");
    ASSERT_EQ(m_window->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(m_window->GetIcons().GetIconByIndex(0).GetSize(), wxSize(16, 16));
    EXPECT_EQ(m_window->GetArchivePath(), "");

    wxMenuBar* menuBar = m_window->GetMenuBar();
    ASSERT_NE(menuBar, nullptr);
    ASSERT_EQ(menuBar->GetMenuCount(), 2u);
    EXPECT_EQ(menuBar->GetMenuLabel(0), "&File");
    EXPECT_EQ(menuBar->GetMenuLabel(1), "&Help");

    // Expected items by menu and position; position 2 of File is a separator, checked below.
    const struct {
        int menu;
        size_t position;
        int id;
        const char* label;
        int accelFlags;
        int accelKey;
    } items[] = {
        {0, 0, ID_OPEN, "&Open", wxACCEL_CTRL, 'O'},
        {0, 1, ID_EXTRACT, "&Extract", wxACCEL_CTRL, 'E'},
        {0, 3, ID_QUIT, "&Quit", wxACCEL_CTRL, 'Q'},
        {1, 0, ID_ABOUT, "&About", wxACCEL_NORMAL, WXK_F1},
    };
    for (const auto& expected : items) {
        wxMenuItem* item = menuBar->GetMenu(expected.menu)->FindItemByPosition(expected.position);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetId(), expected.id);
        // GetLabelText drops the mnemonic and any accelerator text, so this compares the visible
        // words; the StartsWith below also checks where the & sits.
        EXPECT_EQ(wxMenuItem::GetLabelText(item->GetItemLabel()),
                  wxMenuItem::GetLabelText(expected.label));
        EXPECT_TRUE(item->GetItemLabel().StartsWith(expected.label)) << item->GetItemLabel();
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(item->GetHelp(), "");
        // GetAccel returns a new entry that the caller owns, hence the delete.
        wxAcceleratorEntry* accel = item->GetAccel();
        ASSERT_NE(accel, nullptr) << expected.label;
        EXPECT_EQ(accel->GetFlags(), expected.accelFlags) << expected.label;
        EXPECT_EQ(accel->GetKeyCode(), expected.accelKey) << expected.label;
        delete accel;
    }
    EXPECT_EQ(menuBar->GetMenu(0)->GetMenuItemCount(), 4u);
    EXPECT_TRUE(menuBar->GetMenu(0)->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(menuBar->GetMenu(1)->GetMenuItemCount(), 1u);

    wxToolBar* toolBar = m_window->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->GetWindowStyleFlag(), wxBORDER_NONE | wxTB_HORIZONTAL | wxTB_FLAT);
    EXPECT_EQ(toolBar->GetName(), "toolbar");
    ASSERT_EQ(toolBar->GetToolsCount(), 2u);
    const struct {
        int id;
        const char* label;
    } tools[] = {{ID_TOOL_OPEN, "Open"}, {ID_TOOL_EXTRACT, "Extract"}};
    for (size_t position = 0; position < 2; ++position) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(position));
        EXPECT_EQ(tool->GetId(), tools[position].id);
        EXPECT_EQ(tool->GetLabel(), tools[position].label);
        EXPECT_EQ(tool->GetShortHelp(), "");
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(32, 32));
    }

    wxStatusBar* statusBar = m_window->GetStatusBar();
    ASSERT_NE(statusBar, nullptr);
    EXPECT_EQ(statusBar->GetFieldsCount(), 1);
    EXPECT_EQ(statusBar->GetStatusText(), "");

    wxFileTreeCtrl& tree = Tree();
    EXPECT_EQ(tree.GetName(), "treeCtrl");
    // Only the low 16 bits, the tree's own style flags; window style bits above them are left out
    // of the comparison.
    EXPECT_EQ(tree.GetWindowStyle() & 0xFFFF,
              wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT);
    ASSERT_EQ(tree.GetColumnCount(), 4);
    const struct {
        const char* header;
        int width;
        wxAlignment alignment;
    } columns[] = {{"Path", 300, wxALIGN_LEFT},
                   {"Compressed", 100, wxALIGN_RIGHT},
                   {"Uncompressed", 100, wxALIGN_RIGHT},
                   {"Ratio", 100, wxALIGN_RIGHT}};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(tree.GetColumnText(column), columns[column].header);
        EXPECT_EQ(tree.GetColumnWidth(column), columns[column].width);
        EXPECT_EQ(tree.GetColumnAlignment(column), columns[column].alignment);
    }
    // Two images, file 0 and folder 1, the indices the dumps show.
    ASSERT_NE(tree.GetImageList(), nullptr);
    EXPECT_EQ(tree.GetImageList()->GetImageCount(), 2);
    // No root until an archive is listed.
    EXPECT_FALSE(tree.GetRootItem().IsOk());
}

TEST_F(MainWindow, OpenThroughMenuAndToolListsTheArchive) {
    const std::string path = SampleArchive();
    for (const int id : {ID_OPEN, ID_TOOL_OPEN}) {
        // Cleared before each pass, so the rows checked come from this open alone.
        Tree().DeleteRoot();
        wxTEST_DIALOG(SendCommand(m_window, id), CheckedChooseFile(path));
        EXPECT_EQ(m_window->GetArchivePath(), path) << id;
        EXPECT_EQ(DumpTree(Tree()), kSampleRows) << id;
        EXPECT_FALSE(Tree().IsFrozen());
        wxTreeItemIdValue cookie;
        // The first top-level row starts collapsed.
        EXPECT_FALSE(Tree().IsExpanded(Tree().GetFirstChild(Tree().GetRootItem(), cookie)));
    }
    EXPECT_EQ(m_window->GetStatusBar()->GetStatusText(), "");
    EXPECT_EQ(m_window->GetTitle(), "Orvane Sequestor");
}

TEST_F(MainWindow, CancelLeavesTreeAndPathAsTheyWere) {
    const std::string path = SampleArchive();
    wxTEST_DIALOG(SendCommand(m_window, ID_OPEN), CheckedChooseFile(path));
    const std::string other = WriteArchive("other", {"z:1"});
    // Cancelled through the tool: the path and rows of the earlier open stay.
    wxTEST_DIALOG(SendCommand(m_window, ID_TOOL_OPEN), CheckedChooseFile(other, wxID_CANCEL));
    EXPECT_EQ(m_window->GetArchivePath(), path);
    EXPECT_EQ(DumpTree(Tree()), kSampleRows);
}

TEST_F(MainWindow, ArchivesThatCannotBeOpenedLeaveAnEmptyTree) {
    const std::string notZip = ScratchPath("window-not-a-zip.zip");
    ASSERT_EQ(std::system(("echo 'just text' > '" + notZip + "'").c_str()), 0);
    const std::string missing = WriteArchive("vanishing", {"a:1"});
    // Opening a FIFO would wait for a writer for ever.
    const std::string fifo = ScratchPath("window-fifo.zip");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sample = SampleArchive();
    for (const std::string& path : {notZip, missing, fifo}) {
        // A good archive first each time, so the failing open has a full tree to clear.
        wxTEST_DIALOG(SendCommand(m_window, ID_OPEN), CheckedChooseFile(sample));
        // Starts true, so a pass proves the box found the tree unfrozen.
        bool frozen = true;
        const CheckedChooseFile choice =
            path == missing ? CheckedChooseFile(path).Vanishing() : CheckedChooseFile(path);
        wxTEST_DIALOG(SendCommand(m_window, ID_OPEN), choice,
                      ExpectError("Failed to open the Zip archive", &frozen));
        EXPECT_FALSE(frozen) << path;
        // The path is kept even though the open failed.
        EXPECT_EQ(m_window->GetArchivePath(), path);
        EXPECT_EQ(DumpTree(Tree()), "Zip Archive [-1]\n") << path;
        EXPECT_FALSE(Tree().IsFrozen());
    }
}

TEST_F(MainWindow, ReadFailureShowsOneMessageOverTheFrozenTreeAndKeepsEarlierEntries) {
    // Entry index 2, c.txt, is the broken one; b.txt and a/x come before it.
    const std::string path =
        WriteArchive("broken-third", {"b.txt:1", "a/x:2", "c.txt:3", "d.txt:4"}, 2);
    // Starts false, so a pass proves the tree was frozen under the box.
    bool frozen = false;
    std::string rowsBehind;
    wxTEST_DIALOG(SendCommand(m_window, ID_OPEN), CheckedChooseFile(path),
                  ExpectError("Failed to read the Zip archive", &frozen, &rowsBehind));
    EXPECT_TRUE(frozen);
    // Not ordered yet: the ordering comes after the message.
    EXPECT_EQ(rowsBehind, "Zip Archive [-1]\n  b.txt [0] 1 1 0\n  a [1]\n    x [0] 2 2 0\n");
    EXPECT_FALSE(Tree().IsFrozen());
    // After the box the tree is thawed and sorted: folder a before b.txt, while c.txt and d.txt
    // never appear.
    EXPECT_EQ(DumpTree(Tree()), "Zip Archive [-1]\n  a [1]\n    x [0] 2 2 0\n  b.txt [0] 1 1 0\n");
}

TEST_F(MainWindow, AboutDoesNothing) {
    const std::string path = SampleArchive();
    wxTEST_DIALOG(SendCommand(m_window, ID_OPEN), CheckedChooseFile(path));
    // Made after the open, so only dialogs of About are counted.
    DialogCounter dialogs;
    SendCommand(m_window, ID_ABOUT);
    // Gives a dialog queued by the command a turn to come up.
    wxYield();
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_TRUE(m_window->IsShown());
    EXPECT_EQ(DumpTree(Tree()), kSampleRows);
    EXPECT_EQ(m_window->GetStatusBar()->GetStatusText(), "");
}

TEST_F(MainWindow, QuitClosesTheWindowWithoutAsking) {
    wxTEST_DIALOG(SendCommand(m_window, ID_OPEN), CheckedChooseFile(SampleArchive()));
    DialogCounter dialogs;
    SendCommand(m_window, ID_QUIT);
    EXPECT_EQ(dialogs.shown, 0);
    // m_window turns false once the window is destroyed; up to 100 idle and yield turns give the
    // deferred close time to happen.
    for (int turn = 0; turn < 100 && m_window; ++turn) {
        wxTheApp->ProcessIdle();
        wxYield();
    }
    EXPECT_FALSE(m_window);
}

} // namespace
