/*
 * With Qt D-Bus, DesktopInhibitor asks the session's screen-saver service for an inhibition and
 * keeps the returned cookie until Release hands it back. held_ makes repeated calls harmless, and
 * the destructor releases whatever is still held. Without Qt D-Bus, both calls do nothing.
 */
#include "ui/ScreenSaverInhibitor.h"

#ifdef SONREST_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#endif

namespace {

#ifdef SONREST_HAVE_QTDBUS
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr int kCallTimeout = 1000;  // [ms] a desktop that does not answer is left alone

// The desktop's inhibition service: Inhibit answers a cookie that UnInhibit gives back.
class DesktopInhibitor : public IScreenSaverInhibitor {
 public:
  ~DesktopInhibitor() override { Release(); }

  void Inhibit() override {
    if (held_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or without the service, nothing is held and the blocking call is never
    // made.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    // The service's two arguments: the application's name and the reason.
    call << QStringLiteral("Sonrest") << QStringLiteral("Processing");
    QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeout);
    if (reply.isValid()) {
      cookie_ = reply.value();
      held_ = true;
    }
  }

  void Release() override {
    if (!held_) return;
    // held_ is cleared first, so a failed UnInhibit is not tried again.
    held_ = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << cookie_;
    QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeout);
  }

 private:
  bool held_ = false;
  uint cookie_ = 0;
};
#else
class DesktopInhibitor : public IScreenSaverInhibitor {
 public:
  void Inhibit() override {}
  void Release() override {}
};
#endif

}  // namespace

std::unique_ptr<IScreenSaverInhibitor> CreateScreenSaverInhibitor() {
  return std::make_unique<DesktopInhibitor>();
}
