/*
 * Lets the user set the export options and runs zapisz_gml on a worker thread. The stored options
 * fill the controls; a run copies them and the schemas into members, which the worker then reads
 * while it works on its own store. The GUI thread reaches a running worker only through the atomic
 * stop flag, and reads the outcome after waiting for the thread. The outcome then becomes a Polish
 * message, and a written file closes the dialog. Closing passes through done, which stops a run
 * before it saves the options.
 */
#include "gml/ui/gml_zapis_dlg.h"

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/rozmowa.h"
#include "gml/opcje_wpisy.h"
#include "kit/civil.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/opisy_obiektow.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "model/xsd_schema.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <chrono>

namespace dira {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string id_usera() { return std::to_string(session().akt_user_id); }

QDateTime na_qt(kit::date_time d) { return kit::ui::to_qdatetime(d); }
kit::date_time z_qt(const QDateTime& t) { return kit::ui::from_qdatetime(t); }

// Text that parse_iso refuses gives a default date_time, not an error; data_filtra decides by the
// day count whether a date is usable.
kit::date_time z_tekstu(const std::string& s) {
  const auto c = kit::parse_iso(s);
  return c ? kit::to_date_time(*c) : kit::date_time{};
}

kit::date_time teraz() {
  const auto t = QDateTime::currentDateTime();
  return z_qt(t);
}

/// A filter date: the project option, else the date of the last GML import, else now.
kit::date_time data_filtra(const wpis_opcji<std::string_view>& opcja) {
  kit::date_time d = z_tekstu(opcje_sesji().czytaj(opcja));
  // A small day count means that no usable date is stored, so the search goes on to the last
  // import.
  if (d.days >= 100) return d;
  const std::string imp = opcje_sesji().czytaj(opc::data_imp);
  // Only the part before the first ";" is parsed: "a;b" gives "a". Without a ";" find returns npos
  // and substr takes the whole text.
  d = z_tekstu(imp.substr(0, imp.find(';')));
  return d.days > 100 ? d : teraz();
}

QString powod(const uwaga_zapisu_gml& u) {
  const QString e = q(u.element), v = q(u.wartosc);
  switch (u.powod) {
    case powod_pominiecia::klasa_spoza_schematu: return "klasa spoza schematów 2021";
    case powod_pominiecia::brak_elementu: return "brak wymaganego elementu " + e;
    case powod_pominiecia::zla_wartosc:
      // The same reason covers two outcomes: the whole object was dropped, or the object was
      // written without this value.
      return (u.obiekt_pominiety ? "niepoprawna wartość elementu " : "pominięta niepoprawna wartość elementu ") + e +
             ": \"" + v + "\"";
    case powod_pominiecia::zly_identyfikator: return "niepoprawny identyfikator " + e + ": \"" + v + "\"";
    case powod_pominiecia::brak_geometrii: return "brak geometrii w postaci wymaganej przez schemat";
    case powod_pominiecia::odniesienie_do_pominietego:
      return u.zostawione ? "wymagane odniesienie " + e + " wskazuje obiekt pominięty w pliku"
                          : "pominięte odniesienie " + e + " do obiektu pominiętego w pliku";
  }
  return {};
}

/// The object of a note as the panels name it (a parcel by its identifier, a unit by its number
/// and group ...), the class before it; its stored identity only for a class without a rule.
QString obiekt_uwagi(const uwaga_zapisu_gml& u, kit::db::store* projekt) {
  // Obj is searched before ArchObj. A row with an empty description does not end the search, so
  // the next table and finally the gml_id still get their turn; without a project the gml_id is
  // used at once.
  if (projekt)
    for (const char* tabela : {"Obj", "ArchObj"})
      if (const auto r = projekt->retrieve(tabela, "gml_id=?", {u.gml_id}, "id,typ,attr,links"))
        if (const std::string o = opis_obiektu(*projekt, *r); !o.empty()) return q(u.klasa) + " " + q(o);
  return q(u.klasa) + " " + q(u.gml_id);
}

}  // namespace

