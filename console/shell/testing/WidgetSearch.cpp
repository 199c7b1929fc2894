/*
 * Searches a widget tree depth first through container children and stops at the first widget the
 * predicate accepts. ButtonLabelled uses it with an exact label comparison.
 */
#include "WidgetSearch.h"

GtkWidget* FindWidget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& matches)
{
    // The widget itself is tested before its children, and a null start yields null.
    if (widget == nullptr || matches(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
        found = FindWidget(GTK_WIDGET(child->data), matches);
    g_list_free(children);
    return found;
}

GtkWidget* ButtonLabelled(GtkWidget* window, const std::string& label)
{
    return FindWidget(window, [&](GtkWidget* w) {
        const gchar* text = GTK_IS_BUTTON(w) ? gtk_button_get_label(GTK_BUTTON(w)) : nullptr;
        // The comparison is exact, mnemonic underscores included: "Cancel" does not match a button
        // labelled "_Cancel".
        return text != nullptr && label == text;
    });
}
