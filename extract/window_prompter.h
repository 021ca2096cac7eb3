// The main window's way of asking and telling during an extraction: the "Question" box and
// the window's error box.
#ifndef ORVANE_EXTRACT_WINDOW_PROMPTER_H
#define ORVANE_EXTRACT_WINDOW_PROMPTER_H

#include "extract/extraction_prompter.h"

class TarnwickWindow;

class WindowPrompter : public ExtractionPrompter {
public:
    explicit WindowPrompter(TarnwickWindow* window) : m_window(window) {}
    bool AskOverwrite(const wxString& message) override;
    // The window's box says what failed, not why: the cause is not shown.
    void ShowError(const wxString& message, const ExtractionFailure& failure) override;

private:
    TarnwickWindow* m_window;
};

#endif
