/*
 * Shows the overwrite question and the failure message over the main window; after either box is
 * closed, the pass progress, when one was given, is told the user has answered.
 */
#include "extract/window_prompter.h"

#include "app/progress_dialog.h"
#include "app/tarnwick_window.h"
#include "app/window_box.h"
#include "extract/window_box_text.h"

#include <wx/msgdlg.h>

bool WindowPrompter::AskOverwrite(const wxString& targetPath) {
    const bool yes = ShowWindowBox(m_window, OverwriteQuestionText(targetPath), "Question",
                                   wxYES_NO | wxICON_QUESTION) == wxID_YES;
    if (m_progress != nullptr)
        m_progress->UserAnswered();
    return yes;
}

void WindowPrompter::ReportFailure(const PassFailure& failure) {
    m_window->ShowMessageBox(FailureBoxText(failure), "Error", wxOK | wxICON_ERROR);
    if (m_progress != nullptr)
        m_progress->UserAnswered();
}
