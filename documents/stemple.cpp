/*
 * Stores, lists, changes and deletes picture stamps through the server client, and draws the
 * picture of a text stamp. A stamp lives in two places under one id: a JSON record, which holds
 * its name, size and text, and a JPEG blob. Adding therefore writes the record first, because the
 * blob needs the id which that call returns. Changes fetch the record, alter a few fields and send
 * it back whole, so the remaining fields survive. The size in points is worked out from the same
 * resolution that goes into the JPEG.
 */
#include "documents/stemple.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

#include "kit/db/rest.h"
#include "kit/gis/image_dpi.h"
#include "kit/io/files.h"
#include "kit/json/doc.h"
#include "kit/text/rich_document.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace {

constexpr std::string_view tabela = "Dokument";
constexpr int dpi_domyslne = 300;

// Pixels to points at 72 to the inch, rounded to the nearest: 1240 px at 300 dpi is 297.6, so 298.
int punkty(int px, double dpi) { return static_cast<int>(std::lround(px / dpi * 72.0)); }

// Fetches a record for reading or changing. On failure it returns nothing and fills `blad`, which
// callers either pass on or reduce to blad_stempla::serwer.
std::optional<kit::json::doc> rekord(kit::db::rest_client* srv, int64_t id, blad_serwera& blad) {
  auto r = srv_rek_pobierz(srv, "dokument1", id);
  if (!r) {
    blad = r.error();
    return std::nullopt;
  }
  if (!*r) {
    blad = {"dokument1-get"};
    return std::nullopt;
  }
  // An answer without a positive ID counts as a failed fetch, so no caller goes on to edit and
  // store an empty record.
  const auto jest = (*r)->root().find("ID");
  if (!jest || jest->as_int().value_or(0) <= 0) {
    blad = {"dokument1-get"};
    return std::nullopt;
  }
  return std::move(**r);
}

// Builds "Dane" anew from the two sizes; whatever else an earlier "Dane" held is not carried over.
void ustaw_rozmiar(kit::json::node n, const rozmiar_stempla& r) {
  auto d = kit::json::doc::object();
  d.root().set_int("wys", r.wys);
  d.root().set_int("sze", r.sze);
  n.set("Dane", d.root());
}

// The JPEG as the stamp's content; 201 is the server's "stored".
bool wyslij_obraz(kit::db::rest_client* srv, int64_t id, const QByteArray& jpg) {
  return srv->put("blob", std::string_view(jpg.constData(), static_cast<size_t>(jpg.size())), tabela, id).status == 201;
}

}  // namespace

wynik_serwera<void> lista_stempli(kit::db::rest_client* srv, kit::mem::table& ti) {
  return dok_srv_lista(srv, ti, typ_stempla, "3", "", "nazwa", "", "id#i,nazwa,minver");
}

rozmiar_stempla rozmiar_obrazu(const QImage& img) {
  // Qt keeps dots per metre, and 0.0254 turns them into dpi: 11811 gives 299.9994, which the
  // rounding below makes 300. A missing vertical resolution takes the horizontal one.
  const bool brak = !kit::gis::has_own_resolution(img);
  const double dpi_x = brak ? dpi_domyslne : img.dotsPerMeterX() * 0.0254;
  const double dpi_y = brak || img.dotsPerMeterY() <= 0 ? dpi_x : img.dotsPerMeterY() * 0.0254;
  // A resolution rounded off by the metre of the file format is read back as the whole dpi.
  return {punkty(img.width(), std::round(dpi_x)), punkty(img.height(), std::round(dpi_y))};
}

wynik_serwera<rozmiar_stempla> rozmiar_z_rekordu(kit::db::rest_client* srv, int64_t id) {
  blad_serwera blad;
  auto r = rekord(srv, id, blad);
  if (!r) return std::unexpected(blad);
  rozmiar_stempla w;
  auto dane = r->root().find("Dane");
  // Declared outside the block below because `dane` may come to point into this parsed document,
  // which must live until the sizes are read.
  std::optional<kit::json::doc> z_tekstu;
  // "Dane" is accepted both as an object and as a string holding JSON. Text that does not parse
  // leaves `dane` a string, and the next check then returns the default 72 by 72, not an error.
  if (dane && dane->type() == kit::json::kind::string) {
    z_tekstu = kit::json::doc::parse(dane->str().value_or(""));
    if (z_tekstu) dane = z_tekstu->root();
  }
  if (!dane || dane->type() != kit::json::kind::object) return w;
  if (const auto s = dane->find("sze"); s && !s->is_null()) w.sze = static_cast<int>(s->as_int().value_or(72));
  if (const auto h = dane->find("wys"); h && !h->is_null()) w.wys = static_cast<int>(h->as_int().value_or(72));
  return w;
}

wynik_serwera<void> pobierz_obraz_stempla(kit::db::rest_client* srv, int64_t id, const std::filesystem::path& plik) {
  const auto r = srv ? srv->get("blob", {}, tabela, id) : kit::db::call_result{};
  // The order of the tests matters: the file is written only after a 200 with a non-empty body, so
  // a refused or empty answer leaves an existing `plik` as it was.
  if (r.status != 200 || r.body.empty() || !kit::io::write_file_atomic(plik, r.body))
    return std::unexpected(blad_serwera{"blob-get"});
  return {};
}

QByteArray jpeg_stempla(const QImage& img) {
  QImage biale(img.size(), QImage::Format_RGB32);
  biale.fill(Qt::white);
  {
    // The painter must end before the image is encoded, hence the block of its own.
    QPainter p(&biale);
    p.drawImage(0, 0, img);
  }
  // A new QImage starts with a default resolution, so the source's is copied over for the JPEG to
  // carry.
  biale.setDotsPerMeterX(img.dotsPerMeterX());
  biale.setDotsPerMeterY(img.dotsPerMeterY());
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  biale.save(&b, "JPG", 95);
  return out;
}

