// The survey documentation's documents in table Dok: files stored with their bytes and size,
// the order kept by the keys through moves, drops and deletions (checked by the sqlite3
// program on the project file), and the names documents are written out under.
#include "correspondence/operat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

struct projekt {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  projekt() { otworz(); }
  fs::path plik() const { return dir / "p.kk5"; }
  void otworz() { db = std::move(*kit::db::store::open(plik(), model_projektu())); }

  fs::path pdf(const std::string& nazwa, const std::string& tresc) {
    const auto p = dir / nazwa;
    std::ofstream(p, std::ios::binary) << tresc;
    return p;
  }
  int64_t dodaj(const std::string& nazwa) {
    const auto p = pdf(nazwa, "%PDF-1.4 " + nazwa + std::string(nazwa.size() * 7, 'x'));
    const auto id = zapisz_plik_operatu(*db, p, nazwa, nazwa.substr(0, nazwa.size() - 4), nastepny_sort_operatu(*db));
    return id ? *id : 0;
  }

  /// What the sqlite3 program reads of the operat: per document in Sort order its name, key,
  /// stored size, the blob's length and whether the blob is the file's text.
  struct wiersz {
    std::string nazwa;
    double sort;
    long rozmiar, dlugosc;
    std::string tresc;
  };
  std::vector<wiersz> sqlite() {
    db.reset();
    const std::string polecenie = "sqlite3 -readonly -separator '|' '" + plik().string() +
                                  "' 'select nazwa, sort, rozmiar, length(dok), cast(dok as text) from dok "
                                  "where typ>1000 order by sort, id'";
    std::string out;
    if (FILE* f = ::popen(polecenie.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      ::pclose(f);
    }
    otworz();
    std::vector<wiersz> r;
    size_t p = 0;
    while (p < out.size()) {
      const size_t k = out.find('\n', p);
      std::string l = out.substr(p, k - p);
      p = k == std::string::npos ? out.size() : k + 1;
      std::vector<std::string> c;
      for (size_t q = 0;;) {
        const size_t e = l.find('|', q);
        c.push_back(l.substr(q, e - q));
        if (e == std::string::npos) break;
        q = e + 1;
      }
      if (c.size() == 5) r.push_back({c[0], std::stod(c[1]), std::stol(c[2]), std::stol(c[3]), c[4]});
    }
    return r;
  }
  std::vector<std::string> nazwy() {
    std::vector<std::string> n;
    for (const auto& w : sqlite()) n.push_back(w.nazwa);
    return n;
  }
  /// Keys strictly increasing and every document's bytes those of its file.
  void sprawdz_sqlite() {
    const auto w = sqlite();
    for (size_t i = 0; i < w.size(); ++i) {
      SCOPED_TRACE(w[i].nazwa);
      if (i) EXPECT_LT(w[i - 1].sort, w[i].sort);
      EXPECT_EQ(w[i].rozmiar, w[i].dlugosc);
      EXPECT_EQ(w[i].tresc, *kit::io::read_file_bytes(dir / w[i].nazwa));
    }
  }
};

using N = std::vector<std::string>;

TEST(Operat, FilesAreStoredWholeAfterTheLastDocument) {
  projekt p;
  EXPECT_EQ(ostatni_sort_operatu(*p.db), std::nullopt) << "an empty operat has no last key";
  for (const char* n : {"plan.pdf", "szkic.pdf", "mapa.pdf"}) EXPECT_GT(p.dodaj(n), 0);
  EXPECT_EQ(ostatni_sort_operatu(*p.db), 30);
  const auto w = p.sqlite();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].sort, 10);
  EXPECT_EQ(w[1].sort, 20);
  EXPECT_EQ(w[2].sort, 30);
  p.sprawdz_sqlite();
  kit::mem::table t;
  ASSERT_TRUE(wczytaj_operat(*p.db, t));
  ASSERT_EQ(t.record_count(), 3);
  t.first();
  EXPECT_EQ(t.as_text("nazwa"), "plan.pdf");
  EXPECT_EQ(t.as_text("opis"), "plan");
  EXPECT_GE(t.find_field("nr_do"), 0);
  // A file that cannot be read leaves no row behind.
  const auto brak = zapisz_plik_operatu(*p.db, p.dir / "nie_ma.pdf", "x", "x", 40);
  ASSERT_FALSE(brak);
  EXPECT_EQ(brak.error(), blad_operatu::plik);
  EXPECT_EQ(p.sqlite().size(), 3u);
  // Documents of other kinds are no part of the operat.
  p.db->execute("insert into Dok (Typ, Nazwa, Sort) values (5, 'kw', 1)");
  EXPECT_EQ(kolejnosc_operatu(*p.db).size(), 3u);
}

