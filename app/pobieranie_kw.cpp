#include "app/pobieranie_kw.h"

#include <utility>

#include "kit/db/store.h"
#include "kit/io/files.h"

namespace dira {

namespace fs = std::filesystem;

pobieranie_kw::pobieranie_kw(automat_www& automat, zegar_www& zegar, uslugi_pobierania u)
    : m_automat(automat), m_zegar(zegar), m_u(std::move(u)) {
  m_automat.pobierz = [this](strona_www& s) { pobierz_pdf(s); };
  m_automat.drukuj = [this](strona_www& s) { drukuj(s); };
}

void pobieranie_kw::pobierz_pdf(strona_www& s) {
  if (!s.przegladarka) return;
  std::error_code ec;
  fs::remove(m_u.plik_wydruku, ec);
  const opcje_www o = m_u.opcje ? m_u.opcje() : opcje_www{};
  m_dzialy.clear();
  m_akt = 0;
  if (!o.auto_get) {
    drukuj(s);
    return;
  }
  s.licznik = 0;
  m_dzialy = wybrane_dzialy(o);
  if (m_dzialy.empty()) return;
  klik_www_attr(*s.przegladarka, "value", m_dzialy[0].przycisk);
  s.stan = m_dzialy[0].kod;
  m_zegar.wlacz(true);
}

bool pobieranie_kw::start_auto() {
  const opcje_www o = m_u.opcje ? m_u.opcje() : opcje_www{};
  if (!o.klik1 || !o.auto_get) return false;
  m_automat.tryb_auto_licznik = 1;
  m_automat.tryb_auto = true;
  if (m_u.otworz_kw) m_u.otworz_kw();
  return true;
}

void pobieranie_kw::drukuj(strona_www& s) {
  if (!s.przegladarka) return;
  m_druk = true;
  s.przegladarka->drukuj_pdf(m_u.plik_wydruku, [this](bool ok) {
    // Only the print asked for is stored, once.
    const bool czekal = std::exchange(m_druk, false);
    std::error_code ec;
    if (czekal && ok && fs::exists(m_u.plik_wydruku, ec) && m_u.wydrukowana) m_u.wydrukowana();
  });
}

void pobieranie_kw::zapisz_wydruk(strona_www& s) {
  auto* db = m_u.projekt ? m_u.projekt() : nullptr;
  if (!db || !s.przegladarka) return;
  const auto pdf = kit::io::read_file_bytes(m_u.plik_wydruku);
  if (!pdf) {
    if (m_u.blad_pliku) m_u.blad_pliku();
    return;
  }
  auto js = [&s](const std::string& skrypt) { return s.przegladarka->uruchom_js(skrypt).value_or(""); };
  const pobrana_strona ps{.podpis = s.podpis, .tytul = js(skrypt_tytulu()), .h2 = js(skrypt_naglowka()),
                          .html = js(skrypt_html())};
  const auto z = zapisz_strone_kw(*db, ps, std::as_bytes(std::span(pdf->data(), pdf->size())),
                                  m_u.teraz ? m_u.teraz() : kit::date_time{});
  if (!z) return;
  const opcje_www o = m_u.opcje ? m_u.opcje() : opcje_www{};
  if (o.kw_lok && m_u.numery_lokali) {
    const std::string html = odpowiedz_strony(ps.html);
    if (html.find("Właściciele wyodrębnionych lokali") != std::string::npos) m_u.numery_lokali(numery_kw_lokali(html));
  }
  if (m_u.zapisana) m_u.zapisana(*z);
  std::error_code ec;
  fs::remove(m_u.plik_wydruku, ec);
  if (m_dzialy.empty()) return;
  s.licznik = 0;
  ++m_akt;
  nastepny_dzial(s);
}

void pobieranie_kw::nastepny_dzial(strona_www& s) {
  if (m_akt >= m_dzialy.size()) {
    m_dzialy.clear();
    m_akt = 0;
    koniec_kw();
    return;
  }
  klik_www_attr(*s.przegladarka, "value", m_dzialy[m_akt].przycisk);
  s.stan = m_dzialy[m_akt].kod;
  m_zegar.wlacz(true);
}

void pobieranie_kw::koniec_kw() {
  if (!m_automat.tryb_auto) return;
  if (m_u.nastepny_kw && m_u.nastepny_kw() && ++m_automat.tryb_auto_licznik <= www_auto_kw) {
    if (m_u.otworz_kw) m_u.otworz_kw();
    return;
  }
  m_automat.tryb_auto = false;
}

}  // namespace dira