std::expected<int64_t, blad_stempla> dodaj_stempel(kit::db::rest_client* srv, const QImage& img,
                                                   std::string_view nazwa_pliku, std::string_view nazwa, int64_t user,
                                                   const std::optional<QByteArray>& tekst) {
  if (img.isNull()) return std::unexpected(blad_stempla::obraz);
  if (!srv) return std::unexpected(blad_stempla::serwer);
  // The fallback passed here is the one rozmiar_obrazu assumes, so the JPEG and the recorded size
  // agree for a picture without a resolution.
  const QByteArray jpg = jpeg_stempla(kit::gis::with_resolution_or(img, dpi_domyslne));
  auto d = kit::json::doc::object();
  auto n = d.root();
  n.set_int("User", user);
  n.set_bool("Visible", true);
  n.set_text("Typ", typ_stempla);
  // 1 marks a stamp made from text; tekst_stempla gives back "Link" only for such records.
  n.set_int("minVer", tekst ? 1 : 0);
  n.set_text("NazwaPliku", nazwa_pliku);
  n.set_text("Nazwa", nazwa);
  ustaw_rozmiar(n, rozmiar_obrazu(img));
  if (tekst) n.set_text("Link", std::string_view(tekst->constData(), static_cast<size_t>(tekst->size())));
  // Id 0 asks for a new record; the changing functions below pass the existing id instead.
  const auto id = srv_rek_dodaj(srv, "dokument1", d.write(), 0);
  if (!id || *id <= 0) return std::unexpected(blad_stempla::serwer);
  if (!wyslij_obraz(srv, *id, jpg)) {
    // A stamp without its picture would place nothing: the record goes again.
    (void)srv->del("dokument1", tabela, *id);
    return std::unexpected(blad_stempla::serwer);
  }
  return *id;
}

std::expected<int64_t, blad_stempla> dodaj_stempel_z_pliku(kit::db::rest_client* srv, const std::filesystem::path& plik,
                                                           std::string_view nazwa, int64_t user) {
  QImage img;
  if (!img.load(QString::fromStdString(plik.string()))) return std::unexpected(blad_stempla::obraz);
  // The content is encoded again as JPEG, so the stored name follows: "podpis.png" becomes
  // "podpis.jpg".
  std::filesystem::path jpg = plik.filename();
  jpg.replace_extension(".jpg");
  return dodaj_stempel(srv, img, jpg.string(), nazwa, user);
}

std::expected<void, blad_stempla> zmien_stempel_tekstowy(kit::db::rest_client* srv, int64_t id, const QImage& img,
                                                         const QByteArray& tekst) {
  if (img.isNull()) return std::unexpected(blad_stempla::obraz);
  blad_serwera blad;
  auto r = rekord(srv, id, blad);
  if (!r) return std::unexpected(blad_stempla::serwer);
  ustaw_rozmiar(r->root(), rozmiar_obrazu(img));
  r->root().set_text("Link", std::string_view(tekst.constData(), static_cast<size_t>(tekst.size())));
  const auto z = srv_rek_dodaj(srv, "dokument1", r->write(), id);
  // The picture is sent only once the record has been accepted, since `||` stops at a failed `z`.
  if (!z || !wyslij_obraz(srv, id, jpeg_stempla(img))) return std::unexpected(blad_stempla::serwer);
  return {};
}

wynik_serwera<void> zmien_nazwe_stempla(kit::db::rest_client* srv, int64_t id, std::string_view nazwa) {
  blad_serwera blad;
  auto r = rekord(srv, id, blad);
  if (!r) return std::unexpected(blad);
  r->root().set_text("Nazwa", nazwa);
  const auto z = srv_rek_dodaj(srv, "dokument1", r->write(), id);
  if (!z) return std::unexpected(z.error());
  return {};
}

wynik_serwera<void> usun_stempel(kit::db::rest_client* srv, int64_t id) {
  if (!srv) return std::unexpected(blad_serwera{"blob-del"});
  // The picture first; a record whose picture is gone already answers that too.
  const auto b = srv->del("blob", tabela, id);
  // 404 passes as well, so a deletion that stopped after the picture can be repeated and still
  // reach the record.
  if (b.status != 200 && b.status != 404) return std::unexpected(blad_serwera{"blob-del"});
  const auto r = srv->del("dokument1", tabela, id);
  if (r.status != 200) return std::unexpected(blad_serwera{"dokument1-del"});
  return {};
}

// Three outcomes: an error when the record cannot be fetched, an empty optional for a picture
// stamp, and otherwise the text, which is an empty string when "Link" is missing.
wynik_serwera<std::optional<QByteArray>> tekst_stempla(kit::db::rest_client* srv, int64_t id) {
  blad_serwera blad;
  auto r = rekord(srv, id, blad);
  if (!r) return std::unexpected(blad);
  const auto mv = r->root().find("minVer");
  if (!mv || mv->as_int().value_or(0) != 1) return std::optional<QByteArray>();
  const auto link = r->root().find("Link");
  const std::string t = link ? link->str().value_or("") : std::string();
  return std::optional<QByteArray>(QByteArray::fromStdString(t));
}

QImage obraz_tekstu(kit::text::rich_document& d) {
  // Replaces the page setup of the caller's document. At 1440 twips to the inch the text width is
  // 11906 - 144 = 11762 twips, about 2450 pixels at 300 dpi.
  d.page = kit::text::page_setup{.width_tw = 11906, .height_tw = 16838, .left_tw = 72, .right_tw = 72, .top_tw = 72,
                                 .bottom_tw = 72};
  return kit::text::crop_to_content(d.render_text(300), 3);
}

}  // namespace dira
