// The Windows build's main window under Wine: its title, menus and toolbar, and Open and Extract
// driven through its commands with the dialogs answered, on an archive that 7-Zip made at test
// time under a printable key and on one from the fixture writer under a 64-byte binary key with
// NUL, CR LF and Ctrl+Z bytes. Every file must land byte for byte, non-ASCII names included. The
// window with the 7-Zip archive listed is kept as a picture for a person to look at.
#include "app/command_ids.h"
#include "browse/file_tree_ctrl.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/choose_file.h"
#include "tests/support/quarantine_entries.h"
#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Answers the directory chooser with a directory, as its OK button does.
class ChooseDirectory : public wxExpectModalBase<wxDirDialog, ChooseDirectory> {
public:
    explicit ChooseDirectory(const wxString& path) : m_path(path) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override {
        EXPECT_EQ(dialog->GetParent(), wxTheApp->GetTopWindow());
        dialog->SetPath(m_path);
        return wxID_OK;
    }

private:
    wxString m_path;
};

// Every file and folder below a directory by its UTF-8 path: a file with its content, a folder
// without. (The names are compared as UTF-8, which the narrow paths on Windows are not.)
using Tree = std::map<std::string, std::optional<std::string>>;

Tree TreeBelow(const fs::path& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().lexically_relative(root).generic_u8string();
        if (entry.is_directory())
            tree[path] = std::nullopt;
        else
            tree[path] = ReadWholeFile(entry.path());
    }
    return tree;
}

void ExpectTree(const fs::path& root, const Tree& expected) {
    const Tree found = TreeBelow(root);
    const auto names = [](const Tree& tree) {
        std::string list;
        for (const auto& [path, content] : tree)
            list += path + (content ? "\n" : "/\n");
        return list;
    };
    ASSERT_EQ(names(found), names(expected));
    for (const auto& [path, content] : expected) {
        // Compared whole, but never printed: random bytes would fill the log.
        EXPECT_TRUE(found.at(path) == content)
            << path << ": " << found.at(path).value_or("").size() << " bytes, expected "
            << content.value_or("").size();
    }
}

class WineExtractWindow : public WindowTest {
protected:
    void SendCommand(int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(m_window);
        m_window->ProcessWindowEvent(command);
    }

    // File > Open with the archive chosen, every top-level row selected, then File > Extract
    // with the target chosen; any message box fails the test.
    void OpenAndExtractAll(const fs::path& archive, const fs::path& target) {
        wxTEST_DIALOG(SendCommand(ID_OPEN), ChooseFile(archive.wstring()));
        ASSERT_EQ(m_window->GetArchivePath(), wxString(archive.wstring()));
        m_window->GetTree()->SelectAll();
        wxTEST_DIALOG(SendCommand(ID_TOOL_EXTRACT), ChooseDirectory(target.wstring()));
    }

    TempDir m_root;
};

TEST_F(WineExtractWindow, ShowsItsTitleMenusAndToolbar) {
    EXPECT_TRUE(m_window->IsShownOnScreen());
    EXPECT_EQ(m_window->GetTitle(), "Orvane Sequestor");
    wxMenuBar* menus = m_window->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    ASSERT_EQ(menus->GetMenuCount(), 2u);
    EXPECT_EQ(menus->GetMenuLabelText(0), "File");
    EXPECT_EQ(menus->GetMenuLabelText(1), "Help");
    const struct {
        int menu;
        int id;
        const char* label;
    } items[] = {{0, ID_OPEN, "Open"},
                 {0, ID_EXTRACT, "Extract"},
                 {0, ID_QUIT, "Quit"},
                 {1, ID_ABOUT, "About"}};
    for (const auto& item : items)
        EXPECT_EQ(menus->GetMenu(item.menu)->GetLabelText(item.id), item.label);
    wxToolBar* tools = m_window->GetToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsShownOnScreen());
    ASSERT_EQ(tools->GetToolsCount(), 2u);
    EXPECT_EQ(tools->GetToolByPos(0)->GetLabel(), "Open");
    EXPECT_EQ(tools->GetToolByPos(1)->GetLabel(), "Extract");
    EXPECT_EQ(tools->GetToolByPos(0)->GetNormalBitmap().GetSize(), wxSize(32, 32));
}

TEST_F(WineExtractWindow, SevenZipArchiveUnderAPrintableKeyExtractsByteForByte) {
    const fs::path made = fs::u8path(SEVEN_ZIP_DIR).make_preferred();
    const std::string key = ReadWholeFile(made / "key");
    ASSERT_EQ(key.size(), 64u);
    const KeyFile keyFile(m_root.Path() / "key", std::vector<uint8_t>(key.begin(), key.end()));
    OpenAndExtractAll(made / "archive.zip", m_root.Path() / "target");
    ExpectTree(m_root.Path() / "target", TreeBelow(made / "source"));
}

