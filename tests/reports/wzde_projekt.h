#pragma once
// A small 2021 project with an object archive for the change lists from the archive. Changes
// count after 2024-01-01:
//   1      divided on 2024-05-01 into 1/1 and 1/2
//   2, 3   merged on 2024-06-01 into 4 (3 got another land-register number in 2022 first)
//   5      area and class area 1.0000 -> 0.9990 on 2024-07-01
//   6      unchanged since 2020
//   7      only its land-register number changed on 2024-08-01
//   8      area changed on 2023-06-01 (before the date)
//   9      changed exactly at the date
//   10     area 0.5000 -> 0.4999 (1 m2) on 2024-09-01
// The corner (100, 300) of parcel 3 is a boundary point that moved to (100.2, 300.1) in 2024.

#include <string>
#include <tuple>
#include <vector>

#include "../model/helpers/maly_projekt.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"

namespace dira::test {

class wzde_projekt : public maly_projekt {
 protected:
  struct klasa {
    std::string ofu, ozk, pow;
  };
  static constexpr double x0 = 5800000, y0 = 7400000;
  static constexpr const char* prefiks = "146501_1.0001.";
  static constexpr const char* data_od = "2024-01-01T00:00:00";

  void SetUp() override {
    maly_projekt::SetUp();
    m_k.schemat = &kodek_obj::schemat_2021();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    buduj();
  }

  static std::string gml(const std::string& nr) { return "PL.PZGiK.1465.EGiB_dz" + nr; }

