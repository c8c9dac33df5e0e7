/*
 * Turns failure codes into text for the user, and turns device status into those codes.
 * kErrorTable pairs each code with a printf-style text. MakeMsgVec and ThrowMsgVec pack a code, up
 * to eight values, an inner code and its values into an MSGVEC. RenderMsgVec later looks up both
 * texts through GetErrorText and fills them in with FormatErrorText. MapAspiStatus reads a
 * finished request's three status bytes in order and, only when they lead to sense data, asks
 * ReadSenseFacts for the sense key to choose the code.
 */
#include "burnlet/cddevice/CdErrors.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// FindErrorEntry scans these rows in order and returns the first match, so a second row with the
// same code would never be found. The texts' own conversions, not the count column, decide which
// values FormatErrorText reads.
const ERRORENTRY kErrorTable[] = {
    {1, 0, "Success"},
    {0, 0, "Failure"},
    {2, 0, "User aborted operation"},
    {-1, 0, "Unable to initialize the ASPI manager"},
    {-2, 0, "ASPI manager is busy"},
    {-3, 0, "Device does not exist"},
    {-4, 0, "Invalid ASPI request"},
    {-5, 0, "Invalid host adapter number"},
    {-6, 0, "Invalid SCSI request block"},
    {-7, 0, "ASPI request aborted"},
    {-8, 0, "ASPI abort request failed"},
    {-9, 0, "Unexpected ASPI error (%02Xh %02Xh %02Xh)"},
    {-10, 0, "Transaction timed out"},
    {-11, 0, "SCSI request expired"},
    {-12, 0, "Message reject received"},
    {-13, 0, "Bus reset detected"},
    {-14, 0, "Parity error detected"},
    {-15, 0, "SENSE request failed"},
    {-16, 0, "Device selection timed out"},
    {-17, 0, "Data overrun/underrun detected"},
    {-18, 0, "Bus free detected"},
    {-19, 0, "Bus failure detected"},
    {-20, 0, "Unexpected ADAPTER error (%02Xh %02Xh %02Xh)"},
    {-21, 0, "Target is busy"},
    {-22, 0, "Target reservation conflict"},
    {-23, 0, "Unexpected TARGET error (%02Xh %02Xh %02Xh)"},
    {-24, 0, "I/O completed with recovery"},
    {-25, 0, "Device is not ready"},
    {-26, 0, "Bad medium detected"},
    {-27, 0, "Unrecoverable hardware error"},
    {-28, 0, "Illegal command request"},
    {-29, 0, "Unit attention"},
    {-30, 0, "Blank medium detected"},
    {-31, 0, "Device is busy"},
    {-32, 0, "Device aborted command"},
    {-33, 0, "Volume overflow"},
    {-34, 0, "End of medium detected"},
    {-35, 0, "Unexpected SENSE error"},
    {-100, 1, "None"},
    {-101, 0, "Internal bugcheck detected"},
    {-102, 0, "Memory allocation request failed"},
    {-103, 0, "Feature is not implemented yet"},
    {-104, 4, "'%s' command failed on device %u:%u:%u"},
    {-105, 5, "Unable to read AUDIO sectors %lu to %lu on device %u:%u:%u"},
    {-106, 5, "Unable to read DATA sectors %lu to %lu on device %u:%u:%u"},
    {-107, 1, "Unable to open file \"%s\""},
    {-108, 1, "Unable to create file \"%s\""},
    {-109, 0, "Unexpected failure reading file (end-of-file?)"},
    {-110, 0, "Unexpected failure writing file (disk full?)"},
    {-111, 1, "Unexpected end-of-file reading \"%s\""},
    {-112, 0, "Unable to find last readable sector"},
    {-113, 1, "Invalid CUE SHEET command at line %u"},
    {-114, 1, "WAV file is invalid or not CDROM compatible"},
    {-115, 0, "Unexpected jitter correction failure"},
    {-116, 0, "Unable to analyze disc layout"},
    {-118, 0, "Directory depth exceeds 8 levels"},
    {-119, 0, "Too many files in directory"},
    {-120, 1, "Invalid directory name specified"},
    {-121, 1, "Directory does not exist or contains no files"},
    {-122, 0, "Too many files/directories to sort"},
    {-123, 0, "ISO9660 image is too large to fit on disc"},
    {-124, 0, "File length is not a multiple of the CDROM sector size"},
    {-207, 0, "Recorder does not support disc-at-once recording"},
    {-208, 0, "Unable to find a known disc transporter on the SCSI bus"},
};

