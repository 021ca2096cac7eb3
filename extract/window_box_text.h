// What the main window's boxes say during a pass, every text in this one place: the "Question"
// before an overwrite and the "Error" box of each failure. The window's box says what failed,
// not why: the cause is not shown.
#ifndef ORVANE_EXTRACT_WINDOW_BOX_TEXT_H
#define ORVANE_EXTRACT_WINDOW_BOX_TEXT_H

#include "browse/pass_failure.h"

#include <wx/string.h>

wxString OverwriteQuestionText(const wxString& targetPath);

wxString FailureBoxText(const PassFailure& failure);

#endif
