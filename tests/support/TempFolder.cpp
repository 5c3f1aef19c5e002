#include "support/TempFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/WholeFiles.h"

namespace {

// Gives the owner back every right on the folders below `path`, which
// remove_all needs to list and empty them.
void MakeRemovable(const std::filesystem::path& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    chmod(path.c_str(), info.st_mode | S_IRWXU);
    std::error_code ignored;
    std::filesystem::directory_iterator entry(path, ignored), end;
    for (; entry != end; entry.increment(ignored))
        MakeRemovable(entry->path());
}

// Makes the folders of `path` from `from` on, private like the folder itself.
void MakePrivateFolders(const std::string& path, size_t from)
{
    for (size_t slash = path.find('/', from);; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

}

TempFolder::TempFolder()
{
    std::error_code ignored;
    std::string pattern = std::filesystem::temp_directory_path(ignored).string();
    if (pattern.empty())
        pattern = "/tmp";
    pattern += "/velmora-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        // Every caller writes below the folder: going on would scatter files
        // over the root folder.
        perror("TempFolder: mkdtemp");
        std::abort();
    }
    m_path = name.data();
}

TempFolder::~TempFolder()
{
    MakeRemovable(m_path);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::MakeFolder(const std::string& relative) const
{
    std::string path = Path(relative);
    MakePrivateFolders(path, m_path.size() + 1);
    return path;
}

std::string TempFolder::Write(const std::string& relative, const std::string& contents) const
{
    std::string path = Path(relative);
    size_t slash = path.rfind('/');
    if (slash > m_path.size())
        MakePrivateFolders(path.substr(0, slash), m_path.size() + 1);
    WriteFileText(path, contents);
    return path;
}
