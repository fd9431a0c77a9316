#pragma once
// AudioOutput: an SDL audio device that plays an engine::AudioMixer. Mono float samples at the mixer's
// rate, pulled on SDL's audio thread. The game never needs it: without a device the mixer stays silent
// and keeps its record of what was played.
//
// Ownership: borrows the mixer, which must outlive it; closing the device stops the pulls.

#include <engine/core/audio.h>

#include <memory>
#include <string>

namespace platform::desktop {

class AudioOutput {
  public:
    // Null with `error` naming why when no device can be opened.
    static std::unique_ptr<AudioOutput> Open(engine::AudioMixer& mixer, std::string& error);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    const std::string& DriverName() const { return driver_; }

  private:
    AudioOutput() = default;
    static void Pull(void* self, unsigned char* stream, int bytes);

    engine::AudioMixer* mixer_ = nullptr;
    unsigned int device_ = 0;
    bool subsystem_ = false;
    std::string driver_;
};

}  // namespace platform::desktop
