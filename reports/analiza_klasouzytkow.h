#pragma once
// The land-use class analysis: each parcel's recorded classes against the classes its shape
// gives over the map's land-use and classification contours - classes found on one side only,
// areas that differ by at least a threshold, recorded classes outside a dictionary of allowed
// ones - and that dictionary, kept per user on the account server.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "reports/dane_raportu.h"
#include "reports/rozliczenie_uzytkow.h"

namespace dira {

struct opcje_analizy_klu {
  /// nullopt: every parcel; else the parcels of these object ids (the list's selection).
  std::optional<std::vector<int64_t>> zaznaczone;
  bool l_kl = true;     ///< classes present on one side only
  bool pow_kl = false;  ///< area differences of at least `prog` square metres
  double prog = 100;
  bool slow = false;  ///< recorded classes missing from the dictionary
  warstwy_rozliczenia warstwy;
  std::string epsg;
};

/// A class the dictionary allows.
struct klasa_slownika {
  std::string ofu, ozu, ozk;
  bool operator==(const klasa_slownika&) const = default;
};

struct wynik_analizy_klu {
  bool ok = false;             ///< false: no parcel layer on the map, or the project unreadable
  std::string brak_warstwy;    ///< the land-use layer the map lacks (nothing settled)
  int bez_ksztaltu = 0;        ///< parcels skipped for having no map shape
};

/// Fills s.trap (id, ido, idd, uz_opis, uz_graf, opis) with the findings in the order found;
/// s.trap3 is the settlement's table of the last parcel.
wynik_analizy_klu analiza_klasouzytkow(const kontekst& k, stan_raportu& s, const opcje_analizy_klu& o,
                                       const std::vector<klasa_slownika>& slownik, const kit::progress& postep = {});

// The dictionary as the record "slo_uz" of the account server, in the flat form "ofu,ozu,ozk".

/// The user's own dictionary; when it is empty the shared default one, stored at once as the
/// user's own (owner `main_user_id`). Empty without a server or when neither exists.
std::vector<klasa_slownika> slownik_klu_wczytaj(kit::db::rest_client* srv, int64_t main_user_id);
/// Stores the dictionary as the user's own; false when the server refused.
bool slownik_klu_zapisz(kit::db::rest_client* srv, int64_t main_user_id, const std::vector<klasa_slownika>& slownik);

}  // namespace dira
