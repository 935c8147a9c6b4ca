// PDFs built to exhaust the machine, and runs killed in their write: each operation refuses the
// file naming it, in bounded memory, and what a killed run left is gone with the next run.
// The hostile files are written by Python here (zlib and a page tree by hand); each operation
// runs in a child process (this binary again), whose growth of memory and processor time are
// measured by getrusage.
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "kit/io/process.h"
#include "kit/pdf/pdf.h"
#include "support/pliki_pdf.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// A PDF written by hand (tools/pdf_reczny.py): "bomba" one page whose content is 1 GiB of spaces
/// deflated to about 1 MB, "powtorzona" one page listed 500,000 times in the page tree, "duzo"
/// 20001 pages.
fs::path wrogi(const fs::path& dir, const std::string& rodzaj) {
  const fs::path f = dir / (rodzaj + ".pdf");
  const auto r = kit::io::run("python3", {(fs::path(DIRA_SOURCE_DIR) / "tools" / "pdf_reczny.py").string(), rodzaj, f.string()},
                              std::chrono::minutes(2), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return f;
}

/// What an operation did in a child process: refused or not, why, and what it cost.
struct wynik_dziecka {
  bool udane = true;
  kit::pdf::problem problem;
  long przyrost_kb = -1;  ///< peak resident memory above what the child had before the operation
  double sekundy = -1;    ///< processor time of the operation, whatever else the machine runs
};

long rss_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
  return -1;
}

double czas_procesora() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

/// The operations the child may be asked for, by name: each on a file, writing to `cel`.
bool operacja(const std::string& nazwa, const fs::path& f, const fs::path& cel, kit::pdf::problem& p) {
  const fs::path we[] = {f};
  if (nazwa == "check") return kit::pdf::check(f, &p);
  if (nazwa == "normalise") return kit::pdf::normalise(f, cel, &p);
  if (nazwa == "merge") return kit::pdf::merge(we, cel, &p);
  if (nazwa == "assemble") return kit::pdf::assemble(we, cel, {}, &p);
  if (nazwa == "inspect") return !(p = kit::pdf::inspect(f));
  if (nazwa == "page_count") return kit::pdf::page_count(f, &p).has_value();
  if (nazwa == "page_sizes") return kit::pdf::page_sizes_mm(f, &p).has_value();
  return false;
}

// The child half: one operation named by the parent, its outcome and cost on stdout. It runs as
// a process of its own, the sanitizer's quarantine of freed memory off, so that the memory told
// is the operation's own.
TEST(hostile_pdfs, Dziecko) {
  const char* op = std::getenv("DIRA_WROGI_OP");
  if (!op) GTEST_SKIP() << "child side of the hostile PDFs";
  const long przed = rss_kb();
  const double t0 = czas_procesora();
  kit::pdf::problem p;
  const bool udane = operacja(op, std::getenv("DIRA_WROGI_PLIK"), std::getenv("DIRA_WROGI_CEL"), p);
  const double t = czas_procesora() - t0;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("WYNIK %d %d %d %ld %.3f %s\n", udane ? 1 : 0, static_cast<int>(p.why), p.page, ru.ru_maxrss - przed, t,
              p.file.c_str());
}

