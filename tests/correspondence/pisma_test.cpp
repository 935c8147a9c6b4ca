// Letters of the address list: the fields of a party's row, its group and the project's
// information on a small list; then twenty parcels' parties of the county project, one
// letter each, stored in Adr.Pismo, joined, printed to PDF and written as RTF.
#include "correspondence/pisma.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "common/konwersje.h"
#include "common/magazyn_opcji.h"
#include "correspondence/dodawanie_osob.h"
#include "correspondence/lista_adresowa.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/store.h"
#include "kit/db/server.h"
#include "kit/io/process.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "registers/wypis_dane.h"
#include "server/konta.h"
#include "server/wzor_pisma.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using kit::mem::ftype;
using kit::text::rich_document;

/// Options in memory, for the work information the fields read.
class opcje_testowe final : public magazyn_opcji {
 public:
  std::map<std::string, std::string, std::less<>> tekst;
  std::map<std::string, kit::date_time, std::less<>> daty;
  int czytaj_int(miejsce_opcji, std::string_view, int def) const override { return def; }
  std::string czytaj_str(miejsce_opcji, std::string_view k, std::string_view def) const override {
    const auto it = tekst.find(k);
    return it == tekst.end() ? std::string(def) : it->second;
  }
  bool czytaj_bool(miejsce_opcji, std::string_view, bool def) const override { return def; }
  kit::date_time czytaj_date(miejsce_opcji, std::string_view k, kit::date_time def) const override {
    const auto it = daty.find(k);
    return it == daty.end() ? def : it->second;
  }
  wynik_opcji ustaw_int(miejsce_opcji, std::string_view, int) override { return {}; }
  wynik_opcji ustaw_str(miejsce_opcji, std::string_view k, std::string_view v) override {
    tekst[std::string(k)] = v;
    return {true};
  }
  wynik_opcji ustaw_date(miejsce_opcji, std::string_view k, kit::date_time v) override {
    daty[std::string(k)] = v;
    return {true};
  }
  std::unique_ptr<magazyn_opcji> kopia() const override { return std::make_unique<opcje_testowe>(*this); }
  wynik_opcji razem(miejsce_opcji, const std::function<void()>& z) override {
    z();
    return {true};
  }
};

/// The list's columns the letters read.
void lista(kit::mem::table& t) {
  t.define({{"id", ftype::int64},        {"nazwa", ftype::memo},      {"ulica", ftype::text, 100},
            {"nra", ftype::text, 20},    {"nrl", ftype::text, 20},    {"kod", ftype::text, 10},
            {"miasto", ftype::text, 60}, {"miejsce", ftype::text, 100}, {"data", ftype::date_time},
            {"godz", ftype::date_time},  {"data_odbioru", ftype::date_time}, {"lp", ftype::int32},
            {"id_dz", ftype::memo},      {"nr_dz", ftype::memo},      {"obreb", ftype::text, 60},
            {"rwd", ftype::text, 200},   {"typ_os", ftype::text, 30}, {"typ_osoby", ftype::int32},
            {"id_os", ftype::int64},     {"id_os2", ftype::int64},    {"iddg", ftype::text, 60},
            {"typ_adr", ftype::int32},   {"koresp", ftype::boolean},  {"pismo", ftype::memo},
            {"uwagi", ftype::memo}});
  t.create();
}

void wiersz(kit::mem::table& t, std::map<std::string, kit::value> v) {
  t.append();
  for (const auto& [k, w] : v) t.set(k, w);
  t.post();
}

