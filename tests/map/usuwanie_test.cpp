// Deleting objects of the map: the selection with its labels, leader lines and redaction in
// one undo group with one archive copy each, a redaction drawing standing for its owner, an
// atlas frame with its sheet, one object for other parts of the program, a layer, the purge
// of archival versions.

#include "map/usuwanie.h"

#include <QImage>

#include <gtest/gtest.h>

#include "common/konwersje.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "map/obrazy.h"
#include "model/helpers/maly_projekt.h"
#include "model/rekordy.h"

namespace {

using V = std::vector<double>;
// Writes rows straight into Obj and Dok, calls a removal function and reads the tables back. Rows
// are tied in three ways: Ref holds the owner's GML_Id, Redakcja holds the row id of a drawing's
// owner or of a leader line's label, and Dira holds the id of the atlas frame whose sheet the row
// lies on. The undo tests take a text snapshot before the deletion and compare it after
// przywroc_wiersze, which is called with the group number from the deletion's result and switches
// between undone and redone at each call.
constexpr double M = 1e20;

class Usuwanie : public dira::test::maly_projekt {
 protected:
  // Empty strings and zero ids leave their columns as new_record made them, so a row has only the
  // ties a test names. Returns the new row's id, which later rows use as their Redakcja or Dira.
  int64_t wiersz_obj(const std::string& typ, const std::string& gml = "", const std::string& ref = "",
                     int64_t redakcja = 0, int64_t dira = 0, const std::string& attr = "{}") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    r["Attr"] = attr;
    if (!gml.empty()) r["GML_Id"] = gml;
    if (!ref.empty()) r["Ref"] = ref;
    if (redakcja > 0) r["Redakcja"] = redakcja;
    if (dira > 0) r["Dira"] = dira;
    // The parameter dira does not hide the namespace here, because a name before :: is looked up
    // among namespaces and types only.
    dira::ustaw_tablice_obj(r, "X", {M, 0, 1});
    dira::ustaw_tablice_obj(r, "Y", {M, 0, 1});
    return m_db->add("Obj", r);
  }
  bool jest(int64_t id) { return m_db->retrieve("Obj", id).has_value(); }
  /// A column as stored, its kind told (a blob byte for byte), on either backend.
  static std::string tekst(const kit::value& v) {
    if (const auto* b = std::get_if<kit::blob>(&v)) {
      std::string h = "X'";
      for (std::byte c : *b) {
        static constexpr char cyfry[] = "0123456789ABCDEF";
        // High half first, two digits per byte: 255 gives FF and 7 gives 07, so blobs of different
        // length or content never read alike.
        h += cyfry[std::to_integer<int>(c) >> 4];
        h += cyfry[std::to_integer<int>(c) & 15];
      }
      return h + "'";
    }
    // NULL gets its own word, so a column that comes back as an empty string instead would show as
    // a difference.
    if (std::holds_alternative<std::monostate>(v)) return "NULL";
    if (const auto* d = std::get_if<double>(&v)) {
      char t[40];
      // Seventeen significant digits are enough to tell any two different doubles apart.
      std::snprintf(t, sizeof t, "%.17g", *d);
      return std::string("r:") + t;
    }
    // The variant's index goes in front, so the integer 5 and the text "5" give different results.
    return std::to_string(v.index()) + ":" + dira::var_txt(v);
  }
  int64_t archiwum(const std::string& gml) {
    auto t = m_db->execute_list("select count(*) from ArchObj where GML_Id=?", {gml});
    return dira::var_int(t->rows[0][0]);
  }
  // Snapshot of Obj for comparing before and after an undo. It covers the ids and the X geometry,
  // but not Y, Redakcja or Dira, and ifnull makes a NULL and an empty GML_Id, Ref or Attr look the
  // same.
  std::string wszystko() {
    std::string out;
    auto t = m_db->execute_list("select id, typ, ifnull(gml_id,''), ifnull(ref,''), ifnull(attr,''), x from Obj order by id");
    for (const auto& r : t->rows) {
      for (const auto& c : r) out += tekst(c) + "|";
      out += "\n";
    }
    return out;
  }
};

