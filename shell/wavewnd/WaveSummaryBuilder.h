#pragma once
// CWaveSummaryBuilder: makes a CWaveSummary of a soundfile on a thread of its own, reading
// the file through a handle of its own, and hands the result to its owner on the thread
// that owns the builder (through the event loop). The summary carries the file's stamp
// (size and modification time) from before the read; a file that changed while it was read
// gives no summary. Destroying the builder cancels a build and waits for its thread.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "storage/WaveSummary.h"

class CWaveSummaryBuilder : public QObject {
 public:
  // done gets the summary, or null when none could be made, and the file's stamp from
  // before the read.
  using Done = std::function<void(std::shared_ptr<CWaveSummary>, CWaveSummary::Stamp)>;

  explicit CWaveSummaryBuilder(Done done);
  ~CWaveSummaryBuilder() override;
  CWaveSummaryBuilder(const CWaveSummaryBuilder&) = delete;
  CWaveSummaryBuilder& operator=(const CWaveSummaryBuilder&) = delete;

  // Starts a build unless one is running.
  void Start(const std::string& path, std::int64_t dataOffset, int channels, int bits, std::int64_t length);
  bool IsRunning() const { return running_; }

  // The file's size and modification time now; size -1 when it cannot be looked at.
  static CWaveSummary::Stamp StampOf(const std::string& path);

 private:
  void Join();

  Done done_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
};
