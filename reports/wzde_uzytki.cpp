#include "reports/wzde_uzytki.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "model/dzialki.h"
#include "model/uzytki.h"
#include "reports/wzde_stan_nowy.h"

namespace dira {

namespace {

/// One land use of a new parcel as `trap3` holds it.
struct nowy_uzytek {
  kit::mem::bookmark bm;
  int64_t id3 = 0, id_obj = 0;
  std::string idd2, nr_dz, pew2, ofu2, ozu2, ozk2, kl_pew2, ofu_proj;
  int dok = 4;
  bool bylo = false;
};

std::string kod_dok(int dok) { return dok == 2 ? "2" : "4"; }

/// The rows of `trap3` by old parcel, each parcel's in the table's order (by new parcel
/// number, then land use).
std::map<std::string, std::vector<nowy_uzytek>> nowe_wg_dzialki(kit::mem::table& trap3) {
  std::map<std::string, std::vector<nowy_uzytek>> m;
  const bool f = trap3.filtered();
  trap3.set_filtered(false);
  for (trap3.first(); !trap3.eof(); trap3.next())
    m[trap3.as_text("idd")].push_back({trap3.get_bookmark(), trap3.as_int("id"), trap3.as_int("id_obj"), trap3.as_text("idd2"),
                                       trap3.as_text("nr_dz"), trap3.as_text("pew2"), trap3.as_text("ofu2"),
                                       trap3.as_text("ozu2"), trap3.as_text("ozk2"), trap3.as_text("kl_pew2"),
                                       trap3.as_text("ofu_proj"), static_cast<int>(trap3.as_int("dok")),
                                       trap3.as_int("bylo") == 1});
  trap3.set_filtered(f);
  return m;
}

struct linia {
  kit::mem::bookmark bm;
  int64_t id_obj = 0;
  bool prawa_pusta = true;  ///< no new land use beside it yet
};

/// `cel`'s rows replaced by those of `z` (of the same columns), all of them, in the order `z`
/// shows them; the filters stay as they were.
void przepisz_wiersze(kit::mem::table& z, kit::mem::table& cel) {
  if (!z.active() || !cel.active()) return;
  const bool f = z.filtered(), fc = cel.filtered();
  z.set_filtered(false);
  {
    kit::mem::controls_off cisza(cel);
    cel.set_filtered(false);
    cel.empty();
    cel.disable_indexes();
    const int n = z.field_count();
    for (z.first(); !z.eof() && z.record_count() > 0; z.next()) {
      cel.append();
      for (int i = 0; i < n; ++i) cel.set(i, z.get(i));
      cel.post();
    }
    cel.enable_indexes();
    cel.set_filtered(fc);
    cel.first();
  }
  z.set_filtered(f);
}

/// A table of `z`'s columns and indexes, its active index too, holding its rows.
kit::mem::table kopia_tabeli(kit::mem::table& z) {
  kit::mem::table t;
  t.define(z.fields(), z.indexes());
  t.create();
  przepisz_wiersze(z, t);
  t.set_index_name(z.index_name());
  return t;
}

}  // namespace

std::expected<void, std::string> wczytaj_uzytki_zadanie(const kontekst& k, kit::mem::table& trap,
                                                        kit::mem::table& trap3, kit::mem::table& trap2,
                                                        const opcje_uzytkow_wzde& o, const zadanie_uzytkow& z) {
  if (!k.Database) return std::unexpected(std::string("Brak otwartego projektu."));
  const std::filesystem::path plik = k.Database->db().file();
  const kit::db::model model = k.Database->schema();
  kit::mem::table t = kopia_tabeli(trap), t3 = kopia_tabeli(trap3), t2 = kopia_tabeli(trap2);
  // Everything the step reads comes in `o` and the context's flags.
  const kontekst_watku kz(k);
  std::string blad;
  std::thread w([&] {
    try {
      kit::db::open_options oo;
      oo.create = false;
      if (auto db = kit::db::store::open(plik, model, oo); !db) {
        blad = "Nie można ponownie otworzyć projektu (" + db.error().text + ").";
      } else {
        wczytaj_uzytki(kz.w_polaczeniu(**db), t, t3, t2, o, z.krok);
      }
    } catch (const std::exception& e) {
      blad = e.what();
    }
    if (z.koniec) z.koniec();
  });
  if (z.czekaj) z.czekaj();
  w.join();
  if (!blad.empty()) return std::unexpected(blad);
  przepisz_wiersze(t, trap);
  przepisz_wiersze(t3, trap3);
  przepisz_wiersze(t2, trap2);
  return {};
}

void wyrownaj_uzytki(kit::mem::table& t_kl, double pow_zred_m2) {
  const double T = zaokraglij(pow_zred_m2, 0);
  double S = 0, najw = 0;
  kit::mem::bookmark najwiekszy;
  for (t_kl.first(); !t_kl.eof(); t_kl.next()) {
    const double p = t_kl.as_float("PEW");
    S += p;
    if (!najwiekszy.valid() || p > najw) {
      najw = p;
      najwiekszy = t_kl.get_bookmark();
    }
  }
  if (S == 0) return;  // no proportion to keep
  double N = 0;
  for (t_kl.first(); !t_kl.eof(); t_kl.next()) {
    const double p = t_kl.as_float("PEW");
    const double n = p + zaokraglij((T - S) / S * p, 0);
    t_kl.edit();
    t_kl.set("PEW", n);
    t_kl.post();
    N += n;
  }
  if (std::abs(N - T) > 0.4 && t_kl.go_to(najwiekszy)) {
    t_kl.edit();
    t_kl.set("PEW", t_kl.as_float("PEW") + (T - N));
    t_kl.post();
  }
}

namespace {

/// The lines of one old parcel (the current row of `trap`) in `trap2`: its old land uses on the
/// left, the new parcels' on the right, then the sums and the planned land use.
class uzytki_dzialki {
 public:
  uzytki_dzialki(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2, const opcje_uzytkow_wzde& o, int& lp)
      : k(k), trap(trap), trap2(trap2), o(o), lp(lp), jedn(k.opcje_usera.metry ? "m2" : "ha") {}

