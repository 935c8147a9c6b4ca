/*
 * Assembles an operat into a single PDF and holds the option, text and variable helpers the
 * assembly draws on. zloz_operat drives the run: it writes and measures the documents, makes the
 * title page, repeats numbering and contents until their lengths agree, then joins, stamps and
 * bookmarks in one pass and puts the result at the target. Documents, their files and page sizes
 * share one index; a document left out keeps its slot with an empty path and zero pages. Numbering
 * needs the measured page counts, so it must follow those steps. Trouble with one part becomes a
 * sentence in pominiete; a failed join ends the run with blad.
 */
#include "correspondence/operat_pdf.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

#include "common/konwersje.h"
#include "common/magazyn_opcji.h"
#include "common/opcje_wpisy.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/operat.h"
#include "correspondence/pisma.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "kit/report/dataset.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "kit/text/rich_document.h"
#include "model/informacje_formularzy.h"
#include "model/opcje_wpisy.h"
#include "model/teryt.h"

namespace dira {

namespace fs = std::filesystem;

// Fills each of the struct's fields from its own entry, so the defaults in the header do not
// survive this call. A field added to the struct needs a line here and one in
// zapisz_opcje_operatu_pdf, or its value is lost between runs.
opcje_operatu_pdf czytaj_opcje_operatu_pdf(const magazyn_opcji& m) {
  opcje_operatu_pdf o;
  o.nr = m.czytaj(opc::op_nr);
  o.nr_zliczaj = m.czytaj(opc::op_nr_zliczaj);
  o.nr_tyt = m.czytaj(opc::op_nr_tyt);
  o.nr_spis = m.czytaj(opc::op_nr_spis);
  o.nr_drugi = m.czytaj(opc::op_nr_drugi);
  o.nr_pocz = m.czytaj(opc::op_nr_pocz);
  o.nr_przes = m.czytaj(opc::op_nr_przes);
  o.str_tyt = m.czytaj(opc::op_str_tyt);
  o.spis = m.czytaj(opc::op_spis);
  o.spis_nr = m.czytaj(opc::op_spis_nr);
  o.wstaw_spis = m.czytaj(opc::op_wstaw_spis);
  o.nag = m.czytaj(opc::op_nag);
  o.nag_tekst = m.czytaj(opc::op_nag_tekst);
  o.nag_size = m.czytaj(opc::op_nag_size);
  o.nag_przes = m.czytaj(opc::op_nag_przes);
  o.nag_color = m.czytaj(opc::op_nag_color);
  o.nag_st = m.czytaj(opc::op_nag_st);
  o.nag_toc = m.czytaj(opc::op_nag_toc);
  o.profil = m.czytaj(opc::op_profil);
  o.open = m.czytaj(opc::op_open);
  o.toc_stopka = m.czytaj(opc::toc_stopka);
  return o;
}

// Writes the same entries that czytaj_opcje_operatu_pdf reads, grouped in one razem call, and
// hands razem's result to the caller unchanged.
wynik_opcji zapisz_opcje_operatu_pdf(magazyn_opcji& m, const opcje_operatu_pdf& o) {
  return m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::op_nr, o.nr);
    m.ustaw(opc::op_nr_zliczaj, o.nr_zliczaj);
    m.ustaw(opc::op_nr_tyt, o.nr_tyt);
    m.ustaw(opc::op_nr_spis, o.nr_spis);
    m.ustaw(opc::op_nr_drugi, o.nr_drugi);
    m.ustaw(opc::op_nr_pocz, o.nr_pocz);
    m.ustaw(opc::op_nr_przes, o.nr_przes);
    m.ustaw(opc::op_str_tyt, o.str_tyt);
    m.ustaw(opc::op_spis, o.spis);
    m.ustaw(opc::op_spis_nr, o.spis_nr);
    m.ustaw(opc::op_wstaw_spis, o.wstaw_spis);
    m.ustaw(opc::op_nag, o.nag);
    m.ustaw(opc::op_nag_tekst, o.nag_tekst);
    m.ustaw(opc::op_nag_size, o.nag_size);
    m.ustaw(opc::op_nag_przes, o.nag_przes);
    m.ustaw(opc::op_nag_color, o.nag_color);
    m.ustaw(opc::op_nag_st, o.nag_st);
    m.ustaw(opc::op_nag_toc, o.nag_toc);
    m.ustaw(opc::op_profil, o.profil);
    m.ustaw(opc::op_open, o.open);
    m.ustaw(opc::toc_stopka, o.toc_stopka);
  });
}

