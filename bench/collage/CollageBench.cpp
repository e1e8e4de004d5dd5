// Compose and filter speed per canvas pixel (the "per_px" counter, e.g. 230ps),
// beside a plain fill and row-by-row memcpy of the same canvas and tiles, the
// physical limit of a copy-only compose; and beside the same work as plain C
// loops that the compiler vectorises for this processor (PlainLoops.cpp, -O3
// -march=native), with the ratios and their goals printed at the end. One thread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PlainLoops.h"

#include "collage/Compose.h"
#include "collage/FilterKernels.h"
#include "collage/Filters.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"

namespace vantor::collage {
namespace {

// Side in pixels of the tile for slot `i`. The conditions run from the largest tiles to the
// smallest and the first match wins, so in layout 1 slot 0 is 200, slots 1 to 4 are 98, slots 5 to
// 14 are 75 and the rest are 38. Layout 4, used by the Big benchmarks, takes the default of 75.
int sideFor(int layout, int i)
{
    switch (layout) {
    case 1: return i == 0 ? 200 : i <= 4 ? 98 : i <= 14 ? 75 : 38;
    case 2: return i <= 3 ? 200 : i <= 9 ? 130 : i <= 49 ? 75 : 38;
    case 3: return 38;
    default: return 75;
    }
}

// Photo-like tiles: a smooth gradient with some texture, so filters see real variety.
std::vector<Image> tiles(int layout)
{
    std::vector<Image> result;
    for (int i = 0; i < 100; ++i) {
        const int side = sideFor(layout, i);
        Image tile = Image::filled(side, side, false, 0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The offset per tile makes the tiles differ, and the mask wraps the ramp instead
                // of clamping it. With side 75, x = 74 gives 251; in tile 1 the added 13 makes
                // 264, which wraps to 8, so the ramp has a hard edge inside the tile.
                const auto r = static_cast<Pixel>((x * 255 / side + i * 13) & 0xFF);
                const auto g = static_cast<Pixel>((y * 255 / side + i * 29) & 0xFF);
                // The XOR of the coordinates jumps between neighbouring pixels, which is the
                // texture on top of the two smooth ramps.
                const auto b = static_cast<Pixel>(((x ^ y) * 3 + i * 7) & 0xFF);
                tile.setPixel(x, y, 0xFF000000u | r << 16 | g << 8 | b);
            }
        result.push_back(tile);
    }
    return result;
}

// Builds pictures in memory under the catalogue's names and sizes, so a compose handles the right
// number of art pixels without reading picture files. The fill is dark with a light column at
// every third x.
ArtCatalog art()
{
    ArtCatalog catalog;
    for (const ArtPicture& picture : artCatalogue()) {
        Image image = Image::filled(picture.width, picture.height, false, 0x202020);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; x += 3) image.setPixel(x, y, 0xFFE0D0C0u);
        catalog.emplace(std::string(picture.name), image);
    }
    return catalog;
}

// Adds the counters once the loop is over and the canvas size is known. The rate flag multiplies
// the pixels by the iterations and divides by the time; the invert flag turns pixels per second
// into seconds per pixel. A 411 x 2132 canvas has 876252 pixels, so 200 microseconds per iteration
// shows as about 228p.
void perPixel(benchmark::State& state, const Image& canvas)
{
    state.counters["per_px"] =
        benchmark::Counter(static_cast<double>(canvas.width()) * canvas.height(),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["px"] = static_cast<double>(canvas.width()) * canvas.height();
}

void composeBench(benchmark::State& state, int style, int layout, bool filtered)
{
    // The art, the compositor and the tiles are made before the loop, so their cost stays out of
    // the timing.
    Compositor compositor(art());
    const std::vector<Image> photos = tiles(layout);
    // Declared outside the loop because perPixel reads the size of the last canvas afterwards.
    Build build;
    for (auto _ : state) {
        build = filtered ? compositor.compose(photos, style, layout, 100)
                         : compositor.composeUnfiltered(photos, style, layout, 100);
        // Without these two calls the compiler could treat the pixels as unused and drop the
        // writes being timed.
        benchmark::DoNotOptimize(build.canvas.row(0));
        benchmark::ClobberMemory();
    }
    perPixel(state, build.canvas);
}

void BM_ComposeBig100Style10(benchmark::State& state)
{
    composeBench(state, 10, 4, true);
}
void BM_ComposeBig100Style10Unfiltered(benchmark::State& state)
{
    composeBench(state, 10, 4, false);
}

// The unfiltered compose of the largest canvas as plain loops: a new canvas, a fill, and the
// two pictures and the 100 tiles copied onto it with their alpha set, as the compositor does;
// the canvas before goes once the new one is made, as with each compose's result above.
void BM_PlainComposeBig100Style10(benchmark::State& state)
{
    const ArtCatalog catalog = art();
    const Image& header = catalog.at("keepcalm");
    const Image& footer = catalog.at("keepcalmfoot");
    const std::vector<Image> photos = tiles(4);
    const Image shape = Image::filled(411, 2132, false, 0);
    std::uint32_t* before = nullptr;
    for (auto _ : state) {
        std::uint32_t* canvas = bench::plain::filledCanvas(411, 2132, 0xFF000000u);
        auto blit = [&](const Image& from, int x, int y) {
            bench::plain::opaqueCopy(from.row(0), from.stride(), canvas + static_cast<std::ptrdiff_t>(y) * 411 + x, 411,
                                     from.width(), from.height());
        };
        blit(header, 0, 0);
        for (int i = 0; i < 100; ++i) {
            const Point o = slotOrigin(4, i);
            blit(photos[static_cast<std::size_t>(i)], o.x, 266 + o.y);
        }
        blit(footer, 0, 266 + 1644);
        benchmark::DoNotOptimize(canvas);
        benchmark::ClobberMemory();
        std::free(before);
        before = canvas;
    }
    std::free(before);
    perPixel(state, shape);
}
void BM_ComposeTall100Style9(benchmark::State& state)
{
    composeBench(state, 9, 1, true);
}
void BM_ComposeTall100Style9Unfiltered(benchmark::State& state)
{
    composeBench(state, 9, 1, false);
}

// The physical limit of the largest compose: a new canvas, a fill, and
// memcpy of every row of the two pictures and the 100 tiles.
void BM_FillAndMemcpyBig100Style10(benchmark::State& state)
{
    // `header` and `footer` refer into this catalogue, so it has to live as long as the loop.
    const ArtCatalog catalog = art();
    const Image& header = catalog.at("keepcalm");
    const Image& footer = catalog.at("keepcalmfoot");
    const std::vector<Image> photos = tiles(4);
    Image canvas;
    for (auto _ : state) {
        // The allocation and the fill happen inside the loop on purpose: a compose also has to
        // produce a new canvas.
        canvas = Image::filled(411, 2132, false, 0x000000);
        // Copies without clipping, so the source must lie wholly inside the canvas. `x` moves a
        // pixel pointer and counts pixels, while memcpy counts bytes, hence the factor 4.
        auto blit = [&](const Image& from, int x, int y) {
            for (int row = 0; row < from.height(); ++row)
                std::memcpy(canvas.row(y + row) + x, from.row(row), static_cast<std::size_t>(from.width()) * 4);
        };
        blit(header, 0, 0);
        for (int i = 0; i < 100; ++i) {
            // Slot origins are relative to the tile area, which starts below the 266 rows of the
            // header. The area is 1644 rows high, so the footer starts at row 1910 and has 222
            // rows left to the canvas height of 2132.
            const Point o = slotOrigin(4, i);
            blit(photos[static_cast<std::size_t>(i)], o.x, 266 + o.y);
        }
        blit(footer, 0, 266 + 1644);
        benchmark::DoNotOptimize(canvas.row(0));
        benchmark::ClobberMemory();
    }
    perPixel(state, canvas);
}

// One filter with its style's values on the largest canvas. Each iteration
// restores the canvas from a master copy first, outside the timing.
void filterBench(benchmark::State& state, std::string_view name)
{
    Compositor compositor(art());
    const Image master = compositor.composeUnfiltered(tiles(4), 10, 4, 100).canvas;
    FilterSet filters;
    // The values are set for the four filters whichever one is asked for; the lookup below then
    // picks the one that runs. `name` must be known to `filters`, because the result is used
    // without a check.
    filters.con.set("contrast", {1.5});
    filters.sep.set("intensity", {0.06});
    filters.outline.set("difference", {0.5, 0.06});
    filters.bal.set("shadows", {1, 0.34, 1});
    filters.bal.set("midtones", {0, 0, 0});
    filters.bal.set("highlights", {1, 1, -0.06});
    filters.bal.set("amount", {0.5});
    Filter* filter = filters.find(name);
    // The filter writes in place, so the canvas needs pixels separate from those of `master`.
    Image canvas = master.clone();
    for (auto _ : state) {
        state.PauseTiming();
        // Without the restore an iteration would filter the output of the one before, and the
        // pixel values would drift away from a real canvas. One memcpy covers the picture, row
        // padding included, which relies on contiguous rows and on the clone having the same
        // stride.
        std::memcpy(canvas.row(0), master.row(0), static_cast<std::size_t>(master.stride()) * master.height() * 4);
        state.ResumeTiming();
        filter->apply(canvas);
        benchmark::DoNotOptimize(canvas.row(0));
        benchmark::ClobberMemory();
    }
    perPixel(state, canvas);
}

// The scalar reference kernels of `con` and `sep` on the same canvas: what a
// build without SSE2 runs, and the measure of what the SIMD rows gain.
template <typename RowKernel>
void scalarBench(benchmark::State& state, RowKernel kernel)
{
    Compositor compositor(art());
    const Image master = compositor.composeUnfiltered(tiles(4), 10, 4, 100).canvas;
    Image canvas = master.clone();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(canvas.row(0), master.row(0), static_cast<std::size_t>(master.stride()) * master.height() * 4);
        state.ResumeTiming();
        // The kernel gets the width and not the stride, so padding at the end of a row is left
        // out.
        for (int y = 0; y < canvas.height(); ++y) kernel(canvas.row(y), canvas.width());
        benchmark::DoNotOptimize(canvas.row(0));
        benchmark::ClobberMemory();
    }
    perPixel(state, canvas);
}

void BM_FilterConScalar(benchmark::State& state)
{
    // Computed once outside the timing, from the same 1.5 that filterBench sets, so the result
    // compares directly with BM_FilterCon.
    const int k = ContrastFilter::factor(1.5);
    scalarBench(state, [k](Pixel* row, int width) { kernels::contrastRowScalar(row, width, k); });
}

void BM_FilterSepScalar(benchmark::State& state)
{
    // The same 0.06 as in filterBench, for a direct comparison with BM_FilterSep.
    const SepiaOffsets o = SepiaFilter::offsets(0.06);
    scalarBench(state, [o](Pixel* row, int width) { kernels::sepiaRowScalar(row, width, o); });
}

void BM_FilterCon(benchmark::State& state)
{
    filterBench(state, "con");
}

// Contrast, then sepia, over the largest canvas: the filters with their dispatched kernels, and
// the same two passes as plain loops.
void BM_FilterConSep(benchmark::State& state)
{
    Compositor compositor(art());
    const Image master = compositor.composeUnfiltered(tiles(4), 10, 4, 100).canvas;
    FilterSet filters;
    filters.con.set("contrast", {1.5});
    filters.sep.set("intensity", {0.06});
    Image canvas = master.clone();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(canvas.row(0), master.row(0), static_cast<std::size_t>(master.stride()) * master.height() * 4);
        state.ResumeTiming();
        filters.con.apply(canvas);
        filters.sep.apply(canvas);
        benchmark::DoNotOptimize(canvas.row(0));
        benchmark::ClobberMemory();
    }
    perPixel(state, canvas);
}

