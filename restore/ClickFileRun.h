#pragma once
// DeClick from one soundfile into another, for the Filter Builder's DeClick items: the
// parameter record such an item makes from its own values, and the run of the mono or the
// stereo DeClick engine (by the source's channels) with a progress callback and no dialog.
// The caller keeps its own file objects of the source and the destination in
// close-between-accesses mode while the engine opens the files by name.

#include <string>

#include "restore/ClickParams.h"
#include "restore/RestoreEngine.h"

// A DeClick item's values; a negative smoothing, threshold or postfiltering switches that
// stage off.
struct DeClickItemValues {
  float smoothing = 0.05f;
  float threshold = 3.5f;
  float postfiltering = 0.2f;
  int mode = 0;       // 0 music, 1 speech and music
  int maxAlarm = 50;  // [samples]
};

// Detection on, whole file, no large blocks, the engine's postfilter steps; every other
// field of the record takes its value-initialised default (no range).
CClickParams MakeDeClickItemParams(const DeClickItemValues& values);

struct ClickFileRun {
  int result = kClickFailed;  // the engine's answer (kClick codes)
  CClickRunStats stats;
  bool stereo = false;  // the source has two channels
};

// Deletes an existing detection file of that name first; the run writes it afresh.
ClickFileRun RunDeClickFile(const CClickParams& params, const std::string& source,
                            const std::string& destination, const std::string& detection,
                            plat::ProgressCallback callback, ProgressWindowFactory progress = {});
