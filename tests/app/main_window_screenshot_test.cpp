// Saves a picture of the main window after it listed a sample archive, so a person can look at
// the window as it is drawn: the build directory's main-window.png.
#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "browse/file_tree_ctrl.h"
#include "tests/browse/python_zip.h"
#include "tests/support/choose_file.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

namespace {

// Twenty turns of a yield and a 25 ms sleep, about half a second, so queued paint and layout
// events run before the capture.
void LetTheWindowDraw() {
    for (int turn = 0; turn < 20; ++turn) {
        wxYield();
        wxMilliSleep(25);
    }
}

TEST(MainWindowScreenshot, SavesThePictureOfAListedArchive) {
    const std::string archive = ScratchPath("screenshot-sample.zip");
    // Makes the sample with Python's zipfile, deflated, with nested folders and top-level files;
    // the ASSERT stops the test if the command fails.
    const std::string make =
        std::string("python3 -c \"import zipfile\n"
                    "with zipfile.ZipFile('") +
        archive +
        "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('reports/2026/incident-0412.pdf', b'%PDF' + bytes(range(256)) * 300)\n"
        "    z.writestr('reports/2026/summary.txt', 'quarantined ' * 4000)\n"
        "    z.writestr('reports/readme.txt', 'see the incident reports' * 10)\n"
        "    z.writestr('samples/dropper.bin', bytes(range(256)) * 40)\n"
        "    z.writestr('samples/macro.docm', 'Sub AutoOpen()' * 800)\n"
        "    z.writestr('Setup.exe', bytes(range(256)) * 4096 + b'MZ' * 1000000)\n"
        "    z.writestr('notes.txt', 'x')\n\"";
    ASSERT_EQ(std::system(make.c_str()), 0);

    wxInitAllImageHandlers();
    LoadEmbeddedImages();
    auto* window = new TarnwickWindow();
    wxTheApp->SetTopWindow(window);
    window->Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    window->Show();
    // Sends Open straight to the handler while ChooseFile answers the file dialog with the
    // sample's path.
    wxTEST_DIALOG(
        {
            wxCommandEvent open(wxEVT_MENU, ID_OPEN);
            window->GetEventHandler()->ProcessEvent(open);
        },
        ChooseFile(archive));

    // Expands the first top-level row and its first child and selects that child's first row, so
    // the picture shows an open branch and a selection.
    wxFileTreeCtrl* tree = window->GetTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId reports = tree->GetFirstChild(tree->GetRootItem(), cookie);
    tree->Expand(reports);
    wxTreeItemIdValue innerCookie;
    const wxTreeItemId year = tree->GetFirstChild(reports, innerCookie);
    tree->Expand(year);
    tree->SelectItem(tree->GetFirstChild(year, innerCookie));
    LetTheWindowDraw();

    const wxRect frame = window->GetScreenRect();
    // Grabs the root window and crops it to the frame's screen rectangle; +repage drops the crop
    // offset from the saved file.
    const wxString command =
        wxString::Format("import -window root -crop %dx%d+%d+%d +repage %s", frame.width,
                         frame.height, frame.x, frame.y, SCREENSHOT_PATH);
    // Removed first, so the existence check proves this run wrote the file.
    wxRemoveFile(SCREENSHOT_PATH);
    EXPECT_EQ(wxExecute(command, wxEXEC_SYNC), 0) << command;
    EXPECT_TRUE(wxFileExists(SCREENSHOT_PATH));

    const wxImage picture(SCREENSHOT_PATH);
    ASSERT_TRUE(picture.IsOk());
    // A size equal to the frame's shows the crop took the window's rectangle.
    EXPECT_EQ(picture.GetSize(), frame.GetSize());
    window->Destroy();
    wxYield();
}

} // namespace