struct mala_lista : ::testing::Test {
  kit::mem::table tadr, info;
  opcje_testowe opcje;
  kontekst k;
  zrodla_pisma z;
  void SetUp() override {
    lista(tadr);
    using S = std::string;
    // 3 March 2026 at 9:30 is day 46084.395833...
    wiersz(tadr, {{"id", int64_t{1}}, {"nazwa", S("Kowalski & <Syn> Jan")}, {"ulica", S("Długa")}, {"nra", S("5")},
                  {"nrl", S("7")}, {"kod", S("00-950")}, {"miasto", S("Łódź")}, {"miejsce", S("działka 12")},
                  {"data", kit::date_time{46084.0}}, {"godz", kit::date_time{9.5 / 24}}, {"lp", int64_t{4}},
                  {"nr_dz", S("12/3")}, {"obreb", S("Zalesie")}, {"typ_osoby", int64_t{1}}, {"iddg", S("A'1")},
                  {"typ_adr", int64_t{1}}, {"koresp", true}, {"uwagi", S("pilne")}});
    wiersz(tadr, {{"id", int64_t{2}}, {"nazwa", S("Gmina Ćmielów")}, {"miasto", S("Ćmielów")}, {"nra", S("1")},
                  {"kod", S("27-440")}, {"typ_osoby", int64_t{2}}, {"iddg", S("A'1")}, {"typ_adr", int64_t{0}},
                  {"godz", kit::date_time{10.25 / 24}}, {"koresp", true}});
    wiersz(tadr, {{"id", int64_t{3}}, {"nazwa", S("Adamska Ewa")}, {"ulica", S("Polna")}, {"nra", S("2")},
                  {"kod", S("11-111")}, {"miasto", S("Wieś")}, {"iddg", S("B")}, {"typ_adr", int64_t{0}},
                  {"id_dz", S("12")}, {"koresp", false}});
    info.define({{"n1", ftype::text, 50}, {"v1", ftype::text, 100}, {"n2", ftype::text, 50}, {"v2", ftype::text, 100}});
    info.create();
    wiersz(info, {{"n1", S("sygnatura")}, {"v1", S("GN.6830.1")}, {"n2", S("referent")}, {"v2", S("Nowak")}});
    opcje.tekst = {{"id_pracy", "P.1432.2026.5"}, {"celpracy", "wznowienie znaków"}, {"opis_prac", "opis"},
                   {"zleceniodawca", "Jan Zleceniodawca"}, {"woj", "mazowieckie"}};
    opcje.daty = {{"data_roz", kit::date_time{46084.0}}};
    k.opcje = &opcje;
    z.tuser_info = &info;
    z.dzis = kit::date_time{46100.0};
  }
  std::optional<std::string> pole(int64_t id, std::string_view n, bool grupami = true) {
    EXPECT_TRUE(tadr.locate("id", {id}));
    z.grupa = grupa_pisma(tadr, grupami);
    const auto w = pole_pisma(k, tadr, n, z);
    if (!w) return std::nullopt;
    EXPECT_NE(w->kind, wartosc_pola::kinds::image);
    return w->text.toStdString();
  }
};

TEST_F(mala_lista, FieldsOfThePartysRowAndOfTheProject) {
  const std::optional<std::string> brak;
  struct przypadek {
    int64_t id;
    const char* pole;
    std::optional<std::string> wartosc;
  } przypadki[] = {
      {1, "nazwa", "Kowalski & <Syn> Jan"},
      {1, "uwagi", "pilne"},
      {1, "ulica_nr", "Długa 5/7"},
      {2, "ulica_nr", "Ćmielów 1"},  // no street: the town
      {1, "kod_miasto", "00-950 Łódź"},
      {1, "m_spot", "działka 12"},
      {1, "data", "03.03.2026"},  // the named rule writes the column's date
      {2, "data", ""},
      {1, "godz", "09:30"},
      {3, "godz", ""},  // no meeting set: no hour (it printed "00:00")
      {1, "lp", "4"},
      {3, "lp", "0"},
      {1, "akt_data", "19.03.2026"},
      {1, "data_odb", ""},
      // A person without a person record keeps the bare name; an institution never gets one.
      {1, "nazwa_imiona_r", "Kowalski & <Syn> Jan"},
      {2, "nazwa_imiona_r", "Gmina Ćmielów"},
      // Without parcel identifiers the number and precinct of the row stand in.
      {1, "numer_dz_z_obr", "12/3 obr. Zalesie"},
      {2, "numer_dz_z_obr", ""},
      {1, "numer_dz_numer_kw", ""},
      {1, "pow_ew", ""},
      {1, "nr_jed_ew", ""},
      // An identifier of five characters or fewer names no unit.
      {3, "woj", brak},
      {3, "gmina", brak},
      {1, "nr_jr", brak},
      {1, "dz_adr", brak},
      {1, "id_pracy", "P.1432.2026.5"},
      {1, "celpracy", "wznowienie znaków"},
      {1, "inf_opis_prac", "opis"},
      {1, "inf_woj", "mazowieckie"},
      {1, "zleceniodawca", "Jan Zleceniodawca"},
      {1, "kierownik", ""},
      {1, "inf_data_roz", "03.03.2026"},
      {1, "inf_data_zak", ""},
      {1, "inf_u_referent", "Nowak"},
      {1, "inf_u_sygnatura", "GN.6830.1"},
      {1, "inf_u_brak", ""},
      {1, "bledna_nazwa", brak},
      {1, "DATA", kit::to_text(kit::date_time{46084.0})},  // only the column, raw
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.pole) + " of row " + std::to_string(p.id));
    EXPECT_EQ(pole(p.id, p.pole), p.wartosc);
  }
  info.empty();
  EXPECT_EQ(pole(1, "inf_u_referent"), "") << "no row of user fields";
  EXPECT_EQ(pole_rysunku_mapy(12, 9.5, false), "dodi_12.0_9.5_0");
  EXPECT_EQ(pole_rysunku_mapy(18, 18, true), "dodi_18.0_18.0_1");
}

