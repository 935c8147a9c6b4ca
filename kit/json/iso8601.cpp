/*
 * Converts between date_time values and ISO 8601 text, reads the local clock, and makes GUID
 * texts. Date parsing and calendar arithmetic are delegated to kit/civil.h, with extra refusals
 * and rounding added here. Both GUID functions fill 16 bytes, from a hash or a random generator,
 * stamp the version and variant bits and share one formatter.
 */
#include "kit/json/iso8601.h"

#include "kit/civil.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace kit::json {

int64_t days_from_civil(int year, int month, int day) { return kit::days_from_civil(year, month, day); }

std::optional<date_time> parse_iso8601(std::string_view s) {
  // A blank between date and time is a database habit, not ISO 8601.
  if (s.find(' ') != std::string_view::npos) return std::nullopt;
  const auto t = kit::parse_iso(s);
  if (!t || t->year < 1) return std::nullopt;
  return kit::to_date_time(*t);
}

std::string format_iso8601(date_time d, iso_form form) {
  if (no_date(d)) return {};
  // Rounding comes before the split into fields, so a carry reaches the date: 45000.999999 days is
  // 3888086399.9 seconds, rounds to 3888086400 and prints as day 45001 at 00:00:00, in the date
  // form too.
  const auto secs = std::llround(d.days * 86400.0);
  const civil_time c = kit::to_civil(date_time{static_cast<double>(secs) / 86400.0});
  char buf[64];
  switch (form) {
    case iso_form::extended_seconds:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                    c.second);
      break;
    case iso_form::basic:
      std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
      break;
    case iso_form::date:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
      break;
  }
  return buf;
}

date_time now_local() {
  const auto now = std::chrono::system_clock::now();
  // Seconds and milliseconds come from one clock reading, so they belong together: 1700000000123
  // splits into 1700000000 and 123.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return kit::to_date_time({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec, static_cast<int>(ms % 1000)});
}

namespace {

std::string guid_text(const std::array<unsigned char, 16>& b, const char* hex) {
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    // Dashes before these bytes give the groups 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string name_guid(std::string_view namespace_guid, std::string_view name) {
  std::array<unsigned char, 16> ns{};
  size_t n = 0;
  for (const char c : namespace_guid) {
    // Dashes are skipped wherever they stand, so 32 bare digits work too; braces are refused.
    if (c == '-') continue;
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0 || n >= 32) return {};
    // The high half comes first: "6b" stores 0x60, then adds 0x0B to give 0x6B.
    ns[n / 2] = static_cast<unsigned char>(ns[n / 2] | (n % 2 ? v : v << 4));
    ++n;
  }
  if (n != 32) return {};
  // The hash covers the 16 namespace bytes, not their text, so the namespace's letter case does
  // not matter; the name's does.
  std::string dane(reinterpret_cast<const char*>(ns.data()), ns.size());
  dane.append(name);
  unsigned char skrot[EVP_MAX_MD_SIZE];
  unsigned int dl = 0;
  if (EVP_Digest(dane.data(), dane.size(), skrot, &dl, EVP_sha1(), nullptr) != 1 || dl < 16) return {};
  std::array<unsigned char, 16> b{};
  std::copy_n(skrot, 16, b.begin());
  // Overwrites only the top bits: 0xA7 becomes 0x57 here, and 0xFF becomes 0xBF in b[8].
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x50);  // version 5
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return guid_text(b, "0123456789abcdef");
}

std::string new_guid() {
  // Each thread seeds its own generator once, on its first call, so calls need no lock.
  thread_local std::mt19937_64 gen{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }()};
  std::array<unsigned char, 16> b{};
  for (size_t i = 0; i < 16; i += 8) {
    const uint64_t r = gen();
    for (size_t k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return guid_text(b, "0123456789ABCDEF");
}

}  // namespace kit::json
