/*
 * Turns a page caption into the number's pieces, the pieces into JavaScript text, and the
 * browser's answers into steps of a small state machine. dokument_gotowy puts a page into its
 * first state and starts the timer; each tik then runs krok, which checks the page and either
 * moves the state on or counts a failure. The state and the failure count live in the page, while
 * the run flag and the re-entry guard live in the automaton and are shared by its pages. The rest
 * builds messages, addresses and captions, and completes a parcel's number from the database.
 */
#include "app/strony_www.h"

#include <algorithm>

#include "app/listy_kw.h"
#include "app/opcje_wpisy.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/kw.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

// --- the number in a caption ---

std::optional<std::string> kw_w_nawiasach(std::string_view podpis) {
  const auto od = podpis.find('[');
  if (od == std::string_view::npos) return std::nullopt;
  // When "[" is the last character, substr gets the length of the text, which is still allowed,
  // and the result is an empty text, not nullopt.
  const std::string_view reszta = podpis.substr(od + 1);
  return std::string(reszta.substr(0, reszta.find(']')));
}

std::optional<numer_kw> kw_z_podpisu(std::string_view podpis) {
  // The bracketed text is cut out first, so a number without a check digit does not take
  // the "]" into its last piece.
  auto reszta = kw_w_nawiasach(podpis);
  if (!reszta) return std::nullopt;
  numer_kw n;
  // Each call takes the piece before the next "/" off the front of the text, so the order of the
  // calls decides which piece is which: "KR1P/00012345/6" gives "KR1P", then "00012345", and
  // leaves "6" as the check digit.
  n.sad = wytnij_token(*reszta, '/');
  n.numer = wytnij_token(*reszta, '/');
  n.cyfra = std::move(*reszta);
  return n;
}

// --- scripts ---

namespace {

// The element of a click or a read: by selector, or the first element in document order
// whose attribute equals the value.
std::string element_selektora(std::string_view selektor) {
  return "document.querySelector(" + literal_js(selektor) + ")";
}

std::string element_atrybutu(std::string_view atrybut, std::string_view wartosc) {
  // The comparison is with the whole attribute: an element of class "csTTytul x" does not match
  // the value "csTTytul".
  return "(function getElementsWithAttributeValue(a,v){var all=document.getElementsByTagName('*');"
         "for(var i=0;i<all.length;i++){if(all[i].getAttribute(a)===v)return all[i];}return null;})(" +
         literal_js(atrybut) + "," + literal_js(wartosc) + ")";
}

std::string klik_elementu(const std::string& element) {
  // The element expression is passed in as an argument, so the page is searched once and the test
  // and the click use the same element. The dispatched event serves elements that have no click()
  // of their own.
  return "(function(e){if(!e)return 0;if(typeof e.click==='function'){e.click();}else{"
         "var ev=document.createEvent('MouseEvents');"
         "ev.initMouseEvent('click',true,true,window,0,0,0,0,0,false,false,false,false,0,null);"
         "e.dispatchEvent(ev);}return 1;})(" +
         element + ")";
}

std::string bez_cudzyslowow(std::string t) {
  // The browser answers with JSON text, so a string arrives in quotes. Only the outer pair goes;
  // escapes inside stay as they are, and a null result stays the text null.
  if (t.starts_with('"')) t.erase(0, 1);
  if (t.ends_with('"')) t.pop_back();
  return t;
}

}  // namespace

std::string skrypt_jest(std::string_view selektor) {
  return "(function jest_ekw(s){return document.querySelector(s)?1:0;})(" + literal_js(selektor) + ")";
}

std::string skrypt_klik(std::string_view selektor) { return klik_elementu(element_selektora(selektor)); }

std::string skrypt_klik_attr(std::string_view atrybut, std::string_view wartosc) {
  return klik_elementu(element_atrybutu(atrybut, wartosc));
}

std::string skrypt_txt_attr(std::string_view atrybut, std::string_view wartosc) {
  return "(function getres(e){return e?unescape(e.innerHTML):null;})(" + element_atrybutu(atrybut, wartosc) + ")";
}

std::string skrypt_tytulu() {
  return "(function get_tyt(){var e=document.getElementsByClassName('csTTytul');return e.length?e[0].innerHTML:null;})()";
}

std::string skrypt_naglowka() {
  return "(function get_naz(){var e=document.getElementsByTagName('h2');return e.length?e[0].innerHTML:null;})()";
}

