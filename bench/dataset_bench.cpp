// Streams generated tables of 10,000 and 1,000,000 rows through the query data set (a table item's
// server-side cursor), reading every field's text, and prints rows per second, peak memory and the
// speed of psql's COPY of the same rows measured in the same run.
//
// Needs the test server's settings in the environment (scripts/pg-test-server; bench/run sets them).
// Exit status 1 when peak memory at 1,000,000 rows exceeds 1.5 times that at 10,000 rows.
//
// "dataset_bench DATABASE TABLE" instead times one pass over an existing table (as the export of a
// table item reads it) and prints the seconds and the row count (bench/tabrun_bench.py uses it).
// "dataset_bench DATABASE TABLE twice" reads it as an exporter that repeats its pass does: a bookmark
// on the first row, one pass, back to the bookmark, a second pass; it prints the seconds of each pass
// and the row count.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "allocator.h"
#include "tbServers.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    std::cerr << "dataset_bench: " << name << " is not set; start the server with scripts/pg-test-server "
              << "(bench/run does)\n";
    std::exit(2);
  }
  return v;
}

// Resets the peak resident set size to the current one (Linux).
void ResetPeakMemory() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

// Peak resident set size in KiB since the last reset.
long PeakMemoryKiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Run {
  long rows = 0;
  double seconds = 0;
  long peakKiB = 0;
};

Run IterateTable(const std::string& database, const std::string& table) {
  ResetPeakMemory();
  auto start = std::chrono::steady_clock::now();
  PrepareTableQuery(table);
  SelectDatabase(database);
  ExportQuery->Open();
  Run r;
  std::size_t bytes = 0;
  int n = ExportQuery->FieldCount();
  for (; !ExportQuery->Eof(); ExportQuery->Next()) {
    for (int i = 0; i < n; ++i) bytes += ExportQuery->Fields(i).AsString().size();
    ++r.rows;
  }
  ExportQuery->Close();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKiB = PeakMemoryKiB();
  if (bytes == 0) std::cerr << "no data read\n";
  return r;
}

// Reads every field of the rows from the current one to the end; the number of rows.
long ReadRows(TDataSet& ds) {
  const int n = ds.FieldCount();
  std::string scratch;
  std::string_view text;
  std::size_t bytes = 0;
  long rows = 0;
  for (; !ds.Eof(); ds.Next(), ++rows)
    for (int i = 0; i < n; ++i)
      if (ds.ReadFieldValue(i, text, scratch)) bytes += text.size();
  if (bytes == 0) std::cerr << "no data read\n";
  return rows;
}

int TwoPasses(const std::string& database, const std::string& table) {
  try {
    InitServerObjects();
    ConnectServer("", Env("VANTORY_PG_HOST"), Env("VANTORY_PG_PORT"), Env("VANTORY_PG_USER"), "");
    auto start = std::chrono::steady_clock::now();
    PrepareTableQuery(table);
    SelectDatabase(database);
    ExportQuery->Open();
    const TBookmark mark = ExportQuery->GetBookmark();
    const long rows = ReadRows(*ExportQuery);
    auto middle = std::chrono::steady_clock::now();
    ExportQuery->GotoBookmark(mark);
    if (ReadRows(*ExportQuery) != rows) std::cerr << "the second pass read another number of rows\n";
    ExportQuery->Close();
    auto end = std::chrono::steady_clock::now();
    std::printf("%.4f %.4f %ld\n", std::chrono::duration<double>(middle - start).count(),
                std::chrono::duration<double>(end - middle).count(), rows);
    FreeServerObjects();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dataset_bench: " << e.what() << "\n";
    return 2;
  }
}

