#pragma once
// CWaveFile: a soundfile of PCM frames (8 or 16 bits, mono or stereo, any rate) in a
// RIFF/WAVE file, or headerless raw data whose format the caller supplies. Positions and
// counts are frames. 8-bit data are handed to callers as 16-bit signed samples unless
// expansion is switched off. Every user learns a file's format by copying its header.

#include <cstdint>
#include <memory>
#include <string>

#include "storage/BufferedFile.h"

class CWaveSummary;

// The canonical 44-byte header: both the first 44 bytes of a canonical soundfile and the
// record callers pass around by value. Encoded and decoded field by field, little-endian.
struct WAVEFILEHEADER {
  static constexpr std::size_t kSize = 44;

  char riffTag[4] = {'R', 'I', 'F', 'F'};
  std::uint32_t riffSize = 36;        // file length - 8 [bytes]
  char waveTag[4] = {'W', 'A', 'V', 'E'};
  char fmtTag[4] = {'f', 'm', 't', ' '};
  std::uint32_t fmtSize = 16;         // [bytes]
  std::uint16_t formatTag = 1;        // 1 = PCM
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 22050;   // [frames/s]
  std::uint32_t bytesPerSecond = 44100;
  std::uint16_t blockAlign = 2;       // [bytes/frame] in the file
  std::uint16_t bitsPerSample = 16;
  char dataTag[4] = {'d', 'a', 't', 'a'};
  std::uint32_t dataSize = 0;         // [bytes]

  void Encode(std::uint8_t out[kSize]) const;
  static WAVEFILEHEADER Decode(const std::uint8_t in[kSize]);
  // The 16 format bytes of a "fmt " chunk body (format tag .. bits per sample).
  void EncodeFormat(std::uint8_t out[16]) const;
  void DecodeFormat(const std::uint8_t in[16]);
  // Channels 1 or 2, 8 or 16 bits, block align = channels x bits / 8.
  bool HasUsableFormat() const;
  // Why the frame layout or the rate cannot be used (channels, bits, block align, a rate
  // of 0 or one whose byte rate passes a signed 32-bit count); empty when they can.
  // The format tag is not looked at.
  std::string FormatProblem() const;
};

class CWaveFile : public CBufferedFile {
 public:
  CWaveFile();
  ~CWaveFile() override;

  int Open(const std::string& path, unsigned style) override;
  int OpenTemp() override;
  int Recreate() override;
  std::int32_t Read(void* buffer, std::int32_t frames) override { return ReadFrames(buffer, frames); }
  std::int32_t Write(const void* buffer, std::int32_t frames) override { return WriteFrames(buffer, frames); }
  std::int64_t Seek(std::int64_t frame, int origin) override { return SeekFrame(frame, origin); }
  std::int64_t GetLength() override { return GetLengthFrames(); }
  char GetKind() const override;
  int GetUnitSize() const override { return GetFrameSize(); }
  std::int64_t WriteZeros(std::int64_t frames) override { return WriteSilence(frames); }

  // rawFormat: headerless data of that format (frame 0 at byte 0), or null for a RIFF file.
  int OpenWithFormat(const std::string& path, unsigned style, const WAVEFILEHEADER* rawFormat);
  int ReadHeader();
  int GetHeader(WAVEFILEHEADER* out) const;  // header valid; copies only when valid
  void SetHeader(const WAVEFILEHEADER& header);
  void SetDefaultHeader();
  std::int32_t WriteHeader();  // bytes written (44), -1 on failure, 1 for raw files
  int SetExpand8Bit(int on);   // answers the previous setting
  std::int64_t GetLengthFrames();
  std::int32_t ReadFrames(void* buffer, std::int32_t frames);
  std::int32_t WriteFrames(const void* buffer, std::int32_t frames);
  std::int64_t SeekFrame(std::int64_t frame, int origin);
  int GetFrameSize() const;
  std::int64_t GetDurationSeconds() const;
  std::int64_t WriteSilence(std::int64_t frames);
  // Cuts the data after frames frames (the file ends there; never lengthens it) and writes
  // the header's sizes anew. 1 done (or nothing to cut); 0 failed (reported as a failed
  // write); -1, changing nothing, for a file whose data other chunks follow, which a cut
  // would lose.
  int TruncateFrames(std::int64_t frames);
  // Per column and channel the minimum and maximum sample of framesPerColumn frames from
  // start (only the first 40 of each column when sparse). Values are int16, or uint8 for
  // 8-bit data with expansion off; channels left then right. Answers the columns done,
  // or -1. Dense columns of at least 256 frames come from the attached summary when it
  // fits the file, with the same values.
  std::int32_t ReadEnvelope(std::int64_t start, std::int32_t columns, std::int32_t framesPerColumn,
                            void* minOut, void* maxOut, int sparse);

