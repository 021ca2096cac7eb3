// While it lives, anything logged through the toolkit's log fails the test: the program's
// failures are shown by its own message box, exactly once, and the toolkit must add nothing.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_TOOLKIT_LOG_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_TOOLKIT_LOG_H

#include <gtest/gtest.h>
#include <wx/log.h>

class NoToolkitLog : public wxLog {
public:
    NoToolkitLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~NoToolkitLog() override { wxLog::SetActiveTarget(m_previous); }
    NoToolkitLog(const NoToolkitLog&) = delete;
    NoToolkitLog& operator=(const NoToolkitLog&) = delete;

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        ADD_FAILURE() << "the toolkit logged: " << message.utf8_string();
    }

private:
    wxLog* m_previous;
};

#endif
