#pragma once
// CKHSWDrive (class 5): a raw-session recorder that describes the disc with its own disc
// table of 32 bytes per track, sent with FORMAT DISC (0xEF), and starts recording with WRITE
// DISC (0xF0). Everything else is CRawSessionRecorder's.

#include "burnlet/cddevice/WriteSessionRecorder.h"

inline constexpr int kDiscTableEntries = 101;  // header, 99 tracks, lead-out

// Builds the disc table (header, one entry per track, lead-out) into table (101 x 32 bytes)
// and answers its length, or -101 for a write type outside 0..3 or more than 99 tracks.
int BuildDiscTable(const WRITELAYOUT& layout, bool multisession, std::uint8_t* table);

class CKHSWDrive : public CRawSessionRecorder {
 public:
  explicit CKHSWDrive(const DEVICEDESC& d) : CRawSessionRecorder(d, 2340, 3, 1, 1, 0, 3, 27) {}
  int BeginDisc(WRITEJOB* job) override;
  int EndDisc(bool reportProgress) override;
};
