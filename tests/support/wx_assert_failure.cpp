/*
 * Routes wxWidgets assertions into GoogleTest: once installed, each assertion records a non-fatal
 * failure on the running test at the assertion's own source file and line.
 */
#include "tests/support/wx_assert_failure.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace {

void FailTestOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

} // namespace

void FailTestsOnWxAssertions() {
    wxSetAssertHandler(FailTestOnWxAssert);
}
