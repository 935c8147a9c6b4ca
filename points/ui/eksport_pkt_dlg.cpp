/*
 * Gathers the settings for exporting survey points to a delimited text file: columns, separator,
 * range and form of the number. The constructor builds the controls and sets them from the
 * session's options; zadanie() turns their state into a request, and zapisz_opcje() writes the
 * same state back. OK runs BitBtn1Click(), which asks for a path, tests access to it and hands it
 * to eksportuj(), where the options are stored and the file is written. Separator and number form
 * are stored as small integers, so the constructor and zapisz_opcje() must agree on their meaning.
 */
#include "points/ui/eksport_pkt_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "points/opcje_wpisy.h"

namespace dira {

namespace {

/// The columns' check boxes with their options.
constexpr std::pair<QCheckBox* Texport_pkt_txt_dlg::*, const wpis_opcji<bool>*> pola[] = {
    {&Texport_pkt_txt_dlg::cb1, &opc::exp_ptxt_nr},         {&Texport_pkt_txt_dlg::cb2, &opc::exp_ptxt_x},
    {&Texport_pkt_txt_dlg::cb3, &opc::exp_ptxt_y},          {&Texport_pkt_txt_dlg::cb4, &opc::exp_ptxt_z},
    {&Texport_pkt_txt_dlg::cb5, &opc::exp_ptxt_kod},        {&Texport_pkt_txt_dlg::cb6, &opc::exp_ptxt_uwagi},
    {&Texport_pkt_txt_dlg::cb_spd, &opc::exp_ptxt_spd},     {&Texport_pkt_txt_dlg::cb_isd, &opc::exp_ptxt_isd},
    {&Texport_pkt_txt_dlg::cb_stb, &opc::exp_ptxt_stb},     {&Texport_pkt_txt_dlg::cb_operat, &opc::exp_ptxt_operat},
    {&Texport_pkt_txt_dlg::cb_ozr, &opc::exp_ptxt_ozr},     {&Texport_pkt_txt_dlg::cb_kat, &opc::exp_ptxt_kat},
    {&Texport_pkt_txt_dlg::cb_lokid, &opc::exp_ptxt_lokid}, {&Texport_pkt_txt_dlg::cb_dod, &opc::exp_ptxt_dod},
    {&Texport_pkt_txt_dlg::cb_naz, &opc::exp_ptxt_nazwy}};

}  // namespace

// Only a reference to the project's store is kept, so the store must outlive the dialog. The
// callbacks may be empty: without `plik` OK does nothing, without `zaznaczone` the chosen range is
// an empty list, and without `komunikat` the messages are dropped.
Texport_pkt_txt_dlg::Texport_pkt_txt_dlg(kit::db::store& projekt, std::function<std::vector<int64_t>()> zaznaczone,
                                         std::function<QString(const QString&, const QString&, const QString&)> plik,
                                         std::function<void(const QString&)> komunikat, QWidget* parent)
    : QDialog(parent),
      m_projekt(projekt),
      m_zaznaczone(std::move(zaznaczone)),
      m_plik(std::move(plik)),
      m_komunikat(std::move(komunikat)) {
  setWindowTitle("Eksport punktów do pliku tekstowego");
  setObjectName("Texport_pkt_txt_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gk = new QGroupBox("Zakres kolumn:", this);
  auto* gl = new QGridLayout(gk);
  int n = 0;
  // Boxes fill a grid four columns wide in the order of the calls: "Uwagi", the sixth, has n = 5
  // and lands in row 1, column 1. A call added in the middle shifts the boxes after it.
  auto cb = [&](const char* t) {
    auto* c = new QCheckBox(t, gk);
    gl->addWidget(c, n / 4, n % 4);
    ++n;
    return c;
  };
  cb1 = cb("Numer");
  cb2 = cb("X");
  cb3 = cb("Y");
  cb4 = cb("H");
  cb5 = cb("Kod");
  cb6 = cb("Uwagi");
  cb_spd = cb("SPD");
  cb_isd = cb("ISD");
  cb_stb = cb("STB");
  cb_operat = cb("operat");
  cb_ozr = cb("ozn. w operacie (OZR)");
  cb_kat = cb("Kategoria");
  cb_lokid = cb("lokalnyId");
  cb_dod = cb("Opis dodatkowy");
  l->addWidget(gk);
  cb_naz = new QCheckBox("w pierwszym wierszu umieść nazwy kolumn", this);
  l->addWidget(cb_naz);

  // Buttons and texts are walked in step, so both lists must have the same length and order. The
  // group box is the buttons' parent, and Qt makes radio buttons of one parent exclusive; that
  // keeps the three choices independent of each other.
  auto grupa = [&](const char* tytul, std::initializer_list<QRadioButton**> pola, std::initializer_list<const char*> teksty,
                   QBoxLayout* gdzie) {
    auto* g = new QGroupBox(tytul, this);
    auto* gl2 = new QVBoxLayout(g);
    auto t = teksty.begin();
    for (auto** p : pola) {
      *p = new QRadioButton(*t++, g);
      gl2->addWidget(*p);
    }
    gdzie->addWidget(g);
  };
  auto* rzad = new QHBoxLayout;
  grupa("Separator:", {&rb1, &rb2, &rb3, &rb4}, {"tabulator", "spacja", "średnik", "przecinek"}, rzad);
  grupa("Zakres:", {&rb_all, &rb_zaz}, {"wszystkie punkty", "zaznaczone punkty"}, rzad);
  grupa("Eksport numeru:", {&rb_nr1, &rb_nr2, &rb_nr3}, {"pełny identyfikator", "obręb.numer", "tylko numer"}, rzad);
  l->addLayout(rzad);

  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  auto* BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  auto* BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn1->setDefault(true);
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  l->addLayout(przyciski);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // Must come after the controls are created, because the table reaches them through member
  // pointers. `pola` is the table at the top here; inside grupa() the name means the parameter.
  for (const auto& [pole, wpis] : pola) (this->*pole)->setChecked(opcje_sesji().czytaj(*wpis));
  // 1 is the tab, 2 the blank, 3 the semicolon and 4 the comma; another stored number, say 7,
  // falls back to rb1.
  const int sep = opcje_sesji().czytaj(opc::exp_ptxt_sep);
  (sep == 2 ? rb2 : sep == 3 ? rb3 : sep == 4 ? rb4 : rb1)->setChecked(true);
  const bool all = opcje_sesji().czytaj(opc::exp_ptxt_all);
  (all ? rb_all : rb_zaz)->setChecked(true);
  const int nr = opcje_sesji().czytaj(opc::exp_ptxt_nr_cut);
  (nr == 2 ? rb_nr2 : nr == 3 ? rb_nr3 : rb_nr1)->setChecked(true);
}

zadanie_eksportu_pkt Texport_pkt_txt_dlg::zadanie() const {
  zadanie_eksportu_pkt z;
  z.kolumny = {.numer = cb1->isChecked(),
               .x = cb2->isChecked(),
               .y = cb3->isChecked(),
               .h = cb4->isChecked(),
               .kod = cb5->isChecked(),
               .uwagi = cb6->isChecked(),
               .spd = cb_spd->isChecked(),
               .isd = cb_isd->isChecked(),
               .stb = cb_stb->isChecked(),
               .operat = cb_operat->isChecked(),
               .ozr = cb_ozr->isChecked(),
               .kat = cb_kat->isChecked(),
               .lokid = cb_lokid->isChecked(),
               .dod = cb_dod->isChecked()};
  // The button becomes the number that the option stores (rb3 gives 3), so separator_z_opcji()
  // works from the same numbering as the stored choice.
  z.separator = separator_z_opcji(rb2->isChecked() ? 2 : rb3->isChecked() ? 3 : rb4->isChecked() ? 4 : 1);
  z.naglowek = cb_naz->isChecked();
  z.forma = rb_nr2->isChecked() ? forma_numeru::obreb_numer : rb_nr3->isChecked() ? forma_numeru::numer : forma_numeru::pelny;
  // The grid's choice is read now, not when the dialog was opened. With rb_all the field keeps its
  // default value.
  if (rb_zaz->isChecked()) z.zaznaczone = m_zaznaczone ? m_zaznaczone() : std::vector<int64_t>{};
  return z;
}

// The boxes go through the table the constructor reads, so a box added to `pola` is both restored
// and stored; zadanie() names its columns one by one and has to be extended separately.
void Texport_pkt_txt_dlg::zapisz_opcje() {
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    for (const auto& [pole, wpis] : pola) opcje_sesji().ustaw(*wpis, (this->*pole)->isChecked());
    opcje_sesji().ustaw(opc::exp_ptxt_sep, rb2->isChecked() ? 2 : rb3->isChecked() ? 3 : rb4->isChecked() ? 4 : 1);
    opcje_sesji().ustaw(opc::exp_ptxt_all, rb_all->isChecked());
    opcje_sesji().ustaw(opc::exp_ptxt_nr_cut, rb_nr2->isChecked() ? 2 : rb_nr3->isChecked() ? 3 : 1);
  });
}

