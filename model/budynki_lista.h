#pragma once
// What the buildings-and-premises lists read of the register: each building and independent
// premises with its identifier, KW numbers, attributes and links (whole GML ids), the property
// addresses and the registration units by GML id, and the registration units a subject takes
// part in through its shares. The queries read the project k.Database in its schema's names.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/kontekst.h"

namespace dira {

struct budynek_listy {
  int64_t id = 0;
  std::string gml_id, idb, numer_kw, numer_ekw, funkcja, kst, status, pow_z, pow_uz;
  std::vector<std::string> dzialki, adresy, jr;
};

struct lokal_listy {
  int64_t id = 0;
  std::string gml_id, idl, numer_kw, numer_ekw, rodzaj, pow_uz, nr_kond, l_pom, pow_pom, dod_inf;
  std::vector<std::string> adresy, jr, budynek;
};

/// The project's buildings (only the one of row id `id` when id >= 1), in row-id order; nothing
/// when there is no project or the select failed.
std::optional<std::vector<budynek_listy>> budynki_listy(const kontekst& k, int64_t id = 0);
/// The project's independent premises, in row-id order.
std::optional<std::vector<lokal_listy>> lokale_listy(const kontekst& k);

/// The parts of a property address the lists write.
struct adres_listy {
  std::string miejscowosc, ulica, numer, lokal;
};
/// Every property address of the project by its GML id.
std::unordered_map<std::string, adres_listy> adresy_listy(const kontekst& k);
/// The identifiers of the building units (premises units when `lokali`) by their GML id.
std::unordered_map<std::string, std::string> jednostki_listy(const kontekst& k, bool lokali);

/// The parcel's KW numbers ("numer KW" and the electronic one) and its land registration units,
/// read by its GML id; nothing when the project holds no such parcel.
struct dzialka_budynku_listy {
  std::string numer_kw, numer_ekw;
  std::vector<std::string> jrg;
};
std::optional<dzialka_budynku_listy> dzialka_listy_po_gml_id(const kontekst& k, std::string_view gml_id);

/// The registration units (GML ids) of every ownership and holding share that names the
/// subject: its own, those of the marriages a person is a spouse in, and those of the group
/// subjects the person, such a marriage or the institution belongs to. Every link is matched by
/// its whole GML id, so a subject whose id is a part of another's takes none of the other's.
std::set<std::string> jednostki_podmiotu(const kontekst& k, std::string_view gml_id);

/// A subject of the register the owner filter offers.
struct podmiot_filtra_budynkow {
  int64_t id = 0;
  std::string gml_id, nazwa, rodzice, adres;
};
/// Persons, institutions, marriages and group subjects of the project, ordered by name.
std::vector<podmiot_filtra_budynkow> podmioty_listy(const kontekst& k);

}  // namespace dira
