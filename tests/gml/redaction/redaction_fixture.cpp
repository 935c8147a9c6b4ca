#include "redaction_fixture.h"

#include "common/konwersje.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"

namespace dira::test {

geometria punkt(double x, double y) { return {{1e20, 0, x}, {1e20, 0, y}}; }

namespace {
geometria z_punktow(double rodzaj, std::initializer_list<std::pair<double, double>> pts) {
  geometria g{{1e20, rodzaj}, {1e20, rodzaj}};
  for (const auto& [x, y] : pts) {
    g.x.push_back(x);
    g.y.push_back(y);
  }
  return g;
}

std::optional<int64_t> opt_int(const kit::value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  return std::nullopt;
}
}  // namespace

geometria linia(std::initializer_list<std::pair<double, double>> pts) { return z_punktow(2, pts); }
geometria obszar(std::initializer_list<std::pair<double, double>> pts) { return z_punktow(1, pts); }

RedakcjaTest::RedakcjaTest() {
  auto s = kit::db::store::open(m_dir / "projekt.kk5", model_projektu());
  if (!s) throw std::runtime_error(s.error().text);
  m_db = std::move(*s);
}

int64_t RedakcjaTest::dodaj(const obiekt& o) {
  auto r = m_db->new_record("Obj");
  r["Typ"] = o.typ;
  if (!o.kod.empty()) r["Kod"] = o.kod;
  r["Visible"] = o.visible;
  ustaw_tablice_obj(r, "X", o.g.x);
  ustaw_tablice_obj(r, "Y", o.g.y);
  if (!o.attr.empty()) r["Attr"] = o.attr;
  if (o.redakcja) r["Redakcja"] = *o.redakcja;
  if (o.tag) r["Tag"] = *o.tag;
  if (o.kolor) r["Kolor"] = *o.kolor;
  if (o.angle) r["Angle"] = *o.angle;
  const int64_t id = m_db->add("Obj", r);
  EXPECT_GT(id, 0);
  return id;
}

std::vector<wiersz_red> RedakcjaTest::red(const std::string& where) {
  std::vector<wiersz_red> out;
  auto c = m_db->fill_prepare("Obj", where + " order by id", {}, "*");
  kit::db::record r;
  while (c.fill_one(r)) {
    wiersz_red w;
    w.id = r.id;
    w.typ = var_txt(r["Typ"]);
    w.kod = var_txt(r["Kod"]);
    w.x = tablica_obj(r, "X");
    w.y = tablica_obj(r, "Y");
    w.xp = tablica_obj(r, "Xp");
    w.yp = tablica_obj(r, "Yp");
    w.redakcja = opt_int(r["Redakcja"]);
    w.tag = opt_int(r["Tag"]);
    w.kolor = opt_int(r["Kolor"]);
    w.dira = opt_int(r["Dira"]);
    if (const auto* d = std::get_if<double>(&r["Angle"])) w.angle = *d;
    out.push_back(std::move(w));
  }
  return out;
}

std::optional<int64_t> RedakcjaTest::redakcja_zrodla(int64_t id) {
  auto r = m_db->retrieve("Obj", id, "Redakcja");
  return r ? opt_int((*r)["Redakcja"]) : std::nullopt;
}

std::string RedakcjaTest::kod(int64_t id) {
  auto r = m_db->retrieve("Obj", id, "Kod");
  return r ? var_txt((*r)["Kod"]) : std::string();
}

wynik_redakcji RedakcjaTest::uruchom(ustawienia_redakcji u) {
  auto w = redakcja_mapy(*m_db, u);
  EXPECT_TRUE(w.ok);
  return w;
}

}  // namespace dira::test
