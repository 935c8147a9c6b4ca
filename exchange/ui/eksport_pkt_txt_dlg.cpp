/*
 * Lets the user choose the columns, separator, scope and number form of the boundary-point text
 * export and then runs it. The constructor fills the widgets from the stored options; on OK a file
 * name is asked for, the choices are stored, the widgets are turned into a task and the export
 * runs on the calling thread under a wait cursor. A table pairs the check boxes with their options
 * and serves both loading and storing, so the two cannot drift apart. The two parcel lists the
 * export needs are read from the project and from the session's selection just before it runs.
 */
#include "exchange/ui/eksport_pkt_txt_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "common/uslugi_programu.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/ui/eksport_komunikaty.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/opcje.h"
#include "model/rekordy.h"
#include "model/zaznaczenia.h"

namespace dira {

namespace {

/// The columns' check boxes with their options.
constexpr std::pair<QCheckBox* Texport_txt_dlg::*, const wpis_opcji<bool>*> pola[] = {
    {&Texport_txt_dlg::cb1, &opc::exp_txt_nr},      {&Texport_txt_dlg::cb2, &opc::exp_txt_x},
    {&Texport_txt_dlg::cb3, &opc::exp_txt_y},       {&Texport_txt_dlg::cb4, &opc::exp_txt_z},
    {&Texport_txt_dlg::cb5, &opc::exp_txt_ozr},     {&Texport_txt_dlg::cb6, &opc::exp_txt_stb},
    {&Texport_txt_dlg::cb7, &opc::exp_txt_zrd},     {&Texport_txt_dlg::cb8, &opc::exp_txt_bpp},
    {&Texport_txt_dlg::cb9, &opc::exp_txt_rzg},     {&Texport_txt_dlg::cb11, &opc::exp_txt_spg},
    {&Texport_txt_dlg::cb12, &opc::exp_txt_dod},    {&Texport_txt_dlg::cb13, &opc::exp_txt_spd},
    {&Texport_txt_dlg::cb14, &opc::exp_txt_isd},    {&Texport_txt_dlg::cb_naz, &opc::exp_txt_nazwy},
    {&Texport_txt_dlg::cb_zero, &opc::exp_txt_zero}, {&Texport_txt_dlg::cx_idd, &opc::exp_txt_idd},
    {&Texport_txt_dlg::cx_dz, &opc::exp_txt_dz}};

}  // namespace

// Reads the parcels in one query and sorts them here, because the order comes from klucz_sort_dz
// and not from the database. A failed query gives an empty list, the same as a project without
// parcels.
std::vector<dzialka_listy> dzialki_listy(kit::db::store& db) {
  std::vector<dzialka_listy> out;
  const auto q = db.execute_list("select id, " + kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) +
                                 " from obj where typ='EGB_DzialkaEwidencyjna'");
  if (q)
    for (const auto& r : q->rows) out.push_back({var_int(r[0]), var_txt(r[1])});
  // Stable, so parcels with equal keys keep the order in which the query returned them.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return klucz_sort_dz(a.idd) < klucz_sort_dz(b.idd); });
  return out;
}

// Takes the ids from the selection callback of the session and keeps their order; without a
// callback the list is empty. Ids of zero or less are skipped.
std::vector<dzialka_listy> dzialki_zaznaczone(kit::db::store& db) {
  std::vector<dzialka_listy> out;
  const auto& dzialki = uslugi_sesji().zaznaczenia.dzialki;
  if (!dzialki) return out;
  for (const auto& cell : dzialki()) {
    const int id = var_int(cell);
    if (id <= 0) continue;
    auto r = db.retrieve("Obj", id, "id,attr");
    // A record that cannot be read or whose attributes do not parse still gives an entry: json_txt
    // is then handed a null document, and the id is kept.
    auto attr = r ? kit::json::doc::parse(var_txt((*r)["Attr"])) : std::nullopt;
    out.push_back({id, json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), attr ? &*attr : nullptr)});
  }
  return out;
}

