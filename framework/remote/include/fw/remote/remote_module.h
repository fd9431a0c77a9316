#pragma once
// The "remote" module: RemoteConfigService over the records "Common/GameAdsRemoteSO" and "Common/RateUsSO"
// (the same instances the configuration service hands every consumer), started with the project: stored
// values first, then the fetch. Reads "framework/RemoteConfigSettings" for the endpoint and the retries.

#include <fw/remote/remote_config.h>

#include <engine/di/installer.h>
#include <engine/di/module.h>

namespace fw::remote {

class RemoteConfigInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// `withPrivacy`: the program lists the "privacy" module, whose web client the fetch then shares.
engine::di::Module MakeModule(bool withPrivacy = true);

}  // namespace fw::remote
