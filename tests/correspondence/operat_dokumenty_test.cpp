// Work on single operat documents: joining, turning a page, writing one out to be opened, and
// documents made from templates - checked in the project file by the sqlite3 program and in
// the PDFs by poppler's tools.
#include "correspondence/operat_dokumenty.h"

#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>

#include "correspondence/operat.h"
#include "kit/db/store.h"
#include "kit/pdf/pdf.h"
#include "kit/text/rich_document.h"
#include "model/project_model.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// The store is declared after the directory that holds its file, so it is destroyed, and the file
// closed, before the directory goes.
struct projekt {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  projekt() { otworz(); }
  void otworz() { db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu())); }
  // The first letter of the name is handed to the PDF as its page text, so a page can be traced to
  // its source: page 2 of a.pdf reads "a-2". The description is derived from the name too, which
  // shows whose row a join kept.
  int64_t dodaj(const std::string& nazwa, int stron, double sort) {
    const auto f = test::make_pdf(dir / nazwa, stron, QString::fromStdString(nazwa.substr(0, 1)));
    return *zapisz_plik_operatu(*db, f, nazwa, "Opis " + nazwa, sort);
  }
  fs::path tmp() const { return dir / "tmp"; }
  // name|sort|description|has a text|size is the blob's, in Sort order, as sqlite3 reads them.
  std::string sqlite() {
    // The store is closed while the other program reads the file and opened again afterwards, so a
    // reference to *db taken before this call must not be used after it.
    db.reset();
    // A row without a text has a NULL tag, and length(NULL)>0 prints as nothing, hence the empty
    // field in "||1"; a row with a text prints 1 there. Rows with the same Sort come in id order.
    const std::string w = test::command_output(
        "sqlite3 -separator '|' " + test::quoted(dir / "p.kk5") +
        " \"select nazwa, sort, opis, length(tag)>0, length(dok)=rozmiar from dok where typ>1000 order by sort, id\"");
    otworz();
    return w;
  }
  // EXPECT is used because ASSERT cannot return from a function that yields a value; the path
  // comes back even when the write failed.
  fs::path blob(int64_t id, const std::string& nazwa) {
    const fs::path f = dir / nazwa;
    EXPECT_TRUE(zapisz_dokument_do_pliku(*db, id, f));
    return f;
  }
};

