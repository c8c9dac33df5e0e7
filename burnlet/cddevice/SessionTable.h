#pragma once
// The session table and the vendor session commands shared by the MP6200S (cue-sheet family)
// and the session recorder families: READ_SESSION (0xEE) reports the lead-in and lead-out
// lengths the drive wants, WRITE SESSION (0xED) sends the table, and page 0x22 carries the
// disc's catalogue number. The lead-in and lead-out are then written by the host as generated
// blank sectors.
//
// Table: one block per track, in track order: bytes 0-1 block length (12 + 4 per address),
// byte 2 control nibble (bit 7: the track has an ISRC), 3-7 ISRC characters 1-5 less 0x30,
// 8-10 characters 6-11 as nibble pairs, 11 character 12 in the high nibble, then the block's
// LBAs (32-bit big-endian).

#include <cstdint>

#include "burnlet/cddevice/CdRecorder.h"

inline constexpr int kSessionTableBytes = 6400;

// What BeginDisc keeps for EndDisc (per recorder object).
struct SESSIONSTATE {
  std::uint8_t firstWriteType = 0;
  std::uint8_t lastWriteType = 0;
  std::uint16_t leadInLength = 0;   // [sectors]
  std::uint16_t leadOutLength = 0;  // [sectors]
};

// Builds the table from the layout's index points, from the second point on: each point's
// address joins the current block; a point of a new track closes the block with its address
// and, unless it is the lead-out, opens the next block (holding that address first when the
// point is not an index 0). Answers 1 with the length, or -101 when the table would pass
// capacity bytes or the points name more tracks than the layout holds.
int BuildSessionTable(const WRITELAYOUT& layout, std::uint8_t* table, int capacity, int* length);

// Session code of WRITE SESSION byte 6 bits 0-2 (0, 2, 3, 4 for write types 0-3), -1 else.
int SessionCodeOf(std::uint8_t writeType);

// READ_SESSION into state; a failure throws -104 "READ_SESSION".
void ReadSessionLengths(CScsiDevice& device, SESSIONSTATE& state);
// Page 0x22 with the catalogue number of the layout (valid flag and 13 packed digits).
int SendMcnPage(CScsiDevice& device, const DISCLAYOUT& disc);
// Builds the table and sends it with WRITE SESSION: byte 6 = the first track's session code,
// 0x08 for a further session when the recorder may, and lastCode << 4. A failure of the
// command throws -104 "WRITE SESSION"; a table that cannot be built answers -101 unsent.
int SendSessionTable(CCdRecorder& recorder, const WRITELAYOUT& layout, std::uint8_t firstWriteType,
                     std::uint8_t lastCode, bool multisession);
