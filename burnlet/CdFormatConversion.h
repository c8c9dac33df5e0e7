#pragma once
// The one place Write to CD converts a soundfile into CD format (16 bits, 44,100 Hz, stereo)
// in a chosen folder, through the Toolbox's CD format conversion (ConvertToCDFormat).

#include <string>

// Converts source into a new file in folder (ending with '/'), named after the source, or
// "name (2).wav" and so on when that name is taken: no file in the folder is overwritten.
// Answers true with the new file's path in output; false after an error message.
bool ConvertSoundfileToCdFormat(const std::string& source, const std::string& folder, std::string* output);
