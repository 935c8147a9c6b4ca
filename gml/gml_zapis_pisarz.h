#pragma once
// Internal to the GML writer: the state of one export run and the writing of one document
// (header, the objects of one base, each feature with its properties, geometry, references and
// graphic presentation). gml_zapis.cpp drives it file by file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "gml/gml_zapis.h"
#include "gml/konwersja_2015.h"
#include "kit/db/store.h"
#include "kit/io/xml_writer.h"
#include "kit/json/doc.h"

namespace dira::gml_zapis {

/// The object being written, as read from Obj or ArchObj (attr nullopt: nothing is written
/// inside the feature).
struct obiekt : obiekt_projektu {
  double angle = 0;
};

/// An identity as the file's gml:id attributes write it: letters, digits, "_", "-", "." and
/// bytes of other scripts, another character as "_", never starting with a digit.
std::string nazwa_xml(std::string id);
/// The hash the closure of the references knows a written identity by.
inline uint64_t skrot_id(std::string_view id) { return std::hash<std::string_view>{}(id); }

/// One XML attribute of an element taken from the "element#attribute" members of Attr.
struct atrybut_xml {
  std::string element, nazwa, wartosc;
};

class pisarz {
 public:
  /// konwersja: the project holds 2015 data, written in its 2021 form (null otherwise).
  pisarz(kit::db::store& db, const schemat_zapisu& schemat, const opcje_zapisu_gml& o, const zdarzenia_zapisu_gml& z,
         konwersja_2015* konwersja = nullptr);

  /// Starts a document in a new file; false when it cannot be created.
  bool otworz(const std::filesystem::path& plik);
  /// The closing tag, then the file is closed; false when anything failed since otworz.
  bool zamknij();
  /// Drops the document (after a failure or a stop); the caller removes the file.
  void porzuc();

  /// The objects of one base ("EGB_", "GES_" or "OT_"): live, deleted, archived. False when the
  /// run must end (a write or read error, or a stop); blad() says which.
  bool baza(std::string_view prefiks);

  blad_zapisu_gml blad() const { return m_blad; }
  const std::string& szczegoly() const { return m_szczegoly; }
  void ustaw_ile(int ile) { m_ile_ob = ile; }
  /// Counts and notes of the run so far.
  void wyniki(wynik_zapisu_gml& w) const;
  /// Once every file is written (closed, not yet renamed): takes the optional references to
  /// objects the run left out out of the files and notes the required ones; false with blad()
  /// when a file cannot be rewritten.
  bool domknij_odniesienia(const std::vector<std::filesystem::path>& pliki);

 private:
  // --- document frame and features (gml_zapis_obiekty.cpp) ---
  void naglowek();
  /// klasy: the condition on Typ of the base with its parameters wzorce.
  bool oznacz_zmienione(const std::string& klasy, const kit::db::params& wzorce, const std::string& d1);
  /// How the rows of one cursor are written.
  struct przebieg_wierszy {
    /// Only versions after `od_wersji` (its "wersjaId", or "koniecObiekt" of a deleted one).
    bool po_dacie = false;
    std::string od_wersji;
    bool prezentacja = false;  ///< with the object's graphic presentation
    bool usuniety = false;     ///< archived versions of deleted objects
    bool licz = false;         ///< counted in the progress
  };
  bool zapisz_z_kursora(kit::db::cursor& c, const przebieg_wierszy& p);
  void zapisz_obiekt(const przebieg_wierszy& p);
  bool sprawdz_stan();
  /// The object cannot be written as the schema wants it: it is left out (the first reason counts).
  void problem(powod_pominiecia p, std::string_view element, std::string_view wartosc = {});
  /// A value of an optional element is left out.
  void uwaga_wartosci(std::string_view element, std::string_view wartosc);

