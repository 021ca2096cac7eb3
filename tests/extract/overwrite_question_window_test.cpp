// The overwrite question on the virtual screen, shown for real and answered with its buttons:
// whatever the length of the path, the box and both buttons lie on the screen, the text is the
// question unchanged, and the button clicked decides.
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "extract/window_prompter.h"
#include "tests/support/long_path.h"
#include "tests/support/message_box_probe.h"

#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <vector>

namespace {

class OverwriteQuestionWindowTest : public WindowTest {};

TEST_F(OverwriteQuestionWindowTest, BoxAndButtonsLieOnTheScreenAndTheClickDecides) {
    const struct {
        wxString path;
        const char* answer;
        bool overwrite;
    } cases[] = {
        {"/home/analyst/restore/report.txt", "No", false},
        {LongPath(10000), "Yes", true},
    };
    for (const auto& question : cases) {
        SCOPED_TRACE(question.path.length());
        const wxString message = "File '" + question.path + "' already exists. Overwrite?";
        MessageBoxProbe probe(question.answer);
        WindowPrompter prompter(m_window);
        EXPECT_EQ(prompter.AskOverwrite(question.path), question.overwrite);
        const ShownMessageBox& box = probe.Shown();
        EXPECT_TRUE(LiesOnTheScreen(box));
        // Compared without printing texts of thousands of characters.
        EXPECT_TRUE(box.message == message);
        EXPECT_EQ(box.caption, "Question");
        EXPECT_EQ(box.style, wxYES_NO | wxICON_QUESTION);
        EXPECT_EQ(box.parent, m_window);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(box.texts[0].text == message);
        // A hyphen drawn at a break would show the path with characters it does not hold.
        EXPECT_FALSE(box.texts[0].hyphenated);
        std::vector<wxString> buttons;
        for (const ShownWidget& button : box.buttons) {
            buttons.push_back(button.text);
        }
        EXPECT_EQ(buttons, (std::vector<wxString>{"No", "Yes"}));
    }
}

} // namespace
