/* Writes a PDF page of Thai text with Pango and cairo, through the font map the program gets
   (pango_cairo_font_map_get_default): pdf OUT.pdf FAMILY. Prints the font map's type, so a run
   shows which font backend Pango took. */
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pdf OUT.pdf FAMILY\n");
        return 2;
    }
    PangoFontMap *map = pango_cairo_font_map_get_default();
    printf("font map: %s\n", G_OBJECT_TYPE_NAME(map));
    cairo_surface_t *surface = cairo_pdf_surface_create(argv[1], 595, 842);
    cairo_t *cr = cairo_create(surface);
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *font = pango_font_description_from_string(argv[2]);
    pango_font_description_set_absolute_size(font, 16 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    /* "Complaint form: Mr Somchai, Chiang Mai province" and marks above and below. */
    pango_layout_set_text(layout, "\xe0\xb9\x83\xe0\xb8\x9a\xe0\xb8\xa3\xe0\xb8\xb1\xe0\xb8\x9a\xe0\xb9\x80\xe0\xb8\xa3\xe0\xb8\xb7\xe0\xb9\x88\xe0\xb8\xad\xe0\xb8\x87\xe0\xb8\xa3\xe0\xb9\x89\xe0\xb8\xad\xe0\xb8\x87\xe0\xb9\x80\xe0\xb8\xa3\xe0\xb8\xb5\xe0\xb8\xa2\xe0\xb8\x99 \xe0\xb8\x99\xe0\xb8\xb2\xe0\xb8\xa2\xe0\xb8\xaa\xe0\xb8\xa1\xe0\xb8\x8a\xe0\xb8\xb2\xe0\xb8\xa2 \xe0\xb8\x88\xe0\xb8\xb1\xe0\xb8\x87\xe0\xb8\xab\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\x94\xe0\xb9\x80\xe0\xb8\x8a\xe0\xb8\xb5\xe0\xb8\xa2\xe0\xb8\x87\xe0\xb9\x83\xe0\xb8\xab\xe0\xb8\xa1\xe0\xb9\x88 ABC 123", -1);
    cairo_move_to(cr, 50, 50);
    pango_cairo_show_layout(cr, layout);
    PangoFont *used = pango_context_load_font(pango_layout_get_context(layout), font);
    PangoFontDescription *got = pango_font_describe(used);
    char *name = pango_font_description_to_string(got);
    printf("font: %s\n", name);
    g_free(name);
    pango_font_description_free(got);
    g_object_unref(used);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    int ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? 0 : 1;
}
