// SPDX-License-Identifier: MIT
#include "app/review/ShowInFolder.h"

#include <gio/gio.h>

#include <memory>

#include <wx/log.h>
#include <wx/utils.h>

#include "Common/FileNameBytes.h"
#include "engine/model/BytePath.h"

namespace
{
// Deleters that let unique_ptr release GLib strings and objects on each return path.
struct GFree
{
    void operator()(gchar* text) const { g_free(text); }
};
struct GUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Asks over the session bus for the file to be shown in its folder. False means no answer came,
// and the caller falls back.
bool AskFileManager(const std::string& path)
{
    GError* error = nullptr;
    std::unique_ptr<GDBusConnection, GUnref> bus(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    // Gives null unless the path is absolute.
    const std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!bus || !uri)
    {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", static_cast<const gchar*>(uri.get()));
    // Blocks the caller for up to 5 seconds. The call takes over the parameters and uses up the
    // builder, so neither is freed here; the reply is ours to release.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        &error);
    g_clear_error(&error);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}
} // namespace

// Falls back to opening the parent folder, without picking out the file, and logs an error only
// when that fails too.
bool ShowInFolder(const std::string& path)
{
    if (AskFileManager(path))
        return true;
    const std::string folder(BytePath::Parent(path));
    if (wxLaunchDefaultApplication(FileNameFromBytes(folder)))
        return true;
    wxLogError("Could not open the folder \"%s\".", FileNameFromBytes(folder));
    return false;
}
