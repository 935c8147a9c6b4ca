// The extract PDF of real parcels: the file passes qpdf's check, and its text shows the parcel
// id, the area, the land-use classes with their areas, the unit number, the KW number and the
// owners with their shares as the GML file holds them (read independently with xmllint).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "kit/pdf/pdf.h"
#include "kit/report/export.h"
#include "projekt_wypisu.h"
#include "registers/wypis_raport.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;
using dira::test::xpath;

// Matching on the local name spares declaring the GML namespaces to xmllint, whatever prefixes a
// file uses.
std::string el(const std::string& name) { return "*[local-name()='" + name + "']"; }
// The element of that class whose local id is the one a link points to.
std::string po_id(const std::string& klasa, const std::string& href) {
  // The id is what follows the last colon: "urn:a:b-1" gives "b-1". Without a colon rfind()
  // returns npos, npos + 1 wraps to 0 and the whole link is taken.
  const std::string uuid = href.substr(href.rfind(':') + 1);
  return "//" + el(klasa) + "[" + el("idIIP") + "//" + el("lokalnyId") + "='" + uuid + "']";
}
// XPath's string() takes the first node of a set and gives an empty string for an empty set, so an
// absent element reads as "".
std::string tekst(const fs::path& gml, const std::string& path) { return xpath(gml, "string(" + path + ")"); }
std::vector<std::string> hrefy(const fs::path& gml, const std::string& path) {
  std::vector<std::string> out;
  // xmllint prints the attributes as name="value" pairs parted by white space, so each word is one
  // link. In xlink:href="a:b" the match is at 6 and the word has 16 characters: the value starts
  // at 12 and is 16 - 6 - 7 = 3 long, without the closing quote.
  std::istringstream in(xpath(gml, path + "/@*[local-name()='href']"));
  for (std::string w; in >> w;)
    if (const size_t at = w.find("href=\""); at != std::string::npos && w.back() == '"')
      out.push_back(w.substr(at + 6, w.size() - at - 7));
  return out;
}

// A line of the text holding the words in this order.
bool wiersz_z(const std::string& txt, const std::vector<std::string>& slowa) {
  // Words are matched as substrings, and each search starts behind the previous hit, so one piece
  // of text cannot serve twice: {"R", "RV"} fails on a line that holds just "RV". An empty word
  // matches at once and asks nothing of the line.
  std::istringstream in(txt);
  for (std::string line; std::getline(in, line);) {
    size_t at = 0;
    bool ok = true;
    for (const auto& s : slowa) {
      at = line.find(s, at);
      if (at == std::string::npos) {
        ok = false;
        break;
      }
      at += s.size();
    }
    if (ok) return true;
  }
  return false;
}

// What the GML file says of one parcel, kept as text so that it can be searched for in the PDF
// unchanged. An empty kw or jednostka means the file gives none, and its check is skipped.
struct oczekiwane {
  std::string idd, pow, jednostka, kw;
  std::vector<std::vector<std::string>> klasy;    // OFU, OZU, OZK, area
  std::vector<std::vector<std::string>> udzialy;  // kind of right, share, then the subjects' names
};

