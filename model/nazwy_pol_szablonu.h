#pragma once
// The field names of the sibling product's register templates, cut at 25 characters, and the
// GML attributes they stand for.

#include <string>
#include <string_view>

namespace dira {

/// The full attribute name of a template's field name (cut at 25 characters); "" for the
/// names the lists leave out ("Ozn", "Kod", "DATA_UTWORZENIA", "DATA_MODYFIKACJI"); any other
/// name as it stands.
std::string pelna_nazwa_pola(std::string_view nazwa);

}  // namespace dira