std::string skrypt_html() { return "(function get_html(){return document.body?document.body.outerHTML:null;})()"; }

std::vector<std::string> skrypty_pola(std::string_view selektor, std::string_view wartosc) {
  // Setting value from a script fires no events, so those a user's typing would cause are sent by
  // hand around it. Each of the five scripts looks the element up again and does nothing when it
  // is missing.
  const std::string e = element_selektora(selektor);
  auto zdarzenie = [&e](const char* nazwa) {
    return "(function(e){if(e)e.dispatchEvent(new Event('" + std::string(nazwa) + "',{bubbles:true}));})(" + e + ")";
  };
  return {zdarzenie("focus"), "(function(e,v){if(e)e.value=v;})(" + e + "," + literal_js(wartosc) + ")",
          zdarzenie("input"), zdarzenie("change"), zdarzenie("blur")};
}

// --- operations on a page's browser ---

bool jest_element(przegladarka_www& p, std::string_view selektor) {
  // The script returns a number, so its JSON text is 1 without quotes. No answer counts as no
  // element.
  const auto w = p.uruchom_js(skrypt_jest(selektor));
  return w && *w == "1";
}

void klik_www(przegladarka_www& p, std::string_view selektor) { p.uruchom_js(skrypt_klik(selektor)); }

void klik_www_attr(przegladarka_www& p, std::string_view atrybut, std::string_view wartosc) {
  p.uruchom_js(skrypt_klik_attr(atrybut, wartosc));
}

std::string get_txt_www_attr(przegladarka_www& p, std::string_view atrybut, std::string_view wartosc) {
  const auto w = p.uruchom_js(skrypt_txt_attr(atrybut, wartosc));
  return w ? bez_cudzyslowow(*w) : std::string();
}

bool log_www(przegladarka_www& p, std::string_view podpis) {
  const auto kw = kw_z_podpisu(podpis);
  if (!kw) return false;
  // The table points into kw, which outlives the loop. Three fields with five scripts each make 15
  // runs, in the order court code, book number, check digit.
  const std::pair<const char*, const std::string*> pola[] = {
      {"#kodWydzialuInput", &kw->sad}, {"#numerKsiegiWieczystej", &kw->numer}, {"#cyfraKontrolna", &kw->cyfra}};
  for (const auto& [selektor, wartosc] : pola)
    for (const auto& s : skrypty_pola(selektor, *wartosc)) p.uruchom_js(s);
  return true;
}

// --- the automation ---

void automat_www::blad_ladowania(strona_www& s) {
  s.stan = "blad";
  s.licznik = 0;
  if (!tryb_auto) return;
  // The flag is cleared before the callback, so the callback already sees the run as ended.
  tryb_auto = false;
  if (bez_polaczenia) bez_polaczenia(s);
}

void automat_www::dokument_gotowy(strona_www& s) {
  // A repeated completion in this state must not set the interval and the timer again.
  if (s.stan == "a") return;
  s.stan = "a";
  m_zegar.ustaw_interwal(1000);
  m_zegar.wlacz(true);
}

void automat_www::tik(strona_www* aktywna, bool klik, int los) {
  // uruchom_js may let window events through while it waits, so a tick can arrive inside krok;
  // without this guard two steps would work on the same page state at once.
  if (m_w_tiku || !aktywna) return;
  m_w_tiku = true;
  // The timer goes off before the step, and krok switches it on again only where there is more to
  // wait for. A page without a browser or without "[" in its caption therefore stops ticking here.
  // The next interval is 900 to 1199 ms for los 0 to 299.
  m_zegar.wlacz(false);
  m_zegar.ustaw_interwal(900 + los);
  if (aktywna->przegladarka && aktywna->podpis.find('[') != std::string::npos) krok(*aktywna, klik);
  m_w_tiku = false;
}

