/*
 * Parents the message box to the window's shown progress dialog, if one is found among its direct
 * children, and keeps that dialog disabled only while the box runs.
 */
#include "app/window_box.h"

#include "app/progress_dialog.h"
#include "browse/fitted_message_dialog.h"

#include <wx/msgdlg.h>

namespace {

// The first shown progress dialog wins; a hidden one is passed over.
TarnwickProgressDialog* ShownProgressDialog(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        auto* dialog = dynamic_cast<TarnwickProgressDialog*>(child);
        if (dialog != nullptr && dialog->IsShown())
            return dialog;
    }
    return nullptr;
}

} // namespace

int ShowWindowBox(wxWindow* window, const wxString& message, const wxString& caption, long style) {
    TarnwickProgressDialog* const progress = ShownProgressDialog(window);
    wxMessageDialog box(progress != nullptr ? progress : window, message, caption, style);
    if (progress == nullptr)
        return ShowModalFitted(box);
    progress->Disable();
    const int answer = ShowModalFitted(box);
    // ShowModalFitted returns only once the box has closed, so the dialog is enabled again
    // whatever button was chosen.
    progress->Enable();
    return answer;
}
