// The message box that the listing and the extraction report through.
#include "app/tarnwick_window.h"

#include "app/window_box.h"

void TarnwickWindow::ShowMessageBox(const wxString& message, const wxString& caption, long style) {
    ShowWindowBox(this, message, caption, style);
}
