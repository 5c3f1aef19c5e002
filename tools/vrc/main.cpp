// vrc: the Velmora resource compiler. Reads resource sources and writes the
// string table (system.vsf) and the resource file (system.vrf).
//
//   vrc --vsf <out.vsf> --vrf <out.vrf> [--depfile <out.d>] [--files <folder>]... <source>...
//
// A file a record names is found beside its source, else in the --files
// folders in order (the build's generated files).
//
// Nothing is written when any source has an error; every error is shown as
// "file:line:column: error: text".

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Compiler.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: vrc --vsf <out.vsf> --vrf <out.vrf> [--depfile <out.d>] [--files <folder>]... <source>...\n");
    return 2;
}

// Make-style dependency file: the outputs depend on every source and on
// every file the sources name. Spaces in paths are escaped.
std::string DepfileText(const std::string& target, const std::vector<std::string>& inputs)
{
    auto escape = [](const std::string& path) {
        std::string result;
        for (char c : path) {
            if (c == ' ' || c == '#' || c == '\\')
                result.push_back('\\');
            if (c == '$')
                result.push_back('$');
            result.push_back(c);
        }
        return result;
    };
    std::string text = escape(target) + ":";
    for (const std::string& input : inputs)
        text += " \\\n  " + escape(input);
    return text + "\n";
}

}

int main(int argc, char** argv)
{
    std::string vsfPath;
    std::string vrfPath;
    std::string depfilePath;
    std::vector<std::string> sources;
    std::vector<std::filesystem::path> fileFolders;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--files") {
            if (++i >= argc)
                return Usage();
            fileFolders.emplace_back(argv[i]);
            continue;
        }
        std::string* option = nullptr;
        if (argument == "--vsf")
            option = &vsfPath;
        else if (argument == "--vrf")
            option = &vrfPath;
        else if (argument == "--depfile")
            option = &depfilePath;
        if (option) {
            if (++i >= argc)
                return Usage();
            *option = argv[i];
        } else if (argument.rfind("--", 0) == 0) {
            return Usage();
        } else {
            sources.push_back(argument);
        }
    }
    if (vsfPath.empty() || vrfPath.empty() || sources.empty())
        return Usage();

    vrc::Diagnostics diagnostics;
    vrc::CompiledResources compiled;
    bool compiledOk = vrc::CompileSourceFiles(sources, compiled, diagnostics, fileFolders);
    for (const std::string& warning : diagnostics.Warnings())
        std::fprintf(stderr, "%s\n", warning.c_str());
    if (!compiledOk) {
        for (const std::string& message : diagnostics.Messages())
            std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    std::string error;
    if (!vrc::WriteFileAtomically(vsfPath, compiled.stringTable, error)
        || !vrc::WriteFileAtomically(vrfPath, compiled.resourceFile, error)) {
        std::fprintf(stderr, "vrc: error: %s\n", error.c_str());
        return 1;
    }
    if (!depfilePath.empty()) {
        std::vector<std::string> inputs = sources;
        inputs.insert(inputs.end(), compiled.dependencies.begin(), compiled.dependencies.end());
        std::string text = DepfileText(vsfPath, inputs);
        if (!vrc::WriteFileAtomically(depfilePath, std::vector<uint8_t>(text.begin(), text.end()), error)) {
            std::fprintf(stderr, "vrc: error: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