  // --- properties and references (gml_zapis_wlasciwosci.cpp) ---
  void zapisz_atrybuty();
  int zapisz_element(const element_schematu& e);
  int zapisz_prosty(const element_schematu& e, std::string_view nazwa_czlonu, const std::string& wartosc);
  void element_pusty(std::string_view nazwa);
  std::string atrybuty_elementu(const element_schematu& e, std::string_view nazwa_czlonu) const;
  int klasouzytki();
  int punkty_skarpy();
  int polilinia_kierunkowa();
  int zasob_sieciowy(const element_schematu& e);
  int zapisz_linki(const element_schematu& e);
  int linia_referencji(std::string_view nazwa, const std::string& cel);
  /// The references of one element of the current object written since `od` (an index into
  /// m_cele_obiektu): kept with its minimum, as the closure of the references needs them.
  void grupa_odniesien(uint64_t wlasciciel, std::string_view element, int min, size_t od, bool w_opakowaniu);
  /// The version a reference to the target carries (nullopt: no such target).
  std::optional<std::string> wersja_celu(const std::string& gml_id);
  std::optional<std::string> wersja_celu_z_projektu(const std::string& gml_id);
  /// The identity of an object whose lokalnyId is damaged, from its full identifier.
  void napraw_identyfikator();
  std::optional<std::string> tekst_attr(std::string_view nazwa) const;

  // --- geometry and presentation (gml_zapis_geometria.cpp) ---
  /// False when nothing could be written in the form the element's type takes.
  bool zapisz_geometrie(const element_schematu& e);
  void prezentacja_graficzna();
  std::string pozycja(double x, double y) const;
  std::string srs() const;
  std::string nowy_id();

  /// One line of the current object (kept until the object is known to be writable).
  void linia(std::string_view tekst);
  /// The lines kept so far go to the file.
  void wyslij();

  kit::db::store& m_db;
  const schemat_zapisu& m_schemat;
  const opcje_zapisu_gml& m_o;
  const zdarzenia_zapisu_gml& m_z;
  konwersja_2015* m_konwersja;
  std::unique_ptr<kit::io::xml_writer> m_out;
  std::string m_bufor;

  // run state (kept across the bases and files of the run)
  int32_t m_licznik = 0;  ///< the element counter of generated identifiers
  int m_ile_ob = 0, m_l_ob = 0, m_obiekty = 0, m_pominiete_obiekty = 0, m_pominiete_wartosci = 0,
      m_pominiete_odniesienia = 0, m_odniesienia_bez_celu = 0;
  std::vector<uwaga_zapisu_gml> m_uwagi;
  std::string m_ostatnia_klasa = "x";
  std::vector<element_schematu> m_elementy;
  bool m_klasa_obiektowa = false;  ///< the last class is a feature class of the schema
  blad_zapisu_gml m_blad = blad_zapisu_gml::brak;
  std::string m_szczegoly;

  // the current object
  obiekt m_ob;
  std::string m_prefiks, m_slowo_bazy, m_wersja;
  std::string m_id_bazowy;  ///< the identity in the written gml:id (GML_Id, or the repaired one)
  std::vector<atrybut_xml> m_atrybuty;
  std::optional<uwaga_zapisu_gml> m_problem;
  std::vector<uwaga_zapisu_gml> m_uwagi_obiektu;
  std::optional<std::string> m_zla_wartosc;  ///< the last value refused by its type, for the note

  // The references written, for domknij_odniesienia: per object and element its targets (by
  // the hash of the written identity) and minimum; the identities of the objects left out.
  struct grupa {
    uint64_t wlasciciel = 0;  ///< the written gml:id's hash
    int64_t id_wiersza = 0;   ///< the object's row, for the note
    std::string_view element;  ///< the element's name, kept in m_nazwy_elementow
    int min = 0, ile = 0;
    bool w_opakowaniu = false;  ///< inside a wrapper of its own: never taken out alone
    size_t od = 0, do_ = 0;     ///< its targets in m_cele
  };
  std::vector<grupa> m_grupy, m_grupy_obiektu;
  std::vector<uint64_t> m_cele, m_cele_obiektu;
  std::unordered_set<uint64_t> m_pominiete;
  std::unordered_set<std::string> m_nazwy_elementow;

  // statements prepared once per run
  kit::db::statement m_wersja_obj, m_wersja_arch, m_etykiety, m_odnosnik;
  /// Objects whose GML_Id was made from a damaged lokalnyId, by the identity of their
  /// identifier: references name them so (read on the first reference that misses).
  std::optional<std::unordered_map<std::string, std::string>> m_wersje_po_identyfikatorze;
  /// The answers of wersja_celu so far (the project does not change during a run), emptied at
  /// k_wersje_celow of them.
  std::unordered_map<std::string, std::optional<std::string>> m_wersje_celow;
  static constexpr size_t k_wersje_celow = 200000;
};

}  // namespace dira::gml_zapis
