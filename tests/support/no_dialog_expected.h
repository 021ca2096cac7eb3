// While it lives, any modal dialog is a test failure, answered with Cancel so the test goes on.
#ifndef ORVANE_TESTS_SUPPORT_NO_DIALOG_EXPECTED_H
#define ORVANE_TESTS_SUPPORT_NO_DIALOG_EXPECTED_H

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

class NoDialogExpected : public wxModalDialogHook {
public:
    NoDialogExpected() { Register(); }
    ~NoDialogExpected() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        const wxMessageDialog* box = dynamic_cast<wxMessageDialog*>(dialog);
        ADD_FAILURE() << "unexpected dialog: "
                      << (box ? box->GetMessage() : dialog->GetTitle()).utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

#endif
