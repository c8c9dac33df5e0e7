// Opens arbitrary bytes as a detection file: reads it in pieces, seeks from the
// three origins, writes a little in place and at the end, and opens the result again.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "tests/fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();
  static const std::string path = fuzz::MemoryFolder("det") + "/input.det";
  if (!fuzz::PutInput(path, data, size)) return 0;
  CDetFile det;
  if (det.Open(path, OF_READWRITE)) {
    const std::int64_t length = det.GetLength();
    std::vector<std::uint8_t> buf(4096);
    // Everything up to 256 KiB in pieces; a header may claim two billion positions.
    det.Seek(0, 0);
    for (int i = 0; i < 256 && det.Read(buf.data(), 1000) > 0; ++i) {
    }
    det.Seek(length / 2, 0);
    det.Read(buf.data(), 4096);
    det.Seek(7, 2);
    det.Read(buf.data(), 100);
    det.Seek(-3, 1);
    det.Read(buf.data(), 10);

    // A small pattern taken from the input itself, written in the middle and at the end.
    const std::size_t n = std::min<std::size_t>(size, 300);
    std::vector<std::uint8_t> pattern(data, data + n);
    pattern.resize(std::max<std::size_t>(n, 1), 0);
    det.Seek(length / 3, 0);
    det.Write(pattern.data(), static_cast<std::int32_t>(pattern.size()));
    det.Seek(0, 2);
    det.Write(pattern.data(), static_cast<std::int32_t>(pattern.size()));
    det.WriteZeros(17);
    det.Close();

    CDetFile again;
    if (again.Open(path, OF_READ)) {
      again.Seek(0, 0);
      for (int i = 0; i < 64 && again.Read(buf.data(), 4096) > 0; ++i) {
      }
    }
  }
  return 0;
}
