/*
 * Takes rows in one shared column layout and writes them out as a DBF table or a workbook sheet,
 * each format keeping the columns flagged for it. DBF rows go straight to the writer, so the table
 * has to be opened before the first row and closed after the last. Workbook rows gather in a sheet
 * whose headings are set on construction, and saving it is not done here. Cut texts are counted
 * per column for either format and reported by caption.
 */
#include "exchange/eksport_tabele.h"

#include "kit/utf8.h"

namespace dira {

tabela_eksportu::tabela_eksportu(std::string nazwa, std::vector<kolumna_eksportu> uklad, format_eksportu format)
    : m_nazwa(std::move(nazwa)), m_uklad(std::move(uklad)), m_format(format) {
  if (m_format != format_eksportu::xlsx) return;
  auto& s = m_skoroszyt.add_sheet(m_nazwa);
  int c = 0;
  for (const auto& k : m_uklad)
    if (k.w_xlsx) s.set_text(1, ++c, k.nazwa);
}

bool tabela_eksportu::otworz_dbf(const std::filesystem::path& plik, kodowanie_dbf k) {
  std::vector<kit::io::dbf_field> pola;
  for (const auto& c : m_uklad) {
    if (!c.w_dbf) continue;
    switch (c.typ) {
      case 'I': pola.push_back({c.nazwa, 'N', 9, 0}); break;
      // Width 18 includes the point and the sign: with 8 decimals, 9 places remain before the
      // point.
      case 'F': pola.push_back({c.nazwa, 'N', 18, 8}); break;
      default: pola.push_back({c.nazwa, 'C', c.szer_dbf, 0}); break;
    }
  }
  return m_dbf.create(plik, std::move(pola), k.ldid, k.cp);
}

bool tabela_eksportu::dodaj(std::vector<kit::value> wiersz) {
  // Rows are matched to the layout by position, so a short row is padded and surplus values are
  // dropped.
  wiersz.resize(m_uklad.size());
  std::vector<kit::value> w;
  w.reserve(m_uklad.size());
  for (size_t i = 0; i < m_uklad.size(); ++i) {
    const auto& k = m_uklad[i];
    if (m_format == format_eksportu::dbf ? !k.w_dbf : !k.w_xlsx) continue;
    auto& v = wiersz[i];
    // The DBF writer cuts its texts itself (in bytes of its code page) and counts them.
    if (k.typ == 'C' && !kit::is_null(v) && m_format == format_eksportu::xlsx) {
      std::string t = kit::to_text(v);
      const size_t whole = t.size();
      // A zero workbook width falls back to the DBF width.
      kit::utf8_cut(t, k.szer_xlsx ? k.szer_xlsx : k.szer_dbf);
      if (t.size() < whole) {
        m_przyciete.resize(m_uklad.size());
        ++m_przyciete[i];
      }
      v = std::move(t);
    }
    w.push_back(std::move(v));
  }
  ++m_wiersze;
  if (m_format == format_eksportu::dbf) return m_dbf.append(w);
  auto& s = m_skoroszyt.at(0);
  // The counter already includes this row and headings fill row 1, so the first record lands in
  // row 2.
  const int r = m_wiersze + 1;
  for (size_t c = 0; c < w.size(); ++c) {
    // An empty text stays an empty cell, as in the tables the workbooks are made from.
    if (const auto* t = std::get_if<std::string>(&w[c]); t && t->empty()) continue;
    s.set_value(r, static_cast<int>(c) + 1, w[c]);
  }
  return true;
}

bool tabela_eksportu::zamknij() { return m_format == format_eksportu::dbf ? m_dbf.close() : true; }

const std::string& tabela_eksportu::blad() const { return m_dbf.error(); }

std::vector<std::pair<std::string, int>> tabela_eksportu::przyciete() const {
  std::vector<std::pair<std::string, int>> out;
  size_t pole = 0;  // the DBF's fields are the layout's DBF columns in order
  for (size_t i = 0; i < m_uklad.size(); ++i) {
    const auto& k = m_uklad[i];
    int ile = 0;
    if (m_format == format_eksportu::xlsx) {
      if (i < m_przyciete.size()) ile = m_przyciete[i];
    } else if (k.w_dbf) {
      const auto& d = m_dbf.cut_counts();
      if (pole < d.size()) ile = d[pole];
      // Advances for uncut fields too: with DBF flags yes, no, yes, the third column reads count
      // 1.
      ++pole;
    }
    if (ile > 0) out.emplace_back(k.nazwa, ile);
  }
  return out;
}

}  // namespace dira
