#pragma once
// The synchronisation set's items: the eight things a sound window can pass on to the others
// (CMainMDIFrame::Synchronize), and the None and Full choices. The set is a 16-bit value in
// the frame's settings (SetupSettings::syncSet, kept in the setup file and every group).
// None set: nothing is synchronised. Otherwise an item is synchronised when Full or its own
// bit is set; the item bits are kept while None or Full is chosen. Constant data.

#include <cstdint>

struct SyncItem {
  const char* name;    // the Synchronization dialog's text
  std::uint16_t bit;   // in the set
  unsigned command;    // the toggle command (0: none)
  unsigned control;    // the dialog's control
};

inline constexpr int kSyncItemCount = 10;
inline constexpr int kSyncItemNone = 8;
inline constexpr int kSyncItemFull = 9;
inline constexpr std::uint16_t kSyncNoneBit = 0x4000;
inline constexpr std::uint16_t kSyncFullBit = 0x8000;

// Items 0 to 7 by their change codes (cursor, resolution, multiplier, offset, block, marker,
// stereo, info), then None and Full.
extern const SyncItem g_syncTable[kSyncItemCount];
