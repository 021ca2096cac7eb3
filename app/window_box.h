// The message boxes of the main window: over the window itself, or, while a pass shows its
// progress dialog, over that dialog.
#ifndef ORVANE_APP_WINDOW_BOX_H
#define ORVANE_APP_WINDOW_BOX_H

#include <wx/string.h>

class wxWindow;

// Shows a modal message box, fitted to the screen, and returns the button chosen. While a
// progress dialog of `window` shows, the box is its child, so the window manager keeps the box
// above the dialog and gives it the focus when the dialog is clicked; the dialog takes no input
// until the box closes, so its Cancel button and keys cannot act behind the box.
int ShowWindowBox(wxWindow* window, const wxString& message, const wxString& caption, long style);

#endif
