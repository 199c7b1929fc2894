/*
 * Builds a framed numeric spin button inside an event box in two steps: the constructor makes only
 * the box, and Init adds the spin button and its adjustment once. Until Init runs, SetValue does
 * nothing and GetValue returns 0. Pointer crossings on the box set m_state to 1 or 0 and queue a
 * redraw of the spin button.
 */
#include "CSpinBtn.h"

#include "DrawPrimitives.h"
#include "WidgetWatch.h"

CSpinBtn::CSpinBtn()
{
    m_eventBox = gtk_event_box_new();
    WatchWidget(&m_eventBox);
}

CSpinBtn::~CSpinBtn()
{
    // m_spin is still null if Init never ran, and ForgetWidget then returns at once.
    ForgetWidget(&m_spin, this);
    ForgetWidget(&m_eventBox, this);
}

void CSpinBtn::Init(double value, double lower, double upper, double step, double page, double pageSize)
{
    // A second call, or a call after the box was destroyed, leaves everything as it is.
    if (m_spin || !m_eventBox)
        return; // built once
    m_adjustment = GTK_ADJUSTMENT(gtk_adjustment_new(value, lower, upper, step, page, pageSize));
    m_spin = gtk_spin_button_new(m_adjustment, 0, 0);
    WatchWidget(&m_spin);
    const GdkColor background = {0, 0xC2C2, 0xD5D5, 0xFCFC};
    gtk_widget_modify_bg(m_spin, GTK_STATE_NORMAL, &background);
    gtk_container_add(GTK_CONTAINER(m_eventBox), m_spin);
    GtkSpinButton* spin = GTK_SPIN_BUTTON(m_spin);
    gtk_spin_button_set_digits(spin, kDigits);
    gtk_spin_button_set_numeric(spin, TRUE);
    // Without wrap, stepping past upper or lower stops at that bound.
    gtk_spin_button_set_wrap(spin, FALSE);
    g_signal_connect(m_spin, "expose-event", G_CALLBACK(ExposeEventCallBack), this);
    g_signal_connect(m_eventBox, "enter_notify_event", G_CALLBACK(OnButtonEnter), this);
    g_signal_connect(m_eventBox, "leave_notify_event", G_CALLBACK(OnButtonLeave), this);
}

void CSpinBtn::SetValue(double value)
{
    if (m_spin)
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(m_spin), value);
}

double CSpinBtn::GetValue() const
{
    return m_spin ? gtk_spin_button_get_value(GTK_SPIN_BUTTON(m_spin)) : 0.0;
}

gboolean CSpinBtn::ExposeEventCallBack(GtkWidget* spin, GdkEventExpose* event, gpointer)
{
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(spin))->expose_event(spin, event);
    // The spin button has a window of its own: its allocation starts at its origin.
    GdkGC* gc = gdk_gc_new(spin->window);
    GdkRectangle rect = {0, 0, spin->allocation.width, spin->allocation.height};
    DrawFrame(gc, spin->window, &rect);
    g_object_unref(gc);
    // Unlike the other framed widgets here, it returns FALSE, so later expose handlers run after
    // the frame is drawn.
    return FALSE;
}

gboolean CSpinBtn::OnButtonEnter(GtkWidget*, GdkEventCrossing*, gpointer self)
{
    CSpinBtn* button = static_cast<CSpinBtn*>(self);
    button->m_state = 1;
    if (button->m_spin)
        gtk_widget_queue_draw(button->m_spin);
    return FALSE;
}

gboolean CSpinBtn::OnButtonLeave(GtkWidget*, GdkEventCrossing*, gpointer self)
{
    CSpinBtn* button = static_cast<CSpinBtn*>(self);
    button->m_state = 0;
    if (button->m_spin)
        gtk_widget_queue_draw(button->m_spin);
    return FALSE;
}
