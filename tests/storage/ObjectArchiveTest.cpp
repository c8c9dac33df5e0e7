/*
 * Pins the byte layout written by CArchiveWriter and checks CArchiveReader against it. The layout
 * covers length-prefixed strings, element counts, little-endian integers and doubles, and object
 * tags that either announce a class by name and schema or refer back to one. The reader maps each
 * tag to an index in the caller's list of known classes. On damaged input it keeps its first error
 * and answers zero to later reads.
 */
#include "storage/ObjectArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A playlist of one entry, as the playlist program stores it: a directory string, then an
// object array whose first element announces its class.
TEST(ObjectArchive, WritesAPlaylistByteForByte) {
  CArchiveWriter w;
  w.String("c:c:\\music");
  w.Count(1);
  // A new-class tag is 0xFF 0xFF, then the two-byte schema (4), then the name with a two-byte
  // length (13 for CWaveFileInfo).
  w.ObjectTag("CWaveFileInfo", 4);
  w.String("c:\\music\\a.wav");
  w.String("a.wav");
  w.I32(3);
  // 529244 is 0x0008135C, stored low byte first as 5C 13 08 00.
  w.I32(529244);
  w.I32(1);
  w.F64(2.0);
  const Bytes expected = Cat({{0x0A}, Str("c:c:\\music"), {0x01, 0x00, 0xFF, 0xFF, 0x04, 0x00, 0x0D, 0x00},
                              Str("CWaveFileInfo"), {0x0E}, Str("c:\\music\\a.wav"), {0x05}, Str("a.wav"),
                              {0x03, 0, 0, 0, 0x5C, 0x13, 0x08, 0x00, 0x01, 0, 0, 0},
                              {0, 0, 0, 0, 0, 0, 0, 0x40}});
  EXPECT_EQ(w.Data(), expected);
  EXPECT_EQ(w.Data().size(), 73u);
}

// Classes and objects share one counter: the first object of a class takes the number after
// its class, so a second class announced later refers back with its own number.
TEST(ObjectArchive, ClassReferencesCountObjectsToo) {
  CArchiveWriter w;
  w.ObjectTag("A", 1);  // class 1, object 2
  w.ObjectTag("A", 1);  // object 3
  w.ObjectTag("B", 1);  // class 4, object 5
  w.ObjectTag("B", 1);
  // A repeat of an announced class is its class number with the high bit set: A is 0x8001 (01 80)
  // and B is 0x8004 (04 80).
  w.ObjectTag("A", 1);
  w.NullObject();
  const Bytes expected = Cat({{0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00}, Str("A"), {0x01, 0x80},
                              {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00}, Str("B"), {0x04, 0x80, 0x01, 0x80, 0x00, 0x00}});
  EXPECT_EQ(w.Data(), expected);

  // B is listed first, so the reader answers 0 for B and 1 for A, whatever order the archive
  // announced them in; a null object answers -1.
  const std::vector<ArchiveClass> known = {{"B", 1}, {"A", 1}};
  CArchiveReader r(w.Data().data(), w.Data().size());
  EXPECT_EQ(r.ObjectTag(known), 1);
  EXPECT_EQ(r.ObjectTag(known), 1);
  EXPECT_EQ(r.ObjectTag(known), 0);
  EXPECT_EQ(r.ObjectTag(known), 0);
  EXPECT_EQ(r.ObjectTag(known), 1);
  EXPECT_EQ(r.ObjectTag(known), -1);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
}

TEST(ObjectArchive, StringAndCountPrefixesAtTheirBoundaries) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  // Below 255 the length takes one byte. From 255 to 0xFFFD it is 0xFF and two bytes. From 0xFFFE
  // on it is 0xFF, 0xFFFF and four bytes, so 70000 = 0x00011170 gives 70 11 01 00.
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    CArchiveWriter w;
    const std::string text(c.length, 'x');
    w.String(text);
    ASSERT_EQ(w.Data().size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(Bytes(w.Data().begin(), w.Data().begin() + static_cast<long>(c.prefix.size())), c.prefix) << c.length;
    CArchiveReader r(w.Data().data(), w.Data().size());
    EXPECT_EQ(r.String(), text);
    EXPECT_TRUE(r.Ok() && r.AtEnd()) << c.length;
  }
  for (std::uint32_t n : {0u, 0xFFFEu, 0xFFFFu, 70000u}) {
    CArchiveWriter w;
    w.Count(n);
    w.Raw(Bytes(n, 0).data(), n);
    // Counts below 0xFFFF take two bytes; larger ones take 0xFFFF plus four bytes, six in all.
    EXPECT_EQ(w.Data().size(), n + (n < 0xFFFF ? 2u : 6u));
    CArchiveReader r(w.Data().data(), w.Data().size());
    EXPECT_EQ(r.Count(1), n);
    EXPECT_TRUE(r.Ok());
  }
}

TEST(ObjectArchive, DamagedInputIsRefusedWithAReason) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  const std::vector<ArchiveClass> known = {{"CWaveFileInfo", 4}};
  const Case cases[] = {
      {"count beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "more than the file holds"},
      {"string beyond the data", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}, "past the end"},
      {"wide string", {0xFF, 0xFE, 0xFF}, "wide-character"},
      {"unknown class", Cat({{0xFF, 0xFF, 0x04, 0x00, 0x03, 0x00}, Str("Foo")}), "unknown class"},
      {"other schema", Cat({{0xFF, 0xFF, 0x05, 0x00, 0x0D, 0x00}, Str("CWaveFileInfo")}), "schema 5"},
      {"unannounced class", {0x01, 0x80}, "names no class"},
      {"object back-reference", {0x02, 0x00}, "earlier object"},
      {"truncated tag", {0xFF}, "ends inside"},
  };
  for (const Case& c : cases) {
    CArchiveReader r(c.bytes.data(), c.bytes.size());
    // The case name picks the read: names starting with count use Count, names mentioning string
    // use String, and the rest use ObjectTag, which answers -2 on failure.
    if (std::string(c.what).rfind("count", 0) == 0) {
      EXPECT_EQ(r.Count(1), 0u);
    } else if (std::string(c.what).find("string") != std::string::npos) {
      EXPECT_EQ(r.String(), "");
    } else {
      EXPECT_EQ(r.ObjectTag(known), -2) << c.what;
    }
    EXPECT_FALSE(r.Ok()) << c.what;
    EXPECT_NE(r.Error().find(c.reason), std::string::npos) << c.what << ": " << r.Error();
    // The first failure sticks: later reads answer zero and keep the reason.
    const std::string first = r.Error();
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Error(), first);
  }
}

}  // namespace
