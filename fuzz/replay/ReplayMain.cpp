// Runs a fuzz target without libFuzzer: every file of the folders named on
// the command line (searched through their sub-folders) goes through the
// target once, and the empty input too. Built with the test build's
// sanitizers, it turns each seed and each input that once crashed a target
// (tests/data/<target>/) into a test that keeps failing until the fault is
// mended. A folder given after --required must exist when CI asks for every
// oracle (VELMORA_REQUIRE_ORACLES); other folders may be absent.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The files below `folder`, sorted, so every run takes the same order.
void CollectFiles(const std::string& folder, std::vector<std::string>* files)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (IsFolder(name))
            CollectFiles(name, files);
        else
            files->push_back(name);
    }
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

bool OraclesRequired()
{
    const char* value = getenv("VELMORA_REQUIRE_ORACLES");
    return value && *value && strcmp(value, "0") != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    bool required = false;
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        std::string folder = argv[i];
        if (folder == "--required") {
            required = true;
            continue;
        }
        if (!IsFolder(folder)) {
            if (required) {
                printf("%s is missing\n", folder.c_str());
                ++missing;
            }
            continue;
        }
        CollectFiles(folder, &files);
    }
    if (missing && OraclesRequired()) {
        printf("error: a seed folder is missing, and VELMORA_REQUIRE_ORACLES is set\n");
        return 1;
    }
    // libFuzzer never hands a target a null pointer, even for no bytes, and
    // the targets may rely on that (memcpy of zero bytes from it, say).
    static const uint8_t kNoBytes = 0;
    LLVMFuzzerTestOneInput(&kNoBytes, 0);
    std::vector<uint8_t> bytes;
    for (const std::string& path : files) {
        if (!ReadWhole(path, &bytes)) {
            printf("error: cannot read %s\n", path.c_str());
            return 1;
        }
        // Named first, so the file that crashes is the last one printed.
        printf("%s\n", path.c_str());
        fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.empty() ? &kNoBytes : bytes.data(), bytes.size());
    }
    printf("ran %zu files and the empty input\n", files.size());
    return 0;
}