void BM_PlainConSep(benchmark::State& state)
{
    Compositor compositor(art());
    const Image master = compositor.composeUnfiltered(tiles(4), 10, 4, 100).canvas;
    const int k = ContrastFilter::factor(1.5);
    const SepiaOffsets o = SepiaFilter::offsets(0.06);
    Image canvas = master.clone();
    const auto count = static_cast<std::size_t>(master.stride()) * static_cast<std::size_t>(master.height());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(canvas.row(0), master.row(0), count * 4);
        state.ResumeTiming();
        bench::plain::contrast(canvas.row(0), count, k);
        bench::plain::sepia(canvas.row(0), count, o.red, o.green, o.blue);
        benchmark::DoNotOptimize(canvas.row(0));
        benchmark::ClobberMemory();
    }
    perPixel(state, canvas);
}
void BM_FilterSep(benchmark::State& state)
{
    filterBench(state, "sep");
}
void BM_FilterOutline(benchmark::State& state)
{
    filterBench(state, "outline");
}
void BM_FilterBal(benchmark::State& state)
{
    filterBench(state, "bal");
}

BENCHMARK(BM_FillAndMemcpyBig100Style10);
BENCHMARK(BM_PlainComposeBig100Style10);
BENCHMARK(BM_ComposeBig100Style10Unfiltered);
BENCHMARK(BM_ComposeBig100Style10);
BENCHMARK(BM_ComposeTall100Style9Unfiltered);
BENCHMARK(BM_ComposeTall100Style9);
BENCHMARK(BM_FilterCon);
BENCHMARK(BM_FilterSep);
BENCHMARK(BM_PlainConSep);
BENCHMARK(BM_FilterConSep);
BENCHMARK(BM_FilterConScalar);
BENCHMARK(BM_FilterSepScalar);
BENCHMARK(BM_FilterOutline);
BENCHMARK(BM_FilterBal);

