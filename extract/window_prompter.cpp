#include "extract/window_prompter.h"

#include "app/progress_dialog.h"
#include "app/tarnwick_window.h"
#include "app/window_box.h"

#include <wx/msgdlg.h>

bool WindowPrompter::AskOverwrite(const wxString& message) {
    const bool yes =
        ShowWindowBox(m_window, message, "Question", wxYES_NO | wxICON_QUESTION) == wxID_YES;
    if (m_progress != nullptr)
        m_progress->UserAnswered();
    return yes;
}

void WindowPrompter::ShowError(const wxString& message, const ExtractionFailure&) {
    m_window->ShowMessageBox(message, "Error", wxOK | wxICON_ERROR);
    if (m_progress != nullptr)
        m_progress->UserAnswered();
}
