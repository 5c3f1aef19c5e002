#pragma once

#include <string>
#include <vector>

// The desktop services that need no window: the user's folders, the mount
// table and launching the desktop's handlers. Shared by both backends. Every
// text is UTF-8 and every path absolute.
namespace vDesktop {

// A base folder of the user's by the desktop's rules, read from the
// environment at each call: the variable's value when it is an absolute
// path, else `underHome` in the home folder ($HOME when absolute, else the
// account's), whether it exists or not. A relative value is ignored (it
// would move with the working folder). Empty when there is no home.
std::string UserBaseFolder(const char* variable, const char* underHome);

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigFolder();
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string DataFolder();
// That folder; false when it does not exist.
bool GetPreferencesFolder(std::string& folder);
// The same folder, made with its missing parents (mode 0700) when it is not
// there. False when it cannot be made, the system's reason noted for the
// file failure watch open (Not a directory where a file stands in its
// way); `folder` names it either way.
bool MakePreferencesFolder(std::string& folder);
// The XDG documents folder, else the home folder; false when neither exists.
bool GetDocumentsFolder(std::string& folder);

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache.
std::string GetCacheFolder();
// Where the private temporary folders are made: "velmora" in the cache
// folder (empty when there is none). It is on the disk: the undo store may
// grow as large as the disk allows, which the runtime folder (a small
// memory-backed file system on most desktops) would not.
std::string GetTemporaryFoldersHome();

// A private folder of this process (mode 0700, made with mkdtemp in the
// temporary folders' home, "tmp-" and six characters) that lives until
// RemovePrivateTemporaryFolder or the process's exit; made on the first
// call. Its lock file ("lock") stays flock'ed by this process for as long
// as the folder lives, so another start can tell it from a folder whose
// process is gone. When it cannot be made, `folder` is the temporary
// folders' home and errno the system's reason.
bool GetPrivateTemporaryFolder(std::string& folder);
// Removes the private folder and everything in it; links are not followed.
void RemovePrivateTemporaryFolder();
// Removes the private folders of processes that are gone: those in the
// temporary folders' home whose lock can be taken, and those left without
// a lock file for longer than a start-up takes. A folder whose lock is held
// is never touched, nor anything outside the home. Answers how many went.
int SweepDeadTemporaryFolders();

struct Volume {
    std::string name;
    std::string mountPoint;
};
// The mounts a user would see: the root file system first, then the mount
// table's others in its order, leaving out the system's own (proc, sys,
// cgroups, run-time folders and the like).
std::vector<Volume> ListVolumes();

// Launches the default handler of the URI; false when there is none or it
// cannot be started. The URI goes to the handler as one argument, never
// through a shell.
bool LaunchUri(const std::string& uri);
// Launches the desktop's default web browser (the handler of https:, else
// of http:) with the URI; false when there is none or it cannot be started.
// A local document whose own type has no working handler is still shown
// there.
bool LaunchUriInBrowser(const std::string& uri);
// The file URI of an existing path; false when the path does not exist or
// makes no URI.
bool FileUriOfPath(const std::string& path, std::string& uri);
// True for an absolute http: or https: address with a host and without
// spaces or control characters: the only addresses that may be opened when
// they came from outside the program.
bool IsOutsideAddressAllowed(const std::string& address);

}
