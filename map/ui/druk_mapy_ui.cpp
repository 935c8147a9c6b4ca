/*
 * Prints the map through report templates and serves the related toolbar commands: the template's
 * frame on the map and the grid of crosses. A print goes from the menu to drukuj_mape, which loads
 * the template and keeps it in stan(), and on to drukuj, which runs the description dialog,
 * prepares the document and opens the preview. The dialogs pass scale and extent to their callers
 * through the session's options: OK stores them, and the caller reads them back after exec(). The
 * kept template lets drukuj_ponownie print again without loading it anew.
 */
#include "map/ui/druk_mapy_ui.h"

#include "common/ui/zarzadzanie_szablonami.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "map/opcje_wpisy.h"
#include "map/siatka_krzyzy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/operat_linki.h"
#include "model/srv_rekordy.h"
#include "model/teryt.h"

namespace dira {

namespace gis = kit::gis;
namespace rpt = kit::report;

// Empty until other code assigns it; the preview tests it before the call and runs it just before
// the PDF is filed.
std::function<void(QWidget*, kit::db::store*)> uslugi_operatu_druku;

namespace {

constexpr int skale_wyboru[] = {100, 250, 500, 1000, 2000, 5000, 10000, 25000};
const char* const tytul = "DIRA.k5";

QString q(const std::string& s) { return QString::fromStdString(s); }

/// What the print of the frame remembers: the template last chosen and its name.
struct stan_druku {
  int64_t id_szablonu_druku = 0;
  QString nazwa_szablonu_druku;
  /// The template last loaded, printed again by "frx".
  std::optional<rpt::report_template> szablon;
};
// One instance for the whole process, made at first use, so several map frames share the last
// template and its name.
stan_druku& stan() {
  static stan_druku s;
  return s;
}

/// The template of an id: the program's file or the server's download; nothing after the
/// message has been shown.
std::optional<rpt::report_template> pobierz_szablon(int64_t id, QWidget* rodzic) {
  std::filesystem::path plik;
  // The sign of the id tells the source. For example, -5 is looked up among the program's map
  // templates, -201 and lower among its atlas templates, and 0 or more is fetched from the server
  // into the user's tmp folder.
  if (id < 0) {
    for (const auto& s : id <= -201 ? szablony_atlasu_wlasne(dir_dane) : szablony_wlasne(dir_dane))
      if (s.id == id) plik = s.plik;
  } else {
    plik = wzor_fr3_pobierz(session().db_srv, id, std::filesystem::path(dir_user) / "tmp");
  }
  // Reached with an empty path when no own template has the id or when the download gave no file.
  if (plik.empty()) {
    QMessageBox::warning(rodzic, tytul, QString::fromUtf8(msg_brak_dokumentu));
    return std::nullopt;
  }
  auto t = rpt::report_template::load(plik);
  if (!t) {
    QMessageBox::warning(rodzic, tytul, "Nie mogę odczytać szablonu wydruku " + q(plik.string()));
    return std::nullopt;
  }
  return std::move(*t);
}


// Connects just the rejection. Each dialog connects the acceptance to its own handler, which has
// to store the input before it calls accept().
QDialogButtonBox* przyciski(QDialog* d, bool pomoc) {
  auto* b = new QDialogButtonBox(d);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  if (pomoc) {
    auto* p = b->addButton("Pomoc", QDialogButtonBox::HelpRole);
    QObject::connect(p, &QPushButton::clicked, d, [] {
      QDesktopServices::openUrl(QUrl(q(strona_pomocy_druku) + "/opis-programu/zakladka-mapa-dane/drukowanie-mapy"));
    });
  }
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

/// The print preview of a prepared document, with "Zapisz do operatu".
void pokaz_podglad(std::shared_ptr<rpt::prepared_document> doc, kit::db::store* db, QWidget* rodzic,
                   bool ustawienia_pdf = false) {
  QDialog okno(rodzic);
  okno.setWindowTitle("Podgląd wydruku mapy - " + stan().nazwa_szablonu_druku);
  okno.resize(1100, 850);
  auto* l = new QVBoxLayout(&okno);
  l->setContentsMargins(0, 0, 0, 0);
  auto* p = new rpt::preview(&okno);
  p->setObjectName("podglad_druku");
  l->addWidget(p);
  // The template's name is also the proposed file name; "mapa" steps in when there is none.
  p->set_export_name(stan().nazwa_szablonu_druku.isEmpty() ? QStringLiteral("mapa") : stan().nazwa_szablonu_druku);
  p->set_export_dir(std::filesystem::path(dir_docs));
  p->set_pdf_settings(ustawienia_pdf);
  QObject::connect(p, &rpt::preview::export_failed, &okno, [&okno](const QString& plik) {
    QMessageBox::warning(&okno, tytul, "Nie mogę zapisać pliku " + plik);
  });
  auto* zapisz = p->add_toolbar_action("Zapisz do operatu");
  zapisz->setObjectName("mnu_do_operatu");
  QObject::connect(zapisz, &QAction::triggered, &okno, [&okno, doc, db] {
    // Without a project there is nothing to file the print in, so the action does nothing.
    if (!db) return;
    const auto plik = std::filesystem::path(dir_user) / "rap.pdf";
    // The file name is fixed, so each filed print replaces the last one's file. The error_code
    // form keeps a failed removal from throwing; the result of the export decides whether to go
    // on.
    std::error_code ec;
    std::filesystem::remove(plik, ec);
    if (!rpt::export_pdf(*doc, plik)) {
      QMessageBox::warning(&okno, tytul, q("Nie mogę zapisać pliku " + plik.string()));
      return;
    }
    if (uslugi_operatu_druku) uslugi_operatu_druku(&okno, db);
    // The name shown in the title is also the one the document is filed under. The toast appears
    // only for a positive result.
    if (plik_do_operatu(session(), plik.string(), stan().nazwa_szablonu_druku.toStdString()) > 0) toast("Wydruk zapisano w operacie.");
  });
  // The preview gets a bare pointer. The document stays alive because `doc` is held by this
  // function, which does not return before exec() ends.
  p->show_document(doc.get());
  // The whole page once the window has its size.
  QTimer::singleShot(0, p, &rpt::preview::fit_whole_page);
  okno.exec();
}

}  // namespace

// --- scale choice ---

wybor_skali::wybor_skali(QWidget* parent) : QWidget(parent) {
  auto* l = new QGridLayout(this);
  int i = 0;
  for (int s : skale_wyboru) {
    auto* r = new QRadioButton("1:" + QString::number(s), this);
    r->setObjectName("rb_" + QString::number(s));
    rb.emplace_back(s, r);
    // Fills the grid down columns of five: 100 to 2000 take column 0, while 5000, 10000 and 25000
    // (i = 5, 6, 7) take rows 0 to 2 of column 1. That leaves rows 3 and 4 of column 1 for "inna"
    // and its box, so a ninth scale in the list would land on top of "inna".
    l->addWidget(r, i % 5, i / 5);
    ++i;
  }
  rb_inna = new QRadioButton("inna:", this);
  rb_inna->setObjectName("rb_inna");
  cx_inna = new QSpinBox(this);
  cx_inna->setObjectName("cx_inna");
  cx_inna->setRange(0, 10'000'000);
  l->addWidget(rb_inna, 3, 1);
  l->addWidget(cx_inna, 4, 1);
}

// Picks the preset button when there is one and the free box otherwise: 1000 checks its own
// button, while 750 checks "inna" and puts 750 in the box. Zero or less also checks "inna" but
// leaves the box's number alone.
void wybor_skali::ustaw(int skala) {
  for (auto [s, r] : rb)
    if (s == skala) {
      r->setChecked(true);
      return;
    }
  rb_inna->setChecked(true);
  if (skala > 0) cx_inna->setValue(skala);
}

// The counterpart of ustaw(): the checked preset wins, and the box counts when no preset is
// checked. The box starts at 0, so the result can be 0.
int wybor_skali::skala() const {
  for (auto [s, r] : rb)
    if (r->isChecked()) return s;
  return cx_inna->value();
}

// --- Tskala_wydr_dlg ---

Tskala_wydr_dlg::Tskala_wydr_dlg(int64_t id, const rpt::report_template* szablon, gis::map* mapa,
                                 const zrodla_opisu& zrodla, QWidget* parent)
    : QDialog(parent), id_sz(id) {
  setWindowTitle("Skala wydruku mapy");
  setObjectName("Tskala_wydr_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gora = new QHBoxLayout;
  auto* gb1 = new QGroupBox("Skala", this);
  gb_1 = new wybor_skali(gb1);
  (new QVBoxLayout(gb1))->addWidget(gb_1);
  // Starts from the scale stored by the last OK.
  gb_1->ustaw(opcje_sesji().czytaj(opc::skala_wyr));
  auto* gb2 = new QGroupBox("Zakres", this);
  auto* l2 = new QVBoxLayout(gb2);
  rb_ramka = new QRadioButton("ramka szablonu", gb2);
  rb_ramka->setObjectName("rb_ramka");
  rb_centr = new QRadioButton("aktualny widok", gb2);
  rb_centr->setObjectName("rb_centr");
  l2->addWidget(rb_ramka);
  l2->addWidget(rb_centr);
  l2->addStretch();
  gora->addWidget(gb1);
  gora->addWidget(gb2);
  l->addLayout(gora);
  // The template's frame can be printed only when it lies on the map.
  rb_ramka->setEnabled(mapa && zasieg_ramki(*mapa, id_sz).has_value());
  (rb_ramka->isEnabled() && opcje_sesji().czytaj(opc::zakres_wyr) == 1 ? rb_ramka : rb_centr)->setChecked(true);
  // The starting state is set by hand, because the button was checked before the connection below
  // existed. The scale can be chosen only for the current view, not for the template's frame.
  gb1->setEnabled(!rb_ramka->isChecked());
  connect(rb_ramka, &QRadioButton::toggled, gb1, [gb1](bool on) { gb1->setEnabled(!on); });

  auto* gb3 = new QGroupBox("Opis", this);
  auto* l3 = new QVBoxLayout(gb3);
  tdruk_grid = new QTableWidget(gb3);
  tdruk_grid->setObjectName("tdruk");
  tdruk_grid->setColumnCount(2);
  tdruk_grid->setHorizontalHeaderLabels({"Nazwa", "Wartość"});
  tdruk_grid->horizontalHeader()->setStretchLastSection(true);
  tdruk_grid->verticalHeader()->setVisible(false);
  l3->addWidget(tdruk_grid);
  l->addWidget(gb3, 1);

  // Without a template the field list stays empty, and the dialog asks just for scale and extent.
  if (szablon) tdruk = pola_opisu(*szablon);
  // Without the project's TERYT code the precinct under the view's centre stands in for it.
  zrodla_opisu z = zrodla;
  if (z.teryt.empty() && mapa) {
    z.teryt = obreb_srodka_widoku(mapa->visible_extent(), mapa->cs());
    // Stored at once and not on OK, so the code found is kept even when the dialog is cancelled,
    // and the next opening need not look for it.
    if (!z.teryt.empty()) opcje_sesji().ustaw(opc::teryt, z.teryt);
  }
  // The last argument looks up the text stored under a field's key `ff`, the same key under which
  // BitBtn1Click saves it.
  wypelnij_pola(tdruk, z, [](std::string_view ff) { return opcje_sesji().czytaj(opc::fdruk, std::string(ff)); });
  tdruk_grid->setRowCount(static_cast<int>(tdruk.size()));
  const QColor tlo = palette().color(QPalette::Highlight).lighter(170);
  for (int i = 0; i < static_cast<int>(tdruk.size()); ++i) {
    auto* n = new QTableWidgetItem(q(tdruk[i].cc));
    // Enabled without the editable flag, so names cannot be changed; the value items keep Qt's
    // default flags and can be typed into. Row i belongs to tdruk[i], and BitBtn1Click relies on
    // that, so the table must not be sorted.
    n->setFlags(Qt::ItemIsEnabled);
    n->setBackground(tlo);
    n->setForeground(QColor(Qt::black));
    tdruk_grid->setItem(i, 0, n);
    tdruk_grid->setItem(i, 1, new QTableWidgetItem(q(tdruk[i].tt)));
  }
  tdruk_grid->resizeColumnToContents(0);
  if (!tdruk.empty()) tdruk_grid->setCurrentCell(0, 1);

  auto* b = przyciski(this, true);
  connect(b, &QDialogButtonBox::accepted, this, &Tskala_wydr_dlg::BitBtn1Click);
  l->addWidget(b);
  resize(560, 480);
}

void Tskala_wydr_dlg::BitBtn1Click() {
  // Copies the edited texts back into tdruk, which drukuj then takes straight from the dialog to
  // fill the template.
  for (int i = 0; i < static_cast<int>(tdruk.size()); ++i)
    if (auto* it = tdruk_grid->item(i, 1)) tdruk[i].tt = it->text().toStdString();
  // Has to come before accept(): once exec() returns, drukuj reads the scale and the extent from
  // these options, not from the widgets.
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    opcje_sesji().ustaw(opc::skala_wyr, gb_1->skala());
    opcje_sesji().ustaw(opc::zakres_wyr, rb_ramka->isChecked() ? 1 : 0);
    for (const auto& p : tdruk) opcje_sesji().ustaw(opc::fdruk, p.tt, p.ff);
  });
  ok = true;
  accept();
}

// --- Tdruk_ramka_dlg ---

std::vector<szablon_wlasny> szablony_druku(bool z_serwera) {
  // The program's own templates come first and the server's are appended after them; the menu
  // looks at the first id to tell whether there is an own one.
  auto r = szablony_wlasne(dir_dane);
  return z_serwera ? z_szablonami_serwera(std::move(r)) : r;
}

// Works on its own copy of the list and returns it extended. With no server it comes back
// unchanged, and after a failed query the user sees the error but still gets the templates passed
// in, so printing does not depend on the server.
std::vector<szablon_wlasny> z_szablonami_serwera(std::vector<szablon_wlasny> r) {
  if (!session().db_srv) return r;
  kit::mem::table t;
  if (auto w = dok_srv_lista(session().db_srv, t, "dodi", "2", "", "grupa,nazwa", "", "id#i,nazwa,grupa"); !w) {
    toast(komunikat(w.error()));
    return r;
  }
  for (bool jest = t.first(); jest; jest = t.next()) {
    const int64_t id = var_int(t.get("id"));
    // A template can be hidden by its own option, keyed by its id.
    if (!opcje_sesji().czytaj(opc::rap_vis, std::to_string(id))) continue;
    // The path stays empty, because the file is downloaded by id only when the template is used.
    r.push_back({id, q(t.as_text("nazwa")), {}});
  }
  return r;
}

Tdruk_ramka_dlg::Tdruk_ramka_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Skala wydruku mapy");
  setObjectName("Tdruk_ramka_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gb1 = new QGroupBox("Skala", this);
  skala = new wybor_skali(gb1);
  (new QVBoxLayout(gb1))->addWidget(skala);
  skala->ustaw(opcje_sesji().czytaj(opc::skala_ramka));
  auto* gb2 = new QGroupBox("Szablon", this);
  cx_sz = new QComboBox(gb2);
  cx_sz->setObjectName("cx_sz");
  (new QVBoxLayout(gb2))->addWidget(cx_sz);
  l->addWidget(gb1);
  l->addWidget(gb2);
  for (const auto& s : szablony_druku()) cx_sz->addItem(s.nazwa, QVariant::fromValue<qlonglong>(s.id));
  if (cx_sz->count() > 0) cx_sz->setCurrentIndex(0);
  // A remembered id of -1 counts as none. An id that is no longer in the list finds no row, and
  // the first entry stays chosen.
  if (const int ostatni = opcje_sesji().czytaj(opc::ramka_sz); ostatni != -1)
    if (const int i = cx_sz->findData(QVariant::fromValue<qlonglong>(ostatni)); i >= 0) cx_sz->setCurrentIndex(i);
  auto* b = przyciski(this, false);
  connect(b, &QDialogButtonBox::accepted, this, &Tdruk_ramka_dlg::BitBtn1Click);
  l->addWidget(b);
}

void Tdruk_ramka_dlg::BitBtn1Click() {
  // With an empty list there is no template to store, so OK does nothing and the dialog stays
  // open.
  if (cx_sz->currentIndex() < 0) return;
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    opcje_sesji().ustaw(opc::skala_ramka, skala->skala());
    opcje_sesji().ustaw(opc::ramka_sz, static_cast<int>(cx_sz->currentData().toLongLong()));
  });
  ok = true;
  accept();
}