wynik_dziecka w_dziecku(const std::string& op, const fs::path& plik, const fs::path& cel) {
  setenv("DIRA_WROGI_OP", op.c_str(), 1);
  setenv("DIRA_WROGI_PLIK", plik.c_str(), 1);
  setenv("DIRA_WROGI_CEL", cel.c_str(), 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_przed = asan ? asan : "";
  setenv("ASAN_OPTIONS", (asan_przed + (asan_przed.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
  const auto r = kit::io::run(fs::read_symlink("/proc/self/exe"), {"--gtest_filter=hostile_pdfs.Dziecko"},
                              std::chrono::minutes(5), true);
  if (asan) setenv("ASAN_OPTIONS", asan_przed.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  for (const char* z : {"DIRA_WROGI_OP", "DIRA_WROGI_PLIK", "DIRA_WROGI_CEL"}) unsetenv(z);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  wynik_dziecka w;
  const auto at = r.out.find("WYNIK ");
  if (at == std::string::npos) return w;
  int udane = 1, why = 0, page = 0;
  long kb = -1;
  double s = -1;
  char f[4096] = {};
  if (std::sscanf(r.out.c_str() + at, "WYNIK %d %d %d %ld %lf %4095s", &udane, &why, &page, &kb, &s, f) >= 5)
    w = {udane != 0, {static_cast<kit::pdf::refusal>(why), f, page}, kb, s};
  return w;
}

// A 1 MB page inflating to 1 GB took 3.1 GB and 12.5 s in the check and the normalisation; a
// page listed 500,000 times was counted as 500,000 pages and its merge passed 3 GB in 29 s.
// Each is refused, naming the file, in well under 200 MB (a bound only a fault reaches: the
// refusal takes a few MB); the processor time is printed, not bounded, as a loaded machine
// stretches it.
TEST(hostile_pdfs, a_page_bomb_and_a_repeated_page_tree_are_refused_in_bounded_memory) {
  dira::test::temp_dir dir;
  const fs::path bomba = wrogi(dir.path(), "bomba"), powtorzona = wrogi(dir.path(), "powtorzona");
  EXPECT_LT(fs::file_size(bomba), 2u << 20);
  const fs::path cel = dir / "wynik.pdf";
  using kit::pdf::refusal;
  struct przypadek {
    const char* op;
    fs::path plik;
    refusal why;
  };
  const przypadek przypadki[] = {
      {"check", bomba, refusal::content_too_large},     {"normalise", bomba, refusal::content_too_large},
      {"merge", bomba, refusal::content_too_large},     {"assemble", bomba, refusal::content_too_large},
      {"inspect", bomba, refusal::content_too_large},   {"check", powtorzona, refusal::repeated_page},
      {"normalise", powtorzona, refusal::repeated_page}, {"merge", powtorzona, refusal::repeated_page},
      {"page_count", powtorzona, refusal::repeated_page}, {"page_sizes", powtorzona, refusal::repeated_page},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.op) + " of " + p.plik.filename().string());
    const auto w = w_dziecku(p.op, p.plik, cel);
    EXPECT_FALSE(w.udane);
    EXPECT_EQ(w.problem.why, p.why);
    EXPECT_EQ(w.problem.file, p.plik);
    if (p.why == refusal::content_too_large) EXPECT_EQ(w.problem.page, 1);
    EXPECT_GE(w.przyrost_kb, 0);
    EXPECT_LT(w.przyrost_kb, 200 * 1024) << "kB";
    EXPECT_GE(w.sekundy, 0);
    std::printf("%s of %s: %ld kB, %.2f s\n", p.op, p.plik.filename().c_str(), w.przyrost_kb, w.sekundy);
    const std::string tekst = kit::pdf::message(w.problem);
    EXPECT_NE(tekst.find(p.plik.filename().string()), std::string::npos) << tekst;
    EXPECT_FALSE(fs::exists(cel));
    EXPECT_FALSE(fs::exists(dir / "wynik.pdf.tmp~"));
  }
  EXPECT_NE(kit::pdf::message({refusal::content_too_large, bomba, 1}).find("stronę 1"), std::string::npos);
  EXPECT_NE(kit::pdf::message({refusal::too_many_pages, bomba}).find("20000 stron"), std::string::npos);
}

// A page tree over the count is refused before its pages are taken, a good file is not.
TEST(hostile_pdfs, a_tree_past_the_page_limit_is_refused_and_a_good_file_passes) {
  dira::test::temp_dir dir;
  const fs::path f = wrogi(dir.path(), "duzo");
  ASSERT_EQ(dira::test::command_output("qpdf --show-npages '" + f.string() + "'"), "20001\n");
  kit::pdf::problem p;
  EXPECT_FALSE(kit::pdf::page_count(f, &p));
  EXPECT_EQ(p.why, kit::pdf::refusal::too_many_pages);

  QPdfWriter w(QString::fromStdString((dir / "dobry.pdf").string()));
  QPainter painter(&w);
  painter.drawText(100, 100, "dobry");
  painter.end();
  EXPECT_FALSE(kit::pdf::inspect(dir / "dobry.pdf"));
  kit::pdf::problem q;
  EXPECT_TRUE(kit::pdf::check(dir / "dobry.pdf", &q));
  EXPECT_FALSE(q);
}

/// The notes of runs in progress (the folder the operations keep them in).
fs::path folder_biegow() {
  const char* t = std::getenv("TMPDIR");
  return fs::path(t && *t ? t : "/tmp") / ("dira-pdf-" + std::to_string(getuid()));
}

bool ma_notatke(pid_t pid) {
  std::error_code ec;
  for (fs::directory_iterator it(folder_biegow(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(std::to_string(pid) + "-", 0) == 0) return true;
  return false;
}

// A killed operation left its "<target>.tmp~" (up to 48 MB) that a run to another target never
// removed. The temporary file here is a FIFO nobody reads, so that the run stops in its write
// until it is killed.
TEST(hostile_pdfs, a_killed_runs_temporary_file_goes_with_the_next_run_whatever_its_target) {
  dira::test::temp_dir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  // Two pages of noise: far more than a pipe holds.
  const fs::path wejscie = dir / "szum.pdf";
  {
    QPdfWriter w(QString::fromStdString(wejscie.string()));
    QPainter p(&w);
    QImage img(800, 800, QImage::Format_RGB32);
    std::mt19937 los(7);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, los());
    p.drawImage(QRectF(0, 0, 4000, 4000), img);
    w.newPage();
    p.drawImage(QRectF(0, 0, 4000, 4000), img.mirrored());
    p.end();
  }
  ASSERT_GT(fs::file_size(wejscie), 1u << 20);
  const fs::path cel = dir / "a" / "operat.pdf", tmp = dir / "a" / "operat.pdf.tmp~";
  ASSERT_EQ(mkfifo(tmp.c_str(), 0600), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const fs::path we[] = {wejscie};
    kit::pdf::merge(we, cel);
    _exit(0);
  }
  ASSERT_TRUE(dira::test::czekaj_na([&] { return ma_notatke(pid); })) << "the run noted its temporary file before writing it";
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(fs::symlink_status(tmp)));
  EXPECT_FALSE(fs::exists(cel));

  // The next run, of another operation to another folder.
  const fs::path we[] = {wejscie};
  ASSERT_TRUE(kit::pdf::merge(we, dir / "b" / "inny.pdf"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp))) << "the killed run's temporary file is gone";
  EXPECT_FALSE(ma_notatke(pid));
  EXPECT_EQ(kit::pdf::page_count(dir / "b" / "inny.pdf"), 2);
}

}  // namespace
