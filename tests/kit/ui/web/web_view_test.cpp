// The embedded web view on a local page: a completed document, scripts' results as JSON text,
// the history, a page printed to PDF and the profile's folder removed with the view.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <fstream>

#include "kit/ui/web/web_view.h"
#include "support/czekanie.h"
#include "support/test_support.h"

// The browser engine is built without the sanitizers: its own allocator pairs sizes that
// AddressSanitizer takes for mismatches, and it keeps objects until the process ends.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }

namespace kit::ui {
namespace {

// The tests load only their own local files; the engine's sandbox cannot start as root (CI).
const bool bez_piaskownicy = [] { return qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }();

/// Waits for the view's next document (false after 30 s without one).
bool czekaj_na_dokument(web_view& v) {
  QEventLoop petla;
  std::optional<bool> ok;
  const auto c = QObject::connect(&v, &web_view::document_complete, &petla, [&](bool b) {
    ok = b;
    petla.quit();
  });
  QTimer::singleShot(30000, &petla, &QEventLoop::quit);
  petla.exec();
  QObject::disconnect(c);
  return ok.value_or(false);
}

TEST(WebView, ScriptResultsComeAsJsonText) {
  EXPECT_EQ(js_result_json(QVariant()), "null");
  EXPECT_EQ(js_result_json(QVariant(QString("a\"b"))), "\"a\\\"b\"");
  EXPECT_EQ(js_result_json(QVariant(1)), "1");
  EXPECT_EQ(js_result_json(QVariant(true)), "true");
}

TEST(WebView, ALocalPageRunsScriptsPrintsAndGoesBack) {
  dira::test::temp_dir dir;
  const auto strona = dir / "a.html", druga = dir / "b.html";
  std::ofstream(strona) << "<html><body><input id='kod' value=''><p class='t'>DZIAŁ I-O</p></body></html>";
  std::ofstream(druga) << "<html><body><p>druga</p></body></html>";
  const auto folder = dir / "profil";
  {
    web_view v(folder);
    v.resize(800, 600);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    v.load(QUrl::fromLocalFile(QString::fromStdString(strona.string())));
    ASSERT_TRUE(czekaj_na_dokument(v));
    EXPECT_EQ(v.run_js_sync("document.querySelector('#kod')?1:0"), "1");
    EXPECT_EQ(v.run_js_sync("document.querySelector('#brak')?1:0"), "0");
    EXPECT_EQ(v.run_js_sync("document.querySelector('.t').innerHTML"), "\"DZIAŁ I-O\"");
    EXPECT_EQ(v.run_js_sync("undefined"), "null");
    EXPECT_EQ(v.run_js_sync("document.querySelector('#kod').value='KR1P'; document.querySelector('#kod').value"),
              "\"KR1P\"");

    bool wynik = false, gotowe = false;
    QEventLoop petla;
    v.print_to_pdf(dir / "a.pdf", [&](bool ok) {
      wynik = ok;
      gotowe = true;
      petla.quit();
    });
    QTimer::singleShot(30000, &petla, &QEventLoop::quit);
    if (!gotowe) petla.exec();
    EXPECT_TRUE(wynik);
    std::ifstream pdf(dir / "a.pdf", std::ios::binary);
    std::string poczatek(5, '\0');
    pdf.read(poczatek.data(), 5);
    EXPECT_EQ(poczatek, "%PDF-");

    v.load(QUrl::fromLocalFile(QString::fromStdString(druga.string())));
    ASSERT_TRUE(czekaj_na_dokument(v));
    v.back();
    ASSERT_TRUE(czekaj_na_dokument(v));
    EXPECT_EQ(v.url().fileName(), "a.html");
  }
  // The engine lets go of the profile's files a moment after the view.
  EXPECT_TRUE(dira::test::czekaj_az([&] { return !std::filesystem::exists(folder); }));
}

}  // namespace
}  // namespace kit::ui
