// Paints a PNG picture, read from disk at the moment it is drawn. A missing or
// unreadable file paints nothing.
#pragma once

#include <cairo.h>

bool PaintResPicture(cairo_t* cr, const char* path, double x, double y);
// The picture repeated side by side from x across width pixels (a band's background
// on a window wider than the picture).
bool PaintResPictureAcross(cairo_t* cr, const char* path, double x, double y, double width);
