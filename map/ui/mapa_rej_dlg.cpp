/*
 * Colours the parcels of the map by register unit or by register group, one dialog serving both by
 * `rodzaj`. Shortly after it is first shown it works out each parcel's value, stores it in the
 * project, sets it on the layer and only then fills the table with colour rules. The rules come
 * from the layer's present style, or from the list kept in the session options when the style has
 * none. The buttons edit the table alone; "OK" reads it back and writes the style to the layer.
 * The layer is found by name each time and is changed under the map's lock.
 */
#include "map/ui/mapa_rej_dlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "map/grupy_rej.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/cofnij_wiersze.h"
#include "model/opcje.h"

namespace dira {

namespace {

constexpr int kol_pole = 0, kol_znak = 1, kol_wartosc = 2, kol_kolor_l = 3, kol_kolor_w = 4;
constexpr const char* parcel_layer = "EGB_DzialkaEwidencyjna";

// The colours are numbers with red in the lowest byte: 0x0080FF is red 255, green 128, blue 0.
// wkolor is the inverse, and bits above the third byte are ignored.
QColor qkolor(uint32_t c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }
uint32_t wkolor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
}

// With a one-pixel pen drawRect covers one pixel more than the given size, so 15 by 11 frames the
// whole 16 by 12 sample.
QIcon probka(uint32_t c) {
  QPixmap p(16, 12);
  p.fill(qkolor(c));
  QPainter g(&p);
  g.setPen(Qt::black);
  g.drawRect(0, 0, 15, 11);
  return QIcon(p);
}

/// A colour box over the named colours; "Inny kolor ..." opens the colour chooser for a colour
/// of the user's own.
QComboBox* kolor_box(uint32_t kolor, QWidget* rodzic) {
  auto* b = new QComboBox(rodzic);
  b->setObjectName("kolor");
  for (const auto& k : kolory_nazwane()) b->addItem(probka(k.kolor), QString::fromStdString(k.nazwa), k.kolor);
  // Selects a colour, first adding it when it is not listed. "Inny kolor ..." has to stay last:
  // with 10 named colours it is item 10, the new colour goes in at 10 and pushes it to 11, and
  // count() - 2 = 10 is the new one. This is why the chooser item is added before the first call.
  const auto wybierz = [b](uint32_t c) {
    int i = b->findData(c);
    if (i < 0) {
      b->insertItem(b->count() - 1, probka(c), QColor(qkolor(c)).name(), c);
      i = b->count() - 2;
    }
    b->setCurrentIndex(i);
  };
  b->addItem(QString::fromUtf8("Inny kolor ..."), QVariant());
  wybierz(kolor);
  // activated comes from the user's choice only, so the selections made by wybierz do not call
  // this again. The property "ostatni" remembers the last real colour; a cancelled chooser goes
  // back to it, so the box does not rest on "Inny kolor ...".
  QObject::connect(b, &QComboBox::activated, b, [b, wybierz](int i) {
    if (b->itemData(i).isValid()) {
      b->setProperty("ostatni", b->itemData(i));
      return;
    }
    const uint32_t byl = b->property("ostatni").isValid() ? b->property("ostatni").toUInt() : kolor_szary;
    const QColor c = QColorDialog::getColor(qkolor(byl), b, QString::fromUtf8("Kolor"));
    wybierz(c.isValid() ? wkolor(c) : byl);
    b->setProperty("ostatni", b->currentData());
  });
  b->setProperty("ostatni", b->currentData());
  return b;
}

// Grey stands in when the cell has no colour box or its current item carries no colour.
uint32_t kolor_z(const QTableWidget* t, int row, int col) {
  const auto* b = qobject_cast<const QComboBox*>(t->cellWidget(row, col));
  return b && b->currentData().isValid() ? b->currentData().toUInt() : kolor_szary;
}

QString tekst(const QTableWidget* t, int row, int col) {
  const auto* i = t->item(row, col);
  return i ? i->text() : QString();
}

}  // namespace

