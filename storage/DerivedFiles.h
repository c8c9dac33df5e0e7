#pragma once
// The two services every tool that writes a result uses with the soundtree: the name to
// propose for the result and the registration of the result in its source's soundtree,
// and the deletion of a whole soundtree with its files. The soundtree is always the one
// beside the source file, whatever the current folder. User-interface thread only.

#include <string>

class CSoundTree;

// The name proposed for the result of processing source. A registered source gets the
// next free node of its soundtree (folder, stem, two digits, ".WAV"). Any other source,
// and a registered one whose tree is full or cannot be opened, gets a RESULT name in its
// folder: "RESULT.WAV" for a file that is not a RESULT file, else the next number
// ("RESULT1.WAV" after "RESULT.WAV", up to "RESULT99.WAV"); after "RESULT99.WAV" the first
// of these names that no file has yet.
std::string ProposeResultName(const std::string& source, bool sourceRegistered);

// Enters result into the soundtree of source as a child of source's node, with an info
// file that copies the source's info and history. wholeFile: the operation code with its
// parameter block (params, the record's layout; null keeps the record's defaults) becomes
// the producing operation; otherwise the result's info gains code as a local operation
// (and a new result is recorded as a duplicate). tree: the source's open tree, or null to
// open it for this call. Refuses (false) a result or source that is not a node file of
// that tree, a link that would make a node its own ancestor, and a failed save of the
// info file.
bool RegisterDerivedFile(const std::string& source, const std::string& result, int code, const void* params,
                         bool wholeFile, CSoundTree* tree);

// Deletes every node's soundfile (closing the windows that show it or its detection
// file), every node's info and detection file, and the SFM file itself. False when the
// tree cannot be opened, or sfmPath is not the tree file of its own stem (so it would name
// the tree of another file); then nothing is deleted.
bool DeleteSoundTree(const std::string& sfmPath);
