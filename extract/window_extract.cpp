// The main window's Extract command and its pass over the archive.
#include "app/tarnwick_window.h"

#include "app/progress_dialog.h"

#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "extract/window_prompter.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>

#include <memory>

namespace {

// Paints now what the window has to repaint, such as the part that a closed dialog uncovered,
// and handles nothing else: no input, no command. A pass holds the thread for half a second
// before its progress dialog lets the window repaint.
void RepaintNow(wxWindow& window) {
    // Waits until the window system has sent what needs repainting.
    window.Update();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> ownLoop;
    if (loop == nullptr) {
        ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = ownLoop.get();
    }
    loop->YieldFor(wxEVT_CATEGORY_UI);
    window.Update();
}

} // namespace

void TarnwickWindow::OnExtract(wxCommandEvent& WXUNUSED(event)) {
    // Created before the selection is read, shown only when there is something to extract.
    wxDirDialog chooser(this);
    if (CollectSelection() == 0) {
        ShowMessageBox("No files or directories have been selected", "Warning",
                       wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (chooser.ShowModal() == wxID_OK) {
        RepaintNow(*this);
        ExtractSelection(chooser.GetPath());
    }
}

void TarnwickWindow::ExtractSelection(const wxString& targetDirectory) {
    const SelectionSet selection(m_selectedDirs, m_selectedFiles);
    WindowPassProgress progress(this, TarnwickProgressDialog::Pass::extraction);
    WindowPrompter prompter(this, &progress);
    ExtractionPass(selection, prompter, &progress)
        .Run(m_archivePath.utf8_str(), TargetFromChosenPath(targetDirectory), m_archive);
}
