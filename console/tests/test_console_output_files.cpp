// Tabrun's output files wherever they are: a folder that takes no new file, a file the user may not
// write, a pipe, an open descriptor; and after a signal: SIGHUP cleans up like SIGTERM, and what a
// SIGKILL leaves behind is removed by the next run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

// items: 300 rows. slow: 8000 rows, reading row 5000 waits for a minute while the gate is closed.
// failing: 200000 rows, reading row 150000 fails.
const char* const kFixture = R"SQL(
CREATE TABLE items (id integer, name text, price numeric(10,2), note text);
INSERT INTO items SELECT i, 'row ' || i, i / 4.0, repeat('n', i % 40) FROM generate_series(1, 300) i;
CREATE TABLE gate (closed boolean);
INSERT INTO gate VALUES (false);
CREATE FUNCTION pass(id integer) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF id = 5000 AND (SELECT closed FROM gate) THEN PERFORM pg_sleep(60); END IF;
  RETURN true;
END $$;
CREATE VIEW slow AS SELECT i AS id, 'row ' || i AS name FROM generate_series(1, 8000) i WHERE pass(i);
CREATE FUNCTION checked(id integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF id = 150000 THEN RAISE EXCEPTION 'row % is damaged', id; END IF;
  RETURN id;
END $$;
CREATE VIEW failing AS SELECT checked(i) AS id, 'row ' || i AS name FROM generate_series(1, 200000) i;
CREATE TABLE memos (id integer, note text);
INSERT INTO memos VALUES (1, 'short'), (2, repeat('x', 300)), (3, NULL);
CREATE TABLE run_a (id integer, note text);
INSERT INTO run_a SELECT i, repeat('a', 600 * i) FROM generate_series(1, 3) i;
CREATE TABLE run_b (id integer, note text);
INSERT INTO run_b SELECT i, repeat('b', 100 + 900 * (i % 2)) FROM generate_series(1, 5) i;
)SQL";

// Every file under a folder with its bytes (hidden ones too).
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
    if (f.is_regular_file()) files[f.path().lexically_relative(dir).string()] = ReadFile(f.path().string());
  return files;
}

class TabrunOutputFiles : public TabrunDatabaseTest {
protected:
  TabrunOutputFiles() : TabrunDatabaseTest("tabrun_out", kFixture, NamedByPrefix) {}

  void SetUp() override {
    TabrunDatabaseTest::SetUp();
    ::chmod(dir_.Path().c_str(), 0755);
  }

  // A job of one source (a "[Tables]" or "[Views]" entry) into file, with an optional template.
  std::string Job(const std::string& section, const std::string& source, const std::string& file,
                  const std::string& tpl = "") {
    std::string job = Connection() + "[" + section + "]\nt=" + source + "\n[Files]\nt=" + file + "\n";
    if (!tpl.empty()) {
      const std::string path = dir_ / ("tpl" + std::to_string(++templates_) + ".exp");
      WriteFile(path, tpl);
      ::chmod(path.c_str(), 0644);
      job += "[Templates]\nt=" + path + "\n";
    }
    return job;
  }
  // Writes a job file that the user nobody may read; its path.
  std::string JobFile(const std::string& name, const std::string& text) {
    WriteFile(dir_ / name, text);
    ::chmod((dir_ / name).c_str(), 0644);
    return dir_ / name;
  }

  // Runs a copy of Tabrun as the user nobody (the build's folder may be closed to that user), with
  // TMPDIR set to tmpdir.
  RunResult RunAsNobody(const std::string& job, const std::string& tmpdir) {
    if (nobodyTabrun_.empty()) {
      std::filesystem::create_directories(dir_ / "bin");
      nobodyTabrun_ = dir_ / "bin/Tabrun";
      std::filesystem::copy_file(TABRUN_PATH, nobodyTabrun_);
      ::chmod(nobodyTabrun_.c_str(), 0755);
    }
    return RunShell(dir_.Path(), "runuser -u nobody -- env TMPDIR=" + ShellQuote(tmpdir) + " " +
                                     ShellQuote(nobodyTabrun_) + " " + ShellQuote(job));
  }

