#include "app/tarnwick_app.h"

#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "archive/crypto/secret_memory.h"

#include <wx/image.h>

// clang-format off
wxBEGIN_EVENT_TABLE(TarnwickApp, wxApp)
wxEND_EVENT_TABLE()

// On Windows this supplies WinMain, which hands its arguments to wxEntry.
wxIMPLEMENT_APP(TarnwickApp);
// clang-format on

TarnwickApp::~TarnwickApp() = default;

bool TarnwickApp::OnInit() {
    // Before anything can read the archive password: a crash must not leave it in a core file.
    disable_core_dumps();
    wxInitAllImageHandlers();
    LoadEmbeddedImages();
    m_mainWindow = new TarnwickWindow();
    m_mainWindow->Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    m_mainWindow->Show(true);
    return true;
}

int TarnwickApp::OnExit() {
    return 0;
}
