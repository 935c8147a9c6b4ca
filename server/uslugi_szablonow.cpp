/*
 * Deletes documents and their contents, and keeps, lists and hands out the earlier contents of
 * each document. Reading and changing follow different rules: one check decides who sees a
 * document, a stricter one who may change it, and a version has no rights of its own but takes
 * those of its document. The two functions that keep a version must run before the new content is
 * written, since they copy what the record still holds.
 */
#include "server/uslugi_szablonow.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "server/konta.h"
#include "server/odpowiedzi.h"
#include "server/uslugi_dokumenty.h"
#include "server/uslugi_konta.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr std::string_view dokumenty = "Dokument";
constexpr std::string_view wersje_tab = "DokumentWersja";

bool admin(const request_ctx& ctx) { return (ctx.rights & prawo_admin) != 0; }

// Four ways to see a document: as administrator, as its owner, because the shared account owns it,
// or because wlasciciel_konta names its owner for this account. That last lookup comes last, so it
// runs only when the cheaper comparisons fail.
bool widzi(store& s, const request_ctx& ctx, int64_t user) {
  return admin(ctx) || user == ctx.user_id || user == konto_wspolne || user == wlasciciel_konta(s, ctx.user_id);
}

/// The owner of the record for a change: nullopt with the refusal when it may not be changed.
std::optional<call_result> odmowa_zmiany(store& s, const request_ctx& ctx) {
  const auto r = s.retrieve(dokumenty, ctx.id, "ID,User,Typ");
  if (!r) return odmowa(404, "Not Found");
  // Seeing is not enough to change: a document of the shared account is visible to everyone here,
  // yet only an administrator or the shared account itself passes this line.
  if (!admin(ctx) && user_rekordu(*r) != ctx.user_id) return odmowa(403, "Forbidden");
  // The shared download-service list: administrators only, also for an entry of one's own.
  if (!admin(ctx) && kit::json::same_name(kit::to_text((*r)["Typ"]), typ_listy_uslug)) return odmowa(403, "Forbidden");
  return std::nullopt;
}

call_result wersje(request_ctx& ctx, store& s) {
  if (!kit::json::same_name(ctx.table, dokumenty)) return odmowa(404, "Not Found");
  const auto r = s.retrieve(dokumenty, ctx.id, "ID,User");
  // A document the account may not see answers just like one that does not exist, so the reply
  // does not reveal it.
  if (!r || !widzi(s, ctx, user_rekordu(*r))) return odmowa(404, "Not Found");
  // The size is computed inside the database, so listing versions loads none of their contents.
  const auto lista = s.execute_list(
      "select ID, Data, length(Dok) from DokumentWersja where Dokument=? order by ID desc", {ctx.id});
  if (!lista) return odmowa(500, "Not Read");
  auto out = kit::json::doc::array();
  for (const auto& w : lista->rows) {
    auto e = kit::json::doc::object();
    e.root().set_int("ID", std::get<int64_t>(w[0]));
    e.root().set_text("Data", kit::to_text(w[1]));
    // The length of a null content is null, not a number, and is shown as 0.
    const auto* n = std::get_if<int64_t>(&w[2]);
    e.root().set_int("Rozmiar", n ? *n : 0);
    out.root().push_back(e.root());
  }
  return {200, out.write()};
}

call_result wersja(request_ctx& ctx, store& s) {
  if (!kit::json::same_name(ctx.table, dokumenty)) return odmowa(404, "Not Found");
  // Although the request is made on Dokument, the id here is that of a version; its document is
  // found through the version's own column and then checked for visibility.
  const auto w = s.retrieve(wersje_tab, ctx.id, "ID,Dokument");
  if (!w) return odmowa(404, "Not Found");
  const auto* dok = std::get_if<int64_t>(&(*w)["Dokument"]);
  const auto r = dok ? s.retrieve(dokumenty, *dok, "ID,User") : std::nullopt;
  if (!r || !widzi(s, ctx, user_rekordu(*r))) return odmowa(404, "Not Found");
  if (ctx.answer_to_file) {
    // Handed out from a file a piece at a time: a slow reader pins no memory.
    const int fd = plik_odpowiedzi();
    if (fd < 0) return odmowa(500, "Not Read");
    if (!s.read_blob(wersje_tab, ctx.id, "Dok", fd)) {
      ::close(fd);
      return odmowa(404, "Not Found");
    }
    // From here the request holds the descriptor and this function must not close it; on the
    // failed read above it was still ours to close.
    ctx.answer_fd = fd;
    return {200, {}};
  }
  const auto b = s.retrieve_blob(wersje_tab, ctx.id, "Dok");
  if (!b) return odmowa(404, "Not Found");
  // Built with an explicit length, so zero bytes inside the content survive.
  return {200, std::string(reinterpret_cast<const char*>(b->data()), b->size())};
}

}  // namespace

