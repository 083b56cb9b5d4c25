// Reading vault-sized JSON payloads (1,000, 10,000 and 100,000 entries, generated here) into the
// value tree, next to nlohmann::json::parse and simdjson's DOM parser of the same bytes as the
// references, in the same run. BM_ReaderRatios times all three on each payload in turn and
// prints `vs_nlohmann` (nlohmann time / ours: above 1 is faster) and `vs_simdjson`.
// BM_RecordReaderRatios does the same for the vault's records read straight from the text in one
// pass, as an unlock reads them, against nlohmann::json::parse of the same text (`vs_nlohmann`).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <simdjson.h>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/json/reader.h"
#include "core/json/tree.h"
#include "vault/vault_records_json.h"

namespace {

class Lcg {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

void append_uuid(Lcg& random, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += kHex[random.below(16)];
  }
  out += '"';
}

void append_text(Lcg& random, std::size_t length, std::string& out) {
  static constexpr std::string_view kWords[] = {
      "alpha", "Bravo",   "charlie", "d\\u00e9lta",  "echo", "foxtrot",     "g\xC3\xA4mma", "hotel",
      "india", "juliett", "kilo",    "\\\"lima\\\"", "mike", "n\\november", "oscar",        "papa"};
  out += '"';
  std::size_t written = 0;
  while (written < length) {
    const auto word = kWords[random.below(16)];
    out += word;
    out += ' ';
    written += word.size() + 1;
  }
  out += '"';
}

std::string make_payload(int entries = 10'000) {
  Lcg random;
  std::string out;
  out.reserve(static_cast<std::size_t>(entries) * 360);
  out += R"({"schemaVersion":1,"categories":[)";
  for (int c = 0; c < 20; ++c) {
    if (c != 0) out += ',';
    out += R"({"id":)";
    append_uuid(random, out);
    out += R"(,"name":)";
    append_text(random, 12, out);
    out += '}';
  }
  out += R"(],"entries":[)";
  for (int e = 0; e < entries; ++e) {
    if (e != 0) out += ',';
    out += R"({"id":)";
    append_uuid(random, out);
    out += R"(,"title":)";
    append_text(random, 10, out);
    out += R"(,"username":)";
    append_text(random, 8, out);
    out += R"(,"password":)";
    append_text(random, 12, out);
    out += R"(,"url":"https://www.example.org/login?id=)" + std::to_string(random.next()) + '"';
    out += R"(,"notes":)";
    append_text(random, 10 + random.below(20), out);
    out += R"(,"categoryId":)";
    append_uuid(random, out);
    out += R"(,"totpSecret":"JBSWY3DPEHPK3PXP")";
    out += R"(,"updatedAt":"2025-03-01T09:30:00.250Z")";
    if (e % 2 == 0) out += R"(,"passwordChangedAt":"2024-12-24T18:00:00Z")";
    if (e % 10 == 0) {
      out += R"(,"extensions":{"schemaVersion":1,"namespaces":{"org.example.meta":)"
             R"({"schemaVersion":2,"data":{"tags":["work","shared"],"score":)" +
             std::to_string(random.below(1000)) + R"(.5,"flags":[true,false,null],"n":-42}}}})";
    }
    out += '}';
  }
  out += "]}";
  return out;
}

const std::string& payload() {
  static const std::string text = make_payload();
  return text;
}

void BM_KelvoraParseValue(benchmark::State& state) {
  const std::string& text = payload();
  for (auto _ : state) {
    auto value = kelvora::json::parse_value(text);
    if (!value.ok()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["payload_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_KelvoraParseValue)->Unit(benchmark::kMillisecond);

void BM_KelvoraSkipValue(benchmark::State& state) {
  const std::string& text = payload();
  for (auto _ : state) {
    kelvora::json::Reader reader(text);
    auto skipped = reader.skip_value();
    if (!skipped.ok()) state.SkipWithError("skip failed");
    benchmark::DoNotOptimize(skipped);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_KelvoraSkipValue)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = payload();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_ReaderRatios(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string text = make_payload(static_cast<int>(state.range(0)));
  const simdjson::padded_string padded(text);
  simdjson::dom::parser simd_parser;
  double ours = 0;
  double nlohmann_seconds = 0;
  double simd = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      auto value = kelvora::json::parse_value(text);
      if (!value.ok()) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(value);
    }
    const auto t1 = Clock::now();
    {
      auto value = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(value);
    }
    const auto t2 = Clock::now();
    {
      auto element = simd_parser.parse(padded);
      if (element.error() != simdjson::SUCCESS) state.SkipWithError("simdjson failed");
      benchmark::DoNotOptimize(element);
    }
    const auto t3 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    nlohmann_seconds += std::chrono::duration<double>(t2 - t1).count();
    simd += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ours_mb_per_s"] =
      static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / ours / 1e6;
  state.counters["vs_nlohmann"] = nlohmann_seconds / ours;
  state.counters["vs_simdjson"] = simd / ours;
  // The process's peak so far (sizes run in ascending order, so it is this size's peak).
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ReaderRatios)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RecordReaderRatios(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string text = make_payload(static_cast<int>(state.range(0)));
  double ours = 0;
  double nlohmann_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      auto data = kelvora::vault::read_vault_data_json(std::string_view(text));
      if (!data.ok()) state.SkipWithError("records failed");
      benchmark::DoNotOptimize(data);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto t1 = Clock::now();
    {
      auto value = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(value);
    }
    const auto t2 = Clock::now();
    ours += seconds;
    nlohmann_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["ours_mb_per_s"] = static_cast<double>(text.size()) * iterations / ours / 1e6;
  state.counters["vs_nlohmann"] = nlohmann_seconds / ours;
}
BENCHMARK(BM_RecordReaderRatios)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