TEST_F(mala_lista, GroupFieldsListTheOtherPartiesOfTheMainParcelEscaped) {
  // The main parcel's key holds an apostrophe: it is compared as a value.
  EXPECT_EQ(pole(1, "otrzymuja2"), "Gmina Ćmielów");
  EXPECT_EQ(pole(2, "otrzymuja"), "Kowalski & <Syn> Jan");
  EXPECT_EQ(pole(3, "otrzymuja2"), "") << "alone in its group";
  EXPECT_EQ(pole(3, "otrzymuja2", false), "Gmina Ćmielów, Kowalski & <Syn> Jan") << "the whole list, by name";
  EXPECT_EQ(pole(1, "otrzymuja", false), "Adamska Ewa\r\nGmina Ćmielów");

  const auto lista_godz = pole(1, "otrzymuja_lista_godz");
  ASSERT_TRUE(lista_godz);
  EXPECT_EQ(*lista_godz,
            "<html><head><meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\"></head><body>"
            "<br><ol start=\"1\"><li>Gmina Ćmielów; 1; 27-440 Ćmielów; godzina: 10:15</li>"
            "<li>Kowalski &amp; &lt;Syn&gt; Jan; Długa 5 m.7; 00-950 Łódź; godzina: 09:30</li></ol><br></body></html>");
  // A party without a meeting hour is listed without "godzina:".
  const auto wszyscy = pole(3, "otrzymuja_lista_godz", false);
  ASSERT_TRUE(wszyscy);
  EXPECT_NE(wszyscy->find("<li>Adamska Ewa; Polna 2; 11-111 Wieś</li>"), std::string::npos) << *wszyscy;

  // The tables merged into a letter: every name and address as typed, one row per party.
  for (const char* tab : {"otrzymuja_tab", "otrzymuja_tab2", "otrzymuja_tab3"}) {
    SCOPED_TRACE(tab);
    rich_document d;
    QTextCursor c(&d.body());
    rich_document::insert_field(c, QString::fromLatin1(tab), QStringLiteral("tabela"));
    tadr.locate("id", {int64_t{1}});
    z.grupa = grupa_pisma(tadr, true);
    d.merge([&](QStringView n) { return pole_pisma(k, tadr, n.toString().toStdString(), z); });
    const QString text = d.body().toPlainText();
    if (std::string_view(tab) != "otrzymuja_tab3") {
      EXPECT_TRUE(text.contains(QStringLiteral("Kowalski & <Syn> Jan"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("Długa 5 m.7; 00-950 Łódź")));
    } else {
      EXPECT_TRUE(text.contains(QStringLiteral("12/3")));
      EXPECT_TRUE(text.contains(QStringLiteral("Zalesie")));
    }
    EXPECT_FALSE(text.contains(QStringLiteral("&amp;")));
  }
}

TEST_F(mala_lista, LettersForTheRunsPartiesEachAppendedAndJoinedWithoutEmptyOnes) {
  rich_document szablon;
  QTextCursor c(&szablon.body());
  c.insertText(QStringLiteral("Do: "));
  rich_document::insert_field(c, QStringLiteral("nazwa"), QStringLiteral("nazwa"));
  const QByteArray s = szablon.save();

  // The main parcel's parties only; the third row is not to be sent and is a neighbour anyway.
  auto w = generuj_pisma(k, tadr, s, adresaci_pism::glowne, {}, true, z);
  EXPECT_EQ(w.pisma, 1);
  EXPECT_TRUE(sa_pisma(tadr, adresaci_pism::glowne, {}));
  EXPECT_FALSE(sa_pisma(tadr, adresaci_pism::sasiednie, {}));
  // Every party: "Do wysyłki" decides; the first row gets its second letter on a new page.
  w = generuj_pisma(k, tadr, s, adresaci_pism::wszystkie, {}, true, z);
  EXPECT_EQ(w.pisma, 2);
  auto pismo = [&](int64_t id) {
    tadr.locate("id", {id});
    auto d = std::make_unique<rich_document>();
    EXPECT_TRUE(tadr.as_text("pismo").empty() || d->load(QByteArray::fromStdString(tadr.as_text("pismo"))));
    return d;
  };
  EXPECT_EQ(pismo(1)->body().toPlainText(), QStringLiteral("Do: Kowalski & <Syn> Jan\nDo: Kowalski & <Syn> Jan"));
  EXPECT_EQ(pismo(1)->page_count(), 2);
  EXPECT_EQ(pismo(2)->body().toPlainText(), QStringLiteral("Do: Gmina Ćmielów"));
  EXPECT_TRUE(tadr.as_text("pismo").size() > 0);
  EXPECT_TRUE(pismo(3)->empty());

  // Joined in the order asked; the empty letter of the last party leaves no page behind.
  rich_document razem;
  EXPECT_EQ(polacz_pisma(tadr, {2, 1, 3, 99}, razem), 2);
  EXPECT_EQ(razem.page_count(), 3);
  EXPECT_EQ(razem.body().toPlainText(),
            QStringLiteral("Do: Gmina Ćmielów\nDo: Kowalski & <Syn> Jan\nDo: Kowalski & <Syn> Jan"));

  // Marked rows only; the cursor stays where it was.
  tadr.locate("id", {int64_t{2}});
  w = generuj_pisma(k, tadr, s, adresaci_pism::zaznaczone, [](int64_t id) { return id == 2; }, false, z);
  EXPECT_EQ(w.pisma, 1);
  EXPECT_EQ(tadr.as_int("id"), 2);
  EXPECT_EQ(pismo(2)->page_count(), 2);
  usun_wszystkie_pisma(tadr);
  EXPECT_FALSE(sa_pisma(tadr, adresaci_pism::wszystkie, {}));
}

/// The pictures of a PDF as `pdfimages -list` sees them: width x height of each.
std::multiset<std::pair<int, int>> obrazy_pdf(const fs::path& pdf) {
  const auto r = kit::io::run("pdfimages", {"-list", pdf.string()}, std::chrono::seconds(60), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::multiset<std::pair<int, int>> out;
  std::istringstream in(r.out);
  std::string linia;
  for (int n = 0; std::getline(in, linia); ++n) {
    if (n < 2) continue;  // the header and its rule
    std::istringstream l(linia);
    int strona = 0, numer = 0, w = 0, h = 0;
    std::string typ;
    if (l >> strona >> numer >> typ >> w >> h) out.emplace(w, h);
  }
  return out;
}

QByteArray png(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b;
}

// A template with <img src="/local/file"> or file://... put that file into every letter's PDF
// (2 of 2 pictures): whoever may write a shared template could send a surveyor's files out.
// Only what the template carries is drawn - a data: URL, the picture of its own envelope - and
// every other reference is left out and named, for the HTML and the template store's form alike.
TEST_F(mala_lista, ALettersPicturesAreOnlyThoseItsTemplateCarries) {
  test::temp_dir dir;
  const fs::path lokalny = dir / "tajny.png", drugi = dir / "drugi.png";
  test::write_file(lokalny, png(37, 23).toStdString());
  test::write_file(drugi, png(41, 29).toStdString());
  const QString osadzony = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(5, 7).toBase64());
  const QString obce = QStringLiteral("<img src=\"%1\"><img src=\"file://%2\"><img src=\"http://127.0.0.1:9/z.png\">")
                           .arg(QString::fromStdString(lokalny.string()), QString::fromStdString(drugi.string()));
  const QString tresc = QStringLiteral("<p>Do: <a href=\"mf:nazwa\">nazwa</a></p><p>") + obce +
                        QStringLiteral("<img src=\"") + osadzony + QStringLiteral("\"><img src=\"wlasny.png\"></p>");
  const QString html = QStringLiteral("<html><body>") + tresc + QStringLiteral("</body></html>");
  // The envelope as the template store keeps it, written by hand: the program's own writer
  // leaves such pictures out.
  QJsonObject koperta{{"format", "rich-document"}, {"version", 1}, {"header", ""}, {"body", html}, {"footer", ""},
                      {"images", QJsonObject{{"wlasny.png", QString::fromLatin1(png(11, 13).toBase64())}}}};
  struct przypadek {
    const char* co;
    QByteArray szablon;
    std::multiset<std::pair<int, int>> obrazy;
  } przypadki[] = {
      {"an HTML template", html.toUtf8(), {{5, 7}}},
      {"the template store's form", QJsonDocument(koperta).toJson(QJsonDocument::Compact), {{5, 7}, {11, 13}}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.co);
    usun_wszystkie_pisma(tadr);
    const auto w = generuj_pisma(k, tadr, p.szablon, adresaci_pism::glowne, {}, true, z);
    ASSERT_EQ(w.pisma, 1);
    std::vector<std::string> pominiete = w.pominiete_obrazy;
    std::sort(pominiete.begin(), pominiete.end());
    std::vector<std::string> oczekiwane{"file://" + drugi.string(), "http://127.0.0.1:9/z.png", lokalny.string()};
    if (p.obrazy.size() == 1) oczekiwane.push_back("wlasny.png");  // HTML alone carries no such picture
    std::sort(oczekiwane.begin(), oczekiwane.end());
    EXPECT_EQ(pominiete, oczekiwane);
    EXPECT_NE(msg_pominiete_obrazy(w.pominiete_obrazy).find(lokalny.string()), std::string::npos);

    ASSERT_TRUE(tadr.locate("id", {int64_t{1}}));
    rich_document pismo;
    ASSERT_TRUE(pismo.load(QByteArray::fromStdString(tadr.as_text("pismo"))));
    EXPECT_EQ(pismo.body().toPlainText().left(24), QStringLiteral("Do: Kowalski & <Syn> Jan"));
    const fs::path pdf = dir / "pismo.pdf";
    ASSERT_TRUE(pismo.export_pdf(pdf));
    EXPECT_EQ(obrazy_pdf(pdf), p.obrazy);
    // A picture the editor lets in later never reaches the PDF either.
    QTextCursor c(&pismo.body());
    c.movePosition(QTextCursor::End);
    c.insertHtml(QStringLiteral("<img src=\"%1\">").arg(QString::fromStdString(lokalny.string())));
    ASSERT_TRUE(pismo.export_pdf(pdf));
    EXPECT_EQ(obrazy_pdf(pdf), p.obrazy);
    EXPECT_EQ(pominiete_obrazy(pismo), std::vector<std::string>{lokalny.string()});
    EXPECT_EQ(pismo.save().indexOf(QByteArray::fromStdString(lokalny.string())), -1) << "nor its saved form";
  }
}

// A new server's letter template: found by the letters panel's kind, once however often the
// server starts, and merged into a letter that keeps no field.
TEST_F(mala_lista, TheServersDefaultTemplateMergesIntoALetter) {
  test::temp_dir dir;
  auto s = kit::db::store::open(dir / "konta.db", model_serwera());
  ASSERT_TRUE(s);
  const ustawienia_kont u{.haslo_domyslne = kit::db::hash_password("dirak5")};
  ASSERT_TRUE(przygotuj_konta(**s, u));
  ASSERT_TRUE(przygotuj_konta(**s, u));
  const auto lista = (*s)->execute_list("select Nazwa, User, Dok from Dokument where Typ='adr_pismo'");
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->rows.size(), 1u);
  EXPECT_EQ(kit::to_text(lista->rows[0][0]), "pismo");
  EXPECT_EQ(kit::to_text(lista->rows[0][1]), "1");
  const auto& b = std::get<kit::blob>(lista->rows[0][2]);
  rich_document d;
  ASSERT_TRUE(d.load(QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()))));
  const auto pola = d.field_names();
  for (const char* n : {"akt_data", "nazwa", "ulica_nr", "kod_miasto", "data", "godz", "m_spot", "numer_dz_z_obr",
                        "otrzymuja", "nr_pracy"})
    EXPECT_NE(std::find(pola.begin(), pola.end(), QString::fromLatin1(n)), pola.end()) << n;
  tadr.locate("id", {int64_t{1}});
  z.grupa = grupa_pisma(tadr, true);
  d.merge([&](QStringView n) { return pole_pisma(k, tadr, n.toString().toStdString(), z); });
  EXPECT_TRUE(d.field_names().empty());
  const QString text = d.body().toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("Kowalski & <Syn> Jan\nDługa 5/7\n00-950 Łódź"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("w dniu 03.03.2026 o godzinie 09:30 w miejscu: działka 12")));
  EXPECT_TRUE(text.contains(QStringLiteral("Otrzymują:\nGmina Ćmielów")));
}

