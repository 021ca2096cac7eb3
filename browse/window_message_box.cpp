// The message box that the listing and the extraction report through.
#include "app/tarnwick_window.h"

#include "browse/fitted_message_dialog.h"

#include <wx/msgdlg.h>

void TarnwickWindow::ShowMessageBox(const wxString& message, const wxString& caption, long style) {
    wxMessageDialog dialog(this, message, caption, style);
    ShowModalFitted(dialog);
}
