#pragma once
// A call of the account server that failed, as logic reports it: the code of the call the user
// is shown in "Błąd połączenia z serwerem (<kod>)" ("opc_srv-r", "dokument1-get", "dok_list").

#include <expected>
#include <string>

namespace dira {

struct blad_serwera {
  std::string kod;
  bool operator==(const blad_serwera&) const = default;
};

/// The value of a call, or the call that failed.
template <class T>
using wynik_serwera = std::expected<T, blad_serwera>;

/// The message the user is shown.
inline std::string komunikat(const blad_serwera& b) { return "Błąd połączenia z serwerem (" + b.kod + ")"; }

}  // namespace dira
