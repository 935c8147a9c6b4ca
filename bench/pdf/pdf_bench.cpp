// Pages of a PDF drawn as pictures, as the picture dialog draws a PDF page for the map:
// DIRA_BENCH_PDF_PAGES A4 pages (default 50) of text at 200 dpi, one render_page call each,
// beside pdftoppm drawing the same pages at the same resolution into raw PPM files; goal:
// within 2 times pdftoppm ("razy_pdftoppm").
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "kit/pdf/pdf.h"

namespace {

namespace fs = std::filesystem;

int stron() {
  const char* ile = std::getenv("DIRA_BENCH_PDF_PAGES");
  return ile ? std::atoi(ile) : 50;
}

void BM_render_page(benchmark::State& state) {
  const int n = stron();
  const fs::path dir = fs::temp_directory_path() / ("dira-bench-pdf-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pdf = dir / "a4.pdf";
  {
    QPdfWriter w(QString::fromStdString(pdf.string()));
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    for (int s = 0; s < n; ++s) {
      if (s) w.newPage();
      p.drawRect(400, 400, 8000, 12000);
      for (int l = 0; l < 50; ++l)
        p.drawText(600, 600 + l * 230, QString("Strona %1 wiersz %2: działka 213/2, obręb 0001 Zalesie").arg(s + 1).arg(l));
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(("pdftoppm -r 200 '" + pdf.string() + "' '" + (dir / "ppm").string() + "'").c_str()) != 0)
    state.SkipWithError("pdftoppm");
  const double ppm_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto t1 = std::chrono::steady_clock::now();
  for (auto _ : state)
    for (int s = 1; s <= n; ++s) {
      const auto img = kit::pdf::render_page(pdf, s, 200);
      if (!img) state.SkipWithError("render_page");
      else state.counters["szerokosc"] = img->width();
      benchmark::DoNotOptimize(img);
    }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  state.counters["stron"] = n;
  state.counters["pdftoppm_s"] = ppm_s;
  state.counters["razy_pdftoppm"] = s / static_cast<double>(state.iterations()) / ppm_s;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_render_page)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
