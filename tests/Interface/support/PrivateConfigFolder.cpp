/*
 * Gives the process a temporary configuration folder while its static objects are constructed, and
 * builds the preferences path from GLib's answer.
 */
#include "support/PrivateConfigFolder.h"

#include <glib.h>
#include <stdlib.h>

#include <filesystem>

namespace {

class PrivateConfigFolder {
public:
    PrivateConfigFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-config-XXXXXX").string();
        // mkdtemp fills in the pattern in place; if it fails, m_path stays empty and the
        // environment is unchanged.
        if (mkdtemp(pattern.data())) {
            m_path = pattern;
            setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
        }
    }
    ~PrivateConfigFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::string m_path;
};

const PrivateConfigFolder gFolder;

}

std::string ConfigFolder() { return g_get_user_config_dir(); }

std::string PreferencesFilePath() { return ConfigFolder() + "/Quillmoor/Velmora/Velmora.prs"; }