komunikat_gml komunikat_zapisu_gml(const wynik_zapisu_gml& w, kit::db::store* projekt) {
  komunikat_gml k;
  const QString plik = q(w.plik.string());
  // Every error returns from inside the switch, so the counts of omissions below are reported only
  // for a run that ended with blad_zapisu_gml::brak.
  switch (w.blad) {
    case blad_zapisu_gml::brak_obiektow: k.tekst = "Brak obiektów do wyeksportowania!"; return k;
    case blad_zapisu_gml::plik_zajety:
      k.ikona = QMessageBox::Warning;
      k.tekst = "Brak dostępu do pliku \"" + plik + "\"\nSprawdź czy nie jest on otwarty w innym programie.";
      return k;
    case blad_zapisu_gml::zapis:
      k.ikona = QMessageBox::Critical;
      k.tekst = "Nie udało się zapisać pliku \"" + plik + "\": " + q(w.szczegoly) + ".\nPlik GML nie został zapisany.";
      return k;
    case blad_zapisu_gml::baza:
      k.ikona = QMessageBox::Critical;
      k.tekst = "Nie udało się odczytać projektu: " + q(w.szczegoly) + ".\nPlik GML nie został zapisany.";
      return k;
    case blad_zapisu_gml::przerwano: k.tekst = "Eksport przerwany - plik GML nie został zapisany."; return k;
    case blad_zapisu_gml::brak: break;
  }
  QStringList uwagi;
  if (w.pominiete_obiekty > 0)
    uwagi << QString("Pominięto obiekty, których nie przyjąłby schemat GML: %1.").arg(w.pominiete_obiekty);
  if (w.pominiete_wartosci > 0)
    uwagi << QString("Pominięto niepoprawne wartości atrybutów nieobowiązkowych: %1.").arg(w.pominiete_wartosci);
  if (w.pominiete_odniesienia > 0)
    uwagi << QString("Pominięto nieobowiązkowe odniesienia do obiektów pominiętych w pliku: %1.").arg(w.pominiete_odniesienia);
  if (w.odniesienia_bez_celu > 0)
    uwagi << QString("Wymagane odniesienia do obiektów pominiętych w pliku (pozostawione, do uzupełnienia): %1.")
                 .arg(w.odniesienia_bez_celu);
  for (const auto& z : w.zajete)
    uwagi << "Nie zapisano pliku \"" + q(z.string()) + "\" - jest otwarty w innym programie.";
  // A write without remarks leaves the text empty, which koniec takes as nothing to show.
  if (uwagi.isEmpty()) return k;
  k.ikona = QMessageBox::Warning;
  k.tekst = "Plik GML został zapisany.\n" + uwagi.join("\n");
  QStringList lista;
  for (const auto& u : w.uwagi) lista << obiekt_uwagi(u, projekt) + ": " + powod(u);
  // The notes can be fewer than the counters say, and "..." marks that. With 3 objects, 2 values
  // and 1 reference left out the sum is 6, so a list of 5 notes gets the mark. Files that were in
  // use are not part of this sum, as they have no notes.
  if (w.uwagi.size() < static_cast<size_t>(w.pominiete_obiekty + w.pominiete_wartosci + w.pominiete_odniesienia +
                                                        w.odniesienia_bez_celu))
    lista << "...";
  k.szczegoly = lista.join("\n");
  return k;
}

Teks_gml_dlg::Teks_gml_dlg(kit::db::store& projekt, QWidget* parent)
    : Teks_gml_dlg(projekt, schemat_zapisu{}, parent) {
  // Replaces the loader that the other constructor built around the default schema, so that
  // eksportuj reads the schema files afresh instead of getting that fixed copy.
  m_wczytaj_schemat = [] {
    kit::mem::table txsd;
    wczytaj_all_xsd(txsd, dir_user, foldery_xsd());
    return schemat_zapisu::z_txsd(txsd);
  };
}

