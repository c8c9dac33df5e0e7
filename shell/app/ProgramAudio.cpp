#include "shell/app/ProgramAudio.h"

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <utility>

#include "ui/QtEventPoster.h"

namespace {

// Owns the poster and the system; a child of the application object, so both go (and the
// system is uninstalled) when the application ends.
class CProgramAudio : public QObject {
 public:
  explicit CProgramAudio(QObject* parent)
      : QObject(parent), system_(plat::CreateAudioSystem(plat::AudioBackendFromEnvironment(), poster_)) {
    plat::InstallAudioSystem(system_.get());
  }
  ~CProgramAudio() override {
    if (&plat::AudioSystem() == system_.get()) plat::InstallAudioSystem(nullptr);
  }

 private:
  CQtEventPoster poster_;
  std::unique_ptr<plat::IAudioSystem> system_;
};

}  // namespace

plat::IAudioSystem& ProgramAudioSystem() {
  if (!plat::AudioSystemInstalled() && QCoreApplication::instance())
    new CProgramAudio(QCoreApplication::instance());
  return plat::AudioSystem();
}
