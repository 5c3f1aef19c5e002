#pragma once

#include <string>
#include <vector>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

// The Debian font files the tests use.
extern const char* const kDejaVuSans;
extern const char* const kLiberationSans;

// Makes fontconfig see only the font files copied into a private folder, for
// as long as the object lives: a test decides what is installed.
class PrivateFonts {
public:
    // `folderName` is the folder's name inside the private folder (long
    // names make long paths).
    explicit PrivateFonts(const std::vector<std::string>& files, const std::string& folderName = "fonts");
    ~PrivateFonts();
    PrivateFonts(const PrivateFonts&) = delete;
    PrivateFonts& operator=(const PrivateFonts&) = delete;

    // The path a copied file has in the private folder.
    std::string PathOf(const std::string& file) const;

private:
    TempFolder m_temp;
    std::string m_folder;
    ScopedEnvironmentVariable m_configFile { "FONTCONFIG_FILE" };
};

// True when the Debian fonts the tests need are installed.
bool HaveTestFonts();
