/*
 * Copies a whole file in 61,440-byte chunks, answering 0 at the end of the input and 1 if either
 * file fails to open. A failed read or write also answers 1, after the partial destination is
 * deleted.
 */
#include "toolbox/CopyStandIn.h"

#include <vector>

#include "storage/BufferedFile.h"

int CopyWholeFileStandIn(const std::string& source, const std::string& destination) {
  CBufferedFile in;
  if (!in.Open(source, OF_READ)) return 1;
  CBufferedFile out;
  if (!out.Open(destination, OF_CREATE | OF_READWRITE)) return 1;
  std::vector<char> buffer(61440);
  for (;;) {
    const std::int32_t got = in.Read(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    if (got == 0) return 0;
    if (got < 0 || out.Write(buffer.data(), got) != got) {
      out.Delete();
      return 1;
    }
  }
}
