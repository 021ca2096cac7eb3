// The window's message box on the virtual screen, shown for real: whatever the length of the path
// in its text, the box and its button lie on the screen and the text is the message, unchanged;
// a short text looks as a plain message box shows it.
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "tests/support/long_path.h"
#include "tests/support/message_box_probe.h"

#include "tests/support/window_test.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <vector>

namespace {

const long kErrorStyle = wxOK | wxICON_ERROR;

// The box's labels and buttons, placed relative to the box.
std::vector<wxRect> Layout(const ShownMessageBox& box) {
    std::vector<wxRect> layout{wxRect(box.frame.GetSize())};
    for (const auto* widgets : {&box.texts, &box.buttons}) {
        for (const ShownWidget& widget : *widgets) {
            layout.push_back(
                wxRect(widget.rect.GetPosition() - box.frame.GetPosition(), widget.rect.GetSize()));
        }
    }
    return layout;
}

class MessageBoxWindowTest : public WindowTest {};

TEST_F(MessageBoxWindowTest, BoxAndButtonLieOnTheScreenWithTheWholeText) {
    // Unfitted, the 250- and 10,000-character paths made boxes about 2000 pixels wide, and the
    // 65,000-character name one past the 32767 pixels that GTK allows a window.
    const wxString messages[] = {
        "Failed to open the Zip archive",
        "Failed to open file '" + LongPath(250),
        "Failed to create directory '" + LongPath(10000) + "'!",
        "Failed to open file '" + LongPath(65000, 65000),
    };
    for (const wxString& message : messages) {
        SCOPED_TRACE(message.length());
        MessageBoxProbe probe("OK");
        m_window->ShowMessageBox(message, "Error", kErrorStyle);
        const ShownMessageBox& box = probe.Shown();
        EXPECT_TRUE(LiesOnTheScreen(box));
        // Compared without printing texts of thousands of characters.
        EXPECT_TRUE(box.message == message);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.style, kErrorStyle);
        EXPECT_EQ(box.parent, m_window);
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(box.texts[0].text == message);
        // A hyphen drawn at a break would show the path with characters it does not hold.
        EXPECT_FALSE(box.texts[0].hyphenated);
        EXPECT_TRUE(box.texts[0].selectable);
        ASSERT_EQ(box.buttons.size(), 1u);
        EXPECT_EQ(box.buttons[0].text, "OK");
    }
}

TEST_F(MessageBoxWindowTest, ShortTextsLookAsAPlainMessageBoxShowsThem) {
    // One line, and two lines broken between words.
    for (const wxString message :
         {"Failed to open the Zip archive",
          "File '/home/analyst/restore/docs/report.txt' already exists. Overwrite?"}) {
        SCOPED_TRACE(message);
        ShownMessageBox plain;
        {
            MessageBoxProbe probe("OK");
            wxMessageDialog(m_window, message, "Error", kErrorStyle).ShowModal();
            plain = probe.Shown();
        }
        MessageBoxProbe fitted("OK");
        m_window->ShowMessageBox(message, "Error", kErrorStyle);
        ASSERT_TRUE(plain.onScreen);
        ASSERT_TRUE(fitted.Shown().onScreen);
        EXPECT_EQ(Layout(fitted.Shown()), Layout(plain));
    }
}

} // namespace