void automat_www::krok(strona_www& s, bool klik) {
  przegladarka_www& p = *s.przegladarka;
  auto niepowodzenie = [this, &s] {
    ++s.licznik;
    // Failures 1 to 7 switch the timer on again; the eighth leaves it off, which tik has already
    // done. Outside a run nothing else happens.
    if (s.licznik < www_proby) {
      m_zegar.wlacz(true);
    } else if (tryb_auto) {
      // The page gives up: so does a run over the KW list, wherever it stopped.
      tryb_auto = false;
      if (przerwany) przerwany(s);
    }
  };
  // Each state sees what the earlier ones of the same tick left.
  if (s.stan == "a") {
    if (jest_element(p, "#kodWydzialuInput")) {
      // The form is filled even when klik is false. The page then stays in "a" with the timer off,
      // and the user presses the search.
      log_www(p, s.podpis);
      if (klik) {
        s.licznik = 0;
        s.stan = "b";
        m_zegar.wlacz(true);
      }
    } else {
      niepowodzenie();
    }
  }
  // Reached in the same tick that filled the form, and the state "c" below follows at once. Its
  // first look for the button thus comes right after the search click, and a miss there is already
  // the first of the eight.
  if (s.stan == "b") {
    klik_www(p, "#wyszukaj");
    s.licznik = 0;
    s.stan = "c";
    m_zegar.wlacz(true);
  }
  if (s.stan == "c") {
    if (jest_element(p, "#przyciskWydrukZwykly")) {
      klik_www(p, "#przyciskWydrukZwykly");
      if (tryb_auto) {
        s.licznik = 0;
        s.stan = "auto";
        m_zegar.wlacz(true);
      } else {
        // Done: the timer the search switched on in this same tick would press it again.
        m_zegar.wlacz(false);
      }
    } else {
      niepowodzenie();
    }
  }
  if (s.stan == "auto") {
    // The text must equal the first section's title exactly, so dzialy_kw() must not be empty.
    if (get_txt_www_attr(p, "class", "csTTytul") == dzialy_kw()[0].tytul) {
      // The timer is stopped before pobierz, so a timer the callback switches on stays on. The
      // return keeps the section loop below from acting in this tick on a state the callback may
      // have set.
      m_zegar.wlacz(false);
      if (pobierz) pobierz(s);
      return;
    }
    niepowodzenie();
  }
  for (const auto& d : dzialy_kw()) {
    if (s.stan != d.kod) continue;
    if (get_txt_www_attr(p, "class", "csTTytul") == d.tytul) {
      // The next section starts with its full number of checks.
      s.licznik = 0;
      // The print's completion goes on with the chain.
      m_zegar.wlacz(false);
      if (drukuj) drukuj(s);
    } else {
      // Section states give up after the same number of checks; przerwany is told only during a
      // run.
      niepowodzenie();
    }
    break;
  }
}

std::string msg_przerwania_kw(std::string_view podpis) {
  const auto kw = kw_w_nawiasach(podpis);
  // A caption without "[" is quoted whole in place of the number.
  return "Pobieranie KW przerwane na księdze " + kw.value_or(std::string(podpis)) +
         ": przeglądarka ksiąg wieczystych nie pokazała oczekiwanej strony w czasie " + std::to_string(www_proby) +
         " prób. Kolejne księgi z listy nie zostały pobrane.";
}

std::string msg_brak_polaczenia_kw(std::string_view podpis) {
  const auto kw = kw_w_nawiasach(podpis);
  return "Pobieranie KW przerwane na księdze " + kw.value_or(std::string(podpis)) +
         ": nie mogę otworzyć przeglądarki ksiąg wieczystych - brak połączenia z internetem albo serwer nie "
         "odpowiada. Kolejne księgi z listy nie zostały pobrane.";
}

std::string strona_bledu_www(std::string_view adres) {
  std::string a;
  // The address lands in HTML text, so its special characters are replaced. One pass over the
  // source keeps the "&" of an inserted entity from being replaced again: "a&b<" becomes
  // "a&amp;b&lt;".
  for (const char c : adres) {
    if (c == '<') a += "&lt;";
    else if (c == '>') a += "&gt;";
    else if (c == '&') a += "&amp;";
    else if (c == '"') a += "&quot;";
    else a += c;
  }
  return "<!DOCTYPE html><html lang=\"pl\"><head><meta charset=\"utf-8\"><title>Strona niedostępna</title></head>"
         "<body style=\"font-family:sans-serif;margin:3em\"><h2>Nie mogę otworzyć strony</h2><p>" + a +
         "</p><p>Brak połączenia z internetem albo serwer nie odpowiada. Sprawdź połączenie i odśwież stronę "
         "(przycisk „Odśwież” na pasku zakładki).</p></body></html>";
}

// --- addresses and captions ---