TEST(OperatDokumenty, TwoDocumentsJoinIntoTheFirstOnesPlace) {
  projekt p;
  const int64_t a = p.dodaj("a.pdf", 2, 10);
  // This document lies between the two joined ones and must come through with its row unchanged.
  p.dodaj("b.pdf", 1, 20);
  const int64_t c = p.dodaj("c.pdf", 3, 30);
  EXPECT_EQ(polacz_dokumenty(*p.db, {a}, "razem", p.tmp()).error(), blad_dokumentu::za_malo);
  // Sort decides the page order, not the order of choice: a.pdf (10) gives pages 1-2 and c.pdf
  // (30) pages 3-5. The result takes Sort 10 and the description of a.pdf.
  const auto id = polacz_dokumenty(*p.db, {c, a}, "razem", p.tmp());  // c chosen first
  ASSERT_TRUE(id) << komunikat(id.error());
  EXPECT_EQ(p.sqlite(), "razem.pdf|10.0|Opis a.pdf||1\nb.pdf|20.0|Opis b.pdf||1\n");
  const auto f = p.blob(*id, "razem_out.pdf");
  EXPECT_EQ(kit::pdf::page_count(f), 5);
  EXPECT_NE(test::page_text(f, 2).find("a-2"), std::string::npos);
  EXPECT_NE(test::page_text(f, 3).find("c-1"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(p.tmp())) << "the join leaves no working file";
  struct n {
    const char *wpisana, *nazwa;
  };
  // Only the ending counts, in either case: "razem.PDF" stays as it is, while the ".pdf" inside
  // "plan.pdf.txt" does not spare it a new one.
  for (const auto& w : {n{"razem", "razem.pdf"}, n{"razem.PDF", "razem.PDF"}, n{"plan.pdf.txt", "plan.pdf.txt.pdf"}})
    EXPECT_EQ(nazwa_polaczonego(w.wpisana), w.nazwa);
}

TEST(OperatDokumenty, AJoinThatCannotBeStoredKeepsTheSources) {
  struct przypadek {
    const char* nazwa;
    std::function<void(projekt&, int64_t)> psuj;
    blad_dokumentu blad;
  };
  const przypadek przypadki[] = {
      {"the project refuses the row",
       [](projekt& p, int64_t) {
         // The trigger stops inserts only, so the sources can still be read and it is the storing
         // of the joined row that fails.
         ASSERT_TRUE(p.db->execute("create trigger nie before insert on Dok begin select raise(abort, 'nie'); end"));
       },
       blad_dokumentu::baza},
      {"a source is no PDF",
       [](projekt& p, int64_t c) {
         // Only the content is replaced; the row is still called c.pdf, so the refusal has to come
         // from the bytes.
         const std::string s = "#!/bin/sh\n";
         ASSERT_TRUE(zamien_plik_dokumentu(*p.db, c, std::as_bytes(std::span(s.data(), s.size()))));
       },
       blad_dokumentu::nie_pdf},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    projekt p;
    const int64_t a = p.dodaj("a.pdf", 2, 10), cc = p.dodaj("c.pdf", 3, 30);
    c.psuj(p, cc);
    // Taken after the damage, so the comparison shows only what the join itself changed.
    const std::string przed = p.sqlite();
    const auto id = polacz_dokumenty(*p.db, {a, cc}, "razem", p.tmp());
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error(), c.blad);
    EXPECT_EQ(p.sqlite(), przed);
    // Two empty listings would also compare equal; finding both names proves that the sources were
    // listed.
    EXPECT_NE(przed.find("a.pdf"), std::string::npos);
    EXPECT_NE(przed.find("c.pdf"), std::string::npos);
  }
}

TEST(OperatDokumenty, APageTurnsEitherWayAndAMissingPageChangesNothing) {
  projekt p;
  const int64_t a = p.dodaj("a.pdf", 2, 10);  // A5 portrait
  // Pages are counted from 1 here, but the sizes below are indexed from 0: page 2 is (*s)[1]. A
  // quarter turn makes its width 210 instead of 148, and page 1 keeps 148.
  ASSERT_TRUE(obroc_strone(*p.db, a, 2, true, p.tmp()));
  auto s = kit::pdf::page_sizes_mm(p.blob(a, "o1.pdf"));
  ASSERT_TRUE(s);
  EXPECT_NEAR((*s)[0].width(), 148, 0.5);
  EXPECT_NEAR((*s)[1].width(), 210, 0.5);
  EXPECT_EQ(p.sqlite(), "a.pdf|10.0|Opis a.pdf||1\n");  // the size follows the new file
  ASSERT_TRUE(obroc_strone(*p.db, a, 2, false, p.tmp()));
  s = kit::pdf::page_sizes_mm(p.blob(a, "o2.pdf"));
  EXPECT_NEAR((*s)[1].width(), 148, 0.5);
  // The whole file is compared byte for byte, so even a rewrite with the same pages would show.
  const std::string przed = test::read_file(p.blob(a, "o3.pdf"));
  EXPECT_FALSE(obroc_strone(*p.db, a, 3, true, p.tmp()));
  EXPECT_EQ(test::read_file(p.blob(a, "o4.pdf")), przed);
}

