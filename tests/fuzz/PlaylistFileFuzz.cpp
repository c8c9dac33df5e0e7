// Reads arbitrary bytes as a Burnlet playlist file: every count, length, tag and gap of the
// loader, then the check of the entries against the disk; what was accepted must write and
// read back to the same entries and bytes. A few soundfiles lie in the memory folder "/bpl"
// (a.wav, b.wav, c.wav), so that entries naming them survive the check and reach the
// round trip; the seeds name them.
#include <cstdint>
#include <string>
#include <vector>

#include "burnlet/BurnletDoc.h"
#include "platform/ByteCodec.h"
#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"

namespace {

// A canonical soundfile of frames 8-bit mono frames at 8000 Hz.
std::vector<std::uint8_t> SmallWav(std::uint32_t frames) {
  std::vector<std::uint8_t> bytes(44 + frames, 0x80);
  le::Writer w(bytes.data(), 44);
  w.Text("RIFF", 4).U32(36 + frames).Text("WAVE", 4).Text("fmt ", 4).U32(16);
  w.U16(1).U16(1).U32(8000).U32(8000).U16(1).U16(8);
  w.Text("data", 4).U32(frames);
  return bytes;
}

bool PutSoundfiles() {
  plat::MountMemoryFolder("/bpl");
  const std::vector<std::uint8_t> a = SmallWav(8000), b = SmallWav(20000), c = SmallWav(0);
  return plat::PutMemoryFile("/bpl/a.wav", a.data(), a.size()) &&
         plat::PutMemoryFile("/bpl/b.wav", b.data(), b.size()) &&
         plat::PutMemoryFile("/bpl/c.wav", c.data(), c.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static plat::RecordingUserServices* quiet = new plat::RecordingUserServices();
  static const bool ready = PutSoundfiles();
  if (!ready) __builtin_trap();
  SetFileFlavor(FileFlavor::Burnlet);
  quiet->Clear();

  CBurnletDoc doc;
  if (doc.Deserialize(data, size, "fuzz.bpl")) {
    const std::vector<std::uint8_t> first = doc.Serialize();
    CBurnletDoc again;
    if (!again.Deserialize(first.data(), first.size(), "again.bpl")) __builtin_trap();
    // Every entry that passed the check comes back: its soundfile is still there.
    if (again.GetCount() != doc.GetCount()) __builtin_trap();
    if (again.Serialize() != first) __builtin_trap();
    for (int i = 0; i < doc.GetCount(); ++i) {
      if (doc.FormatEntry(i).size() > kEntryLineLimit) __builtin_trap();
    }
  }
  return 0;
}
