#pragma once
// Shared pieces of the soundtree tests: a folder with a registered root soundfile, small
// soundfiles for its nodes, and a double that records what the soundtree asks of the
// windows.

#include <string>
#include <vector>

#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "storage/SoundTreeWindows.h"
#include "tests/support/TestFiles.h"

namespace soundtree_test {

// Installs itself for its lifetime and records every call.
class RecordingWindows : public ISoundTreeWindows {
 public:
  RecordingWindows() { InstallSoundTreeWindows(this); }
  ~RecordingWindows() override { InstallSoundTreeWindows(nullptr); }
  RecordingWindows(const RecordingWindows&) = delete;
  RecordingWindows& operator=(const RecordingWindows&) = delete;

  void CloseWindowsShowing(const std::string& path) override { closed.push_back(path); }
  void MarkRegistered(const std::string& path) override { registered.push_back(path); }
  void RefreshOpenFiles() override { ++refreshes; }

  std::vector<std::string> closed;
  std::vector<std::string> registered;
  int refreshes = 0;
};

// A short 8 kHz mono soundfile.
inline void MakeWave(const std::string& path) {
  testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                            .Format(1, 16, 8000)
                                            .Data(testing_support::Samples16({1, 2, 3, 4}))
                                            .Build());
}

// A folder holding the root "SONG__00.WAV" of a soundtree with its root info file and its
// tree file, as registering a soundfile leaves them.
class TreeFolder {
 public:
  TreeFolder() {
    MakeWave(Node(0));
    CSoundInfo info;
    info.rootFlag = 1;
    info.UpdateFromWave(Node(0));
    info.Save(Inf(0));
    CSoundTree tree;
    tree.Open(Node(0));
  }
  std::string Node(int n) const { return dir.File("SONG__" + Digits(n) + ".WAV"); }
  std::string Inf(int n) const { return dir.File("SONG__" + Digits(n) + ".INF"); }
  std::string Det(int n) const { return dir.File("SONG__" + Digits(n) + ".DET"); }
  std::string Sfm() const { return dir.File("SONG__.SFM"); }
  static std::string Digits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  }

  testing_support::TempDir dir;
};

}  // namespace soundtree_test