// Keeps the layer's name and not a pointer to it. The table stays empty and the progress bar
// visible until Timer1Timer has run.
Tmapa_rej_dlg::Tmapa_rej_dlg(Tgis_frame& f, QString warstwa, mapa_rej rodzaj_, QWidget* parent)
    : QDialog(parent), rodzaj(rodzaj_), m_f(f), m_warstwa(std::move(warstwa)) {
  const bool jedn = rodzaj == mapa_rej::jednostki;
  setObjectName(jedn ? "Tmapa_jedn_dlg" : "Tmapa_grup_dlg");
  setWindowTitle(QString::fromUtf8(jedn ? "Dira jednostek rejestrowych" : "Dira grup rejestrowych"));
  auto* l = new QVBoxLayout(this);
  cx_view = new QTableWidget(0, 5, this);
  cx_view->setObjectName("cx_view");
  cx_view->setHorizontalHeaderLabels({QString::fromUtf8(jedn ? "Jenostka rejestrowa" : "Grupa rejestrowa"), "Znak",
                                      QString::fromUtf8("Wartość"), QString(),
                                      QString::fromUtf8("Kolor wypełnienia")});
  cx_view->verticalHeader()->hide();
  cx_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  cx_view->setSelectionMode(QAbstractItemView::SingleSelection);
  cx_view->horizontalHeader()->setSectionResizeMode(kol_pole, QHeaderView::Stretch);
  cx_view->horizontalHeader()->setSectionResizeMode(kol_kolor_w, QHeaderView::Stretch);
  // The units' grid shows the unit and its fill only; the groups' also the sign, the value and
  // the outline colour, which do not enter the style.
  for (int c : {kol_znak, kol_wartosc, kol_kolor_l}) cx_view->setColumnHidden(c, jedn);
  l->addWidget(cx_view, 1);

  auto* przyciski = new QHBoxLayout;
  cxButton1 = new QPushButton(QString::fromUtf8("Wyczyść"), this);
  cxButton2 = new QPushButton(QString::fromUtf8("Dodaj"), this);
  cxButton3 = new QPushButton(QString::fromUtf8("Usuń"), this);
  cxButton4 = new QPushButton(QString::fromUtf8("Dodaj wszystkie"), this);
  for (auto* b : {cxButton1, cxButton2, cxButton3, cxButton4}) przyciski->addWidget(b);
  przyciski->addStretch(1);
  przyciski->addWidget(new QLabel(QString::fromUtf8("Wypełnienie:"), this));
  cb_wyp = new QComboBox(this);
  cb_wyp->setObjectName("cb_wyp");
  // The order is part of the contract: BitBtn1Click casts the index straight to `wypelnienie`.
  cb_wyp->addItems({QString::fromUtf8("pełne"), "kratka", QString::fromUtf8("kratka skośna"),
                    QString::fromUtf8("linie skośne")});
  cb_wyp->setCurrentIndex(0);
  przyciski->addWidget(cb_wyp);
  l->addLayout(przyciski);

  lb_1 = new QLabel(QString::fromUtf8("W polu \"Grupa rejestrowa\" należy wprowadzić numer podgrupy (np. 7.2) lub 7.* "
                                      "jeśli kolor ma dotyczyć całej grupy."),
                    this);
  lb_1->setWordWrap(true);
  lb_1->hide();
  l->addWidget(lb_1);
  pb1 = new QProgressBar(this);
  l->addWidget(pb1);

  auto* dol = new QHBoxLayout;
  dol->addStretch(1);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn2 = new QPushButton("Anuluj", this);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);

  connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
  connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
  connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
  connect(cxButton4, &QPushButton::clicked, this, [this] { cxButton4Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  resize(jedn ? 460 : 620, 460);
}

// The flag lets the preparation be scheduled once, however often the dialog is hidden and shown
// again.
void Tmapa_rej_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (std::exchange(m_przygotowany, true)) return;
  // The dialog shows first; the parcels are worked out after.
  QTimer::singleShot(200, this, [this] { Timer1Timer(); });
}

