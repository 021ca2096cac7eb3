// Lets the next message box through to the screen, reads it there and clicks one of its buttons:
// what wx was asked to show, and where GTK put the box, its text and its buttons.
#ifndef ORVANE_TESTS_SUPPORT_MESSAGE_BOX_PROBE_H
#define ORVANE_TESTS_SUPPORT_MESSAGE_BOX_PROBE_H

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include <ostream>
#include <vector>

class wxMessageDialog;
class wxWindow;

// A label or a button of a box on the screen; rectangles are in screen coordinates.
struct ShownWidget {
    wxString text;
    wxRect rect;
    // A label's line ends with a hyphen that is not in its text.
    bool hyphenated = false;
    // A label's text can be selected and copied.
    bool selectable = false;
};

struct ShownMessageBox {
    bool onScreen = false;
    wxString message;
    wxString caption;
    long style = 0;
    wxWindow* parent = nullptr;
    wxRect frame;
    std::vector<ShownWidget> texts;
    std::vector<ShownWidget> buttons;
};

class MessageBoxProbe : public wxModalDialogHook {
public:
    // The answer is the text of the button to click ("OK", "Yes", "No").
    explicit MessageBoxProbe(const wxString& answer);
    ~MessageBoxProbe() override;

    const ShownMessageBox& Shown() const { return m_shown; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    static int PollSource(void* probe);
    bool Poll();
    void Read();
    void Answer();

    wxString m_answer;
    wxMessageDialog* m_dialog = nullptr;
    int m_polls = 0;
    ShownMessageBox m_shown;
};

// The box, its buttons and the width of its text lie on the screen.
testing::AssertionResult LiesOnTheScreen(const ShownMessageBox& box);

// Rectangles in test messages as "WxH at (x, y)".
void PrintTo(const wxRect& rect, std::ostream* out);

#endif
