#pragma once

#include <string>

// The interface reads the user's preferences when it starts, and the
// application writes them when it quits. Every process of the interface's
// tests points XDG_CONFIG_HOME at a fresh folder of its own before anything
// asks GLib for it (GLib keeps the first answer for the process), so no test
// reads or writes the user's Velmora.prs, nor another test's. The folder goes
// when the process ends.

// The process's configuration folder, as GLib gives it.
std::string ConfigFolder();
// Where the preferences file is within it.
std::string PreferencesFilePath();