  /// The parcel's lines; `nowe` the new land uses by old parcel (the placed ones marked).
  void wypelnij(std::map<std::string, std::vector<nowy_uzytek>>& nowe) {
    id = trap.as_int("id");
    corobic = static_cast<int>(trap.as_int("corobic"));
    idd = trap.as_text("idd");
    pow_ew = trap.as_text("pow_ew");
    przejsciowy = (corobic == 2 || corobic == 3) && id >= 1;
    if (przejsciowy) stare_przejsciowego(nowe[idd + "P"]);
    else stare_z_rejestru();
    nowy_stan(nowe[idd]);
    linie_starych();
    pierwszej_bez_pary();
    innych_dzialek();
    sumy();
    przeznaczenie();
  }
  /// The transitional parcel that goes: its lines are removed at the end.
  bool do_usuniecia() const { return corobic == 3 && id < 0; }

 private:
  std::string pow(std::string_view v, std::string_view dok, std::string_view uom) const {
    return pow_txt(k, v, dok, uom, true);
  }

  /// The old land uses of the register (of the archived version when there is one).
  void stare_z_rejestru() {
    const int64_t arch = trap.as_int("id_arch");
    dz_klu_wer(k, static_cast<int>(std::llabs(id)), t_kl, arch >= 1 ? static_cast<int>(arch) : 0);
  }
  /// The old land uses of a transitional parcel: the transitional state's, equalised to the
  /// reduced area.
  void stare_przejsciowego(const std::vector<nowy_uzytek>& przejsciowe) {
    def_tab_uzytki(t_kl);
    t_kl.create();
    for (const auto& u : przejsciowe) {
      t_kl.append();
      t_kl.set("id", u.id3);
      t_kl.set("OFU", u.ofu2);
      t_kl.set("OZU", u.ozu2);
      t_kl.set("OZK", u.ozk2);
      t_kl.set("PEW_STR", u.kl_pew2);
      t_kl.set("PEW", txt_float(u.kl_pew2));
      t_kl.set("UOM", std::string("m2"));
      t_kl.set("DZP", std::string("1"));
      t_kl.post();
      pew_przejsciowego = u.pew2;
    }
    wyrownaj_uzytki(t_kl, trap.as_float("pow_zred_m2"));
  }

