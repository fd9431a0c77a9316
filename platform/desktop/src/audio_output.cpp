#include <platform/desktop/audio_output.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform::desktop {

std::unique_ptr<AudioOutput> AudioOutput::Open(engine::AudioMixer& mixer, std::string& error) {
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->mixer_ = &mixer;
    // ALSA without a sound card prints a page of errors while SDL probes it: ask for it only when the
    // machine has one (a driver the user names in SDL_AUDIODRIVER is left alone).
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    std::string drivers = asked != nullptr ? asked : "";
    if (drivers.empty()) {
        std::error_code ec;
        drivers =
            std::filesystem::exists("/dev/snd", ec) ? "pulseaudio,pipewire,alsa" : "pulseaudio,pipewire";
        SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = "no sound server or card answered (tried " + drivers + "; last: " + SDL_GetError() + ")";
        return nullptr;
    }
    out->subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = engine::AudioMixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;  // about 23 ms: short enough for a click to follow its press
    want.callback = &AudioOutput::Pull;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) {
        error = std::string("no audio device: ") + SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    out->driver_ = driver != nullptr ? driver : "?";
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioOutput::Pull(void* self, unsigned char* stream, int bytes) {
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    auto* out = static_cast<AudioOutput*>(self);
    out->mixer_->Mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
}

}  // namespace platform::desktop
