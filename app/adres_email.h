#pragma once
// The e-mail rule of the password reminder: the login must look like an address the server
// can send the new password to before the reminder is offered.

#include <string_view>

namespace dira {

/// True for an address of ASCII letters, digits and "+-._" with one "@": a non-empty local
/// part; a domain of at least 4 characters whose first "." is followed by at least two more;
/// no "..", "@@" or ".@", and no "." or "@" at the start.
bool poprawny_email(std::string_view adres);

}  // namespace dira