// The given schema moves into the loader, which returns a copy of it at each run; eksportuj
// therefore needs no separate path for a caller's schema.
Teks_gml_dlg::Teks_gml_dlg(kit::db::store& projekt, schemat_zapisu schemat, QWidget* parent)
    : QDialog(parent), m_projekt(projekt), m_wczytaj_schemat([s = std::move(schemat)] { return s; }) {
  setWindowTitle("Eksport do GML");
  setObjectName("Teks_gml_dlg");
  auto* grupa = new QGroupBox("Opcje:", this);
  auto* g = new QGridLayout(grupa);
  // Takes the member pointer by reference, so one call creates the box, stores it in the member
  // and gives it its object name.
  auto cx = [&](QCheckBox*& c, const char* nazwa, const char* tekst) {
    c = new QCheckBox(QString::fromUtf8(tekst), grupa);
    c->setObjectName(nazwa);
  };
  cx(cx_egb, "cx_egb", "eksportuj bazę EGiB");
  cx(cx_ges, "cx_ges", "eksportuj bazę GESUT");
  cx(cx_bdot, "cx_bdot", "eksportuj bazę BDOT");
  cx(cx_1plik, "cx_1plik", "eksportuj wszystkie bazy do jednego pliku");
  cx(cx_eks_data, "cx_eks_data", "eksportuj tylko obiekty zmodyfikowane/dodane po dacie:");
  cx(cx_eks_ref, "cx_eks_ref", "eksportuj również obiekty powiązane (nawet jeśli nie były modyfikowane)");
  cx(cx_del, "cx_del", "eksportuj obiekty usunięte po dacie:");
  cx(cx_arch, "cx_arch", "eksportuj obiekty przeniesione do archiwum");
  cx(cx_bom, "cx_bom", "kodowanie UTF-8 z BOM");
  auto data = [&](const char* nazwa) {
    auto* d = new QDateTimeEdit(grupa);
    d->setObjectName(nazwa);
    d->setCalendarPopup(true);
    d->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    return d;
  };
  cx_data = data("cx_data");
  cx_data_del = data("cx_data_del");
  cx_dok = new QSpinBox(grupa);
  cx_dok->setObjectName("cx_dok");
  cx_dok->setRange(0, 10);
  // The row number advances only with the last widget of a row. After the four boxes r is 4, so
  // cx_eks_data and cx_data share row 4 and cx_eks_ref goes to row 5.
  int r = 0;
  for (auto* c : {cx_egb, cx_ges, cx_bdot, cx_1plik}) g->addWidget(c, r++, 0, 1, 2);
  g->addWidget(cx_eks_data, r, 0);
  g->addWidget(cx_data, r++, 1);
  g->addWidget(cx_eks_ref, r++, 0, 1, 2);
  g->addWidget(cx_del, r, 0);
  g->addWidget(cx_data_del, r++, 1);
  g->addWidget(cx_arch, r++, 0, 1, 2);
  g->addWidget(new QLabel("Dokładność zapisu współrzędnych (miejsc po kropce): ", grupa), r, 0);
  g->addWidget(cx_dok, r++, 1);
  g->addWidget(cx_bom, r++, 0, 1, 2);

  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setRange(0, 1);
  pb1->setValue(0);
  pb1->setTextVisible(false);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn2->setObjectName("BitBtn2");
  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  auto* l = new QVBoxLayout(this);
  l->addWidget(grupa);
  l->addWidget(pb1);
  l->addLayout(przyciski);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
  // Closing the program during a run stops it and waits for it.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    // Must be set before zatrzymaj, because that calls koniec, which then cleans up without
    // opening a message box or closing the dialog.
    m_zamykanie = true;
    zatrzymaj();
  });
  // Comes last because it writes into the controls created above.
  wczytaj_opcje();
}

Teks_gml_dlg::~Teks_gml_dlg() {
  // The worker captures this and uses the members, so it has to end before they are destroyed. The
  // flag keeps koniec from showing a message out of the destructor.
  m_zamykanie = true;
  zatrzymaj();
}