// The console's report, with each benchmark's time per pixel kept (the median of the
// repetitions when there are some) for the ratios.
class Figures final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto perPx = run.counters.find("per_px");
            if (perPx == run.counters.end() || run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            perPixel[run.run_name.function_name] = perPx->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perPixel;
};

}  // namespace
}  // namespace vantor::collage

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vantor::collage::Figures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    const auto& f = figures.perPixel;
    std::string target = "?";
    for (const auto& t : vantor::collage::kernels::compiledTargets())
        if (t.id == vantor::collage::kernels::activeTarget()) target = t.name;
    auto ratio = [&f, &target](const char* what, const char* highway, const char* plain, double goal) {
        if (!f.count(highway) || !f.count(plain)) return;
        const double r = f.at(highway) / f.at(plain);
        std::printf("%-22s Highway (%s) %.3f ns/px, plain loop %.3f ns/px: %.2f x (goal: within %.2f x) %s\n", what,
                    target.c_str(), f.at(highway) * 1e9, f.at(plain) * 1e9, r, goal, r <= goal ? "met" : "not met");
    };
    ratio("contrast + sepia", "BM_FilterConSep", "BM_PlainConSep", 1.2);
    ratio("compose (Big, Top 100)", "BM_ComposeBig100Style10Unfiltered", "BM_PlainComposeBig100Style10", 1.1);
    return 0;
}
