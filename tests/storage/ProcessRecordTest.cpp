/*
 * Tests the process records, fixed-layout parameter blocks with one class per operation code. A
 * factory creates them by code, and they load from and store to a kBlockSize buffer of which only
 * the first GetSize bytes belong to the record. Expected blocks are built field by field with
 * Block. Loaded zero-pads a block and loads it, and Stored prefills its output with 0xEE so that
 * writes past the record show. The tests cover Describe texts, equality, round trips, SetText and
 * factory registration; the registration test changes process-wide factory state and puts it back
 * before it ends.
 */
#include "storage/ProcessRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "platform/StringTable.h"
#include "storage/FilterRecords.h"
#include "storage/RestoreRecords.h"
#include "storage/ToolRecords.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;

namespace {

// Expected blocks, spelled out field by field in stored order, little-endian.
class Block {
 public:
  // Each writer truncates to 32 bits and emits the low n bytes, so I16(-2) gives FE FF and
  // out-of-range I32 values wrap.
  Block& I16(int v) { return Put(static_cast<std::uint32_t>(v), 2); }
  Block& I32(std::int64_t v) { return Put(static_cast<std::uint32_t>(v), 4); }
  Block& F32(float v) { return Put(std::bit_cast<std::uint32_t>(v), 4); }
  // A double goes out low word first, so 2.5 (0x4004000000000000) ends with 04 40.
  Block& F64(double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    Put(static_cast<std::uint32_t>(u), 4);
    return Put(static_cast<std::uint32_t>(u >> 32), 4);
  }
  // Zero-fills the rest of a field of the given width; callers pass strings no longer than the
  // field.
  Block& Text(const std::string& s, std::size_t field) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.resize(bytes_.size() + field - s.size(), 0);
    return *this;
  }
  Block& Zeros(std::size_t n) { return Text("", n); }
  const Bytes& bytes() const { return bytes_; }

 private:
  // Little-endian: byte i holds bits 8i to 8i+7 of v.
  Block& Put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes bytes_;
};

template <class Record>
std::unique_ptr<CProcessRecord> Loaded(const Bytes& block) {
  auto record = std::make_unique<Record>();
  Bytes padded = block;
  padded.resize(CProcessRecord::kBlockSize, 0);
  record->Load(padded.data());
  return record;
}

std::string Describe(const CProcessRecord& record) {
  // The seed is non-empty so that records expected to describe as an empty string prove Describe
  // replaces the text rather than appending to it.
  std::string text = "not cleared";
  record.Describe(text);
  return text;
}

Bytes Stored(const CProcessRecord& record) {
  // Every byte Store leaves alone stays 0xEE.
  Bytes out(CProcessRecord::kBlockSize, 0xEE);
  record.Store(out.data());
  return out;
}

}  // namespace

TEST(ProcessRecord, FactoryMakesTheClassOfEveryCodeWithItsNameAndSize) {
  struct Row {
    int code;
    unsigned nameId;
    const char* name;
    std::size_t size;
  };
  // Code 21 shares DeClick's name id but is 44 bytes instead of 42. Only codes 10 and 11 carry a
  // format id.
  const Row rows[] = {
      {1, 5220, "DeClick", 42},
      {2, 5221, "DeNoise", 48},
      {3, 5222, "DeHiss", 48},
      {4, 5223, "Equalizer", 24},
      {5, 5224, "LowPass Filter", 14},
      {6, 5225, "HighPass Filter", 14},
      {7, 5226, "BandPass Filter", 14},
      {8, 5227, "BandStop\240Filter", 14},
      {9, 5228, "Notch Filter", 14},
      {10, 5229, "Fade In", 12},
      {11, 5230, "Fade Out", 12},
      {12, 5261, "Duplicate", 1},
      {13, 5293, "Unknown", 1},
      {14, 5303, "ReTouch", 1},
      {15, 5346, "Resample", 16},
      {16, 5347, "Reverse", 1},
      {17, 5349, "User-defined filter", 72},
      {18, 5350, "Stereo", 4},
      {19, 5353, "Mono", 12},
      {20, 5355, "CD Format", 8},
      {21, 5220, "DeClick", 44},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    auto record = CreateProcessRecord(row.code);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetCode(), row.code);
    EXPECT_EQ(record->GetNameId(), row.nameId);
    // The row for code 8 expects a no-break space inside the loaded name.
    EXPECT_EQ(plat::LoadString(row.nameId), row.name);
    EXPECT_EQ(record->GetSize(), row.size);
    EXPECT_EQ(record->GetFormatId(), row.code == 10 ? 5238u : row.code == 11 ? 5239u : 0u);
  }
  // Codes outside the table, negative and INT_MAX included, still yield a record, of code 1 and
  // size 42.
  for (int unknown : {0, 22, -1, INT_MAX}) {
    auto record = CreateProcessRecord(unknown);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetCode(), 1);
    EXPECT_EQ(record->GetSize(), 42u);
  }
}

