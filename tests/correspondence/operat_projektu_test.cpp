// The survey documentation's documents in the project's own database, on a file and on a
// served project (the "Serwer/" run): the content stored with its row, marked as the server's
// there (Dir 1), read back and replaced byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "correspondence/operat.h"
#include "kit/db/db_test_util.h"
#include "kit/io/files.h"
#include "support/test_support.h"
#include "../model/helpers/maly_projekt.h"

namespace dira {
namespace {

class OperatProjektu : public test::maly_projekt {
 protected:
  std::filesystem::path plik(const std::string& nazwa, const std::string& tresc) {
    const auto p = m_dir / nazwa;
    test::write_file(p, tresc);
    return p;
  }
  static kit::blob bajty(const std::string& s) {
    const auto* b = reinterpret_cast<const std::byte*>(s.data());
    return kit::blob(b, b + s.size());
  }
};

TEST_F(OperatProjektu, TheContentIsStoredWithItsRowMarkedWhereItLives) {
  const int64_t dir = na_serwerze() ? 1 : 0;
  // Bytes a text column would mangle: a NUL, high bytes, a quote.
  const std::string pierwszy = std::string("%PDF-1.4\0\xff\xfe'\"x", 15);
  const std::string drugi = "%PDF-1.7 szkic";
  const auto a = zapisz_plik_operatu(*m_db, plik("plan.pdf", pierwszy), "plan.pdf", "Plan", 10);
  const auto b = zapisz_plik_operatu(*m_db, plik("szkic.pdf", drugi), "szkic.pdf", "Szkic", 20, "tag");
  ASSERT_TRUE(a && b) << m_db->db().last_error();
  for (const auto& [id, nazwa, tresc] : {std::tuple{*a, "plan.pdf", pierwszy}, std::tuple{*b, "szkic.pdf", drugi}}) {
    SCOPED_TRACE(nazwa);
    // The id is this save's own row.
    const auto w = m_db->execute_list("select Nazwa, Dir, Rozmiar, Typ from Dok where ID=?", {id});
    ASSERT_TRUE(w && w->rows.size() == 1u);
    EXPECT_EQ(kit::to_text(w->rows[0][0]), nazwa);
    EXPECT_EQ(w->rows[0][1], kit::value(dir));
    EXPECT_EQ(w->rows[0][2], kit::value(static_cast<int64_t>(tresc.size())));
    EXPECT_EQ(w->rows[0][3], kit::value(int64_t{typ_dokumentu_operatu}));
    EXPECT_EQ(m_db->retrieve_blob("Dok", id, "Dok"), bajty(tresc));
    const auto wyjscie = m_dir / "wyjscie.pdf";
    ASSERT_TRUE(zapisz_dokument_do_pliku(*m_db, id, wyjscie));
    EXPECT_EQ(kit::io::read_file_bytes(wyjscie).value_or(""), tresc);
  }
  // A page turned: the new content and size, still where it was.
  const std::string obrocony = "%PDF-1.4 obrócony";
  ASSERT_TRUE(zamien_plik_dokumentu(*m_db, *a, bajty(obrocony)));
  EXPECT_EQ(m_db->retrieve_blob("Dok", *a, "Dok"), bajty(obrocony));
  const auto w = m_db->execute_list("select Dir, Rozmiar from Dok where ID=?", {*a});
  ASSERT_TRUE(w && w->rows.size() == 1u);
  EXPECT_EQ(w->rows[0][0], kit::value(dir));
  EXPECT_EQ(w->rows[0][1], kit::value(static_cast<int64_t>(obrocony.size())));
}

TEST_F(OperatProjektu, AFailedSaveLeavesNoRowAndSaysWhichPartFailed) {
  const auto brak = zapisz_plik_operatu(*m_db, m_dir / "nie_ma.pdf", "x.pdf", "x", 10);
  ASSERT_FALSE(brak);
  EXPECT_EQ(brak.error(), blad_operatu::plik);
  EXPECT_EQ(kolejnosc_operatu(*m_db).size(), 0u);
  // A project that refuses the row (here: no document table at all) is the database's failure.
  if (m_db->db().is_server()) ASSERT_TRUE(kit::db::test::owner_of(m_db->db())->exec("drop table Dok"));
  else ASSERT_TRUE(m_db->execute("drop table Dok"));
  const auto odmowa = zapisz_plik_operatu(*m_db, plik("plan.pdf", "%PDF"), "plan.pdf", "Plan", 10);
  ASSERT_FALSE(odmowa);
  EXPECT_EQ(odmowa.error(), blad_operatu::baza);
}

}  // namespace
}  // namespace dira
