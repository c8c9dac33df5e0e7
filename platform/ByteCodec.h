#pragma once
// Little-endian codec for every stored format. Fields are read and written one by one;
// no structure is ever laid over file bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace le {

inline void PutU8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI8(std::uint8_t* p, std::int8_t v) { PutU8(p, static_cast<std::uint8_t>(v)); }
inline void PutI16(std::uint8_t* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }
inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
inline void PutF32(std::uint8_t* p, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(p, u);
}
inline void PutF64(std::uint8_t* p, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  PutU64(p, u);
}

inline std::uint8_t GetU8(const std::uint8_t* p) { return p[0]; }
inline std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}
inline std::int8_t GetI8(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }
inline std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }
inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }
inline float GetF32(const std::uint8_t* p) {
  std::uint32_t u = GetU32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
inline double GetF64(const std::uint8_t* p) {
  std::uint64_t u = GetU64(p);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}

// Writes fields in order into a caller's buffer of fixed size. Writing past the end sets
// the overflow flag and writes nothing, so a wrong layout shows up in tests, not as a
// buffer overrun.
class Writer {
 public:
  Writer(void* buffer, std::size_t size) : p_(static_cast<std::uint8_t*>(buffer)), size_(size) {}

  Writer& U8(std::uint8_t v) { return Put(1, [&](std::uint8_t* q) { PutU8(q, v); }); }
  Writer& I8(std::int8_t v) { return Put(1, [&](std::uint8_t* q) { PutI8(q, v); }); }
  Writer& U16(std::uint16_t v) { return Put(2, [&](std::uint8_t* q) { PutU16(q, v); }); }
  Writer& I16(std::int16_t v) { return Put(2, [&](std::uint8_t* q) { PutI16(q, v); }); }
  Writer& U32(std::uint32_t v) { return Put(4, [&](std::uint8_t* q) { PutU32(q, v); }); }
  Writer& I32(std::int32_t v) { return Put(4, [&](std::uint8_t* q) { PutI32(q, v); }); }
  Writer& F32(float v) { return Put(4, [&](std::uint8_t* q) { PutF32(q, v); }); }
  Writer& F64(double v) { return Put(8, [&](std::uint8_t* q) { PutF64(q, v); }); }
  // A fixed-size byte field: copies at most n bytes of data and pads with zeros.
  Writer& Bytes(const void* data, std::size_t dataSize, std::size_t n) {
    return Put(n, [&](std::uint8_t* q) {
      std::size_t k = dataSize < n ? dataSize : n;
      if (k) std::memcpy(q, data, k);
      std::memset(q + k, 0, n - k);
    });
  }
  Writer& Text(std::string_view s, std::size_t n) { return Bytes(s.data(), s.size(), n); }
  Writer& Zeros(std::size_t n) { return Bytes(nullptr, 0, n); }

  std::size_t Offset() const { return pos_; }
  bool Overflow() const { return overflow_; }

 private:
  template <class F>
  Writer& Put(std::size_t n, F put) {
    if (overflow_ || n > size_ - pos_) {
      overflow_ = true;
      return *this;
    }
    put(p_ + pos_);
    pos_ += n;
    return *this;
  }
  std::uint8_t* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool overflow_ = false;
};

// Reads fields in order from bytes of known size. A read past the end answers zero and
// sets the short flag; callers check Ok() once after a record.
class Reader {
 public:
  Reader(const void* data, std::size_t size) : p_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::uint8_t U8() { return Has(1) ? GetU8(Take(1)) : 0; }
  std::int8_t I8() { return Has(1) ? GetI8(Take(1)) : 0; }
  std::uint16_t U16() { return Has(2) ? GetU16(Take(2)) : 0; }
  std::int16_t I16() { return Has(2) ? GetI16(Take(2)) : 0; }
  std::uint32_t U32() { return Has(4) ? GetU32(Take(4)) : 0; }
  std::int32_t I32() { return Has(4) ? GetI32(Take(4)) : 0; }
  float F32() { return Has(4) ? GetF32(Take(4)) : 0.0f; }
  double F64() { return Has(8) ? GetF64(Take(8)) : 0.0; }
  // A fixed-size byte field copied into out (which holds n bytes).
  void Bytes(void* out, std::size_t n) {
    if (Has(n)) {
      std::memcpy(out, Take(n), n);
    } else {
      std::memset(out, 0, n);
    }
  }
  // A fixed-size text field: the bytes up to the first zero, or all n.
  std::string Text(std::size_t n) {
    if (!Has(n)) return {};
    const char* s = reinterpret_cast<const char*>(Take(n));
    const void* end = std::memchr(s, 0, n);
    return std::string(s, end ? static_cast<const char*>(end) - s : static_cast<std::ptrdiff_t>(n));
  }
  void Skip(std::size_t n) {
    if (Has(n)) Take(n);
  }

  std::size_t Offset() const { return pos_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool Ok() const { return !short_; }

 private:
  bool Has(std::size_t n) {
    if (short_ || n > size_ - pos_) {
      short_ = true;
      return false;
    }
    return true;
  }
  const std::uint8_t* Take(std::size_t n) {
    const std::uint8_t* q = p_ + pos_;
    pos_ += n;
    return q;
  }
  const std::uint8_t* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool short_ = false;
};

}  // namespace le