// Null when the layer is gone from the scene or is not a vector one; the callers then skip the
// layer's part of their work. The kind is tested before the cast.
kit::gis::vector_layer* Tmapa_rej_dlg::warstwa() const {
  auto* l = m_f.widgety().GIS->scene().get(m_warstwa);
  return l && l->is_vector() ? static_cast<kit::gis::vector_layer*>(l) : nullptr;
}

// `pytanie`, when set, answers in place of the question box.
bool Tmapa_rej_dlg::zapytaj(const QString& t) {
  if (pytanie) return pytanie(t);
  return QMessageBox::question(this, windowTitle(), t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The order matters: wstaw_gr_rej refreshes the stored list that zaladuj_dane may fall back on.
// Setting the flag here keeps a direct call made before the dialog is shown from being repeated by
// showEvent, and emptying the table first prevents doubled rows.
void Tmapa_rej_dlg::Timer1Timer() {
  m_przygotowany = true;
  cx_view->setRowCount(0);
  wstaw_gr_rej();
  zaladuj_dane();
  pb1->hide();
  if (rodzaj == mapa_rej::grupy) lb_1->show();
}

// Runs in three steps: compute and store the values in one row operation, then the session list,
// then the layer. The last two happen only when the operation ended well, so the map does not show
// values the project lacks. Without an open project nothing is done.
void Tmapa_rej_dlg::wstaw_gr_rej() {
  auto* db = m_f.mapa().db_map;
  if (!db) return;
  klepsydra k;
  const bool jedn = rodzaj == mapa_rej::jednostki;
  const auto& opcja = jedn ? opc::jedn_rej : opc::grupy_rej;
  const auto& km = m_f.mapa().kontekst_mapy();
  // The work runs on this thread without returning to the event loop, so the bar is repainted
  // directly. With `wsad` set no progress is shown.
  const auto postep = [this](int64_t n, int64_t ile) {
    if (wsad) return;
    pb1->setMaximum(static_cast<int>(ile));
    pb1->setValue(static_cast<int>(n));
    pb1->repaint();
  };
  // The shapes get their values while no render reads the layer.
  m_f.widgety().GIS->lock();
  bool ok_zapisu = false;
  std::string lista;
  std::vector<std::pair<int64_t, std::string>> wartosci;
  {
    operacja_wierszy op(*db, jedn ? "Mapa jednostek rejestrowych" : "Mapa grup rejestrowych", km.lokalnie);
    // Passed to both calculations so that they can hand the id of an "Obj" row to the operation's
    // group, which has to happen before that row is changed.
    const auto przed = [&op](int64_t id) { return op.grupa().przed("Obj", id); };
    if (op.ok()) {
      if (jedn) {
        auto w = wstaw_jedn_rej(*db, opcje_sesji().czytaj(opcja), przed, postep);
        // A failed calculation marks the operation as failed instead of leaving the function, so
        // zakoncz and the unlock below are still reached.
        if (!w.ok) op.blad();
        lista = std::move(w.jednostki);
        wartosci = std::move(w.wartosci);
      } else {
        auto w = wstaw_grupy_rej(*db, kodek(km), opcje_sesji().czytaj(opcja), nullptr, przed, postep);
        if (!w.ok) op.blad();
        lista = std::move(w.grupy);
        wartosci = std::move(w.wartosci);
      }
    }
    ok_zapisu = op.zakoncz();
  }
  if (ok_zapisu) {
    opcje_sesji().ustaw(opcja, lista);
    if (auto* l = warstwa()) ustaw_grupa_rej(*l, wartosci);
  }
  // Reached on success and failure alike; a return added between lock and unlock would leave the
  // map locked. The message comes after it, so it is not shown while the lock is held.
  m_f.widgety().GIS->unlock();
  if (!ok_zapisu) toast("Nie udało się zapisać danych działek w projekcie. Projekt pozostał bez zmian.");
}

// Both colour boxes are made even where the outline column is hidden, so reguly reads a rule the
// same way for units and groups.
void Tmapa_rej_dlg::dodaj_wiersz(const regula_koloru& r) {
  const int row = cx_view->rowCount();
  cx_view->insertRow(row);
  auto* pole = new QTableWidgetItem(QString::fromStdString(r.pole));
  // The rule's id and legend have no column. They travel in the first cell's user data, so a rule
  // edited in the table keeps them.
  pole->setData(Qt::UserRole, r.id);
  pole->setData(Qt::UserRole + 1, QString::fromStdString(r.legenda));
  cx_view->setItem(row, kol_pole, pole);
  cx_view->setItem(row, kol_znak, new QTableWidgetItem(QString::fromStdString(r.znak)));
  cx_view->setItem(row, kol_wartosc, new QTableWidgetItem(QString::fromStdString(r.wartosc)));
  cx_view->setCellWidget(row, kol_kolor_l, kolor_box(r.kolor_l, cx_view));
  cx_view->setCellWidget(row, kol_kolor_w, kolor_box(r.kolor_w, cx_view));
}

// The inverse of dodaj_wiersz, row by row in table order. The unit or group loses surrounding
// spaces, while the sign and the value are taken as typed. A missing cell reads as empty text.
std::vector<regula_koloru> Tmapa_rej_dlg::reguly() const {
  std::vector<regula_koloru> out;
  for (int row = 0; row < cx_view->rowCount(); ++row) {
    regula_koloru r;
    if (const auto* i = cx_view->item(row, kol_pole)) {
      r.id = i->data(Qt::UserRole).toInt();
      r.legenda = i->data(Qt::UserRole + 1).toString().toStdString();
    }
    r.pole = tekst(cx_view, row, kol_pole).trimmed().toStdString();
    r.znak = tekst(cx_view, row, kol_znak).toStdString();
    r.wartosc = tekst(cx_view, row, kol_wartosc).toStdString();
    r.kolor_l = kolor_z(cx_view, row, kol_kolor_l);
    r.kolor_w = kolor_z(cx_view, row, kol_kolor_w);
    out.push_back(std::move(r));
  }
  return out;
}

// The style already on the layer wins, so reopening the dialog shows the colouring in use. The
// stored list is read only when that style gives no rule or the layer is missing.
void Tmapa_rej_dlg::zaladuj_dane() {
  if (auto* l = warstwa())
    for (const auto& r : reguly_z_warstwy(l->params(), rodzaj)) dodaj_wiersz(r);
  if (cx_view->rowCount() == 0) zaladuj_z_ini();
}

// Appends to the table and does not clear it: cxButton4Click relies on this when the units'
// existing rows are kept.
void Tmapa_rej_dlg::zaladuj_z_ini() {
  const auto& opcja = rodzaj == mapa_rej::jednostki ? opc::jedn_rej : opc::grupy_rej;
  for (const auto& r : reguly_z_listy(opcje_sesji().czytaj(opcja))) dodaj_wiersz(r);
  if (cx_view->rowCount() > 0) cx_view->setCurrentCell(0, kol_pole);
}

void Tmapa_rej_dlg::cxButton1Click() {
  if (cx_view->rowCount() > 0 && zapytaj(QString::fromUtf8("Na pewno usunąć wszytkie wpisy?"))) cx_view->setRowCount(0);
}

// The new rule starts with a grey fill and is made current, ready for typing.
void Tmapa_rej_dlg::cxButton2Click() {
  dodaj_wiersz({.kolor_w = kolor_szary});
  cx_view->setCurrentCell(cx_view->rowCount() - 1, kol_pole);
}

void Tmapa_rej_dlg::cxButton3Click() {
  if (cx_view->rowCount() == 0) return;
  // With no current row Qt gives -1, which is taken as the first row.
  const int row = std::max(0, cx_view->currentRow());
  const QString co = tekst(cx_view, row, kol_pole) + tekst(cx_view, row, kol_znak) + tekst(cx_view, row, kol_wartosc);
  const char* czego = rodzaj == mapa_rej::jednostki ? "jednostki" : "grupy";
  // Giving both texts to one arg() call replaces them in a single pass, so a "%1" typed into a
  // cell is not taken for a placeholder.
  if (zapytaj(QString::fromUtf8("Na pewno usunąć kolorowanie %1 \"%2\"?").arg(czego, co))) cx_view->removeRow(row);
}

// Generates from the list that wstaw_gr_rej stored when the dialog was prepared; the parcels are
// not worked out again. An empty table is filled without a question.
void Tmapa_rej_dlg::cxButton4Click() {
  const bool jedn = rodzaj == mapa_rej::jednostki;
  if (cx_view->rowCount() > 0) {
    const bool tak = zapytaj(QString::fromUtf8(jedn ? "Na pewno usunąć wszystkie istniejące jednostki i wygenerować nowe "
                                                      "kolorowanie?"
                                                    : "Na pewno usunąć wszystkie istniejące grupy i wygenerować nowe "
                                                      "kolorowanie?"));
    if (tak) cx_view->setRowCount(0);
    // The groups' "No" keeps the table; the units' appends the known units below it.
    else if (!jedn) return;
  }
  zaladuj_z_ini();
}

// `ok` is set and the dialog closes even when the layer is no longer there; then no style is
// written. Rendering is stopped and the map locked before the style changes, and the redraw is
// asked for only after the unlock.
void Tmapa_rej_dlg::BitBtn1Click() {
  ok = true;
  if (auto* l = warstwa()) {
    m_f.widgety().GIS->stop_render();
    m_f.widgety().GIS->lock();
    zapisz_kolorowanie(*l, reguly(), static_cast<wypelnienie>(std::max(0, cb_wyp->currentIndex())), rodzaj);
    // The colouring is the user's style of the layer, kept with the project.
    m_f.mapa().styl_wybrany(l->name);
    m_f.widgety().GIS->unlock();
    m_f.przerysuj();
  }
  accept();
}

// Needs an open project and the parcel layer as a vector layer; otherwise it returns false without
// a message. True means that the dialog was shown, whether it ended with "OK" or "Anuluj".
bool otworz_mape_rejestrowa(Tgis_frame* mapa, mapa_rej rodzaj, QWidget* rodzic) {
  if (!mapa || !mapa->mapa().db_map) return false;
  auto* l = mapa->widgety().GIS->scene().get(QString::fromUtf8(parcel_layer));
  if (!l || !l->is_vector()) return false;
  if (rodzaj == mapa_rej::jednostki) {
    Tmapa_jedn_dlg d(*mapa, l->name, rodzic);
    d.exec();
  } else {
    Tmapa_grup_dlg d(*mapa, l->name, rodzic);
    d.exec();
  }
  return true;
}

// The map is asked for at each click and not when the menu is built, so the items work on the
// frame current at that moment. A null frame makes the click do nothing. `rodzic` is kept as a
// plain pointer, so it has to live as long as the menu items can be used.
void dodaj_mapy_rejestrowe(QMenu* narzedzia, QWidget* rodzic, std::function<Tgis_frame*()> mapa) {
  narzedzia->addAction(QString::fromUtf8("Utwórz mapę grup rejestrowych"), narzedzia, [mapa, rodzic] {
               otworz_mape_rejestrowa(mapa(), mapa_rej::grupy, rodzic);
             })
      ->setObjectName("mnu_dodi_grup_rej");
  narzedzia->addAction(QString::fromUtf8("Utwórz mapę jednostek rejestrowych"), narzedzia, [mapa, rodzic] {
               otworz_mape_rejestrowa(mapa(), mapa_rej::jednostki, rodzic);
             })
      ->setObjectName("mnu_dodi_jedn_rej");
}

}  // namespace dira