// The bytes are read at offsets 1, 3 and 5, after the "#". A text that ends too early, such as
// "#12AB", or holds something that is no hexadecimal number gives black; characters after the
// seventh are ignored.
QColor kolor_z_tekstu(std::string_view tekst) {
  auto bajt = [&](size_t at) -> std::optional<int> {
    // This length check makes it possible to call bajt before the text is known to be non-empty or
    // to start with "#".
    if (tekst.size() < at + 2) return std::nullopt;
    bool ok = false;
    const int v = QString::fromUtf8(tekst.data() + at, 2).toInt(&ok, 16);
    return ok ? std::optional(v) : std::nullopt;
  };
  const auto r = bajt(1), g = bajt(3), b = bajt(5);
  if (tekst.empty() || tekst[0] != '#' || !r || !g || !b) return Qt::black;
  return QColor(*r, *g, *b);
}

std::string tekst_koloru(const QColor& c) {
  // Each part is padded to two digits, since kolor_z_tekstu reads by fixed offsets: red 17, green
  // 10, blue 255 gives "#110AFF". The alpha channel is dropped.
  return QString("#%1%2%3")
      .arg(c.red(), 2, 16, QChar('0'))
      .arg(c.green(), 2, 16, QChar('0'))
      .arg(c.blue(), 2, 16, QChar('0'))
      .toUpper()
      .toStdString();
}

std::string tekst_naglowka(std::string_view wzor, std::string_view id_pracy) {
  const QString w = QString::fromUtf8(wzor.data(), static_cast<qsizetype>(wzor.size()));
  QString t = w;
  const qsizetype at = w.indexOf(QStringLiteral("[id_pracy]"), 0, Qt::CaseInsensitive);
  // 10 is the length of "[id_pracy]". A pattern without the placeholder comes back as it was, and
  // a second placeholder stays in the text.
  if (at >= 0) t.replace(at, 10, QString::fromUtf8(id_pracy.data(), static_cast<qsizetype>(id_pracy.size())));
  return t.toStdString();
}

// With nr 5 and nr_do 5, form 1 gives "5-5" while form 2 gives "5"; with nr_do 7 both give "5-7".
// Any other form gives the first number alone.
std::string strony_w_spisie(int nr, int nr_do, int tryb) {
  if (nr == 0) return {};
  const std::string od = std::to_string(nr);
  if (tryb == 1 || (tryb == 2 && nr_do != nr)) return od + "-" + std::to_string(nr_do);
  return od;
}

