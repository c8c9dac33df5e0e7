#pragma once
// STAND-IN, to be removed: the whole-file copy with progress, CopyFileWithProgress, is
// being added to storage/FileServices.h on another branch. Until it is on main the
// Toolbox calls this function, which has the same arguments and answers (0 copied,
// 1 failed; a failed copy deletes the partial destination) but shows no progress. When
// storage/FileServices.h lands, delete this file pair and call CopyFileWithProgress.

#include <string>

int CopyWholeFileStandIn(const std::string& source, const std::string& destination);
