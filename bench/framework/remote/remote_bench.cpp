// Remote configuration: one fetch of the fourteen remote keys from the loopback stand-in through the web
// client and the scheduler, activated (kept on disk) and overlaid on both records; beside it the overlay
// alone (parse and ApplyRemote, no network), so the ratio shows what the round trip costs.
#include <fw/remote/remote_config.h>

#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <servers/standin_services.h>

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

constexpr const char* kFourteenKeys = R"({
  "minimal_app_version": "1.2.0", "ad_inter_timeout": 45, "ad_reward_timeout": 20,
  "ad_interstitial_mintime": 10, "ad_inter_placements": "{\"value\":[\"victory_screen\"]}",
  "ad_interstitial_minlevel": 2, "ad_inter_enabled": true,
  "ad_rewarded_placements": "{\"value\":[\"restart_screen\"]}", "ad_rewarded_enabled": false,
  "ad_banner_placements": "{\"value\":[]}", "ad_banner_minlevel": 4, "ad_banner_enabled": false,
  "rateus_firstshow": 7, "rateus_frequency": 5})";

const std::vector<std::string> kRecords{fw::remote::kGameAdsRemoteAsset, fw::remote::kRateUsRemoteAsset};

void BM_FetchAndApplyFourteenKeys(benchmark::State& state) {
    engine::log::SetLevel(engine::LogLevel::Error);
    servers::StandinServices standins;
    standins.Start();
    standins.SetRemoteValues(kFourteenKeys);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("drill-remote-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    fw::remote::RemoteConfigSettings settings;
    settings.endpoint = standins.RemoteConfigUrl();
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::net::WebClient client(scheduler);
    for (auto _ : state) {
        state.PauseTiming();
        engine::json::ConfigAssets assets;
        assets.Get<fw::remote::GameAdsRemoteConfig>(fw::remote::kGameAdsRemoteAsset);
        assets.Get<fw::remote::RateUsRemoteConfig>(fw::remote::kRateUsRemoteAsset);
        std::filesystem::remove(dir / fw::remote::kActivatedFile);
        state.ResumeTiming();
        fw::remote::RemoteConfigService service(assets, client, scheduler, settings, dir, kRecords);
        service.Start();
        while (service.Fetching()) {
            scheduler.Pump();
            std::this_thread::yield();
        }
        if (!service.FromServer()) {
            state.SkipWithError("the fetch did not succeed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
    engine::log::SetLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_FetchAndApplyFourteenKeys)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The floor without the network: parse the same answer and overlay it on both records.
void BM_ApplyFourteenKeysAlone(benchmark::State& state) {
    for (auto _ : state) {
        engine::json::ConfigAssets assets;
        assets.Get<fw::remote::GameAdsRemoteConfig>(fw::remote::kGameAdsRemoteAsset);
        assets.Get<fw::remote::RateUsRemoteConfig>(fw::remote::kRateUsRemoteAsset);
        const engine::json::ParseResult parsed = engine::json::Parse(kFourteenKeys);
        for (const std::string& record : kRecords) {
            benchmark::DoNotOptimize(assets.ApplyRemote(record, parsed.value));
        }
    }
}
BENCHMARK(BM_ApplyFourteenKeysAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
