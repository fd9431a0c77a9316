// Generating a 1024x1024 texture in each colour mode and gradient direction, beside the floor of
// writing the same pixels with one colour (the solid mode's whole work, done as plainly as it can be).
#include <fw/shading/shader_settings.h>

#include <engine/render/texture.h>

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The two benchmark arguments are cast straight to the enums, so the numbers registered below
// depend on the enumerators' values: reordering either enum changes what is measured without a
// build error.
void BM_GenerateTexture(benchmark::State& state) {
    fw::shading::TextureGenerator generator;
    generator.textureSize = 1024;
    generator.colorMode = static_cast<fw::shading::ColorMode>(state.range(0));
    generator.gradientDirection = static_cast<fw::shading::GradientDirection>(state.range(1));
    generator.litColor = engine::Color(0.9f, 0.6f, 0.2f, 1);
    for (auto _ : state) {
        auto texture = generator.Generate();
        benchmark::DoNotOptimize(texture.get());
    }
    // An iteration-invariant rate is multiplied by the iteration count and divided by the time:
    // 1,048,576 pixels in a 2 ms iteration report about 524 million a second. The constant must
    // follow textureSize.
    state.counters["pixels/s"] =
        benchmark::Counter(1024.0 * 1024, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GenerateTexture)
    ->ArgNames({"mode", "direction"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

void BM_GenerateTextureFloor(benchmark::State& state) {
    const engine::Color32 c = engine::Color32::FromColor(engine::Color(0.9f, 0.6f, 0.2f, 1));
    for (auto _ : state) {
        // Built inside the loop, so allocating, filling and freeing the pixels are all timed; the
        // colour is converted once, outside it.
        std::vector<engine::Color32> pixels(1024u * 1024u, c);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels/s"] =
        benchmark::Counter(1024.0 * 1024, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GenerateTextureFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The names are matched as text, so they must repeat the registered ones, ArgNames labels
    // included.
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_GenerateTexture/mode:0/direction:0", "BM_GenerateTextureFloor"},
         {"BM_GenerateTexture/mode:1/direction:0", "BM_GenerateTextureFloor"},
         {"BM_GenerateTexture/mode:1/direction:2", "BM_GenerateTextureFloor"}});
}
