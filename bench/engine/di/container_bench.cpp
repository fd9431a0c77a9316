/*
 * Times a dependency container: resolving a single-instance service where it is bound, resolving
 * it through a child, and building a whole set. Integer sequences stamp out the services, so each
 * index is a distinct type with its own binding. Bindings come first, then Build, and only then
 * Resolve.
 */
#include <engine/di/container.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

using engine::di::Container;
using engine::di::Ctor;

template <int N>
struct Service {
    int value = N;
};

// Every tenth service depends on the previous one, as real services have collaborators.
template <int N>
struct Dependent {
    using Inject = Ctor<Service<N - 1>&>;
    explicit Dependent(Service<N - 1>& s) : value(s.value) {}
    int value;
};

template <int... Ns>
void BindServices(Container& c, std::integer_sequence<int, Ns...>) {
    (c.Bind<Service<Ns>>().AsSingle(), ...);
}

// Indices 0 to 9 give Dependent<1>, <5> up to <37>, which need Service<0>, <4> up to <36>. The
// services bound beforehand must cover these, as the 40 in the build benchmark do.
template <int... Ns>
void BindNonLazy(Container& c, std::integer_sequence<int, Ns...>) {
    (c.Bind<Dependent<Ns * 4 + 1>>().AsSingle().NonLazy(), ...);
}

void BM_ResolveSingle(benchmark::State& state) {
    Container c;
    BindServices(c, std::make_integer_sequence<int, 50>{});
    c.Build();
    // Resolved once up front, so first-use work stays out of the timing.
    c.Resolve<Service<25>>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&c.Resolve<Service<25>>());
    }
}
BENCHMARK(BM_ResolveSingle);

void BM_ResolveSingleFromParent(benchmark::State& state) {
    Container c;
    BindServices(c, std::make_integer_sequence<int, 50>{});
    c.Build();
    auto child = c.CreateChild("Game");
    // The child binds only this type, so Service<25> has to come from the parent.
    child->Bind<Dependent<1>>().AsSingle();
    child->Build();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&child->Resolve<Service<25>>());
    }
}
BENCHMARK(BM_ResolveSingleFromParent);

// 40 plain bindings plus 10 non-lazy ones with a dependency each; build, then tear down.
void BM_BuildFiftyBindingsTenNonLazy(benchmark::State& state) {
    for (auto _ : state) {
        Container c;
        BindServices(c, std::make_integer_sequence<int, 40>{});
        BindNonLazy(c, std::make_integer_sequence<int, 10>{});
        c.Build();
        benchmark::DoNotOptimize(&c);
    }
}
BENCHMARK(BM_BuildFiftyBindingsTenNonLazy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