TEST(ProcessRecord, ResampleNameFollowsTheMode) {
  CResampleRecord record;
  // Only mode 1 switches the name to id 5354; mode 7, like 0, keeps the Resample name.
  for (auto [mode, id] : {std::pair{0, 5346u}, {1, 5354u}, {7, 5346u}}) {
    auto p = record.Get();
    p.mode = mode;
    record.Set(p);
    EXPECT_EQ(record.GetNameId(), id) << mode;
  }
  EXPECT_EQ(plat::LoadString(5354), "Trim length");
}

TEST(ProcessRecord, StoreWritesExactlyTheLaidOutBlock) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CProcessRecord>()> make;
    Bytes expected;
  };
  const Case cases[] = {
      {"declick",
       [] {
         auto r = std::make_unique<CDeClickRecord>();
         // The trailing 99 has no slot, because the 42-byte block ends after the third flag. Only
         // the code-21 record stores that last value, as the 60 below.
         r->Set({0x41, 0.05f, 0.2f, 3.5f, 1, 1234, 0.75f, {-0.005f, 0.0005f, 0.25f}, 0, 1, 0, 99});
         return r;
       },
       Block()
           .I16(0x41)
           .F32(0.05f)
           .F32(0.2f)
           .F32(3.5f)
           .I16(1)
           .I32(1234)
           .F32(0.75f)
           .F32(-0.005f)
           .F32(0.0005f)
           .F32(0.25f)
           .I16(0)
           .I16(1)
           .I16(0)
           .bytes()},
      {"declick with alarm length",
       [] {
         auto r = std::make_unique<CDeClickExRecord>();
         r->Set({0x44, 0.05f, 0.2f, 3.5f, 0, 7, 1.5f, {1.0f, 2.0f, 3.0f}, 1, 0, 1, 60});
         return r;
       },
       Block()
           .I16(0x44)
           .F32(0.05f)
           .F32(0.2f)
           .F32(3.5f)
           .I16(0)
           .I32(7)
           .F32(1.5f)
           .F32(1.0f)
           .F32(2.0f)
           .F32(3.0f)
           .I16(1)
           .I16(0)
           .I16(1)
           .I16(60)
           .bytes()},
      {"denoise",
       [] {
         auto r = std::make_unique<CDeNoiseRecord>();
         // The 48 bytes are a float, four two-byte indices, a 32-byte name and a float.
         r->Set({1.0f, 2, 3, 2, 4, "hum", 0.5f});
         return r;
       },
       Block().F32(1.0f).I16(2).I16(3).I16(2).I16(4).Text("hum", 32).F32(0.5f).bytes()},
      {"denoise name cut to 31",
       [] {
         auto r = std::make_unique<CDeNoiseRecord>();
         // A 40-character name keeps 31 characters and a terminating zero within its 32-byte
         // field.
         r->Set({1.0f, 0, 0, 0, 0, std::string(40, 'n'), 0.0f});
         return r;
       },
       Block().F32(1.0f).Zeros(8).Text(std::string(31, 'n'), 32).F32(0.0f).bytes()},
      {"equalizer",
       [] {
         auto r = std::make_unique<CEqualizerRecord>();
         // Ten two-byte gain slots follow the band count. The eight given values fill the first
         // eight and the last two stay zero; the flag brings the total to 24 bytes.
         r->Set({8, {1, -2, 3, 0, 0, 0, 0, 15}, 1});
         return r;
       },
       Block().I16(8).I16(1).I16(-2).I16(3).Zeros(8).I16(15).Zeros(4).I16(1).bytes()},
      {"lowpass",
       [] {
         auto r = std::make_unique<CLowPassRecord>();
         // The four values fill 14 bytes: two floats, the attenuation, two zero bytes, then the
         // flag. 1000.0f is 0x447A0000, stored as 00 00 7A 44.
         r->Set({1000.0f, 0.0f, 40, 1});
         return r;
       },
       Bytes{0x00, 0x00, 0x7A, 0x44, 0, 0, 0, 0, 40, 0, 0, 0, 1, 0}},
      {"bandstop",
       [] {
         auto r = std::make_unique<CBandStopRecord>();
         r->Set({500.0f, 2000.0f, 80, 0});
         return r;
       },
       Block().F32(500.0f).F32(2000.0f).I16(80).Zeros(2).I16(0).bytes()},
      {"fade out",
       [] {
         auto r = std::make_unique<CFadeOutRecord>();
         r->Set({1500, 1, -96});
         return r;
       },
       Block().I32(1500).I16(1).I16(-96).I32(0).bytes()},
      {"resample defaults", [] { return std::make_unique<CResampleRecord>(); },
       Block().I32(44100).I32(8).I32(22050).I32(0).bytes()},
      {"stereo default", [] { return std::make_unique<CStereoRecord>(); }, Block().I32(0).bytes()},
      {"stereo right",
       [] {
         auto r = std::make_unique<CStereoRecord>();
         r->SetPhaseInversion(2);
         return r;
       },
       Block().I32(2).bytes()},
      {"mono defaults", [] { return std::make_unique<CMonoRecord>(); },
       Block().I32(50).I32(0).I32(0).bytes()},
      {"cd format defaults", [] { return std::make_unique<CCDFormatRecord>(); },
       Block().I32(0).I32(8).bytes()},
      {"user filter",
       [] {
         auto r = std::make_unique<CUserFilterRecord>();
         r->Set({"Vinyl", 2.5});
         return r;
       },
       Block().Text("Vinyl", 64).F64(2.5).bytes()},
      {"user filter name cut to 63",
       [] {
         auto r = std::make_unique<CUserFilterRecord>();
         r->Set({std::string(80, 'x'), 0.0});
         return r;
       },
       Block().Text(std::string(63, 'x'), 64).F64(0.0).bytes()},
      {"duplicate with detection file",
       [] {
         auto r = std::make_unique<CDuplicateRecord>();
         r->SetEmptyDetFileCreated(true);
         return r;
       },
       Bytes{1}},
      {"unknown", [] { return std::make_unique<CUnknownRecord>(); }, Bytes{0}},
      {"retouch", [] { return std::make_unique<CReTouchRecord>(); }, Bytes{0}},
      {"reverse", [] { return std::make_unique<CReverseRecord>(); }, Bytes{0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = c.make();
    // The expected layout must cover exactly GetSize bytes, so a record whose size changes fails
    // here before its bytes are compared.
    ASSERT_EQ(record->GetSize(), c.expected.size());
    Bytes expected = c.expected;
    expected.resize(CProcessRecord::kBlockSize, 0xEE);  // nothing past the block is touched
    EXPECT_EQ(Stored(*record), expected);
  }
}

// "\240" is byte 0xA0, the no-break space; an octal escape ends after three digits, so
// "\2403.500" is a no-break space and "3.500".
TEST(ProcessRecord, DescribeTexts) {
  // Records are held by pointer so the cases can mix classes, each loaded from a block laid out
  // like the Store expectations above.
  struct Case {
    const char* name;
    std::unique_ptr<CProcessRecord> record;
    std::string text;
  };
  // Some readings traced through the cases follow. Equalizer gains print negated: stored 1, -2 and
  // 15 read -1, 2 and -15. A band count of 200 prints all ten slots, and a negative count prints
  // none. Mono balance 30 prints 70% left, and INT32_MIN prints 100 minus it, 2147483748, without
  // wrapping. Resample prints its third field as the source and its first as the destination.
  // DeHiss indices outside the lists print nothing. A name that fills its 32- or 64-byte field
  // with no zero prints one byte short.
  Case cases[] = {
      {"declick",
       Loaded<CDeClickRecord>(Block()
                                  .I16(0x21)
                                  .F32(0.05f)
                                  .F32(0.2f)
                                  .F32(3.5f)
                                  .I16(0)
                                  .I32(12)
                                  .F32(0.5f)
                                  .Zeros(12)
                                  .I16(0)
                                  .I16(0)
                                  .I16(0)
                                  .bytes()),
       "Processing mode:\240mono, music.\r\n"
       "Detection\240threshold:\2403.500, Smoothing\240factor:\2400.050,\r\n"
       "Postfiltering\240factor:\2400.200, \r\n"
       "Total number of interventions: 12,\r\n"
       "Processing time/play time ratio: 0.500."},
      {"declick with alarm length, stages off",
       Loaded<CDeClickExRecord>(Block()
                                    .I16(0x44)
                                    .F32(0.05f)
                                    .F32(0.2f)
                                    .F32(3.5f)
                                    .I16(1)
                                    .I32(7)
                                    .F32(1.25f)
                                    .Zeros(12)
                                    .I16(1)
                                    .I16(1)
                                    .I16(1)
                                    .I16(60)
                                    .bytes()),
       "Processing mode:\240stereo, music\240and\240speech.\r\n"
       "Detection\240off, Smoothing\240off,\r\n"
       "Postfiltering\240off, Maximum\240length\240of\240detection\240alarms:\24060, Retouch,\r\n"
       "Total number of interventions: 7,\r\n"
       "Processing time/play time ratio: 1.250."},
      {"declick: the highest channel bit wins, no signal bit",
       Loaded<CDeClickRecord>(Block().I16(0x1F).Zeros(40).bytes()),
       "Processing mode:\240stereo\240right, .\r\n"
       "Detection\240threshold:\2400.000, Smoothing\240factor:\2400.000,\r\n"
       "Postfiltering\240factor:\2400.000, \r\n"
       "Total number of interventions: 0,\r\n"
       "Processing time/play time ratio: 0.000."},
      {"declick pseudostereo keeps its trailing space",
       Loaded<CDeClickRecord>(Block().I16(0x03).Zeros(40).bytes()),
       "Processing mode:\240pseudostereo\240, .\r\n"
       "Detection\240threshold:\2400.000, Smoothing\240factor:\2400.000,\r\n"
       "Postfiltering\240factor:\2400.000, \r\n"
       "Total number of interventions: 0,\r\n"
       "Processing time/play time ratio: 0.000."},
      {"denoise",
       Loaded<CDeNoiseRecord>(
           Block().F32(1.0f).I16(2).I16(3).I16(2).I16(4).Text("hum", 32).F32(0.5f).bytes()),
       "NoisePrint: hum, Weight: 1.00,\r\nSmoothing range: Normal, Frame size: Normal,\r\n"
       "Frequency carving: Normal, Overlay: Very large,\r\nProcessing time / play time ratio: 0.50."},
      {"dehiss, carving none and smallest lists",
       Loaded<CDeHissRecord>(Block().F32(5.0f).I16(0).I16(0).I16(0).I16(0).Zeros(32).F32(2.0f).bytes()),
       "Gain: 5.00,\r\nSmoothing range: Very small, Frame size: Very small,\r\n"
       "Frequency carving: None, Overlay: Very small,\r\nProcessing time / play time ratio: 2.00."},
      {"dehiss indices outside the lists name nothing",
       Loaded<CDeHissRecord>(Block().F32(5.0f).I16(5).I16(6).I16(-1).I16(300).Zeros(32).F32(0.0f).bytes()),
       "Gain: 5.00,\r\nSmoothing range: , Frame size: ,\r\n"
       "Frequency carving: , Overlay: ,\r\nProcessing time / play time ratio: 0.00."},
      {"denoise name without its zero ends at the field",
       Loaded<CDeNoiseRecord>(Block().F32(1.0f).Zeros(8).Text(std::string(32, 'z'), 32).F32(0.0f).bytes()),
       "NoisePrint: " + std::string(31, 'z') +
           ", Weight: 1.00,\r\nSmoothing range: Very small, Frame size: Very small,\r\n"
           "Frequency carving: None, Overlay: Very small,\r\nProcessing time / play time ratio: 0.00."},
      {"equalizer",
       Loaded<CEqualizerRecord>(
           Block().I16(8).I16(1).I16(-2).I16(3).Zeros(8).I16(15).Zeros(4).I16(1).bytes()),
       "8 band equalization.\r\nGain values:  -1, 2, -3, 0, 0, 0, 0, -15 dB.\r\nLinear phase on."},
      {"equalizer count beyond the block",
       Loaded<CEqualizerRecord>(Block().I16(200).Zeros(20).I16(0).bytes()),
       "200 band equalization.\r\nGain values:  0, 0, 0, 0, 0, 0, 0, 0, 0, 0 dB."},
      {"equalizer negative count", Loaded<CEqualizerRecord>(Block().I16(-3).Zeros(22).bytes()),
       "-3 band equalization.\r\nGain values: "},
      {"lowpass", Loaded<CLowPassRecord>(Block().F32(1000.0f).Zeros(4).I16(40).Zeros(2).I16(0).bytes()),
       "Cutoff frequency: 1000.0 Hz,\r\nStopband attenuation: 40 dB/oct\r\nLinear phase off."},
      {"highpass", Loaded<CHighPassRecord>(Block().F32(50.5f).Zeros(4).I16(80).Zeros(2).I16(1).bytes()),
       "Cutoff frequency:   50.5 Hz,\r\nStopband attenuation: 80 dB/oct,\r\nLinear phase on."},
      {"bandpass", Loaded<CBandPassRecord>(Block().F32(300.0f).F32(3000.0f).I16(20).Zeros(2).I16(0).bytes()),
       "Lower cutoff frequency:  300.0 Hz,\r\nHigher cutoff frequency: 3000.0 Hz,\r\n"
       "Stopband attenuation: 20 dB/oct,\r\nLinear phase off."},
      {"bandstop", Loaded<CBandStopRecord>(Block().F32(500.0f).F32(2000.0f).I16(40).Zeros(2).I16(1).bytes()),
       "Lower cutoff frequency:  500.0 Hz,\r\nHigher cutoff frequency: 2000.0 Hz,\r\n"
       "Stopband attenuation: 40 dB/oct,\r\nLinear phase on."},
      {"notch", Loaded<CNotchRecord>(Block().F32(60.0f).Zeros(4).I16(10).Zeros(2).I16(1).bytes()),
       "Cutoff frequency:   60.0 Hz,\r\n3-dB rejection band: 10 Hz,\r\nLinear phase on."},
      {"fade in", Loaded<CFadeInRecord>(Block().I32(1000).I16(0).I16(-96).I32(0).bytes()),
       "Fade type: logarithmic,\r\nFade time: 1000 ms,\r\nInitial level: -96 dB."},
      {"fade out", Loaded<CFadeOutRecord>(Block().I32(2500).I16(3).I16(-48).I32(0).bytes()),
       "Fade type: linear,\r\nFade time: 2500 ms,\r\nFinal level: -48 dB."},
      {"resample", std::make_unique<CResampleRecord>(),
       "Source frequency: 22050\r\nDestination frequency: 44100\r\nQuality: Very good"},
      {"trim length", Loaded<CResampleRecord>(Block().I32(30000).I32(4).I32(48000).I32(1).bytes()),
       "Source frequency: 48000\r\nDestination frequency: 30000\r\nQuality: Good"},
      {"stereo none", std::make_unique<CStereoRecord>(), "Phase inversion: None"},
      {"stereo left", Loaded<CStereoRecord>(Block().I32(1).bytes()), "Phase inversion: Left channel"},
      {"stereo other", Loaded<CStereoRecord>(Block().I32(7).bytes()), "Phase inversion: Right channel"},
      {"mono", Loaded<CMonoRecord>(Block().I32(30).I32(1).I32(0).bytes()), "Balance: 70% left, 30% right."},
      {"mono balance at the int32 limit", Loaded<CMonoRecord>(Block().I32(INT32_MIN).I32(0).I32(0).bytes()),
       "Balance: 2147483748% left, -2147483648% right."},
      {"cd format", Loaded<CCDFormatRecord>(Block().I32(2).I32(4).bytes()),
       "Phase inversion: Right channel\r\nQuality: Good"},
      {"user filter", Loaded<CUserFilterRecord>(Block().Text("Vinyl", 64).F64(2.5).bytes()),
       "Filter name: Vinyl\r\nProcessing\240time/play\240time\240ratio:\2402.500."},
      {"user filter name without its zero",
       Loaded<CUserFilterRecord>(Block().Text(std::string(64, 'f'), 64).F64(1.0).bytes()),
       "Filter name: " + std::string(63, 'f') + "\r\nProcessing\240time/play\240time\240ratio:\2401.000."},
      {"duplicate", std::make_unique<CDuplicateRecord>(), ""},
      {"unknown", std::make_unique<CUnknownRecord>(), ""},
      {"retouch", std::make_unique<CReTouchRecord>(), ""},
      {"reverse", std::make_unique<CReverseRecord>(), ""},
  };
  // Fade type 0 reads logarithmic and 3 reads linear. Stereo value 7, like 2, reads Right channel.
  // Duplicate, Unknown, ReTouch and Reverse describe as an empty string.
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(*c.record), c.text) << c.name;
  }
}

