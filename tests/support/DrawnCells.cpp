// SPDX-License-Identifier: MIT
#include "tests/support/DrawnCells.h"

#include <gtk/gtk.h>

#include <wx/dataview.h>

// Finds the cell's rectangle in the tree view's bin window, copies that part of the window and
// packs it into plain RGB without padding. A cell with no area, a missing window or a failed copy
// gives an empty result.
std::vector<std::uint8_t> DrawnCell(wxDataViewCtrl* view, unsigned row, unsigned col)
{
    GtkTreeView* tree = GTK_TREE_VIEW(view->GtkGetTreeView());
    // The -1 ends the list of indices.
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(tree, path, GTK_TREE_VIEW_COLUMN(view->GetColumn(col)->GetGtkHandle()), &cell);
    gtk_tree_path_free(path);
    GdkWindow* bin = gtk_tree_view_get_bin_window(tree);
    if (!bin || cell.width <= 0 || cell.height <= 0)
        return {};
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(bin, cell.x, cell.y, cell.width, cell.height);
    if (!pixels)
        return {};
    std::vector<std::uint8_t> rgb;
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const guchar* data = gdk_pixbuf_read_pixels(pixels);
    // A line of the pixbuf may be padded, so lines are found by stride; three bytes per pixel are
    // taken, which drops an alpha channel.
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            rgb.insert(rgb.end(), data + y * stride + x * channels, data + y * stride + x * channels + 3);
    g_object_unref(pixels);
    return rgb;
}

unsigned ControlRows(wxDataViewCtrl* view)
{
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view->GtkGetTreeView()));
    // A null parent counts the top-level rows.
    return model ? static_cast<unsigned>(gtk_tree_model_iter_n_children(model, nullptr)) : 0;
}
