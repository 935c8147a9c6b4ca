/*
 * Lets the user choose which parcel data to write, for which parcels and in what form, then makes
 * a label layer in the project or a text file. The constructor builds the controls and ends with
 * czytaj_opcje, which fills them from the session's options; a run then reads the controls through
 * opcje(), not the store. make_osoby serves both outputs: it picks the parcels, builds the
 * descriptions under the viewer's lock and only then branches. BitBtn1Click stores the options and
 * closes only after it succeeds. Both menu items reach the dialog through mnu_layer_osobyClick,
 * sharing the precinct source in obreby_listy.
 */
#include "map/ui/wlasciciele_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/pasek_postepu.h"
#include "kit/gis/map.h"
#include "kit/gis/shape.h"
#include "kit/gis/ui/viewer.h"
#include "kit/utf8.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/ui/warstwy_panel.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

const QString tytul = QString::fromUtf8("Dodawanie właścicieli/władających na mapę");
constexpr const char* warstwa_dzialek = "EGB_DzialkaEwidencyjna";

/// The precinct source of the main window's parcel list, lent once the window has built its menu.
std::function<kit::mem::table*()>& obreby_listy() {
  // Starts as an empty std::function, so a caller must test it before calling it.
  // dodaj_warstwe_osob_menu assigns it through the returned reference.
  static std::function<kit::mem::table*()> f;
  return f;
}

std::string u8(const QString& s) { return s.toStdString(); }
// The length goes along because a string_view need not end in a zero byte; the pointer alone could
// be read past its end.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Ties a check box to its stored option. The pointer to member lets the table exist without a
// dialog; it is applied as this->*o.pole.
struct opcja_pola {
  QCheckBox* Texp_wlasc_dxf_dlg::*pole;
  const wpis_opcji<bool>* wpis;
};
// czytaj_opcje and zapisz_opcje both walk this table, so a box listed here is loaded and saved
// without further code. The constructor and opcje() name the boxes on their own and must be
// extended separately.
constexpr opcja_pola opcje_pol[] = {
    {&Texp_wlasc_dxf_dlg::cx_adr, &opc::oso_dodi_adr},   {&Texp_wlasc_dxf_dlg::cx_adr2, &opc::oso_dodi_adr2},
    {&Texp_wlasc_dxf_dlg::cx_imie_pod, &opc::oso_dodi_imie_pod},
    {&Texp_wlasc_dxf_dlg::cx_jr, &opc::oso_dodi_jr},     {&Texp_wlasc_dxf_dlg::cx_kw, &opc::oso_dodi_kw},
    {&Texp_wlasc_dxf_dlg::cx_sluz, &opc::oso_dodi_sluz}, {&Texp_wlasc_dxf_dlg::cx_rwd, &opc::oso_dodi_rwd},
    {&Texp_wlasc_dxf_dlg::cx_nr, &opc::oso_dodi_nr},     {&Texp_wlasc_dxf_dlg::cx_pow, &opc::oso_dodi_pow},
    {&Texp_wlasc_dxf_dlg::cx_wl, &opc::oso_dodi_wl},     {&Texp_wlasc_dxf_dlg::cx_wd, &opc::oso_dodi_wd},
    {&Texp_wlasc_dxf_dlg::cx_dz, &opc::oso_dodi_dz},
};

// One insertable field: the action's object name, its caption, and the bracketed token put
// literally into the template. The tokens reach the description builder inside the szablon text,
// so changing one here also affects templates users have already saved.
struct pole_menu {
  const char* nazwa;
  const char* tekst;
  const char* pole;
};
constexpr pole_menu pola_menu[] = {
    {"mnu_8", "numer działki", "[numer dz.]"},
    {"mnu_1", "właściciele (jeden pod drugim)", "[właściciele]"},
    {"mnu_9", "właściciele bez udziałów (jeden pod drugim)", "[właściciele bez udziałów]"},
    {"mnu_2", "właściciele (po przecinku)", "[właściciele po przecinku]"},
    {"mnu_3", "władający (jeden pod drugim)", "[władający]"},
    {"mnu_10", "władający bez udziałów (jeden pod drugim)", "[władający bez udziałów]"},
    {"mnu_4", "władający (po przecinku)", "[władający po przecinku]"},
    {"mnu_5", "numer KW", "[numer KW]"},
    {"mnu_6", "numer jednostki rejestrowej", "[numer JR]"},
    {"mnu_7", "numer jednostki rejestrowej (bez terytu)", "[numer JR bez terytu]"},
    {"mnu_11", "powierzchnia ewidencyjna", "[pow. ew.]"},
    {"mnu_12", "powierzchnia matematyczna zredukowana", "[pow. mat. zred.]"},
    {"dxBarButton1", "służebność (z pobranych danych z EKW)", "[służebność]"},
};

