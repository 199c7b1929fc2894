/*
 * Wraps a GTK text combo box inside an event box and paints its own look over the toolkit's
 * drawing on every expose. Both widgets are watched, so the object's pointers clear if the toolkit
 * destroys them first. The destructor disconnects the handlers given this object. On each expose
 * the callback lets GTK draw, then asks ComboLookFor for a layout built from the allocation,
 * sensitivity, focus and m_state. It then paints the background, the focus band with the text, and
 * the arrow picture, each layer over the last. The item methods do nothing once the combo pointer
 * is cleared.
 */
#include "CComboBoxEntry.h"

#include "DrawPrimitives.h"
#include "ResPicture.h"
#include "WidgetWatch.h"

#include <memory>

namespace {

// Splits a packed 0xRRGGBB value into cairo's 0..1 channels; for 0x336699, red is 0x33/255 = 0.2,
// green 0x66/255 = 0.4 and blue 0x99/255 = 0.6.
void ComboSourceRgb(cairo_t* cr, unsigned rgb)
{
    cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

struct GFreeText {
    void operator()(char* text) const { g_free(text); }
};

} // namespace

CComboBoxEntry::CComboBoxEntry()
{
    m_eventBox = gtk_event_box_new();
    m_combo = gtk_combo_box_new_text();
    WatchWidget(&m_eventBox);
    WatchWidget(&m_combo);
    gtk_widget_set_size_request(m_combo, kWidth, kHeight);
    gtk_container_add(GTK_CONTAINER(m_eventBox), m_combo);
    g_signal_connect(m_combo, "expose-event", G_CALLBACK(ExposeEventCallBack), this);
}

CComboBoxEntry::~CComboBoxEntry()
{
    ForgetWidget(&m_combo, this);
    ForgetWidget(&m_eventBox, this);
}

void CComboBoxEntry::AddItem(const char* text)
{
    if (m_combo && text)
        gtk_combo_box_append_text(GTK_COMBO_BOX(m_combo), text);
}

void CComboBoxEntry::ClearCbEntry()
{
    // Removes only the item at index 0, so emptying the list takes one call per item.
    if (m_combo)
        gtk_combo_box_remove_text(GTK_COMBO_BOX(m_combo), 0);
}

void CComboBoxEntry::SetActive(int index)
{
    if (m_combo)
        gtk_combo_box_set_active(GTK_COMBO_BOX(m_combo), index);
}

void CComboBoxEntry::SetCurrentItem(int index)
{
    SetActive(index);
}

int CComboBoxEntry::GetCurrentItemIndex() const
{
    // -1 both when nothing is selected and when the combo is gone.
    return m_combo ? gtk_combo_box_get_active(GTK_COMBO_BOX(m_combo)) : -1;
}

char* CComboBoxEntry::GetActiveText() const
{
    // The string returned is a fresh copy that the caller must release with g_free; it is null
    // when nothing is selected or the combo is gone.
    return m_combo ? gtk_combo_box_get_active_text(GTK_COMBO_BOX(m_combo)) : nullptr;
}

void CComboBoxEntry::DrawBg(GtkWidget* combo, const ComboLook& look)
{
    GdkGC* gc = gdk_gc_new(combo->window);
    GdkRectangle rect = combo->allocation;
    DrawFrame(gc, combo->window, &rect);
    const unsigned rgb = look.fillRgb;
    // Multiplying an 8-bit channel by 0x101 repeats it in both bytes of GDK's 16-bit channel: 0xFF
    // becomes 0xFFFF and 0x80 becomes 0x8080.
    GdkColor colour = {0, static_cast<guint16>((rgb >> 16) * 0x101), static_cast<guint16>(((rgb >> 8) & 0xFF) * 0x101),
                       static_cast<guint16>((rgb & 0xFF) * 0x101)};
    gdk_gc_set_rgb_fg_color(gc, &colour);
    // Drawn after the frame, so the fill covers the frame wherever the two overlap.
    gdk_draw_rectangle(combo->window, gc, TRUE, look.fill.x, look.fill.y, look.fill.width, look.fill.height);
    g_object_unref(gc);
}

void CComboBoxEntry::DrawActiveText(GtkWidget* combo, const ComboLook& look)
{
    cairo_t* cr = gdk_cairo_create(combo->window);
    // With focus, a dotted outline of one-pixel dashes goes around focusRect, then the band is
    // filled solid; the dash is reset before the rest of the drawing.
    if (look.focusBand) {
        const double dash = 1.0;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, 0.8);
        ComboSourceRgb(cr, 0x000000);
        cairo_rectangle(cr, look.focusRect.x, look.focusRect.y, look.focusRect.width, look.focusRect.height);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        ComboSourceRgb(cr, look.bandRgb);
        cairo_rectangle(cr, look.band.x, look.band.y, look.band.width, look.band.height);
        cairo_fill(cr);
    }
    // The copy GTK hands out is ours: it is freed after every draw.
    std::unique_ptr<char, GFreeText> text(GetActiveText());
    if (text) {
        ComboSourceRgb(cr, look.textRgb);
        cairo_set_font_size(cr, kComboFontSize);
        cairo_move_to(cr, look.textX, look.textY);
        cairo_show_text(cr, text.get());
    }
    cairo_destroy(cr);
}

