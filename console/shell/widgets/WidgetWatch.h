// A C++ object that keeps a plain pointer to a widget it does not own, and hands
// itself to that widget's signals, must never be reached by the toolkit once it is
// gone: the widget may live on in a window that is destroyed later (a wizard deletes
// its pages before its dialog), and GLib would then write the cleared pointer into,
// or call a handler with, freed memory.
//
// WatchWidget makes GObject clear *slot when the widget is destroyed first.
// ForgetWidget, called when the object goes first, takes the watch off again and
// disconnects every handler that was given `owner` as its data; it does nothing once
// the widget was destroyed.
//
// ForgetHandlersBelow serves an object whose handlers sit on many widgets of one tree
// (a wizard page on its controls): it disconnects every handler given `owner` as its
// data from root and from every widget below it, containers' inner parts included.
#pragma once

#include <gtk/gtk.h>

void WatchWidget(GtkWidget** slot);
void ForgetWidget(GtkWidget** slot, gpointer owner);
void ForgetHandlersBelow(GtkWidget* root, gpointer owner);