// Loading and saving both walk this list, so a box added here is restored and stored without
// further code. The precision and the two dates are not check boxes and are handled apart.
std::vector<std::pair<QCheckBox*, const wpis_opcji<bool>*>> Teks_gml_dlg::pola_opcji() const {
  return {{cx_bom, &opc::eks_gml_bom},     {cx_egb, &opc::eks_gml_egb},           {cx_ges, &opc::eks_gml_ges},
          {cx_bdot, &opc::eks_gml_bdot},   {cx_1plik, &opc::eks_gml_1plik},       {cx_eks_ref, &opc::eks_gml_ref},
          {cx_eks_data, &opc::eks_gml_data_tak}, {cx_del, &opc::eks_gml_del}, {cx_arch, &opc::eks_gml_arch}};
}

void Teks_gml_dlg::wczytaj_opcje() {
  const std::string id = id_usera();
  for (const auto& [c, wpis] : pola_opcji()) c->setChecked(opcje_sesji().czytaj(*wpis, id));
  // A stored precision outside the range of the spin box is pulled to its nearer end: 15 becomes
  // 10.
  cx_dok->setValue(std::clamp(opcje_sesji().czytaj(opc::eks_gml_dok, id), 0, 10));
  cx_data->setDateTime(na_qt(data_filtra(opc::eks_gml_data)));
  cx_data_del->setDateTime(na_qt(data_filtra(opc::eks_gml_data_del)));
}

void Teks_gml_dlg::zapisz_opcje() {
  // Only the first call stores anything, so a repeated done does not write the options again.
  if (m_opcje_zapisane) return;
  m_opcje_zapisane = true;
  const std::string id = id_usera();
  // The options kept under the user id are set inside one razem call; the two dates carry no user
  // id and are set after it.
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    for (const auto& [c, wpis] : pola_opcji()) opcje_sesji().ustaw(*wpis, c->isChecked(), id);
    opcje_sesji().ustaw(opc::eks_gml_dok, std::max(0, cx_dok->value()), id);
  });
  opcje_sesji().ustaw(opc::eks_gml_data, data_filtra_gml(z_qt(cx_data->dateTime())));
  opcje_sesji().ustaw(opc::eks_gml_data_del, data_filtra_gml(z_qt(cx_data_del->dateTime())));
}

opcje_zapisu_gml Teks_gml_dlg::opcje() const {
  opcje_zapisu_gml o;
  o.egb = cx_egb->isChecked();
  o.ges = cx_ges->isChecked();
  o.bdot = cx_bdot->isChecked();
  o.jeden_plik = cx_1plik->isChecked();
  o.tylko_zmienione = cx_eks_data->isChecked();
  // The dates go through data_filtra_gml here just as in zapisz_opcje, so a run filters by the
  // same value that gets stored.
  o.data_zmian = data_filtra_gml(z_qt(cx_data->dateTime()));
  o.powiazane = cx_eks_ref->isChecked();
  o.usuniete = cx_del->isChecked();
  o.data_usuniecia = data_filtra_gml(z_qt(cx_data_del->dateTime()));
  o.archiwalne = cx_arch->isChecked();
  o.dokladnosc = std::max(0, cx_dok->value());
  o.bom = cx_bom->isChecked();
  o.epsg = opcje_sesji().czytaj(opc::epsg);
  // The schema the options dialog chose (opcje.ini), the one the schema table was read from.
  const std::string xsd = opcje_sesji().czytaj(opc::xsd);
  // "egib" gives "1.9" and "egib111" gives "1.11"; any other choice leaves the version empty.
  o.wersja_egib = xsd == "egib" ? "1.9" : xsd == "egib111" ? "1.11" : "";
  o.wersja_programu = wersja_glowna();
  o.lokalnie = session().lokalnie;
  return o;
}