call_result usun_dokument(request_ctx& ctx, store& s) {
  if (auto o = odmowa_zmiany(s, ctx)) return *o;
  // The versions go first: if this step fails the document is still there and the deletion can be
  // asked for again.
  if (!s.execute("delete from DokumentWersja where Dokument=?", {ctx.id})) return odmowa(500, "Not Deleted");
  return s.remove(dokumenty, ctx.id) ? call_result{200, std::to_string(ctx.id)} : odmowa(500, "Not Deleted");
}

call_result usun_tresc(request_ctx& ctx, store& s) {
  if (auto o = odmowa_zmiany(s, ctx)) return *o;
  // Only the content becomes null; the record and the versions kept so far remain, and the content
  // removed is not added to them.
  return s.update_field(dokumenty, ctx.id, "Dok", std::monostate{}) ? call_result{200, {}}
                                                                    : odmowa(500, "Not Deleted");
}

bool zachowaj_wersje(store& s, int64_t id, std::string_view nowa) {
  const auto stara = s.retrieve_blob(dokumenty, id, "Dok");
  if (!stara || stara->empty()) return true;
  // Sizes are compared first, so memcmp never reads past the shorter content. Saving the same
  // bytes again makes no version.
  if (stara->size() == nowa.size() && std::memcmp(stara->data(), nowa.data(), nowa.size()) == 0) return true;
  auto w = s.new_record(wersje_tab);
  w["Dokument"] = id;
  // The moment the content was replaced, not the moment it was written.
  w["Data"] = kit::json::now_local();
  w["Dok"] = *stara;
  if (s.add(wersje_tab, w) <= 0) return false;
  // Only the newest versions stay.
  return s.execute(
      "delete from DokumentWersja where Dokument=? and ID not in "
      "(select ID from DokumentWersja where Dokument=? order by ID desc limit ?)",
      {id, id, int64_t{max_wersji}});
}

int plik_odpowiedzi() {
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec);
  // A file without a name, which the kernel frees with its last descriptor. Not every file system
  // offers this, hence the second way below.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // mkostemp writes the chosen name over the X's, so it needs a string of its own that can be
  // changed.
  std::string nazwa = (dir / "dirak5-XXXXXX").string();
  fd = ::mkostemp(nazwa.data(), O_CLOEXEC);
  // The name is removed at once; the open descriptor keeps the file alive until it is closed.
  if (fd >= 0) ::unlink(nazwa.c_str());
  return fd;
}

bool zachowaj_wersje(store& s, int64_t id, int fd, uint64_t size) {
  const auto stara = s.blob_size(dokumenty, id, "Dok");
  // No content, an empty one or one equal to the file leaves nothing to keep, and that counts as
  // success.
  if (!stara || *stara == 0 || s.blob_equals(dokumenty, id, "Dok", fd, size)) return true;
  auto w = s.new_record(wersje_tab);
  w["Dokument"] = id;
  w["Data"] = kit::json::now_local();
  // The record is added without its content, because the copy needs the ID of a row to write into.
  const int64_t wid = s.add(wersje_tab, w);
  // Copied a piece at a time: a large content never sits in memory.
  if (wid <= 0 || !s.copy_blob(dokumenty, id, "Dok", wersje_tab, wid)) return false;
  return s.execute(
      "delete from DokumentWersja where Dokument=? and ID not in "
      "(select ID from DokumentWersja where Dokument=? order by ID desc limit ?)",
      {id, id, int64_t{max_wersji}});
}

void dodaj_uslugi_wersji(kit::db::service_registry& registry) {
  using kit::db::http_verb;
  registry.add("wersje", http_verb::get, wersje, prawo_konto);
  kit::db::method_options tresc;
  tresc.rights = prawo_konto;
  tresc.raw_body = true;  // the bytes of a content, as "blob" answers them
  registry.add("wersja", http_verb::get, wersja, tresc);
}

}  // namespace dira
