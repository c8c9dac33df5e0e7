/*
 * Reads and writes the parameter blocks of the Toolbox records through little-endian readers and
 * writers over block_, bounded by each class's GetSize, and renders them as text. Each Get reads
 * the fields in the order its Set writes them. Each Describe reads through Get, or for Stereo
 * through PhaseInversion, and formats with fixed English texts or, for the fades, string-table
 * formats.
 */
#include "storage/ToolRecords.h"

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"

namespace {

const char* PhaseText(std::int32_t phase) {
  // Any value other than 0 and 1, including a negative one, falls through to the last text.
  if (phase == 0) return "None";
  if (phase == 1) return "Left channel";
  return "Right channel";
}

const char* QualityText(std::int32_t order) {
  // Only order 8 is "Very good"; any other value, such as 4 or 16, reads as "Good".
  return order == 8 ? "Very good" : "Good";
}

}  // namespace

CFadeRecord::Params CFadeRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  // The zero at byte 8 is written by Set but never read back.
  p.timeMs = r.I32();
  p.shape = r.I16();
  p.level = r.I16();
  return p;
}

void CFadeRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  // The trailing zero fills bytes 8 to 11, so all 12 bytes of the block are written.
  w.I32(p.timeMs).I16(p.shape).I16(p.level).I32(0);
}

void CFadeRecord::Describe(std::string& out) const {
  const Params p = Get();
  // The format takes the shape text, then the time as long, then the level as int. Shape 0 picks
  // text 5240, any other value picks 5241.
  out = plat::FormatText(plat::LoadString(GetFormatId()).c_str(),
                         plat::LoadString(p.shape ? 5240 : 5241).c_str(), static_cast<long>(p.timeMs),
                         static_cast<int>(p.level));
}

unsigned CResampleRecord::GetNameId() const {
  // The whole block is decoded just to choose the name: mode 1 gets 5354, any other mode 5346.
  return Get().mode == 1 ? 5354 : 5346;
}

CResampleRecord::Params CResampleRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.destinationRate = r.I32();
  p.order = r.I32();
  p.sourceRate = r.I32();
  p.mode = r.I32();
  return p;
}

void CResampleRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  w.I32(p.destinationRate).I32(p.order).I32(p.sourceRate).I32(p.mode);
}

void CResampleRecord::Describe(std::string& out) const {
  const Params p = Get();
  // The source rate is printed first, although the destination rate is stored first.
  out = plat::FormatText("Source frequency: %d\r\nDestination frequency: %d\r\nQuality: %s", p.sourceRate,
                         p.destinationRate, QualityText(p.order));
}

std::int32_t CStereoRecord::PhaseInversion() const {
  // Only the first four bytes of block_, at offset 0, are used.
  return le::GetI32(block_);
}

void CStereoRecord::SetPhaseInversion(std::int32_t phase) {
  le::PutI32(block_, phase);
}

void CStereoRecord::Describe(std::string& out) const {
  out = plat::FormatText("Phase inversion: %s", PhaseText(PhaseInversion()));
}

CMonoRecord::Params CMonoRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.balance = r.I32();
  p.invertLeft = r.I32();
  p.invertRight = r.I32();
  return p;
}

void CMonoRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  w.I32(p.balance).I32(p.invertLeft).I32(p.invertRight);
}

void CMonoRecord::Describe(std::string& out) const {
  const Params p = Get();
  // Computed in 64 bits: a balance read from a file may be any int32.
  out = plat::FormatText("Balance: %lld%% left, %d%% right.", 100LL - p.balance, p.balance);
}

CCDFormatRecord::Params CCDFormatRecord::Get() const {
  le::Reader r(block_, GetSize());
  Params p;
  p.phaseInversion = r.I32();
  p.order = r.I32();
  return p;
}

void CCDFormatRecord::Set(const Params& p) {
  le::Writer w(block_, GetSize());
  w.I32(p.phaseInversion).I32(p.order);
}

void CCDFormatRecord::Describe(std::string& out) const {
  const Params p = Get();
  out = plat::FormatText("Phase inversion: %s\r\nQuality: %s", PhaseText(p.phaseInversion),
                         QualityText(p.order));
}