  // A folder that everyone may write to (a TMPDIR for nobody).
  std::string OpenFolder(const std::string& name) {
    std::filesystem::create_directories(dir_ / name);
    ::chmod((dir_ / name).c_str(), 0777);
    return dir_ / name;
  }

  TPgConnection& Admin() { return AdminSession(admin_, env_); }
  // Starts Tabrun on job as a child of the test, and waits until its export of "slow" waits at row 5000.
  pid_t StartPaused(const std::string& job) {
    db_->Exec("UPDATE gate SET closed = true");
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(dir_.Path().c_str()) != 0) ::_exit(100);
      if (!std::freopen("/dev/null", "w", stdout)) ::_exit(102);
      ::execl(TABRUN_PATH, TABRUN_PATH, job.c_str(), static_cast<char*>(nullptr));
      ::_exit(101);
    }
    for (int i = 0; i < 600 && !Admin().QueryValue("SELECT 1::text FROM pg_stat_activity WHERE datname = $1 AND "
                                                   "wait_event = 'PgSleep'",
                                                   {db_->Name()});
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return child;
  }

  TPgConnection admin_;
  std::string nobodyTabrun_;
  int templates_ = 0;
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TabrunOutputFiles, AFolderThatRefusesNewFilesStillGetsTheUsersFileReplacedWhole) {
  // A drop folder of root's holding a file handed to nobody.
  const std::string tmp = OpenFolder("tmp");
  std::filesystem::create_directories(dir_ / "drop");
  ::chmod((dir_ / "drop").c_str(), 0755);
  const std::string file = dir_ / "drop/out.csv";
  WriteFile(file, "previous");
  ::chown(file.c_str(), 65534, 65534);

  // A good export succeeds.
  RunResult good = RunAsNobody(JobFile("good.cfg", Job("Tables", "public.items", file)), tmp);
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_NE(good.out.find("public.items: 300 records exported to " + file + "\n"), std::string::npos) << good.out;
  RunResult reference = RunTabrun(dir_.Path(), {JobFile("ref.cfg", Job("Tables", "public.items", dir_ / "ref.csv"))});
  ASSERT_EQ(reference.status, 0) << reference.out;
  const std::string goodBytes = ReadFile(dir_ / "ref.csv");
  EXPECT_EQ(ReadFile(file), goodBytes);
  EXPECT_EQ(Names(dir_ / "drop"), std::vector<std::string>{"out.csv"});
  EXPECT_TRUE(Names(tmp).empty());

  // An export that fails at row 150,000 keeps the previous bytes and says why.
  RunResult bad = RunAsNobody(JobFile("bad.cfg", Job("Views", "public.failing", file)), tmp);
  EXPECT_EQ(bad.status, 2) << bad.out << bad.err;
  EXPECT_NE(bad.out.find("ProcessedData: public.failing: "), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("row 150000 is damaged"), std::string::npos) << bad.out;
  const std::string failed = "public.failing: export failed after ";
  const auto at = bad.out.find(failed);
  ASSERT_NE(at, std::string::npos) << bad.out;
  EXPECT_GE(std::stoi(bad.out.substr(at + failed.size())), 140000) << bad.out;
  EXPECT_NE(bad.out.find(" records; " + file + " not written\n", at), std::string::npos) << bad.out;
  EXPECT_EQ(ReadFile(file), goodBytes);
  EXPECT_EQ(Names(dir_ / "drop"), std::vector<std::string>{"out.csv"});
  EXPECT_TRUE(Names(tmp).empty());

  // With no way to write the file whole first, nothing is touched and the line names the folder.
  RunResult neither = RunAsNobody(dir_ / "good.cfg", dir_ / "missing");
  EXPECT_EQ(neither.status, 2) << neither.out << neither.err;
  EXPECT_NE(neither.out.find("ProcessedData: public.items: Cannot create file \"" + file +
                             "\". No file can be made in the folder \"" + dir_ / "drop" +
                             "\": Permission denied; nor in \"" + dir_ / "missing" + "\": No such file or directory\n"),
            std::string::npos)
      << neither.out;
  EXPECT_EQ(ReadFile(file), goodBytes);
}