TEST(PlikPisma, TheExtensionIsForcedUnlessItIsTheRightOneInAnyCase) {
  const std::pair<const char*, const char*> przypadki[] = {
      {"/a/pisma.txt", "/a/pisma.pdf"}, {"/a/pisma.PDF", "/a/pisma.PDF"}, {"/a/pisma", "/a/pisma.pdf"},
      {"/a/p.v1.pdf", "/a/p.v1.pdf"}};
  for (const auto& [wej, wyj] : przypadki) EXPECT_EQ(plik_z_rozszerzeniem(wej, ".pdf"), fs::path(wyj)) << wej;
  EXPECT_EQ(plik_z_rozszerzeniem("/a/x.pdf", ".rtf"), fs::path("/a/x.rtf"));
}

// ---------------------------------------------------------------- the county project

struct kopia_powiatu {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  kontekst k;
  test::cache_projektu cache;
  kopia_powiatu() {
    auto* src = test::projekt_powiatu();
    if (!src) return;
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    k.Database = db.get();
  }
};

std::string tekst_pdf(const fs::path& pdf) {
  const auto r = kit::io::run("pdftotext", {"-layout", pdf.string(), "-"}, std::chrono::seconds(60), true);
  return r.exit_code == 0 ? r.out : std::string();
}
int strony_pdf(const fs::path& pdf) {
  const auto r = kit::io::run("pdfinfo", {pdf.string()}, std::chrono::seconds(60), true);
  const auto p = r.out.find("Pages:");
  return p == std::string::npos ? -1 : std::atoi(r.out.c_str() + p + 6);
}

