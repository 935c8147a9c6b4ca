#pragma once
// The mobile application's exchange box on the internet: the three requests (the name the file
// is kept under, the upload, the announcement to the device) and the local file named after the
// box's answer, which stays inside the per-user data folder whatever the box answers.

#include <QString>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace dira {

struct skrzynka_pnar {
  std::string adres;  ///< the base address; "box2.php" and the others are appended
  std::chrono::milliseconds czas{20'000};
};
/// The application's page in the Android app store.
inline constexpr std::string_view strona_sklepu_pnar = "https://play.google.com/store/search?q=P-Nar&c=apps";

enum class stan_wymiany { ok, odmowa, brak_polaczenia, pusta_nazwa };
struct wynik_rejestracji {
  stan_wymiany stan = stan_wymiany::ok;
  std::string nazwa;  ///< the name the box keeps the file under
  std::string blad;   ///< the transport's reason
};
/// Registration ("box2.php"): "identifier|project" in; a reply beginning with "0" refuses,
/// any other reply, trimmed, is the name.
wynik_rejestracji rejestruj_nazwe(const skrzynka_pnar& s, std::string_view id, std::string_view projekt);
/// Upload ("box_upload.php"): the file as the part "uploadfile" named by its bare file name;
/// true when the reply begins with "1".
bool wyslij_plik(const skrzynka_pnar& s, const std::filesystem::path& plik);
/// Announcement ("box3.php"): "identifier|name"; its reply is not read.
void oglos_plik(const skrzynka_pnar& s, std::string_view id, std::string_view nazwa);

/// The local file for the box's name: a bare file name in the per-user data folder, whatever
/// folders or ".." the name holds, with the extension ".pnar".
std::filesystem::path plik_skrzynki(const std::filesystem::path& folder, std::string_view nazwa);

inline const QString msg_pnar_bez_id = QStringLiteral(
    "Wprowadź identyfikator urządzenia z systemem Android (do odczytania w aplikacji P-Nar v.2 - menu \"O "
    "programie\")!");
inline const QString msg_pnar_komunikacja = QStringLiteral("Wystąpił błąd w czasie komunikacji z serwerem!");
inline const QString msg_pnar_odmowa = QStringLiteral("Nie mogę założyć konta. Sprawdź adres email.");
inline const QString msg_pnar_wyslany = QStringLiteral("Wysyłanie na serwer P-Nar zakończone.");
inline const QString msg_pnar_blad_wysylania = QStringLiteral("BŁĄD POŁĄCZENIA Z SERWEREM!!");

}  // namespace dira
