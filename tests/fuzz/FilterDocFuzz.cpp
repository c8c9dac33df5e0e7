// Reads arbitrary bytes as the Filter Builder file "sonrest.fbd": an accepted document
// holds only graphs that every walk can finish (laid out, drawn, checked); a refused file
// is never written over until the document changes; an accepted document writes back to
// the bytes it was read from.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterPainter.h"
#include "platform/UserServices.h"
#include "storage/ObjectArchive.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

class NullPainter : public IFilterPainter {
 public:
  void Line(int, int, int, int) override {}
  void Bitmap(int, int, int) override {}
  void Text(const std::string&, int, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  quiet->Clear();
  static const std::string folder = fuzz::MemoryFolder("fbd");
  const std::string path = CFilterBuilderDoc::GetFilePath(folder);
  if (!fuzz::PutInput(path, data, size)) return 0;
  CFilterBuilderDoc doc;
  std::string reason;
  const FilterDocLoad load = doc.LoadFile(path, &reason);
  if (doc.GetFilterCount() < 1 || doc.GetCurrent() < 0 || doc.GetCurrent() >= doc.GetFilterCount()) __builtin_trap();
  for (int i = 0; i < doc.GetFilterCount(); ++i) {
    CFilter* f = doc.GetFilter(i);
    if (!f->Check(nullptr)) __builtin_trap();
    f->SetPositions(85, 27, 160, 15);
    NullPainter painter;
    f->Draw(&painter, 0, 0, 1000000, 1000000, -1);
    f->HitTest(0, 0);
    f->FindNearestConnector(0, 0);
  }
  if (load == FilterDocLoad::Damaged) {
    if (!doc.SaveFile(path)) __builtin_trap();
    std::vector<std::uint8_t> now;
    if (!ReadWholeFile(path, &now) || now != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
    return 0;
  }
  // Read and laid out, the document stores what it read apart from the layout's places.
  CFilterBuilderDoc again;
  const std::vector<std::uint8_t> bytes = doc.Serialize();
  if (!again.Serialize(bytes.data(), bytes.size(), &reason) || again.Serialize() != bytes) __builtin_trap();
  return 0;
}
