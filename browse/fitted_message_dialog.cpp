#include "browse/fitted_message_dialog.h"

#include <wx/msgdlg.h>

#ifdef __WXGTK__

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {

// Past this many characters a text is laid out the cheap way. Pango's time for a run without a
// break opportunity under PANGO_WRAP_WORD_CHAR grows with the square of its length (0.8 s for
// 2,000 characters at width 0, 14 s for 65,000 at any width), and GtkLabel lays its text out
// several times; under PANGO_WRAP_CHAR the time is linear.
constexpr long kLongText = 1000;

long LongestUnbreakableRun(const char* text) {
    const long length = g_utf8_strlen(text, -1);
    std::vector<PangoLogAttr> attrs(length + 1);
    pango_get_log_attrs(text, -1, -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    long longest = 0;
    long run = 0;
    for (long position = 0; position < length; ++position) {
        run = attrs[position].is_line_break ? 1 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

void WrapAtAnyCharacter(GtkLabel* label) {
    const char* text = gtk_label_get_text(label);
    const bool longRun = LongestUnbreakableRun(text) > kLongText;
    gtk_label_set_line_wrap_mode(label, longRun ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (g_utf8_strlen(text, -1) > kLongText) {
        // Such a text fills its lines anyway; GtkLabel then measures its smallest width at this
        // many characters rather than one character per line.
        gtk_label_set_width_chars(label, gtk_label_get_max_width_chars(label));
    }
    // A hyphen drawn where a path breaks would show a character that the path does not hold.
    // Setting the attributes also drops the label's layout, which GtkLabel keeps across a change
    // of wrap mode.
    PangoAttrList* attrs = pango_attr_list_copy(gtk_label_get_attributes(label));
    if (attrs == nullptr) {
        attrs = pango_attr_list_new();
    }
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    gtk_label_set_attributes(label, attrs);
    pango_attr_list_unref(attrs);
}

// The height the box may take: the work area of the monitor it is centred on, its parent's, less
// a title bar like the parent's, which the window manager adds only once the box is mapped.
int AvailableHeight(GtkWindow* dialog) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    GdkWindow* parentWindow = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    GdkMonitor* monitor = parentWindow ? gdk_display_get_monitor_at_window(display, parentWindow)
                                       : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    GdkRectangle workArea;
    gdk_monitor_get_workarea(monitor, &workArea);
    int titleBar = 0;
    if (parentWindow != nullptr) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(parentWindow, &frame);
        titleBar = frame.height - gdk_window_get_height(parentWindow);
    }
    return workArea.height - titleBar;
}

// The message area goes into a scrolled window that grows with the text up to maxHeight. Its
// scroll bar stays in sight beside the text, rather than fading over it, to show that there is
// more to read.
void ScrollMessageArea(GtkWidget* area, int maxHeight) {
    GtkWidget* box = gtk_widget_get_parent(area);
    gboolean expand = FALSE;
    gboolean fill = FALSE;
    guint padding = 0;
    int position = 0;
    gtk_container_child_get(GTK_CONTAINER(box), area, "expand", &expand, "fill", &fill, "padding",
                            &padding, "position", &position, nullptr);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* window = GTK_SCROLLED_WINDOW(scrolled);
    gtk_scrolled_window_set_policy(window, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_overlay_scrolling(window, FALSE);
    gtk_scrolled_window_set_propagate_natural_width(window, TRUE);
    gtk_scrolled_window_set_propagate_natural_height(window, TRUE);
    gtk_scrolled_window_set_max_content_height(window, maxHeight);
    g_object_ref(area);
    gtk_container_remove(GTK_CONTAINER(box), area);
    gtk_container_add(GTK_CONTAINER(scrolled), area);
    g_object_unref(area);
    gtk_box_pack_start(GTK_BOX(box), scrolled, expand, fill, padding);
    gtk_box_reorder_child(GTK_BOX(box), scrolled, position);
    gtk_widget_show(scrolled);
}

void FitToScreen(GtkMessageDialog* dialog) {
    GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child != nullptr; child = child->next) {
        if (GTK_IS_LABEL(child->data) && gtk_label_get_line_wrap(GTK_LABEL(child->data))) {
            WrapAtAnyCharacter(GTK_LABEL(child->data));
        }
    }
    g_list_free(children);

    int width = 0;
    int height = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(dialog), nullptr, &width);
    gtk_widget_get_preferred_height_for_width(GTK_WIDGET(dialog), width, nullptr, &height);
    const int available = AvailableHeight(GTK_WINDOW(dialog));
    if (height > available) {
        int areaWidth = 0;
        int areaHeight = 0;
        gtk_widget_get_preferred_width(area, nullptr, &areaWidth);
        gtk_widget_get_preferred_height_for_width(area, areaWidth, nullptr, &areaHeight);
        ScrollMessageArea(area, available - (height - areaHeight));
    }
}

struct Fitting {
    const wxMessageDialog& dialog;
    bool done;
};

// GTK restyles a new window as it shows it, before it realizes it and computes its size; the
// text is set by then, so the box takes the fitted size from the start. A window realized at the
// unfitted size would keep that size.
gboolean FitOnFirstStyle(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    auto* fitting = static_cast<Fitting*>(data);
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    if (!fitting->done && widget == fitting->dialog.GetHandle()) {
        fitting->done = true;
        FitToScreen(GTK_MESSAGE_DIALOG(widget));
    }
    return TRUE;
}

} // namespace

int ShowModalFitted(wxMessageDialog& dialog) {
    // wx creates the GtkMessageDialog inside ShowModal and shows it at once, so only a hook that
    // lasts the call reaches it in time.
    const guint styleUpdated = g_signal_lookup("style-updated", GTK_TYPE_WIDGET);
    Fitting fitting{dialog, false};
    const gulong hook =
        g_signal_add_emission_hook(styleUpdated, 0, FitOnFirstStyle, &fitting, nullptr);
    const int result = dialog.ShowModal();
    g_signal_remove_emission_hook(styleUpdated, hook);
    return result;
}

#else

int ShowModalFitted(wxMessageDialog& dialog) {
    return dialog.ShowModal();
}

#endif
