/*
 * Shows a SummaryText in a read-only GTK text view inside a scroll bar widget, which GetWidget
 * hands out. Append inserts each piece at the buffer's end, putting the "big" and "bold" tags made
 * in the constructor on emphasized pieces. Clear empties the buffer, ScrollToEnd brings its end
 * into view, and Text returns the plain content. The view pointer is handed to WatchWidget on
 * construction and to ForgetWidget on destruction.
 */
#include "SummaryTextView.h"

#include "CScrollBar.h"
#include "WidgetWatch.h"

CSummaryTextView::CSummaryTextView() : m_scroll(new CScrollBar)
{
    m_buffer = gtk_text_buffer_new(nullptr);
    // Weight 700 is Pango's bold, and the size is in Pango units of 1024 per point, so 10240 is 10
    // pt.
    gtk_text_buffer_create_tag(m_buffer, "bold", "weight", 700, nullptr);
    gtk_text_buffer_create_tag(m_buffer, "big", "size", 10240, nullptr);
    m_view = gtk_text_view_new_with_buffer(m_buffer);
    WatchWidget(&m_view);
    // The view holds its own reference to the buffer, so dropping this one makes the view its only
    // owner; m_buffer stays usable while the view lives.
    g_object_unref(m_buffer);
    PangoFontDescription* font = pango_font_description_from_string("Monospace 7 ");
    gtk_widget_modify_font(m_view, font);
    pango_font_description_free(font);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_view), FALSE);
    g_object_set(m_view, "cursor-visible", FALSE, nullptr);
    // HideMouseOperation consumes single and triple clicks on the text.
    g_signal_connect(m_view, "button_press_event", G_CALLBACK(HideMouseOperation), this);
    GtkWidget* scrolled = m_scroll->GetScrollBarWidget();
    m_scroll->SetScrollBarPolicy(scrolled, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), m_view);
    gtk_widget_set_size_request(scrolled, 300, 250);
}

CSummaryTextView::~CSummaryTextView()
{
    // The view lives on in the page's window, which may be destroyed after this.
    ForgetWidget(&m_view, this);
}

GtkWidget* CSummaryTextView::GetWidget() const
{
    return m_scroll->GetScrollBarWidget();
}

void CSummaryTextView::Clear()
{
    // A length of -1 means the text is nul-terminated.
    gtk_text_buffer_set_text(m_buffer, "", -1);
}

void CSummaryTextView::Append(const SummaryText& text)
{
    for (const SummaryPiece& piece : text) {
        GtkTextIter end;
        // The end is fetched anew for each piece, so every piece lands after the one before.
        gtk_text_buffer_get_end_iter(m_buffer, &end);
        if (piece.emphasis)
            gtk_text_buffer_insert_with_tags_by_name(m_buffer, &end, piece.text.c_str(), -1, "big", "bold", nullptr);
        else
            gtk_text_buffer_insert(m_buffer, &end, piece.text.c_str(), -1);
    }
}

void CSummaryTextView::ScrollToEnd()
{
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(m_buffer, &end);
    // Scrolling needs a mark. The mark is named, and a name can exist only once in a buffer, so it
    // is deleted right away to let the next call create it again.
    GtkTextMark* mark = gtk_text_buffer_create_mark(m_buffer, "scroll", &end, FALSE);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(m_view), mark);
    gtk_text_buffer_delete_mark(m_buffer, mark);
}

std::string CSummaryTextView::Text() const
{
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(m_buffer, &start, &end);
    // FALSE leaves out hidden characters. The returned copy is freed with g_free after it is
    // copied into out.
    gchar* text = gtk_text_buffer_get_text(m_buffer, &start, &end, FALSE);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

gboolean CSummaryTextView::HideMouseOperation(GtkWidget*, GdkEventButton* event, gpointer)
{
    // Returning TRUE stops further handling of single and triple presses; double-press events are
    // not consumed.
    return event->type == GDK_BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}
