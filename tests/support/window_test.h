// A test with the main window: built and shown on the test's display before it, destroyed after
// it. A weak reference, since a test may close the window itself.
#ifndef ORVANE_TESTS_SUPPORT_WINDOW_TEST_H
#define ORVANE_TESTS_SUPPORT_WINDOW_TEST_H

#include "app/embedded_images.h"
#include "app/tarnwick_window.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/weakref.h>

class WindowTest : public testing::Test {
protected:
    // The window's toolbar and tree take the pictures that the application decodes at start-up.
    static void SetUpTestSuite() {
        wxInitAllImageHandlers();
        LoadEmbeddedImages();
    }
    void SetUp() override {
        m_window = new TarnwickWindow();
        wxTheApp->SetTopWindow(m_window);
        m_window->Show();
    }
    void TearDown() override {
        if (m_window)
            m_window->Destroy();
        wxTheApp->SetTopWindow(nullptr);
        wxYield();
    }

    wxWeakRef<TarnwickWindow> m_window;
};

#endif
