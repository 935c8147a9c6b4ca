#pragma once
// The spatial plan's drawings and the main bar's menu "PZP": after a plan's GML is imported its
// drawings are downloaded once and shown as raster layers at the bottom of the map
// (pobierz_mpzp); "Legenda" places a legend picture linked from the drawings on the map or
// opens its link, "Dokumenty" opens the plan's formal documents, "Ustawienia" keeps the download
// folder and empties it of the drawings this program downloaded there.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/memtable/table.h"

class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTableView;

namespace kit::db {
class store;
}
namespace kit::ui {
class table_model;
}

namespace dira {

class Tmainfrm;

/// Fetches and shows the drawings of the objects with row ids id_first..id_last (the range an
/// import added); sets the project option "mpzp" and shows the menu. A drawing that cannot be
/// downloaded is told once (`informacja`, a message box when unset); the others still come.
/// The drawings shown.
int pobierz_mpzp(Tmainfrm& okno, bool okno_dialog, int64_t id_first, int64_t id_last,
                 const std::function<void(const QString&)>& informacja = {});

/// The drawings of the range downloaded into `folder` (once: a file there is used as it is) and
/// added to the map widget `mapa` as raster layers under the others, in the legend's rasters; a layer of
/// the file's name already on the map is left. The project option "rastry" lists their files.
int pokaz_rysunki(QWidget* mapa, kit::db::store& db, int64_t id_first, int64_t id_last, const std::filesystem::path& folder,
                  const std::function<void(const QString&)>& informacja = {});

/// The menu "PZP" (shown once the project has a plan): "Legenda", "Dokumenty", "Ustawienia",
/// "Pomoc".
QMenu* dodaj_menu_mpzp(Tmainfrm& okno, QMenuBar* pasek);

inline constexpr const char* msg_brak_planu =
    "W aktualnym projekcie brak informacji zaczytanych z pliku GML zawierającego dane planów zagospodarowania.";

/// "Ustawienia pobierania planów MPZP".
class Tmpzp_rastry_dlg : public QDialog {
 public:
  /// `mpzp_dir` the stored folder ("" the default `dir_docs` + "mpzp").
  Tmpzp_rastry_dlg(const std::string& mpzp_dir, std::filesystem::path dir_docs, QWidget* parent = nullptr);
  void policz_tif();
  void dirPropertiesButtonClick();
  /// "Wyczyść zawartość katalogu": the drawings this program downloaded into the folder go.
  void btn_cls_allClick();
  /// "OK": `ok`, and the folder to store in `wybrany` when it exists.
  void BitBtn1Click();

  bool ok = false;
  std::string wybrany;  ///< the folder to keep ("" when it does not exist: nothing is kept)
  QLineEdit* dir = nullptr;
  QLabel* lb_3 = nullptr;
  /// The Yes/No question (a message box unless a test replaces it).
  std::function<bool(const QString&)> pytanie;

 private:
  std::filesystem::path m_dir_docs;
};

/// "PZP legenda": the legend files linked from the plan's drawings.
class Tmpzp_legenda_dlg : public QDialog {
 public:
  Tmpzp_legenda_dlg(kit::db::store& db, std::filesystem::path dir_docs, QWidget* parent = nullptr);
  ~Tmpzp_legenda_dlg() override;
  /// "Wstaw na mapę": a picture link downloaded into "mpzp_leg" (`plik`), another web link opened.
  void BitBtn1Click();
  /// "Otwórz": the web links of the current row opened.
  void cxButton1Click();

  bool ok = false;
  std::string plik;
  kit::mem::table tt;
  QTableView* view = nullptr;
  /// Opens a web link (the system's browser unless a test replaces it).
  std::function<void(const std::string&)> otworz;
  /// A failed download is told (a toast unless a test replaces it).
  std::function<void(const std::string&)> powiadom;

 private:
  std::filesystem::path m_dir_docs;
  std::unique_ptr<kit::ui::table_model> m_model;
};

/// "PZP dokumenty": the plan's formal documents and their links.
class Tmpzp_dok_dlg : public QDialog {
 public:
  Tmpzp_dok_dlg(kit::db::store& db, QWidget* parent = nullptr);
  ~Tmpzp_dok_dlg() override;
  /// "Otwórz": the web links of the current row opened.
  void BitBtn1Click();

  bool ok = false;
  kit::mem::table tt;
  QTableView* view = nullptr;
  std::function<void(const std::string&)> otworz;

 private:
  std::unique_ptr<kit::ui::table_model> m_model;
};

}  // namespace dira