  /// The new state of the parcel: the precision of its sums, its first new parcel's land uses
  /// and the other new parcels'.
  void nowy_stan(std::vector<nowy_uzytek>& s) {
    stan = &s;
    if (!s.empty()) {
      P = "2";
      for (const auto& u : s)
        if (u.dok != 2) P = "4";
    }
    const std::string pierwsza = s.empty() ? std::string() : s.front().nr_dz;
    for (auto& u : s) (u.nr_dz == pierwsza ? pierwszej : innych).push_back(&u);
  }

  void nowa_linia() {
    trap2.append();
    trap2.set("id", id);
    trap2.set("bylo_odjecie_uz", 0);
  }
  void glowa() {
    trap2.set("lp", std::to_string(++lp));
    for (const char* c : {"obreb", "kw", "jr", "idd", "idd_arch"}) trap2.set(c, trap.as_text(c));
  }
  void zapisz(int64_t id_obj, bool prawa_pusta) {
    trap2.post();
    linie.push_back({trap2.get_bookmark(), id_obj, prawa_pusta});
  }
  /// The new land use `u` on the current line.
  void postaw(nowy_uzytek& u) {
    if (naglowek) {
      trap2.set("nr_dz", u.nr_dz);
      const std::string p2 = pow(u.pew2, kod_dok(u.dok), "m2");
      trap2.set("pew2", p2);
      suma_pew2 += txt_float(p2);
    }
    trap2.set("id_obj", u.id_obj);
    trap2.set("ofu2", u.ofu2);
    trap2.set("ozu2", u.ozu2);
    trap2.set("ozk2", u.ozk2);
    if (!u.kl_pew2.empty()) trap2.set("kl_pew2", pow(u.kl_pew2, kod_dok(u.dok), "m2"));
    u.bylo = true;
  }
  /// The first new parcel's land use for the old one: of the same classes, else the next unplaced.
  nowy_uzytek* para(const std::string& ofu, const std::string& ozu, const std::string& ozk) const {
    for (auto* c : pierwszej)
      if (!c->bylo && c->ofu2 == ofu && c->ozu2 == ozu && c->ozk2 == ozk) return c;
    for (auto* c : pierwszej)
      if (!c->bylo) return c;
    return nullptr;
  }

  /// A line for each old land use, with its pair of the first new parcel beside it (or the old
  /// one again when the parcel has no new state).
  void linie_starych() {
    for (t_kl.first(); !t_kl.eof(); t_kl.next()) {
      nowa_linia();
      if (pierwszy) {
        glowa();
        trap2.set("nr_dz", id_dz_czesc(idd, czesc_id::numer, k.ar_map));
        const std::string pew = przejsciowy ? pow(pew_przejsciowego, "4", "m2") : pow_ew;
        trap2.set("pew", pew);
        suma_pew = txt_float(pew);
        trap2.set("pew2", pow_ew);
      }
      trap2.set("idd2", idd);
      trap2.set("jrg2", trap.as_text("jrg2"));
      const std::string ofu = t_kl.as_text("OFU"), ozu = t_kl.as_text("OZU"), ozk = t_kl.as_text("OZK");
      trap2.set("ofu", ofu);
      trap2.set("ozu", ozu);
      trap2.set("ozk", ozk);
      dzp_ost = t_kl.as_text("DZP");
      const std::string kl_pew = pow(liczba_txt(t_kl.as_float("PEW"), 4), dzp_ost, t_kl.as_text("UOM"));
      trap2.set("kl_pew", kl_pew);
      std::string kl_pew2;
      int64_t id_obj = 0;
      bool pusta = false;
      if (pierwszej.empty()) {
        trap2.set("ofu2", ofu);
        trap2.set("ozu2", ozu);
        trap2.set("ozk2", ozk);
        kl_pew2 = kl_pew;
      } else {
        nowy_uzytek* u = para(ofu, ozu, ozk);
        if (u) {
          postaw(*u);
          trap2.set("idd2", u->idd2);
          id_obj = u->id_obj;
        }
        pusta = !u;
        kl_pew2 = trap2.as_text("kl_pew2");
      }
      trap2.set("kl_pew2", kl_pew2);
      suma_stara += txt_float(kl_pew);
      suma_nowa += txt_float(kl_pew2);
      zapisz(id_obj, pusta);
      pierwszy = naglowek = false;
    }
  }