// Resets count first, then copies at most eight values and drops any beyond the eighth, which
// keeps count within the 0..8 the record's arrays allow.
void Fill(std::int64_t* out, std::int32_t& count, std::initializer_list<MSGARG> values) {
  count = 0;
  for (const MSGARG& v : values) {
    if (count == 8) break;
    out[count++] = v.value;
  }
}

}  // namespace

const ERRORENTRY* ErrorTable() { return kErrorTable; }
int ErrorTableSize() { return static_cast<int>(std::size(kErrorTable)); }

MSGVEC MakeMsgVec(int code, std::initializer_list<MSGARG> args, int innerCode, std::initializer_list<MSGARG> innerArgs) {
  MSGVEC record;
  record.code = code;
  record.innerCode = innerCode;
  Fill(record.args, record.argCount, args);
  Fill(record.innerArgs, record.innerArgCount, innerArgs);
  return record;
}

void ThrowMsgVec(int code, std::initializer_list<MSGARG> args, int innerCode, std::initializer_list<MSGARG> innerArgs) {
  throw MakeMsgVec(code, args, innerCode, innerArgs);
}

const ERRORENTRY* FindErrorEntry(int code) {
  for (const ERRORENTRY& row : kErrorTable)
    if (row.code == code) return &row;
  return nullptr;
}

// A code without a row yields an empty text, which RenderMsgVec turns into just ".".
const char* GetErrorText(int code) {
  const ERRORENTRY* row = FindErrorEntry(code);
  return row ? row->text : "";
}

// Copies the format character by character and replaces each conversion with the next value. Every
// conversion, including %s and an unknown one, uses up one value, and values past argCount or the
// eighth read as 0.
std::string FormatErrorText(const char* format, const std::int64_t* args, int argCount) {
  std::string out;
  if (!format) return out;
  int next = 0;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // %[flags][width][l|ll|h]conversion
    std::string spec = "%";
    // Flags and width are kept in spec. Any l or h written in the text is skipped, because each
    // case below appends its own length modifier to match the cast it passes.
    const char* q = p + 1;
    while (*q == '0' || *q == '-' || *q == ' ' || *q == '+' || *q == '#') spec += *q++;
    while (*q >= '0' && *q <= '9') spec += *q++;
    while (*q == 'l' || *q == 'h') ++q;
    const char conversion = *q;
    // A format that ends inside a conversion, such as "50%", is copied from the percent sign
    // onward and formatting stops.
    if (!conversion) {
      out += p;
      break;
    }
    const std::int64_t value = next < argCount && next < 8 ? args[next] : 0;
    ++next;
    char buffer[64];
    switch (conversion) {
      // The value is taken as a text address, and 0 prints "(null)".
      case 's': {
        const char* text = reinterpret_cast<const char*>(static_cast<std::intptr_t>(value));
        out += text ? text : "(null)";
        break;
      }
      // Only the low 32 bits are printed: with the text "%lu", a value of -1 becomes 4294967295.
      case 'u':
        spec += "lu";
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
        out += buffer;
        break;
      // The low 32 bits are read as signed, so 0xFFFFFFFF prints as -1.
      case 'd':
      case 'i':
        spec += "ld";
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<long>(static_cast<std::int32_t>(value)));
        out += buffer;
        break;
      // The conversion's case is kept, so %02X with 0x1A5 gives "1A5" and %x gives "1a5".
      case 'X':
      case 'x':
        spec += 'l';
        spec += conversion;
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long>(static_cast<std::uint32_t>(value)));
        out += buffer;
        break;
      default:  // an unknown conversion is shown as written
        out.append(p, static_cast<std::size_t>(q - p + 1));
        break;
    }
    p = q + 1;
  }
  return out;
}

