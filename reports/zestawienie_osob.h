#pragma once
// The list of persons: every party of the project's land register (natural persons, group
// subjects, institutions) in name order, with its address and its correspondence address.

#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "reports/dane_raportu.h"

namespace dira {

/// A party as the lists offer it.
struct podmiot_listy {
  int64_t id = 0;
  std::string gml_id, nazwa, ojma, adres, adres_kor;
};
/// The parties of the project in name order (of one name in the project's order); nullopt
/// when the project cannot be read.
std::optional<std::vector<podmiot_listy>> podmioty_projektu(const kontekst& k);

/// Fills s.trap (id, nazwa, adres, adres_kor), ordered by name; parties of one name keep the
/// project's order. A party linked to several addresses of one kind gets them all, joined by
/// "; ". False when the project cannot be read.
bool zestawienie_osob(const kontekst& k, stan_raportu& s);

}  // namespace dira
