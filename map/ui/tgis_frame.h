#pragma once
// The map frame: the viewer of the map kit with its legend, over the map of one project (the main
// map or an atlas sheet). The logic lives in mapa_projektu; the frame adds the widgets, the
// settings of opcje.ini, the undo menus and the style menu, holds the map's tools as controllers
// of its viewer (map/ui/narzedzie_mapy.h: the registry, the active tool set, the gesture they
// share) and serves the other subsystems through usluga_mapy (map_service/usluga_mapy.h), the
// helpers of common/ through mapa_uslugi.

#include "kit/db/store.h"

#include <QImage>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>

#include "kit/gis/ui/legend.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/droga_klikniecia.h"
#include "map/mapa_projektu.h"
#include "map/narzedzia_klik.h"
#include "map_service/naprawa.h"
#include "map/narzedzia.h"
#include "map/przeksztalcenia.h"
#include "map/rysowanie.h"
#include "map/style_zestawy.h"
#include "map/ui/narzedzie_mapy.h"
#include "map/ui/widgety_mapy.h"
#include "map_service/usluga_sceny.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QToolBar;

namespace dira {

class edycja_mapy;

/// What a map frame serves: the main map (or a comparison map: with its legend, and the first
/// one becomes the map of common/mapa_uslugi.h), or an atlas sheet's map (no legend).
enum class tryb_mapy { glowna, atlas };

/// What the window around a map frame lends it, handed in once (Tgis_frame::zarejestruj); every
/// part may stay unset.
struct powloka_mapy {
  /// The window's no-project message.
  std::function<void()> brak_projektu;
  /// The confirmation before objects are moved, scaled or rotated, a layer replaced or removed
  /// (unset: a question box).
  std::function<bool(const QString& pytanie)> pytanie;
  /// Opens the object editor on an object of the map: a double click on a shape, or "Edytuj
  /// obiekt" of the bar for the object last clicked.
  std::function<void(int64_t id_obj)> edytuj_obiekt;
  /// Opens the object editor on an object drawn on a register layer, not yet stored; the row id
  /// once the editor stored it, 0 when it did not. Unset: such drawings are not stored.
  std::function<int64_t(const kit::db::record& obiekt)> nowy_obiekt_rejestrowy;
  /// The bar's "Geometria obiektu": the coordinate editor of the object last clicked (0: none,
  /// so that a new one can be drawn by coordinates).
  std::function<void(int64_t id_obj)> geometria_obiektu;
  /// The layers the label tool labels, each name followed by "|": the window's list, kept with
  /// its options (unset: the frame's own, for as long as it lives).
  std::string* warstwy_do_etykiet = nullptr;
};

/// A press of the left button as the frame and its tools share it.
struct gest_mapy {
  QPointF punkt;             ///< where the left button went down
  bool wcisniety = false;    ///< the press is in force (the drawing tools keep it between clicks)
  bool przesunieto = false;  ///< the mouse moved since
  bool dwuklik = false;      ///< the release that follows is a double click's, no click
};

/// The style folders of the running program (its data folders, common/katalogi.h).
miejsca_stylow miejsca_stylow_programu();

class Tgis_frame : public QWidget, public usluga_sceny {
  Q_OBJECT

 public:
  using klikniety_ksztalt = dira::klikniety_ksztalt;

  explicit Tgis_frame(QWidget* parent = nullptr);
  ~Tgis_frame() override;

  /// Prepares the frame for a project client and a working mode.
  void init(kit::db::store* db, tryb_mapy tryb = tryb_mapy::glowna);
  void init2() {}

