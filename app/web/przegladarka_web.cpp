#include "app/web/przegladarka_web.h"

#include <QUrl>
#include <memory>

#include "app/ui/zakladka_www.h"
#include "kit/ui/web/web_view.h"

namespace dira {

namespace {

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

}  // namespace

void ustaw_przegladarke_web() {
  ustaw_fabryke_przegladarek(
      [](const std::filesystem::path& folder) -> std::unique_ptr<przegladarka_strony> {
        return std::make_unique<przegladarka_web>(folder);
      });
}

}  // namespace dira