TEST(PismaPowiatu, OneLetterPerPartyOfTwentyParcelsWithTheirRegisterValues) {
  kopia_powiatu p;
  ASSERT_TRUE(p.db);
  if (!kit::io::find_program("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  const auto dzialki = dzialki_adr(*p.db, "*");
  ASSERT_GE(dzialki.size(), 20u);
  std::map<std::string, std::string> jr;  // the registration unit of each parcel, from its extract
  for (size_t i = 0; i < 20; ++i) {
    ASSERT_FALSE(dodaj_osoby_dzialki(p.k, dzialki[i], {}, true, true).blad_zapisu);
    dane_wypisu wyp;
    ASSERT_EQ(zbierz_wypis(p.k, static_cast<int>(dzialki[i].id), rodzaj_wypisu::dzialka, wyp), wynik_wypisu::dzialka);
    jr[dzialki[i].idd] = wyp.jrg;
  }
  // One party is not to be sent; its name holds the characters a letter must keep.
  p.db->execute("update Adr set Nazwa = Nazwa || ' & <Spółka>' where id = (select min(id) from Adr)");
  p.db->execute("update Adr set Koresp = 0 where id = (select max(id) from Adr)");
  kit::mem::table tadr;
  ASSERT_TRUE(zaladuj_adr(*p.db, tadr, "iddg,id"));
  const int osob = tadr.record_count();
  ASSERT_GT(osob, 20);

  // One line per field: "pole=wartość".
  // Every field of a party, of its parcels and of the project (the HTML lists and tables and
  // the picture are looked at elsewhere).
  const std::vector<std::string> pola = {
      "nazwa",         "nr_dz",       "numer_dz_z_obr", "numer_dz_numer_kw", "nr_obr",      "nr_jed_ew",
      "nr_jr",         "nr_jr_krotki", "pow_ew",        "dz_uzytki1",        "forma_wla_numer_dz", "otrzymuja2",
      "lp",            "nazwa_imiona_r", "ulica_nr",    "kod_miasto",        "m_spot",      "data_odb",
      "data",          "godz",        "akt_data",       "woj",               "powiat",      "gmina",
      "jed_ew",        "dz_adr",      "id_pracy",       "nr_pracy",          "celpracy",    "kierownik",
      "wykonawca",     "zleceniodawca", "inf_woj",      "inf_pow",           "inf_gmi",     "inf_obr",
      "inf_dzialka",   "inf_opis_prac", "inf_data_roz", "inf_data_zak",      "inf_u_brak",  "uwagi",
      "opis"};
  rich_document szablon;
  QTextCursor c(&szablon.body());
  for (const auto& n : pola) {
    c.insertText(QString::fromStdString(n + "="));
    rich_document::insert_field(c, QString::fromStdString(n), QString::fromStdString(n));
    c.insertBlock();
  }
  rich_document::insert_field(c, QStringLiteral("dodi_12.0_9.5_0"), QStringLiteral("Dira"));
  zrodla_pisma z;
  // The picture of the party's parcels: a small PNG of the asked size's proportions.
  std::vector<std::tuple<int64_t, double, double, bool>> rysunki;
  z.rysunek_mapy = [&](const std::vector<int64_t>& ids, double sz, double wy, bool obw) -> std::optional<fs::path> {
    rysunki.emplace_back(ids.front(), sz, wy, obw);
    QImage img(120, 95, QImage::Format_RGB32);
    img.fill(Qt::gray);
    const fs::path f = p.dir / "rys.png";
    img.save(QString::fromStdString(f.string()));
    return f;
  };
  const auto w = generuj_pisma(p.k, tadr, szablon.save(), adresaci_pism::wszystkie, {}, true, z);
  EXPECT_TRUE(w.zapisane);
  EXPECT_EQ(w.pisma, osob - 1);
  ASSERT_FALSE(rysunki.empty());
  EXPECT_EQ(std::get<1>(rysunki.front()), 0.12);
  EXPECT_EQ(std::get<2>(rysunki.front()), 0.095);
  EXPECT_FALSE(std::get<3>(rysunki.front()));

  std::map<std::string, size_t> grupy;
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) ++grupy[tadr.as_text("iddg")];
  std::vector<int64_t> kolejnosc;
  int sprawdzone = 0;
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
    const int64_t id = tadr.as_int("id");
    kolejnosc.push_back(id);
    SCOPED_TRACE(tadr.as_text("nazwa"));
    const auto zapisane = p.db->one_field_value("Adr", "Pismo", "id=?", {id});
    ASSERT_TRUE(zapisane);
    EXPECT_EQ(kit::to_text(*zapisane), tadr.as_text("pismo")) << "the project holds the same letter";
    if (!std::get<bool>(tadr.get("koresp"))) {
      EXPECT_EQ(tadr.as_text("pismo"), "");
      continue;
    }
    rich_document d;
    ASSERT_TRUE(d.load(QByteArray::fromStdString(tadr.as_text("pismo"))));
    std::map<std::string, std::string> v;
    for (QTextBlock b = d.body().begin(); b.isValid(); b = b.next()) {
      const std::string l = b.text().toStdString();
      if (const auto eq = l.find('='); eq != std::string::npos) v[l.substr(0, eq)] = l.substr(eq + 1);
    }
    const std::string idd = tadr.as_text("id_dz").substr(0, tadr.as_text("id_dz").find(','));
    EXPECT_EQ(v["nazwa"], tadr.as_text("nazwa"));
    EXPECT_EQ(v["nr_jr"], jr[idd]);
    EXPECT_EQ(v["nr_jr_krotki"], jr[idd].substr(jr[idd].rfind('.') + 1));
    EXPECT_EQ(v["nr_obr"], idd.substr(9, 4));
    EXPECT_EQ(v["nr_jed_ew"], idd.substr(0, 8));
    EXPECT_EQ(v["lp"], std::to_string(tadr.as_int("lp")));
    EXPECT_NE(v["numer_dz_z_obr"].find(tadr.as_text("nr_dz")), std::string::npos);
    EXPECT_NE(v["numer_dz_z_obr"].find(" obr. "), std::string::npos);
    EXPECT_NE(v["numer_dz_numer_kw"].find(tadr.as_text("nr_dz") + " ("), std::string::npos);
    EXPECT_FALSE(v["pow_ew"].empty());
    EXPECT_FALSE(v["dz_uzytki1"].empty());
    EXPECT_NE(v["forma_wla_numer_dz"].find(" dz. " + tadr.as_text("nr_dz")), std::string::npos);
    // The others of its main parcel (the county's names are shortened, so they are counted).
    const size_t inni = v["otrzymuja2"].empty() ? 0 : 1 + std::count(v["otrzymuja2"].begin(), v["otrzymuja2"].end(), ',');
    EXPECT_EQ(inni, grupy[tadr.as_text("iddg")] - 1);
    // The picture is 12 cm x 9.5 cm.
    bool rysunek = false;
    for (QTextBlock b = d.body().begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (const auto f = it.fragment().charFormat(); f.isImageFormat()) {
          rysunek = true;
          EXPECT_NEAR(f.toImageFormat().width() * 15, 6803, 0.5);
          EXPECT_NEAR(f.toImageFormat().height() * 15, 5386, 0.5);
        }
    EXPECT_TRUE(rysunek);
    EXPECT_TRUE(d.field_names().empty());
    ++sprawdzone;
  }
  EXPECT_EQ(sprawdzone, osob - 1);

  // All letters in one PDF: as many pages as the single letters have together.
  rich_document razem;
  EXPECT_EQ(polacz_pisma(tadr, kolejnosc, razem), osob - 1);
  int stron = 0;
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
    rich_document d;
    if (!tadr.as_text("pismo").empty() && d.load(QByteArray::fromStdString(tadr.as_text("pismo"))))
      stron += d.page_count();
  }
  const fs::path pdf = p.dir / "pisma.pdf";
  ASSERT_TRUE(razem.export_pdf(pdf));
  EXPECT_EQ(strony_pdf(pdf), stron);
  const std::string tekst = tekst_pdf(pdf);
  tadr.first();
  ASSERT_NE(tadr.as_text("nazwa").find(" & <Spółka>"), std::string::npos);
  EXPECT_NE(tekst.find("nazwa=" + tadr.as_text("nazwa")), std::string::npos) << tekst.substr(0, 2000);
  // The first letter's lines, as the document holds them, are the PDF's text.
  {
    rich_document d;
    ASSERT_TRUE(d.load(QByteArray::fromStdString(tadr.as_text("pismo"))));
    int linii = 0;
    for (QTextBlock b = d.body().begin(); b.isValid(); b = b.next()) {
      const std::string l = b.text().toStdString();
      if (l.find('=') == std::string::npos || l.size() > 70) continue;
      ++linii;
      EXPECT_NE(tekst.find(l), std::string::npos) << l;
    }
    EXPECT_GT(linii, 30);
  }

  // The same names through RTF, read back by LibreOffice.
  if (!kit::text::rtf_import_available()) GTEST_SKIP() << "LibreOffice is not installed";
  rich_document rtf;
  ASSERT_TRUE(rtf.load(razem.save(kit::text::text_format::rtf), kit::text::text_format::rtf));
  EXPECT_TRUE(rtf.body().toPlainText().contains(QString::fromStdString("nazwa=" + tadr.as_text("nazwa"))));
}

}  // namespace
}  // namespace dira