void CComboBoxEntry::DrawImage(GtkWidget* combo, const ComboLook& look)
{
    cairo_t* cr = gdk_cairo_create(combo->window);
    PaintResPicture(cr, look.arrowPath.c_str(), look.arrowX, look.arrowY);
    cairo_destroy(cr);
}

gboolean CComboBoxEntry::ExposeEventCallBack(GtkWidget* combo, GdkEventExpose* event, gpointer self)
{
    CComboBoxEntry* box = static_cast<CComboBoxEntry*>(self);
    // GTK draws the widget first and the layers below are painted over it; returning TRUE keeps
    // later handlers from drawing again.
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(combo))->expose_event(combo, event);
    const GtkAllocation& a = combo->allocation;
    GtkWidget* focusChild = gtk_container_get_focus_child(GTK_CONTAINER(combo));
    // Focus sits on the combo's inner child, so that child is asked rather than the combo.
    const bool focused = focusChild && gtk_widget_has_focus(focusChild);
    const ComboLook look =
        ComboLookFor({a.x, a.y, a.width, a.height}, gtk_widget_is_sensitive(combo) != FALSE, focused, box->m_state);
    box->DrawBg(combo, look);
    box->DrawActiveText(combo, look);
    box->DrawImage(combo, look);
    return TRUE;
}

gboolean CComboBoxEntry::OnButtonEnter(GtkWidget* widget, GdkEventCrossing*, gpointer self)
{
    // Returns TRUE while insensitive so the crossing goes no further; otherwise it records hover,
    // queues a redraw and lets the event pass on.
    if (!gtk_widget_is_sensitive(widget))
        return TRUE;
    static_cast<CComboBoxEntry*>(self)->m_state = kComboHover;
    gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean CComboBoxEntry::OnButtonLeave(GtkWidget* widget, GdkEventCrossing*, gpointer self)
{
    if (!gtk_widget_is_sensitive(widget))
        return TRUE;
    static_cast<CComboBoxEntry*>(self)->m_state = kComboNormal;
    gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean CComboBoxEntry::OnEventAfter(GtkWidget* widget, GdkEvent*, gpointer)
{
    gtk_widget_queue_draw(widget);
    return TRUE;
}

void CComboBoxEntry::SetComboStyle(GtkWidget* widget)
{
    if (!widget)
        return;
    const GdkColor base = {0, 0x3131, 0x6A6A, 0xC5C5};
    gtk_widget_modify_base(widget, GTK_STATE_NORMAL, &base);
}
