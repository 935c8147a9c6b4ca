#pragma once
// Links of objects to survey documentations (operats): the operat identifiers of one object,
// and filing a finished file into the current operat. The dialog and the documentation
// frame are the shell's, lent through operat_uslugi.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/db/store.h"

namespace dira {

/// The name and description the user confirmed in the dialog "Zapis do operatu".
struct opis_dokumentu {
  std::string nazwa;
  std::string opis;
};

/// What the survey documentation frame lends.
struct operat_uslugi {
  /// The dialog "Zapis do operatu" with both fields filled with the proposed name; nothing
  /// when cancelled.
  std::function<std::optional<opis_dokumentu>(std::string_view proposed)> dialog;
  /// The sort value of the last document of the current operat; nothing when it has none.
  std::function<std::optional<double>()> ostatni_sort;
  /// Stores the file as a new document of the current operat; its id.
  std::function<int64_t(std::string_view file, std::string_view name, std::string_view description, double sort,
                        std::string_view tag)>
      zapisz_plik;
  /// Reloads the operat's document list positioned on that document.
  std::function<void(int64_t id)> zaladuj_operat;
};
operat_uslugi& uslugi_operatu();

/// The operat identifiers of an object (an Obj record with Attr and Links) of the project
/// k.Database, each once, joined by ", ": the "Operat" of the survey point with the point's
/// number (unless `bez_punktu`), else the object's own and its basis document's operats; ""
/// for none.
std::string operaty_txt(const kontekst& k, const kit::db::record& obj, bool bez_punktu);

/// Asks for the document's name and description and files the file into the current
/// operat after its last document (sort + 10); the new document's id, 0 when cancelled or
/// when the frame is not there.
int64_t plik_do_operatu(std::string_view file, std::string_view proposed);

}  // namespace dira
