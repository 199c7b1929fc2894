/*
 * Ties C++ objects' plain widget pointers to GObject weak pointers and disconnects the handlers
 * those objects gave with themselves as data.
 */
#include "WidgetWatch.h"

void WatchWidget(GtkWidget** slot)
{
    if (*slot)
        g_object_add_weak_pointer(G_OBJECT(*slot), reinterpret_cast<gpointer*>(slot));
}

void ForgetWidget(GtkWidget** slot, gpointer owner)
{
    if (!*slot)
        return;
    if (owner)
        g_signal_handlers_disconnect_matched(*slot, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, owner);
    g_object_remove_weak_pointer(G_OBJECT(*slot), reinterpret_cast<gpointer*>(slot));
    *slot = nullptr;
}

namespace {

void ForgetHandlersOf(GtkWidget* widget, gpointer owner)
{
    g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, owner);
    // Recurses through gtk_container_forall, which also reaches the internal children that
    // gtk_container_foreach skips.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), ForgetHandlersOf, owner);
}

} // namespace

void ForgetHandlersBelow(GtkWidget* root, gpointer owner)
{
    if (root != nullptr && owner != nullptr)
        ForgetHandlersOf(root, owner);
}
