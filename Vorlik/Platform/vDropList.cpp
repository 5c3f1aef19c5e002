/*
 * Turns a dropped URI list into paths through GLib, keeping only what converts to a file name on
 * this machine.
 */
#include "Vorlik/Platform/vDropList.h"

#include <glib.h>

std::vector<std::string> PathsOfUriList(const std::string& uriList)
{
    std::vector<std::string> paths;
    gchar** uris = g_uri_list_extract_uris(uriList.c_str());
    for (gchar** uri = uris; uri && *uri; ++uri) {
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(*uri, &host, nullptr);
        // A file on another machine is not a file here.
        bool local = !host || g_ascii_strcasecmp(host, "localhost") == 0
            || g_ascii_strcasecmp(host, g_get_host_name()) == 0;
        if (path && local)
            paths.emplace_back(path);
        // Both pointers may be null here, which g_free accepts; the vector holds its own copy of
        // the path.
        g_free(path);
        g_free(host);
    }
    g_strfreev(uris);
    return paths;
}