namespace {

std::string projekt(const magazyn_opcji& m, std::string_view klucz) {
  return m.czytaj(opc::informacja_projektu, klucz);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Resolves a name by testing the two prefixes first, then the row, footer and count names, then
// the parts of the teryt, and last a table of information fields. The row names give an empty text
// when there is no row.
QString zmienna_spisu(QStringView nazwa, const magazyn_opcji& m, kit::db::store* db, const opcje_operatu_pdf& o,
                      const pozycja_operatu* wiersz, int lp, int liczba_wierszy, int liczba_stron,
                      const std::function<std::string(std::string_view)>& pole_uzytkownika) {
  const std::string n = nazwa.toString().toStdString();
  // What follows the prefix is used directly as the information key, cut at 100 characters; the
  // user's own fields below work the same way with a limit of 256.
  if (n.starts_with("info_")) return q(projekt(m, n.substr(5, 100)));
  if (n.starts_with("inf_u_")) return pole_uzytkownika ? q(pole_uzytkownika(n.substr(6, 256))) : QString();
  if (n == "lp") return wiersz ? QString::number(lp) : QString();
  if (n == "opis") return wiersz ? q(wiersz->opis) : QString();
  if (n == "nr") return wiersz ? q(strony_w_spisie(wiersz->nr, wiersz->nr_do, o.spis_nr)) : QString();
  if (n == "stopka") return q(o.toc_stopka);
  if (n == "liczba_stron") return QString::number(liczba_stron);
  if (n == "liczba_wierszy") return QString::number(liczba_wierszy);
  if (n == "ident_zgl" || n == "id_pracy") return q(m.czytaj(opc::id_pracy));
  if (n == "data_roz" || n == "data_zak") return q(data_txt(m.czytaj(n == "data_roz" ? opc::data_roz : opc::data_zak), 9));
  // Looked up this late so that the names answered above do not cost a pole_informacji call.
  const std::string teryt = pole_informacji(m, db, opc::teryt.nazwa);
  // The size test keeps substr from throwing on a teryt that is empty or too short. For
  // "146501_1.0012" the parts are "146501_1" (0, 8), "14" (0, 2), "1465" (0, 4), "146501" (0, 6)
  // and "0012" (9, 4); a text cut short gives what there is of the part.
  auto czesc = [&](size_t od, size_t ile) { return q(teryt.size() > od ? teryt.substr(od, ile) : std::string()); };
  if (n == "jedn_ew") return q(nazwa_jednostki(teryt, 8, db));
  if (n == "id_jedn_ew") return czesc(0, 8);
  if (n == "id_woj") return czesc(0, 2);
  if (n == "id_powiat") return czesc(0, 4);
  if (n == "id_gmina") return czesc(0, 6);
  if (n == "id_obreb") return czesc(9, 4);
  // Maps a template's variable name to the option entry whose key pole_informacji looks up, so
  // another plain information field needs just one more pair.
  static const std::pair<const char*, const wpis_opcji<std::string_view>*> nazwy[] = {
      {"woj", &opc::wojewodztwo},   {"powiat", &opc::powiat},       {"gmina", &opc::gmina},
      {"obreb", &opc::obreb},       {"dzialki", &opc::dzialka},     {"teryt", &opc::teryt},
      {"opis_prac", &opc::opis_prac}, {"nr_pracy", &opc::nr_pracy}, {"wykonawca", &opc::wykonawca},
      {"zleceniodawca", &opc::zleceniodawca}, {"kierownik", &opc::kierownik}};
  for (const auto& [zmienna, wpis] : nazwy)
    if (n == zmienna) return q(pole_informacji(m, db, wpis->nazwa));
  return {};
}

// The names are matched exactly, letter case included, and differ from those of the contents:
// "inf_woj" here is "woj" there. A known field with no value yields an empty text, which replaces
// it, while nullopt makes the merge in zrob_tytulowa leave the field standing.
std::optional<QString> pole_strony_tytulowej(QStringView nazwa, const magazyn_opcji& m, kit::db::store* db) {
  static const std::pair<const char16_t*, const wpis_opcji<std::string_view>*> pola[] = {
      {u"id_pracy", &opc::id_pracy},  {u"celpracy", &opc::cel_pracy}, {u"kierownik", &opc::kierownik},
      {u"wykonawca", &opc::wykonawca}, {u"inf_woj", &opc::wojewodztwo}, {u"inf_pow", &opc::powiat},
      {u"inf_gmi", &opc::gmina},       {u"inf_obr", &opc::obreb},       {u"inf_dzialka", &opc::dzialka},
      {u"inf_opis_prac", &opc::opis_prac}};
  for (const auto& [pole, wpis] : pola)
    if (nazwa == QStringView(pole)) return q(pole_informacji(m, db, wpis->nazwa));
  return std::nullopt;
}

std::string dopisz_slowo(std::string_view opis, std::string_view slowo) {
  std::string w(opis);
  // Returning before the blank is added keeps an empty word from leaving a trailing space.
  if (slowo.empty()) return w;
  if (!w.empty()) w += ' ';
  return w + std::string(slowo);
}

std::string nazwa_nadawcy(const magazyn_opcji& m, int akt_user_id) {
  const std::string id = std::to_string(akt_user_id);
  // The key's suffix picks the address: for user 7 it is "_7" when adr_ust_user is non-zero for
  // "7", otherwise it is empty and the common entry is read.
  return m.czytaj(opc::adr_nad1, m.czytaj(opc::adr_ust_user, id) != 0 ? "_" + id : std::string());
}

kit::pdf::doc_info informacje_operatu(const magazyn_opcji& m, int akt_user_id) {
  return {.author = QString::fromStdString(nazwa_nadawcy(m, akt_user_id)),
          .creator = "DIRA k5 - " + QString::fromStdString(m.czytaj(opc::adres_pomocy)),
          .producer = "DIRA k5"};
}

fs::path szablon_spisu_tresci(const fs::path& dir_dane) { return dir_dane / "raporty" / "spis_tresci.rpt.xml"; }
fs::path szablon_strony_tytulowej(const fs::path& dir_dane) { return dir_dane / "raporty" / "strona_tytulowa.html"; }

namespace {

// The documents of the run in Sort order: all of them, or those chosen.
std::vector<pozycja_operatu> dokumenty(kit::db::store& db, const std::vector<int64_t>& wybrane) {
  kit::mem::table t;
  std::vector<pozycja_operatu> w;
  if (!wczytaj_operat(db, t)) return w;
  // A set gives quick lookup and makes repeated ids harmless. The order of the choice is lost on
  // purpose of the result: the documents come out in the order of the table.
  const std::set<int64_t> zaz(wybrane.begin(), wybrane.end());
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
    const int64_t id = t.as_int("id");
    if (!zaz.empty() && !zaz.contains(id)) continue;
    w.push_back({.id = id, .nazwa = kit::to_text(t.get("nazwa")), .opis = kit::to_text(t.get("opis"))});
  }
  return w;
}

// The contents report over the rows; its pages, 0 when it could not be made.
int zrob_spis(const kit::report::report_template& tpl, const std::vector<pozycja_operatu>& poz,
              const magazyn_opcji& m, kit::db::store* db, const opcje_operatu_pdf& o, const zrodla_operatu& z, int liczba_stron,
              const fs::path& plik) {
  using kit::mem::ftype;
  // The rows are copied into a table because the report engine walks a dataset. The contents' own
  // entry, when listed, is one of the rows, so it takes lp 1 and the documents start at 2.
  kit::mem::table t;
  t.define({{"lp", ftype::int32, 0}, {"id", ftype::int64, 0}, {"opis", ftype::memo, 0}, {"nr", ftype::int32, 0},
            {"nr_do", ftype::int32, 0}});
  t.create();
  for (size_t i = 0; i < poz.size(); ++i) {
    t.append();
    t.set("lp", static_cast<int64_t>(i + 1));
    t.set("id", poz[i].id);
    t.set("opis", poz[i].opis);
    t.set("nr", static_cast<int64_t>(poz[i].nr));
    t.set("nr_do", static_cast<int64_t>(poz[i].nr_do));
    t.post();
  }
  kit::report::engine e;
  auto zrodlo = kit::report::table_dataset(t);
  e.set_dataset("operat", zrodlo.get());
  e.set_values([&](QStringView v) -> std::optional<QString> {
    // The engine also asks for variables outside the rows, for instance for an empty list. Without
    // a current row the pointer stays null and the row variables come out empty.
    const bool w_wierszu = t.active() && !t.eof() && t.record_count() > 0;
    const int lp = w_wierszu ? static_cast<int>(t.as_int("lp")) : 0;
    // lp was stored as index + 1, so it leads back from the table's current row to its entry in
    // poz.
    const pozycja_operatu* wiersz = w_wierszu && lp >= 1 ? &poz[static_cast<size_t>(lp - 1)] : nullptr;
    return zmienna_spisu(v, m, db, o, wiersz, lp, static_cast<int>(poz.size()), liczba_stron, z.pole_uzytkownika);
  });
  // Filling the table moved its cursor, so it is set back to the first row before the report runs.
  zrodlo->first();
  kit::report::prepared_document doc;
  if (!e.prepare(tpl, doc, false) || doc.page_count() == 0) return 0;
  if (!kit::report::export_pdf(doc, plik)) return 0;
  // Counted in the written file and not in the prepared report, because the numbering must agree
  // with the pages that are actually joined.
  return kit::pdf::page_count(plik).value_or(0);
}

int zrob_tytulowa(const QByteArray& szablon, const magazyn_opcji& m, kit::db::store* db, const fs::path& plik,
                  std::vector<std::string>& pominiete) {
  kit::text::rich_document d;
  // An empty template is not loaded and the document stays blank; a template that has content but
  // cannot be loaded gives 0, which the caller reports as a title page that was not made.
  if (!szablon.isEmpty() && !d.load(szablon)) return 0;
  d.merge([&](QStringView pole) -> std::optional<kit::text::rich_document::merge_value> {
    if (auto v = pole_strony_tytulowej(pole, m, db)) return kit::text::rich_document::merge_value{.text = *v};
    return std::nullopt;
  }, kit::text::rich_document::unknown_fields::kept);
  if (!d.export_pdf(plik)) return 0;
  if (const auto obrazy = pominiete_obrazy(d); !obrazy.empty())
    pominiete.push_back("Strona tytułowa: " + msg_pominiete_obrazy(obrazy));
  return kit::pdf::page_count(plik).value_or(0);
}

// The page number: the number between hyphens, bold italic grey, in a box 50 mm wide whose
// left edge is 3 mm left of the page's middle, `przes` mm above the foot's 6 mm.
kit::pdf::text_stamp numer(int strona, int nr, const QSizeF& mm, int przes) {
  // On a page of 210 x 297 mm with no shift the box starts at 102 mm from the left and 291 mm from
  // the top; a shift of 4 raises it to 287 mm.
  return {.page = strona,
          .x_mm = std::floor(mm.width()) / 2 - 3 - 0.0,
          .y_mm = mm.height() - (przes + 6),
          .width_mm = 50,
          .html = QString("<b><i>-%1-</i></b>").arg(nr),
          .size_pt = 8,
          .color = QColor(0x99, 0x99, 0x99)};
}

// The header: one line 5 mm from the left, its base line 3 mm below the top (shifted).
kit::pdf::text_stamp naglowek(int strona, const opcje_operatu_pdf& o, const QString& tekst, const QSizeF& mm) {
  // The stamp is placed by its top edge, so the height above the base line, taken as 0.8 of the
  // size, is subtracted. Size 6 gives 6 * 25.4 / 72 * 0.8 = 1.69 mm, and with no shift the top
  // lies at 1.31 mm.
  const double ascent_mm = o.nag_size * 25.4 / 72 * 0.8;
  // The stamp takes HTML, so the user's text is escaped to print "&" and "<" as typed. The width
  // is kept at 10 mm or more on very narrow pages.
  return {.page = strona,
          .x_mm = 5,
          .y_mm = 3 - o.nag_przes - ascent_mm,
          .width_mm = std::max(10.0, mm.width() - 10),
          .html = tekst.toHtmlEscaped(),
          .size_pt = static_cast<double>(o.nag_size),
          .color = kolor_z_tekstu(o.nag_color)};
}

}  // namespace

wynik_operatu zloz_operat(kit::db::store& db, const magazyn_opcji& m, const opcje_operatu_pdf& o,
                          const zrodla_operatu& z, const fs::path& folder_tmp, const fs::path& plik) {
  wynik_operatu w;
  std::error_code ec;
  fs::create_directories(folder_tmp, ec);
  // The Xs become a unique name, and the folder is deleted with its files when roboczy goes out of
  // scope, on the error returns too. The finished PDF must therefore leave it before the function
  // ends.
  QTemporaryDir roboczy(QString::fromStdString((folder_tmp / "operat_XXXXXX").string()));
  if (!roboczy.isValid()) {
    w.blad = "Nie mogę założyć folderu roboczego w " + folder_tmp.string();
    return w;
  }
  const fs::path dir = roboczy.path().toStdString();

  // The documents' files, each checked to be a PDF that can be read.
  std::vector<pozycja_operatu> poz = dokumenty(db, z.wybrane);
  std::vector<fs::path> pliki(poz.size());
  std::vector<std::vector<QSizeF>> rozmiary(poz.size());
  for (size_t i = 0; i < poz.size(); ++i) {
    const fs::path f = dir / (std::to_string(poz[i].id) + ".pdf");
    if (!zapisz_plik_roboczy(db, poz[i].id, f)) {
      w.pominiete.push_back("Dokument \"" + poz[i].nazwa + "\" pominięty - nie mogę zapisać jego pliku.");
      continue;
    }
    // A file built to exhaust the machine is left out before any work is done on it.
    if (const auto p = kit::pdf::inspect(f); p && p.why != kit::pdf::refusal::unreadable) {
      w.pominiete.push_back("Dokument \"" + poz[i].nazwa + "\" pominięty - plik " + kit::pdf::reason_text(p) + ".");
      continue;
    }
    // A file that inspect found merely unreadable reaches this point and is reported here, as is a
    // PDF without pages. The sizes are kept because each stamp is placed by its own page's width
    // and height.
    auto s = kit::pdf::page_sizes_mm(f);
    if (!s || s->empty()) {
      w.pominiete.push_back("Dokument \"" + poz[i].nazwa + "\" pominięty - to nie jest plik PDF, który umiem odczytać.");
      continue;
    }
    pliki[i] = f;
    rozmiary[i] = std::move(*s);
    poz[i].stron = static_cast<int>(rozmiary[i].size());
  }

  const fs::path st = dir / "st.pdf", toc = dir / "toc.pdf";
  std::vector<QSizeF> rozm_st, rozm_toc;
  // The page count is assigned inside the condition below. When it is 0 the title page takes no
  // part in the numbers, the joined file or the bookmarks.
  if (o.str_tyt) {
    if (!z.szablon_tytulowej)
      w.pominiete.push_back("Strona tytułowa pominięta - nie mogę pobrać jej szablonu.");
    else if ((w.stron_tytulowej = zrob_tytulowa(*z.szablon_tytulowej, m, &db, st, w.pominiete)) == 0)
      w.pominiete.push_back("Strona tytułowa pominięta - nie mogę jej utworzyć.");
    else
      rozm_st = kit::pdf::page_sizes_mm(st).value_or(std::vector<QSizeF>{});
  }

  // The numbers follow the real count of the front pages; the contents' own count is known only
  // once it is made with the numbers, so it is made again when its length changed them.
  auto numeruj = [&](int stron_spisu) {
    // licznik is the last number used and strona the last page filled. With nr_pocz 5, one title
    // page and two contents pages counted, licznik starts at 4 + 3 = 7 and the first document gets
    // 8; uncounted front pages leave it at 4, while strona is 3 either way.
    int licznik = o.nr_pocz - 1 + (o.nr_zliczaj ? w.stron_tytulowej + stron_spisu : 0);
    int strona = w.stron_tytulowej + stron_spisu;
    std::vector<pozycja_operatu> wiersze;
    if (o.spis && o.wstaw_spis)
      wiersze.push_back({.id = -1, .opis = "Spis treści", .nr = licznik, .strona = w.stron_tytulowej + 1});
    int porzadkowy = 0;
    for (auto& p : poz) {
      // The lambda runs several times over the same poz, so the values of the previous round are
      // cleared first.
      p.nr = p.nr_do = 0;
      p.strona = 0;
      const bool jest = p.stron > 0;
      // With nr_drugi the first document in the list gets no numbers, and it counts as the first
      // even when it was left out for a bad file. Its pages advance strona but not licznik.
      const bool numerowany = !o.nr_drugi || ++porzadkowy >= 2;
      if (jest) {
        p.strona = strona + 1;
        strona += p.stron;
        if (numerowany) {
          // After licznik 7, a document of three pages gets 8 to 10 and leaves licznik at 10.
          p.nr = licznik + 1;
          licznik += p.stron;
          p.nr_do = licznik;
        }
      }
      // A copy is taken once the numbers are set, for the contents; poz keeps the same values for
      // the stamps and bookmarks. A document left out is still listed, with an empty page column.
      wiersze.push_back(p);
    }
    return wiersze;
  };
  int stron_spisu = 0;
  if (o.spis) {
    if (!z.szablon_spisu) {
      w.pominiete.push_back("Spis treści pominięty - brak jego szablonu.");
    } else {
      int zalozone = 1;
      // Contents of two pages settle in the second round: the first assumes 1 and makes 2, the
      // second assumes 2 and makes 2. The limit of four rounds ends the loop if the length keeps
      // changing, and each round writes toc.pdf again.
      for (int proba = 0; proba < 4; ++proba) {
        w.pozycje = numeruj(zalozone);
        const int liczba = w.pozycje.empty() ? 0 : w.pozycje.back().nr_do;
        stron_spisu = zrob_spis(*z.szablon_spisu, w.pozycje, m, &db, o, z, liczba, toc);
        if (stron_spisu == 0 || stron_spisu == zalozone) break;
        zalozone = stron_spisu;
      }
      if (stron_spisu == 0) w.pominiete.push_back("Spis treści pominięty - nie mogę go utworzyć.");
      else rozm_toc = kit::pdf::page_sizes_mm(toc).value_or(std::vector<QSizeF>{});
    }
  }
  w.stron_spisu = stron_spisu;
  // Numbered once more with the final length, which is 0 when there are no contents, because the
  // stamps and bookmarks below read strona and nr from poz.
  w.pozycje = numeruj(stron_spisu);

  // One file of the front pages and the documents, turned pages folded flat.
  std::vector<fs::path> wejscie;
  // The order here must match the one numeruj assumes: title page, contents, documents. Otherwise
  // the stamps and bookmarks would land on the wrong pages.
  if (w.stron_tytulowej) wejscie.push_back(st);
  if (stron_spisu) wejscie.push_back(toc);
  for (const auto& f : pliki)
    if (!f.empty()) wejscie.push_back(f);
  if (wejscie.empty()) {
    w.blad = "Brak dokumentów do złożenia w operat.";
    return w;
  }
  // The stamps, page by page of the joined file.
  std::vector<kit::pdf::text_stamp> stemple;
  const QString tekst_nag = QString::fromStdString(tekst_naglowka(o.nag_tekst, projekt(m, "id_pracy")));
  for (int i = 0; i < w.stron_tytulowej; ++i)
    if (o.nag && o.nag_st) stemple.push_back(naglowek(i + 1, o, tekst_nag, rozm_st.at(static_cast<size_t>(i))));
  if (w.stron_tytulowej && o.nr_zliczaj && o.nr_tyt) stemple.push_back(numer(1, o.nr_pocz, rozm_st.at(0), o.nr_przes));
  for (int i = 0; i < stron_spisu; ++i)
    if (o.nag && o.nag_toc)
      stemple.push_back(naglowek(w.stron_tytulowej + i + 1, o, tekst_nag, rozm_toc.at(static_cast<size_t>(i))));
  // The number goes on the first contents page and follows the title pages: with nr_pocz 1 and one
  // title page it is 2.
  if (stron_spisu && o.nr_zliczaj && o.nr_spis)
    stemple.push_back(numer(w.stron_tytulowej + 1, o.nr_pocz + w.stron_tytulowej, rozm_toc.at(0), o.nr_przes));
  for (size_t i = 0; i < poz.size(); ++i) {
    const auto& p = poz[i];
    for (int s = 0; s < p.stron; ++s) {
      const QSizeF& mm = rozmiary[i][static_cast<size_t>(s)];
      // Counting up from p.nr ends at nr_do on the last page, so the drawn numbers agree with the
      // contents. Documents without numbers have nr 0 and are skipped here, though they still get
      // the header.
      if (o.nr && p.nr > 0) stemple.push_back(numer(p.strona + s, p.nr + s, mm, o.nr_przes));
      if (o.nag) stemple.push_back(naglowek(p.strona + s, o, tekst_nag, mm));
    }
  }

  // Bookmarks: the front pages, then every document at its own first page.
  if (w.stron_tytulowej) w.zakladki.push_back({"Strona tytułowa", 1});
  if (stron_spisu) w.zakladki.push_back({"Spis treści", w.stron_tytulowej + 1});
  for (const auto& p : poz)
    if (p.strona > 0) w.zakladki.push_back({QString::fromStdString(p.opis), p.strona});

  // One pass over the pages: joined, turned pages folded flat, stamped, bookmarked; the
  // information goes in with them unless the rewrite comes after.
  const bool przepisz = z.ghostscript && fs::exists(*z.ghostscript);
  const fs::path res = dir / "res.pdf";
  kit::pdf::assembly a{.texts = stemple, .outlines = w.zakladki};
  if (!przepisz) a.info = z.informacje;
  if (!kit::pdf::assemble(wejscie, res, a)) {
    w.blad = "Nie mogę złożyć dokumentów operatu w jeden plik PDF.";
    return w;
  }
  fs::path gotowy = res;
  if (przepisz) {
    const fs::path out = dir / "output.pdf";
    if (kit::pdf::ghostscript_pdf14(*z.ghostscript, res, out, z.czas_ghostscript)) {
      gotowy = out;
      w.pdf14 = true;
    } else {
      w.pominiete.push_back("Przepisanie do PDF 1.4 nie powiodło się - plik pozostaje w pierwotnej wersji.");
    }
    // Runs after a failed rewrite too, because the file joined above was then made without the
    // information.
    if (!kit::pdf::set_info(gotowy, gotowy, z.informacje)) {
      w.blad = "Nie mogę zapisać informacji o dokumencie.";
      return w;
    }
  }
  w.stron = kit::pdf::page_count(gotowy).value_or(0);
  fs::remove(plik, ec);
  fs::rename(gotowy, plik, ec);
  // A rename cannot cross file systems, and the working folder may be on another one than the
  // target, so a copy takes over. ec then holds the outcome of the copy, which the check below
  // reports.
  if (ec) {
    ec.clear();
    fs::copy_file(gotowy, plik, fs::copy_options::overwrite_existing, ec);
  }
  if (ec) {
    w.blad = "Nie mogę zapisać pliku " + plik.string() + ".";
    return w;
  }
  w.zapisany = true;
  return w;
}

}  // namespace dira
