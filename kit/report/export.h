#pragma once
// Outputs of a prepared document: PDF through QPdfWriter (fonts embedded as subsets, so Polish
// letters survive on any reader). Printing is in ui/preview.h.

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>

#include "kit/report/engine.h"

namespace kit::report {

struct pdf_options {
  bool compress = true;
  int resolution = 1200;  ///< device units per inch of the PDF's coordinates
  QString title, author, creator;
};

bool export_pdf(const prepared_document& doc, const std::filesystem::path& file, const pdf_options& o = {});
std::optional<QByteArray> export_pdf(const prepared_document& doc, const pdf_options& o = {});

}  // namespace kit::report
