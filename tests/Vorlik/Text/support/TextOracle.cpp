/*
 * Runs a Python script once per question and parses what it prints into numbers or pixels. The
 * first argument selects the job, and the rest are passed as strings. A run with a nonzero status
 * gives an empty vector, which callers must treat as failure.
 */
#include "support/TextOracle.h"

#include <sstream>

#include "support/ShellCommands.h"

namespace text_oracle {

namespace {

std::string Script()
{
    return std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Text/support/text_reference.py";
}

}

std::vector<int> GammaTables(double gamma)
{
    int status = -1;
    std::string out = RunPythonScript(Script(), { "gamma", std::to_string(gamma) }, &status);
    std::vector<int> values;
    if (status != 0)
        return values;
    std::istringstream in(out);
    int v = 0;
    // Reading stops at the first word that is not a number.
    while (in >> v)
        values.push_back(v);
    return values;
}

std::vector<double> Advances(const std::string& font, int size, const std::string& text)
{
    int status = -1;
    std::string out = RunPythonScript(Script(), { "advances", font, std::to_string(size), text }, &status);
    std::vector<double> values;
    if (status != 0)
        return values;
    std::istringstream in(out);
    double v = 0;
    while (in >> v)
        values.push_back(v);
    return values;
}

std::vector<u8> Render(const std::string& font, int size, int width, int height, int x, int y,
    const std::string& table, bool kerned, const std::string& text)
{
    int status = -1;
    std::string out = RunPythonScript(Script(),
        { "render", font, std::to_string(size), std::to_string(width), std::to_string(height), std::to_string(x),
            std::to_string(y), table, kerned ? "1" : "0", text },
        &status);
    std::vector<u8> pixels;
    if (status != 0)
        return pixels;
    std::istringstream in(out);
    std::string row;
    while (in >> row) {
        // Two hex digits make a pixel: "00ff" becomes 0 and 255.
        for (size_t i = 0; i + 1 < row.size(); i += 2)
            pixels.push_back(u8(std::stoi(row.substr(i, 2), nullptr, 16)));
    }
    // A wrong pixel count is turned into the empty result, so no caller compares shifted rows.
    if (pixels.size() != size_t(width) * size_t(height))
        pixels.clear();
    return pixels;
}

}
