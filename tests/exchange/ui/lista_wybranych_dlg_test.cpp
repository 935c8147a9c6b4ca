// "Eksport wybranych działek, właścicieli i władających" and "Dodawanie osób" over the county
// project, offscreen: parties added by number, by "*" and from the parcel list, rows deleted
// after the question, the list kept in the project, its files, and the menu item without a
// project.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "exchange/ui/eksport_shp_dlg.h"
#include "exchange/ui/lista_wybranych_dlg.h"
#include "exchange/ui/mapa_powiatu.h"
#include "kit/ui/grid_view.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

int64_t id_dzialki(kit::db::store& db, const std::string& idd) {
  auto r = db.execute_list(
      "select id from obj where typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'idDzialki')=?", {idd});
  return r && !r->rows.empty() ? var_int(r->rows[0][0]) : 0;
}

TEST(Trap_adr_dlg, PartiesComeByNumberStarAndTheParcelListAndStayInTheProject) {
  test::mapa_powiatu m;
  ASSERT_TRUE(m.db);
  test::sesja_projektu s(m.db.get(), false);
  auto k = m.kontekst();
  std::vector<int64_t> zaznaczone{id_dzialki(*m.db, "143204_2.0033.194")};
  k.zaznaczone_dzialki = [&] { return zaznaczone; };
  std::vector<QString> pytania;
  bool odpowiedz = false;
  k.pytanie = [&](const QString& p) {
    pytania.push_back(p);
    return odpowiedz;
  };
  {
    Trap_adr_dlg lista(k);
    EXPECT_EQ(lista.tt.record_count(), 0) << "a project without a list";
    Trap_adr_dod_dlg dod(k, lista.tt);
    EXPECT_TRUE(dod.cx_dod_wl->isChecked() && dod.cx_adr_kor->isChecked() && dod.cx_dopisz_dz->isChecked());
    EXPECT_FALSE(dod.cx_dod_wd->isChecked());
    dod.edit1->setText("215");
    EXPECT_TRUE(dod.wstaw_z_dz(0));
    EXPECT_EQ(lista.tt.record_count(), 4);
    EXPECT_EQ(lista.grid->shown_count(), 4);
    EXPECT_TRUE(dod.edit1->text().isEmpty());
    // A number no parcel has adds nothing and says nothing.
    dod.edit1->setText("9999");
    EXPECT_FALSE(dod.wstaw_z_dz(0));
    EXPECT_EQ(lista.tt.record_count(), 4);
    // The parcels chosen in the parcel list, a "*" in the number box notwithstanding.
    dod.edit1->setText("*");
    dod.btn_dod_zazClick();
    EXPECT_EQ(lista.tt.record_count(), 5) << "parcel 194 has one owner";
    EXPECT_EQ(dod.windowTitle(), "Dodawanie osób");
    // "*": every parcel, the caption left on the last step.
    dod.cx_dopisz_dz->setChecked(false);
    EXPECT_TRUE(dod.wstaw_z_dz(0));
    EXPECT_EQ(dod.windowTitle(), "Dodawanie osób z działek - działka: 27/27");
    EXPECT_GT(lista.tt.record_count(), 27 + 5);

    // Delete and new ask first; No changes nothing.
    const int ile = lista.tt.record_count();
    lista.mnu_delClick();
    ASSERT_EQ(pytania.size(), 1u);
    EXPECT_TRUE(pytania[0].startsWith("Usunąć rekord \"")) << pytania[0].toStdString();
    EXPECT_EQ(lista.tt.record_count(), ile);
    odpowiedz = true;
    lista.mnu_delClick();
    EXPECT_EQ(lista.tt.record_count(), ile - 1);

    // An export asks for its file.
    k.plik_do_zapisu = [&](const QString&, const QString& filtr) {
      return QString::fromStdString((m.dir / (filtr.contains("CSV") ? "lista.csv" : "lista")).string());
    };
    Trap_adr_dlg z_plikiem(k);
    z_plikiem.eksportuj(format_listy::csv);
    z_plikiem.eksportuj(format_listy::dbf);
    EXPECT_TRUE(fs::exists(m.dir / "lista.csv"));
    EXPECT_TRUE(fs::exists(m.dir / "lista.dbf")) << "the filter's extension when none is typed";
    lista.accept();
  }
  // The list came back with the project.
  Trap_adr_dlg znowu(k);
  EXPECT_GT(znowu.tt.record_count(), 27);
  pytania.clear();
  znowu.mnu_newClick();
  EXPECT_EQ(pytania, std::vector<QString>{"Usunąć wszystkie dane?"});
  EXPECT_EQ(znowu.tt.record_count(), 0);
}

TEST(Trap_adr_dlg, TheMenuItemNeedsAProject) {
  test::mapa_powiatu m;
  auto k = m.kontekst();
  k.projekt = [] { return nullptr; };
  QMenuBar pasek;
  pasek.addMenu("Plik");
  auto* menu = pasek.addMenu("Eksport");
  dodaj_eksporty_shp_tiff(menu, k);
  QAction* lista = nullptr;
  for (auto* a : menu->actions())
    if (a->objectName() == "mnu_eks_wybranych") lista = a;
  ASSERT_TRUE(lista);
  lista->trigger();
  ASSERT_EQ(m.komunikaty.size(), 1u);
  EXPECT_EQ(m.komunikaty[0].first, "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
}

}  // namespace
