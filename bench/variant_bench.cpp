// Variant arrays at the size a large run sends: building, copying (copy on write, then a real
// copy when written) and converting 1,000,000 elements. Figures are elements per second.
#include "platform/variant.h"

#include <benchmark/benchmark.h>

using veltra::Variant;
using veltra::VariantArray;

namespace {

constexpr int kElements = 1000000;

// The element kind follows i % 4, which gives 250,000 each of integers, doubles, strings and
// booleans. For example, element 5 is the double 2.5 and element 6 the string "6".
Variant mixedArray() {
    Variant a = Variant::array(kElements);
    // Held by reference so that the assignments land in the array that is returned.
    VariantArray& items = a.array();
    for (int i = 0; i < kElements; ++i) {
        switch (i % 4) {
            case 0:
                items[i] = Variant(i);
                break;
            case 1:
                items[i] = Variant(i * 0.5);
                break;
            case 2:
                items[i] = Variant(QString::number(i));
                break;
            default:
                items[i] = Variant(i % 2 == 0);
                break;
        }
    }
    return a;
}

// The array is also destroyed inside the loop, so the time covers freeing the elements as well as
// building them.
void BM_Build(benchmark::State& state) {
    for (auto _ : state) {
        Variant a = mixedArray();
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// The rate counts a million elements per copy although the copy only shares them, so it is
// nominal. This is also why the result is shown in microseconds.
void BM_CopyShared(benchmark::State& state) {
    const Variant a = mixedArray();
    for (auto _ : state) {
        Variant b = a;
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// The source outlives every iteration, so each new copy is still shared when it is written and has
// to detach again.
void BM_CopyThenWrite(benchmark::State& state) {
    const Variant a = mixedArray();
    for (auto _ : state) {
        Variant b = a;
        b[0] = Variant(-1);  // detaches: every element is copied
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// The source is built before the timed loop. Handing the sum to DoNotOptimize keeps the compiler
// from dropping the conversions.
void BM_ConvertToDouble(benchmark::State& state) {
    const Variant a = mixedArray();
    for (auto _ : state) {
        double sum = 0;
        for (const Variant& v : a.toArray()) sum += v.toDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// Summing the lengths uses every converted string without storing any, so no result array adds to
// the time.
void BM_ConvertToString(benchmark::State& state) {
    const Variant a = mixedArray();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const Variant& v : a.toArray()) total += v.toString().size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

}  // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyShared)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyThenWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToString)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
