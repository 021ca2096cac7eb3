// The Extract command through the real main window: its message boxes, the directory chooser,
// and the selection read from the real archive tree.
#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "browse/file_tree_ctrl.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/extract/support/toolkit_log.h"
#include "tests/support/choose_file.h"
#include "tests/support/no_dialog_expected.h"
#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace {

namespace fs = std::filesystem;

// Checks a message box's text, caption and style, then answers it.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& message, const wxString& caption, long style, int answer)
        : m_message(message), m_caption(caption), m_style(style), m_answer(answer) {}

protected:
    // Each check runs before the box is answered; the parent must be the main window, so a box
    // shown without a parent fails here, and `m_answer` becomes the box's result as the code under
    // test sees it.
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), m_message);
        EXPECT_EQ(dialog->GetCaption(), m_caption);
        EXPECT_EQ(dialog->GetMessageDialogStyle(), m_style);
        EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
        return m_answer;
    }

private:
    wxString m_message;
    wxString m_caption;
    long m_style;
    // The button the box reports, such as wxID_NO to keep a file that already exists.
    int m_answer;
};

// The three kinds of box the window shows, each with its fixed caption and style; only a question
// is answered with something other than wxID_OK.
ExpectMessage Warning(const wxString& message) {
    return ExpectMessage(message, "Warning", wxOK | wxICON_EXCLAMATION, wxID_OK);
}
ExpectMessage Error(const wxString& message) {
    return ExpectMessage(message, "Error", wxOK | wxICON_ERROR, wxID_OK);
}
ExpectMessage Question(const wxString& message, int answer) {
    return ExpectMessage(message, "Question", wxYES_NO | wxICON_QUESTION, answer);
}

// The directory chooser, closed without a choice after a directory was typed into it.
class CancelChooser : public wxExpectModalBase<wxDirDialog, CancelChooser> {
public:
    explicit CancelChooser(const wxString& path) : m_path(path) {}

protected:
    // The path is typed in and pending events run, but the box still reports wxID_CANCEL, so a
    // pass that used the typed directory anyway would show up as files in it.
    int OnInvoked(wxDirDialog* dialog) const override {
        EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
        dialog->SetPath(m_path);
        wxYield();
        return wxID_CANCEL;
    }

private:
    wxString m_path;
};

// Walks down from the root one component per level, taking the first child whose text matches.
// wxTOKEN_RET_EMPTY_ALL keeps empty components, so "a/" finds the empty-named child of "a". A
// missing component leaves an invalid id, which ends the walk and is returned.
wxTreeItemId FindItem(wxFileTreeCtrl& tree, const wxString& path) {
    wxTreeItemId item = tree.GetRootItem();
    wxStringTokenizer components(path, "/", wxTOKEN_RET_EMPTY_ALL);
    while (item.IsOk() && components.HasMoreTokens()) {
        const wxString component = components.GetNextToken();
        wxTreeItemIdValue cookie;
        wxTreeItemId child = tree.GetFirstChild(item, cookie);
        while (child.IsOk() && tree.GetItemText(child) != component)
            child = tree.GetNextChild(item, cookie);
        item = child;
    }
    return item;
}

// The expected lists in the given order, since the window's lists are compared element by element.
wxArrayString Paths(std::initializer_list<const char*> paths) {
    wxArrayString result;
    for (const char* path : paths)
        result.Add(path);
    return result;
}

class ExtractWindowTest : public WindowTest {
protected:
    // An archive under the binary password, opened through File > Open; with `utf8Names` every
    // name carries the UTF-8 flag, as 7-Zip and bsdtar write non-ASCII names.
    void OpenArchive(std::initializer_list<std::pair<std::string, const char*>> entries,
                     bool utf8Names = false) {
        // Every entry is WinZip AES under the binary password; the UTF-8 flag goes into both the
        // central and the local header, so the two agree.
        zipfix::ArchivePlan plan;
        for (const auto& [name, content] : entries) {
            zipfix::EntryPlan entry = zipfix::plain_entry(name, zipfix::bytes_of(content));
            entry.encryption = zipfix::Encryption::winzip_aes;
            entry.password = zipfix::binary_password();
            if (utf8Names) {
                entry.edit_central = [](zipfix::CentralHeader& header) { header.flags |= 0x800; };
                entry.edit_local = [](zipfix::LocalRecord& record) {
                    record.header.flags |= 0x800;
                };
            }
            plan.entries.push_back(entry);
        }
        const zipfix::Bytes archive = zipfix::build_zip(plan);
        WriteWholeFile(m_root / "archive.zip", archive.data(), archive.size());
        // File > Open with its chooser answered by the archive; a valid root afterwards shows that
        // the tree was filled.
        wxCommandEvent open(wxEVT_MENU, ID_OPEN);
        wxTEST_DIALOG(m_window->ProcessWindowEvent(open), ChooseFile(m_root / "archive.zip"));
        ASSERT_TRUE(m_window->GetTree()->GetRootItem().IsOk());
    }

