#include "burnlet/WaveFileInfo.h"

#include <algorithm>
#include <cmath>

#include "storage/ObjectArchive.h"

CWaveFileInfo::CWaveFileInfo(std::string path_, std::string title_, std::int32_t seconds_, std::int64_t bytes_)
    : path(std::move(path_)), title(std::move(title_)), seconds(seconds_), bytes(bytes_) {
  if (title.empty()) title = path;
}

void CWaveFileInfo::Store(CArchiveWriter& archive) const {
  archive.String(path);
  archive.String(title);
  archive.I32(seconds);
  // A soundfile cannot pass 4 GiB (its sizes are 32-bit), so the size field holds it whole.
  archive.U32(static_cast<std::uint32_t>(std::clamp<std::int64_t>(bytes, 0, 0xFFFFFFFF)));
  // The gap bytes are always written, and a reader takes them only after a positive flag:
  // an entry read with a flag of 0 or below is stored with 1, so the file reads back whole.
  archive.I32(gapFlag > 0 ? gapFlag : 1);
  archive.F64(gap);
}

void CWaveFileInfo::Load(CArchiveReader& archive) {
  path = archive.String();
  title = archive.String();
  seconds = archive.I32();
  bytes = archive.U32();
  gapFlag = archive.I32();
  gap = kDefaultGap;
  if (gapFlag > 0) {
    const double stored = archive.F64();
    if (std::isfinite(stored) && stored >= 0.0 && stored <= kMaxGap) gap = stored;
  }
}