TEST_F(TabrunOutputFiles, AReadOnlyFileStaysAndTheItemFails) {
  const std::string tmp = OpenFolder("tmp");
  const std::string own = OpenFolder("own");
  const std::string file = own + "/out.csv";
  WriteFile(file, "previous");
  ::chown(file.c_str(), 65534, 65534);
  ::chmod(file.c_str(), 0444);
  RunResult r = RunAsNobody(JobFile("job.cfg", Job("Tables", "public.items", file)), tmp);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("ProcessedData: public.items: Cannot create file \"" + file + "\". Permission denied\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("public.items: export failed after 0 records; " + file + " not written\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(file), "previous");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(Names(own), std::vector<std::string>{"out.csv"});
}

struct PipeCase {
  const char* name;
  const char* file;  // its extension chooses the format
  const char* tpl;
};

const PipeCase kPipeCases[] = {
    {"csv", "items.csv", ""},
    {"txt", "items.txt", ""},
    {"dif", "items.dif", ""},
    {"sylk", "items.slk", ""},
    {"sql", "items.sql", ""},
    {"xml", "items.xml", ""},
    {"latex", "items.tex", ""},
    {"html", "items.html", ""},
    {"pdf", "items.pdf", ""},
    {"xls", "items.xls", ""},
    // Without the text columns, which are memo fields in a file: a pipe gets no memo file (see below).
    {"dbf", "items.dbf", "[FIELDS]\nfield0=id\nfield1=price\n"},
    {"rtf", "items.rtf", ""},
    {"word", "items.doc", ""},
};

class TabrunPipes : public TabrunOutputFiles, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(TabrunPipes, APipeReadByCatGetsTheSameBytesAsAFile) {
  const PipeCase& c = GetParam();
  std::filesystem::create_directories(dir_ / "file");
  std::filesystem::create_directories(dir_ / "pipe");
  RunResult toFile = RunTabrun(dir_.Path(), {JobFile("file.cfg", Job("Tables", "public.items", dir_ / ("file/" + std::string(c.file)), c.tpl))});
  ASSERT_EQ(toFile.status, 0) << toFile.out << toFile.err;

  const std::string fifo = dir_ / ("pipe/" + std::string(c.file));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return RunShell(dir_.Path(), "cat " + ShellQuote(fifo)); });
  RunResult toPipe = RunTabrun(dir_.Path(), {JobFile("pipe.cfg", Job("Tables", "public.items", fifo, c.tpl))});
  const RunResult got = reader.get();
  EXPECT_EQ(toPipe.status, 0) << toPipe.out << toPipe.err;
  EXPECT_NE(toPipe.out.find("public.items: 300 records exported to " + fifo + "\n"), std::string::npos) << toPipe.out;
  const std::string expected = ReadFile(dir_ / ("file/" + std::string(c.file)));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(got.out.size(), expected.size());
  EXPECT_TRUE(got.out == expected);
  // A pipe lends its name to no other file (the DBF's code page file stays out too).
  EXPECT_EQ(Names(dir_ / "pipe"), std::vector<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(Formats, TabrunPipes, ::testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabrunOutputFiles, DevStdoutAndDevFdNameTheOpenDescriptor) {
  // A name without a known extension is an Excel workbook.
  RunResult toFile = RunTabrun(dir_.Path(), {JobFile("file.cfg", Job("Tables", "public.items", dir_ / "ref.xls"))});
  ASSERT_EQ(toFile.status, 0) << toFile.out;
  const std::string xls = ReadFile(dir_ / "ref.xls");
  // Descriptor 3, opened by the shell.
  JobFile("fd.cfg", Job("Tables", "public.items", "/dev/fd/3"));
  RunResult fd = RunShell(dir_.Path(), ShellQuote(TABRUN_PATH) + " fd.cfg 3>got.xls");
  EXPECT_EQ(fd.status, 0) << fd.out << fd.err;
  EXPECT_NE(fd.out.find("public.items: 300 records exported to /dev/fd/3\n"), std::string::npos) << fd.out;
  // The warning says how to write another format there.
  EXPECT_NE(fd.out.find("/dev/fd/3: the extension names no export format; written as XLS (for another format, "
                        "leave the item out of [Files] and give FileName=/dev/fd/3 and ExportType in its template)"),
            std::string::npos)
      << fd.out;
  EXPECT_TRUE(ReadFile(dir_ / "got.xls") == xls);
  // Standard output into a pipe: the file's bytes alone, the lines of the run on standard error.
  JobFile("stdout.cfg", Job("Tables", "public.items", "/dev/stdout"));
  RunResult out = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " stdout.cfg | cat > piped.txt; }");
  EXPECT_EQ(out.status, 0) << out.out << out.err;
  EXPECT_TRUE(ReadFile(dir_ / "piped.txt") == xls);
  EXPECT_NE(out.err.find("public.items: 300 records exported to /dev/stdout\n"), std::string::npos) << out.err;
  EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"fd.cfg", "file.cfg", "got.xls", "piped.txt", "ref.xls",
                                                          "stdout.cfg"}));
}