// Follows the links from the parcel to its land uses and its register unit, then from the unit's
// shares to their subjects. It reads the GML alone, never the project's database, so an error of
// the import cannot hide in the expected values.
oczekiwane z_gml(const fs::path& gml, const std::string& idd) {
  oczekiwane o;
  o.idd = idd;
  const std::string dz = "//" + el("EGB_DzialkaEwidencyjna") + "[" + el("idDzialki") + "='" + idd + "']";
  o.pow = tekst(gml, dz + "/" + el("powierzchniaEwidencyjna"));
  o.kw = tekst(gml, dz + "/" + el("numerKW"));
  for (const auto& h : hrefy(gml, dz + "/" + el("klasouzytekWGranicachDzialki"))) {
    const std::string k = po_id("EGB_Klasouzytek", h);
    // A link that leads to no land use, or to one without OFU, adds no row to expect.
    if (tekst(gml, k + "//" + el("OFU")).empty()) continue;
    std::vector<std::string> r;
    for (const char* c : {"OFU", "OZU", "OZK"})
      if (const auto v = tekst(gml, k + "//" + el(c)); !v.empty()) r.push_back(v);
    // The area goes last because wiersz_z() wants the words in the order of the printed line;
    // codes the file leaves out are not in the row.
    r.push_back(tekst(gml, k + "/" + el("powierzchniaEwidencyjnaKlasouzytku")));
    o.klasy.push_back(r);
  }
  const auto jrg = hrefy(gml, dz + "/" + el("JRG2"));
  // The shares are found through the unit, so without one the land uses gathered above are all
  // there is to return.
  if (jrg.empty()) return o;
  o.jednostka = tekst(gml, po_id("EGB_JednostkaRejestrowaGruntow", jrg[0]) + "/" + el("idJednostkiRejestrowej"));
  const std::string uuid = jrg[0].substr(jrg[0].rfind(':') + 1);
  // The share points to the unit, not the other way, so the shares are picked by the end of their
  // link. XPath 1.0 has no ends-with(): for a 36-character id, substring() from length - 35 yields
  // the last 36 characters.
  const std::string udzial = "//" + el("EGB_UdzialWlasnosci") + "[.//" + el("JRG") + "/@*[local-name()='href' and substring(., string-length(.) - " +
                             std::to_string(uuid.size() - 1) + ")='" + uuid + "']]";
  // The leading zero turns an empty answer of xmllint into 0 where std::stoi would throw; "3"
  // becomes "03", still 3.
  const int ile = std::stoi("0" + xpath(gml, "count(" + udzial + ")"));
  for (int i = 1; i <= ile; ++i) {
    // XPath counts from 1, and the brackets make the index run over the whole set of shares
    // instead of within each parent.
    const std::string u = "(" + udzial + ")[" + std::to_string(i) + "]";
    // The kind of right by the register's code list, then the share.
    static const std::map<std::string, std::string> prawa = {
        {"1", "własność"}, {"2", "władanie samoistne"}, {"3", "udział we wpólnocie gruntowej"},
        {"4", "nieustalona własność"}, {"5", "wspólnota gruntowa"}};
    // A code outside the table leaves the first word empty, so the line is then checked for the
    // share alone.
    const auto prawo = prawa.find(tekst(gml, u + "/" + el("rodzajPrawa")));
    std::vector<std::string> r{prawo == prawa.end() ? std::string() : prawo->second,
                               tekst(gml, u + "/" + el("licznikUlamkaOkreslajacegoWartoscUdzialu")) + "/" +
                                   tekst(gml, u + "/" + el("mianownikUlamkaOkreslajacegoWartoscUdzialu"))};
    // The link does not tell the class of its subject, so each is tried in turn; a class that
    // holds no such id gives an empty name and adds nothing.
    for (const auto& h : hrefy(gml, u + "/" + el("podmiotUdzialuWlasnosci") + "//*")) {
      if (const auto n = tekst(gml, po_id("EGB_OsobaFizyczna", h) + "/" + el("pierwszyCzlonNazwiska")); !n.empty())
        r.push_back(n);
      // Just the first word of an institution's name is expected, so a long name broken over
      // several lines still matches. With no space, find() gives npos and the name stays whole.
      if (const auto n = tekst(gml, po_id("EGB_Instytucja", h) + "/" + el("nazwaPelna")); !n.empty())
        r.push_back(n.substr(0, n.find(' ')));
      // A marriage has no name of its own here: its links lead one step further, to the persons
      // whose surnames are expected.
      for (const auto& os : hrefy(gml, po_id("EGB_Malzenstwo", h) + "/*"))
        if (const auto n = tekst(gml, po_id("EGB_OsobaFizyczna", os) + "/" + el("pierwszyCzlonNazwiska")); !n.empty())
          r.push_back(n);
    }
    o.udzialy.push_back(r);
  }
  return o;
}

// Sums over all the parcels of one sprawdz_wypisy() call: rows of land uses and shares, and
// parcels that have a KW number or a unit.
struct sprawdzone {
  int klasy = 0, udzialy = 0, kw = 0, jednostki = 0;
};