  /// The first new parcel's land uses that found no old one beside them.
  void pierwszej_bez_pary() {
    for (auto* u : pierwszej) {
      if (u->bylo) continue;
      nowa_linia();
      trap2.set("idd2", idd);
      if (t_kl.record_count() == 0 && pierwszy) {
        pierwszy = false;
        glowa();
        trap2.set("nr_dz", u->nr_dz);
        const std::string pew = przejsciowy ? pow(pew_przejsciowego, "4", "m2") : pow_ew;
        const std::string p2 = pow(u->pew2, kod_dok(u->dok), "m2");
        trap2.set("pew", pew);
        trap2.set("pew2", p2);
        suma_pew = txt_float(pew);
        suma_pew2 = txt_float(p2);
      }
      trap2.set("id_obj", u->id_obj);
      trap2.set("ofu2", u->ofu2);
      trap2.set("ozu2", u->ozu2);
      trap2.set("ozk2", u->ozk2);
      const std::string kl_pew2 = pow(u->kl_pew2, kod_dok(u->dok), "m2");
      trap2.set("kl_pew2", kl_pew2);
      suma_nowa += txt_float(kl_pew2);
      u->bylo = true;
      zapisz(u->id_obj, false);
    }
  }

  /// The other new parcels: beside the lines still empty on the right, then on lines of their own.
  void innych_dzialek() {
    std::string poprzedni;
    bool jest_poprzedni = false;
    for (auto* u : innych) {
      linia* wolna = nullptr;
      for (auto& l : linie)
        if (l.prawa_pusta) {
          wolna = &l;
          break;
        }
      if (wolna) {
        trap2.go_to(wolna->bm);
        trap2.edit();
      } else {
        nowa_linia();
      }
      trap2.set("idd2", idd);
      trap2.set("id", id);
      if (!jest_poprzedni || u->nr_dz != poprzedni) {
        trap2.set("nr_dz", u->nr_dz);
        const std::string p2 = pow(u->pew2, kod_dok(u->dok), "m2");
        trap2.set("pew2", p2);
        suma_pew2 += txt_float(p2);
        poprzedni = u->nr_dz;
        jest_poprzedni = true;
      }
      trap2.set("id_obj", u->id_obj);
      trap2.set("ofu2", u->ofu2);
      trap2.set("ozu2", u->ozu2);
      trap2.set("ozk2", u->ozk2);
      if (!u->kl_pew2.empty()) trap2.set("kl_pew2", pow(u->kl_pew2, kod_dok(u->dok), "m2"));
      suma_nowa += txt_float(trap2.as_text("kl_pew2"));
      u->bylo = true;
      if (wolna) {
        trap2.post();
        wolna->prawa_pusta = false;
        wolna->id_obj = u->id_obj;
      } else {
        zapisz(u->id_obj, false);
      }
    }
  }

  /// The sums on the parcel's last line. A parcel with no new state keeps its register area on
  /// the new side too.
  void sumy() {
    if (linie.empty()) return;
    if (!o.stan_nowy_z_pliku || stan->empty()) suma_pew2 = suma_pew;
    const bool f = o.stan_nowy_z_pliku;
    trap2.go_to(linie.back().bm);
    trap2.edit();
    trap2.set("suma_kl_pew", pow(liczba_txt(suma_stara, 4), f ? trap.as_text("drp") : dzp_ost, jedn));
    trap2.set("suma_kl_pew2", pow(liczba_txt(suma_nowa, 4), f ? P : dzp_ost, jedn));
    trap2.set("suma_pew", pow(liczba_txt(suma_pew, 4), trap.as_text("drp"), jedn));
    trap2.set("suma_pew2", pow(liczba_txt(suma_pew2, 4), f ? P : dzp_ost, jedn));
    trap2.post();
  }

