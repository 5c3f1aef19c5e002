/*
 * Copies font files into a temporary folder, writes a fontconfig configuration naming that folder
 * and a cache beside it, and points FONTCONFIG_FILE there until destruction.
 */
#include "support/PrivateFonts.h"

#include <filesystem>

#include <fontconfig/fontconfig.h>

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

PrivateFonts::PrivateFonts(const std::vector<std::string>& files, const std::string& folderName)
{
    m_folder = m_temp.MakeFolder(folderName);
    // copy_file throws if the target exists, so two files must not share a file name.
    for (const std::string& file : files)
        std::filesystem::copy_file(file, PathOf(file));
    std::string config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                         "  <dir>"
        + m_folder + "</dir>\n  <cachedir>" + m_temp.MakeFolder("cache") + "</cachedir>\n</fontconfig>\n";
    m_configFile.Set(m_temp.Write("fonts.conf", config));
    // Fontconfig keeps its loaded configuration, so it must reload after the variable is set.
    FcInitReinitialize();
}

PrivateFonts::~PrivateFonts()
{
    // Fontconfig must read the configuration given back, not this one.
    m_configFile.Restore();
    FcInitReinitialize();
}

std::string PrivateFonts::PathOf(const std::string& file) const
{
    return m_folder + "/" + std::filesystem::path(file).filename().string();
}

bool HaveTestFonts()
{
    return std::filesystem::exists(kDejaVuSans) && std::filesystem::exists(kLiberationSans);
}
