#include "app/progress_dialog.h"

#include "browse/byte_amount.h"
#include "browse/entry_path.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <cstdio>

namespace {

constexpr int kGaugeRange = 1000;
constexpr int kTextWidth = 440;

// 1234567 as "1,234,567".
wxString Count(uint64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

wxString Duration(std::chrono::steady_clock::duration elapsed) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

int GaugeValue(uint64_t done, uint64_t total) {
    if (total == 0)
        return 0;
    const uint64_t capped = done < total ? done : total;
    return static_cast<int>(static_cast<unsigned __int128>(capped) * kGaugeRange / total);
}

} // namespace

TarnwickProgressDialog::TarnwickProgressDialog(wxWindow* parent, Pass pass)
    : wxDialog(parent, wxID_ANY,
               pass == Pass::listing ? "Reading the Zip archive" : "Extracting files",
               wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      m_pass(pass) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    const auto addText = [&](long style) {
        auto* text = new wxStaticText(this, wxID_ANY, " ", wxDefaultPosition,
                                      wxSize(kTextWidth, -1), style | wxST_NO_AUTORESIZE);
        column->Add(text, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxTOP));
        return text;
    };
    m_countText = addText(0);
    // A long path loses its middle, so both its top folders and its file name stay in view.
    m_entryText = addText(wxST_ELLIPSIZE_MIDDLE);
    m_gauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(kTextWidth, -1));
    column->Add(m_gauge, wxSizerFlags().Expand().Border(wxALL));
    m_bytesText = addText(0);
    m_timeText = addText(0);
    if (pass == Pass::listing) {
        m_entryText->Hide();
        m_bytesText->Hide();
    }
    column->Add(CreateButtonSizer(wxCANCEL), wxSizerFlags().Expand().Border(wxALL));
    SetSizerAndFit(column);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &TarnwickProgressDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &TarnwickProgressDialog::OnClose, this);
}

void TarnwickProgressDialog::ShowState(const PassProgressState& state) {
    if (m_pass == Pass::listing) {
        m_countText->SetLabel("Read " + Count(state.entriesDone) + " of " +
                              Count(state.entriesTotal) + " entries");
        m_gauge->SetValue(GaugeValue(state.entriesDone, state.entriesTotal));
    } else {
        const uint64_t current =
            state.entriesDone < state.entriesTotal ? state.entriesDone + 1 : state.entriesTotal;
        m_countText->SetLabel("File " + Count(current) + " of " + Count(state.entriesTotal));
        m_entryText->SetLabel(TextFromUtf8(state.currentEntry));
        m_bytesText->SetLabel(ByteAmountText(state.bytesDone) + " of " +
                              ByteAmountText(state.bytesTotal) + " written");
        m_gauge->SetValue(GaugeValue(state.bytesDone, state.bytesTotal));
    }
    m_timeText->SetLabel("Elapsed time: " + Duration(state.elapsed));
}

void TarnwickProgressDialog::OnCancel(wxCommandEvent&) {
    m_cancelRequested = true;
    FindWindow(wxID_CANCEL)->Disable();
}

void TarnwickProgressDialog::OnClose(wxCloseEvent& event) {
    // The dialog stays until the pass has stopped; closing it asks for that.
    m_cancelRequested = true;
    if (event.CanVeto())
        event.Veto();
}

// Notes a request to close the window. The toolkit drops such a request while the window is
// disabled under the progress dialog or under a box, so it is caught as the window system
// delivers it, before the toolkit sees it.
class WindowPassProgress::CloseWatch {
public:
#ifdef __WXGTK__
    explicit CloseWatch(wxWindow* window)
        : m_window(window->GetHandle()), m_signal(g_signal_lookup("delete-event", GTK_TYPE_WIDGET)),
          m_hook(g_signal_add_emission_hook(m_signal, 0, OnDelete, this, nullptr)) {}
    ~CloseWatch() {
        g_signal_remove_emission_hook(m_signal, m_hook);
    }
#else
    explicit CloseWatch(wxWindow*) {}
#endif
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;

    bool Requested() const {
        return m_requested;
    }

private:
#ifdef __WXGTK__
    static gboolean OnDelete(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* watch = static_cast<CloseWatch*>(data);
        if (g_value_get_object(&params[0]) == watch->m_window)
            watch->m_requested = true;
        return TRUE;
    }

    void* m_window;
    guint m_signal;
    gulong m_hook;
#endif
    bool m_requested = false;
};

WindowPassProgress::WindowPassProgress(wxWindow* parent, TarnwickProgressDialog::Pass pass)
    : m_parent(parent), m_pass(pass), m_showAt(Clock::now() + kShowAfter),
      m_closeWatch(std::make_unique<CloseWatch>(parent)) {}

WindowPassProgress::~WindowPassProgress() {
    m_disabler.reset();
    if (m_dialog != nullptr)
        m_dialog->Destroy();
    // Destroyed once the command has returned: the pass may still tidy up the window.
    if (m_closeWatch->Requested())
        m_parent->Close();
}

bool WindowPassProgress::Report(const PassProgressState& state) {
    if (m_closeWatch->Requested())
        return false;
    if (m_dialog == nullptr) {
        if (state.finished || Now() < m_showAt)
            return true;
        m_dialog = new TarnwickProgressDialog(m_parent, m_pass);
        m_dialog->ShowState(state);
        m_dialog->Show();
        // Only the dialog takes input now: no second command can start under the pass.
        m_disabler = std::make_unique<wxWindowDisabler>(m_dialog);
    } else {
        m_dialog->ShowState(state);
    }
    // One thread: the window repaints and the dialog hears its buttons here, between pieces of
    // the pass.
    wxTheApp->Yield(true);
    return !m_dialog->CancelRequested() && !m_closeWatch->Requested();
}

void WindowPassProgress::UserAnswered() {
    if (m_dialog == nullptr)
        m_showAt = Now() + kShowAfter;
}
