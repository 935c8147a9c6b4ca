/*
 * Runs a modal window that merges the parcels marked in the parcel list into one new parcel, and
 * holds the menu code that the automatic merge command uses too. The constructor lists the marked
 * parcels, takes the number prefix from the first and restores the user's area choice. The first
 * show calls grafika(), which prepares the merge in m_podglad and draws it. Pasting identifiers
 * changes the marks in the list itself and prepares again. OK merges from the prepared m_podglad,
 * not from the text shown, so grafika() must run after each change of the marks.
 */
#include "topology/ui/laczenie_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/identyfikatory.h"
#include "common/kontekst.h"
#include "common/ui/klepsydra.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_mapy.h"
#include "model/dzialki.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "topology/opcje_wpisy.h"
#include "topology/ui/laczenie_wspolne.h"

namespace dira {

namespace gis = kit::gis;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The key under which the area choice is read and stored, so each user id has its own value.
std::string id_usera(const kontekst& k) { return std::to_string(k.akt_user_id); }

}  // namespace

Tdz_laczenie_dlg::Tdz_laczenie_dlg(kontekst_analiz k, panel_rejestru* lista, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_lista(lista) {
  setObjectName("dz_laczenie_dlg");
  setWindowTitle(QString::fromUtf8("Łączenie działek"));
  resize(900, 620);
  komunikat = komunikaty_okna(this);

  auto* glowny = new QHBoxLayout(this);
  auto* lewa = new QVBoxLayout;
  glowny->addLayout(lewa);

  auto* gr_dz = new QGroupBox(QString::fromUtf8("Łączone działki:"));
  auto* l_dz = new QVBoxLayout(gr_dz);
  cxm1 = new QPlainTextEdit;
  cxm1->setObjectName("cxm1");
  cxm1->setReadOnly(true);
  cxm1->setMinimumWidth(240);
  l_dz->addWidget(cxm1, 1);
  btn_paste = new QToolButton;
  btn_paste->setObjectName("btn_paste");
  btn_paste->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btn_paste->setText("Wklej");
  btn_paste->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_paste->setToolTip(QString::fromUtf8("Wklej ze schowka identyfikaory łączonych działek"));
  l_dz->addWidget(btn_paste, 0, Qt::AlignLeft);
  lewa->addWidget(gr_dz, 1);

  auto* gr_nr = new QGroupBox(QString::fromUtf8("Numer nowej działki:"));
  auto* l_nr = new QHBoxLayout(gr_nr);
  lb_nr = new QLabel;
  lb_nr->setObjectName("lb_nr");
  ed_nr = new QLineEdit;
  ed_nr->setObjectName("ed_nr");
  l_nr->addWidget(lb_nr);
  l_nr->addWidget(ed_nr, 1);
  lewa->addWidget(gr_nr);

  auto* gr_pow = new QGroupBox(QString::fromUtf8("Obliczenie nowych powierzchni:"));
  auto* l_pow = new QVBoxLayout(gr_pow);
  rb_suma = new QRadioButton(QString::fromUtf8("suma powierzchni ewidencyjnych (działek i klasoużytków)"));
  rb_suma->setObjectName("rb_suma");
  rb_rozlicz = new QRadioButton(
      QString::fromUtf8("rozliczenie matematyczne na podstawie nowej granicy połączonej działki"));
  rb_rozlicz->setObjectName("rb_rozlicz");
  l_pow->addWidget(rb_suma);
  l_pow->addWidget(rb_rozlicz);
  lewa->addWidget(gr_pow);

  // The members the parcels hold differently: the surveyor fills them in on the new parcel.
  lb_rozne = new QLabel;
  lb_rozne->setObjectName("lb_rozne");
  lb_rozne->setWordWrap(true);
  lb_rozne->setVisible(false);
  lewa->addWidget(lb_rozne);

  auto* przyciski = new QHBoxLayout;
  BitBtn1 = new QPushButton("OK");
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2 = new QPushButton("Anuluj");
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  przyciski->addStretch(1);
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  lewa->addLayout(przyciski);

  auto* gr_mapa = new QGroupBox("Wynik łączenia:");
  auto* l_mapa = new QVBoxLayout(gr_mapa);
  gis1 = nowa_mapa_podgladu(gr_mapa);
  l_mapa->addWidget(gis1);
  glowny->addWidget(gr_mapa, 1);

  // The clipboard is read at the moment of the click; wklej() itself takes plain text and does not
  // depend on it.
  connect(btn_paste, &QToolButton::clicked, this, [this] { wklej(QApplication::clipboard()->text()); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // Opening: the marked identifiers, the prefix of the first, the stored area choice.
  const kontekst pk = projekt();
  const auto dz = czytaj_laczone(pk, zaznaczone());
  // The marks come in display order, so the topmost marked parcel gives the prefix of the new
  // number. With nothing marked the list and the prefix stay empty.
  for (size_t i = 0; i < dz.size(); ++i) {
    cxm1->appendPlainText(q(dz[i].idd));
    if (i == 0) lb_nr->setText(q(id_dz_czesc(dz[i].idd, czesc_id::prefiks, false)));
  }
  // 0 selects the sum and 1 the mathematical settlement. Any other stored value, say 2, leaves
  // both buttons unchecked, and BitBtn1Click() then merges with the sum.
  const int pole = opcje_sesji().czytaj(opc::rap_wzde_laczenie_pow, id_usera(pk));
  rb_suma->setChecked(pole == 0);
  rb_rozlicz->setChecked(pole == 1);
}

Tdz_laczenie_dlg::~Tdz_laczenie_dlg() = default;

// Asked for anew on each call, so the window works on the project as it is at that moment. Without
// a provider the result is a default context.
kontekst Tdz_laczenie_dlg::projekt() const { return m_k.projekt ? m_k.projekt() : kontekst{}; }

// The marks in the parcel list are the single source of what is to be merged; this window keeps no
// selection of its own.
std::vector<int64_t> Tdz_laczenie_dlg::zaznaczone() const {
  return m_lista ? m_lista->zaznaczone(kit::ui::selection_order::display) : std::vector<int64_t>{};
}

void Tdz_laczenie_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Later show events, such as a return from the minimised state, must not prepare the merge and
  // raise its warnings a second time.
  if (m_pokazany) return;
  m_pokazany = true;
  grafika();
}

void Tdz_laczenie_dlg::grafika() {
  klepsydra kl;
  // Kept as a member because OK stores exactly this prepared merge.
  m_podglad = przygotuj_laczenie(projekt(), zaznaczone());
  // Drawn before the checks below, so the user sees the parcels even when a message says they
  // cannot be merged. The map gets a bare pointer to the outcome, which m_podglad goes on owning.
  pokaz_laczone(*gis1, m_podglad.dzialki, m_podglad.wynik.get());
  if (const auto w = m_podglad.ostrzezenie_kw(); !w.empty()) komunikat(q(w), true);
  lb_rozne->setText(q(m_podglad.ostrzezenie_roznic()));
  // The label takes up room only when the parcels differ in some member.
  lb_rozne->setVisible(!m_podglad.rozne.empty());
  // A KW warning leaves the merge possible, whereas an error text blocks OK.
  if (const auto b = m_podglad.blad(); !b.empty()) {
    BitBtn1->setEnabled(false);
    komunikat(q(b), true);
  }
}

// Replaces the shown text, marks the parcel of each line in the list and prepares the merge again
// from the marks. Lines that match no parcel in the project or on the list are gathered and
// reported in one message; the others are still marked.
void Tdz_laczenie_dlg::wklej(const QString& tekst) {
  cxm1->setPlainText(tekst);
  const kontekst pk = projekt();
  QStringList brak;
  // Opens a run of marking that po_zaznaczaniu() has to close, so the loop must not return early.
  if (m_lista) m_lista->przed_zaznaczaniem(false);
  for (const QString& linia : tekst.split('\n')) {
    // Trimming also removes the carriage return of Windows text: "A\r\n\r\nB" gives "A", an empty
    // line that is skipped, and "B".
    const QString idd = linia.trimmed();
    if (idd.isEmpty()) continue;
    const int id = dz_id_z_idd(pk, idd.toStdString());
    // An id below 1 counts as not found. The tests run left to right, so zaznacz_klucz() is called
    // only with a valid id and an existing list; without a list every non-empty line is reported.
    if (id < 1 || !m_lista || !m_lista->zaznacz_klucz(id)) brak << idd;
  }
  if (m_lista) m_lista->po_zaznaczaniu();
  if (!brak.isEmpty())
    komunikat(QString::fromUtf8("Brak niektórych identyfikatorów na liście działek: ") + brak.join(", "), true);
  // Has to follow the marking, since it reads the marks back from the list.
  grafika();
}

void Tdz_laczenie_dlg::BitBtn1Click() {
  if (ed_nr->text().isEmpty()) {
    komunikat(msg_numer_nowej_dzialki, false);
    return;
  }
  const kontekst pk = projekt();
  opcje_laczenia o;
  o.prefiks = lb_nr->text().toStdString();
  o.numer = ed_nr->text().toStdString();
  // The prefix and the typed number are checked joined: "P." and "7" are looked up as "P.7". This
  // comes before the merge, so a taken number leaves the project untouched and the window open for
  // another.
  if (idd_zajety(pk, o.prefiks + o.numer)) {
    komunikat(QString::fromUtf8("Działka %1 już istnieje w projekcie - wprowadź inny numer nowej działki.")
                  .arg(q(o.prefiks + o.numer)),
              true);
    return;
  }
  o.pole = rb_rozlicz->isChecked() ? pole_laczenia::rozlicz : pole_laczenia::suma;
  // One identifier per line becomes a single text, "A" and "B" giving "A;B".
  o.id_laczonych = cxm1->toPlainText().replace('\n', ';').toStdString();
  o.epsg = opcje_sesji().czytaj(opc::epsg);
  {
    klepsydra kl;
    wynik = polacz_dzialki(pk, m_podglad, o);
  }
  if (!wynik.zapisano) {
    komunikat(QString::fromUtf8("Nie udało się połączyć działek - projekt pozostał bez zmian."), true);
    return;
  }
  // The choice is remembered only after a stored merge and only when it differs from the stored
  // one. With neither button checked it is -1 and the stored value stays.
  const int wybor = rb_suma->isChecked() ? 0 : rb_rozlicz->isChecked() ? 1 : -1;
  if (wybor >= 0 && wybor != opcje_sesji().czytaj(opc::rap_wzde_laczenie_pow, id_usera(pk)))
    opcje_sesji().ustaw(opc::rap_wzde_laczenie_pow, wybor, id_usera(pk));
  po_laczeniu(m_k, wynik.warstwy, {wynik.nowa});
  accept();
}

// Returns the submenu shared by the merge commands, creating it on first use, so the order in
// which they are added does not matter. The object name is what later calls find it by and must
// stay the same. The result is nullptr when there is no tools menu.
QMenu* menu_podzialow(rejestr_ramek& ramki) {
  QMenu* narzedzia = ramki.menu("Narzędzia", "mnu_tools");
  if (!narzedzia) return nullptr;
  // Its caption holds a '/', so it is found by name rather than by the registry's path.
  if (auto* m = narzedzia->findChild<QMenu*>("mnu_tools_podzialy")) return m;
  auto* m = narzedzia->addMenu(QString::fromUtf8("Podziały/łączenie działek"));
  m->setObjectName("mnu_tools_podzialy");
  return m;
}

void dodaj_polecenie_laczenia(rejestr_ramek& ramki, const kontekst_analiz& k, const QString& podpis, const char* nazwa,
                              const QString& tytul,
                              std::function<void(const kontekst_analiz&, panel_rejestru*, QWidget*)> otworz) {
  QMenu* podzialy = menu_podzialow(ramki);
  if (!podzialy) return;
  QWidget* okno = ramki.pasek_menu() ? ramki.pasek_menu()->window() : nullptr;
  auto* a = podzialy->addAction(podpis);
  a->setObjectName(nazwa);
  // The submenu is the context object, so the connection ends with it. The context k is copied,
  // but the registry is held by reference and must outlive the menu.
  QObject::connect(a, &QAction::triggered, podzialy, [k, okno, &ramki, tytul, otworz = std::move(otworz)] {
    if (!k.projekt || !k.projekt().Database) return;
    // Looked up at each click rather than when the command is added, so the list may be created
    // later. Fewer than two marked parcels, or no list, gives a message instead of the window.
    auto* lista = ramki.znajdz<panel_rejestru>("fdzialki");
    if (!lista || lista->zaznaczone().size() < 2) {
      QMessageBox::information(okno, tytul, msg_zaznacz_2_dzialki);
      return;
    }
    otworz(k, lista, okno);
  });
}

void dodaj_laczenie_dzialek(rejestr_ramek& ramki, kontekst_analiz k) {
  dodaj_polecenie_laczenia(ramki, k, QString::fromUtf8("Połącz działki"), "mnu_tools_laczenie_dzialek",
                           QString::fromUtf8("Łączenie działek"),
                           [](const kontekst_analiz& kk, panel_rejestru* lista, QWidget* okno) {
                             Tdz_laczenie_dlg d(kk, lista, okno);
                             d.exec();
                           });
}

}  // namespace dira