    // Paths are UTF-8 and converted so they match the tree's texts; each call adds to the
    // selection, which the tests rely on when they select several items.
    void Select(std::initializer_list<std::string> paths) {
        for (const std::string& path : paths) {
            const wxTreeItemId item = FindItem(*m_window->GetTree(), wxString::FromUTF8(path));
            ASSERT_TRUE(item.IsOk()) << path;
            m_window->GetTree()->SelectItem(item);
        }
    }

    // Holds the archive, the key files and every extraction target of one test.
    TempDir m_root;
};

TEST_F(ExtractWindowTest, MenuItemAndToolWithNothingSelectedShowOnlyTheWarning) {
    // Both the menu item and the toolbar tool must stop at the warning before any chooser.
    for (int id : {ID_EXTRACT, ID_TOOL_EXTRACT}) {
        wxCommandEvent extract(wxEVT_MENU, id);
        // Any other dialog, the chooser included, fails the expectation.
        wxTEST_DIALOG(m_window->ProcessWindowEvent(extract),
                      Warning("No files or directories have been selected"));
    }
    EXPECT_TRUE(m_window->GetSelectedDirs().empty());
    EXPECT_TRUE(m_window->GetSelectedFiles().empty());
}

TEST_F(ExtractWindowTest, SelectionPathsComeFromTheTreeShape) {
    OpenArchive({{"docs/report.txt", "r"},
                 {"docs/sub/deep.txt", "d"},
                 {"top.txt", "t"},
                 {"node", "file node"},
                 {"node/inner", "i"}});
    wxFileTreeCtrl& tree = *m_window->GetTree();
    // A path joins the texts from the top level down; the root and an invalid id both give an
    // empty path.
    EXPECT_EQ(m_window->GetItemPath(FindItem(tree, "docs/sub/deep.txt")), "docs/sub/deep.txt");
    EXPECT_EQ(m_window->GetItemPath(FindItem(tree, "docs")), "docs");
    EXPECT_EQ(m_window->GetItemPath(wxTreeItemId()), "");
    EXPECT_EQ(m_window->GetItemPath(tree.GetRootItem()), "");

    Select({"top.txt", "docs/report.txt", "node", "docs"});
    // The count is of the selected items, four here, while the lists hold what remains after
    // pruning and sorting.
    EXPECT_EQ(m_window->CollectSelection(), 4);
    // Tree order, folders first; "node" has a child, so it is a folder; the file inside the
    // selected folder is pruned.
    EXPECT_EQ(m_window->GetSelectedDirs(), Paths({"docs", "node"}));
    EXPECT_EQ(m_window->GetSelectedFiles(), Paths({"top.txt"}));
    // Matching covers what lies below a selected folder; "node" is a folder here, so its own file
    // entry does not match.
    EXPECT_TRUE(m_window->MatchesSelection("docs/sub/deep.txt"));
    EXPECT_TRUE(m_window->MatchesSelection("node/inner"));
    EXPECT_FALSE(m_window->MatchesSelection("node"));

    // An empty selection leaves the lists as they were.
    tree.UnselectAll();
    EXPECT_EQ(m_window->CollectSelection(), 0);
    EXPECT_EQ(m_window->GetSelectedDirs(), Paths({"docs", "node"}));
}

// The empty-named folder that a//b makes inside a has a's path, which covers both entries below
// a and nothing beside it.
TEST_F(ExtractWindowTest, EmptyNamedFolderExtractsEverythingBelowItsParent) {
    OpenArchive({{"a//b", "b"}, {"a/c", "c"}, {"ab/x", "x"}});
    // The empty-named folder's path is its parent's, "a"; extracting it must take a/b and a/c but
    // not ab/x, which only shares the text "a".
    EXPECT_EQ(m_window->GetItemPath(FindItem(*m_window->GetTree(), "a/")), "a");
    Select({"a/"});
    ASSERT_EQ(m_window->CollectSelection(), 1);
    // Gives the extraction the binary password for as long as it lives.
    const KeyFile key(m_root / "key", zipfix::binary_password());
    {
        // Any dialog during the pass fails the test.
        const NoDialogExpected quiet;
        m_window->ExtractSelection(m_root / "target");
    }
    EXPECT_EQ(ReadDiskState(m_root / "target"), DiskState({"a/", "a/b=b", "a/c=c"}));
}

TEST_F(ExtractWindowTest, CancelledChooserWritesNothing) {
    OpenArchive({{"docs/report.txt", "r"}, {"top.txt", "t"}});
    Select({"docs", "top.txt"});
    // Created beforehand, so an empty directory afterwards shows that nothing was written into it.
    const fs::path target = m_root.Path() / "target";
    fs::create_directories(target);
    wxCommandEvent extract(wxEVT_MENU, ID_EXTRACT);
    // The menu command reads the selection first and then shows the chooser, which is cancelled.
    wxTEST_DIALOG(m_window->ProcessWindowEvent(extract), CancelChooser(target.string()));
    // The selection was read before the chooser was shown.
    EXPECT_EQ(m_window->GetSelectedDirs(), Paths({"docs"}));
    EXPECT_TRUE(ReadDiskState(target).empty());
}

