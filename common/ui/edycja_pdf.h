#pragma once
// The PDF editor ("Edycja PDF": stamps laid on the pages of one PDF), opened modally by the
// operat's "Edytuj PDF" for a working file. The editor lives in the documents' UI, beside the
// operat, so that subsystem sets this when the window builds it; unset, the command is off.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

namespace dira {

/// The edited PDF (a file the caller takes and removes), nothing when the user did not save.
inline std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& plik)> edytuj_pdf;

}  // namespace dira
