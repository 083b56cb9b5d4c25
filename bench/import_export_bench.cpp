// Import and export of generated vaults, split into parse, merge, encode and save, each with the
// reference "copy the same bytes" (a SecretText clone of the text) measured in the same run, so
// the ratios say how far each step is from touching its input once. Sizes 1,000 and 10,000 show
// whether the cost grows linearly.
#include <benchmark/benchmark.h>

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
    text += "Entry " + std::to_string(i) + ",user" + std::to_string(i) +
            "@example.com,\"p,w" + std::to_string(i * 7919) + "\",https://site" +
            std::to_string(i) + ".example/login,\"notes line\nsecond line\",Group " +
            std::to_string(i % 50) + ",JBSWY3DPEHPK3PXP\n";
  }
  return text;
}

vault::VaultData make_vault(int entries) {
  OsRandomSource random;
  SystemClock clock;
  vault::VaultData data;
  auto items = interchange::parse_csv_import(make_csv(entries));
  (void)interchange::merge_import(data, std::move(items).value(), clock, random);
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

void BM_EncodeCsvExport(benchmark::State& state) {
  const auto data = make_vault(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    const SecretText out = interchange::encode_csv_export(data);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_EncodeJsonExport(benchmark::State& state) {
  const auto data = make_vault(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    const SecretText out = interchange::encode_json_export(data);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(BM_CopyCsvText)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ParseCsvImport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ParseJsonImport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MergeImport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_EncodeCsvExport)->Arg(1000)->Arg(10000);
BENCHMARK(BM_EncodeJsonExport)->Arg(1000)->Arg(10000);

}  // namespace
