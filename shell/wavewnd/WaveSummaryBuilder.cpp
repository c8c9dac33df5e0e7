/*
 * Builds one summary at a time on a worker thread and hands the result back on the builder's own
 * thread, where running_ is cleared and done_ runs. Start records the file's stamp, builds, and
 * compares the stamp again, so a file that changed during the read gives null. Join collects a
 * finished worker before the next start and at destruction.
 */
#include "shell/wavewnd/WaveSummaryBuilder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QString>

CWaveSummaryBuilder::CWaveSummaryBuilder(Done done) : done_(std::move(done)) {}

CWaveSummaryBuilder::~CWaveSummaryBuilder() {
  // Build was given a pointer to this flag, so it is raised before the join waits on the thread.
  cancel_ = true;
  Join();
}

void CWaveSummaryBuilder::Join() {
  if (thread_.joinable()) thread_.join();
}

CWaveSummary::Stamp CWaveSummaryBuilder::StampOf(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  CWaveSummary::Stamp stamp;
  if (!info.exists()) return stamp;
  stamp.size = info.size();
  stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
  return stamp;
}

void CWaveSummaryBuilder::Start(const std::string& path, std::int64_t dataOffset, int channels, int bits,
                                std::int64_t length) {
  if (running_) return;
  Join();  // a finished thread not yet joined
  running_ = true;
  cancel_ = false;
  thread_ = std::thread([this, path, dataOffset, channels, bits, length] {
    auto summary = std::make_shared<CWaveSummary>();
    const CWaveSummary::Stamp before = StampOf(path);
    // A size below 0 means the file could not be looked at, so no build is tried.
    bool ok = before.size >= 0 && summary->Build(path, dataOffset, channels, bits, length, &cancel_);
    ok = ok && StampOf(path) == before;
    summary->SetStamp(before);
    if (!ok) summary.reset();
    // Queued to this object's thread; dropped by Qt when the builder is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, summary, before] {
          running_ = false;
          done_(summary, before);
        },
        Qt::QueuedConnection);
  });
}
