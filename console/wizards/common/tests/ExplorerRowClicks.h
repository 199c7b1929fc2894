// The image pages' file browser as a user works it in a walk: a row found by the
// full path it stands for, and a click on its name. The click only queues the X
// events; whatever the page does with the row (a box among it) runs once the main
// loop takes them.
#pragma once

#include <gtk/gtk.h>

#include <string>

// The browser's row whose full path is fullPath; null when none is shown.
GtkTreePath* ExplorerRow(GtkWidget* tree, const std::string& fullPath);
// A click on the row's name, once it is scrolled into view.
void ClickExplorerRow(GtkWidget* tree, GtkTreePath* path);
