/*
 * Paints PNG resources through cairo, decoding the file on every call and releasing the surface
 * before returning.
 */
#include "ResPicture.h"

bool PaintResPicture(cairo_t* cr, const char* path, double x, double y)
{
    if (!cr || !path)
        return false;
    // cairo returns an error surface rather than null for an unreadable file, so the status check
    // and the destroy hold either way.
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path);
    const bool readable = cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS;
    if (readable) {
        cairo_set_source_surface(cr, picture, x, y);
        cairo_paint(cr);
    }
    cairo_surface_destroy(picture);
    return readable;
}

bool PaintResPictureAcross(cairo_t* cr, const char* path, double x, double y, double width)
{
    if (!cr || !path)
        return false;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path);
    const bool readable = cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS;
    if (readable) {
        const int height = cairo_image_surface_get_height(picture);
        cairo_save(cr);
        cairo_set_source_surface(cr, picture, x, y);
        // Repeat carries the picture past its own width: a 100-pixel picture across 250 pixels
        // shows two whole copies and half of a third. The save and restore keep the repeat from
        // reaching later drawing.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_rectangle(cr, x, y, width, height);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(picture);
    return readable;
}
