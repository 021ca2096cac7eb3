// Answers the Open dialog with a file. GTK's file dialog reports a path set on it only after the
// event loop has had a turn, so the path is set and then waited for.
#ifndef ORVANE_TESTS_SUPPORT_CHOOSE_FILE_H
#define ORVANE_TESTS_SUPPORT_CHOOSE_FILE_H

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/testing.h>
#include <wx/utils.h>

inline void SetFileDialogPath(wxFileDialog* dialog, const wxString& path) {
    dialog->SetPath(path);
    for (int turn = 0; turn < 100 && dialog->GetPath() != path; ++turn) {
        wxYield();
        wxMilliSleep(10);
    }
}

class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
public:
    explicit ChooseFile(const wxString& path) : m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        SetFileDialogPath(dialog, m_path);
        return wxID_OK;
    }

private:
    wxString m_path;
};

#endif
