// The main window's view of a long pass over an archive: a dialog with a gauge, the counts, the
// entry being written, the elapsed time and a Cancel button. It shows only once a pass has run
// for half a second, so a short pass looks exactly as it would without it; from then on it is
// modal to the main window (which repaints, but takes no command) until the pass ends.
#ifndef ORVANE_APP_PROGRESS_DIALOG_H
#define ORVANE_APP_PROGRESS_DIALOG_H

#include "browse/pass_progress.h"

#include <wx/dialog.h>

#include <chrono>
#include <memory>

class wxGauge;
class wxStaticText;
class wxWindowDisabler;

class TarnwickProgressDialog : public wxDialog {
public:
    enum class Pass { listing, extraction };

    TarnwickProgressDialog(wxWindow* parent, Pass pass);

    void ShowState(const PassProgressState& state);
    // Cancel, Escape or the close button: the pass stops at its next report.
    bool CancelRequested() const { return m_cancelRequested; }

private:
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    Pass m_pass;
    wxStaticText* m_countText;
    wxStaticText* m_entryText;
    wxGauge* m_gauge;
    wxStaticText* m_bytesText;
    wxStaticText* m_timeText;
    bool m_cancelRequested = false;
};

// Reports of one pass to the window: the dialog appears at the first report once the pass has
// run for half a second, and goes with this object. A request to close the window during the
// pass (its close button, Alt+F4) stops the pass as Cancel does, and the window closes once the
// pass has ended.
class WindowPassProgress : public PassProgress {
public:
    static constexpr std::chrono::milliseconds kShowAfter{500};

    WindowPassProgress(wxWindow* parent, TarnwickProgressDialog::Pass pass);
    ~WindowPassProgress() override;
    WindowPassProgress(const WindowPassProgress&) = delete;
    WindowPassProgress& operator=(const WindowPassProgress&) = delete;

    bool Report(const PassProgressState& state) override;
    // Time that the user spent answering a question is not time the pass ran.
    void UserAnswered();

    TarnwickProgressDialog* Dialog() const { return m_dialog; }

private:
    class CloseWatch;

    wxWindow* m_parent;
    TarnwickProgressDialog::Pass m_pass;
    Clock::time_point m_showAt;
    TarnwickProgressDialog* m_dialog = nullptr;
    std::unique_ptr<wxWindowDisabler> m_disabler;
    std::unique_ptr<CloseWatch> m_closeWatch;
};

#endif