  mapa_projektu& mapa() { return *m_mapa; }
  kit::db::store* db() const { return m_db; }
  /// The context the map's tools write in: the project map's, with the frame's store.
  kontekst kontekst_zapisu() const;
  /// Takes what the window lends the map, in place of what it lent before.
  void zarejestruj(powloka_mapy p);
  const powloka_mapy& powloka() const { return m_powloka; }
  /// The label tool's layers (the window's list when it lent one).
  std::string& warstwy_do_etykiet() { return m_powloka.warstwy_do_etykiet ? *m_powloka.warstwy_do_etykiet : m_warstwy_do_etykiet; }
  /// The frame's widgets, for the map's own controllers and the shell's layout of the map
  /// (map/ui/widgety_mapy.h); other windows take the map service.
  widgety_mapy widgety() const { return m_w; }
  /// The widgets while the frame and its controllers build them.
  widgety_mapy& widgety_do_budowy() { return m_w; }
  /// The signed-in account's rights, read from the account server at each map load.
  const prawa_konta& prawa() const { return m_prawa; }
  /// Takes the account's rights as a load would read them (a map whose rights come elsewhere).
  void ustaw_prawa(const prawa_konta& p) { m_prawa = p; }

  tryb_mapy tryb_pracy = tryb_mapy::glowna;
  bool open_map_progress = true;
  bool open_map_GUI = true;
  /// The map shows another project's database: a click goes to the window that owns it alone.
  bool baza_zewnetrzna = false;
  bool v_egib = true, v_bdot = true, v_gesut = true;
  /// Where style sets are looked for (the program's folders by default).
  miejsca_stylow style = miejsca_stylow_programu();

  // --- the tools ---
  /// The controllers of the map's tools (map/ui/narzedzie_mapy.h).
  const rejestr_narzedzi& narzedzia() const { return m_narzedzia; }
  /// The active tool set.
  Tgis_tool_set narzedzie() const { return m_narzedzie; }
  /// Chooses a tool set: the gesture under way goes, the viewer's mode, its cursors and the
  /// buttons follow; false (and brak_projektu called) without a project.
  bool wybierz_narzedzie(Tgis_tool_set t);
  /// Changes the active set without the viewer (a picked label takes the move at once).
  void ustaw_narzedzie(Tgis_tool_set t) { m_narzedzie = t; }
  /// The press the controllers share.
  gest_mapy& gest() { return m_gest; }
  /// The editing tools: vertex editing and its bar, deleting, selection by intersection, buffer.
  edycja_mapy& edycja() { return *m_edycja; }
  /// Refills the drawing's active-layer box with the layers shown in the legend.
  void layers_do_akt_combo();
  /// New objects were stored: the layers they went to come to the map with their style, the
  /// objects are read, and the first becomes the object last shown.
  void zapisano_nowe(const std::vector<QString>& warstwy, const std::vector<int64_t>& nowe);
  /// The shape last clicked (none: nothing clicked or it went).
  void ustaw_klikniety(std::optional<klikniety_ksztalt> k) { m_klikniety = std::move(k); }

  // --- map operations ---
  void wczytaj_mape(kit::db::store* db, int dodi);
  void wczytaj_stylizacje(const std::string& naz, int id_styl, bool read_from_serwer, const QString& layer);
  void save_opc();
  /// "Całość": the project's objects with a margin.
  void extent_do_wektora();
  /// Rebuilds the legend's groups from the map's, and widens the legend to the names it lists.
  void odswiez_legende() override;
  /// Fills the undo (0) or redo (1) menu with the newest groups of this map.
  void pop_undoPopup(QMenu* menu, int rodzaj);
  /// "Zarządzanie stylami" of the style menu: the style manager, served by the layer panel while
  /// it lives (no other party replaces it).
  usluga_wlasciciela<std::function<void()>>& menedzer_stylow() { return m_menedzer_stylow; }

