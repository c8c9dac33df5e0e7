/*
 * Converts Windows-1252 bytes to and from QString one character at a time through Cp1252Char and
 * Cp1252Byte, and passes paths through as UTF-8.
 */
#include "ui/Cp1252.h"

#include "storage/PathUtil.h"

QString FromCp1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) text.append(QChar(static_cast<char16_t>(Cp1252Char(static_cast<unsigned char>(c)))));
  return text;
}

QString FromCp1252(const char* bytes) {
  // A null pointer converts as an empty text.
  return FromCp1252(std::string_view(bytes ? bytes : ""));
}

std::string ToCp1252(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    QChar ch = text.at(i);
    // A complete surrogate pair counts as one character and yields a single '?'; a lone surrogate
    // goes to Cp1252Byte.
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;  // one character outside the basic plane: one '?'
      bytes.push_back('?');
      continue;
    }
    bytes.push_back(Cp1252Byte(ch.unicode()));
  }
  return bytes;
}

QString FromPath(std::string_view path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string ToPath(const QString& text) { return text.toUtf8().toStdString(); }
