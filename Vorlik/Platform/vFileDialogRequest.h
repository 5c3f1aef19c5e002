#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vorlik/FileIO/vCDesktopHost.h"

// One file dialog as the backends see it: the desktop-host request in
// standard-library form. Texts are UTF-8.
struct vFileDialogRequest {
    eFileDialogKind kind { eFileDialogKind::kOpen };
    std::string startPath;
    std::string defaultName;
    std::vector<std::string> typeNames;
    int selected { 0 };
    bool allFilesItem { false };
    // Empty: every file is listed. `entry` is -1 for the whole list.
    std::function<bool(const std::string& path, bool isFolder, const std::string& contentType, int entry)> filter;
    // Empty, or false from it: the name stays.
    std::function<bool(const std::string& name, int from, int to, std::string& renamed)> rename;

    // The index of the all-files item in the type menu.
    int AllFilesIndex() const { return int(typeNames.size()); }
};

struct vFileDialogResult {
    std::string path;
    // The type menu's last choice; the all-files item answers AllFilesIndex.
    int selected { 0 };
};