TEST(Operat, MovesAndDropsKeepADenseOrder) {
  projekt p;
  std::vector<int64_t> id;
  for (const char* n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}) id.push_back(p.dodaj(n));
  EXPECT_FALSE(przesun_dokument(*p.db, id[0], -1));
  EXPECT_FALSE(przesun_dokument(*p.db, id[5], +1));
  EXPECT_FALSE(upusc_dokument(*p.db, id[2], id[2]));
  EXPECT_EQ(p.nazwy(), (N{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "f.pdf"}));

  ASSERT_TRUE(przesun_dokument(*p.db, id[2], -1));  // c between 10 and 20
  EXPECT_EQ(p.sqlite()[1].sort, 15);
  EXPECT_EQ(p.nazwy(), (N{"a.pdf", "c.pdf", "b.pdf", "d.pdf", "e.pdf", "f.pdf"}));
  ASSERT_TRUE(przesun_dokument(*p.db, id[0], +1));
  EXPECT_EQ(p.nazwy(), (N{"c.pdf", "a.pdf", "b.pdf", "d.pdf", "e.pdf", "f.pdf"}));
  // Row 5 dropped on row 2 lands between rows 1 and 2; row 2 on row 5 between 5 and 6.
  ASSERT_TRUE(upusc_dokument(*p.db, id[4], id[0]));
  EXPECT_EQ(p.nazwy(), (N{"c.pdf", "e.pdf", "a.pdf", "b.pdf", "d.pdf", "f.pdf"}));
  ASSERT_TRUE(upusc_dokument(*p.db, id[4], id[3]));
  EXPECT_EQ(p.nazwy(), (N{"c.pdf", "a.pdf", "b.pdf", "d.pdf", "e.pdf", "f.pdf"}));
  p.sprawdz_sqlite();

  // e and f taking turns to move above each other halve the room after d each time, until
  // no key is left between; the order stays right and the keys distinct.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(przesun_dokument(*p.db, id[5], -1));
    ASSERT_TRUE(przesun_dokument(*p.db, id[4], -1));
  }
  EXPECT_EQ(p.nazwy(), (N{"c.pdf", "a.pdf", "b.pdf", "d.pdf", "e.pdf", "f.pdf"}));
  p.sprawdz_sqlite();

  // Equal keys, as older projects may hold them: a move orders them anew instead of
  // swapping keys that cannot tell them apart.
  p.db->execute("update Dok set sort=10 where typ>1000");
  const auto przed = kolejnosc_operatu(*p.db);
  ASSERT_TRUE(przesun_dokument(*p.db, przed[3], -1));
  auto po = przed;
  std::swap(po[2], po[3]);
  EXPECT_EQ(kolejnosc_operatu(*p.db), po);
  p.sprawdz_sqlite();

  // Deleting keeps the others in order; a new document goes last.
  ASSERT_TRUE(usun_dokumenty(*p.db, {po[0], po[4]}));
  const auto nowy = p.dodaj("g.pdf");
  auto oczekiwane = std::vector<int64_t>{po[1], po[2], po[3], po[5], nowy};
  EXPECT_EQ(kolejnosc_operatu(*p.db), oczekiwane);
  p.sprawdz_sqlite();
}

TEST(Operat, AReplacedFileBringsItsSize) {
  projekt p;
  const auto id = p.dodaj("a.pdf");
  const std::string nowa = "%PDF-1.4 obrocona strona i dluzsza tresc niz poprzednio";
  std::ofstream(p.dir / "a.pdf", std::ios::binary) << nowa;
  ASSERT_TRUE(zamien_plik_dokumentu(*p.db, id, kit::io::as_bytes(nowa)));
  p.sprawdz_sqlite();
  EXPECT_EQ(p.sqlite()[0].rozmiar, static_cast<long>(nowa.size()));
}

TEST(Operat, DocumentsAreWrittenOutUnderCleanNames) {
  const struct {
    const char* tekst;
    const char* plik;
  } przypadki[] = {{"szkic.PDF", "szkic.pdf"}, {"a/b", "a_b.pdf"}, {"mapa", "mapa.pdf"}, {"x:y*?.pdf", "x_y__.pdf"}};
  for (const auto& c : przypadki) EXPECT_EQ(nazwa_pliku_dokumentu(c.tekst), c.plik) << c.tekst;
  projekt p;
  const auto id = p.dodaj("a.pdf");
  ASSERT_TRUE(zapisz_dokument_do_pliku(*p.db, id, p.dir / "wy.pdf"));
  EXPECT_EQ(kit::io::read_file_bytes(p.dir / "wy.pdf"), kit::io::read_file_bytes(p.dir / "a.pdf"));
  EXPECT_FALSE(zapisz_dokument_do_pliku(*p.db, id, p.dir / "brak" / "wy.pdf"));
}

}  // namespace
}  // namespace dira
