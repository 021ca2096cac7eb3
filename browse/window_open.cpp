// The Open command of the main window.
#include "app/tarnwick_window.h"

#include <wx/filedlg.h>

void TarnwickWindow::OnOpen(wxCommandEvent& WXUNUSED(event)) {
    // wxFD_OPEN alone: a typed name of a missing file is accepted and then fails to open.
    wxFileDialog dialog(this);
    dialog.SetWildcard("Zip archives (*.zip)|*.zip");
    if (dialog.ShowModal() != wxID_OK) {
        return;
    }
    m_archivePath = dialog.GetPath();
    LoadArchive();
}