TEST_F(TabrunOutputFiles, ADbfWithAMemoColumnToADescriptorHasCharacterFieldsAndNoFileBesideIt) {
  // Descriptor 3 is a pipe read by cat; Tabrun's own lines go to log.txt. A name without an extension
  // gets its format from the item's template.
  WriteFile(dir_ / "dbf.exp", "[GENERAL]\nExportType=6\nFileName=/dev/fd/3\n");
  ::chmod((dir_ / "dbf.exp").c_str(), 0644);
  JobFile("fd.cfg", Connection() + "[Tables]\nt=public.memos\n[Templates]\nt=" + dir_ / "dbf.exp" + "\n");
  RunResult run = RunShell(dir_.Path(), "{ { " + ShellQuote(TABRUN_PATH) +
                                            " fd.cfg 3>&1 >log.txt; echo $? >status.txt; } | cat >got.dbf; }");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = ReadFile(dir_ / "log.txt");
  EXPECT_EQ(ReadFile(dir_ / "status.txt"), "0\n") << log;
  EXPECT_NE(log.find("public.memos: 3 records exported to /dev/fd/3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("public.memos: column \"note\": 1 value was cut to 254 bytes"), std::string::npos) << log;
  RunResult rows = ReadBack("dbf", dir_ / "got.dbf");
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(Lines(rows.out), (std::vector<std::string>{R"(["ID", "NOTE"])", R"(["1", "short"])",
                                                       "[\"2\", \"" + std::string(254, 'x') + "\"]",
                                                       R"(["3", null])"}))
      << rows.err;
  EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"dbf.exp", "fd.cfg", "got.dbf", "log.txt", "status.txt"}));
}

