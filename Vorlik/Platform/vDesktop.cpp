/*
 * Finds the user's folders, lists the mounts and hands URIs to the desktop's handlers, on top of
 * GLib, GIO and stat. The XDG lookups go through UserBaseFolder, which only builds a path; the
 * preferences and documents functions then check that a folder really stands there. Nothing is
 * kept here between calls, so they need no order. LaunchUri and LaunchUriInBrowser do not judge
 * what they are given: a caller holding an address from outside asks IsOutsideAddressAllowed
 * first.
 */
#include "Vorlik/Platform/vDesktop.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Vorlik/FileIO/vFileFailureWatch.h"

namespace vDesktop {

namespace {

// Null counts as no folder, so GetDocumentsFolder can pass GLib's answer straight in. As stat
// follows links, a link to a folder counts as one.
bool IsFolder(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}

std::string UserBaseFolder(const char* variable, const char* underHome)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        home = g_get_home_dir();
    // With the variable unset and HOME at /home/u, ".cache" gives /home/u/.cache.
    return home && home[0] == '/' ? std::string(home) + "/" + underHome : std::string();
}

std::string ConfigFolder()
{
    return UserBaseFolder("XDG_CONFIG_HOME", ".config");
}

std::string DataFolder()
{
    return UserBaseFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetCacheFolder()
{
    return UserBaseFolder("XDG_CACHE_HOME", ".cache");
}

bool GetPreferencesFolder(std::string& folder)
{
    std::string config = ConfigFolder();
    if (!IsFolder(config.c_str()))
        return false;
    folder = config;
    return true;
}

bool MakePreferencesFolder(std::string& folder)
{
    folder = ConfigFolder();
    // Without a home the text is empty; index 0 of an empty std::string reads its terminating
    // null, so that case ends here too.
    if (folder[0] != '/') {
        NoteFileFailure(ENOENT);
        return false;
    }
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        NoteFileFailure(errno);
        return false;
    }
    if (!IsFolder(folder.c_str())) {
        NoteFileFailure(ENOTDIR);
        return false;
    }
    return true;
}

bool GetDocumentsFolder(std::string& folder)
{
    // The user-dirs file may have changed since GLib first read it.
    g_reload_user_special_dirs_cache();
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (IsFolder(documents)) {
        folder = documents;
        return true;
    }
    const char* home = g_get_home_dir();
    if (!IsFolder(home))
        return false;
    folder = home;
    return true;
}

std::vector<Volume> ListVolumes()
{
    // The root file system is the start-up volume, always first; the system
    // would class it as internal.
    std::vector<Volume> volumes { { "/", "/" } };
    GList* mounts = g_unix_mounts_get(nullptr);
    for (GList* item = mounts; item; item = item->next) {
        auto* mount = static_cast<GUnixMountEntry*>(item->data);
        std::string mountPoint = g_unix_mount_get_mount_path(mount);
        char* name = g_unix_mount_guess_name(mount);
        std::string shown = name && name[0] ? name : mountPoint;
        g_free(name);
        // Tested before the internal check, which would skip the root: its entry only lends its
        // name to slot 0, and without one the name stays "/".
        if (mountPoint == "/") {
            volumes[0].name = shown;
            continue;
        }
        if (g_unix_mount_is_system_internal(mount))
            continue;
        volumes.push_back({ shown, mountPoint });
    }
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    return volumes;
}

bool LaunchUri(const std::string& uri)
{
    GError* error = nullptr;
    gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return launched;
}

bool LaunchUriInBrowser(const std::string& uri)
{
    GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https");
    if (!browser)
        browser = g_app_info_get_default_for_uri_scheme("http");
    if (!browser)
        return false;
    // A one-item list on the stack that borrows the text of `uri`, so neither is freed here.
    GList uris = { const_cast<char*>(uri.c_str()), nullptr, nullptr };
    GError* error = nullptr;
    gboolean launched = g_app_info_launch_uris(browser, &uris, nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(browser);
    return launched;
}

bool FileUriOfPath(const std::string& path, std::string& uri)
{
    struct stat info;
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &info) != 0)
        return false;
    char* made = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!made)
        return false;
    uri = made;
    g_free(made);
    return true;
}

bool IsOutsideAddressAllowed(const std::string& address)
{
    // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall under the
    // 0x20 test.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    GUri* parsed = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed)
        return false;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    bool allowed = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)
        && host && host[0];
    g_uri_unref(parsed);
    return allowed;
}

}