// The window as it is drawn on the screen, cut from a picture of the whole screen.
wxImage PictureOf(wxWindow* window) {
    const wxRect frame = window->GetScreenRect();
    wxBitmap picture(frame.GetSize(), 24);
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    memory.Blit(0, 0, frame.width, frame.height, &screen, frame.x, frame.y);
    memory.SelectObject(wxNullBitmap);
    return picture.ConvertToImage();
}

size_t PixelsOf(const wxImage& image, const wxColour& colour) {
    if (!image.IsOk())
        return 0;
    size_t count = 0;
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
        count += rgb[0] == colour.Red() && rgb[1] == colour.Green() && rgb[2] == colour.Blue();
    return count;
}

// The 7-Zip archive listed, two folders expanded and a file selected, kept as SCREENSHOT_PATH.
TEST_F(WineExtractWindow, ListedArchiveIsKeptAsAPicture) {
    const fs::path made = fs::u8path(SEVEN_ZIP_DIR).make_preferred();
    const std::string key = ReadWholeFile(made / "key");
    const KeyFile keyFile(m_root.Path() / "key", std::vector<uint8_t>(key.begin(), key.end()));
    m_window->Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    wxTEST_DIALOG(SendCommand(ID_OPEN), ChooseFile((made / "archive.zip").wstring()));
    wxFileTreeCtrl* tree = m_window->GetTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId reports = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_EQ(tree->GetItemText(reports), "reports");
    tree->Expand(reports);
    const wxTreeItemId year = tree->GetFirstChild(reports, cookie);
    tree->Expand(year);
    const wxTreeItemId summary = tree->GetFirstChild(year, cookie);
    ASSERT_EQ(tree->GetItemText(summary), "summary.txt");
    tree->SelectItem(summary);
    m_window->Refresh();
    m_window->Update();

    // Wine draws the window's parts as its messages come: the picture is taken again until the
    // selected row shows across the window.
    const wxColour selected = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const size_t selectedRow = static_cast<size_t>(m_window->GetSize().x) * 10;
    wxImage picture;
    for (int turn = 0; turn < 400 && PixelsOf(picture, selected) < selectedRow; ++turn) {
        wxYield();
        wxMilliSleep(25);
        picture = PictureOf(m_window);
    }
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetSize(), m_window->GetScreenRect().GetSize());
    EXPECT_GE(PixelsOf(picture, selected), selectedRow);
    wxRemoveFile(SCREENSHOT_PATH);
    EXPECT_TRUE(picture.SaveFile(SCREENSHOT_PATH, wxBITMAP_TYPE_PNG));
}

TEST_F(WineExtractWindow, FixtureArchiveUnderTheBinaryKeyExtractsByteForByte) {
    const std::string folder = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"; // Привет
    // The archive password of deployment, with what a read in text mode would change on
    // Windows: CR LF and the Ctrl+Z that ends a text file.
    zipfix::Bytes password = zipfix::binary_password();
    ASSERT_EQ(password.size(), 64u);
    ASSERT_EQ(password[0], 0);
    password[5] = 0x1A;
    password[20] = '\r';
    password[21] = '\n';
    std::string binary;
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>((i * 131) % 256);
    zipfix::ArchivePlan plan;
    plan.entries = {
        Entry("reports/summary.txt", "incident summary, deflated", zipfix::Encryption::winzip_aes),
        Stored("samples/dropper.bin", binary, zipfix::Encryption::traditional),
        Entry("samples/packed.bin", binary, zipfix::Encryption::winzip_aes, zipfix::kBzip2),
        Utf8Named(Entry(folder + "/R\xc3\xa9sum\xc3\xa9.pdf", "cv")),
    };
    for (zipfix::EntryPlan& entry : plan.entries)
        entry.password = password;
    const zipfix::Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(m_root.Path() / "archive.zip", archive.data(), archive.size());
    const KeyFile keyFile(m_root.Path() / "key", password);

    OpenAndExtractAll(m_root.Path() / "archive.zip", m_root.Path() / "target");
    ExpectTree(m_root.Path() / "target", {{"reports", std::nullopt},
                                          {"reports/summary.txt", "incident summary, deflated"},
                                          {"samples", std::nullopt},
                                          {"samples/dropper.bin", binary},
                                          {"samples/packed.bin", binary},
                                          {folder, std::nullopt},
                                          {folder + "/R\xc3\xa9sum\xc3\xa9.pdf", "cv"}});
}

} // namespace
