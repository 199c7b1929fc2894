// Finding a control in a window the way a user does, by what it is and what it says,
// where the test has no pointer to the object that made it (a wizard opened from the
// console's launcher).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

// The first widget at or below widget that matches, depth first; null when none.
GtkWidget* FindWidget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& matches);
// The button below window whose label (mnemonic underscores included) is label.
GtkWidget* ButtonLabelled(GtkWidget* window, const std::string& label);
