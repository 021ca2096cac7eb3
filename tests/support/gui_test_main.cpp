// Entry point for GUI test binaries: one wxApp per process, started before any test runs,
// with wx assertions turned into test failures so a failed dialog expectation is reported.
#include "tests/support/wx_assert_failure.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#ifdef __WXGTK__
#include <glib.h>
#endif

#include <string>

namespace {

#ifdef __WXGTK__
// A GTK critical or warning (a widget given less than its minimum size, a call on a bad object)
// is a fault of the window under test.
GLogWriterOutput failTestOnGtkWarning(GLogLevelFlags level, const GLogField* fields, gsize count,
                                      gpointer) {
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        gchar* text = g_log_writer_format_fields(level, fields, count, FALSE);
        ADD_FAILURE() << text;
        g_free(text);
    }
    return g_log_writer_default(level, fields, count, nullptr);
}
#endif

class GuiTestApp : public wxApp {
public:
    // The tests build their own windows; nothing to do at start-up.
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef __WXGTK__
    g_log_set_writer_func(failTestOnGtkWarning, nullptr, nullptr);
#endif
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