// Gives nullptr both for a missing layer and for one that is not a vector layer; the is_vector
// test is what makes the static_cast valid.
gis::vector_layer* warstwa_wektorowa(gis::map& m, const QString& nazwa) {
  auto* l = m.get(nazwa);
  return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
}

/// The layer of that name on the map, the case of its letters aside.
gis::layer* warstwa_o_nazwie(gis::map& m, const std::string& nazwa) {
  // The first match in layer order wins. Callers then go on with the layer's own spelling of the
  // name, not with the typed one.
  for (auto* l : m.layers())
    if (kit::same_name(u8(l->name), nazwa)) return l;
  return nullptr;
}

}  // namespace

Texp_wlasc_dxf_dlg::Texp_wlasc_dxf_dlg(Tgis_frame& f, kit::mem::table* obreby, QWidget* parent)
    : QDialog(parent), m_f(f) {
  setObjectName("Texp_wlasc_dxf_dlg");
  setWindowTitle(tytul);
  auto* kol = new QVBoxLayout(this);

  auto* dane = new QGroupBox(QString::fromUtf8("Dane:"), this);
  auto* gd = new QGridLayout(dane);
  // Takes the member pointer by reference, so one call both creates the box and fills the field.
  // The fields have no initial value in the header, so a box left out here would leave a wild
  // pointer for the option table to follow.
  const auto pole = [&](QCheckBox*& cx, const char* tekst, int r, int c) {
    cx = new QCheckBox(QString::fromUtf8(tekst), dane);
    gd->addWidget(cx, r, c);
  };
  pole(cx_nr, "numer działki", 0, 0);
  pole(cx_pow, "pow. ewidencyjna", 1, 0);
  pole(cx_jr, "numer jednostki rejestrowej", 2, 0);
  pole(cx_kw, "numer KW", 3, 0);
  pole(cx_sluz, "służebność (z pobranych EKW)", 4, 0);
  pole(cx_wl, "właściciele", 0, 1);
  pole(cx_wd, "władający", 1, 1);
  pole(cx_dz, "dzierżawcy", 2, 1);
  pole(cx_rwd, "forma własności/władania", 3, 1);
  pole(cx_imie_pod, "imię pod nazwiskiem", 4, 1);
  pole(cx_adr, "adresy (obok nazwy/nazwiska)", 5, 0);
  pole(cx_adr2, "adresy (pod nazwą/nazwiskiem)", 5, 1);
  // The two address places exclude each other.
  connect(cx_adr, &QCheckBox::toggled, this, [this](bool on) {
    if (on) cx_adr2->setChecked(false);
  });
  // Unchecking the other box fires its toggled signal with false, which both handlers ignore, so
  // the two do not call each other in a loop. Both boxes may be off at once.
  connect(cx_adr2, &QCheckBox::toggled, this, [this](bool on) {
    if (on) cx_adr->setChecked(false);
  });
  kol->addWidget(dane);

  auto* wyg = new QGroupBox(QString::fromUtf8("Etykiety:"), this);
  auto* gw = new QGridLayout(wyg);
  gw->addWidget(new QLabel(QString::fromUtf8("Kolor:"), wyg), 0, 0);
  cx_kolor = new QPushButton(wyg);
  cx_kolor->setObjectName("cx_kolor");
  connect(cx_kolor, &QPushButton::clicked, this, [this] {
    // kolor holds the Windows byte order with red lowest, so 255 is pure red, while Qt keeps red
    // in the high byte. It is converted on the way into the dialog and back on the way out.
    const QColor c = QColorDialog::getColor(QColor::fromRgb(gis::color_from_bgr(kolor)), this);
    // A cancelled colour dialog returns an invalid colour, and the old one stays.
    if (!c.isValid()) return;
    kolor = gis::color_to_bgr(c.rgb());
    pokaz_kolor();
  });
  gw->addWidget(cx_kolor, 0, 1);
  gw->addWidget(new QLabel(QString::fromUtf8("Wysokość [mm]:"), wyg), 0, 2);
  cx_size = new QComboBox(wyg);
  // Being editable, the box can hold any text, not just the listed heights; the text is turned
  // into a number by rozmiar_tekstu when it is used.
  cx_size->setEditable(true);
  cx_size->addItems({"1.5", "1.8", "2.5", "3.5", "5.0", "7.0", "10.0", "15.0", "20.0"});
  gw->addWidget(cx_size, 0, 3);
  rb_fo1 = new QRadioButton(QString::fromUtf8("etykiety standardowe (do eksportu do DXF)"), wyg);
  rb_fo2 = new QRadioButton(QString::fromUtf8("etykiety dynamiczne (do podglądu) - rozmiar etykiety [px]:"), wyg);
  cx_f_roz = new QSpinBox(wyg);
  // The spin box clamps what it is given: a stored size of 2 shows as 4, and 4 is what
  // zapisz_opcje would write back.
  cx_f_roz->setRange(4, 100);
  gw->addWidget(rb_fo1, 1, 0, 1, 4);
  gw->addWidget(rb_fo2, 2, 0, 1, 3);
  gw->addWidget(cx_f_roz, 2, 3);
  auto* g_fo = new QButtonGroup(this);
  g_fo->addButton(rb_fo1);
  g_fo->addButton(rb_fo2);
  gw->addWidget(new QLabel(QString::fromUtf8("Nazwa warstwy:"), wyg), 3, 0);
  ed_w = new QLineEdit(QStringLiteral("Etykieta_osoby"), wyg);
  gw->addWidget(ed_w, 3, 1, 1, 3);
  kol->addWidget(wyg);

  auto* zakres = new QGroupBox(QString::fromUtf8("Zakres:"), this);
  auto* gz = new QGridLayout(zakres);
  rb_1 = new QRadioButton(QString::fromUtf8("wszystkie działki"), zakres);
  rb_2 = new QRadioButton(QString::fromUtf8("obręb:"), zakres);
  cx_obr1 = new QComboBox(zakres);
  rb_3 = new QRadioButton(QString::fromUtf8("zaznaczone"), zakres);
  rb_4 = new QRadioButton(QString::fromUtf8("działki z listy adresowej (zakładka \"Poczta\")"), zakres);
  gz->addWidget(rb_1, 0, 0, 1, 2);
  gz->addWidget(rb_2, 1, 0);
  gz->addWidget(cx_obr1, 1, 1);
  gz->addWidget(rb_3, 2, 0, 1, 2);
  gz->addWidget(rb_4, 3, 0, 1, 2);
  rb_1->setChecked(true);
  // Each entry shows the name with the identifier in brackets and carries the identifier alone as
  // item data, which make_osoby passes on. The walk moves the table's own cursor to its end.
  // Without a table the box stays empty.
  if (obreby) {
    for (obreby->first(); !obreby->eof(); obreby->next())
      cx_obr1->addItem(q(obreby->as_text("nazwa") + " (" + obreby->as_text("idobr") + ")"),
                       q(obreby->as_text("idobr")));
  }
  rb_2->setEnabled(cx_obr1->count() > 0);
  // activated comes only from the user's choice, so filling the box does not switch the range away
  // from all parcels.
  connect(cx_obr1, &QComboBox::activated, this, [this] { rb_2->setChecked(true); });
  kol->addWidget(zakres);

  auto* form = new QGroupBox(QString::fromUtf8("Formatowanie:"), this);
  auto* gf = new QVBoxLayout(form);
  rb_f1 = new QRadioButton(QString::fromUtf8("standardowe"), form);
  rb_f2 = new QRadioButton(
      QString::fromUtf8("własne (pod prawym przyciskiem myszki wyświetla się dostępna lista pól):"), form);
  rb_f1->setChecked(true);
  gf->addWidget(rb_f1);
  gf->addWidget(rb_f2);
  auto* wiersz = new QHBoxLayout;
  cxm1 = new QPlainTextEdit(form);
  cxm1->setObjectName("cxm1");
  cxm1->setMaximumHeight(90);
  wiersz->addWidget(cxm1, 1);
  auto* przyciski_sz = new QVBoxLayout;
  auto* btn_1 = new QPushButton(QString::fromUtf8("Wczytaj"), form);
  btn_1->setToolTip(QString::fromUtf8("Wczytaj szablon"));
  auto* btn_2 = new QPushButton(QString::fromUtf8("Zapisz"), form);
  btn_2->setToolTip(QString::fromUtf8("Zapisz szablon"));
  connect(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
  connect(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
  przyciski_sz->addWidget(btn_1);
  przyciski_sz->addWidget(btn_2);
  przyciski_sz->addStretch();
  wiersz->addLayout(przyciski_sz);
  gf->addLayout(wiersz);
  kol->addWidget(form);
  // Typing a template chooses the own arrangement.
  connect(cxm1, &QPlainTextEdit::textChanged, this, [this] {
    if (cxm1->hasFocus()) rb_f2->setChecked(true);
  });

  pop_pola = new QMenu(this);
  for (const auto& p : pola_menu) {
    auto* a = pop_pola->addAction(QString::fromUtf8(p.tekst));
    a->setObjectName(p.nazwa);
    // The field goes in at the text cursor and replaces a selection, if there is one.
    connect(a, &QAction::triggered, this, [this, pole = QString::fromUtf8(p.pole)] {
      cxm1->insertPlainText(pole);
      rb_f2->setChecked(true);
    });
  }
  pop_pola->addSeparator();
  // A switch kept in the field menu rather than on the form: nothing is inserted, and opcje()
  // reads its state as rwd_przy_osobach.
  mnu_rwd = pop_pola->addAction(QString::fromUtf8("wstawiaj formę własności/władania przy osobach"));
  mnu_rwd->setObjectName("mnu_rwd");
  mnu_rwd->setCheckable(true);
  cxm1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cxm1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pop_pola->exec(cxm1->mapToGlobal(p)); });

  auto* dol = new QHBoxLayout;
  auto* btn_txt = new QPushButton(QString::fromUtf8("Zapisz do TXT"), this);
  btn_txt->setToolTip(QString::fromUtf8("Zapisz wygenerowane opisy do pliku tekstowego"));
  connect(btn_txt, &QPushButton::clicked, this, [this] { btn_txtClick(); });
  dol->addWidget(btn_txt);
  dol->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* anuluj = new QPushButton(QStringLiteral("Anuluj"), this);
  connect(ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(ok);
  dol->addWidget(anuluj);
  kol->addLayout(dol);

  // These three defaults show real dialogs. They are plain members, so a caller can replace them
  // after construction; the code tests them before use, and an empty pytanie counts as a refusal.
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, tytul, t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // An empty path stands for a cancelled dialog, and make_osoby then stops before reading any
  // parcel.
  plik_txt = [this] {
    QFileDialog d(this, tytul, {}, QString::fromUtf8("Pliki tekstowe (*.txt)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix("txt");
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  komunikat = [this](const QString& t) { QMessageBox::warning(this, tytul, t); };
  // Has to come last: it writes to controls of every group and to mnu_rwd, which exist only by
  // now.
  czytaj_opcje();
}

void Texp_wlasc_dxf_dlg::pokaz_kolor() {
  QPixmap p(32, 14);
  p.fill(QColor::fromRgb(gis::color_from_bgr(kolor)));
  cx_kolor->setIcon(QIcon(p));
}

void Texp_wlasc_dxf_dlg::czytaj_opcje() {
  // The toggled handlers already run in this loop. If both address options are stored as true,
  // cx_adr is checked first and cx_adr2, set after it, unchecks it again.
  for (const auto& o : opcje_pol) (this->*o.pole)->setChecked(opcje_sesji().czytaj(*o.wpis));
  if (cx_adr->isChecked()) cx_adr2->setChecked(false);
  mnu_rwd->setChecked(opcje_sesji().czytaj(opc::oso_dodi_mnu_rwd));
  kolor = opcje_sesji().czytaj(opc::oso_dodi_kolor);
  pokaz_kolor();
  std::string h = opcje_sesji().czytaj(opc::oso_dodi_txt_h);
  std::string zero = "0";
  // A stored height that gives the same size as "0" is replaced by 1.8, so the labels do not start
  // with no height. The parsing works on a copy, which leaves h as stored for the box when it is
  // usable.
  if (std::string t = h; rozmiar_tekstu(t) == rozmiar_tekstu(zero) && t != "1.8") h = "1.8";  // reads as 0
  cx_size->setCurrentText(q(h));
  (opcje_sesji().czytaj(opc::oso_dodi_et) ? rb_fo1 : rb_fo2)->setChecked(true);
  cx_f_roz->setValue(opcje_sesji().czytaj(opc::oso_dodi_f_h));
}

void Texp_wlasc_dxf_dlg::zapisz_opcje() {
  // One load, change and save of the user's store.
  auto& m = opcje_sesji();
  m.razem(miejsce_opcji::serwer, [&] {
    for (const auto& o : opcje_pol) m.ustaw(*o.wpis, (this->*o.pole)->isChecked());
    m.ustaw(opc::oso_dodi_mnu_rwd, mnu_rwd->isChecked());
    m.ustaw(opc::oso_dodi_kolor, kolor);
    m.ustaw(opc::oso_dodi_txt_h, u8(cx_size->currentText()));
    m.ustaw(opc::oso_dodi_et, rb_fo1->isChecked());
    m.ustaw(opc::oso_dodi_f_h, cx_f_roz->value());
  });
}

opcje_opisu_wlascicieli Texp_wlasc_dxf_dlg::opcje() const {
  opcje_opisu_wlascicieli o;
  o.adr = cx_adr->isChecked();
  // The place beside the name wins if both boxes should be on, so the result never asks for both.
  o.adr2 = cx_adr2->isChecked() && !o.adr;
  o.imie_pod = cx_imie_pod->isChecked();
  o.jr = cx_jr->isChecked();
  o.kw = cx_kw->isChecked();
  o.sluz = cx_sluz->isChecked();
  o.rwd = cx_rwd->isChecked();
  o.rwd_przy_osobach = mnu_rwd->isChecked();
  o.nr = cx_nr->isChecked();
  o.pow = cx_pow->isChecked();
  o.wl = cx_wl->isChecked();
  o.wd = cx_wd->isChecked();
  o.dz = cx_dz->isChecked();
  // Filled only for the own arrangement. With the standard one the typed text stays in the editor
  // but does not reach the descriptions.
  if (rb_f2->isChecked()) o.szablon = u8(cxm1->toPlainText());
  o.epsg = std::to_string(opcje_sesji().czytaj_liczbe(opc::epsg));
  return o;
}

bool Texp_wlasc_dxf_dlg::make_osoby(bool txt) {
  const kontekst k = session();
  if (!k.Database || !m_f.mapa().db_map) return false;
  auto& scena = m_f.widgety().GIS->scene();
  // Checked before the file dialog, so the user is not asked for a path when there is no parcel
  // layer to describe.
  if (!warstwa_wektorowa(scena, warstwa_dzialek)) return false;
  std::filesystem::path plik;
  if (txt) {
    const QString p = plik_txt ? plik_txt() : QString();
    if (p.isEmpty()) return false;
    plik = p.toStdString();
  }

  // The first matching button decides, and all parcels is the fallback. The precinct range also
  // needs a current entry, since its identifier comes from the box.
  const zakres_opisu zakres = rb_2->isChecked() && cx_obr1->currentIndex() >= 0 ? zakres_opisu::obreb
                              : rb_3->isChecked()                                ? zakres_opisu::zaznaczone
                              : rb_4->isChecked()                                ? zakres_opisu::lista_adresowa
                                                                                 : zakres_opisu::wszystkie;
  std::optional<std::vector<opis_na_mapie>> opisy;
  {
    klepsydra kl;
    // The precinct identifier is passed for every range; it is an empty text when the box has no
    // entry.
    const auto lista = dzialki_do_opisu(k, zakres, u8(cx_obr1->currentData().toString()));
    if (!lista) {
      if (komunikat) komunikat(QString::fromUtf8("Nie udało się odczytać działek projektu."));
      return false;
    }
    bieg_paska pasek;
    // The parcel layer is read while no render can walk it.
    m_f.widgety().GIS->lock();
    // Looked up again instead of keeping the pointer from the first check, because the file dialog
    // runs an event loop in between. If the layer is gone, opisy stays empty and the run ends
    // after the unlock.
    auto* dz = warstwa_wektorowa(scena, warstwa_dzialek);
    if (dz) opisy = opisy_dzialek(k, *dz, *lista, opcje(), pasek.postep());
    m_f.widgety().GIS->unlock();
  }
  // No message here: a failed parcel query has already been reported above, and what remains is a
  // missing layer or a run that gave no result.
  if (!opisy) return false;

  if (txt) {
    if (!zapisz_opisy_txt(plik, *opisy)) {
      if (komunikat) komunikat(QString::fromUtf8("Nie udało się zapisać pliku ") + QString::fromStdString(plik.string()));
      return false;
    }
    return true;
  }

  const std::string nazwa = u8(ed_w->text().trimmed());
  auto* stara = warstwa_o_nazwie(scena, nazwa);
  // An existing layer keeps its own spelling: typing "etykieta_osoby" with "Etykieta_osoby" on the
  // map writes to the latter, so no second layer differing only in case appears. The name is
  // copied, as stara does not outlive the removal below.
  const QString nazwa_mapy = stara ? stara->name : q(nazwa);
  wynik_warstwy_opisow w;
  {
    klepsydra kl;
    std::string h = u8(cx_size->currentText());
    // The rows are written before the map is touched. If this fails, the old layer is still on
    // display and the dialog stays open.
    w = zapisz_warstwe_opisow(k, u8(nazwa_mapy), stara != nullptr, *opisy, kolor, rozmiar_tekstu(h));
  }
  if (!w) {
    if (komunikat) komunikat(QString::fromUtf8(msg_warstwa_opisow_niezapisana));
    return false;
  }
  // The layer is built anew from the project while no render runs.
  m_f.widgety().GIS->stop_render();
  m_f.widgety().GIS->lock();
  // After this stara must not be used; the steps below go by the copied name.
  if (stara) m_f.mapa().usun_warstwe(nazwa_mapy);
  m_f.mapa().refresh_layer(nazwa_mapy, 0);
  // The rebuilt layer is a new object and has to be fetched by name. The look is set while the
  // viewer is still locked, before a render can draw it unstyled.
  if (auto* l = warstwa_wektorowa(scena, nazwa_mapy))
    ustaw_wyglad_warstwy_opisow(*l, rb_fo1->isChecked(), cx_f_roz->value(), k.opcje_usera.wsp_etykiet);
  m_f.widgety().GIS->unlock();
  // Legend and redraw come after the unlock, when the viewer may walk the layers again.
  m_f.odswiez_legende();
  m_f.przerysuj();
  return true;
}

void Texp_wlasc_dxf_dlg::BitBtn1Click() {
  const QString nazwa = ed_w->text().trimmed();
  if (nazwa.isEmpty()) {
    if (komunikat) komunikat(QString::fromUtf8("Podaj nazwę warstwy."));
    return;
  }
  // The question comes before any work; refusing leaves both the project and the dialog as they
  // were. The comparison ignores case, as in make_osoby.
  if (warstwa_o_nazwie(m_f.widgety().GIS->scene(), u8(nazwa)) &&
      !(pytanie && pytanie(QString::fromUtf8("Warstwa \"") + nazwa +
                           QString::fromUtf8("\" jest już w projekcie - chcesz ją usunąć?"))))
    return;
  // On failure the dialog stays open with its settings, and the stored options are not changed.
  if (!make_osoby(false)) return;
  zapisz_opcje();
  accept();
}

void Texp_wlasc_dxf_dlg::btn_1Click() {
  QStringList nazwy;
  // The names of all templates are kept together in one option and split here; each text is stored
  // separately under its name.
  for (const auto& n : nazwy_szablonow(opcje_sesji().czytaj(opc::sz_na_mape))) nazwy << q(n);
  if (nazwy.isEmpty()) {
    if (komunikat) komunikat(QString::fromUtf8("Brak zapisanych szablonów."));
    return;
  }
  bool ok = false;
  const QString n = QInputDialog::getItem(this, QString::fromUtf8("Szablony"), QString::fromUtf8("Szablon"), nazwy, 0,
                                          false, &ok);
  if (!ok || n.isEmpty()) return;
  // This replaces the whole editor text, unlike the field menu, which inserts.
  cxm1->setPlainText(q(opcje_sesji().czytaj(opc::sz_na_mape_szablon, u8(n))));
  rb_f2->setChecked(true);
}

void Texp_wlasc_dxf_dlg::btn_2Click() {
  bool ok = false;
  const QString n = QInputDialog::getText(this, QString::fromUtf8("Podaj nazwę szablonu"), QString::fromUtf8("Nazwa"),
                                          QLineEdit::Normal, {}, &ok);
  if (!ok) return;
  if (n.isEmpty()) {
    if (komunikat) komunikat(QString::fromUtf8("Brak nazwy!"));
    return;
  }
  const std::string lista = opcje_sesji().czytaj(opc::sz_na_mape);
  // Template names are compared exactly, so "A" and "a" are two templates. Refusing to overwrite
  // leaves before either write.
  for (const auto& s : nazwy_szablonow(lista))
    if (s == u8(n) && !(pytanie && pytanie(QString::fromUtf8("Szablon o nazwie \"") + n +
                                            QString::fromUtf8("\" jest już w bazie. Nadpisać?"))))
      return;
  // Two separate writes, the list of names and the text under the name. The second is tried even
  // if the first failed, and one message covers both.
  const auto w1 = opcje_sesji().ustaw(opc::sz_na_mape, dodaj_szablon_do_listy(lista, u8(n)));
  const auto w2 = opcje_sesji().ustaw(opc::sz_na_mape_szablon, u8(cxm1->toPlainText()), u8(n));
  if ((!w1 || !w2) && komunikat) komunikat(QString::fromUtf8("Nie udało się zapisać szablonu na serwerze."));
}

void mnu_layer_osobyClick(Tgis_frame& f) {
  if (!f.mapa().db_map || !session().Database) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return;
  }
  // Asked for at each opening, so the dialog gets the precincts of the moment. With no source or
  // no list it gets nullptr and only disables the precinct range.
  kit::mem::table* obreby = obreby_listy() ? obreby_listy()() : nullptr;
  // Made without an owner, shown modally and freed.
  Texp_wlasc_dxf_dlg d(f, obreby);
  d.exec();
}

void dodaj_warstwe_osob(Tgis_frame& f) {
  auto* panel = panel_warstw(f);
  // Without a layer panel or its menu nothing is added.
  if (!panel || !panel->pop_layer) return;
  auto* a = panel->pop_layer->addAction(QString::fromUtf8("Utwórz warstwę z danymi właścicieli"));
  a->setObjectName("mnu_layer_osoby");
  QObject::connect(a, &QAction::triggered, &f, [&f] { mnu_layer_osobyClick(f); });
}

void dodaj_warstwe_osob_menu(QMenu* narzedzia, zrodla_warstwy_osob z) {
  if (!narzedzia) return;
  obreby_listy() = z.obreby;
  // The sub-menu may be another item's: found by its name, or by its caption.
  const QString podmenu = QString::fromUtf8("Wstawianie opisów/etykiet do obiektów mapy");
  // The search by name goes through all descendants, the one by caption only through direct
  // sub-menus, where the first match is taken. A menu found by caption keeps its object name.
  auto* menu = narzedzia->findChild<QMenu*>("mnu_wstaw_etykiety");
  for (auto* m : narzedzia->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    if (!menu && m->title() == podmenu) menu = m;
  if (!menu) {
    menu = narzedzia->addMenu(podmenu);
    menu->setObjectName("mnu_wstaw_etykiety");
  }
  auto* a = menu->addAction(QString::fromUtf8("Utwórz warstwę z danymi właścicieli"));
  a->setObjectName("mnu_war_osoby");
  // z is captured by value, so the lent functions live as long as the connection. The frame is
  // asked for at each click, since it may not exist when the menu is built.
  QObject::connect(a, &QAction::triggered, narzedzia, [z] {
    Tgis_frame* f = z.mapa ? z.mapa() : nullptr;
    if (!f || !session().Database) {
      if (z.brak_projektu) z.brak_projektu();
      return;
    }
    mnu_layer_osobyClick(*f);
  });
}

}  // namespace dira
