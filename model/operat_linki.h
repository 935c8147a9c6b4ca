#pragma once
// Links of objects to survey documentations (operats): the operat identifiers of one object,
// and filing a finished file into the current operat. The dialog and the documentation
// frame are the shell's, lent through the context's operat_uslugi (k.uslugi->operat,
// common/uslugi_programu.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "common/uslugi_programu.h"
#include "kit/db/store.h"

namespace dira {

/// The operat identifiers of an object (an Obj record with Attr and Links) of the project
/// k.Database, each once, joined by ", ": the "Operat" of the survey point with the point's
/// number (unless `bez_punktu`), else the object's own and its basis document's operats; ""
/// for none.
std::string operaty_txt(const kontekst& k, const kit::db::record& obj, bool bez_punktu);

/// Asks for the document's name and description and files the file into the current
/// operat after its last document (sort + 10); the new document's id, 0 when cancelled or
/// when the frame is not there.
int64_t plik_do_operatu(const kontekst& k, std::string_view file, std::string_view proposed);

}  // namespace dira
