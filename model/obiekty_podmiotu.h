#pragma once
// What a subject of the register owns or holds: the parcels, buildings and premises of the
// registration units its shares name - its own shares, those of the marriages a person is a
// spouse in and those of the group subjects the person, such a marriage or the institution
// belongs to. Every link is matched by its whole GML id, so a subject whose id is a part of
// another's takes none of the other's objects. The queries read the project k.Database in its
// schema's names; without a project they find nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/ref_index.h"

namespace dira {

/// A subject of the register as the parties panel lists it.
struct podmiot_rejestru {
  int64_t id = 0;
  std::string typ, gml_id;
  std::string nazwa;  ///< the full name, else the surname's two parts and the first name
  std::string ojma;   ///< the father's and the mother's first names
  std::string pesel, nip;
  /// The texts of every address the subject's address links name, each once, joined by "; ".
  std::string adres;
};
/// The natural persons, institutions and group subjects of the project, ordered by name
/// (letters compared without regard to case; one name keeps the project's order).
std::vector<podmiot_rejestru> podmioty_rejestru(const kontekst& k);

/// How a subject takes part in an object: through an ownership share or a holding share (in
/// 2015 projects the shares in the holding or management of state or local-government property).
enum class rola_udzialu { wlasciciel, wladajacy };
/// "właściciel" / "władający".
std::string_view rola_txt(rola_udzialu r);

enum class rodzaj_przedmiotu { dzialka, budynek, lokal };
/// "działka" / "budynek" / "lokal".
std::string_view rodzaj_txt(rodzaj_przedmiotu r);

/// A subject whose shares count for another: the subject itself, its marriage, its group.
struct podmiot_udzialow {
  std::string gml_id;
  int rodzaj = 0;  ///< podmiot_rodzaj: 1 person, 2 institution, 3 marriage, 4 group subject
};
/// The subject (first) and every marriage and group subject whose shares are also its own, each
/// once; empty when the project holds no person, institution, marriage or group of that id.
std::vector<podmiot_udzialow> podmioty_udzialow(const kontekst& k, std::string_view gml_id);

/// One object reached through one share and one of the share's units.
struct obiekt_podmiotu {
  int64_t id = 0;  ///< the object's row id
  std::string gml_id;
  rodzaj_przedmiotu rodzaj = rodzaj_przedmiotu::dzialka;
  rola_udzialu rola = rola_udzialu::wlasciciel;
  std::string nr;        ///< idDzialki, idBudynku or idLokalu
  std::string obreb;     ///< the name of the precinct of the identifier's first 13 characters
  std::string jr;        ///< idJednostkiRejestrowej of the unit ("" when the project lacks it)
  std::string jr_gml_id; ///< the unit the share names
  std::string udzial_gml_id;
};

/// The link index a run of many obiekty_podmiotu calls sets as its context's `linki` (the
/// parties panel, from one load of the subjects to the next): the shares, marriages, group
/// subjects, parcels, buildings and premises by the links the walk follows, in the names of
/// either schema. nullptr when the project cannot be read.
std::shared_ptr<const kit::db::ref_index> indeks_podmiotow(kit::db::store& db);

/// The objects of the subject: the ownership shares first, then the holding shares, each share
/// once (by row id) however many of the subject's parties it names; within a share its land,
/// building and premises units in turn, each unit's objects by row id. A share names its units
/// of a kind by its links "JRG", "JRB", "JRL", else by its subject-matter link. An object
/// reached through several shares, roles or units is listed once for each.
std::vector<obiekt_podmiotu> obiekty_podmiotu(const kontekst& k, std::string_view gml_id);

}  // namespace dira
