#pragma once
// The merge of two detection files where two branches of a user filter meet: every flag
// set in either input is set in the output. A free function for the user-interface thread.

#include "platform/Progress.h"
#include "storage/DetFile.h"

// ORs the flag bytes of first and second position by position into output, which is
// recreated empty first; the output covers the shorter input. Works in blocks of 16,384
// positions; before each block `progress` (may be empty) gets the fraction done, and a
// non-zero answer stops the merge. Answers 0 done (also for an empty input), 1 stopped,
// -1 after an error: a read or write that came up short (the output then holds the blocks
// written so far), an output that could not be recreated, or an output that is one of the
// inputs (refused with a message before anything is written).
int MergeDetFiles(CDetFile* first, CDetFile* second, CDetFile* output,
                  const plat::ProgressCallback& progress);