TEST_F(Usuwanie, TheSelectionGoesWithItsLabelsAndRedactionAndOneUndoBringsAllBack) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  const std::string wersja = R"({"startWersjaObiekt":"2020-01-01T00:00:00"})";
  const int64_t bud = wiersz_obj("EGB_Budynek", "PL.B.1", "", 0, 0, wersja);
  const int64_t red = wiersz_obj("RED_EGBB01", "", "", bud);
  const int64_t et = wiersz_obj("Etykieta", "", "PL.B.1");
  const int64_t odn = wiersz_obj("Odnosnik", "", "PL.B.1", et);
  // Has the same Ref as the label that goes; only its Dira of 5 sets it apart.
  const int64_t et_atlas = wiersz_obj("Etykieta_ATLAS", "", "PL.B.1", 0, 5);
  const int64_t inny = wiersz_obj("EGB_Budynek", "PL.B.2", "", 0, 0, wersja);
  const std::string przed = wszystko();

  // The redaction drawing and its building both selected: the building goes once, and so do
  // its label (found by the owner's GML id after the switch) and leader line.
  const auto w = dira::usun_zaznaczone(
      m_k, {{QStringLiteral("RED_EGBB01"), red}, {QStringLiteral("EGB_Budynek"), bud}}, 0);
  ASSERT_TRUE(w.zapisane);
  // Only the owner is listed; the drawing, label and leader line that went with it are not.
  EXPECT_EQ(w.usuniete, (std::vector<int64_t>{bud}));
  EXPECT_TRUE(w.budynki);
  for (const int64_t id : {bud, red, et, odn}) EXPECT_FALSE(jest(id)) << id;
  // The atlas sheet's label and the other building stay.
  EXPECT_TRUE(jest(et_atlas));
  EXPECT_TRUE(jest(inny));
  EXPECT_EQ(archiwum("PL.B.1"), 1);
  EXPECT_NE(std::find(w.warstwy.begin(), w.warstwy.end(), "Etykieta"), w.warstwy.end());
  EXPECT_NE(std::find(w.warstwy.begin(), w.warstwy.end(), "Odnosnik"), w.warstwy.end());
  // The 2 counts the selected entries, the drawing and the building, although they come down to
  // one owner and four deleted rows.
  EXPECT_EQ(m_db->one_field_value("Undo", "UndoNazwa", "UndoGrupa=?", {w.grupa}).value_or(kit::value{}),
            kit::value(std::string("Usunięcie obiektów (2 szt.)")));

  // Undo: every row back as it was (ids too), the archive copy gone.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(wszystko(), przed);
  EXPECT_EQ(archiwum("PL.B.1"), 0);
}

TEST_F(Usuwanie, ARedactionDrawingAloneTakesItsOwnerAndTheOwnersLabels) {
  const int64_t bud = wiersz_obj("EGB_Budynek", "PL.B.1");
  const int64_t red = wiersz_obj("RED_EGBB01", "", "", bud);
  const int64_t et = wiersz_obj("Etykieta", "", "PL.B.1");
  const auto w = dira::usun_zaznaczone(m_k, {{QStringLiteral("RED_EGBB01"), red}}, 0);
  ASSERT_TRUE(w.zapisane);
  EXPECT_EQ(w.usuniete, (std::vector<int64_t>{bud}));
  for (const int64_t id : {bud, red, et}) EXPECT_FALSE(jest(id)) << id;
  // With one entry the name carries the layer that was selected, the drawing's, and not the layer
  // of the owner deleted through it.
  EXPECT_EQ(m_db->one_field_value("Undo", "UndoNazwa", "UndoGrupa=?", {w.grupa}).value_or(kit::value{}),
            kit::value(std::string("Usunięcie obiektu: RED_EGBB01")));
}