// Creates the widgets first and loads the options last, since the loading loop goes through the
// member pointers in the table and needs every box named there to exist.
Texport_txt_dlg::Texport_txt_dlg(kit::db::store& projekt, QWidget* parent) : QDialog(parent), m_projekt(projekt) {
  setWindowTitle("Eksport punktów do pliku tekstowego");
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* gk = new QGroupBox("Zakres kolumn:", this);
  auto* gl = new QGridLayout(gk);
  int n = 0;
  auto cb = [&](const char* t) {
    auto* c = new QCheckBox(t, gk);
    // Four boxes to a row in the order of creation: the fifth (n = 4) lands in row 1, column 0,
    // and the last, cx_idd with n = 13, in row 3, column 1.
    gl->addWidget(c, n / 4, n % 4);
    ++n;
    return c;
  };
  cb1 = cb("Numer");
  cb2 = cb("X");
  cb3 = cb("Y");
  cb4 = cb("Z");
  cb5 = cb("OZR");
  cb6 = cb("STB");
  cb7 = cb("ZRD");
  cb8 = cb("BPP");
  cb9 = cb("RZG");
  cb11 = cb("SPG");
  cb12 = cb("dod. inform.");
  cb13 = cb("SPD");
  cb14 = cb("ISD");
  cx_idd = cb("identyfikator działki");
  l->addWidget(gk);

  auto* gu = new QGroupBox("Ustawienia eksportu:", this);
  auto* gul = new QVBoxLayout(gu);
  auto* hs = new QHBoxLayout;
  // Radio buttons exclude each other within one parent widget. The separator, scope and
  // number-form buttons therefore need group boxes of their own as parents, or a choice in one
  // group would clear another.
  rb1 = new QRadioButton("tabulator", gu);
  rb2 = new QRadioButton("spacja", gu);
  rb3 = new QRadioButton("średnik", gu);
  rb4 = new QRadioButton("przecinek", gu);
  for (auto* r : {rb1, rb2, rb3, rb4}) hs->addWidget(r);
  gul->addLayout(hs);
  cb_naz = new QCheckBox("w pierwszym wierszu umieść nazwy kolumn", gu);
  cb_zero = new QCheckBox("przy braku atrybutu wstaw \"0\"", gu);
  cx_dz = new QCheckBox("eksportuj działkami (punkty będą powielone tyle razy w ilu działkach występują)", gu);
  for (auto* c : {cb_naz, cb_zero, cx_dz}) gul->addWidget(c);
  l->addWidget(gu);

  auto* dol = new QHBoxLayout;
  auto* gz = new QGroupBox("Zakres:", this);
  auto* gzl = new QVBoxLayout(gz);
  rb_all = new QRadioButton("wszystkie punkty", gz);
  rb_zaz = new QRadioButton("zaznaczone działki", gz);
  gzl->addWidget(rb_all);
  gzl->addWidget(rb_zaz);
  dol->addWidget(gz);
  auto* gn = new QGroupBox("Eksport numeru:", this);
  auto* gnl = new QVBoxLayout(gn);
  rb_nr1 = new QRadioButton("pełny identyfikator", gn);
  rb_nr2 = new QRadioButton("obręb.numer", gn);
  rb_nr3 = new QRadioButton("tylko numer", gn);
  for (auto* r : {rb_nr1, rb_nr2, rb_nr3}) gnl->addWidget(r);
  dol->addWidget(gn);
  l->addLayout(dol);

  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  auto* BitBtn1 = new QPushButton("OK", this);
  auto* BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn1->setDefault(true);
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  l->addLayout(przyciski);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The stored choices (a number out of range selects no button of its group).
  for (const auto& [pole, wpis] : pola) (this->*pole)->setChecked(opcje_sesji().czytaj(*wpis));
  const bool all = opcje_sesji().czytaj(opc::exp_txt_all);
  rb_all->setChecked(all);
  rb_zaz->setChecked(!all);
  const int nr = opcje_sesji().czytaj(opc::exp_txt_nr_cut);
  // The stored numbers start at 1, in the order of the buttons. For a value such as 0 no button is
  // checked, and zadanie() then falls back to the full identifier.
  if (nr >= 1 && nr <= 3) (nr == 1 ? rb_nr1 : nr == 2 ? rb_nr2 : rb_nr3)->setChecked(true);
  const int sep = opcje_sesji().czytaj(opc::exp_txt_sep);
  if (sep >= 1 && sep <= 4) (sep == 1 ? rb1 : sep == 2 ? rb2 : sep == 3 ? rb3 : rb4)->setChecked(true);
}

