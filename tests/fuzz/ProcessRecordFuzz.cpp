// Reads arbitrary bytes as a processing record: the first byte is the operation code, the
// rest its parameter block. Describes it, and checks that the block is stored back as
// loaded and compares equal to itself.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/StringTable.h"
#include "storage/ProcessRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto record = CreateProcessRecord(static_cast<std::int8_t>(data[0]));
  if (!record) return 0;
  std::uint8_t block[CProcessRecord::kBlockSize] = {};
  const std::size_t n = size - 1 < sizeof block ? size - 1 : sizeof block;
  std::memcpy(block, data + 1, n);
  record->Load(block);

  std::string text;
  record->Describe(text);
  (void)plat::LoadString(record->GetNameId());

  std::uint8_t out[CProcessRecord::kBlockSize] = {};
  record->Store(out);
  if (std::memcmp(out, block, record->GetSize()) != 0) __builtin_trap();
  auto copy = CreateProcessRecord(record->GetCode());
  copy->Load(out);
  if (!copy->IsEqual(*record)) __builtin_trap();

  record->SetText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
