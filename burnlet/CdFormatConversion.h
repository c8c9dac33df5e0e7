#pragma once
// The one place Write to CD converts a soundfile into CD format (16 bits, 44,100 Hz, stereo)
// in a chosen folder, through the Toolbox's CD format conversion (ConvertToCDFormat).

#include <functional>
#include <string>

class CConvertedCopies;
class CWaveFile;
struct WAVEFILEHEADER;

// Converts source into a new file in folder (ending with '/'), named after the source, or
// "name (2).wav" and so on when anything stands under that name (a file, a folder, a link):
// the copy is created exclusively, so nothing in the folder is overwritten or written
// through. The new file goes into copies as soon as it is created, so it is removed with
// them even when the program ends during the conversion; nothing else goes there. The copy is
// then opened again only while its name still holds the file created: another file, a link or
// a folder put in its place meanwhile is refused and left as it is, and the message says so,
// naming the copy. A conversion that fails, a write that fails or stops short (a full disk, a
// quota, the file-size limit) included, says once which source could not be converted into
// which folder, and why. Each says that the CD was not written. Answers true with the new
// file's path in output; false after an error message, or after the user stopped the
// conversion (the new file, if any, removed).
bool ConvertSoundfileToCdFormat(const std::string& source, const std::string& folder,
                                CConvertedCopies& copies, std::string* output);

// Opens a copy made by ConvertSoundfileToCdFormat from source again, read-only, to burn it,
// with its header in header. Like the conversion, the open takes the copy only while its name
// still holds the file created: another file, a link or a folder put in its place is left as
// it is, and one message says so, naming the copy, and that the CD was not written. Any other
// failure says the soundfile class's message. False after a message.
bool OpenConvertedCopy(CWaveFile& file, const std::string& copy, const std::string& source, WAVEFILEHEADER* header);

// For tests: called with the copy's path between its exclusive create and the open that
// fills it; empty in the program.
std::function<void(const std::string&)>& CdCopyCreatedHook();