void Teks_gml_dlg::ustaw_kontrolki(bool wlaczone) {
  // BitBtn2 lies outside the group box and stays enabled, since it is the way to stop a run.
  for (auto* w : findChildren<QGroupBox*>()) w->setEnabled(wlaczone);
  BitBtn1->setEnabled(wlaczone);
}

void Teks_gml_dlg::BitBtn1Click() {
  if (trwa()) return;
  fs::path plik;
  if (wybierz_plik) {
    plik = wybierz_plik();
  } else {
    // Beside the project, under its name.
    const fs::path p = m_projekt.db().file();
    // stem drops only the last extension: a project "osiedle.v2.db" suggests "osiedle.v2.gml" in
    // the same folder.
    const QString start = q((p.parent_path() / p.stem()).string() + ".gml");
    const QString nazwa = plik_do_zapisu(this, "Eksport do GML", start, "Pliki GML (*.gml)", QFileDialog::DontConfirmOverwrite);
    plik = nazwa.toStdString();
    // "mapa" becomes "mapa.gml", while "mapa.xml" stays as typed. An empty path must stay empty,
    // or a cancelled choice would pass the check below as ".gml".
    if (!plik.empty() && !plik.has_extension()) plik += ".gml";
  }
  if (plik.empty()) return;
  eksportuj(plik);
}

void Teks_gml_dlg::eksportuj(const fs::path& plik) {
  // Repeated here because callers can come without BitBtn1Click, and the lines below overwrite the
  // schema and options that a running worker reads.
  if (trwa()) return;
  m_schemat = m_wczytaj_schemat();
  if (m_schemat.pusty()) {
    const QString t = "Brak schematów GML (egib.xsd, gesut.xsd, bdot.xsd) w folderze \"" + q(dir_common) +
                      "xsd\" - eksport nie jest możliwy.";
    if (pokaz) pokaz(QMessageBox::Warning, t, {});
    else QMessageBox::warning(this, windowTitle(), t);
    return;
  }
  m_opcje = opcje();
  // A project of 2015 data is written in its 2021 form by the converter's rules.
  if (kodek(session()).cechy().gml_przez_konwersje) {
    // The tables are loaded once per dialog. A failed load leaves the member empty, so the next
    // attempt tries again.
    if (!m_tabele_2015) {
      auto t = tabele_konwersji::zaladuj(dir_dane);
      if (!t) {
        const QString tekst = "Brak tabel konwersji 2015 - 2021 (" + q(t.error().text) +
                              ") - projekt z danymi 2015 nie może zostać zapisany w schematach 2021.";
        if (pokaz) pokaz(QMessageBox::Warning, tekst, {});
        else QMessageBox::warning(this, windowTitle(), tekst);
        return;
      }
      m_tabele_2015 = std::move(*t);
    }
    // opcje() builds a new object for each run, so the pointer is set again even when the tables
    // were loaded earlier. It points into the member, which must not be replaced while the worker
    // runs.
    m_opcje.tabele_2015 = &*m_tabele_2015;
  }
  // Clears what the previous run left behind: a stop flag still set would tell the new run to
  // break off, and an old m_zamykanie would hide its message.
  m_stop = false;
  m_zamykanie = false;
  m_wynik = {};
  ustaw_kontrolki(false);
  // A range of 0 to 0 makes Qt show a busy bar until the first progress arrives.
  pb1->setRange(0, 0);
  pb1->setValue(0);
  // The path is taken on the GUI thread, so the worker does not have to touch m_projekt.
  const fs::path projekt = m_projekt.db().file();
  m_watek = QThread::create([this, projekt, plik] {
    zdarzenia_zapisu_gml z;
    z.postep = [this](int pozycja, int maksimum) {
      // Progress is reported on the worker, but widgets may be touched only on the GUI thread, so
      // the update is posted there with copied numbers. Both are divided by 100: 25000 of 120000
      // shows as 250 of 1200. A maximum below 100 gives the range 0 to 0, the busy bar again.
      QMetaObject::invokeMethod(
          this,
          [this, pozycja, maksimum] {
            pb1->setRange(0, maksimum / 100);
            pb1->setValue(pozycja / 100);
          },
          Qt::QueuedConnection);
    };
    z.przerwij = [this] { return m_stop.load(); };
    // The worker's own connection: a connection stays on the thread that opened it.
    kit::db::open_options o;
    o.cache_kib = 40000;
    o.create = false;
    auto db = kit::db::store::open(projekt, model_projektu(), o);
    // A failed open is stored as an ordinary outcome, so koniec reports it like any other error.
    if (!db) {
      m_wynik = {};
      m_wynik.blad = blad_zapisu_gml::baza;
      m_wynik.szczegoly = db.error().text;
      return;
    }
    m_wynik = zapisz_gml(**db, m_schemat, plik, m_opcje, z);
  });
  // The dialog lives on the GUI thread, so Qt queues koniec there although the signal comes from
  // the worker.
  connect(m_watek, &QThread::finished, this, [this] { koniec(); });
  m_watek->start();
}