std::string RenderMsgVec(const MSGVEC& record) {
  std::string text = FormatErrorText(GetErrorText(record.code), record.args, record.argCount);
  // Each text is cut to 255 characters before its closing "." is added.
  if (text.size() > 255) text.resize(255);
  text += ".";
  // Only a negative inner code adds a second line, so an inner code of 0, 1 or 2 is not shown.
  if (record.innerCode < 0) {
    std::string inner = FormatErrorText(GetErrorText(record.innerCode), record.innerArgs, record.innerArgCount);
    if (inner.size() > 255) inner.resize(255);
    text += "\r\n" + inner + ".";
  }
  return text;
}

SENSEFACTS ReadSenseFacts(const std::uint8_t* sense, std::size_t senseLength) {
  SENSEFACTS facts;
  if (!sense || senseLength < 3) return facts;
  const std::uint8_t format = sense[0] & 0x7F;
  if (format == 0x72 || format == 0x73) {
    facts.key = sense[1] & 0x0F;
    facts.code = sense[2];
    if (senseLength >= 4) facts.qualifier = sense[3];
    // The stream commands descriptor (type 4) carries the end-of-medium bit.
    if (senseLength >= 8) {
      std::size_t at = 8;
      // Descriptors start at byte 8 and end at byte 7's length plus 8, capped at senseLength, and
      // each is stepped over by 2 plus its own length byte. Example: sense[7] = 12 with 20 bytes
      // gives end 20; a type-4 descriptor at 8 with length 2 has its flag byte at 11, and the next
      // descriptor starts at 12.
      const std::size_t end = std::min<std::size_t>(senseLength, 8u + sense[7]);
      while (at + 4 <= end) {
        if (sense[at] == 0x04) facts.endOfMedium = (sense[at + 3] & 0x40) != 0;
        at += 2u + sense[at + 1];
      }
    }
  } else if (format == 0x70 || format == 0x71) {
    facts.key = sense[2] & 0x0F;
    facts.endOfMedium = (sense[2] & 0x40) != 0;
    // A fixed reply shorter than 13 or 14 bytes still counts as valid and leaves code or qualifier
    // at 0.
    if (senseLength >= 13) facts.code = sense[12];
    if (senseLength >= 14) facts.qualifier = sense[13];
  } else {
    return facts;
  }
  facts.valid = true;
  return facts;
}

int MapAspiStatus(std::uint8_t aspiStatus, std::uint8_t adapterStatus, std::uint8_t targetStatus,
                  const std::uint8_t* sense, std::size_t senseLength) {
  // Each stage either returns a code or breaks to the next one: aspiStatus 0x04 leads to the
  // adapter byte, adapter 0x00 to the target byte, and target 0x02 to the sense bytes. Any
  // unlisted value returns that stage's unexpected-error code (-9, -20 or -23).
  switch (aspiStatus) {
    case 0x01: return 1;
    case 0x02: return -7;
    case 0x03: return -8;
    case 0x80: return -4;
    case 0x81: return -5;
    case 0x82: return -3;
    case 0xE0: return -6;
    case 0x04: break;
    default: return -9;
  }
  switch (adapterStatus) {
    case 0x00: break;
    case 0x09: return -10;
    case 0x0B: return -11;
    case 0x0D: return -12;
    case 0x0E: return -13;
    case 0x0F: return -14;
    case 0x10: return -15;
    case 0x11: return -16;
    case 0x12: return -17;
    case 0x13: return -18;
    case 0x14: return -19;
    default: return -20;
  }
  switch (targetStatus) {
    case 0x00: return -9;
    case 0x02: break;
    case 0x08: return -21;
    case 0x18: return -22;
    default: return -23;
  }
  const SENSEFACTS facts = ReadSenseFacts(sense, senseLength);
  if (!facts.valid) return -23;  // no sense, or a format we cannot read
  const int key = facts.key;
  const bool endOfMedium = facts.endOfMedium;
  // Sense key 1, and key 0 without end of medium, count as success. The end-of-medium bit turns
  // key 0 and the unlisted keys into -34.
  switch (key) {
    case 1: return 1;
    case 2: return -25;
    case 3: return -26;
    case 4: return -27;
    case 5: return -28;
    case 6: return -29;
    case 8: return -30;
    case 9: return -31;
    case 11: return -32;
    case 13: return -33;
    case 0: return endOfMedium ? -34 : 1;
    default: return endOfMedium ? -34 : -35;  // 7 write protect, 10, 12, 14, 15
  }
}
