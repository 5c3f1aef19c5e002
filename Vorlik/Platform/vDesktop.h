#pragma once

#include <string>
#include <vector>

// The desktop services that need no window: the user's folders, the mount
// table and launching the desktop's handlers. Shared by both backends. Every
// text is UTF-8 and every path absolute.
namespace vDesktop {

// The user's configuration folder (XDG_CONFIG_HOME, else ~/.config); false
// when it does not exist.
bool GetPreferencesFolder(std::string& folder);
// The XDG documents folder, else the home folder; false when neither exists.
bool GetDocumentsFolder(std::string& folder);

// A private folder of this process (mode 0700, made with mkdtemp under the
// user's runtime folder, else the temporary folder) that lives until
// RemovePrivateTemporaryFolder; made on the first call.
bool GetPrivateTemporaryFolder(std::string& folder);
// Removes the private folder and everything in it; links are not followed.
void RemovePrivateTemporaryFolder();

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
// The file URI of an existing path; false when the path does not exist or
// makes no URI.
bool FileUriOfPath(const std::string& path, std::string& uri);
// True for an absolute http: or https: address with a host and without
// spaces or control characters: the only addresses that may be opened when
// they came from outside the program.
bool IsOutsideAddressAllowed(const std::string& address);

}
