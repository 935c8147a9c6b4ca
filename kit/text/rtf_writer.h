#pragma once
// Our RTF writer: the page, header and footer, paragraphs with their alignment and indents,
// runs with font, size, colours and styles, tables with their borders, PNG pictures and page
// breaks. Fields are written as their text; everything is 7-bit with \u escapes.

#include <QByteArray>

namespace kit::text {

class rich_document;

QByteArray write_rtf(const rich_document& document);

}  // namespace kit::text
