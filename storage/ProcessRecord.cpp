/*
 * Implements the byte-block handling shared by every CProcessRecord and the code-to-class table
 * behind CreateProcessRecord. Each record holds a fixed 1024-byte block, but Load, Store and
 * IsEqual touch only its first GetSize() bytes, so each subclass's size override decides how much
 * of the block counts. The table is a function-local static array of factory pointers indexed by
 * code. Slot 0 serves every code outside 1..21. RegisterProcessRecord overwrites slots that
 * CreateProcessRecord reads, so registrations have to come before records are made.
 */
#include "storage/ProcessRecord.h"

#include <array>
#include <cstring>
#include <new>

#include "storage/FilterRecords.h"
#include "storage/RestoreRecords.h"
#include "storage/ToolRecords.h"

CProcessRecord::CProcessRecord() {
  // Zeroing the whole block makes a new record's parameters read as zeros until Load, SetText or a
  // subclass setter fills them.
  std::memset(block_, 0, sizeof block_);
}

void CProcessRecord::SetText(std::string_view text) {
  // The limit is kBlockSize, not GetSize(). Example: a 1024-character text copies 1023 bytes and
  // puts the zero at index 1023.
  const std::size_t n = text.size() < kBlockSize ? text.size() : kBlockSize - 1;
  std::memcpy(block_, text.data(), n);
  block_[n] = 0;
}

void CProcessRecord::Load(const void* block) {
  if (block) std::memcpy(block_, block, GetSize());
}

void CProcessRecord::Store(void* block) const {
  if (block) std::memcpy(block, block_, GetSize());
}

int CProcessRecord::IsEqual(const CProcessRecord& other) const {
  // Code and size must both match before the bytes are compared, and bytes past GetSize() are
  // ignored, so leftovers there never make two records differ.
  return other.GetCode() == GetCode() && other.GetSize() == GetSize() &&
                 std::memcmp(other.block_, block_, GetSize()) == 0
             ? 1
             : 0;
}

namespace {

template <class Record>
std::unique_ptr<CProcessRecord> Make() {
  return std::make_unique<Record>();
}

// The class made for each operation code; index 0 stands for every code outside 1..21.
std::array<ProcessRecordFactory, kLastProcessCode + 1>& Factories() {
  static std::array<ProcessRecordFactory, kLastProcessCode + 1> table = {
      Make<CDeClickRecord>,     // outside 1..21
      Make<CDeClickRecord>,     // 1
      Make<CDeNoiseRecord>,     // 2
      Make<CDeHissRecord>,      // 3
      Make<CEqualizerRecord>,   // 4
      Make<CLowPassRecord>,     // 5
      Make<CHighPassRecord>,    // 6
      Make<CBandPassRecord>,    // 7
      Make<CBandStopRecord>,    // 8
      Make<CNotchRecord>,       // 9
      Make<CFadeInRecord>,      // 10
      Make<CFadeOutRecord>,     // 11
      Make<CDuplicateRecord>,   // 12
      Make<CUnknownRecord>,     // 13
      Make<CReTouchRecord>,     // 14
      Make<CResampleRecord>,    // 15
      Make<CReverseRecord>,     // 16
      Make<CUserFilterRecord>,  // 17
      Make<CStereoRecord>,      // 18
      Make<CMonoRecord>,        // 19
      Make<CCDFormatRecord>,    // 20
      Make<CDeClickExRecord>,   // 21
  };
  return table;
}

}  // namespace

std::unique_ptr<CProcessRecord> CreateProcessRecord(int code) {
  // Example: code 0 and code 22 both map to index 0 and get a DeClick record.
  const std::size_t index = code >= 1 && code <= kLastProcessCode ? static_cast<std::size_t>(code) : 0;
  try {
    return Factories()[index]();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool RegisterProcessRecord(int code, ProcessRecordFactory factory) {
  // Slot 0 cannot be replaced, so the fallback for out-of-range codes stays as built.
  if (code < 1 || code > kLastProcessCode || !factory) return false;
  Factories()[static_cast<std::size_t>(code)] = factory;
  return true;
}
