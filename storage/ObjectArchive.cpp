/*
 * Writes and reads the little-endian object-archive form. CArchiveWriter appends to a byte vector
 * and numbers classes and objects from one counter as it announces them. CArchiveReader walks a
 * buffer in the same order and keeps the same counter, so a class reference resolves only to a
 * class announced earlier. Every read is bounded by the bytes left, and the first failure sticks,
 * after which each later read answers zero or empty. ReadWholeFile loads a file into memory for
 * the reader, and WhyNotOpened turns an open error into the words of its messages.
 */
#include "storage/ObjectArchive.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ByteCodec.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"

namespace {

// Tag values: new class, the flag of a reference to an announced class, the escape to a 32-bit
// class number, and that number's flag bit.
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// The largest size a stored file of this form may have; anything beyond is refused unread.
constexpr std::int64_t kMaxArchiveBytes = 256 * 1024 * 1024;

}  // namespace

void CArchiveWriter::U8(std::uint8_t v) { data_.push_back(v); }

void CArchiveWriter::U16(std::uint16_t v) {
  std::uint8_t b[2];
  le::PutU16(b, v);
  Raw(b, 2);
}

void CArchiveWriter::U32(std::uint32_t v) {
  std::uint8_t b[4];
  le::PutU32(b, v);
  Raw(b, 4);
}

void CArchiveWriter::F32(float v) {
  std::uint8_t b[4];
  le::PutF32(b, v);
  Raw(b, 4);
}

void CArchiveWriter::F64(double v) {
  std::uint8_t b[8];
  le::PutF64(b, v);
  Raw(b, 8);
}

void CArchiveWriter::Raw(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  data_.insert(data_.end(), p, p + size);
}

// 100 is written as the word 100; 70,000 becomes the word 0xFFFF and then the dword 70,000.
void CArchiveWriter::Count(std::uint32_t n) {
  if (n < 0xFFFF) {
    U16(static_cast<std::uint16_t>(n));
  } else {
    U16(0xFFFF);
    U32(n);
  }
}

// A 300-byte text is written as 0xFF and the word 300; lengths of 0xFFFE and up take the dword
// form, because the reader treats the word 0xFFFE as a wide-character text.
void CArchiveWriter::String(std::string_view s) {
  const std::size_t n = s.size();
  if (n < 255) {
    U8(static_cast<std::uint8_t>(n));
  } else if (n < 0xFFFE) {
    U8(0xFF);
    U16(static_cast<std::uint16_t>(n));
  } else {
    U8(0xFF);
    U16(0xFFFF);
    U32(static_cast<std::uint32_t>(n));
  }
  Raw(s.data(), n);
}

// In a new file, the first class gets number 1 and its object 2; a second object of that class is
// then tagged 0x8001 and takes number 3.
void CArchiveWriter::ObjectTag(std::string_view className, std::uint16_t schema) {
  const auto it = classes_.find(className);
  if (it == classes_.end()) {
    U16(kNewClassTag);
    U16(schema);
    U16(static_cast<std::uint16_t>(className.size()));
    Raw(className.data(), className.size());
    // Takes the class's number; the increment below then gives the object the number after it.
    classes_.emplace(std::string(className), next_++);
  } else if (it->second < kBigObjectTag) {
    U16(static_cast<std::uint16_t>(kClassTag | it->second));
  } else {
    U16(kBigObjectTag);
    U32(kBigClassTag | it->second);
  }
  ++next_;  // the object's own number
}

CArchiveReader::CArchiveReader(const void* data, std::size_t size)
    : p_(static_cast<const std::uint8_t*>(data)), size_(size) {}

void CArchiveReader::Fail(const std::string& reason) {
  // Keeps only the first reason; an empty reason is stored as "damaged" so that Ok turns false.
  if (error_.empty()) error_ = reason.empty() ? "damaged" : reason;
}

bool CArchiveReader::Take(std::size_t n, const char* what) {
  if (!Ok()) return false;
  // Compared as n > size_ - pos_ so that a huge n cannot overflow the sum.
  if (n > size_ - pos_) {
    Fail(plat::FormatText("the file ends inside %s at byte %zu", what, pos_));
    return false;
  }
  return true;
}

std::uint8_t CArchiveReader::U8() {
  // After a failure each reader answers 0 and leaves pos_ unchanged.
  if (!Take(1, "a value")) return 0;
  return p_[pos_++];
}

std::uint16_t CArchiveReader::U16() {
  if (!Take(2, "a value")) return 0;
  const std::uint16_t v = le::GetU16(p_ + pos_);
  pos_ += 2;
  return v;
}

std::uint32_t CArchiveReader::U32() {
  if (!Take(4, "a value")) return 0;
  const std::uint32_t v = le::GetU32(p_ + pos_);
  pos_ += 4;
  return v;
}

float CArchiveReader::F32() {
  if (!Take(4, "a value")) return 0.0f;
  const float v = le::GetF32(p_ + pos_);
  pos_ += 4;
  return v;
}

double CArchiveReader::F64() {
  if (!Take(8, "a value")) return 0.0;
  const double v = le::GetF64(p_ + pos_);
  pos_ += 8;
  return v;
}

void CArchiveReader::Raw(void* out, std::size_t size) {
  if (!Take(size, "a data block")) {
    // Zeroed so callers never keep uninitialised bytes after a short read.
    if (size) std::memset(out, 0, size);
    return;
  }
  if (size) std::memcpy(out, p_ + pos_, size);
  pos_ += size;
}

