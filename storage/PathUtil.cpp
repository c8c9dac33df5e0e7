#include "storage/PathUtil.h"

#include "storage/CompanionFile.h"

namespace {

// Position of the '.' that starts the file name's extension, or npos.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t start = FileNameStart(path);
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot >= start ? dot : std::string_view::npos;
}

}  // namespace

std::size_t FileNameStart(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

std::string GetFileExtension(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string GetFileNameExt(std::string_view path) {
  return std::string(path.substr(FileNameStart(path)));
}

std::string ReplaceFileNameExt(std::string_view path, std::string_view ext) {
  const std::size_t dot = ExtensionDot(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out += '.';
  out += ext;
  return out;
}

std::string MakeDetFilePath(std::string_view path) {
  // "DET" as every other path names the companion; one of any case that is there already
  // is taken, so that a soundfile never gets a second detection file beside its first.
  return FindCompanionFile(ReplaceFileNameExt(path, "DET"));
}

namespace {

// Unicode of the bytes 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// The length of the UTF-8 sequence at text[i] and its character; 0 when the bytes there
// are not a well-formed sequence (a stray continuation byte, a cut-off or overlong one).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t* ch) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t length;
  char32_t value;
  if (b < 0x80) {
    *ch = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3F);
  }
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *ch = value;
  return length;
}

}  // namespace

char32_t Cp1252Char(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;  // ASCII and 0xA0..0xFF equal Latin-1
}

char Cp1252Byte(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<char>(ch);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == ch) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string PathForText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    char32_t ch = 0;
    const std::size_t length = DecodeUtf8(path, i, &ch);
    if (length == 0) {
      out.push_back(path[i++]);
      continue;
    }
    out.push_back(Cp1252Byte(ch));
    i += length;
  }
  return out;
}
