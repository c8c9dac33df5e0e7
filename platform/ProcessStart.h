#pragma once
// The first step of each program's main, before anything else runs.

namespace plat {

// Sets up the process as both programs need it. A write past the file-size limit (ulimit -f)
// raises SIGXFSZ, whose default action ends the process at once; it is ignored, so that the
// write fails (EFBIG) and the step that wrote says so, as on a full disk.
void PrepareProcess();

}  // namespace plat
