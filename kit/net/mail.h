#pragma once
// Sending one plain-text e-mail over SMTP (libcurl). TLS is required: smtps:// (implicit TLS)
// or smtp:// with STARTTLS, the server's certificate and name verified; plain SMTP only when
// the settings allow it (a relay on the same machine, tests). Blocking; safe from any thread.

#include <chrono>
#include <filesystem>
#include <string>

#include "kit/value.h"

namespace kit::net {

struct mail_settings {
  std::string url;       ///< "smtps://host:465" or "smtp://host:587"
  std::string sender;    ///< the From address (also the envelope sender)
  std::string user;      ///< SMTP login; "" = none
  std::string password;  ///< SMTP password: a secret, never written to any log or message
  bool allow_plain = false;  ///< send without TLS when the server offers none
  std::string ca_file;       ///< a CA bundle to verify against instead of the system store
  std::chrono::milliseconds timeout{30'000};
};

struct mail_message {
  std::string to;       ///< one address
  std::string subject;  ///< UTF-8
  std::string body;     ///< UTF-8 plain text, lines ending in "\n"
};

/// The message as sent: headers (Date, From, To, Subject RFC 2047-encoded, Message-ID, MIME
/// text/plain UTF-8) and the body in Base64, lines ending CR LF.
std::string mail_text(const mail_settings& settings, const mail_message& message);

/// Sends the message; the error names what failed (never the password).
kit::result<void> send_mail(const mail_settings& settings, const mail_message& message);

/// A plausible bare address for an SMTP envelope and header: one "@" with text either side,
/// printable ASCII only, none of the blanks and "<>()[],;:\"" that would let it reach further
/// than one header field.
bool plain_address(std::string_view address);

/// The first line of a secret file (a password kept beside the settings, never in them),
/// without its line end; an error when the file cannot be read.
kit::result<std::string> read_secret_file(const std::filesystem::path& file);

}  // namespace kit::net
