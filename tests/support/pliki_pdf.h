#pragma once
// PDF fixtures made by the tests and the poppler/qpdf tools that read results back.

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace dira::test {

/// A PDF of n pages, each saying its name and number ("a-1", "a-2", ...).
inline std::filesystem::path make_pdf(const std::filesystem::path& file, int pages, const QString& name,
                                      QPageSize::PageSizeId size = QPageSize::A5) {
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setPageSize(QPageSize(size));
  QPainter p(&w);
  for (int i = 0; i < pages; ++i) {
    if (i) w.newPage();
    p.drawText(200, 400, QString("%1-%2").arg(name).arg(i + 1));
  }
  p.end();
  return file;
}

/// A PDF of n pages of Polish text in Qt's own fonts (which map their codes to Unicode by
/// ranges of arrays), each page saying its name and number ("PROTOKÓŁ a-1").
inline std::filesystem::path make_pdf_pl(const std::filesystem::path& file, int pages, const QString& name) {
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setPageSize(QPageSize(QPageSize::A5));
  QPainter p(&w);
  for (int i = 0; i < pages; ++i) {
    if (i) w.newPage();
    p.setFont(QFont("Liberation Sans", 12));
    p.drawText(200, 400, QString("PROTOKÓŁ %1-%2").arg(name).arg(i + 1));
    p.setFont(QFont("Liberation Serif", 10));
    p.drawText(200, 900, "Działka 242/3, Właściciele: Żak, Śliwa, Łukasik, Ćwik; SPIS TREŚCI");
    p.drawText(200, 1400, "Zażółć gęślą jaźń");
  }
  p.end();
  return file;
}

/// What a shell command writes to its standard output.
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
    pclose(f);
  }
  return out;
}

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

/// The text of one page (1-based), as pdftotext reads it.
inline std::string page_text(const std::filesystem::path& file, int page) {
  const std::string n = std::to_string(page);
  return command_output("pdftotext -layout -f " + n + " -l " + n + " " + quoted(file) + " - 2>/dev/null");
}

/// pdfinfo's "PDF version:" ("1.4"), "" when it cannot tell.
inline std::string pdf_version(const std::filesystem::path& file) {
  const std::string info = command_output("pdfinfo " + quoted(file) + " 2>/dev/null");
  const auto at = info.find("PDF version:");
  if (at == std::string::npos) return {};
  const auto start = info.find_first_not_of(' ', at + 12);
  return info.substr(start, info.find('\n', start) - start);
}

inline bool qpdf_check(const std::filesystem::path& f) {
  return std::system(("qpdf --check " + quoted(f) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace dira::test
