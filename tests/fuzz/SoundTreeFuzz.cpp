// Reads arbitrary bytes as a soundtree file: the record's checks, a write-read round trip,
// and the tree's operations on whatever the checks let through (in a private folder that
// holds no soundfiles, so the check against the disk removes nodes but deletes nothing).
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SettingsDir.h"
#include "platform/UserServices.h"
#include "storage/SoundTree.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();

  SOUNDTREERECORD record;
  if (!record.Decode(data, size)) return 0;
  std::uint8_t first[SOUNDTREERECORD::kSize];
  record.Encode(first);
  SOUNDTREERECORD again;
  if (!again.Decode(first, sizeof first)) __builtin_trap();
  std::uint8_t second[SOUNDTREERECORD::kSize];
  again.Encode(second);
  if (std::memcmp(first, second, sizeof first) != 0) __builtin_trap();

  static const std::string folder = fuzz::MemoryFolder("tree");
  static const bool made = plat::EnsureDirectory(folder);
  if (!made) return 0;
  const std::string sfm = folder + "/SONG__.SFM";
  if (!fuzz::PutInput(sfm, data, size)) return 0;
  CSoundTree tree;
  if (tree.Open(sfm) != 0) __builtin_trap();  // the same bytes passed the checks above
  std::vector<std::string> lines;
  std::vector<int> nodes;
  tree.FormatLines(lines, nodes, 2, 1);
  for (const std::string& line : lines) {
    if (line.size() >= CSoundTree::kLineLength) __builtin_trap();
  }
  const int free = tree.FindFreeNode();
  if (free > 0) tree.SetParent(free, static_cast<int>(data[0] % 100));
  tree.CycleMark(static_cast<int>(data[1] % 100));
  tree.RemoveNode(static_cast<int>(data[2] % 100));
  tree.Verify();
  tree.FormatLines(lines, nodes, 3, 0);
  tree.Close();
  CSoundTree reopened;
  if (reopened.Open(sfm) != 0) __builtin_trap();  // what the tree wrote reads back
  return 0;
}