// --- Tsiatka_dlg ---

Tsiatka_dlg::Tsiatka_dlg(Tgis_frame& f, QWidget* parent) : QDialog(parent), m_f(f) {
  setWindowTitle("Siatka kwadratów");
  setObjectName("Tsiatka_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gb1 = new QGroupBox("Obszar wstawiania krzyży", this);
  auto* l1 = new QVBoxLayout(gb1);
  rb_dodi = new QRadioButton("widoczny zakres mapy", gb1);
  rb_all = new QRadioButton("cała mapa", gb1);
  rb_dodi->setChecked(true);
  l1->addWidget(rb_dodi);
  l1->addWidget(rb_all);
  auto* gb2 = new QGroupBox("Skale", this);
  auto* l2 = new QHBoxLayout(gb2);
  cx_500 = new QCheckBox("1:500", gb2);
  cx_1000 = new QCheckBox("1:1000", gb2);
  cx_2000 = new QCheckBox("1:2000", gb2);
  cx_5000 = new QCheckBox("1:5000", gb2);
  for (auto* c : {cx_500, cx_1000, cx_2000, cx_5000}) {
    l2->addWidget(c);
    // The clicked signal comes from the user's action and not from setChecked(), so filling the
    // form does not start a count.
    connect(c, &QCheckBox::clicked, this, &Tsiatka_dlg::policz_ob);
  }
  connect(rb_dodi, &QRadioButton::clicked, this, &Tsiatka_dlg::policz_ob);
  connect(rb_all, &QRadioButton::clicked, this, &Tsiatka_dlg::policz_ob);
  auto* gb3 = new QGroupBox("Informacje", this);
  lb_1 = new QLabel(gb3);
  lb_1->setObjectName("lb_1");
  lb_1->setWordWrap(true);
  (new QVBoxLayout(gb3))->addWidget(lb_1);
  l->addWidget(gb1);
  l->addWidget(gb2);
  l->addWidget(gb3);
  auto* dol = new QHBoxLayout;
  pb = new QProgressBar(this);
  pb->setTextVisible(false);
  dol->addWidget(pb, 1);
  auto* b = przyciski(this, false);
  connect(b, &QDialogButtonBox::accepted, this, &Tsiatka_dlg::BitBtn1Click);
  dol->addWidget(b);
  l->addLayout(dol);
  resize(460, 300);
  // Gives the first count. It has to come last, since it reads the radio buttons and check boxes
  // and writes to lb_1, which must all exist by then.
  policz_ob();
}

// Worked out anew at each call, so the count and the insertion both use the map's extent at that
// moment.
gis::extent Tsiatka_dlg::obszar() const {
  auto& m = m_f.widgety().GIS->scene();
  return rb_dodi->isChecked() ? m.visible_extent() : m.full_extent();
}

// Collects the ticked scales in rising order: 1:500 and 1:2000 give {500, 2000}, and no tick gives
// an empty list.
std::vector<int> Tsiatka_dlg::skale() const {
  std::vector<int> s;
  for (auto [c, v] : {std::pair{cx_500, 500}, {cx_1000, 1000}, {cx_2000, 2000}, {cx_5000, 5000}})
    if (c->isChecked()) s.push_back(v);
  return s;
}

// Keeps the count in ile_ob, which also decides whether BitBtn1Click asks for confirmation and
// sets the length of its progress bar. It therefore has to run after each change of area or
// scales.
void Tsiatka_dlg::policz_ob() {
  ile_ob = ile_krzyzy(obszar(), skale());
  QString t = "Obiektów do wstawienia na mapę: " + QString::number(ile_ob);
  if (ile_ob > duzo_krzyzy)
    t += "\nUWAGA! Do wstawienia jest duża liczba krzyży. Operacja będzie czasochłonna i spowolni działanie mapy.";
  lb_1->setText(t);
}

void Tsiatka_dlg::BitBtn1Click() {
  ok = true;
  if (ile_ob > duzo_krzyzy &&
      QMessageBox::question(this, tytul, "Do wstawienia jest bardzo dużo obiektów. Na pewno chcesz kontynuować?",
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  auto* db = m_f.mapa().db_map;
  if (!db) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The wait cursor and the map lock are undone together after the layers are refreshed. An early
  // return added in between would leave the map locked and the cursor waiting.
  m_f.widgety().GIS->lock();
  const auto s = skale();
  // At least 1, because Qt takes a range of 0 to 0 as a busy indicator instead of an empty bar.
  pb->setRange(0, static_cast<int>(std::max<int64_t>(1, ile_ob)));
  pb->setValue(0);
  const auto w = wstaw_siatki(*db, obszar(), s, [this](int64_t n, int64_t) {
    pb->setValue(static_cast<int>(n));
    // Painted at once, since the insertion runs in the GUI thread and the event loop gets no turn
    // to repaint the bar.
    pb->repaint();
    return true;
  });
  // The first grid made is shown, the others are there to be switched on.
  bool pierwsza = true;
  // Goes through each scale a grid can have, not just the chosen ones, because the layers of the
  // others need refreshing as well.
  for (int sk : skale_siatki) {
    const QString n = q(warstwa_siatki(sk));
    if (std::find(s.begin(), s.end(), sk) == s.end()) {
      // A grid of a scale not chosen was deleted: its layer, when there is one, is emptied.
      if (m_f.widgety().GIS->scene().get(n)) m_f.refresh_layer(n.toStdString(), 0);
      continue;
    }
    m_f.refresh_layer(n.toStdString(), 0);
    if (auto* l = m_f.widgety().GIS->scene().get(n)) {
      l->active = pierwsza;
      auto& P = l->params().current();
      // The FIELD: texts bind a property to a column of the layer, so each label takes its size,
      // rotation, position and font colour from its own record. SIZE: and STOCK: texts set one
      // fixed value for the whole layer.
      P.line.width.set_text("SIZE:10 twips");
      P.labels.field = "etykieta";
      P.labels.visible = true;
      P.labels.font_size.set_text("FIELD:rozmiar:1 mm");
      P.labels.font_size.set_size_code(-1000000750);
      P.labels.width.set_text("SIZE:500000 twips");
      P.labels.height.set_text("SIZE:500000 twips");
      P.labels.rotate.set_text("FIELD:obrot:1 rad");
      P.labels.outline_style.set_text("STOCK:CLEAR");
      P.labels.outline_width.set_text("SIZE:20 twips");
      P.labels.position.set_text("FIELD:just");
      P.labels.color.set_text("ARGB:FFFFFFFF");
      P.labels.font_color.set_text("FIELD:kolor");
      P.labels.pattern.set_text("STOCK:TRANSPARENT");
      P.marker.style.set_text("STOCK:DIAGCROSS");
      P.marker.size.set_size_code(-1000000300);
      pierwsza = false;
    }
  }
  m_f.widgety().GIS->unlock();
  QApplication::restoreOverrideCursor();
  m_f.odswiez_legende();
  // Tested only after the map is unlocked and the cursor restored, so the message appears over a
  // working window. On failure the dialog stays open for another try.
  if (!w.ok) {
    QMessageBox::warning(this, tytul, "Nie udało się zapisać siatki krzyży w projekcie.");
    return;
  }
  accept();
}

// Gathers the values that the print's description fields can draw on. The two name lookups keep
// the `db` pointer, so the result must not be used after the store is closed.
zrodla_opisu zrodla_projektu(kit::db::store* db) {
  zrodla_opisu z;
  z.idd = opcje_sesji().czytaj(opc::last_idd_dz);
  // Pairs each text member with the option it is read from; a further text option needs just one
  // more pair here.
  for (auto [pole, wpis] : {std::pair{&z.teryt, &opc::teryt}, {&z.woj, &opc::wojewodztwo}, {&z.pow, &opc::powiat},
                            {&z.gmi, &opc::gmina}, {&z.obr, &opc::obreb}, {&z.wykonawca, &opc::wykonawca},
                            {&z.id_pracy, &opc::id_pracy}})
    *pole = opcje_sesji().czytaj(*wpis);
  z.skala = opcje_sesji().czytaj(opc::skala_wyr);
  // The units the project's data bring name them first, then the TERYT register.
  z.nazwa_jednostki = [db](std::string_view k, size_t n) { return nazwa_jednostki(k, n, db); };
  z.obr_nazwa = [db](std::string_view id) { return obr_nazwa(id, db); };
  return z;
}

// --- the frame's print commands ---

namespace {

/// The description dialog for template `id`, then the preview of the print.
bool drukuj(Tgis_frame& f, int64_t id, const rpt::report_template& t, bool ustawienia_pdf) {
  auto* db = f.mapa().db_map;
  auto& mapa = f.widgety().GIS->scene();
  zrodla_opisu z = zrodla_projektu(db);
  Tskala_wydr_dlg d(id, &t, &mapa, z, &f);
  if (d.exec() != QDialog::Accepted || !d.ok) return false;
  // OK may have changed the scale since z was filled, so it is read again; otherwise the print
  // would be prepared with the scale from before the dialog.
  z.skala = opcje_sesji().czytaj(opc::skala_wyr);
  zlecenie_druku zl;
  zl.mapa = &mapa;
  zl.widok = mapa.visible_extent();
  zl.skala = z.skala;
  // The option holds 1 for the template's frame and 0 for the current view, as Tskala_wydr_dlg
  // writes it.
  zl.ramka = opcje_sesji().czytaj(opc::zakres_wyr) == 1;
  zl.id_sz = id;
  zl.folder_uzytkownika = std::filesystem::path(dir_user);
  // Lets the preparation lock and unlock the map on the frame without knowing the viewer: true
  // locks, false unlocks.
  zl.blokada = [&f](bool b) { b ? f.widgety().GIS->lock() : f.widgety().GIS->unlock(); };
  // Shared, because the preview's save action holds the document as well.
  auto doc = std::make_shared<rpt::prepared_document>();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool gotowe = przygotuj_druk(t, *doc, zl, d.tdruk, z);
  QApplication::restoreOverrideCursor();
  // A document without pages counts as a failure too, as the preview would have nothing to show.
  if (!gotowe || doc->page_count() == 0) {
    QMessageBox::warning(&f, tytul, "Nie udało się przygotować wydruku mapy.");
    return false;
  }
  pokaz_podglad(doc, db, &f, ustawienia_pdf);
  return true;
}

}  // namespace

// Gives other files access to the loader in the unnamed namespace. The loader has already told the
// user about a failure, so the caller needs no message of its own.
std::optional<kit::report::report_template> szablon_druku(int64_t id, QWidget* rodzic) {
  return pobierz_szablon(id, rodzic);
}

bool drukuj_mape(Tgis_frame& f, int64_t id, const QString& nazwa) {
  auto t = pobierz_szablon(id, &f);
  // Leaves before stan() is touched, so after a failed load the previous template can still be
  // printed again. Once the load succeeds the new template is kept, even if the user then cancels
  // the description dialog.
  if (!t) return false;
  stan().id_szablonu_druku = id;
  // Has to precede the move on the next line, because an empty `nazwa` falls back to the name
  // inside the loaded template.
  stan().nazwa_szablonu_druku = nazwa.isEmpty() ? t->name : nazwa;
  stan().szablon = std::move(*t);
  return drukuj(f, id, *stan().szablon, false);
}

bool drukuj_ponownie(Tgis_frame& f) {
  // The menu entry is disabled in these cases too, but other callers get false instead of a print.
  if (!stan().szablon || !f.mapa().db_map) return false;
  // A copy: the dialogs below may open another print, which replaces the kept template.
  const rpt::report_template t = *stan().szablon;
  return drukuj(f, 0, t, true);
}

bool jest_szablon_druku() { return stan().szablon.has_value(); }

void wstaw_ramke_druk(Tgis_frame& f) {
  Tdruk_ramka_dlg d(&f);
  if (d.exec() != QDialog::Accepted || !d.ok) return;
  const int64_t id = d.cx_sz->currentData().toLongLong();
  const QString nazwa = d.cx_sz->currentText();
  // The template is loaded here just for the size of its map window, which sets the size of the
  // frame together with the scale.
  auto t = pobierz_szablon(id, &f);
  if (!t) return;
  const auto [w, h] = okno_mapy(*t);
  f.widgety().GIS->lock();
  // The scale comes from the option that the dialog's OK has just stored.
  wstaw_ramke(f.widgety().GIS->scene(), id, nazwa, w, h, opcje_sesji().czytaj(opc::skala_ramka));
  f.widgety().GIS->unlock();
  f.przerysuj();
}

void siatka_krzyzy(Tgis_frame& f) {
  if (!f.mapa().db_map) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return;
  }
  Tsiatka_dlg d(f, &f);
  d.exec();
}

void dodaj_druk_mapy(Tgis_frame& f) {
  auto* pop_druk = new QMenu(&f);
  pop_druk->setObjectName("pop_druk");
  // Built anew each time it opens: the server's list may have changed.
  QObject::connect(pop_druk, &QMenu::aboutToShow, &f, [&f, pop_druk] {
    // Clearing also deletes the actions the menu owns, and with them their connections, so
    // repeated openings do not pile up handlers.
    pop_druk->clear();
    const bool projekt = f.mapa().db_map != nullptr;
    const auto szablony = szablony_druku();
    for (const auto& s : szablony) {
      auto* a = pop_druk->addAction(s.nazwa);
      a->setEnabled(projekt);
      // `s` is captured by value, because the list is local to this handler and gone by the time
      // the entry is clicked.
      QObject::connect(a, &QAction::triggered, &f, [&f, s] { drukuj_mape(f, s.id, s.nazwa); });
    }
    if (szablony.empty()) pop_druk->addAction("(brak szablonów wydruku)")->setEnabled(false);
    pop_druk->addSeparator();
    // The program's own map sheet: the first of its templates.
    auto* dira_druk = pop_druk->addAction("Dira");
    dira_druk->setObjectName("mnu_druk_dodi");
    dira_druk->setEnabled(projekt && !szablony.empty() && szablony.front().id < 0);
    QObject::connect(dira_druk, &QAction::triggered, &f, [&f] {
      const auto w = szablony_wlasne(dir_dane);
      if (!w.empty()) drukuj_mape(f, w.back().id, w.back().nazwa);
    });
    // The template last printed, again: the description for no template's frame, then the
    // preview whose PDF export asks for its settings.
    auto* frx = pop_druk->addAction("frx");
    frx->setObjectName("mnu_frx");
    frx->setToolTip("Drukuj ponownie ostatni szablon: " + stan().nazwa_szablonu_druku);
    frx->setEnabled(projekt && stan().szablon.has_value());
    QObject::connect(frx, &QAction::triggered, &f, [&f] { drukuj_ponownie(f); });
    auto* man = pop_druk->addAction("Zarządzanie szablonami");
    man->setObjectName("mnu_druk_man");
    // Needs both the template manager's hook and a server. The handler below calls the hook
    // without testing it, so this condition is what keeps an empty one from being called.
    man->setEnabled(static_cast<bool>(zarzadzaj_szablonami) && session().db_srv);
    QObject::connect(man, &QAction::triggered, &f, [&f] { zarzadzaj_szablonami(&f, "dodi"); });
    auto* ramka = pop_druk->addAction("Wstaw ramkę szablonu na mapę");
    ramka->setEnabled(projekt);
    QObject::connect(ramka, &QAction::triggered, &f, [&f] { wstaw_ramke_druk(f); });
  });
  // An action with a menu: on a narrow bar it moves into the bar's extension as a sub-menu.
  // It stands before the object commands, in the first group after the view's: on the map panel
  // of a 1680-pixel window the bar's end goes into that extension.
  auto* bar = f.widgety().bar_dodi;
  // Finds the place by the visible caption "Edytuj obiekt". When a separator stands before it,
  // that separator becomes the anchor: [A, |, Edytuj obiekt] turns into [A, |, Wydruk mapy, |,
  // Edytuj obiekt]. If the caption is not found, `po` stays null and Qt appends both items at the
  // end of the bar.
  QAction* po = nullptr;
  const auto akcje = bar->actions();
  for (qsizetype i = 0; i < akcje.size(); ++i)
    if (akcje[i]->text() == QLatin1String("Edytuj obiekt")) po = i > 0 && akcje[i - 1]->isSeparator() ? akcje[i - 1] : akcje[i];
  auto* druk = new QAction("Wydruk mapy", bar);
  druk->setObjectName("btn_druk");
  druk->setToolTip("Wydruk mapy według szablonu");
  druk->setMenu(pop_druk);
  bar->insertSeparator(po);
  bar->insertAction(po, druk);
  // The action has no handler of its own, so a click on any part of the button has to open the
  // menu.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(druk))) b->setPopupMode(QToolButton::InstantPopup);
  bar->addSeparator();
  auto* siatka = bar->addAction("Siatka krzyży");
  siatka->setObjectName("btn_siatka");
  siatka->setToolTip("Siatka kwadratów: krzyże arkuszy map 1:500 - 1:5000");
  QObject::connect(siatka, &QAction::triggered, &f, [&f] { siatka_krzyzy(f); });
}

}  // namespace dira
