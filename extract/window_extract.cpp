// The main window's Extract command and its pass over the archive.
#include "app/tarnwick_window.h"

#include "app/progress_dialog.h"

#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "extract/window_prompter.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <chrono>
#include <memory>

namespace {

// Notes when a window, or any window inside it, paints.
class PaintWatch : public wxEventFilter {
public:
    explicit PaintWatch(wxWindow& window) : m_window(window) { wxEvtHandler::AddFilter(this); }
    ~PaintWatch() override { wxEvtHandler::RemoveFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_PAINT) {
            auto* painted = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (painted != nullptr && wxGetTopLevelParent(painted) == &m_window)
                m_painted = true;
        }
        return Event_Skip;
    }
    bool Painted() const { return m_painted; }

private:
    wxWindow& m_window;
    bool m_painted = false;
};

// Whether the window system asks the window to repaint what a closed window uncovered; a
// compositing one shows the window's own picture there.
bool UncoveredPartsNeedPainting() {
#ifdef __WXGTK__
    return !gdk_screen_is_composited(gdk_screen_get_default());
#else
    return true;
#endif
}

// Paints the part of the window that a closed dialog uncovered, and handles nothing else
// meanwhile: no input, no command. The window system reports that part once the window manager
// has taken the dialog's frame away, a moment after the dialog closed; a pass holds the thread
// for half a second before its progress dialog lets the window repaint.
void RepaintUncovered(wxWindow& window) {
    constexpr std::chrono::milliseconds kLongestWait{250};
    const PaintWatch watch(window);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> ownLoop;
    if (loop == nullptr) {
        ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        loop = ownLoop.get();
    }
    const bool waitForPaint = UncoveredPartsNeedPainting();
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
        // Sends what is queued for the window system and waits until it has been handled.
        window.Update();
        loop->YieldFor(wxEVT_CATEGORY_UI);
        window.Update();
        if (!waitForPaint || watch.Painted() || std::chrono::steady_clock::now() >= deadline)
            return;
        wxMilliSleep(5);
    }
}

} // namespace

void TarnwickWindow::OnExtract(wxCommandEvent& WXUNUSED(event)) {
    // Created before the selection is read, shown only when there is something to extract.
    wxDirDialog chooser(this);
    if (CollectSelection() == 0) {
        ShowMessageBox("No files or directories have been selected", "Warning",
                       wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (chooser.ShowModal() == wxID_OK) {
        RepaintUncovered(*this);
        ExtractSelection(chooser.GetPath());
    }
}

void TarnwickWindow::ExtractSelection(const wxString& targetDirectory) {
    const SelectionSet selection(m_selectedDirs, m_selectedFiles);
    WindowPassProgress progress(this, TarnwickProgressDialog::Pass::extraction);
    WindowPrompter prompter(this, &progress);
    ExtractionPass pass(selection, prompter, &progress);
    pass.ObserveArchive([this](archive_handle* open) { m_archive = open; });
    pass.Run(m_archivePath.utf8_str(), TargetFromChosenPath(targetDirectory));
}
