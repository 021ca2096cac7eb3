// The main window's Extract command and its pass over the archive.
#include "app/tarnwick_window.h"

#include "app/progress_dialog.h"

#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "extract/window_prompter.h"

#include <wx/dirdlg.h>

void TarnwickWindow::OnExtract(wxCommandEvent& WXUNUSED(event)) {
    // Created before the selection is read, shown only when there is something to extract.
    wxDirDialog chooser(this);
    if (CollectSelection() == 0) {
        ShowMessageBox("No files or directories have been selected", "Warning",
                       wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (chooser.ShowModal() == wxID_OK)
        ExtractSelection(chooser.GetPath());
}

void TarnwickWindow::ExtractSelection(const wxString& targetDirectory) {
    const SelectionSet selection(m_selectedDirs, m_selectedFiles);
    WindowPassProgress progress(this, TarnwickProgressDialog::Pass::extraction);
    WindowPrompter prompter(this, &progress);
    ExtractionPass(selection, prompter, &progress)
        .Run(m_archivePath.utf8_str(), TargetFromChosenPath(targetDirectory), m_archive);
}