TEST(ProcessRecord, DescribeKeepsEachDeClickStageWithinItsField) {
  // 3.0e38 sits in the smoothing factor at offset 2. The span from Smoothing to the next comma and
  // line end must still be 31 bytes: 18 for the label with its no-break spaces and 13 for the
  // number.
  auto record = Loaded<CDeClickRecord>(Block().I16(1).F32(3.0e38f).Zeros(36).bytes());
  const std::string text = Describe(*record);
  const std::size_t start = text.find("Smoothing");
  const std::size_t end = text.find(",\r\n", start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end - start, 31u);
}

TEST(ProcessRecord, IsEqualComparesCodeAndBlock) {
  // IsEqual answers 1 or 0; a change of mode alone makes two resample records differ.
  CResampleRecord a, b;
  EXPECT_EQ(a.IsEqual(b), 1);
  auto p = b.Get();
  p.mode = 1;
  b.Set(p);
  EXPECT_EQ(a.IsEqual(b), 0);

  CMonoRecord m1, m2;
  // Only the third field differs from the default 50, 0, 0.
  m2.Set({50, 0, 1});
  EXPECT_EQ(m1.IsEqual(m2), 0);
  EXPECT_EQ(m1.IsEqual(m1), 1);

  // Codes 1 and 21 with the same first 42 bytes are still different operations.
  const Bytes shared = Block().I16(0x41).F32(1.0f).Zeros(36).bytes();
  // Code 1 compares 42 bytes and code 21 compares 44. The padded block leaves the extra two zero
  // in both records, so only the code tells them apart, in either direction.
  auto click = Loaded<CDeClickRecord>(shared);
  auto clickEx = Loaded<CDeClickExRecord>(shared);
  EXPECT_EQ(click->IsEqual(*clickEx), 0);
  EXPECT_EQ(clickEx->IsEqual(*click), 0);

  // Two empty records of different codes differ; of the same code they are equal.
  EXPECT_EQ(CReverseRecord().IsEqual(CReTouchRecord()), 0);
  EXPECT_EQ(CReverseRecord().IsEqual(CReverseRecord()), 1);

  // Only the block counts, not what lies behind it.
  CStereoRecord s1, s2;
  // SetText fills the block beyond the four-byte phase field. Once the field is reset to 0,
  // equality with a default record shows the trailing bytes are not compared.
  s2.SetText(std::string_view("\0\0\0\0garbage", 11));
  s2.SetPhaseInversion(0);
  EXPECT_EQ(s1.IsEqual(s2), 1);
}

