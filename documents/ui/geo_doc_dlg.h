#pragma once
// "Baza aktów prawnych i innych dokumentów" (Tgeo_doc_dlg): the maker's legal-acts base read
// through its own client, searched, favourites ticked (kept in geo_doc.ini of the per-user
// folder), a reference copied or inserted into a letter, the act's page or PDFs opened in the
// browser (web addresses only). UI thread only.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace kit::db {
class rest_client;
}

namespace dira {

class panel_rejestru;

class Tgeo_doc_dlg : public QDialog {
 public:
  struct uslugi {
    /// The base's client signed in, or the warning to show (tests give their own).
    std::function<std::unique_ptr<kit::db::rest_client>(std::string& blad)> polacz;
    std::function<void(const QString&)> ostrzezenie, toast;
    std::function<void(const QString&)> schowek;
    /// Opens a web address in the browser.
    std::function<void(const QString&)> otworz_strone;
  };
  /// `folder`: where geo_doc.ini is kept (the per-user folder).
  Tgeo_doc_dlg(uslugi u, std::filesystem::path folder, QWidget* parent = nullptr);
  ~Tgeo_doc_dlg() override;

  /// The list from the base (when it is connected); the favourites from geo_doc.ini.
  void zaladuj();
  /// The reference of the current act; "" with no rows.
  std::string tekst_odnosnika();
  void kopiuj();
  void otworz();  ///< the best link of the current act
  void otworz_link(const char* pole);
  void wstaw();
  /// Ticks or unticks the act as a favourite.
  void przelacz_ulubione(int64_t id);
  /// Keeps the favourites (when the list was loaded).
  void zamknij();

  bool ok = false;
  std::string Txt;
  QAction* btn_ins = nullptr;
  panel_rejestru* lista = nullptr;
  QMenu* menu = nullptr;

 protected:
  void done(int r) override;

 private:
  uslugi m_u;
  std::filesystem::path m_folder;
  std::unique_ptr<kit::db::rest_client> m_klient;
  bool m_zaladowana = false;
};

}  // namespace dira
