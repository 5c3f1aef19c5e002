/*
 * Reads and writes whole files through C streams in binary mode, so that no line ending is
 * translated. The readers share ReadInto, which fills a byte vector or a string alike; the writers
 * share the pointer form of WriteFileBytes.
 */
#include "support/WholeFiles.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

template<typename Buffer>
bool ReadInto(const std::string& path, Buffer* out)
{
    out->clear();
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        out->insert(out->end(), chunk, chunk + got);
    // fread ends the loop with 0 both at the end of the file and on an error; only ferror tells
    // which, and it must be asked before fclose.
    bool complete = !ferror(file);
    fclose(file);
    return complete;
}

}

std::vector<u8> ReadFileBytes(const std::string& path)
{
    std::vector<u8> bytes;
    ReadInto(path, &bytes);
    return bytes;
}

bool ReadFileBytes(const std::string& path, std::vector<u8>* bytes)
{
    return ReadInto(path, bytes);
}

std::string ReadFileText(const std::string& path)
{
    std::string text;
    ReadInto(path, &text);
    return text;
}

bool WriteFileBytes(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = size == 0 || fwrite(bytes, 1, size, file) == size;
    // fclose stands first so that it runs even after a short write; it also flushes, so a full
    // disk may show only here.
    return fclose(file) == 0 && written;
}

bool WriteFileBytes(const std::string& path, const std::vector<u8>& bytes)
{
    return WriteFileBytes(path, bytes.data(), bytes.size());
}

bool WriteFileText(const std::string& path, const std::string& text)
{
    return WriteFileBytes(path, text.data(), text.size());
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
