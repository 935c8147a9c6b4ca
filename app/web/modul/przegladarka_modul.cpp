// The module the program loads for its first web page (app/web/przegladarka_web.h): the
// page browser over the embedded web view, made through one C entry point.
#include <QUrl>
#include <memory>

#include "app/ui/zakladka_www.h"
#include "kit/ui/web/web_view.h"

namespace dira {

class przegladarka_web : public przegladarka_strony {
 public:
  explicit przegladarka_web(const std::filesystem::path& folder) : m_view(std::make_unique<kit::ui::web_view>(folder)) {
    QObject::connect(m_view.get(), &kit::ui::web_view::document_complete, m_view.get(), [this](bool ok) {
      if (po_dokumencie) po_dokumencie(ok);
    });
  }
  QWidget* widget() override { return m_view.get(); }
  void zaladuj(const std::string& adres) override {
    m_view->load(QUrl::fromUserInput(QString::fromStdString(adres)));
  }
  void wstecz() override { m_view->back(); }
  void naprzod() override { m_view->forward(); }
  void odswiez() override { m_view->reload(); }
  void pokaz_html(const std::string& html) override { m_view->set_html(QString::fromStdString(html)); }
  void drukuj_pdf(const std::filesystem::path& plik, std::function<void(bool ok)> gotowe) override {
    m_view->print_to_pdf(plik, std::move(gotowe));
  }
  std::optional<std::string> uruchom_js(const std::string& skrypt) override {
    // The viewer answers within a second or two; a minute without an answer is none.
    const auto w = m_view->run_js_sync(QString::fromStdString(skrypt), std::chrono::seconds(60));
    if (!w) return std::nullopt;
    return w->toStdString();
  }

 private:
  std::unique_ptr<kit::ui::web_view> m_view;
};

}  // namespace dira

/// A new browser whose cache lives in the folder; the caller owns it.
extern "C" __attribute__((visibility("default"))) dira::przegladarka_strony* dira_nowa_przegladarka_web(
    const char* folder);

dira::przegladarka_strony* dira_nowa_przegladarka_web(const char* folder) {
  return new dira::przegladarka_web(folder);
}
