/*
 * Merges two detection files position by position with a bitwise OR. Read buffers for one block
 * are allocated up front, the output is recreated, and then blocks of both inputs are read,
 * combined in the first buffer and written. The merge runs until the shorter input ends.
 */
#include "toolbox/DetFileMerge.h"

#include <algorithm>
#include <new>
#include <vector>

#include "storage/CompanionFile.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgOutputIsInput = 5053;
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr std::int32_t kBlockUnits = 16384;

}  // namespace

int MergeDetFiles(CDetFile* first, CDetFile* second, CDetFile* output,
                  const plat::ProgressCallback& progress) {
  // Null arguments answer -1 with no message.
  if (!first || !second || !output) return -1;
  const std::string& out = output->GetFileName();
  if (IsSameFile(out, first->GetFileName()) || IsSameFile(out, second->GetFileName())) {
    ShowErrorId(kMsgOutputIsInput);
    return -1;
  }
  // The buffers hold one block of 16,384 units at the first file's unit size, with a unit size of
  // at least 1.
  const std::size_t blockBytes = static_cast<std::size_t>(kBlockUnits) * std::max(1, first->GetUnitSize());
  std::vector<std::uint8_t> a, b;
  try {
    a.resize(blockBytes);
    b.resize(blockBytes);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }

  // The shorter input sets the length, so the positions past it in the longer file are dropped.
  const std::int64_t count = std::min(first->GetLength(), second->GetLength());
  if (first->Seek(0, 0) < 0 || second->Seek(0, 0) < 0) return -1;
  if (!output->Recreate() || !output->IsBound()) return -1;

  for (std::int64_t remaining = count; remaining > 0;) {
    // Progress is reported before each block. For example, a count of 40,000 gives the blocks
    // 16384, 16384 and 7232, with the fractions 0, 0.4096 and 0.8192. A count of 0 never enters
    // the loop, so the division never sees a zero.
    if (progress && progress(static_cast<double>(count - remaining) / static_cast<double>(count))) return 1;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(remaining, kBlockUnits));
    if (first->Read(a.data(), n) != n || second->Read(b.data(), n) != n) return -1;
    // The OR is done in place in a, which is then the block that gets written.
    for (std::int32_t i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] |= b[static_cast<std::size_t>(i)];
    if (output->Write(a.data(), n) != n) return -1;
    remaining -= n;
  }
  return 0;
}