void Teks_gml_dlg::koniec() {
  // zatrzymaj may already have finished the run; the queued call of the finished signal then ends
  // here.
  if (!m_watek) return;
  // The signal is emitted shortly before the thread has really ended, and a QThread must not be
  // deleted while it runs. The wait also makes it correct to read m_wynik, which has no lock.
  m_watek->wait();
  delete m_watek;
  m_watek = nullptr;
  ustaw_kontrolki(true);
  pb1->setRange(0, 1);
  pb1->setValue(m_wynik.ok ? 1 : 0);
  if (m_zamykanie) return;
  const auto k = komunikat_zapisu_gml(m_wynik, &m_projekt);
  if (!k.tekst.isEmpty()) {
    if (pokaz) {
      pokaz(k.ikona, k.tekst, k.szczegoly);
    } else {
      QMessageBox box(k.ikona, windowTitle(), k.tekst, QMessageBox::Ok, this);
      if (!k.szczegoly.isEmpty()) box.setDetailedText(k.szczegoly);
      box.exec();
    }
  }
  if (m_wynik.ok) {
    // accept leads to done, where zatrzymaj returns at once because m_watek is already null. After
    // an unsuccessful run the controls are enabled again and the user can retry.
    m_ok = true;
    accept();
  }
}

// The wait blocks the GUI thread, which cannot deadlock with the progress calls because they are
// queued and the worker does not wait for them. koniec is called directly, since the queued
// finished signal cannot arrive during the wait.
void Teks_gml_dlg::zatrzymaj() {
  if (!m_watek) return;
  m_stop = true;
  m_watek->wait();
  koniec();
}

// m_zamykanie is not set here, so a run stopped by "Anuluj" still shows its message before the
// window goes.
void Teks_gml_dlg::done(int r) {
  // Every close ("Anuluj", the window's close button, the end of a written export) saves the
  // options; a run still going is stopped first: the dialog never goes before its task.
  zatrzymaj();
  zapisz_opcje();
  QDialog::done(r);
}

void dodaj_eksport_gml(rejestr_ramek& ramki, uslugi_eksportu_gml u) {
  ramki.dodaj({.menu = "Eksport",
               .tytul = "Eksport do GML",
               .nazwa = "mnu_eks_gml",
               .wykonaj =
                   [u] {
                     // A missing callback and a null store are treated alike: no project is open.
                     auto* db = u.projekt ? u.projekt() : nullptr;
                     if (!db) {
                       QMessageBox::information(u.okno, u.tytul, msg_brak_projektu);
                       return;
                     }
                     // Declared before the dialog and so destroyed after it: the guard still holds
                     // while the dialog's destructor waits for the worker.
                     const auto wspolny = u.udostepnij ? u.udostepnij(*db) : nullptr;
                     Teks_gml_dlg dlg(*db, u.okno);
                     dlg.exec();
                   },
               .po = "mnu_exp_tiff"});
}

}  // namespace dira
