/*
 * Builds a plain-text e-mail as one string and hands it to libcurl over SMTP. send_mail checks the
 * URL scheme and both addresses first, because mail_text puts the addresses into the headers as
 * they are. The finished text stays in a local string, and on_read copies it out in pieces through
 * an upload cursor while curl_easy_perform blocks. The only mutable state kept between calls is
 * the once-flag of libcurl's set-up. read_secret_file stands apart and uses no network.
 */
#include "kit/net/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <span>

#include "kit/io/base64.h"

namespace kit::net {
namespace {

void global_init() {
  // Global set-up is not thread-safe in every libcurl build, so concurrent first callers wait here
  // until one of them has done it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string base64(std::string_view text) {
  return kit::io::base64_encode(std::as_bytes(std::span(text.data(), text.size())));
}

// Bytes of a multi-byte UTF-8 character fail whether char is signed (negative, below 0x20) or
// unsigned (above 0x7E).
bool printable_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

/// RFC 2047: UTF-8 encoded words of at most 75 characters, cut between characters and
/// folded onto continuation lines. Plain printable ASCII stays as it is.
std::string encode_header_text(std::string_view text) {
  // CR and LF are not printable, so a subject holding them is encoded and cannot start a new
  // header line. Plain text containing "=?" is encoded too, or a reader could take it for an
  // encoded word.
  if (printable_ascii(text) && text.find("=?") == std::string_view::npos) return std::string(text);
  constexpr size_t max_bytes = 45;  // 60 Base64 characters + "=?UTF-8?B?" "?=" = 72
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // If byte i + 45 is a continuation byte, the cut moves back to the start of that character: a
    // two-byte letter at offsets 44 and 45 leaves 44 bytes in this word and opens the next. The
    // bound end > i + 1 keeps the loop advancing on malformed input made of continuation bytes.
    size_t end = std::min(text.size(), i + max_bytes);
    while (end < text.size() && end > i + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(text.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

/// RFC 5322 date in UTC, with English names whatever the locale.
std::string mail_date(std::time_t now) {
  // Fixed tables, since strftime would take the names from the current locale.
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  gmtime_r(&now, &t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday], t.tm_mday,
                months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// Four 32-bit random values give 32 hex digits, four bits at a time. The domain is what follows
// the sender's last "@", or "localhost" without one.
std::string message_id(std::string_view sender) {
  std::random_device rd;
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t v = rd();
    for (int k = 0; k < 8; ++k, v >>= 4) id += hex[v & 15];
  }
  const auto at = sender.rfind('@');
  return "<" + id + "@" + std::string(at == std::string_view::npos ? "localhost" : sender.substr(at + 1)) + ">";
}

/// The body in canonical form (CR LF line ends) as Base64 lines of 76 characters.
std::string body_base64(std::string_view body) {
  std::string crlf;
  crlf.reserve(body.size() + body.size() / 32);
  for (size_t i = 0; i < body.size(); ++i) {
    // A CR is added only before a bare LF: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
    // The i == 0 test guards the look at the byte before.
    if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r')) crlf += '\r';
    crlf += body[i];
  }
  const std::string b = base64(crlf);
  std::string out;
  // 76 characters carry 57 bytes of the body, so no Base64 group of four is split. An empty body
  // gives no line.
  for (size_t i = 0; i < b.size(); i += 76) out += b.substr(i, 76) + "\r\n";
  return out;
}

// Read position in a text it does not own; the text must outlive the transfer.
struct upload {
  std::string_view data;
  size_t offset = 0;
};

// libcurl's read callback: hands over at most size * count bytes and advances the cursor. Once the
// text is used up it returns 0, which libcurl takes as the end of the data.
size_t on_read(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<upload*>(user);
  const size_t n = std::min(size * count, u->data.size() - u->offset);
  std::memcpy(buffer, u->data.data() + u->offset, n);
  u->offset += n;
  return n;
}

// Two overloads let one deleter type serve both the handle and the recipient list.
struct curl_deleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Accepts "a@b"; refuses "@b", "a@", "a@b@c" and an empty string.
bool plain_address(std::string_view address) {
  const auto at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  // The range test comes first for a reason: strchr also finds the terminating NUL, but a NUL byte
  // has already failed c > 0x20.
  return std::all_of(address.begin(), address.end(),
                     [](char c) { return c > 0x20 && c < 0x7F && !std::strchr("<>()[],;:\"\\", c); });
}

std::string mail_text(const mail_settings& settings, const mail_message& message) {
  std::string m;
  m += "Date: " + mail_date(std::time(nullptr)) + "\r\n";
  m += "From: <" + settings.sender + ">\r\n";
  m += "To: <" + message.to + ">\r\n";
  m += "Subject: " + encode_header_text(message.subject) + "\r\n";
  m += "Message-ID: " + message_id(settings.sender) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "\r\n";
  m += body_base64(message.body);
  return m;
}

kit::result<void> send_mail(const mail_settings& settings, const mail_message& message) {
  const bool smtps = settings.url.starts_with("smtps://");
  if (!smtps && !settings.url.starts_with("smtp://"))
    return std::unexpected(kit::error{"Adres serwera poczty musi zaczynać się od smtp:// lub smtps://"});
  if (!plain_address(settings.sender)) return std::unexpected(kit::error{"Zły adres nadawcy poczty"});
  if (!plain_address(message.to)) return std::unexpected(kit::error{"Zły adres odbiorcy poczty"});

  global_init();
  std::unique_ptr<CURL, curl_deleter> c(curl_easy_init());
  if (!c) return std::unexpected(kit::error{"Brak biblioteki curl"});
  CURL* h = c.get();
  // libcurl copies neither this text nor the recipient list below, so both must stay alive until
  // curl_easy_perform has returned.
  const std::string text = mail_text(settings, message);
  upload up{text};
  const std::string from = "<" + settings.sender + ">";
  std::unique_ptr<curl_slist, curl_deleter> rcpt(curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
  char errbuf[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, settings.url.c_str());
  // Keeps the handle to the two mail schemes, whatever else libcurl was built with.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(h, CURLOPT_READFUNCTION, on_read);
  curl_easy_setopt(h, CURLOPT_READDATA, &up);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // The size is that of the finished message in bytes, after encoding, and equals what on_read
  // will deliver in total.
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
  // smtp:// must switch to TLS (STARTTLS) unless plain sending was allowed explicitly.
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(settings.allow_plain && !smtps ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // This value sets the lowest version accepted; TLS 1.3 can still be negotiated.
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!settings.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str());
  // Without a user name no login is set, and a configured password is ignored.
  if (!settings.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, settings.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  // Keeps libcurl from using signals for time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK) return {};
  // Stays 0 when the server never replied. Otherwise the last SMTP reply code goes both into the
  // text, as in "SMTP: ... (535)", and into the error's number.
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  std::string e = "SMTP: ";
  // The buffer holds the detailed reason but may be left empty; the general text for the code then
  // stands in.
  e += errbuf[0] ? errbuf : curl_easy_strerror(rc);
  if (code != 0) e += " (" + std::to_string(code) + ")";
  return std::unexpected(kit::error{e, static_cast<int>(code)});
}

// Only the line end is removed, including the CR of a CR LF file; blanks stay part of the secret.
// An empty file gives an empty string, not an error.
kit::result<std::string> read_secret_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(kit::error{"Nie mogę odczytać pliku " + file.string()});
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kit::net