TEST(ProcessRecord, LoadAndStoreRoundTripEveryCode) {
  // The fixed seed keeps the random blocks the same on every run.
  std::mt19937 random(7);
  for (int code = 1; code <= kLastProcessCode; ++code) {
    SCOPED_TRACE(code);
    auto record = CreateProcessRecord(code);
    Bytes block(CProcessRecord::kBlockSize);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    record->Load(block.data());
    Bytes out = Stored(*record);
    // Store must reproduce the loaded bytes up to GetSize and leave the next byte at the 0xEE
    // fill.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(record->GetSize()),
                           out.begin()));
    EXPECT_EQ(out[record->GetSize()], 0xEE);

    // A fresh record loaded from the stored bytes must equal the original, which checks Load and
    // IsEqual for each code.
    auto copy = CreateProcessRecord(code);
    copy->Load(out.data());
    EXPECT_EQ(copy->IsEqual(*record), 1);

    // Load and Store of a null pointer leave the record as it was, so it still equals the copy.
    record->Load(nullptr);  // a null block changes nothing
    record->Store(nullptr);
    EXPECT_EQ(copy->IsEqual(*record), 1);
  }
}

TEST(ProcessRecord, SetTextKeepsTheTerminatingZeroInsideTheBlock) {
  CUnknownRecord record;
  record.SetText("abc");
  EXPECT_STREQ(reinterpret_cast<const char*>(record.Block()), "abc");

  // A text longer than the block keeps kBlockSize - 1 characters and puts the zero in the last
  // byte.
  const std::string longText(5000, 'q');
  record.SetText(longText);
  const auto* block = record.Block();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), CProcessRecord::kBlockSize - 1),
            std::string(CProcessRecord::kBlockSize - 1, 'q'));
  EXPECT_EQ(block[CProcessRecord::kBlockSize - 1], 0);
}

