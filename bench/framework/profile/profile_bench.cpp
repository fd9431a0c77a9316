// Wallet operations through the model, which fetches the live record from the registry on every call.
// Target: a wallet update or balance read well under a microsecond, so shop and quest code may call it
// freely; the folder is made next to the program.
#include <fw/data/data_container.h>
#include <fw/profile/currencies.h>
#include <fw/profile/user_profile_model.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Profile {
    Profile()
        : folder(std::filesystem::current_path() / ("fw-profile-bench-" + std::to_string(::getpid()))),
          data(folder),
          model(data) {
        data.RegisterSaveable<fw::profile::UserInventory>().RegisterSaveable<fw::profile::UserData>();
        for (int i = 0; i < 50; ++i) {
            model.AddItem("shop_item_" + std::to_string(i), 1);
        }
        model.AddItem(fw::profile::Currencies::COINS, 1000);
    }
    ~Profile() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    fw::data::DataContainer data;
    fw::profile::BaseUserProfileModel model;
};

void BM_TryUpdateWallet(benchmark::State& state) {
    Profile profile;
    int listeners = 0;
    const engine::ScopedConnection listener = profile.model.OnWalletUpdated().Connect([&] { ++listeners; });
    double amount = 5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(profile.model.TryUpdateWallet(fw::profile::Currencies::COINS, amount));
        amount = -amount;
    }
    benchmark::DoNotOptimize(listeners);
}
BENCHMARK(BM_TryUpdateWallet);

void BM_RefusedSpend(benchmark::State& state) {
    Profile profile;
    for (auto _ : state) {
        benchmark::DoNotOptimize(profile.model.TryUpdateWallet(fw::profile::Currencies::KEYS, -1));
    }
}
BENCHMARK(BM_RefusedSpend);

void BM_GetCurrencyCount(benchmark::State& state) {
    Profile profile;
    for (auto _ : state) {
        benchmark::DoNotOptimize(profile.model.GetCurrencyCount(fw::profile::Currencies::COINS));
    }
}
BENCHMARK(BM_GetCurrencyCount);

}  // namespace

BENCHMARK_MAIN();
