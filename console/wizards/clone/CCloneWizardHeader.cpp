/*
 * Draws the wizard's header band on a box of fixed size. The band has a background colour, a
 * picture stretched across its width, an optional second picture, and a bold title over a smaller
 * subtitle. The setters only store their values and queue a redraw; all painting happens in the
 * expose handler, after the toolkit's own. The header holds its own reference on the box, so the
 * widget outlives removal from a container until the header is destroyed.
 */
#include "CCloneWizardHeader.h"

#include "ResPicture.h"

CCloneWizardHeader::CCloneWizardHeader()
{
    m_header = gtk_hbox_new(FALSE, 0);
    // Takes the floating reference, so the header owns the box.
    g_object_ref_sink(m_header);
    gtk_widget_set_size_request(m_header, kWidth, kHeight);
    gtk_widget_set_app_paintable(m_header, TRUE);
    // A box has no window of its own: the band is drawn after the toolkit's exposure.
    g_signal_connect_after(m_header, "expose-event", G_CALLBACK(OnExpose), this);
}

CCloneWizardHeader::~CCloneWizardHeader()
{
    // The handler is disconnected before the reference is dropped, so a box kept alive elsewhere
    // never calls a destroyed header.
    g_signal_handlers_disconnect_by_data(m_header, this);
    g_object_unref(m_header);
}

void CCloneWizardHeader::SetHeaderText(const char* title, const char* subtitle)
{
    // A null title or subtitle is stored as an empty string.
    m_title = title ? title : "";
    m_subtitle = subtitle ? subtitle : "";
    QueueDrawHeader();
}

void CCloneWizardHeader::SetHeaderPicture(const char* path, int placement)
{
    m_picture = path ? path : "";
    m_placement = placement;
    QueueDrawHeader();
}

void CCloneWizardHeader::HideHeader(int hide)
{
    if (hide)
        gtk_widget_hide(m_header);
    else
        gtk_widget_show(m_header);
}

void CCloneWizardHeader::QueueDrawHeader()
{
    gtk_widget_queue_draw(m_header);
}

gboolean CCloneWizardHeader::OnExpose(GtkWidget* widget, GdkEventExpose*, gpointer self)
{
    static_cast<CCloneWizardHeader*>(self)->Draw(widget);
    // FALSE lets any later expose handler run as well.
    return FALSE;
}

void CCloneWizardHeader::Draw(GtkWidget* widget)
{
    // An unrealised widget has no window to paint on.
    if (widget->window == nullptr)
        return;
    const GtkAllocation a = widget->allocation;
    cairo_t* cr = gdk_cairo_create(widget->window);
    // The box paints on its parent's window, so its allocation gives the offset; the clip keeps
    // the paint off neighbouring widgets.
    cairo_rectangle(cr, a.x, a.y, a.width, a.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 49 / 255.0, 106 / 255.0, 197 / 255.0);
    cairo_paint(cr);
    // Across the whole band, however wide the window is.
    PaintResPictureAcross(cr, "../res/wizard_head_bg_new.png", a.x, a.y, a.width);
    if (!m_picture.empty()) {
        // A nonzero placement puts the picture at the top-left corner; zero puts it 100 pixels in
        // from the right edge and 5 pixels down.
        if (m_placement)
            PaintResPicture(cr, m_picture.c_str(), a.x, a.y);
        else
            PaintResPicture(cr, m_picture.c_str(), a.x + a.width - 100, a.y + 5);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "Tahoma", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, a.x + 18, a.y + 30);
    cairo_show_text(cr, m_title.c_str());
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, a.x + 18, a.y + 55);
    cairo_show_text(cr, m_subtitle.c_str());
    cairo_destroy(cr);
}