namespace {
// The different name id shows which factory registration is in force.
class CSpecialStereoRecord : public CStereoRecord {
 public:
  unsigned GetNameId() const override { return 1; }
};
}  // namespace

TEST(ProcessRecord, RegistrationReplacesTheClassOfOneCode) {
  // Registration refuses codes outside the table, here 0 and 22, and also a null factory,
  // answering false in each case.
  EXPECT_FALSE(RegisterProcessRecord(0, [] { return std::unique_ptr<CProcessRecord>(); }));
  EXPECT_FALSE(RegisterProcessRecord(22, [] { return std::unique_ptr<CProcessRecord>(); }));
  EXPECT_FALSE(RegisterProcessRecord(18, nullptr));

  ASSERT_TRUE(
      RegisterProcessRecord(18, [] { return std::unique_ptr<CProcessRecord>(new CSpecialStereoRecord); }));
  EXPECT_EQ(CreateProcessRecord(18)->GetNameId(), 1u);
  // Replacing code 18 leaves other codes alone; code 19 still names Mono.
  EXPECT_EQ(CreateProcessRecord(19)->GetNameId(), 5353u);
  // Re-registering the stock class restores code 18, so later tests in the same process see the
  // default factory.
  ASSERT_TRUE(RegisterProcessRecord(18, [] { return std::unique_ptr<CProcessRecord>(new CStereoRecord); }));
  EXPECT_EQ(CreateProcessRecord(18)->GetNameId(), 5350u);
}
