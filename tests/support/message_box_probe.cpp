/*
 * Catches one message box as it comes up and waits on the GTK main loop until the box is mapped at
 * its final size. It then records the box's texts, buttons and frame in screen coordinates and
 * clicks the button whose label matches the expected answer. Enter stores the box and starts a
 * GLib timeout. Poll runs on each tick; once the window has settled, or the poll budget runs out,
 * it hands off to Read and then Answer. LiesOnTheScreen afterwards judges the recorded
 * ShownMessageBox.
 */
#include "tests/support/message_box_probe.h"

#include <gtk/gtk.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <functional>

namespace {

// Polls every 20 ms, for at most a minute: the longest text takes seconds under the sanitizers.
const int kPollMilliseconds = 20;
const int kMaxPolls = 3000;

// Visits the widget itself before its children, depth first, so the visitor sees the root and
// everything under it; the list from gtk_container_get_children is new and must be freed by the
// caller.
void ForEachDescendant(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr; child = child->next) {
            ForEachDescendant(GTK_WIDGET(child->data), visit);
        }
        g_list_free(children);
    }
}

GtkWidget* BoxOf(wxMessageDialog* dialog) {
    return static_cast<GtkWidget*>(dialog->GetHandle());
}

// The label is taken from a GtkLabel child only; a button holding any other child gives an empty
// string.
wxString ButtonText(GtkWidget* button) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(button));
    return GTK_IS_LABEL(child) ? wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(child)))
                               : wxString();
}

