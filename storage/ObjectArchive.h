#pragma once
// The object-archive form shared by the settings and document files of both programs (colour
// presets, the pattern library, the Filter Builder document, playlists). All integers are
// little-endian. Its three building blocks:
// - a count: a WORD below 0xFFFF, otherwise the WORD 0xFFFF followed by a DWORD;
// - a string: its length as one BYTE below 255, else the BYTE 0xFF and a WORD below 0xFFFE,
//   else 0xFF, the WORD 0xFFFF and a DWORD; then the 8-bit characters, no terminator;
// - an object tag. Classes and objects take numbers from one running counter that starts at
//   1 in each file. A class not written before is announced by the WORD 0xFFFF, its WORD
//   schema, the WORD length of its name and the name; it takes the next number and the object
//   the number after it. A class already announced is written as the WORD 0x8000 | its number
//   (from 0x7FFF on: the WORD 0x7FFF and the DWORD 0x80000000 | number), and the object takes
//   the next number. A null object is the WORD 0. Every object is written once, so a tag that
//   refers back to an object is a damaged file.
// The reader checks every length and count against the bytes that are left, so a damaged
// file is refused with a reason instead of asking for gigabytes; the first failure sticks.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CArchiveWriter {
 public:
  void U8(std::uint8_t v);
  void U16(std::uint16_t v);
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v);
  void F64(double v);
  void Raw(const void* data, std::size_t size);
  void Count(std::uint32_t n);
  void String(std::string_view s);
  // The tag of a (non-null) object of the named class, announcing the class the first time.
  void ObjectTag(std::string_view className, std::uint16_t schema);
  void NullObject() { U16(0); }

  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::map<std::string, std::uint32_t, std::less<>> classes_;
  std::uint32_t next_ = 1;
};

// A class the reader accepts in an object tag.
struct ArchiveClass {
  std::string_view name;
  std::uint16_t schema;
};

class CArchiveReader {
 public:
  CArchiveReader(const void* data, std::size_t size);

  std::uint8_t U8();
  std::uint16_t U16();
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32();
  double F64();
  // Copies size bytes; short data fail and leave the destination zeroed.
  void Raw(void* out, std::size_t size);
  // A count of elements that each take at least minElementBytes in the file: a count the
  // remaining bytes cannot hold fails and answers 0.
  std::uint32_t Count(std::size_t minElementBytes);
  std::string String();
  // Reads an object tag and answers the index in known of its class, -1 for a null object,
  // or -2 after a failure (unknown or unannounced class, a schema other than the known one,
  // a reference back to an object, short data).
  int ObjectTag(const std::vector<ArchiveClass>& known);

  // Marks the archive damaged with a reason, unless it already failed.
  void Fail(const std::string& reason);
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  bool Take(std::size_t n, const char* what);

  const std::uint8_t* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::string error_;
  // Number -> index in the caller's list of known classes, for classes announced so far.
  std::map<std::uint32_t, int> classes_;
  std::uint32_t next_ = 1;
};

// Reads a whole regular file into bytes (OpenFile with OF_REGULAR_ONLY): a named pipe, device
// or socket in its place is refused at once, never waited on. False when the file does not
// exist or cannot be read. why, when given, then tells which: empty when nothing is there (no
// file, or a link to nothing), so that the caller may take the file as absent and write it
// anew; else why the file that is there cannot be read (no permission, a folder or anything
// but a regular file in its place, a size past the reader's limit, a failed read), for the
// message that keeps it.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* why = nullptr);
// Why OpenFile with OF_REGULAR_ONLY could not open path, from its error, in ReadWholeFile's
// words ("no permission to read it", "a folder stands in its place", ...); empty when nothing
// is there.
std::string WhyNotOpened(const std::string& path, int error);
