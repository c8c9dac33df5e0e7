#pragma once
// Outcomes of the CD device library. Every operation answers an int: 1 success, 0 failure
// without a closer code, 2 aborted by the user, negative a code of the error table. Where a
// caller asks for it (or the operation always does), a failure is thrown instead as an
// MSGVEC record by value; the catcher renders it with RenderMsgVec. Arguments are 64-bit so
// that a text pointer fits; a string argument always points to a constant text of the library.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace cdlib {

inline constexpr int kSuccess = 1;
inline constexpr int kFailure = 0;
inline constexpr int kAborted = 2;

}  // namespace cdlib

// One value for a format text: an integer, or the address of a constant text.
struct MSGARG {
  std::int64_t value = 0;
  MSGARG(int v) : value(v) {}                           // NOLINT: implicit on purpose
  MSGARG(unsigned v) : value(v) {}                      // NOLINT
  MSGARG(long v) : value(v) {}                          // NOLINT
  MSGARG(unsigned long v) : value(static_cast<std::int64_t>(v)) {}  // NOLINT
  MSGARG(long long v) : value(v) {}                     // NOLINT
  MSGARG(const char* text) : value(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(text))) {}  // NOLINT
};

// The record of a failure: the code, the underlying cause (the inner code, 0 when none), and
// the values for both codes' texts.
struct MSGVEC {
  std::int32_t code = 0;
  std::int32_t argCount = 0;       // 0..8
  std::int32_t innerCode = 0;
  std::int32_t innerArgCount = 0;  // 0..8
  std::int64_t args[8] = {};
  std::int64_t innerArgs[8] = {};
};

// One row of the error table; the argument count is descriptive only.
struct ERRORENTRY {
  std::int32_t code;
  std::int32_t argCount;
  const char* text;
};

// Throws an MSGVEC with these codes and values (at most 8 of each; more are dropped).
[[noreturn]] void ThrowMsgVec(int code, std::initializer_list<MSGARG> args = {}, int innerCode = 0,
                              std::initializer_list<MSGARG> innerArgs = {});
// Builds the record ThrowMsgVec throws.
MSGVEC MakeMsgVec(int code, std::initializer_list<MSGARG> args = {}, int innerCode = 0,
                  std::initializer_list<MSGARG> innerArgs = {});

// The first row with that code, or null.
const ERRORENTRY* FindErrorEntry(int code);
// The row's text, or "" for a code without a row.
const char* GetErrorText(int code);
// The rows in table order and their number.
const ERRORENTRY* ErrorTable();
int ErrorTableSize();

// Formats a text of the table with up to eight values, each by the type its conversion
// names (%s a text address, %u %lu %d %X %02X integers); a missing value counts as 0 and a
// null text as "(null)".
std::string FormatErrorText(const char* format, const std::int64_t* args, int argCount);
// What the user sees: the code's text with its values and "."; when the inner code is
// negative, "\r\n", the inner text with its values, and "." follow.
std::string RenderMsgVec(const MSGVEC& record);

// What a sense reply says, read in the format it came in: fixed (0x70/0x71: key in byte 2,
// end of medium its bit 6, code and qualifier in bytes 12 and 13) or descriptor (0x72/0x73:
// key, code and qualifier in bytes 1 to 3, end of medium in a stream commands descriptor).
// valid is false for fewer than 3 bytes or another format: there is then no sense to read.
struct SENSEFACTS {
  bool valid = false;
  std::uint8_t key = 0;
  std::uint8_t code = 0;       // additional sense code (0 when the reply stops before it)
  std::uint8_t qualifier = 0;  // its qualifier
  bool endOfMedium = false;
};
SENSEFACTS ReadSenseFacts(const std::uint8_t* sense, std::size_t senseLength);

// The library code of a completed request from its three status bytes and its sense bytes
// (senseLength of them valid; fewer than 3 is no sense). The sense key is read from fixed
// (0x70/0x71) and descriptor (0x72/0x73) formats.
int MapAspiStatus(std::uint8_t aspiStatus, std::uint8_t adapterStatus, std::uint8_t targetStatus,
                  const std::uint8_t* sense, std::size_t senseLength = 18);
