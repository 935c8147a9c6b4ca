/*
 * Gives the address list the reading of shipment statuses, the dialog of that service's settings
 * and the showing of a party's parcels on the map. For the statuses the settings are checked and
 * the shipments copied out of the table, a worker queries them, and a handler back on the window's
 * thread writes the results and reports. The table is thus touched only on the window's thread;
 * the worker shares just a stop flag with it and posts its progress.
 */
#include "correspondence/ui/sledzenie_ui.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

#include "common/magazyn_opcji.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "kit/io/sejf.h"
#include "kit/ui/grid_view.h"
#include "map_service/mapa_listy.h"
#include "model/dzialki.h"

namespace dira {

namespace fs = std::filesystem;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ustawienia_sledzenia czytaj_ustawienia_sledzenia(const magazyn_opcji& m, const fs::path& klucz) {
  ustawienia_sledzenia u;
  u.endpoint = m.czytaj(opc::sledzenie_adres);
  u.serwer = m.czytaj(opc::sledzenie_serwer);
  u.konto = m.czytaj(opc::sledzenie_konto);
  // A password that cannot be unprotected with this key reads as empty, with no error reported.
  u.haslo = kit::io::unprotect_text(m.czytaj(opc::sledzenie_haslo), klucz).value_or("");
  return u;
}

Tsledzenie_ust_dlg::Tsledzenie_ust_dlg(magazyn_opcji& m, fs::path klucz, QWidget* parent)
    : QDialog(parent), m_m(m), m_klucz(std::move(klucz)) {
  setWindowTitle("Śledzenie przesyłek - ustawienia");
  auto* f = new QFormLayout(this);
  const auto u = czytaj_ustawienia_sledzenia(m_m, m_klucz);
  ed_adres = new QLineEdit(q(u.endpoint), this);
  ed_adres->setMinimumWidth(480);
  ed_adres->setPlaceholderText("https://.../Sledzenie/services/Sledzenie.SledzenieHttpSoap11Endpoint/");
  ed_serwer = new QLineEdit(q(u.serwer), this);
  ed_serwer->setToolTip("Konto i hasło są wysyłane tylko do tego serwera, połączeniem https.");
  ed_konto = new QLineEdit(q(u.konto), this);
  ed_haslo = new QLineEdit(q(u.haslo), this);
  ed_haslo->setEchoMode(QLineEdit::Password);
  f->addRow("Adres usługi:", ed_adres);
  f->addRow("Serwer usługi:", ed_serwer);
  f->addRow("Konto:", ed_konto);
  f->addRow("Hasło:", ed_haslo);
  auto* b = new QDialogButtonBox(this);
  auto* okb = b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  f->addRow(b);
  connect(okb, &QPushButton::clicked, this, [this] {
    ok = true;
    zapisz();
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool Tsledzenie_ust_dlg::zapisz() {
  // The password is protected before anything is written, so a failure here leaves all four stored
  // options as they were.
  const auto h = kit::io::protect_text(ed_haslo->text().toStdString(), m_klucz);
  if (!h) return false;
  return m_m
      .razem(miejsce_opcji::serwer,
             [&] {
               // The address and the server lose surrounding spaces, while the account and
               // password are kept exactly as typed, since a space may belong to them.
               m_m.ustaw(opc::sledzenie_adres, ed_adres->text().trimmed().toStdString());
               m_m.ustaw(opc::sledzenie_serwer, ed_serwer->text().trimmed().toStdString());
               m_m.ustaw(opc::sledzenie_konto, ed_konto->text().toStdString());
               m_m.ustaw(opc::sledzenie_haslo, *h);
             })
      .zapisane;
}

void pokaz_dzialki_osoby(Tadr_osoby_frame& a, kontekst_panelu& k, mapa_listy& mapa) {
  if (!k.db) {
    k.informacja("Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
    return;
  }
  if (!a.tadr.active() || a.tadr.record_count() == 0) return;
  const int wiersz = a.cx_view_adr->focused_row();

  // The grid's focused row decides which party is meant. The table is moved to that row's key
  // first, because as_text reads the table's current record.
  if (wiersz < 0 || !a.tadr.locate("id", {a.cx_view_adr->key_of(wiersz)})) return;
  std::vector<std::string> idd;
  const std::string lista = a.tadr.as_text("id_dz");
  // Splits the list at commas, trims spaces and drops empty pieces: "12/3, 14," gives "12/3" and
  // "14". The `<=` lets a trailing comma produce one last empty piece, which is dropped. For a
  // piece of spaces only the first erase clears it, and npos + 1 wraps to 0, so the second is
  // harmless.
  for (size_t p = 0; p <= lista.size();) {
    size_t e = lista.find(',', p);
    if (e == std::string::npos) e = lista.size();
    std::string t = lista.substr(p, e - p);
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    if (!t.empty()) idd.push_back(std::move(t));
    p = e + 1;
  }
  if (idd.empty()) return;
  // The lookup of parcels needs the panel's store, which is put into a copy so that the session's
  // context stays unchanged.
  kontekst kk = session();
  kk.Database = k.db;
  const int id = dz_id_z_idd(kk, idd.front());
  if (id == 0) return;
  // Without a registry the panel and the parcel list are skipped, but the data panels and the map
  // are still told.
  if (k.ramki) k.ramki->pokaz_panel("pnl_map");
  mapa.ustaw_ostatni(id);
  if (auto* dz = k.ramki ? k.ramki->znajdz<panel_rejestru>("fdzialki") : nullptr) dz->siatka()->locate_key(id);
  k.pokaz_obiekt(id, true);
  mapa.pokaz_obiekt(*k.db, id);
  if (idd.size() < 2) return;
  // A party of several parcels: all of them selected, the map round the group.
  std::vector<int64_t> ids;
  for (const auto& i : idd)
    if (const int d = dz_id_z_idd(kk, i)) ids.push_back(d);
  // Identifiers that resolve to 0 were left out above, so the group may be smaller than the
  // party's list.
  mapa.pokaz_obiekty(*k.db, ids);
}

void dodaj_sledzenie(Tadr_osoby_frame& fa, std::shared_ptr<kontekst_panelu> k, mapa_listy mapa) {
  Tadr_osoby_frame* a = &fa;
  // Reading and the settings dialog take the key file from this one place, so a password protected
  // by one can be unprotected by the other.
  auto klucz = [k] { return k->dir_user / "sejf.key"; };
  auto ustawienia = [a, k, klucz] {
    Tsledzenie_ust_dlg d(opcje_albo_brak(session().opcje), klucz(), a->window());
    k->wykonaj(d);
  };
  fa.dodaj({.menu = "Menu",
            .tytul = "Odczytaj statusy przesyłek (z Poczty Polskiej - na podstawie numeru nadania)",
            .nazwa = "mnu_odczytaj_status",
            .wykonaj = [a, k, klucz, ustawienia] {
              if (!a->tadr.active() || a->tadr.record_count() == 0) return;
              const auto u = czytaj_ustawienia_sledzenia(opcje_albo_brak(session().opcje), klucz());
              if (u.endpoint.empty()) {
                k->informacja("Podaj adres usługi śledzenia przesyłek i konto.");
                ustawienia();
                // After the settings are closed the reading does not go on by itself: the user
                // picks the command again, and the checks run anew.
                return;
              }
              // The function returns the reason for a refusal, empty when there is none. Asking
              // before the worker starts means that a refused address gets no calls.
              if (const auto o = odmowa_adresu_sledzenia(u); !o.empty()) {
                k->informacja(q(o));
                ustawienia();
                return;
              }
              const auto wiersze = wiersze_do_statusow(a->tadr);
              if (wiersze.empty()) return;
              // The calls wait up to two minutes each: a worker makes them, the window stays live.
              auto* p = new QProgressDialog("Odczyt statusów z systemu Poczty Polskiej", "Przerwij", 0,
                                            static_cast<int>(wiersze.size()), a->window());
              p->setWindowModality(Qt::WindowModal);
              p->setMinimumDuration(0);
              // Shared by the dialog's handler and the worker, so the flag lives until both are
              // done with it; atomic, because they run on different threads.
              auto stop = std::make_shared<std::atomic_bool>(false);
              QObject::connect(p, &QProgressDialog::canceled, p, [stop] { *stop = true; });
              auto* w = new QFutureWatcher<wynik_statusow>(a);
              // With `a` as the receiver the handler runs on the frame's thread and is dropped if
              // the frame is gone. It is connected before setFuture, so that a quick finish is not
              // missed.
              QObject::connect(w, &QFutureWatcher<wynik_statusow>::finished, a, [a, k, w, p] {
                const auto r = w->result();
                // Called before the outcome is looked at, so the result of an interrupted or
                // failed reading is handed over for writing too.
                zapisz_statusy(a->tadr, r);
                p->deleteLater();
                w->deleteLater();
                if (!r.blad.empty())
                  k->informacja("Odczyt statusów przerwany: " + q(r.blad));
                else if (r.przerwany)
                  k->toast("Odczyt statusów przerwany.");
                else
                  k->toast(r.bez_historii ? QString("Odczyt statusów zakończony (bez nowych zdarzeń: %1).").arg(r.bez_historii)
                                          : QString("Odczyt statusów zakończony."));
              });
              // The worker outlives this menu handler, so it takes its own copies of the settings
              // and the rows; the inner `&u` refers to the worker's copy.
              w->setFuture(QtConcurrent::run([u, wiersze, stop, p] {
                return odczytaj_statusy(
                    wiersze, [&u](std::string_view nr) { return sprawdz_przesylke(u, nr); },
                    [stop, p](int i, int) {
                      // Widgets may be touched only on their own thread, so the progress value is
                      // queued to the dialog's instead of being set here.
                      QMetaObject::invokeMethod(p, [p, i] { p->setValue(i); }, Qt::QueuedConnection);
                      return !*stop;
                    });
              }));
            }});
  fa.dodaj({.menu = "Menu", .tytul = "Ustawienia usługi śledzenia przesyłek", .nazwa = "mnu_sledzenie_ust",
            .wykonaj = ustawienia});
  // The lambda is mutable because it owns the map object, and pokaz_dzialki_osoby changes it by
  // storing the last parcel shown.
  fa.dodaj({.tytul = "Pokaż działkę", .nazwa = "mnu_pokaz_dz", .wykonaj = [a, k, m = std::move(mapa)]() mutable {
              pokaz_dzialki_osoby(*a, *k, m);
            }});
}

}  // namespace dira
