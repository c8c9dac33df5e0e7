#pragma once
// The program's sound devices: the audio system of the back end the environment chooses
// (SONREST_AUDIO=fake: the fake device, otherwise ALSA), whose notifications are queued into
// the Qt event loop, installed as plat::AudioSystem() from first use to the end of the
// application object. A system installed before (a test's fake) is used as it is.
// User-interface thread only.

#include "platform/AudioSystem.h"

// The installed audio system; installs the program's own first when none is.
plat::IAudioSystem& ProgramAudioSystem();
