#pragma once
// The map of a project without its widgets: the layers of one map (the main map or an atlas
// sheet) built from the project's objects, their saved settings, refresh of layers and single
// objects, the one-time shape repair, grey drawing of data sets, the per-shape painting hook and
// the saving of layer settings. The map frame (map/ui) puts a viewer and a legend around it.

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/magazyn_opcji.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "model/odczyty_obiektow.h"

namespace dira {

/// Legend groups of an object map, in the order they are made.
inline const QString grupa_egb = QStringLiteral("EGiB");
inline const QString grupa_ges = QStringLiteral("GESUT");
inline const QString grupa_bdt = QStringLiteral("BDOT");
inline const QString grupa_red = QStringLiteral("Redakcja_mapy");
inline const QString grupa_inne = QStringLiteral("Inne");
inline const QString grupa_net = QStringLiteral("Usługi sieciowe");
inline const QString grupa_rastry = QStringLiteral("Rastry");

/// One entry of the layer order file.
struct kolejnosc_warstwy {
  std::string nazwa;
  int kolej = 0;
  int kolor = 0;
};
/// Sections "war1", "war2" ... up to the first without "nazwa" (at most 256).
std::vector<kolejnosc_warstwy> czytaj_kolejnosc(const std::filesystem::path& plik);

/// The layer a stored type goes into: the trimmed text after the first ':' when not empty; an atlas's
/// frames ("ATLAS_" and its name) keep the whole type.
QString nazwa_warstwy_typu(const QString& typ);

class mapa_projektu {
 public:
  explicit mapa_projektu(kit::gis::map& m);
  ~mapa_projektu();

  kit::gis::map& scena() { return m_map; }

  // --- state of the last load ---
  kit::db::store* db_map = nullptr;
  int dodi_map = 0;                  ///< 0 the main map, else the atlas sheet's id
  bool egb_szary = false, ges_szary = false, ot_szary = false;
  bool konto_serwisowe = false;      ///< the main service account: redaction layers listed
  /// The layer order file; default dir_common, else the program folder.
  std::filesystem::path plik_kolejnosci;
  /// The open project file: rasters missing at their path are looked up beside it.
  std::filesystem::path plik_projektu;
  /// The per-user style folder ("styl"): the administrator's saved styles go there too ("" none).
  std::filesystem::path folder_stylow;
  /// Snap margin of the editor in pixels (the marker size of the drawing layer).
  int snap_margin = 8;

  // --- hooks of the frame ---
  /// Called before and after the layers are built (the frame locks its viewer, detaches its legend).
  std::function<void(bool start)> na_ladowanie;
  /// One step of the load's progress (done, total).
  std::function<void(int, int)> postep;
  /// Regenerates the cartographic redaction of one object (id, code, map number).
  std::function<void(int64_t, const std::string&, int)> redakcja_odswiez;

  // --- legend groups: caption → layer names, in the order made ---
  const std::vector<std::pair<QString, std::vector<QString>>>& grupy() const { return m_grupy; }
  /// The group caption of a layer; "" when in none.
  QString grupa_warstwy(const QString& nazwa) const;
  bool jest_w_grupe_uslug_sieciowych(const QString& nazwa) const;
  /// Adds a layer made outside the project's objects (a background) with its z-order to the map
  /// and to a legend group; one of the same name goes first.
  void dodaj_warstwe_grupy(std::unique_ptr<kit::gis::layer> l, const QString& grupa, int z);
  /// Removes a layer from the map and from its group; false when there was none.
  bool usun_warstwe(const QString& nazwa);

