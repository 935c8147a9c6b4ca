#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"

namespace kit::db {

bool rest_client::worth_signing_in_again(const call_result& r) {
  return r.status == 401 || (r.status == 403 && r.body.find(password_change_required_text) == std::string::npos);
}

namespace {

constexpr uint32_t all_rights = 0xFFFFFFFFu;

/// The server's services called directly, over a store of the local file.
class inprocess_client final : public rest_client {
 public:
  inprocess_client(std::unique_ptr<store> s, service_registry& registry, bool authenticate)
      : m_store(std::move(s)), m_registry(registry), m_authenticate(authenticate) {}

  call_result get(std::string_view method, const query_list& query, std::string_view table, int64_t id) override {
    request_ctx ctx = request(http_verb::get, table, id);
    for (const auto& [name, value] : query) ctx.query.emplace(name, value);
    return call(method, ctx);
  }

  call_result put(std::string_view method, std::string_view body, std::string_view table, int64_t id) override {
    request_ctx ctx = request(http_verb::put, table, id);
    ctx.body = body;
    return call(method, ctx);
  }

  call_result del(std::string_view method, std::string_view table, int64_t id) override {
    request_ctx ctx = request(http_verb::del, table, id);
    return call(method, ctx);
  }

  bool time_sync() override { return true; }  // same process, same clock

  bool sign_in(std::string_view login, std::string_view password) override {
    m_signed_in = false;
    m_user = {};
    m_rights = 0;
    m_stamp.clear();
    m_sign_in_status = 401;
    if (!m_registry.sign_in) return false;
    const auto who = m_registry.sign_in(*m_store, login, password, {});
    if (!who) return false;
    m_user = who->user;
    m_rights = who->rights;
    if (m_registry.account_check) {
      const auto state = m_registry.account_check(*m_store, m_user.id);
      if (!state) return false;
      m_stamp = state->stamp;
    }
    m_signed_in = true;
    m_sign_in_status = 200;
    return true;
  }

  const session_user& user() const override { return m_user; }
  store* local_store() override { return m_store.get(); }

 private:
  request_ctx request(http_verb verb, std::string_view table, int64_t id) const {
    request_ctx ctx;
    ctx.verb = verb;
    ctx.table = table;
    ctx.id = id;
    ctx.user_id = m_user.id;
    ctx.logon = m_user.logon;
    ctx.rights = m_authenticate ? m_rights : all_rights;
    return ctx;
  }

  call_result call(std::string_view method, request_ctx& ctx) {
    call_result r = attempt(method, ctx);
    if (worth_signing_in_again(r) && on_auth_failed && on_auth_failed()) {
      // The handler may have signed in again: the repeated call carries the new session.
      request_ctx again = request(ctx.verb, ctx.table, ctx.id);
      again.query = ctx.query;
      again.body = ctx.body;
      r = attempt(method, again);
    }
    return r;
  }

  call_result attempt(std::string_view method, request_ctx& ctx) {
    if (m_authenticate && m_signed_in && !still_signed_in(ctx)) m_signed_in = false;
    if (m_authenticate && !m_signed_in) {
      if (!m_registry.is_public(method)) return {401, error_body(401, "Unauthorized")};
      ctx.user_id = 0;
      ctx.logon.clear();
      ctx.rights = 0;
    }
    call_result r = m_registry.dispatch(method, ctx, *m_store);
    if (ctx.renew_session && m_signed_in && m_registry.account_check)
      if (const auto state = m_registry.account_check(*m_store, m_user.id)) m_stamp = state->stamp;
    if (ctx.after) ctx.after(*m_store, {});
    return r;
  }

  /// The account is read again on every call, as the HTTP server does: a deactivated account
  /// or a changed password ends the session; rights follow the account.
  bool still_signed_in(request_ctx& ctx) {
    if (!m_registry.account_check) return true;
    const auto state = m_registry.account_check(*m_store, m_user.id);
    if (!state || state->stamp != m_stamp) return false;
    m_rights = state->rights;
    ctx.rights = state->rights;
    ctx.password_change_required = state->password_change_required;
    return true;
  }

  std::unique_ptr<store> m_store;
  service_registry& m_registry;
  bool m_authenticate;
  bool m_signed_in = false;
  session_user m_user;
  uint32_t m_rights = 0;
  std::string m_stamp;
};

}  // namespace

std::unique_ptr<rest_client> make_inprocess(const std::filesystem::path& db, const model& m,
                                            service_registry& registry, bool authenticate) {
  auto s = store::open(db, m);
  if (!s) return nullptr;
  return std::make_unique<inprocess_client>(std::move(*s), registry, authenticate);
}

}  // namespace kit::db
