/*
 * Turns the click parameters into their 54-byte little-endian stored form and back, one field
 * after another: eight 16-bit values (16 bytes), six floats (24), two 32-bit values (8) and three
 * 16-bit values (6). Decode reads in exactly the order Encode writes, so moving or adding a field
 * in one and not the other shifts every later field.
 */
#include "restore/ClickParams.h"

#include "platform/ByteCodec.h"

void CClickParams::Encode(std::uint8_t out[kSize]) const {
  le::Writer w(out, kSize);
  w.I16(m_wInit).I16(m_bSpeechMode).I16(m_bRange).I16(m_bDetect).I16(m_wExtra).I16(m_bUnfiltered);
  w.I16(m_bNoDetection).I16(m_nLargeBlocks);
  w.F32(m_fSmoothing).F32(m_fThreshold).F32(m_fPostfilter).F32(m_fPostStepDown).F32(m_fPostStepUp);
  w.F32(m_fPreEmphasis);
  w.I32(m_nFirst).I32(m_nLast);
  w.I16(m_bSmoothingOff).I16(m_bPostfilterOff).I16(m_nMaxAlarm);
}

CClickParams CClickParams::Decode(const std::uint8_t in[kSize]) {
  le::Reader r(in, kSize);
  CClickParams p;
  p.m_wInit = r.I16();
  p.m_bSpeechMode = r.I16();
  p.m_bRange = r.I16();
  p.m_bDetect = r.I16();
  p.m_wExtra = r.I16();
  p.m_bUnfiltered = r.I16();
  p.m_bNoDetection = r.I16();
  p.m_nLargeBlocks = r.I16();
  p.m_fSmoothing = r.F32();
  p.m_fThreshold = r.F32();
  p.m_fPostfilter = r.F32();
  p.m_fPostStepDown = r.F32();
  p.m_fPostStepUp = r.F32();
  p.m_fPreEmphasis = r.F32();
  p.m_nFirst = r.I32();
  p.m_nLast = r.I32();
  p.m_bSmoothingOff = r.I16();
  p.m_bPostfilterOff = r.I16();
  p.m_nMaxAlarm = r.I16();
  return p;
}