std::uint32_t CArchiveReader::Count(std::size_t minElementBytes) {
  const std::size_t at = pos_;
  std::uint32_t n = U16();
  if (n == 0xFFFF) n = U32();
  if (!Ok()) return 0;
  // With 4,000 bytes left and 8 bytes per element, any count above 500 fails; a minElementBytes of
  // 0 skips the check.
  if (minElementBytes > 0 && n > Remaining() / minElementBytes) {
    Fail(plat::FormatText("the count %u at byte %zu is more than the file holds", n, at));
    return 0;
  }
  return n;
}

std::string CArchiveReader::String() {
  const std::size_t at = pos_;
  std::uint32_t n = U8();
  if (n == 0xFF) {
    n = U16();
    if (n == 0xFFFE) {
      // A wide-character string: this program stores 8-bit texts only.
      Fail(plat::FormatText("a wide-character text at byte %zu", at));
      return {};
    }
    // The word 0xFFFF escapes to a dword length.
    if (n == 0xFFFF) n = U32();
  }
  if (!Ok()) return {};
  if (n > Remaining()) {
    Fail(plat::FormatText("a text of %u bytes at byte %zu runs past the end of the file", n, at));
    return {};
  }
  std::string s(reinterpret_cast<const char*>(p_ + pos_), n);
  pos_ += n;
  return s;
}

int CArchiveReader::ObjectTag(const std::vector<ArchiveClass>& known) {
  const std::size_t at = pos_;
  const std::uint16_t tag = U16();
  if (!Ok()) return -2;
  // 0 is a null object and uses up no number.
  if (tag == 0) return -1;
  if (tag == kNewClassTag) {
    const std::uint16_t schema = U16();
    const std::uint16_t len = U16();
    if (!Ok()) return -2;
    if (len > Remaining()) {
      Fail(plat::FormatText("a class name at byte %zu runs past the end of the file", at));
      return -2;
    }
    const std::string_view name(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    int index = -1;
    for (std::size_t i = 0; i < known.size(); ++i) {
      // Names are compared as exact bytes; if the list names a class twice, the later index wins.
      if (known[i].name == name) index = static_cast<int>(i);
    }
    if (index < 0) {
      Fail(plat::FormatText("unknown class \"%.*s\" at byte %zu", static_cast<int>(name.size()), name.data(), at));
      return -2;
    }
    if (known[static_cast<std::size_t>(index)].schema != schema) {
      Fail(plat::FormatText("class \"%.*s\" has schema %u, expected %u", static_cast<int>(name.size()),
                            name.data(), schema, known[static_cast<std::size_t>(index)].schema));
      return -2;
    }
    // Mirrors the writer: the class takes one number and its object the next.
    classes_[next_++] = index;
    ++next_;
    return index;
  }
  std::uint32_t number;
  if (tag == kBigObjectTag) {
    const std::uint32_t big = U32();
    if (!Ok()) return -2;
    // The big form is accepted only with the class flag; without it the dword would name an
    // earlier object.
    if (!(big & kBigClassTag)) {
      Fail(plat::FormatText("a reference to an earlier object at byte %zu", at));
      return -2;
    }
    number = big & ~kBigClassTag;
  } else if (tag & kClassTag) {
    number = tag & ~kClassTag;
  } else {
    Fail(plat::FormatText("a reference to an earlier object at byte %zu", at));
    return -2;
  }
  const auto it = classes_.find(number);
  if (it == classes_.end()) {
    Fail(plat::FormatText("a class reference %u at byte %zu names no class", number, at));
    return -2;
  }
  // A referenced class's object uses up a number, keeping the counter in step with the writer.
  ++next_;
  return it->second;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* why) {
  bytes->clear();
  std::string reason;
  plat::OpenRecord record;
  // Failure to open leaves bytes empty and lets WhyNotOpened choose the reason.
  const plat::FileHandle h = plat::OpenFile(path, record, OF_READ | OF_REGULAR_ONLY);
  if (h == plat::kNoHandle) {
    if (why) *why = WhyNotOpened(path, record.error);
    return false;
  }
  const std::int64_t size = plat::HandleSize(h);
  if (size < 0) {
    reason = "its size cannot be found";
  } else if (size > kMaxArchiveBytes) {
    reason = plat::FormatText("%lld bytes, more than the %lld a file of this kind may have",
                              static_cast<long long>(size), static_cast<long long>(kMaxArchiveBytes));
  } else {
    bytes->resize(static_cast<std::size_t>(size));
    std::int64_t got = 0;
    // Reads until the size is reached; a read answering 0 or less stops early, and the shortfall
    // is reported.
    while (got < size) {
      const std::int64_t n = plat::ReadHandle(h, bytes->data() + got, size - got);
      if (n <= 0) break;
      got += n;
    }
    if (got != size) {
      reason = plat::FormatText("reading it failed after %lld of its %lld bytes", static_cast<long long>(got),
                                static_cast<long long>(size));
    }
  }
  // The handle is closed on every path once it is open; bytes are cleared on failure.
  plat::CloseHandle(h);
  if (reason.empty()) return true;
  bytes->clear();
  if (why) *why = std::move(reason);
  return false;
}

std::string WhyNotOpened(const std::string& path, int error) {
  switch (error) {
    // Nothing at the path is not an error to report, so the reason is left empty.
    case ENOENT:
    case ENOTDIR:
      return "";
    case EACCES:
    case EPERM:
      return "no permission to read it";
    case EISDIR:
      return "a folder stands in its place";
    // Looks at the path's status to name what kind of non-regular file stands there.
    case ENXIO: {
      std::error_code ignored;
      const std::filesystem::file_status status = std::filesystem::status(path, ignored);
      if (std::filesystem::is_fifo(status)) return "a named pipe stands in its place";
      if (std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status))
        return "a device stands in its place";
      if (std::filesystem::is_socket(status)) return "a socket stands in its place";
      return "no regular file stands in its place";
    }
    default:
      return "opening it failed: " + std::error_code(error, std::generic_category()).message();
  }
}