std::string adres_geoportalu(std::string_view host, double x1, double y1, double x2, double y2) {
  // Trailing slashes go, so the path appended below does not begin with a double one.
  std::string h(host);
  while (h.ends_with('/')) h.pop_back();
  return h + "/imap/Imgp_2.html?gpmap=gp0&bbox=" + liczba_txt(x1, 2) + "," + liczba_txt(y1, 2) + "," +
         liczba_txt(x2, 2) + "," + liczba_txt(y2, 2) + "&variant=KATASTER";
}

std::string adres_opisu_www(std::string_view strona) {
  std::string s(strona);
  if (!s.starts_with("https://") && !s.starts_with("http://")) return {};
  while (s.ends_with('/')) s.pop_back();
  return s + "/opis-programu/zakladka-www";
}

std::string podpis_strony_kw(std::string_view dz, std::string_view kw, bool dzialka) {
  // The counterpart of kw_z_podpisu: the slash in a parcel number such as "12/3" does no harm,
  // since reading starts after the "[".
  return (dzialka ? "dz. " : "") + std::string(dz) + " [" + std::string(kw) + "]";
}

namespace {
// Only the slashes are counted; the pieces may be empty or malformed.
bool pelny_numer(std::string_view kw) { return std::ranges::count(kw, '/') == 2; }

/// A LIKE pattern that matches `prefiks` literally, then anything (escape character "\").
std::string wzorzec_prefiksu(std::string_view prefiks) {
  // "126101_1" becomes "126101\_1%", so the "_" matches only itself.
  std::string w;
  for (char c : prefiks) {
    if (c == '%' || c == '_' || c == '\\') w += '\\';
    w += c;
  }
  return w + "%";
}
}  // namespace

std::optional<kw_dzialki> kw_dzialki_strony(kit::db::store& db, int64_t id, bool ar_map) {
  if (id < 1) return std::nullopt;
  const auto obj = db.retrieve("Obj", "id=?", {id}, "id,attr");
  if (!obj) return std::nullopt;
  const auto attr = kol_json(*obj, "Attr");
  kw_dzialki w;
  // The first of several numbers: the register's text joins older ones with "; ".
  const std::string tekst = kw_txt(wsk(attr));
  // Without a separator find_first_of gives npos and the whole text is kept.
  w.zapisany = obetnij_spacje(tekst.substr(0, tekst.find_first_of(",;")));
  w.roboczy = w.zapisany;
  const std::string idd = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), wsk(attr));
  w.etykieta = id_dz_czesc(idd, czesc_id::numer, ar_map);
  if (pelny_numer(w.roboczy)) {
    // roboczy keeps the stored number even when the digits differ; the choice is left to the
    // caller.
    if (const std::string f = kw_formatuj(w.roboczy); f != w.roboczy) w.wyliczony = f;
    return w;
  }
  // The number's digits: those after its last "/" (a court code's digit is no part of them).
  const auto ukosnik = w.roboczy.rfind('/');
  // "KR1P/12345" gives "12345", padded to "00012345"; a parcel with no number gives eight zeros,
  // and more than eight digits are left as they are.
  std::string cyfry = tylko_cyfry(ukosnik == std::string::npos ? w.roboczy : w.roboczy.substr(ukosnik + 1));
  if (cyfry.size() < 8) cyfry.insert(0, 8 - cyfry.size(), '0');
  std::string sad;
  // The neighbours of the same cadastral unit, in the order the database gives them; the
  // identifier's "_" is no wildcard.
  for (const auto& r : obj_lista(&db, "(typ=?) and (" + kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) + " like ? escape '\\')",
                                 {std::string("EGB_DzialkaEwidencyjna"), wzorzec_prefiksu(idd.substr(0, 8))},
                                 "id,attr")) {
    std::string kw = kw_txt(wsk(kol_json(r, "Attr")));
    if (!pelny_numer(kw)) continue;
    // The first complete number ends the search. When no neighbour has one, sad stays empty and
    // the number is built without a court code.
    sad = wytnij_token(kw, '/');
    break;
  }
  // The "0" only holds the place of the check digit, which kw_formatuj computes.
  w.roboczy = kw_formatuj(sad + "/" + cyfry + "/0");
  return w;
}

bool www_klik(int akt_user_id) { return opcje_sesji().czytaj(opc::www_klik1, std::to_string(akt_user_id)); }

}  // namespace dira