// Counts what was compared, so that a reader of the GML that finds nothing cannot pass unseen.
sprawdzone sprawdz_wypisy(test::projekt_wypisu& p, const fs::path& gml, const std::vector<std::string>& idds) {
  sprawdzone ile;
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", kodek(p.k())));
  EXPECT_TRUE(t) << t.error().text;
  if (!t) return ile;
  opcje_wypisu opc;
  opc.schemat = &kodek(p.k());
  for (const auto& idd : idds) {
    SCOPED_TRACE(idd);
    // The expected values come from the file and the printed ones from the database; the parcel's
    // id is all they share.
    const auto ocz = z_gml(gml, idd);
    dane_wypisu d;
    EXPECT_EQ(zbierz_wypis(p.k(), p.dzialka(idd), rodzaj_wypisu::dzialka, d), wynik_wypisu::dzialka);
    kit::report::prepared_document doc;
    EXPECT_TRUE(przygotuj_wypis(p.k(), d, opc, *t, nullptr, doc, false));
    // One file name serves every parcel, so each PDF must be read before the next overwrites it.
    const auto pdf = p.katalog() / "wypis.pdf";
    EXPECT_TRUE(kit::report::export_pdf(doc, pdf));
    EXPECT_EQ(std::system(("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").c_str()), 0);
    const std::string txt = test::wyjscie("pdftotext -layout '" + pdf.string() + "' -");
    // An empty area would match any line with the id, so it is ruled out before the lines are
    // searched.
    EXPECT_FALSE(ocz.pow.empty());
    ile.klasy += static_cast<int>(ocz.klasy.size());
    ile.udzialy += static_cast<int>(ocz.udzialy.size());
    ile.kw += !ocz.kw.empty();
    ile.jednostki += !ocz.jednostka.empty();
    EXPECT_TRUE(wiersz_z(txt, {idd, ocz.pow})) << ocz.pow << "\n" << txt;
    if (!ocz.kw.empty()) EXPECT_TRUE(wiersz_z(txt, {idd, ocz.pow, ocz.kw})) << ocz.kw << "\n" << txt;
    if (!ocz.jednostka.empty()) EXPECT_TRUE(wiersz_z(txt, {"Numer jednostki rejestrowej:", ocz.jednostka})) << txt;
    for (const auto& k : ocz.klasy) EXPECT_TRUE(wiersz_z(txt, k)) << k.front() << " " << k.back() << "\n" << txt;
    for (const auto& u : ocz.udzialy) {
      EXPECT_TRUE(wiersz_z(txt, {u[0], u[1]})) << u[0] << " " << u[1] << "\n" << txt;
      // Names start at index 2, after the right and the share. They are sought in the whole text,
      // as they need not stand on the share's line.
      for (size_t i = 2; i < u.size(); ++i) EXPECT_NE(txt.find(u[i]), std::string::npos) << u[i] << "\n" << txt;
    }
  }
  return ile;
}

TEST(wypis_pdf, every_parcel_of_the_parcel_files) {
  std::vector<fs::path> pliki;
  for (const auto& e : fs::directory_iterator(test::shared_data("gml/egib2015-parcels")))
    if (e.path().extension() == ".gml") pliki.push_back(e.path());
  // Directory iteration has no set order; sorting makes the import, and so the row ids, the same
  // on every run.
  std::sort(pliki.begin(), pliki.end());
  ASSERT_EQ(pliki.size(), 15u);
  test::projekt_wypisu p(pliki);
  ASSERT_EQ(p.identyfikatory().size(), 15u);
  for (const auto& f : pliki) {
    const std::string idd = tekst(f, "//" + el("EGB_DzialkaEwidencyjna") + "/" + el("idDzialki"));
    ASSERT_FALSE(idd.empty()) << f;
    sprawdz_wypisy(p, f, {idd});
  }
}

TEST(wypis_pdf, twenty_parcels_of_the_county_file) {
  const auto gml = test::shared_data("gml/county-2015/poprawiony.gml");
  test::projekt_wypisu p({gml});
  auto ids = p.identyfikatory();
  ASSERT_GE(ids.size(), 20u);
  // The ids come ordered by row id, so these are the twenty parcels with the lowest ones.
  ids.resize(20);
  const auto ile = sprawdz_wypisy(p, gml, ids);
  // Every one of the twenty must have a unit, while the other counts need only pass a floor.
  EXPECT_EQ(ile.jednostki, 20);
  EXPECT_GT(ile.klasy, 20);
  EXPECT_GT(ile.udzialy, 20);
  EXPECT_GT(ile.kw, 0);
}

}  // namespace