TEST_F(TabrunOutputFiles, ALinkToDevStdoutWithTheOutputAppendedToALogKeepsTheLogAndTheLink) {
  // A writer that streams (CSV) and one whose bytes are copied at the end (RTF).
  for (const std::string ext : {"csv", "rtf"}) {
    SCOPED_TRACE(ext);
    const std::string ref = dir_ / ("ref." + ext), link = dir_ / ("out." + ext), log = dir_ / ("cron-" + ext + ".log");
    RunResult toFile = RunTabrun(dir_.Path(), {JobFile("ref.cfg", Job("Tables", "public.items", ref))});
    ASSERT_EQ(toFile.status, 0) << toFile.out;
    std::filesystem::create_symlink("/dev/stdout", link);
    WriteFile(log, "earlier line\n");
    JobFile("link.cfg", Job("Tables", "public.items", link));
    RunResult run = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " link.cfg >>" + ShellQuote(log) +
                                              "; echo $? >status.txt; }");
    EXPECT_EQ(ReadFile(dir_ / "status.txt"), "0\n") << run.err;
    // The log gets the data after its earlier line; the run's lines go to standard error.
    EXPECT_TRUE(ReadFile(log) == "earlier line\n" + ReadFile(ref)) << ReadFile(log).substr(0, 200);
    EXPECT_NE(run.err.find("public.items: 300 records exported to " + link + "\n"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/stdout");
  }
  // The output named as the very file the run's output is appended to: written through the descriptor.
  const std::string log = dir_ / "self.csv";
  WriteFile(log, "earlier line\n");
  JobFile("self.cfg", Job("Tables", "public.items", log));
  RunResult run = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " self.cfg >>self.csv; echo $? >status.txt; }");
  EXPECT_EQ(ReadFile(dir_ / "status.txt"), "0\n") << run.err;
  EXPECT_TRUE(ReadFile(log) == "earlier line\n" + ReadFile(dir_ / "ref.csv")) << ReadFile(log).substr(0, 200);
  EXPECT_NE(run.err.find("public.items: 300 records exported to " + log + "\n"), std::string::npos) << run.err;
}

TEST_F(TabrunOutputFiles, APageSetToAPipeFailsAndWritesNothing) {
  std::filesystem::create_directories(dir_ / "pipe");
  const std::string fifo = dir_ / "pipe/items.html";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return RunShell(dir_.Path(), "cat " + ShellQuote(fifo)); });
  RunResult run = RunTabrun(dir_.Path(), {JobFile("pipe.cfg", Job("Tables", "public.items", fifo,
                                                                    "[HTML]\nFileRecCount=100\nGenerateIndex=1\n"))});
  // Nothing opened the pipe: a writer of the test's own lets the reader end.
  while (reader.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  const std::string got = reader.get().out;
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("public.items: A page set cannot be written to '" + fifo +
                         "', which is not a regular file: its pages would be named after it"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(got, "");
  EXPECT_EQ(Names(dir_ / "pipe"), std::vector<std::string>{"items.html"});
}

TEST_F(TabrunOutputFiles, APageSetWithoutIndexKeepsALinkAtItsName) {
  std::filesystem::create_directories(dir_ / "out");
  WriteFile(dir_ / "out/kept.html", "kept");
  std::filesystem::create_symlink("kept.html", dir_ / "out/items.html");
  RunResult run = RunTabrun(dir_.Path(), {JobFile("job.cfg", Job("Tables", "public.items", dir_ / "out/items.html",
                                                                   "[HTML]\nFileRecCount=100\nGenerateIndex=0\n"))});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "out/items.html"));
  EXPECT_EQ(ReadFile(dir_ / "out/kept.html"), "kept");
  EXPECT_EQ(Names(dir_ / "out"), (std::vector<std::string>{"items.html", "items01.html", "items02.html",
                                                           "items03.html", "kept.html"}));
}

TEST_F(TabrunOutputFiles, AShorterPageSetLeavesNoStalePage) {
  std::filesystem::create_directories(dir_ / "out");
  const std::string out = dir_ / "out/items.html";
  RunResult first = RunTabrun(dir_.Path(), {JobFile("first.cfg", Job("Tables", "public.items", out,
                                                                       "[HTML]\nFileRecCount=50\nGenerateIndex=1\n"))});
  ASSERT_EQ(first.status, 0) << first.out;
  ASSERT_EQ(Names(dir_ / "out").size(), 7u);  // the index and six pages
  // A link where the earlier set's seventh page would be is not the export's to delete.
  std::filesystem::create_symlink("items.html", dir_ / "out/items07.html");
  RunResult second = RunTabrun(dir_.Path(), {JobFile("second.cfg", Job("Tables", "public.items", out,
                                                                        "[HTML]\nFileRecCount=150\nGenerateIndex=1\n"))});
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(Names(dir_ / "out"),
            (std::vector<std::string>{"items.html", "items01.html", "items02.html", "items07.html"}));
  EXPECT_NE(second.out.find("public.items: " + std::string(dir_ / "out/items07.html") +
                            " is left from an earlier page set: it is not a regular file, so it was not removed"),
            std::string::npos)
      << second.out;
  EXPECT_NE(ReadFile(dir_ / "out/items02.html").find("row 300"), std::string::npos);
}