  // --- loading ---
  /// Loads the map of the project k.Database (nullptr: none) with the context's settings, which
  /// the map keeps for what it does later (save_opc, fix_all_shape).
  void wczytaj_mape(const kontekst& k, int dodi);
  const kontekst& kontekst_mapy() const { return m_k; }
  kit::gis::vector_layer* make_layer(const QString& naz, int kolor);
  /// The plain look make_layer gives a new layer. A stored style that holds only this look was
  /// written when no style set could be found; it is nobody's choice.
  static bool wyglad_nowej_warstwy(const kit::gis::params_list& p);
  void dodaj_war3(kit::gis::vector_layer& ll, const QString& typ);
  /// The union of the extents of active layers outside the web services group (empty when none).
  kit::gis::extent extent_wektorow();
  /// What "Całość" shows: that union with a margin of 5% of its longer side all round, so that
  /// the objects at its edge stand clear of the map's frame (empty when the union is).
  kit::gis::extent extent_calosci();
  void fix_all_shape();

  // --- refresh ---
  /// Reloads the layer's objects from the project; an existing vector layer is refilled in
  /// place (look, state, drawing order and legend entry kept), a missing one is made.
  void refresh_layer(const QString& naz, int kolor);
  void refresh_one_obj(int64_t id_obj);
  void refresh_one_obj_by_typ(const QString& typ, int64_t id_obj);
  /// Reads the object again when the project's row no longer carries the stamp the map read
  /// (someone else stored or deleted it since); true when it did. A dialog that shows the
  /// object's row calls it first, so that the map shows what the dialog shows.
  bool odswiez_zmieniony(int64_t id_obj);
  QString get_dz_sas(int64_t id);
  /// When the map read each object it shows (its stamp then): the editing tools refuse to
  /// overwrite an object someone else stored since, and a refused object is read again.
  const odczyty_obiektow& odczyty() const { return m_odczyty; }
  /// The layer restyled after a refresh (the frame applies the style set "Dira" to it).
  std::function<void(const QString& layer)> styl_warstwy;

  // --- grey drawing ---
  /// Switches the flag of tag 0 (EGiB), 1 (BDOT) or 2 (GESUT), stores it and reverts the
  /// group's shapes when it goes off; false for another tag.
  bool przelacz_szary(int tag);

  // --- painting ---
  /// The paint-shape hook of every object layer.
  bool paint_shape(kit::gis::paint_ctx& ctx, const kit::gis::shape& s, kit::gis::section& sec);

  // --- styles the user chose ---
  /// The layer's style is the user's: chosen or changed by the user, or taken from the project,
  /// where such a choice was stored. Only these styles are stored by save_opc; a style that a
  /// set gave stays out of the project, so that the set still reaches the layer next time.
  void styl_wybrany(const QString& warstwa, bool wybrany = true);
  bool czy_styl_wybrany(const QString& warstwa) const { return m_style_wybrane.count(warstwa) > 0; }
  /// A whole set was chosen (the style menu): every layer's style is the user's.
  void wszystkie_style_wybrane();

  // --- settings ---
  /// Writes every layer's "_topmost", "_active", "_trans", "_epsg" options and, for the layers
  /// whose style is the user's, the style row "styl_ttk_" + name; then the view switches.
  void save_opc(bool v_egib, bool v_bdot, bool v_gesut);

 private:
  void usun_ksztalt_obj(kit::gis::vector_layer& l, int64_t id_obj);
  void ustawienia_warstwy(kit::gis::layer& l);
  void wczytaj_ksztalty(kit::gis::vector_layer& l, const QString& typ);
  void dodaj_do_grupy(const QString& grupa, const QString& warstwa);
  void warstwy_robocze();
  /// The project's enabled web services and its offline background, under its own layers.
  void wczytaj_podklady();
  void wczytaj_obrazy(const std::vector<int64_t>& ids);
  std::string prefiks_mapy() const;

  kit::gis::map& m_map;
  /// The options of the context of the last load (none before it).
  magazyn_opcji& opcje() const;
  kontekst m_k;  ///< the context of the last load
  std::vector<std::pair<QString, std::vector<QString>>> m_grupy;
  std::set<QString> m_style_wybrane;
  odczyty_obiektow m_odczyty;
  // Pictures of "GRAFIKA" frames, read on the main thread; the paint hook may run on a worker.
  std::mutex m_obrazy_lock;
  std::map<int64_t, QImage> m_obrazy;
};

}  // namespace dira