  // Attaches a summary of this file's samples (null detaches it). Writes through this
  // object mark the frames they change, which the summary re-reads on its next use.
  void SetSummary(std::shared_ptr<CWaveSummary> summary) { summary_ = std::move(summary); }
  CWaveSummary* GetSummary() const { return summary_.get(); }

  // Why the last open refused the file (the header's reason), empty after a success.
  const std::string& GetRefusal() const { return refusal_; }

  bool IsRaw() const { return raw_; }
  std::int64_t GetDataOffset() const { return dataOffset_; }

  // How far the frames written through this object reach, for a caller that must know which
  // frames a run of writes may have changed (an edit in place that stopped part way): one past
  // the last frame a write since ForgetWriteReach changed, a frame written in part included;
  // -1 when none was. Header writes do not count.
  std::int64_t GetWriteReach() const { return writeReach_; }
  void ForgetWriteReach() { writeReach_ = -1; }

 private:
  // A header set by a caller is used only when its format is one the frame operations
  // can size: any other (a block align of 0, or one smaller than its channels need) would
  // divide by 0 or run past the caller's buffers.
  bool Usable() const { return headerValid_ && header_.HasUsableFormat(); }
  bool Expanding() const;
  std::int64_t DataEnd();  // byte offset just past the sample data
  bool WriteHeaderFields();
  // Reads the "fmt " chunk body at the current position into h; false with refusal_ set
  // when its tag or layout is not PCM the frame operations can handle.
  bool ReadFormatChunk(std::uint32_t size, WAVEFILEHEADER& h);
  // A data chunk declaring 0 bytes: true when the chunk after it is a known metadata chunk
  // whose declared size fits in the file.
  bool MetadataFollows(std::int64_t from, std::int64_t length);
  // A data chunk declaring 0 bytes whose samples start at from: where the known metadata
  // chunks that end the file begin (the last one reaching exactly the end of the file, each
  // earlier one the start of the next), or -1. Only the last kMetadataTailBytes of the file
  // are searched.
  std::int64_t MetadataEndsFile(std::int64_t from, std::int64_t length);
  static constexpr std::int64_t kMetadataTailBytes = 1 << 20;
  int Refuse(unsigned reasonId);
  // frames raw samples from start (int16, or the unsigned byte for 8-bit data).
  std::int32_t ReadRaw(std::int64_t start, std::int32_t frames, std::int16_t* out);
  std::int32_t EnvelopeFromSummary(std::int64_t start, std::int32_t columns, std::int32_t framesPerColumn,
                                   void* minOut, void* maxOut);

  WAVEFILEHEADER header_;
  bool headerValid_ = false;
  bool expand8Bit_ = true;
  bool raw_ = false;
  std::int64_t dataOffset_ = 44;     // first frame [bytes]
  std::int64_t fmtBodyOffset_ = 20;  // format fields on disk [bytes]
  // Set when other chunks follow the sample data: the data then end at dataEnd_ instead
  // of at the end of the file.
  bool trailingChunks_ = false;
  std::int64_t dataEnd_ = 0;
  // An extensible PCM file shows callers tag 1 (PCM); its own tag is written back while
  // channels and bits stay as read.
  bool extensible_ = false;
  std::int64_t writeReach_ = -1;  // [frames], see GetWriteReach
  std::uint16_t extensibleChannels_ = 0;
  std::uint16_t extensibleBits_ = 0;
  std::string refusal_;
  std::shared_ptr<CWaveSummary> summary_;
};