  // --- the map service (map_service/usluga_mapy.h) over the viewer and the project's map ---
  /// The viewer's map, for the map's own controllers and tests; other windows take the service.
  using usluga_sceny::scena;
  void refresh_layer(std::string_view layer, int colour) override;
  void refresh_one_obj(int64_t id) override;
  void styl_warstwy(std::string_view layer) override;
  void przerysuj() override;
  kit::gis::layer* dodaj_warstwe(std::unique_ptr<kit::gis::layer> l) override;
  kit::gis::vector_layer* nowa_warstwa(const QString& nazwa, int kolor) override { return m_mapa->make_layer(nazwa, kolor); }
  bool usun_warstwe(const QString& nazwa) override { return m_mapa->usun_warstwe(nazwa); }
  void wczytaj_styl(const std::string& zestaw, const QString& warstwa = {}) override {
    wczytaj_stylizacje(zestaw, 0, false, warstwa);
  }
  void zatrzymaj_rysowanie() override;
  void zablokuj() override;
  void odblokuj() override;
  int nr_mapy() const override { return m_mapa->dodi_map; }
  void przerysuj_zaznaczenie() override;
  std::optional<klikniety_ksztalt> klikniety() const override { return m_klikniety; }
  int64_t ostatni_obiekt() const override { return m_ostatni; }
  void ustaw_ostatni(int64_t id) override { m_ostatni = id; }
  QString sasiedzi_dzialki(int64_t id) override { return m_mapa->get_dz_sas(id); }
  kit::gis::extent widok() const override;
  void pokaz_zasieg(const kit::gis::extent& e) override;
  void wysrodkuj(const kit::gis::point& p) override;
  double powiekszenie() const override;
  void ustaw_powiekszenie(double zoom) override;
  int uklad_epsg() const override;
  void ustaw_uklad(int epsg) override;
  bool umiesc_obraz(const QString& plik) override;
  std::unique_ptr<mapa_innego_projektu> wczytaj_inny_projekt(kit::gis::map& scena, const kontekst& k,
                                                             const std::filesystem::path& plik,
                                                             std::string* blad_stylu) override;
  QObject* obiekt_mapy() override { return this; }
  void po_wskazaniu(QObject* odbiorca, std::function<void(int64_t id)> co) override;
  void po_przywroceniu(QObject* odbiorca, std::function<void(const QStringList& klasy)> co) override;
  void zapisano_obiekty(const QStringList& klasy) override { Q_EMIT przywrocono(klasy); }

 Q_SIGNALS:
  /// A click picked a shape (or a drawing made a new one); its object id (field id_obj, 0 when
  /// it has none). The panels hear of it on the click road (`panele`), not here.
  void obiekt_wskazany(qint64 id);
  /// An undo or redo group was restored; the classes (layers) of the objects it touched. Lists
  /// that show those objects reload.
  void przywrocono(const QStringList& klasy);

 private:
  void zbuduj_paski();
  void zbuduj_przyciski();
  void poszerz_legende();
  void undoClick(int64_t undo_id);
  void popraw_topologie();
  /// The viewer's events, handed to the controller of the active tool set.
  void GISMouseDown(QMouseEvent* e);
  void GISMouseMove(QMouseEvent* e);
  void GISMouseUp(QMouseEvent* e);
  void GISDblClick(QMouseEvent* e);
  void GISKeyDown(QKeyEvent* e);

  widgety_mapy m_w;
  QSplitter* m_split = nullptr;
  powloka_mapy m_powloka;
  std::string m_warstwy_do_etykiet;
  prawa_konta m_prawa;
  usluga_wlasciciela<std::function<void()>> m_menedzer_stylow;
  kit::db::store* m_db = nullptr;
  std::unique_ptr<mapa_projektu> m_mapa;
  std::optional<klikniety_ksztalt> m_klikniety;
  int64_t m_ostatni = 0;  ///< the id of the object last shown

  rejestr_narzedzi m_narzedzia;
  Tgis_tool_set m_narzedzie{Tgis_tool::gtSelect};
  gest_mapy m_gest;
  edycja_mapy* m_edycja = nullptr;
  /// The viewer's mode before a temporary pan with the right or middle button.
  kit::gis::viewer::mode m_tryb_przed_przesunieciem = kit::gis::viewer::mode::select;
};

}  // namespace dira
