#pragma once
// The small server both client tests run against: users with password hashes, a document table
// with a blob column, a blob service and a sign-in that gives admin the write right.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "kit/db/server.h"
#include "kit/db/store.h"

namespace kit::db::test {

constexpr uint32_t right_write = 2;

inline model server_model(std::string root = {}) {
  model m;
  m.root = std::move(root);
  m.tables.push_back({"AuthUser", {{"LogonName", col_type::text}, {"PasswordHash", col_type::text}}, {"LogonName"}});
  m.tables.push_back({"Dokument", {{"Nazwa", col_type::text}, {"Dok", col_type::blob}}, {}});
  return m;
}

/// The blob service and the sign-in; each test adds its own services.
inline service_registry base_registry() {
  service_registry reg;
  method_options raw;
  raw.raw_body = true;
  raw.max_body = size_t{8} << 20;
  reg.add("blob", http_verb::get | http_verb::put, [](request_ctx& ctx, store& s) -> call_result {
    if (ctx.verb == http_verb::put) {
      const auto* p = reinterpret_cast<const std::byte*>(ctx.body.data());
      return s.update_blob(ctx.table, ctx.id, "Dok", std::span(p, ctx.body.size())) ? call_result{201, {}}
                                                                                     : call_result{404, error_body(404, "Not Found")};
    }
    const auto b = s.retrieve_blob(ctx.table, ctx.id, "Dok");
    if (!b) return {404, error_body(404, "Not Found")};
    return {200, std::string(reinterpret_cast<const char*>(b->data()), b->size())};
  }, raw);
  reg.sign_in = [](store& s, std::string_view login, std::string_view password,
                   const unlocked_runner& unlocked) -> std::optional<signed_in> {
    auto u = s.retrieve("AuthUser", "LogonName=?", {std::string(login)});
    if (!u) return std::nullopt;
    const std::string stored = kit::to_text((*u)["PasswordHash"]);
    bool ok = false;
    run_unlocked(unlocked, [&] { ok = verify_password(password, stored); });
    if (!ok) return std::nullopt;
    return signed_in{{u->id, std::string(login), std::string(login)}, login == "admin" ? right_write : 0u};
  };
  return reg;
}

/// Users "admin" and "jan" (password: login + "-haslo") and document 1 with the given name.
inline void seed(store& s, const std::string& document) {
  for (const char* login : {"admin", "jan"}) {
    record u = s.new_record("AuthUser");
    u["LogonName"] = std::string(login);
    u["PasswordHash"] = hash_password(std::string(login) + "-haslo", 1000);  // quick hashes for the fixture
    ASSERT_GT(s.add("AuthUser", u), 0);
  }
  record d = s.new_record("Dokument");
  d["Nazwa"] = document;
  ASSERT_EQ(s.add("Dokument", d), 1);
}

}  // namespace kit::db::test
