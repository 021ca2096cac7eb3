// The application object: process set-up only; the main window builds itself.
#ifndef ORVANE_APP_TARNWICK_APP_H
#define ORVANE_APP_TARNWICK_APP_H

#include <wx/app.h>

class TarnwickWindow;

class TarnwickApp : public wxApp {
public:
    ~TarnwickApp() override;
    // Does not call wxApp::OnInit, so the command line is never parsed: arguments are ignored.
    bool OnInit() override;
    int OnExit() override;

private:
    // Not owned: the toolkit destroys the window when it closes.
    TarnwickWindow* m_mainWindow = nullptr;

    wxDECLARE_EVENT_TABLE();
};

#endif
