#pragma once
// CWaveSummary: an exact min/max summary of a soundfile's samples, per channel, one pair per
// 256 frames and one per 16,384 frames, so that a coarse envelope needs only the frames at
// the ragged edges of its columns. Values are raw samples: int16 for 16-bit data, the
// unsigned byte for 8-bit data. Kept in memory only. Build runs on a file handle of its own
// (a background thread may call it); every other member belongs to the thread that owns the
// file the summary is attached to (CWaveFile::SetSummary).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWaveSummary {
 public:
  static constexpr std::int64_t kBlock = 256;   // [frames] per fine pair
  static constexpr std::int64_t kGroup = 16384;  // [frames] per coarse pair
  static constexpr std::int64_t kBlocksPerGroup = kGroup / kBlock;

  // What the file looked like on disk when the summary was made (its owner fills it in):
  // its size and modification time.
  struct Stamp {
    std::int64_t size = -1;  // [bytes], -1 when unknown
    std::int64_t modifiedMs = 0;
    bool operator==(const Stamp&) const = default;
  };

  // Reads reads frames from start into out (raw values, channels interleaved); answers
  // the frames read, fewer at the end of the data, or -1.
  using Reader = std::function<std::int32_t(std::int64_t start, std::int32_t frames, std::int16_t* out)>;

  // Reads length frames of the given layout from byte dataOffset of the file at path, on a
  // handle of its own and without messages. False when the file cannot be read or cancel
  // was set; the summary is then empty.
  bool Build(const std::string& path, std::int64_t dataOffset, int channels, int bits, std::int64_t length,
             const std::atomic<bool>* cancel);
  // The same from a reader, for a file of the given layout and length.
  bool BuildFrom(int channels, int bits, std::int64_t length, const Reader& read,
                 const std::atomic<bool>* cancel);

  bool Fits(int channels, int bits, std::int64_t length) const;
  const Stamp& GetStamp() const { return stamp_; }
  void SetStamp(const Stamp& stamp) { stamp_ = stamp; }
  std::int64_t GetLength() const { return length_; }

  // Frames [from, to) were written and the data are now newLength frames long: their
  // blocks (and every block a change of length moves) are re-read on the next use.
  void MarkWritten(std::int64_t from, std::int64_t to, std::int64_t newLength);
  // Whether frames were marked written since the last call.
  bool TakeWritten() {
    const bool was = written_;
    written_ = false;
    return was;
  }
  // Re-reads the blocks marked written; false (and the summary unusable) when a read fails.
  bool Repair(const Reader& read);

  // The exact minimum and maximum per channel of frames [a, b) (a < b <= length), reading
  // the frames outside whole blocks through read. False when a read fails.
  bool Range(std::int64_t a, std::int64_t b, const Reader& read, std::int16_t* lo, std::int16_t* hi);

 private:
  void Clear();
  void Size(std::int64_t length);
  void SummariseBlocks(const std::int16_t* samples, std::int64_t firstBlock, std::int64_t frames);
  void SummariseGroup(std::int64_t group);
  bool ReadSpan(std::int64_t a, std::int64_t b, const Reader& read, std::int16_t* lo, std::int16_t* hi);

  int channels_ = 0;
  int bits_ = 0;
  std::int64_t length_ = 0;  // [frames]
  Stamp stamp_;
  // Per block (or group) and channel: [index * channels_ + channel].
  std::vector<std::int16_t> fineMin_, fineMax_, coarseMin_, coarseMax_;
  std::int64_t dirtyFrom_ = -1;  // first frame written since the last repair, -1 when none
  std::int64_t dirtyTo_ = -1;
  bool written_ = false;
  std::vector<std::int16_t> work_;  // kGroup frames, for edges and repairs
};
