#pragma once
// CProcessRecord: one processing step of a soundfile's history, as the info file keeps it:
// an operation code and a parameter block. One small class per operation code knows its
// code, the string id of its name and the size of its block, describes its parameters for
// the info dialog, and loads, stores and compares the block. CreateProcessRecord makes the
// right class from a code through one table; storage fills the table for every code, and a
// higher layer may put a class of its own in place of one (RegisterProcessRecord) at
// start-up, before any record is made.
//
// Records are plain objects owned by whoever created them (the info file, a tool's
// remembered settings, a registration in progress); they are used on the user-interface
// thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CProcessRecord {
 public:
  static constexpr std::size_t kBlockSize = 1024;  // [bytes]

  CProcessRecord();
  virtual ~CProcessRecord() = default;
  CProcessRecord(const CProcessRecord&) = default;
  CProcessRecord& operator=(const CProcessRecord&) = default;

  // The operation code, constant per class.
  virtual int GetCode() const = 0;
  // String-table id of the operation's name.
  virtual unsigned GetNameId() const = 0;
  // Size of the parameter block [bytes]; at most kBlockSize.
  virtual std::size_t GetSize() const { return 1; }
  // Multi-line description of the parameters ("\r\n" between lines); empty in the base.
  virtual void Describe(std::string& out) const { out.clear(); }
  // Copies the text and a terminating zero into the start of the block; a text longer
  // than the block is cut so that the zero still fits.
  virtual void SetText(std::string_view text);
  // Copies GetSize() bytes from block into the record; nothing for a null block.
  virtual void Load(const void* block);
  // Copies GetSize() bytes of the record's block out; nothing for a null block.
  virtual void Store(void* block) const;
  // 1 when other has the same code, the same size and a byte-equal block, else 0.
  virtual int IsEqual(const CProcessRecord& other) const;
  // String id of the description format (fades only); 0 for the others.
  virtual unsigned GetFormatId() const { return 0; }

  const std::uint8_t* Block() const { return block_; }

 protected:
  // Cuts a description text to the size of the buffer it is formatted into [characters].
  static void CutTo(std::string& text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
  }

  std::uint8_t block_[kBlockSize];
};

// Code 13: what a rebuilt info file carries when the step that made a file is not known.
class CUnknownRecord : public CProcessRecord {
 public:
  int GetCode() const override { return 13; }
  unsigned GetNameId() const override { return 5293; }
};

using ProcessRecordFactory = std::unique_ptr<CProcessRecord> (*)();

// A new record of the class of code with its defaults; a code outside 1..21 gives a
// DeClick record (code 1). Null when memory runs out.
std::unique_ptr<CProcessRecord> CreateProcessRecord(int code);

// Puts factory in place of the class made for code (1..21); answers false for other codes
// or a null factory. Call at start-up only.
bool RegisterProcessRecord(int code, ProcessRecordFactory factory);

// The highest operation code.
inline constexpr int kLastProcessCode = 21;