TEST(OperatDokumenty, OnlyAPdfIsWrittenOutToBeOpened) {
  projekt p;
  const int64_t a = p.dodaj("dodi.plan.pdf", 1, 10);
  test::write_file(p.dir / "x.sh", "#!/bin/sh\nrm -rf ~\n");
  const int64_t x = *zapisz_plik_operatu(*p.db, p.dir / "x.sh", "x.sh", "x", 20);
  struct przypadek {
    int64_t id;
    const char* nazwa;
    std::optional<std::string> plik;
  };
  // The cases depend on their order: the name is cut at its first dot, giving "dodi.pdf", and the
  // same request repeated gets "_dodi.pdf". A name with a colon gives way to the document's id.
  // The script is refused under both names, as its content decides.
  for (const auto& c : {przypadek{a, "dodi.plan.pdf", "dodi.pdf"}, przypadek{a, "dodi.plan.pdf", "_dodi.pdf"},
                        przypadek{a, "a:b.pdf", std::to_string(a) + ".pdf"},
                        przypadek{a, "bez_kropki", "bez_kropki.pdf"}, przypadek{x, "x.sh", std::nullopt},
                        przypadek{x, "x.pdf", std::nullopt}}) {
    SCOPED_TRACE(c.nazwa);
    const auto f = plik_do_otwarcia(*p.db, c.id, c.nazwa, p.tmp());
    EXPECT_EQ(f ? std::optional(f->filename().string()) : std::nullopt, c.plik);
  }
  EXPECT_FALSE(fs::exists(p.tmp() / "x.sh"));
  EXPECT_FALSE(fs::exists(p.tmp() / "x.pdf"));
}

// A letter saying `tekst`, kept for the run of the test.
const kit::text::rich_document& pismo(const QString& tekst) {
  // The vector holds pointers, so references returned earlier stay valid when it grows.
  static std::vector<std::unique_ptr<kit::text::rich_document>> pisma;
  pisma.push_back(std::make_unique<kit::text::rich_document>());
  QTextCursor(&pisma.back()->body()).insertText(tekst);
  return *pisma.back();
}

TEST(OperatDokumenty, ATemplateDocumentTakesTheLastKeyAndItsTextMakesThePdfAgain) {
  projekt p;
  auto id = dokument_z_szablonu(*p.db, pismo("Zawiadomienie o czynnościach"), "Zawiadomienie", p.tmp());
  ASSERT_TRUE(id);
  p.dodaj("a.pdf", 1, 30);
  id = dokument_z_szablonu(*p.db, pismo("Zawiadomienie o czynnościach"), "Zawiadomienie", p.tmp());
  ASSERT_TRUE(id);
  // The first document entered an empty list and got 0. The second took the largest Sort present,
  // 30, not one above it, and follows a.pdf only through its higher id.
  EXPECT_EQ(p.sqlite(),
            "Zawiadomienie.pdf|0.0|Zawiadomienie|1|1\na.pdf|30.0|Opis a.pdf||1\n"
            "Zawiadomienie.pdf|30.0|Zawiadomienie|1|1\n");
  EXPECT_NE(test::page_text(p.blob(*id, "z.pdf"), 1).find("Zawiadomienie o czynnościach"), std::string::npos);

  // The text edited (stored as UTF-8): the PDF says the new text, Polish letters and all.
  const QByteArray nowy = pismo("Wezwanie - Żółkiewski, Łęczna").save();
  // This changes the stored text alone; the PDF keeps the old wording until it is made again from
  // the text on the next line.
  ASSERT_TRUE(p.db->update_field("Dok", *id, "Tag", nowy.toStdString()));
  ASSERT_TRUE(odswiez_z_tresci(*p.db, *id, p.tmp()));
  const auto f = p.blob(*id, "z2.pdf");
  EXPECT_NE(test::page_text(f, 1).find("Wezwanie - Żółkiewski, Łęczna"), std::string::npos) << test::page_text(f, 1);
  EXPECT_NE(test::command_output("pdfinfo " + test::quoted(f)).find("DIRA k5"), std::string::npos);
  // A text that cannot be read is told, not passed over with the old PDF kept silently.
  ASSERT_TRUE(p.db->update_field("Dok", *id, "Tag", std::string("{\"format\":\"zly")));
  const auto zly = odswiez_z_tresci(*p.db, *id, p.tmp());
  ASSERT_FALSE(zly);
  EXPECT_EQ(zly.error(), blad_dokumentu::pdf);
  // A document made from a file has no text and is left as it is.
  EXPECT_EQ(odswiez_z_tresci(*p.db, kolejnosc_operatu(*p.db)[1], p.tmp()), true);
}

}  // namespace
}  // namespace dira
