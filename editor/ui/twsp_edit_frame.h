#pragma once
// The coordinate editor frame: the elements of an object's geometry and the vertices of the
// focused element in two lists, a preview of the shape with its vertex markers, its
// measurements, the rotation of a point object, and the commands to switch closed and open, round
// to 1 cm, import vertices from a file or the clipboard, export them as text or WKT and copy them
// to the survey points. The geometry lives in the frame until its host saves it
// (editor/geometria_edycji.h). UI thread only.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "editor/geometria_edycji.h"
#include "editor/zapis_geometrii.h"
#include "kit/db/store.h"

class QAction;
class QDoubleSpinBox;
class QPlainTextEdit;
class QTableWidget;

namespace kit::gis {
class viewer;
}

namespace dira {

struct uslugi_edytora;

class Twsp_edit_frame : public QWidget {
 public:
  explicit Twsp_edit_frame(QWidget* parent = nullptr);
  ~Twsp_edit_frame() override;

  // --- what the host sets ---
  kit::db::store* db = nullptr;  ///< the project: the copy to the survey points writes there
  std::string epsg;              ///< the project's system, for the reduced area
  const uslugi_edytora* uslugi = nullptr;
  /// The geometry or the angle changed in the frame.
  std::function<void()> zmieniono;
  /// Survey points were written (the host reloads the "Punkty" layer).
  std::function<void()> zapisano_punkty;
  /// What "Zapisz zmiany" saves with (the geometry window's host sets it; the editor saves itself).
  const kontekst_edycji* kontekst = nullptr;
  /// The class of a new object saved by "Zapisz zmiany" (the map's current layer).
  std::string warstwa;
  /// "Zapisz zmiany" saved (the host brings the map up to date).
  std::function<void(const wynik_zapisu_geometrii&)> zapisano;
  /// The layer choice of a moved boundary point's shared vertices: the chosen layers, nothing
  /// for "Anuluj"; the dialog "Wskaż warstwy" by default.
  std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>& oferowane)> wskaz_warstwy;

  // --- the geometry ---
  /// Loads the record's geometry and angle; an empty record gives empty lists.
  void zaladuj_ob(const kit::db::record& o);
  const geometria_edycji& geometria() const { return m_g; }
  /// The angle in degrees while the rotation panel shows (a point object); nothing otherwise.
  std::optional<double> kat() const;
  /// Plane area of the previewed polygon (0 when it is none).
  double pow_mat = 0;
  /// Shows the "Nowy obiekt" command (the host shows it when the geometry is empty).
  void pokaz_nowy_obiekt(bool on);
  /// Shows "Zapisz zmiany" (the geometry window).
  void pokaz_zapisz(bool on);
  /// The row "Zapisz zmiany" writes (the one loaded; after adding a new object, that one).
  int64_t id_o = 0;
  /// "Zapisz zmiany": the edited geometry into row id_o, or a new object of `warstwa`.
  wynik_zapisu_geometrii zapisz_zmiany();

  // --- commands (also for tests) ---
  void zaokraglij();
  void zmien_geometrie();
  void nowy(int typ);
  /// Imports rows into the focused element; false (with the message) when there is no element.
  bool importuj(const std::vector<std::pair<std::optional<double>, std::optional<double>>>& wiersze);
  void focus_element(int element);
  int element_w_fokusie() const { return m_element; }
  /// The text of the information memo.
  QString opis() const;

 protected:
  /// The preview fits its shape once it has its real size.
  void showEvent(QShowEvent* e) override;

 private:
  void zbuduj_listy();
  void pokaz_wierzcholki();
  void odswiez_podglad();
  void zaznacz_wierzcholek();
  void komorka_zmieniona(int row, int col);
  void wierzcholek_wstaw(bool na_koncu);
  void wierzcholek_usun();
  void podglad_klik(double x_mapy, double y_mapy);
  void import_z(bool schowek);
  void eksport_txt_plik();
  void eksport_wkt_plik();
  void do_punktow();
  bool pytaj_nadpisanie(const QString& plik);
  void zmieniono_geometrie();

  geometria_edycji m_g;
  int m_element = 0;
  bool m_wypelnianie = false;
  bool m_punkt = false;  ///< the rotation panel shows
  QTableWidget* m_elementy = nullptr;
  QTableWidget* m_wierzcholki = nullptr;
  kit::gis::viewer* m_podglad = nullptr;
  QPlainTextEdit* m_info = nullptr;
  QWidget* m_pnl_point = nullptr;
  QDoubleSpinBox* m_kat = nullptr;
  QAction* m_nowy_akcja = nullptr;
  QAction* m_zmien = nullptr;
  QAction* m_zapisz = nullptr;
};

/// "Wskaż warstwy": the layers whose objects share the moved boundary point, all ticked; the
/// ticked ones after "OK", nothing after "Anuluj".
std::optional<std::vector<std::string>> okno_wskaz_warstwy(QWidget* rodzic, const std::vector<std::string>& oferowane);

/// Rows of x and y from plain text, one vertex a line: "x y" or "number x y" with blanks, tabs or
/// ";" between and "," or "." before the decimals; a line without two numbers gives nothing.
std::vector<std::pair<std::optional<double>, std::optional<double>>> wiersze_z_tekstu(const std::string& tekst);

}  // namespace dira
