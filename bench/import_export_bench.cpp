// Import and export of generated vaults, split into parse, merge, encode and save, each with the
// reference "copy the same bytes" (a SecretText clone of the text) measured in the same run, so
// the ratios say how far each step is from touching its input once. Sizes 1,000, 10,000 and (for
// export) 100,000 show whether the cost grows linearly.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/clock.h"
#include "core/random_source.h"
#include "interchange/export_formats.h"
#include "interchange/import_formats.h"
#include "interchange/import_merge.h"

namespace {

using namespace kelvora;

std::string make_csv(int rows) {
  std::string text = "title,username,password,url,notes,category,totp_secret\n";
  for (int i = 0; i < rows; ++i) {
    text += "Entry " + std::to_string(i) + ",user" + std::to_string(i) + "@example.com,\"p,w" +
            std::to_string(i * 7919) + "\",https://site" + std::to_string(i) +
            ".example/login,\"notes line\nsecond line\",Group " + std::to_string(i % 50) +
            ",JBSWY3DPEHPK3PXP\n";
  }
  return text;
}

// Imports are at most 10,000 rows, so larger vaults are built from several.
vault::VaultData make_vault(int entries) {
  OsRandomSource random;
  SystemClock clock;
  vault::VaultData data;
  for (int done = 0; done < entries; done += 10'000) {
    auto items = interchange::parse_csv_import(make_csv(std::min(10'000, entries - done)));
    (void)interchange::merge_import(data, std::move(items).value(), clock, random);
  }
  return data;
}

void BM_CopyCsvText(benchmark::State& state) {
  const std::string text = make_csv(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SecretText copy{std::string_view(text)};
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseCsvImport(benchmark::State& state) {
  const std::string text = make_csv(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto entries = interchange::parse_csv_import(text);
    benchmark::DoNotOptimize(entries.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseJsonImport(benchmark::State& state) {
  const auto data = make_vault(static_cast<int>(state.range(0)));
  const SecretText text = interchange::encode_json_export(data);
  for (auto _ : state) {
    auto entries = interchange::parse_json_import(text.view());
    benchmark::DoNotOptimize(entries.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_MergeImport(benchmark::State& state) {
  const std::string text = make_csv(static_cast<int>(state.range(0)));
  OsRandomSource random;
  SystemClock clock;
  const auto base = make_vault(1000);
  for (auto _ : state) {
    state.PauseTiming();
    auto items = interchange::parse_csv_import(text);
    vault::VaultData copy = base.clone();
    state.ResumeTiming();
    auto merged = interchange::merge_import(copy, std::move(items).value(), clock, random);
    benchmark::DoNotOptimize(merged.ok());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One unmeasured export first, so the measured ones meet a process that has exported before.
template <SecretText (*Encode)(const vault::VaultData&)>
void measure_export(benchmark::State& state) {
  const auto data = make_vault(static_cast<int>(state.range(0)));
  benchmark::DoNotOptimize(Encode(data).data());
  std::size_t size = 0;
  for (auto _ : state) {
    const SecretText out = Encode(data);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_EncodeCsvExport(benchmark::State& state) {
  measure_export<interchange::encode_csv_export>(state);
}

void BM_EncodeJsonExport(benchmark::State& state) {
  measure_export<interchange::encode_json_export>(state);
}

// 10,000 imported rows naming `range(0)` categories in three spellings each, against the same
// rows naming 50, in the same run: `ratio_to_50` stays near 1 when matching names is linear.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::vector<interchange::ImportedEntry> rows_with_categories(int rows, int categories) {
  std::vector<interchange::ImportedEntry> items;
  items.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    interchange::ImportedEntry item;
    item.title = SecretText("Entry " + std::to_string(i));
    // Four digits whatever the count, so both merges match names of the same length and
    // differ only in how many categories they create.
    std::string number = std::to_string(i % categories);
    number.insert(0, 4 - std::min<std::size_t>(4, number.size()), '0');
    item.category = SecretText(i % 3 == 0   ? "Grupė " + number
                               : i % 3 == 1 ? "GRUPĖ " + number
                                            : "grupė " + number);
    items.push_back(std::move(item));
  }
  return items;
}

void BM_MergeImportCategories(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int rows = 10'000;
  const auto categories = static_cast<int>(state.range(0));
  OsRandomSource random;
  SystemClock clock;
  // Both merges get memory the allocator has touched before. With glibc's default, moving
  // thresholds, whether the ~4 MB a merge frees goes back to the system (and comes back as
  // fresh pages next time) depends on where its blocks happened to lie, and one fault of a
  // fresh page costs as much as merging several rows: either merge could pay ~600 faults the
  // other does not. Fixed thresholds take that out of the comparison; the faults counters
  // show it. (This benchmark is registered last, so the others run with the defaults.)
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  double many = 0;
  double few = 0;
  long faults[2] = {0, 0};
  for (auto _ : state) {
    double seconds[2] = {0, 0};
    for (const int run : {0, 1}) {
      // Each measured merge follows an unmeasured one of the same shape, so both meet the heap
      // as a merge repeated in a running program does: otherwise whichever merge the
      // allocator happens to serve from fresh pages pays for faulting in ~2.5 MB of entries.
      for (const bool measured : {false, true}) {
        auto items = rows_with_categories(rows, run == 0 ? categories : 50);
        vault::VaultData data;
        const long faults_before = minor_faults();
        const auto start = Clock::now();
        auto merged = interchange::merge_import(data, std::move(items), clock, random);
        const auto end = Clock::now();
        if (!merged.ok()) state.SkipWithError("merge failed");
        if (!measured) continue;
        faults[run] += minor_faults() - faults_before;
        seconds[run] = std::chrono::duration<double>(end - start).count();
      }
    }
    many += seconds[0];
    few += seconds[1];
    state.SetIterationTime(seconds[0]);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["merge_ms"] = many * 1e3 / iterations;
  state.counters["ratio_to_50"] = many / few;
  // Page faults per measured merge, this size and the 50-category reference: a fault of fresh
  // memory costs as much as merging several rows, so these say whether a ratio moved because
  // of the work or because of the memory it was given.
  state.counters["faults"] = static_cast<double>(faults[0]) / iterations;
  state.counters["faults_50"] = static_cast<double>(faults[1]) / iterations;
}

// One 8 MB quoted cell with a doubled quote, then 40,000 small quoted cells, against copying
// the same text: `ratio_to_copy` stays small when the reader touches each byte a few times.
void BM_CsvLongCellThenQuotedCells(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::string text = "title,notes\nt,\"" + std::string(8'000'000, 'n') + "\"\"\"\n";
  for (int i = 0; i < 40'000; ++i) text += "\"a\"\"b\",\"c\"\n";
  double parse = 0;
  double copy = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto entries = interchange::parse_csv_import(text);
    const auto middle = Clock::now();
    SecretText copied{std::string_view(text)};
    const auto end = Clock::now();
    benchmark::DoNotOptimize(entries.ok());
    benchmark::DoNotOptimize(copied.data());
    parse += std::chrono::duration<double>(middle - start).count();
    copy += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["ratio_to_copy"] = parse / copy;
}

BENCHMARK(BM_CsvLongCellThenQuotedCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCsvText)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ParseCsvImport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ParseJsonImport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MergeImport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_EncodeCsvExport)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_EncodeJsonExport)->Arg(1000)->Arg(10000)->Arg(100000);
// Last: it fixes the allocator's thresholds for the rest of the process.
BENCHMARK(BM_MergeImportCategories)
    ->Arg(50)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
