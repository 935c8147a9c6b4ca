#pragma once
// The register extract of a parcel: its register data gathered from the project into memory
// tables (owners, holders, land uses, documents, buildings; for the registration-unit kind the
// unit's parcels and totals), and the values of the extract's template variables.

#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/rekordy.h"

namespace dira {

/// Kinds of extract templates, told by the first two characters of the template's description.
enum class rodzaj_wypisu { dzialka, jednostka, graficzny };
rodzaj_wypisu rodzaj_z_opisu(std::string_view opis);

/// The settings the extract reads; the panel fills them from the user's options on the server
/// and the project's options.
struct opcje_wypisu {
  const kodek_obj* schemat = &kodek_obj::schemat_2021();  ///< the project's schema
  bool metry = false;       ///< areas in whole square metres
  bool dod_ozn = true;      ///< the unit and parcel marks in the corner ("dod_ozn")
  bool data_gml = false;    ///< the date of the GML export instead of today ("data_gml")
  bool stopka_tak = false;  ///< the footer text ("wypis_stopka_txt_tak")
  std::string stopka_txt;   ///< "wypis_stopka_txt"
  bool stopka_naz_plik = false;  ///< the GML file's name in the footer ("wypis_stopka_naz_plik")
  std::string tyt_dz = "INFORMACJA Z REJESTRU GRUNTÓW";
  std::string tyt_jed = "WYPIS DLA JEDNOSTKI REJESTROWEJ";
  std::string zakres_id;  ///< project option: the import entries
  std::string plik_gml;   ///< project option: the file of the last import
  std::string id_pracy;   ///< project option: the work identifier
  bool szkic = true;      ///< the extract prints a sketch of the parcel
  int szkic2 = 0;         ///< the sketch: 0 the outline, 1 a map
  int skala_wyrysu = 500;
  bool skala_auto = false;
};

/// What one parcel's extract shows.
struct dane_wypisu {
  dane_wypisu();
  int id = -1;  ///< the parcel's row id
  std::optional<kit::db::record> o;
  std::string gml_id, jr_gml_id, jrg;
  kit::mem::table t_wl, t_wd, t_kl, t_dok, t_bud, t_dz;
  // registration-unit kind
  kit::mem::table twl_wd, tdz_jdr, tklu_jdr, tbud_jdr;
  // graphic kind: the boundary points near or linked to the object (tp), its listed vertices
  // (tp1: x northing, y easting) and its parts (tp2); its plane area and the area reduced by
  // the grid's distortion, in whole square metres
  kit::mem::table tp, tp1, tp2;
  double pow_mat = 0, pow_geo = 0;
};

/// What the graphic gathering reads of the user's and the project's settings.
struct opcje_graficzne {
  bool no_last_point = true;  ///< a part's closing vertex that repeats its first is left out
  std::string epsg;           ///< the project's grid, for the reduced area
};

/// dzialka: a parcel gathered; obiekt: any object gathered by the graphic kind.
enum class wynik_wypisu { dzialka, nie_dzialka, brak_obiektu, obiekt };

/// Gathers the extract of the object with that row id of the project k.Database (read with the
/// context's settings). The parcel and unit kinds accept only a parcel (anything else leaves
/// `d` as it was); the graphic kind takes any object (a redaction object stands for the object
/// it was drawn for) and lists its geometry with `g`.
wynik_wypisu zbierz_wypis(const kontekst& k, int id, rodzaj_wypisu rodzaj, dane_wypisu& d,
                          const opcje_graficzne& g = {});

/// The graphic gathering: the object's boundary points into d.tp, its parts into d.tp2 and its
/// vertices into d.tp1, each vertex with the data of a point within 0.001 of it, the length of
/// its side to the next vertex, and d.pow_mat / d.pow_geo.
void zbierz_graficzny(const kontekst& k, dane_wypisu& d, const opcje_graficzne& g);

/// The parcels of a registration unit into d.tdz_jdr with their land uses, buildings and
/// documents, and the unit's totals into d.tklu_jdr and d.tbud_jdr.
void zbierz_jednostke(const kontekst& k, dane_wypisu& d);

/// The value of a template variable (names as the templates write them, case-sensitive); ""
/// for a name it does not know. Row variables read the current row of their table; the lease
/// text fills d.t_dz with the lessees. The schema generation and area unit are those of `o`.
std::string wartosc_wypisu(const kontekst& k, dane_wypisu& d, const opcje_wypisu& o, std::string_view name);

/// The registration-unit mark of the corner: "G.12" for G0012, "34" for 0034.
std::string oznaczenie_jednostki(std::string_view id_jednostki);
/// The text after the last dot, or the whole text (at most 100 characters).
std::string po_ostatniej_kropce(std::string_view text);
/// The text up to and including the last dot, or the whole text.
std::string do_ostatniej_kropki(std::string_view text);

}  // namespace dira
