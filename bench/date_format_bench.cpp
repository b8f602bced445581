// Formats a million dates under the patterns exports use most, from day counts and from the
// server's texts of the same dates (time stamps, and dates alone): "m/d/yyyy", "dddd d mmmm yyyy",
// "yyyy-mm-dd hh:nn:ss" and a 12-hour clock, "h:nn:ss am/pm".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datetime.h"

namespace {

constexpr int kDates = 1000000;

// A million time stamps spread over the years 1900 to 2100, each with a time of its own.
const std::vector<TDateTime>& DayCounts() {
  static const std::vector<TDateTime> values = [] {
    std::vector<TDateTime> v;
    v.reserve(kDates);
    const TDateTime first = EncodeDate(1900, 1, 1);
    for (int k = 0; k < kDates; ++k)
      v.push_back(first + (k * 7919LL % 73000) + (k * 104729LL % 86400000) / 86400000.0);
    return v;
  }();
  return values;
}

// The same dates as the server writes them: "yyyy-mm-dd hh:nn:ss" for time stamps, "yyyy-mm-dd" for a
// date column.
std::vector<std::string> ServerTextsOf(const char* form) {
  std::vector<std::string> t;
  t.reserve(kDates);
  for (TDateTime dt : DayCounts()) t.push_back(FormatDateTime(form, dt));
  return t;
}

const std::vector<std::string>& ServerTexts() {
  static const std::vector<std::string> texts = ServerTextsOf("yyyy-mm-dd hh:nn:ss");
  return texts;
}

const std::vector<std::string>& ServerDateTexts() {
  static const std::vector<std::string> texts = ServerTextsOf("yyyy-mm-dd");
  return texts;
}

const char* const kPatterns[] = {"m/d/yyyy", "dddd d mmmm yyyy", "yyyy-mm-dd hh:nn:ss", "h:nn:ss am/pm"};

void FromDayCounts(benchmark::State& state) {
  const char* pattern = kPatterns[state.range(0)];
  const std::vector<TDateTime>& values = DayCounts();
  std::string out;
  for (auto _ : state) {
    for (TDateTime dt : values) {
      out.clear();
      AppendFormatDateTime(out, pattern, dt);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetLabel(pattern);
}

void FormatTexts(benchmark::State& state, const std::vector<std::string>& texts) {
  const char* pattern = kPatterns[state.range(0)];
  std::string out;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      out.clear();
      if (!AppendFormatDateTimeText(out, pattern, text)) state.SkipWithError("a server text was not read");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetLabel(pattern);
}

void FromServerTexts(benchmark::State& state) { FormatTexts(state, ServerTexts()); }
void FromServerDates(benchmark::State& state) { FormatTexts(state, ServerDateTexts()); }

}  // namespace

BENCHMARK(FromDayCounts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(FromServerTexts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(FromServerDates)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