TEST_F(ExtractWindowTest, ChosenDirectoryRunsThePassWithItsQuestionsAndErrors) {
    OpenArchive({{"docs/report.txt", "report"}, {"docs/notes.txt", "notes"}, {"top.txt", "t"}});
    Select({"docs"});
    ASSERT_EQ(m_window->CollectSelection(), 1);
    const wxString target = m_root / "target";
    {
        // The password is there for the first two passes only; the third runs without it.
        const KeyFile key(m_root / "key", zipfix::binary_password());
        {
            const NoDialogExpected quiet;
            m_window->ExtractSelection(target);
        }
        EXPECT_EQ(ReadDiskState(target.utf8_string()),
                  DiskState({"docs/", "docs/notes.txt=notes", "docs/report.txt=report"}));

        // Only report.txt differs from the archive; the pass asks about report.txt and then
        // notes.txt, in that order. No keeps "mine", Yes rewrites notes.txt with the same content.
        WriteWholeFile(m_root / "target/docs/report.txt", "mine", 4);
        wxTEST_DIALOG(
            m_window->ExtractSelection(target),
            Question("File '" + target + "/docs/report.txt' already exists. Overwrite?", wxID_NO),
            Question("File '" + target + "/docs/notes.txt' already exists. Overwrite?", wxID_YES));
        EXPECT_EQ(ReadDiskState(target.utf8_string()),
                  DiskState({"docs/", "docs/notes.txt=notes", "docs/report.txt=mine"}));
    }
    // Without a password the first file fails: the error box ends the pass, leaving report.txt
    // empty and notes.txt never written.
    const KeyFile missing(m_root / "no-key", std::nullopt);
    const wxString other = m_root / "other";
    wxTEST_DIALOG(m_window->ExtractSelection(other),
                  Error("Failed to extract file '" + other + "/docs/report.txt"));
    EXPECT_EQ(ReadDiskState(other.utf8_string()), DiskState({"docs/", "docs/report.txt="}));
}

// Every failure shows the program's one box: nothing may come from the toolkit's log, which the
// window would show as a second box of its own.
TEST_F(ExtractWindowTest, FailuresShowOneBoxAndNothingFromTheToolkit) {
    OpenArchive({{"docs/report.txt", "report"}, {"top.txt", "t"}});
    Select({"docs", "top.txt"});
    ASSERT_EQ(m_window->CollectSelection(), 2);
    const KeyFile key(m_root / "key", zipfix::binary_password());
    // Anything logged through the toolkit during these passes fails the test.
    const NoToolkitLog silent;

    const wxString blocked = m_root / "blocked";
    // A plain file named docs stands where the pass needs a directory.
    CreateDiskState(m_root.Path(), {"blocked/docs=a file where a directory goes"});
    wxTEST_DIALOG(m_window->ExtractSelection(blocked),
                  Error("Failed to create directory '" + blocked + "/docs'!"));

    const wxString occupied = m_root / "occupied";
    // A directory stands where report.txt is to be written, so opening the file fails.
    CreateDiskState(m_root.Path(), {"occupied/docs/report.txt/"});
    wxTEST_DIALOG(m_window->ExtractSelection(occupied),
                  Error("Failed to open file '" + occupied + "/docs/report.txt"));
}

// Names that writers mark as UTF-8 show as their characters in the tree, are selected by them,
// and land on disk under them.
TEST_F(ExtractWindowTest, Utf8NamesShowAndExtractUnderTheirOwnNames) {
    const std::string folder = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"; // Привет
    const std::string file = "R\xc3\xa9sum\xc3\xa9.pdf";                           // Résumé.pdf
    // True sets the UTF-8 flag on both entries.
    OpenArchive({{folder + "/" + file, "cv"}, {"other", "o"}}, true);
    wxFileTreeCtrl& tree = *m_window->GetTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId top = tree.GetFirstChild(tree.GetRootItem(), cookie);
    // The top-level item shows the decoded characters, not the stored bytes.
    EXPECT_EQ(tree.GetItemText(top), wxString::FromUTF8(folder));
    Select({folder});
    ASSERT_EQ(m_window->CollectSelection(), 1);
    const KeyFile key(m_root / "key", zipfix::binary_password());
    {
        const NoDialogExpected quiet;
        m_window->ExtractSelection(m_root / "target");
    }
    EXPECT_EQ(ReadDiskState(m_root / "target"),
              DiskState({folder + "/", folder + "/" + file + "=cv"}));
}

TEST_F(ExtractWindowTest, ArchiveGoneSinceListingIsReported) {
    OpenArchive({{"top.txt", "t"}});
    Select({"top.txt"});
    ASSERT_EQ(m_window->CollectSelection(), 1);
    // The archive is removed after listing, so the pass must reopen it, fail, and create no
    // target.
    fs::remove(m_root.Path() / "archive.zip");
    wxTEST_DIALOG(m_window->ExtractSelection(m_root / "target"),
                  Error("Failed to open the Zip archive"));
    EXPECT_FALSE(fs::exists(m_root.Path() / "target"));
}

} // namespace
