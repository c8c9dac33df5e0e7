#pragma once
// The Filter Builder's Process: a run of the current filter over the whole source into the
// destination, or over a local range (the window's visible frames or the block) with
// 10,000 frames of padding on each side, copied back into a full copy of the source; then
// the registration in the soundtree and the list of files to open. Nothing the run writes
// reaches the destination or its detection file before every step answered done: a run
// that was stopped or failed leaves both as they were. A write of the run that failed or
// stopped short (a full disk, a quota, the file-size limit) fails it and is said once, naming
// the step, the destination and the cause. The dialog calls it between BeginRun and the end
// of the run. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

class CFilter;
class IFilterRunHost;

struct FilterProcessRequest {
  std::string sourcePath;
  std::string destinationPath;
  int rangeMode = 0;        // 0 all, 1 window, 2 block
  std::int64_t first = 0;   // the range [frames], first inclusive (modes 1 and 2)
  std::int64_t last = 0;    // exclusive; the ends may come in either order
  bool registerInTree = false;  // the source window belongs to a soundtree
};

struct FilterProcessOutcome {
  int result = 0;            // the run's answer (kFilterStepDone, ...)
  bool stopped = false;      // the run answered stopped (Break); like a failed run it kept
                             // nothing, and nothing is registered or opened
  bool refused = false;      // nothing was run, its result could not be put in place, or a
                             // write of the run failed (a message was shown)
  // Files to open or reload after a done run: the destination and its detection file,
  // those that exist.
  std::vector<std::string> results;
  // A range run into a kept destination whose copy back wrote part of the result into it in
  // place before a write failed (said once): the destination and its detection file, which
  // windows showing them read again.
  std::vector<std::string> writtenInPart;
};

// Local processing pads the range by this many frames on each side [frames].
inline constexpr std::int64_t kLocalPadding = 10000;

// The pads of a local range: both equal to the smaller of what fits before first and after
// last in a source of length frames. Answers the padded start (end = last + the same pad).
std::int64_t LocalPaddedStart(std::int64_t first, std::int64_t last, std::int64_t length, std::int64_t* end);

FilterProcessOutcome ProcessFilter(CFilter& filter, const FilterProcessRequest& request, IFilterRunHost* host);
