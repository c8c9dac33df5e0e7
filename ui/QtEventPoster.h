#pragma once
// CQtEventPoster: the event poster of the Qt programs: runs posted calls (the sound devices'
// notifications) in the Qt loop of the user-interface thread, in the order they were posted.
// Calls still queued when the poster goes are dropped with its context object. Post may be
// called from any thread.

#include <QObject>
#include <functional>
#include <utility>

#include "platform/EventPoster.h"

class CQtEventPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
  }

 private:
  QObject context_;
};
