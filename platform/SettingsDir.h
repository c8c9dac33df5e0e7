#pragma once
// The per-user folder that holds the settings files (setup, groups, presets, libraries) in
// place of the program's own folder.

#include <string>

namespace plat {

// $SONREST_HOME when set and not empty; else $XDG_CONFIG_HOME/sonrest when that is an
// absolute path; else ~/.config/sonrest. No trailing slash. The folder may not exist yet.
std::string SettingsDirectory();

// Creates the folder and any missing parents; true when it is a folder afterwards.
bool EnsureDirectory(const std::string& path);

}  // namespace plat