// True when Pango broke some line of the label with a hyphen of its own: a run whose item carries
// PANGO_ANALYSIS_FLAG_NEED_HYPHEN ends in an inserted hyphen.
bool Hyphenated(GtkLabel* label) {
    for (GSList* line = pango_layout_get_lines_readonly(gtk_label_get_layout(label));
         line != nullptr; line = line->next) {
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run != nullptr;
             run = run->next) {
            const PangoItem* item = static_cast<PangoGlyphItem*>(run->data)->item;
            if (item->analysis.flags & PANGO_ANALYSIS_FLAG_NEED_HYPHEN) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

MessageBoxProbe::MessageBoxProbe(const wxString& answer) : m_answer(answer) {
    Register();
}

MessageBoxProbe::~MessageBoxProbe() {
    Unregister();
}

int MessageBoxProbe::Enter(wxDialog* dialog) {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    // Only a wxMessageDialog is handled, and only one per probe; any other dialog, or a second
    // box, is cancelled and counted as a failure.
    if (box == nullptr || m_dialog != nullptr) {
        ADD_FAILURE() << "unexpected dialog: " << dialog->GetTitle().utf8_string();
        return wxID_CANCEL;
    }
    m_dialog = box;
    m_shown.message = box->GetMessage();
    m_shown.caption = box->GetCaption();
    m_shown.style = box->GetMessageDialogStyle();
    m_shown.parent = box->GetParent();
    // Returning wxID_NONE lets the box run its own modal loop, and the timeout fires from inside
    // that loop, which is how Poll can read and click a box that is modal.
    g_timeout_add(kPollMilliseconds, PollSource, this);
    return wxID_NONE;
}

int MessageBoxProbe::PollSource(void* probe) {
    // G_SOURCE_REMOVE ends the timeout once Poll has answered the box.
    return static_cast<MessageBoxProbe*>(probe)->Poll() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Waits until the box is on the screen at its final size, then reads and answers it.
bool MessageBoxProbe::Poll() {
    GtkWidget* box = BoxOf(m_dialog);
    GdkWindow* window = gtk_widget_get_window(box);
    // A mapped window can still be at an earlier size while it is placed; requiring the allocation
    // to equal the GDK window's size waits that step out.
    const bool settled = gtk_widget_get_mapped(box) && gdk_window_is_viewable(window) &&
                         gtk_widget_get_allocated_width(box) == gdk_window_get_width(window) &&
                         gtk_widget_get_allocated_height(box) == gdk_window_get_height(window);
    // When the polls run out, the box is marked as never on screen and Read is skipped. Answer
    // still runs, so the modal loop ends either way.
    if (!settled && ++m_polls < kMaxPolls) {
        return true;
    }
    m_shown.onScreen = settled;
    if (settled) {
        Read();
    }
    Answer();
    return false;
}

void MessageBoxProbe::Read() {
    GtkWidget* box = BoxOf(m_dialog);
    GdkWindow* window = gtk_widget_get_window(box);
    GdkRectangle frame;
    // Frame extents include the window manager's decorations, so buttons and texts are judged
    // against the whole window as it appears.
    gdk_window_get_frame_extents(window, &frame);
    m_shown.frame = wxRect(frame.x, frame.y, frame.width, frame.height);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    // The widget's offset within the box plus the box window's origin gives root-window
    // coordinates, the same space as the frame.
    const auto onScreen = [&](GtkWidget* widget) {
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(widget, box, 0, 0, &x, &y);
        return wxRect(originX + x, originY + y, gtk_widget_get_allocated_width(widget),
                      gtk_widget_get_allocated_height(widget));
    };
    // Texts come only from the message area, so button labels are not counted among them; buttons
    // are sought in the whole box.
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    ForEachDescendant(area, [&](GtkWidget* widget) {
        if (GTK_IS_LABEL(widget) && gtk_widget_is_visible(widget)) {
            GtkLabel* label = GTK_LABEL(widget);
            m_shown.texts.push_back({wxString::FromUTF8(gtk_label_get_text(label)),
                                     onScreen(widget), Hyphenated(label),
                                     static_cast<bool>(gtk_label_get_selectable(label))});
        }
    });
    ForEachDescendant(box, [&](GtkWidget* widget) {
        if (GTK_IS_BUTTON(widget) && gtk_widget_is_visible(widget)) {
            m_shown.buttons.push_back({ButtonText(widget), onScreen(widget)});
        }
    });
}

// Clicks the answer's button as a person would; a box that never came up is closed instead.
void MessageBoxProbe::Answer() {
    GtkWidget* box = BoxOf(m_dialog);
    GtkWidget* answer = nullptr;
    // If several visible buttons share the label, the last one met is clicked.
    ForEachDescendant(box, [&](GtkWidget* widget) {
        if (GTK_IS_BUTTON(widget) && gtk_widget_is_visible(widget) &&
            ButtonText(widget) == m_answer) {
            answer = widget;
        }
    });
    if (answer != nullptr) {
        gtk_button_clicked(GTK_BUTTON(answer));
    } else {
        ADD_FAILURE() << "no button \"" << m_answer.utf8_string() << "\" to click";
        // The delete-event response closes the box as its close button would, so the test does not
        // hang.
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
    }
}

void PrintTo(const wxRect& rect, std::ostream* out) {
    *out << rect.width << "x" << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

testing::AssertionResult LiesOnTheScreen(const ShownMessageBox& box) {
    if (!box.onScreen) {
        return testing::AssertionFailure() << "the box never came up";
    }
    const wxRect screen(wxGetDisplaySize());
    if (!screen.Contains(box.frame)) {
        return testing::AssertionFailure()
               << "box " << testing::PrintToString(box.frame) << " is off the screen "
               << testing::PrintToString(screen);
    }
    for (const ShownWidget& button : box.buttons) {
        if (!box.frame.Contains(button.rect)) {
            return testing::AssertionFailure()
                   << "button \"" << button.text.utf8_string() << "\" "
                   << testing::PrintToString(button.rect) << " is outside the box "
                   << testing::PrintToString(box.frame);
        }
    }
    for (const ShownWidget& text : box.texts) {
        // Only the left and right edges are compared, so a text cut off at the top or bottom
        // passes.
        if (text.rect.GetLeft() < box.frame.GetLeft() ||
            text.rect.GetRight() > box.frame.GetRight()) {
            return testing::AssertionFailure()
                   << "text " << testing::PrintToString(text.rect) << " is cut by the box "
                   << testing::PrintToString(box.frame);
        }
    }
    return testing::AssertionSuccess();
}
