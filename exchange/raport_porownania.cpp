/*
 * Builds the printable report of a project comparison: szablon_porownania lays out a title, a
 * column header and a data band, and raport_porownania runs the engine over that template with the
 * rows read through wiersze_raportu. Template and data meet by name alone, so the dataset
 * frx_diff, its three fields and the values baza1 and baza2 must be spelled alike on both sides.
 */
#include "exchange/raport_porownania.h"

namespace dira {
namespace {

namespace rep = kit::report;

/// The rows as the report's dataset, in the order given.
class wiersze_raportu : public rep::dataset {
 public:
  // Keeps a reference to the caller's vector, so the vector and the rows it points at have to
  // outlive this object.
  explicit wiersze_raportu(const std::vector<const roznica_obiektu*>& w) : m_w(w) {}
  bool first() override {
    m_i = 0;
    return !eof();
  }
  bool next() override {
    // The position stops at the row count, one past the last row, so prior() from the end lands on
    // the last row.
    if (m_i < m_w.size()) ++m_i;
    return !eof();
  }
  bool prior() override {
    if (m_i > 0) --m_i;
    return !eof();
  }
  bool eof() const override { return m_i >= m_w.size(); }
  QString field(QStringView name) const override {
    if (eof()) return {};
    const auto& r = *m_w[m_i];
    if (name == u"gml_id") return QString::fromStdString(r.gml_id);
    if (name == u"war") return QString::fromStdString(r.nazwa.empty() ? r.klasa : r.nazwa);
    if (name == u"uwagi") return QString::fromStdString(r.opis).replace("\r\n", "\n");
    return {};
  }

 private:
  const std::vector<const roznica_obiektu*>& m_w;
  size_t m_i = 0;
};

rep::report_object& tekst(rep::report_template& t, rep::band& b, QRectF mm, QString s, bool ramka, bool srodek) {
  auto& o = t.add_text(b, mm, std::move(s));
  o.size_pt = 9;
  o.halign = srodek ? rep::h_align::center : rep::h_align::left;
  if (ramka) o.frame = {.left = true, .top = true, .right = true, .bottom = true};
  return o;
}

}  // namespace

rep::report_template szablon_porownania() {
  rep::report_template t;
  t.name = "Porównanie baz danych";
  t.page.margin_left = 10;
  t.page.margin_right = 7;
  t.page.margin_top = t.page.margin_bottom = 5;
  t.datasets = {"frx_diff"};
  // Columns across the 193 mm between the margins.
  const double x[] = {0, 62, 112, 193};
  auto& tytul = t.add_band(rep::band_kind::report_title, "tytul", 22);
  auto& n = tekst(t, tytul, {0, 0, 193, 8}, "Porównanie baz danych", false, true);
  n.size_pt = 14;
  n.bold = true;
  tekst(t, tytul, {0, 10, 193, 5}, "baza1: [baza1]", false, false);
  tekst(t, tytul, {0, 15, 193, 5}, "baza2: [baza2]", false, false);
  // Each band is filled before the next is added (adding moves the bands).
  const char* podpisy[] = {"Ident. GML", "Obiekt", "Opis zmiany"};
  auto& naglowek = t.add_band(rep::band_kind::header, "naglowek", 6);
  naglowek.for_band = "dane";
  naglowek.reprint_on_new_page = true;
  // x holds edges, not widths: column i runs from x[i] to x[i + 1], which gives 62, 50 and 81 mm
  // here and in the data band.
  for (int i = 0; i < 3; ++i) tekst(t, naglowek, {x[i], 0, x[i + 1] - x[i], 6}, podpisy[i], true, true).bold = true;
  const char* pola[] = {"[frx_diff.\"gml_id\"]", "[frx_diff.\"war\"]", "[frx_diff.\"uwagi\"]"};
  auto& dane = t.add_band(rep::band_kind::master_data, "dane", 5);
  dane.dataset = "frx_diff";
  // A description can run over several lines, so the cells grow with their text and the band
  // stretches with them from its 5 mm.
  dane.stretch = true;
  for (int i = 0; i < 3; ++i) tekst(t, dane, {x[i], 0, x[i + 1] - x[i], 5}, pola[i], true, false).grow = true;
  return t;
}

rep::prepared_document raport_porownania(const std::vector<const roznica_obiektu*>& wiersze, const std::string& baza1,
                                         const std::string& baza2) {
  const auto t = szablon_porownania();
  wiersze_raportu w(wiersze);
  rep::engine e;
  // The engine gets the address of w, which therefore has to live until prepare() is done.
  e.set_dataset("frx_diff", &w);
  e.set_values([&](QStringView v) -> std::optional<QString> {
    if (v == u"baza1") return QString::fromStdString(baza1);
    if (v == u"baza2") return QString::fromStdString(baza2);
    // Any other name is reported as unknown rather than as an empty text.
    return std::nullopt;
  });
  rep::prepared_document doc;
  e.prepare(t, doc, false);
  return doc;
}

}  // namespace dira