bool Texport_pkt_txt_dlg::eksportuj(const std::filesystem::path& plik) {
  // Stored before the write, so the choices are kept even when the file cannot be written.
  zapisz_opcje();
  auto z = zadanie();
  z.plik = plik;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = eksportuj_punkty(m_projekt, z);
  // The cursor is put back before the messages below, so the user does not answer them under a
  // wait cursor.
  QApplication::restoreOverrideCursor();
  if (!w.zapisano) {
    if (m_komunikat) m_komunikat("Nie udało się zapisać pliku \"" + QString::fromStdString(plik.string()) + "\".");
    return false;
  }
  // This is a notice, not a failure: the file exists and the result is still true.
  if (w.kodowanie == kit::io::codepage::utf8_bom && m_komunikat)
    m_komunikat("Plik zapisano w kodowaniu UTF-8, bo niektóre wartości zawierają znaki, których nie ma w kodowaniu "
                "Windows-1250.");
  ok = true;
  return true;
}

// The early returns leave the dialog open and the options untouched, since storing them is left to
// eksportuj().
void Texport_pkt_txt_dlg::BitBtn1Click() {
  const std::string praca = opcje_sesji().czytaj(opc::id_pracy);
  // An empty id_pracy proposes no name; otherwise the name is the cleaned id with ".txt" added.
  const QString proponowany = praca.empty() ? QString() : QString::fromStdString(plik_nazwa_czysta(praca, false)) + ".txt";
  const QString f = m_plik ? m_plik("Pliki tekstowe .TXT|*.txt", ".txt", proponowany) : QString();
  if (f.isEmpty()) return;
  const std::filesystem::path p = f.toStdString();
  if (!plik_dostepny(p)) {
    if (m_komunikat) m_komunikat(QString::fromStdString(msg_brak_dostepu_do_pliku(p)));
    return;
  }
  if (eksportuj(p)) accept();
}

}  // namespace dira