double CopySeconds(const std::string& psql, const std::string& database, const std::string& table) {
  std::string cmd = "'" + psql + "' -X -q -h '" + Env("VANTORY_PG_HOST") + "' -p " + Env("VANTORY_PG_PORT") +
                    " -U '" + Env("VANTORY_PG_USER") + "' -d " + database + " -c 'COPY " + table +
                    " TO STDOUT' > /dev/null";
  auto start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* label, const Run& r, double copySeconds) {
  double rate = r.seconds > 0 ? r.rows / r.seconds : 0;
  std::printf("%-22s %9ld rows  %7.3f s  %11.0f rows/s  peak %7ld KiB", label, r.rows, r.seconds, rate,
              r.peakKiB);
  if (copySeconds > 0)
    std::printf("  psql COPY %7.3f s (data set takes %.2fx)", copySeconds, r.seconds / copySeconds);
  std::printf("\n");
}

int OnePass(const std::string& database, const std::string& table) {
  try {
    InitServerObjects();
    ConnectServer("", Env("VANTORY_PG_HOST"), Env("VANTORY_PG_PORT"), Env("VANTORY_PG_USER"), "");
    Run r = IterateTable(database, table);
    std::printf("%.4f %ld\n", r.seconds, r.rows);
    FreeServerObjects();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "dataset_bench: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();  // as the programs do
  if (argc == 3) return OnePass(argv[1], argv[2]);
  if (argc == 4 && std::string(argv[3]) == "twice") return TwoPasses(argv[1], argv[2]);
  const std::string database = "vantory_bench";
  const long smallRows = 10000, largeRows = 1000000;
  try {
    InitServerObjects();
    ConnectServer("", Env("VANTORY_PG_HOST"), Env("VANTORY_PG_PORT"), Env("VANTORY_PG_USER"), "");
    ServerDatabase->Exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    ServerDatabase->Exec("CREATE DATABASE " + database + " TEMPLATE template0 ENCODING 'UTF8'");
    SelectDatabase(database);
    std::cout << "Generating tables..." << std::endl;
    const char* columns =
        "(id int8, name text, code varchar(20), amount numeric(12,2), price float8, created timestamp, "
        "flag bool)";
    const char* values =
        "SELECT i, 'name ' || i, 'C' || (i % 1000), (i % 100000) / 100.0, i * 0.25, "
        "timestamp '2024-01-01' + i * interval '1 second', i % 2 = 0 FROM generate_series(1, ";
    ServerDatabase->Exec(std::string("CREATE TABLE bench_small ") + columns);
    ServerDatabase->Exec(std::string("INSERT INTO bench_small ") + values + std::to_string(smallRows) + ") i");
    ServerDatabase->Exec(std::string("CREATE TABLE bench_large ") + columns);
    ServerDatabase->Exec(std::string("INSERT INTO bench_large ") + values + std::to_string(largeRows) + ") i");
    ServerDatabase->Exec("VACUUM ANALYZE bench_small");
    ServerDatabase->Exec("VACUUM ANALYZE bench_large");

    std::string bindir = std::getenv("VANTORY_PG_BINDIR") ? std::getenv("VANTORY_PG_BINDIR") : "";
    std::string psql = bindir.empty() ? "psql" : bindir + "/psql";

    IterateTable(database, "public.bench_small");  // warm-up: caches, first allocations
    Run small = IterateTable(database, "public.bench_small");
    Run large = IterateTable(database, "public.bench_large");
    double copySmall = CopySeconds(psql, database, "bench_small");
    double copyLarge = CopySeconds(psql, database, "bench_large");

    std::printf("Query data set, table item (cursor, %d rows per fetch), every field read as text:\n",
                ServerQuery->FetchBlockSize);
    Print("10,000 rows", small, copySmall);
    Print("1,000,000 rows", large, copyLarge);
    double ratio = small.peakKiB > 0 ? static_cast<double>(large.peakKiB) / small.peakKiB : 0;
    bool ok = ratio > 0 && ratio <= 1.5;
    std::printf("Peak memory 1,000,000 / 10,000 rows: %.3f (limit 1.5) %s\n", ratio, ok ? "OK" : "EXCEEDED");

    SelectDatabase("template1");
    ServerDatabase->Exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    FreeServerObjects();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "dataset_bench: " << e.what() << "\n";
    return 2;
  }
}
