#pragma once
// CClickParams: the parameters of one DeClick or ReTouch run. The program keeps one
// instance for its whole run (filled when the first wave window opens, edited by the
// DeClick dialog, stored in the setup record) and hands it by pointer to the dialog and
// the click engines; the Filter Builder builds its own for each DeClick item. The stored
// form is 54 little-endian bytes at the start of the setup record's 256-byte click block,
// so Encode and Decode fix the layout of the setup file.
//
// CClickRunStats: what a click run reports back to its caller (the DeClick history record
// takes its intervention count and time ratio from it).

#include <array>
#include <cstddef>
#include <cstdint>

struct CClickParams {
  static constexpr std::size_t kSize = 54;  // [bytes] stored

  std::int16_t m_wInit = 1;         // set once the record holds values; the engine ignores it
  std::int16_t m_bSpeechMode = 0;   // 0 music, 1 speech and music (periodicity pre-detector on)
  std::int16_t m_bRange = 0;        // the run covers m_nFirst..m_nLast only
  std::int16_t m_bDetect = 1;       // 1 DeClick (detect), 0 ReTouch (repair what a detection file marks)
  std::int16_t m_wExtra = 0;        // kept, not used
  std::int16_t m_bUnfiltered = 0;   // also write the result before postfiltering (second output)
  std::int16_t m_bNoDetection = 0;  // outlier detection off
  std::int16_t m_nLargeBlocks = 2;  // -1 none, 0 fill from before, 1 from after, 2 both (split by the caller)
  float m_fSmoothing = 0.05f;       // observation noise of the Kalman filter, 0 to 5
  float m_fThreshold = 3.5f;        // outlier threshold, 3 to 10
  float m_fPostfilter = 0.2f;       // postfiltering factor, 0 to 2
  float m_fPostStepDown = -0.005f;  // postfilter strength step when it changes too much
  float m_fPostStepUp = 0.0005f;    // postfilter strength step otherwise
  float m_fPreEmphasis = 0.0f;      // first-order pre-emphasis coefficient
  std::int32_t m_nFirst = 0;        // first sample of the range [samples]; negative: a preview run
  std::int32_t m_nLast = 0;         // last sample of the range [samples], sign as m_nFirst
  std::int16_t m_bSmoothingOff = 0;
  std::int16_t m_bPostfilterOff = 0;
  std::int16_t m_nMaxAlarm = 50;  // maximum length of detection alarms [samples], 1 to 100

  void Encode(std::uint8_t out[kSize]) const;
  static CClickParams Decode(const std::uint8_t in[kSize]);

  // The record in the setup record's click block: the first kSize bytes are replaced and the
  // rest of the block is left as it is.
  template <std::size_t N>
  void EncodeInto(std::array<std::uint8_t, N>& block) const {
    static_assert(N >= kSize);
    Encode(block.data());
  }
  template <std::size_t N>
  static CClickParams DecodeFrom(const std::array<std::uint8_t, N>& block) {
    static_assert(N >= kSize);
    return Decode(block.data());
  }

  bool operator==(const CClickParams&) const = default;
};

struct CClickRunStats {
  float m_fTimeRatio = 0.0f;          // processing time / play time
  std::int32_t m_nInterventions = 0;  // alarms repaired
  std::int32_t m_bInterrupted = 0;    // the run stopped before the end of its range
};
