// The main window's way of asking and telling during an extraction: the "Question" box and
// the window's error box, with the texts of extract/window_box_text.h.
#ifndef ORVANE_EXTRACT_WINDOW_PROMPTER_H
#define ORVANE_EXTRACT_WINDOW_PROMPTER_H

#include "extract/extraction_prompter.h"

class TarnwickWindow;
class WindowPassProgress;

class WindowPrompter : public ExtractionPrompter {
public:
    // `progress`, when given, hears when the user has answered, so the time spent thinking does
    // not count as the pass running.
    explicit WindowPrompter(TarnwickWindow* window, WindowPassProgress* progress = nullptr)
        : m_window(window), m_progress(progress) {}
    bool AskOverwrite(const wxString& targetPath) override;
    void ReportFailure(const PassFailure& failure) override;

private:
    TarnwickWindow* m_window;
    WindowPassProgress* m_progress;
};

#endif