TEST_F(Usuwanie, NamesOfTheUndoGroupAndTheQuestion) {
  EXPECT_EQ(dira::nazwa_usuwania(1, QStringLiteral("EGB_Budynek")), "Usunięcie obiektu: EGB_Budynek");
  EXPECT_EQ(dira::nazwa_usuwania(3, QStringLiteral("EGB_Budynek")), "Usunięcie obiektów (3 szt.)");
  EXPECT_EQ(dira::pytanie_usuwania(3), QString::fromUtf8("Usunąć zaznaczone obiekty (3 szt.)?"));
  // Letter case does not matter in the layer name, here or two lines below.
  EXPECT_TRUE(dira::warstwa_ramek_atlasu(QStringLiteral("atlas_Gmina")));
  EXPECT_FALSE(dira::warstwa_ramek_atlasu(QStringLiteral("EGB_Budynek")));
  EXPECT_FALSE(dira::mozna_usunac_warstwe(QStringLiteral("ATLAS_Gmina")));
  // The path is matched without regard to case, and the entries that stay keep their order,
  // spelling and closing bar.
  EXPECT_EQ(dira::usun_z_listy_rastrow("/a/b.tif|/C/D.TIF|/e.tif|", "/c/d.tif"), "/a/b.tif|/e.tif|");
}

TEST_F(Usuwanie, AnAtlasFrameTakesItsSheetAndAPictureItsDocument) {
  const int64_t ramka = wiersz_obj("ATLAS_Gmina", "", "", 0, 0, R"({"__idMapy":0})");
  // The frame's attribute must hold its own row id, which is known only after the insert, so a 0
  // is stored first and replaced here.
  m_db->update_field("Obj", ramka, "Attr", std::string(R"({"__idMapy":)" + std::to_string(ramka) + "}"));
  // Neither a label type nor a Ref: only Dira ties this row to the sheet.
  const int64_t na_arkuszu = wiersz_obj("Moje notatki_ATLAS", "", "", 0, ramka);
  const int64_t obraz = wiersz_obj("Grafika");
  // Three documents belong to the frame, one to the picture, and the last to an id that is not
  // being deleted. The first element spells out std::pair so that the type of the whole list can
  // be deduced.
  for (const auto& [typ, idd] : {std::pair{4, ramka}, {5, ramka}, {7, ramka}, {2, obraz}, {2, obraz + 100}}) {
    auto d = m_db->new_record("Dok");
    d["Typ"] = int64_t{typ};
    d["Idd"] = idd;
    m_db->add("Dok", d);
  }
  const auto w = dira::usun_zaznaczone(
      m_k, {{QStringLiteral("ATLAS_Gmina"), ramka}, {QStringLiteral("Grafika"), obraz, true}}, 0);
  ASSERT_TRUE(w.zapisane);
  EXPECT_TRUE(w.atlas);
  EXPECT_FALSE(jest(na_arkuszu));
  auto t = m_db->execute_list("select typ, idd from Dok order by id");
  ASSERT_EQ(t->rows.size(), 1u);  // only the other picture's document stays
  EXPECT_EQ(dira::var_int(t->rows[0][1]), obraz + 100);
}

TEST_F(Usuwanie, UndoBringsBackTheDocumentsOfAPictureAndOfAnAtlasSheetByteForByte) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(Qt::blue);
  // One pixel differs from the fill, so the stored picture is not uniform.
  img.setPixel(1, 1, qRgb(1, 2, 3));
  const auto o = dira::wstaw_obraz(m_k, img, QStringLiteral("/tmp/szkic.png"), {10, 20, 50, 80});
  ASSERT_GT(o.id_dok, 0);
  const int64_t ramka = wiersz_obj("ATLAS_Gmina");
  m_db->update_field("Obj", ramka, "Attr", std::string(R"({"__idMapy":)" + std::to_string(ramka) + "}"));
  for (const int typ : {4, 6}) {
    auto d = m_db->new_record("Dok");
    d["Typ"] = int64_t{typ};
    d["Idd"] = ramka;
    d["Nazwa"] = std::string("arkusz");
    // A zero byte would cut the blob short if it were handled as a C string, and 255 lies outside
    // ASCII.
    d["Dok"] = kit::blob{std::byte{0}, std::byte{255}, std::byte{7}};
    m_db->add("Dok", d);
  }
  const auto dokumenty = [&] {
    std::string out;
    auto t = m_db->execute_list("select * from Dok order by id");  // every column, quoted as stored
    for (const auto& r : t->rows) {
      for (size_t i = 0; i < r.size(); ++i) out += tekst(r[i]) + "|";
      out += "\n";
    }
    return out;
  };
  const std::string przed_dok = dokumenty(), przed_obj = wszystko();
  // One line per row: the picture's document and the two of the sheet. This guards against
  // comparing empty snapshots later.
  ASSERT_EQ(std::count(przed_dok.begin(), przed_dok.end(), '\n'), 3);

  const auto w = dira::usun_zaznaczone(
      m_k, {{QStringLiteral("Grafika"), o.id_obj, true}, {QStringLiteral("ATLAS_Gmina"), ramka}}, 0);
  ASSERT_TRUE(w.zapisane);
  EXPECT_EQ(dokumenty(), "");

  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));  // undo
  EXPECT_EQ(dokumenty(), przed_dok);
  EXPECT_EQ(wszystko(), przed_obj);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));  // redo deletes them again
  EXPECT_EQ(dokumenty(), "");
  // A third call with the same group shows that the redo kept what is needed to undo once more.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_EQ(dokumenty(), przed_dok);
}

