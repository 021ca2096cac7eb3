// Entry point for GUI test binaries: one wxApp per process, started before any test runs,
// with wx assertions turned into test failures so a failed dialog expectation is reported.
#include "wx_assert_failure.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <string>

namespace {

class GuiTestApp : public wxApp {
public:
    // The tests build their own windows; nothing to do at start-up.
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new GuiTestApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start wxWidgets (is a display available?)\n");
        return 1;
    }
    FailTestsOnWxAssertions();
    // Toolkit log messages would otherwise pop up modal boxes that no test answers.
    wxLog::SetActiveTarget(new wxLogStderr());
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