  /// The planned land use: the object's own when it has no new state, else the new parcels'.
  void przeznaczenie() {
    if (stan->empty()) {
      if (const std::string op = get_ofu_proj(k, id); !op.empty())
        for (const auto& l : linie) {
          trap2.go_to(l.bm);
          trap2.edit();
          trap2.set("ofu_proj", op);
          trap2.post();
        }
      return;
    }
    for (const auto& u : *stan) {
      if (u.id_obj <= 0) continue;
      for (const auto& l : linie) {
        if (l.id_obj != u.id_obj) continue;
        trap2.go_to(l.bm);
        trap2.edit();
        trap2.set("ofu_proj", u.ofu_proj);
        if (innych.empty() && o.nie_zmieniaj_pow_dz) {
          trap2.set("suma_pew2", trap2.as_text("suma_pew"));
          trap2.set("pew2", trap2.as_text("pew"));
        }
        trap2.post();
      }
    }
  }

  const kontekst& k;
  kit::mem::table& trap;
  kit::mem::table& trap2;
  const opcje_uzytkow_wzde& o;
  int& lp;
  const std::string jedn;

  int64_t id = 0;
  int corobic = 0;
  std::string idd, pow_ew, pew_przejsciowego, dzp_ost;
  bool przejsciowy = false;
  kit::mem::table t_kl;
  std::vector<nowy_uzytek>* stan = nullptr;
  std::string P = "4";
  std::vector<nowy_uzytek*> pierwszej, innych;
  std::vector<linia> linie;
  bool pierwszy = true, naglowek = true;
  double suma_pew = 0, suma_pew2 = 0, suma_stara = 0, suma_nowa = 0;
};

/// What was placed is marked in trap3 too.
void oznacz_umieszczone(const std::map<std::string, std::vector<nowy_uzytek>>& nowe, kit::mem::table& trap3) {
  for (const auto& [idd, lista] : nowe)
    for (const auto& u : lista)
      if (u.bylo && trap3.go_to(u.bm)) {
        trap3.edit();
        trap3.set("bylo", 1);
        trap3.post();
      }
}

/// The lines of the transitional parcels that go are removed, and the rest numbered again
/// without gaps: the first line of each remaining parcel.
void usun_przejsciowe(kit::mem::table& trap, kit::mem::table& trap2, const std::vector<int64_t>& do_usuniecia) {
  for (const int64_t id : do_usuniecia) {
    for (trap2.first(); !trap2.eof();)
      if (trap2.as_int("id") == id) trap2.remove();
      else trap2.next();
    for (trap.first(); !trap.eof();)
      if (trap.as_int("id") == id) trap.remove();
      else trap.next();
  }
  std::map<int64_t, kit::mem::bookmark> pierwsze;
  for (trap2.first(); !trap2.eof(); trap2.next()) pierwsze.try_emplace(trap2.as_int("id"), trap2.get_bookmark());
  int lp = 0;
  for (trap.first(); !trap.eof(); trap.next()) {
    const auto p = pierwsze.find(trap.as_int("id"));
    if (p == pierwsze.end() || !trap2.go_to(p->second)) continue;
    trap2.edit();
    trap2.set("lp", std::to_string(++lp));
    trap2.post();
  }
}

}  // namespace

void wczytaj_uzytki(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap3, kit::mem::table& trap2,
                    const opcje_uzytkow_wzde& o, const std::function<void()>& krok) {
  auto nowe = nowe_wg_dzialki(trap3);
  std::vector<int64_t> do_usuniecia;
  int lp = 0, wiersz = 0;
  trap2.set_filtered(false);
  for (trap.first(); !trap.eof(); trap.next()) {
    if (++wiersz % 10 == 0 && krok) krok();
    uzytki_dzialki d(k, trap, trap2, o, lp);
    d.wypelnij(nowe);
    if (d.do_usuniecia()) do_usuniecia.push_back(trap.as_int("id"));
  }
  oznacz_umieszczone(nowe, trap3);
  if (!do_usuniecia.empty()) usun_przejsciowe(trap, trap2, do_usuniecia);
}

}  // namespace dira
