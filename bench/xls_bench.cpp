// Writes 65,000 rows of eight columns from an in-memory data set as an Excel workbook and, in the
// same run, has python3-xlwt write the same values (bench/xls_xlwt.py); prints both times, their
// ratio and the peak memory of this process.
//
// usage: xls_bench [ROWS]   (default 65000)
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "xls/VortaXLS.h"
#include "datetime.h"
#include "locale.h"

#ifndef VANTORY_BENCH_DIR
#define VANTORY_BENCH_DIR "bench"
#endif

namespace {

std::string Shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// ID int4, BIG int8 (beyond 32 bits), F float8, N numeric, D date, TS timestamp, B bool, S text:
// the texts the PostgreSQL data layer gives for these types.
std::unique_ptr<TMemDataSet> MakeTable(int rows) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("BIG", ftLargeint);
  ds->AddFieldDef("F", ftFloat);
  ds->AddFieldDef("N", ftBCD);
  ds->AddFieldDef("D", ftDate);
  ds->AddFieldDef("TS", ftDateTime);
  ds->AddFieldDef("B", ftBoolean);
  ds->AddFieldDef("S", ftMemo);
  const TDateTime base = EncodeDate(2000, 1, 1);
  for (int i = 1; i <= rows; ++i) {
    TDateTime day = base + i % 9000;
    int secs = static_cast<int>((static_cast<long long>(i) * 37) % 86400);
    TDateTime stamp = day + EncodeTime(secs / 3600, secs / 60 % 60, secs % 60, 0);
    ds->AppendRow({std::to_string(i), std::to_string(static_cast<long long>(i) * 4294967311LL), Shortest(i / 8.0),
                   std::to_string(i) + ".37", FormatDateTime("yyyy-mm-dd", day),
                   FormatDateTime("yyyy-mm-dd hh:nn:ss", stamp), i % 3 == 0 ? "True" : "False",
                   "item " + std::to_string(i) + " \xC3\xBC"});
  }
  ds->Open();
  return ds;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 65000;
  SetFormatSettings(TFormatSettings());
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "vantory-xls-bench";
  fs::create_directories(dir);
  const std::string ours = (dir / "ours.xls").string(), theirs = (dir / "xlwt.xls").string();

  auto ds = MakeTable(rows);
  const long before = PeakKiB();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.FileName = ours;
  const auto t0 = std::chrono::steady_clock::now();
  e.Execute();
  const double oursSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long peak = PeakKiB();

  const std::string cmd = "/usr/bin/python3 '" VANTORY_BENCH_DIR "/xls_xlwt.py' " + std::to_string(rows) + " '" + theirs + "'";
  double xlwtSec = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[64] = {0};
    if (std::fgets(buf, sizeof buf, p)) xlwtSec = std::atof(buf);
    if (pclose(p) != 0) xlwtSec = -1;
  }

  std::printf("xls_bench: %d rows x 8 columns\n", rows);
  std::printf("  TVortaXLS      %8.3f s  %10lld bytes\n", oursSec, static_cast<long long>(fs::file_size(ours)));
  if (xlwtSec > 0) {
    std::printf("  python3-xlwt   %8.3f s  %10lld bytes\n", xlwtSec, static_cast<long long>(fs::file_size(theirs)));
    std::printf("  ratio xlwt / TVortaXLS: %.1f\n", xlwtSec / oursSec);
  } else {
    std::printf("  python3-xlwt   not available (install python3-xlwt)\n");
  }
  std::printf("  peak memory: %ld KiB (%ld KiB before the export, data set included)\n", peak, before);
  fs::remove_all(dir);
  return xlwtSec > 0 ? 0 : 1;
}
