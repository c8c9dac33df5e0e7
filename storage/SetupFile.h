#pragma once
// The setup file "sonrest.stp" in the per-user settings folder: one setup record, written
// by the Setup dialog's save button and read once at start-up. Messages reach the user
// through plat::UserServices(); both calls run on the user-interface thread.

#include <string>

#include "platform/SettingsDir.h"
#include "storage/SetupRecord.h"

// The setup file's path in folder.
std::string SetupFilePath(const std::string& folder);

// Captures settings and writes them as the setup file. When the file exists the user is
// asked first (5076, No by default); No saves nothing. The record goes to a new file
// beside the old one that then takes the old one's place, so a failed save leaves the old
// file whole; the failure is reported ("Disk full." for a short write). Answers true when
// the file was written.
bool SaveSetupFile(const SetupSettings& settings, const std::string& folder = plat::SettingsDirectory());

// Reads the setup file and applies it to settings, keeping the working names. Nothing
// happens when there is no file; a damaged file is refused with 5002 and changes nothing.
// Answers true when a record was applied.
bool LoadSetupFile(SetupSettings& settings, const std::string& folder = plat::SettingsDirectory());
