#pragma once
// The one place Write to CD converts a soundfile into CD format (16 bits, 44,100 Hz, stereo)
// in a chosen folder, through the Toolbox's CD format conversion (ConvertToCDFormat).

#include <functional>
#include <string>

class CConvertedCopies;

// Converts source into a new file in folder (ending with '/'), named after the source, or
// "name (2).wav" and so on when anything stands under that name (a file, a folder, a link):
// the copy is created exclusively, so nothing in the folder is overwritten or written
// through. The new file goes into copies as soon as it is created, so it is removed with
// them even when the program ends during the conversion; nothing else goes there. The copy is
// then opened again only while its name still holds the file created: a link or another file
// put in its place meanwhile is refused with the open's message naming the copy, and left as
// it is. Answers true with the new file's path in output; false after an error message (the
// new file, if any, removed).
bool ConvertSoundfileToCdFormat(const std::string& source, const std::string& folder,
                                CConvertedCopies& copies, std::string* output);

// For tests: called with the copy's path between its exclusive create and the open that
// fills it; empty in the program.
std::function<void(const std::string&)>& CdCopyCreatedHook();