// Reads the widgets only and leaves the path unset; eksportuj() fills it in.
zadanie_punktow_txt Texport_txt_dlg::zadanie() const {
  zadanie_punktow_txt z;
  auto& k = z.kolumny;
  // The values are matched to the members of kolumny by position, not by name. The order differs
  // from that of the boxes on screen: after cb5 come cb9, cb7, cb8, cb13, cb14, and only then cb6,
  // cb11 and cb12. A box moved here silently switches on a different column.
  k = {cb1->isChecked(), cb2->isChecked(), cb3->isChecked(),  cb4->isChecked(),  cb5->isChecked(),
       cb9->isChecked(), cb7->isChecked(), cb8->isChecked(),  cb13->isChecked(), cb14->isChecked(),
       cb6->isChecked(), cb11->isChecked(), cb12->isChecked(), cx_idd->isChecked()};
  // The same numbers as in the stored option: 1 tab, 2 space, 3 semicolon, 4 comma. With no button
  // checked the result is 1.
  z.separator = separator_z_opcji(rb2->isChecked() ? 2 : rb3->isChecked() ? 3 : rb4->isChecked() ? 4 : 1);
  z.naglowek = cb_naz->isChecked();
  z.zero = cb_zero->isChecked();
  z.dzialkami = cx_dz->isChecked();
  z.zaznaczone = rb_zaz->isChecked();
  z.forma = rb_nr2->isChecked() ? forma_numeru::obreb_numer : rb_nr3->isChecked() ? forma_numeru::numer : forma_numeru::pelny;
  z.ustawienia = session();
  return z;
}

// Stores the choices inside one razem call for the server options. The numbers written must match
// those the constructor reads back.
void Texport_txt_dlg::zapisz_opcje() {
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    for (const auto& [pole, wpis] : pola) opcje_sesji().ustaw(*wpis, (this->*pole)->isChecked());
    opcje_sesji().ustaw(opc::exp_txt_all, rb_all->isChecked());
    // No checked button is stored as 1, so an out-of-range value left in the options is replaced
    // by a valid one at the next export.
    opcje_sesji().ustaw(opc::exp_txt_nr_cut, rb_nr2->isChecked() ? 2 : rb_nr3->isChecked() ? 3 : 1);
    opcje_sesji().ustaw(opc::exp_txt_sep, rb2->isChecked() ? 2 : rb3->isChecked() ? 3 : rb4->isChecked() ? 4 : 1);
  });
}

bool Texport_txt_dlg::eksportuj(const std::filesystem::path& plik) {
  // Stored before the export runs, so the choices survive even when writing the file fails.
  zapisz_opcje();
  auto z = zadanie();
  z.plik = plik;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Both lists are built for every export, whichever scope is chosen; the task's zaznaczone flag
  // tells the export what the user picked.
  const auto w = eksportuj_punkty_txt(m_projekt, z, dzialki_listy(m_projekt), dzialki_zaznaczone(m_projekt));
  QApplication::restoreOverrideCursor();
  if (!w.ok()) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(msg_eksportu_txt(w)));
    return false;
  }
  ok = true;
  return true;
}

void Texport_txt_dlg::BitBtn1Click() {
  QString f = plik_do_zapisu(this, windowTitle(), {}, "Pliki tekstowe .TXT (*.txt)");
  if (f.isEmpty()) return;
  // The check ignores case: "punkty" becomes "punkty.txt", while "PUNKTY.TXT" is kept as it is.
  if (!f.endsWith(".txt", Qt::CaseInsensitive)) f += ".txt";
  // The dialog closes only after a successful export; after a failure it stays open and another
  // file can be tried.
  if (eksportuj(f.toStdString())) accept();
}

}  // namespace dira