TEST_F(Usuwanie, OneObjectALayerAndTheArchivalVersions) {
  const int64_t bud = wiersz_obj("EGB_Budynek", "PL.B.1");
  const int64_t et = wiersz_obj("Etykieta", "", "PL.B.1");
  const int64_t odn = wiersz_obj("Odnosnik", "", "PL.B.1", et);
  const auto w = dira::usun_obiekt(m_k, bud, false);
  ASSERT_TRUE(w.ok);
  EXPECT_TRUE(w.budynek);
  // Here the touched layers come as one text with a comma after each name, unlike the list
  // usun_zaznaczone returns.
  EXPECT_EQ(w.warstwy, "Etykieta,Odnosnik,");
  EXPECT_FALSE(jest(et));
  EXPECT_FALSE(jest(odn));

  // A layer of the main map: its objects and their labels; an atlas copy and a quote in the
  // name change nothing else.
  const int64_t d1 = wiersz_obj("EGB_Dzialka'X", "PL.D.1");
  const int64_t l1 = wiersz_obj("Etykieta", "", "PL.D.1");
  const int64_t d2 = wiersz_obj("EGB_Dzialka'X", "PL.D.2", "", 0, 3);
  // Its Ref names no object of the deleted layer, so it shows that labels are chosen by owner and
  // not by type.
  const int64_t inny = wiersz_obj("Etykieta", "", "PL.X.9");
  ASSERT_TRUE(dira::del1(m_k, "EGB_Dzialka'X", 0));
  EXPECT_FALSE(jest(d1));
  EXPECT_FALSE(jest(l1));
  EXPECT_TRUE(jest(d2));
  EXPECT_TRUE(jest(inny));

  // The purge: archival versions, then drawings whose owner is gone.
  const int64_t arch = wiersz_obj("EGB_Budynek", "PL.B.7", "", 0, 0, R"({"koniecWersjaObiekt":"2021-01-01"})");
  // This drawing has no end of version itself; it goes only because its Redakcja points to the
  // archival row.
  const int64_t red = wiersz_obj("RED_X", "", "", arch);
  const int64_t zywy = wiersz_obj("EGB_Budynek", "PL.B.8", "", 0, 0, R"({"koniecWersjaObiekt":""})");
  EXPECT_EQ(dira::liczba_archiwalnych(m_k), 1);  // the empty attribute is no end of a version
  EXPECT_EQ(dira::pytanie_archiwalnych(1),
            QString::fromUtf8("Czy chcesz usunąć obiekty archiwalne (z wypełnionym atrybutem \"koniecWersjaObiekt\" - "
                              "do usunięcia: 1 ob.)?"));
  // Two rows disappear but the result is 1, the same number the question gave: the drawing is not
  // counted.
  EXPECT_EQ(dira::usun_archiwalne(m_k), 1);
  EXPECT_FALSE(jest(arch));
  EXPECT_FALSE(jest(red));
  EXPECT_TRUE(jest(zywy));
}

}  // namespace