// Who runs the two exports of one DBF, and into what folder.
struct TwoRunsCase {
  const char* name;
  bool asNobody;  // run as the unprivileged user nobody, else as the test's user
  mode_t folderMode;
};

class TabrunTwoRuns : public TabrunOutputFiles, public ::testing::WithParamInterface<TwoRunsCase> {};

// Two runs writing one DBF, the first held between its two renames: the second says once that it
// waits, and places its set after the first, whole (its table with its own memo file). Also in a drop
// folder that its writers may not read, locked through a file in /tmp that stands for it.
TEST_P(TabrunTwoRuns, TwoRunsWritingOneDbfPlaceTheirSetsOneAfterTheOther) {
  const TwoRunsCase& c = GetParam();
  const std::string folder = dir_ / "out";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), c.folderMode);
  const std::string gate = dir_ / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  ::chmod(gate.c_str(), 0666);
  const std::string jobA = JobFile("a.cfg", Job("Tables", "public.run_a", folder + "/t.dbf"));
  const std::string jobB = JobFile("b.cfg", Job("Tables", "public.run_b", folder + "/t.dbf"));
  std::string tabrun = TABRUN_PATH;
  if (c.asNobody) {
    std::filesystem::create_directories(dir_ / "bin");
    tabrun = dir_ / "bin/Tabrun";
    std::filesystem::copy_file(TABRUN_PATH, tabrun);
    ::chmod(tabrun.c_str(), 0755);
  }
  auto start = [&](const std::string& job, bool gated, const std::string& output) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(dir_.Path().c_str()) != 0) ::_exit(100);
      if (!std::freopen(output.c_str(), "w", stdout)) ::_exit(102);
      const std::string gateVar = "VANTORY_TEST_PLACED_GATE=" + (gated ? gate : std::string());
      if (c.asNobody)
        ::execl("/usr/sbin/runuser", "runuser", "-u", "nobody", "--", "/usr/bin/env", gateVar.c_str(),
                tabrun.c_str(), job.c_str(), static_cast<char*>(nullptr));
      else
        ::execl("/usr/bin/env", "env", gateVar.c_str(), tabrun.c_str(), job.c_str(), static_cast<char*>(nullptr));
      ::_exit(101);
    }
    return child;
  };
  auto finish = [](pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  const std::string waiting = "public.run_b: waiting for another export into " + folder + "\n";
  // Run A stops after putting its first file (the table) in place: it has opened the gate to read.
  const pid_t a = start(jobA, true, dir_ / "a.out");
  ASSERT_GT(a, 0);
  int held = -1;
  for (int i = 0; i < 1200 && held < 0; ++i) {
    held = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (held < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(held, 0) << "run A never reached its renames";
  // Run B runs meanwhile, until it ends or says that it waits for the output's lock, and then a little
  // longer (it waits on, and says so no more).
  const pid_t b = start(jobB, false, dir_ / "b.out");
  ASSERT_GT(b, 0);
  int statusB = -1;
  for (int i = 0; i < 1200; ++i) {
    int status = 0;
    if (::waitpid(b, &status, WNOHANG) == b) {
      statusB = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (ReadFile(dir_ / "b.out").find(waiting) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::close(held);
  EXPECT_EQ(finish(a), 0);
  if (statusB < 0) statusB = finish(b);
  EXPECT_EQ(statusB, 0);
  const std::string outB = ReadFile(dir_ / "b.out");
  std::size_t said = 0;
  for (std::size_t at = outB.find(waiting); at != std::string::npos; at = outB.find(waiting, at + 1)) ++said;
  EXPECT_EQ(said, 1u) << outB;
  EXPECT_LT(outB.find(waiting), outB.find("public.run_b: 5 records exported")) << outB;
  EXPECT_EQ(outB.find("WARNING"), std::string::npos) << outB;
  EXPECT_EQ(ReadFile(dir_ / "a.out").find("waiting"), std::string::npos) << ReadFile(dir_ / "a.out");
  // B put its set in place after A's: B's table with B's memo file.
  RunResult rows = ReadBack("dbf", folder + "/t.dbf");
  EXPECT_EQ(rows.status, 0) << rows.err;
  std::vector<std::string> expected{R"(["ID", "NOTE"])"};
  for (int i = 1; i <= 5; ++i)
    expected.push_back("[\"" + std::to_string(i) + "\", \"" + std::string(100 + 900 * (i % 2), 'b') + "\"]");
  EXPECT_TRUE(Lines(rows.out) == expected) << rows.out.substr(0, 300) << rows.err;
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"t.cpg", "t.dbf", "t.dbt"}));
  // A folder its writers may not read stands in /tmp as a file that stays, for every user to open.
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  const std::string lockFile = "/tmp/vantory-export." + std::to_string(static_cast<unsigned long long>(st.st_dev)) +
                               "." + std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".lock";
  struct stat lock {};
  const bool standIn = ::lstat(lockFile.c_str(), &lock) == 0;
  EXPECT_EQ(standIn, (c.folderMode & S_IROTH) == 0);
  if (standIn) {
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    EXPECT_EQ(lock.st_mode & 07777, 0644u);
    ::unlink(lockFile.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Tabrun, TabrunTwoRuns,
                         ::testing::Values(TwoRunsCase{"aFolderItsUserReads", false, 0755},
                                           TwoRunsCase{"aDropFolderAsAnUnprivilegedUser", true, 0333}),
                         [](const ::testing::TestParamInfo<TwoRunsCase>& info) { return std::string(info.param.name); });

TEST_F(TabrunOutputFiles, SighupMidExportLeavesThePreviousFileAndNoTemporaryFile) {
  std::filesystem::create_directories(dir_ / "out");
  WriteFile(dir_ / "out/big.csv", "previous");
  const pid_t child = StartPaused(JobFile("job.cfg", Job("Views", "public.slow", dir_ / "out/big.csv")));
  ASSERT_GT(child, 0);
  EXPECT_EQ(Names(dir_ / "out").size(), 2u);  // big.csv and the temporary file
  ASSERT_EQ(::kill(child, SIGHUP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  db_->Exec("UPDATE gate SET closed = false");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  EXPECT_EQ(Files(dir_ / "out"), (std::map<std::string, std::string>{{"big.csv", "previous"}}));
}

TEST_F(TabrunOutputFiles, TheTemporaryFileOfAKilledRunIsRemovedByTheNextRun) {
  std::filesystem::create_directories(dir_ / "out");
  WriteFile(dir_ / "out/big.csv", "previous");
  // A temporary file of another host that shares the folder is never touched.
  WriteFile(dir_ / "out/.big.csv.elsewhere.4242.a1b2c3d4", "another host's");
  const std::string job = JobFile("job.cfg", Job("Views", "public.slow", dir_ / "out/big.csv"));
  const pid_t child = StartPaused(job);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  db_->Exec("UPDATE gate SET closed = false");
  std::vector<std::string> left = Names(dir_ / "out");
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0], ".big.csv.elsewhere.4242.a1b2c3d4");
  EXPECT_EQ(left[1].rfind(".big.csv.", 0), 0u) << left[1];
  EXPECT_NE(left[1].find("." + std::to_string(child) + "."), std::string::npos) << left[1];

  RunResult r = RunTabrun(dir_.Path(), {job});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Names(dir_ / "out"), (std::vector<std::string>{".big.csv.elsewhere.4242.a1b2c3d4", "big.csv"}));
  EXPECT_EQ(Lines(ReadFile(dir_ / "out/big.csv")).size(), 8001u);
}

}  // namespace