  static std::string attr_dz(const std::string& nr, const std::string& pew, const std::vector<klasa>& klasy,
                             const std::string& start, const std::string& kw = "") {
    std::string a = R"({"idDzialki":")" + std::string(prefiks) + nr + R"(","poleEwidencyjne":")" + pew +
                    R"(","poleEwidencyjne#uom":"ha","informacjaODokladnReprezentacjiPola":"1","startObiekt":")" +
                    start + R"(","startWersjaObiekt":")" + start + R"(","wersjaId":")" + start + R"(")";
    if (!kw.empty()) a += R"(,"numerKW":")" + kw + R"(")";
    for (size_t i = 0; i < klasy.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      a += R"(,"OFU_)" + n + R"(":")" + klasy[i].ofu + R"(","OZK_)" + n + R"(":")" + klasy[i].ozk +
           R"(","powierzchnia_)" + n + R"(":")" + klasy[i].pow + R"(","powierzchnia#uom_)" + n + R"(":"ha")";
    }
    return a + "}";
  }

  /// A rectangle from northing a to b and easting c to d (metres from the origin).
  static void prostokat(kit::db::record& r, double a, double b, double c, double d) {
    const std::vector<double> xs{1e20, 1, x0 + a, x0 + a, x0 + b, x0 + b, x0 + a};
    const std::vector<double> ys{1e20, 1, y0 + c, y0 + d, y0 + d, y0 + c, y0 + c};
    ustaw_tablice_obj(r, "X", xs);
    ustaw_tablice_obj(r, "Y", ys);
  }

  int64_t dzialka(const std::string& nr, double a, double b, double c, double d, const std::string& pew,
                  const std::vector<klasa>& klasy, const std::string& start, int zgml = 0, const std::string& kw = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["GML_Id"] = gml(nr);
    r["Visible"] = true;
    r["zGML"] = int64_t{zgml};
    r["Attr"] = attr_dz(nr, pew, klasy, start, kw);
    prostokat(r, a, b, c, d);
    const int64_t id = m_db->add("Obj", r);
    EXPECT_GT(id, 0);
    m_id[nr] = id;
    return id;
  }

  kit::db::record obj(const std::string& nr) { return wiersz("Obj", m_id.at(nr)); }

  /// A contour (land-use or classification) over the parcels' row: northing 0 to 100, easting c to d.
  void kontur(const char* typ, const std::string& attr, double c, double d) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Attr"] = attr;
    prostokat(r, 0, 100, c, d);
    ASSERT_GT(m_db->add("Obj", r), 0);
  }

  /// Archives the parcel's version at `kiedy` and stores what `zmien` makes of it.
  template <class F>
  void zmien(const std::string& nr, const std::string& kiedy, F zmien) {
    auto r = obj(nr);
    ASSERT_TRUE(dira::archiwizuj_obj(*m_db, dira::kodek_obj(true), r, static_cast<int>(int_or0(r["zGML"])),
                                     dira::tryb_archiwum::zmiana, kiedy));
    auto a = kol_json(r, "Attr");
    zmien(a->root());
    r["Attr"] = a->write();
    ASSERT_TRUE(m_db->update("Obj", r));
  }
  void usun(const std::string& nr, const std::string& kiedy) {
    auto r = obj(nr);
    ASSERT_TRUE(dira::archiwizuj_obj(*m_db, dira::kodek_obj(true), r, static_cast<int>(int_or0(r["zGML"])),
                                     dira::tryb_archiwum::usuniecie, kiedy));
    ASSERT_TRUE(m_db->remove("Obj", r.id));
  }

  void buduj() {
    const std::string dawno = "2020-01-01T08:00:00";
    dzialka("1", 0, 100, 0, 100, "1.0000", {{"R", "IIIa", "0.6000"}, {"Ł", "III", "0.4000"}}, dawno, 0, "KW/1");
    dzialka("2", 0, 100, 200, 250, "0.5000", {{"R", "IVa", "0.5000"}}, dawno, 0, "KW/2");
    dzialka("3", 0, 100, 250, 300, "0.5000", {{"Ps", "IV", "0.5000"}}, dawno, 0, "KW/3");
    dzialka("5", 0, 100, 400, 500, "1.0000", {{"R", "V", "1.0000"}}, dawno, 0, "KW/5");
    dzialka("6", 0, 100, 600, 700, "1.0000", {{"R", "V", "1.0000"}}, dawno);
    dzialka("7", 0, 100, 800, 900, "1.0000", {{"R", "V", "1.0000"}}, dawno, 0, "KW/7");
    dzialka("8", 200, 300, 0, 100, "1.0000", {{"R", "V", "1.0000"}}, dawno);
    dzialka("9", 200, 300, 200, 300, "1.0000", {{"R", "V", "1.0000"}}, dawno);
    dzialka("10", 200, 300, 400, 450, "0.5000", {{"R", "V", "0.5000"}}, dawno);
    // The boundary point at the corner of 3, archived at its old place.
    {
      auto p = m_db->new_record("Obj");
      p["Typ"] = std::string("EGB_PunktGraniczny");
      p["GML_Id"] = std::string("PL.PZGiK.1465.EGiB_pkt1");
      p["Attr"] = std::string(R"({"startWersjaObiekt":"2020-01-01T08:00:00"})");
      p["zGML"] = int64_t{0};
      ustaw_tablice_obj(p, "X", {1e20, 0, x0 + 100});
      ustaw_tablice_obj(p, "Y", {1e20, 0, y0 + 300});
      m_id["pkt1"] = m_db->add("Obj", p);
      ASSERT_TRUE(dira::archiwizuj_obj(*m_db, dira::kodek_obj(true), p, 0, dira::tryb_archiwum::zmiana, "2024-02-01T10:00:00"));
      ustaw_tablice_obj(p, "X", {1e20, 0, x0 + 100.2});
      ustaw_tablice_obj(p, "Y", {1e20, 0, y0 + 300.1});
      ASSERT_TRUE(m_db->update("Obj", p));
    }

    zmien("3", "2022-03-01T09:00:00", [](kit::json::node a) { a.set_text("numerKW", "KW/3N"); });
    zmien("8", "2023-06-01T09:00:00", [](kit::json::node a) { a.set_text("poleEwidencyjne", "0.9000"); });
    zmien("9", data_od, [](kit::json::node a) { a.set_text("poleEwidencyjne", "0.9000"); });

    usun("1", "2024-05-01T10:00:00");
    dzialka("1/1", 0, 100, 0, 60, "0.6000", {{"R", "IIIa", "0.6000"}}, "2024-05-01T10:00:00", 4, "KW/1");
    dzialka("1/2", 0, 100, 60, 100, "0.4000", {{"Ł", "III", "0.4000"}}, "2024-05-01T10:00:00", 4, "KW/1");

    usun("2", "2024-06-01T10:00:00");
    usun("3", "2024-06-01T10:00:00");
    dzialka("4", 0, 100, 200, 300, "1.0000", {{"R", "IVa", "0.5000"}, {"Ps", "IV", "0.5000"}}, "2024-06-01T10:00:00", 4,
            "KW/2");

    zmien("5", "2024-07-01T10:00:00", [](kit::json::node a) {
      a.set_text("poleEwidencyjne", "0.9990");
      a.set_text("powierzchnia_1", "0.9990");
    });
    zmien("7", "2024-08-01T10:00:00", [](kit::json::node a) { a.set_text("numerKW", "KW/7N"); });
    zmien("10", "2024-09-01T10:00:00", [](kit::json::node a) {
      a.set_text("poleEwidencyjne", "0.4999");
      a.set_text("powierzchnia_1", "0.4999");
    });
  }

  /// The present boundary points (type EGB_PunktGraniczny of the main map) in the box.
  bool punkt_obecny(double x, double y) {
    for (const auto& r : obj_lista(m_db.get(), "typ=?", {std::string("EGB_PunktGraniczny")}, "id,x,y")) {
      const auto xs = tablica_obj(r, "X"), ys = tablica_obj(r, "Y");
      if (xs.size() >= 3 && std::abs(xs[2] - x) <= 0.005 && std::abs(ys[2] - y) <= 0.005) return true;
    }
    return false;
  }

  /// The parcel numbers (after the prefix) of the objects of a type, sorted.
  std::vector<std::string> numery(const std::string& typ) {
    std::vector<std::string> out;
    for (const auto& r : obj_lista(m_db.get(), "typ=?", {typ}, "id,attr")) {
      auto a = kol_json(r, "Attr");
      std::string idd = a ? kit::json::text_of(a->root().find("idDzialki")) : std::string();
      out.push_back(idd.substr(std::string(prefiks).size()));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  int64_t ile(const std::string& typ) {
    return static_cast<int64_t>(obj_lista(m_db.get(), "typ=?", {typ}, "id").size());
  }

  std::map<std::string, int64_t> m_id;
};

}  // namespace dira::test
