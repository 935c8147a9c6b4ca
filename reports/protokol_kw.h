#pragma once
// The land-register examination ("Protokół badania KW"), as logic: one trap row per KW whose
// pages the project keeps (reports/strony_kw), and for the parcel protocol one trap2 row per
// parcel of each KW set against the register - its parcel found by identifier, and with "egib"
// its registration unit, number, area, owners and holders, and the register parcels carrying
// the number that the KW does not list. A parcel matches a KW by its electronic number or by
// its older one, whichever equals it. The scopes: the parcels chosen on the parcel list, and
// one precinct. No widgets, no option store: the choices come in.

#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

struct stan_raportu;

/// The KW table layout shared by trap, trap2 and trap3 (created empty).
void uklad_tabeli_kw(kit::mem::table& t);

struct opcje_badania_kw {
  bool dz = false;    ///< the template's "dz" is "1": the parcel protocol
  bool egib = false;  ///< the template's "egib" is "1"
  /// The parcels chosen on the parcel list (the scope "działki zaznaczone na liście działek").
  std::vector<int64_t> zaznaczone;
  bool tylko_zaznaczone = false;
  /// The precinct's identifier (unit and precinct, "143204_2.0033"); "" for every precinct.
  std::string idobr;
};

/// What the examination had to work on.
struct wynik_badania_kw {
  int ksiegi = 0;  ///< the registers whose pages the project keeps
  /// The chosen parcels whose register the project keeps no page of, each as
  /// "<parcel number> (KW <numbers>)", or "<parcel number> (bez numeru KW)".
  std::vector<std::string> bez_strony;
};

/// Fills s.trap and (with dz) s.trap2; s.trap3 stays empty. Reads the project only.
wynik_badania_kw badanie_kw(const kontekst& k, stan_raportu& s, const opcje_badania_kw& o);

/// The message of an examination with nothing to examine (no page stored at all), and of one
/// whose chosen parcels have registers without a stored page; "" when there is none to give.
std::string msg_badania_kw(const wynik_badania_kw& w);

}  // namespace dira
