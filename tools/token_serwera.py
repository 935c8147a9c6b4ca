#!/usr/bin/env python3
"""A "zapamiętaj mnie" token from a fresh dirak5-server, as the login dialog gets one.

Signs in as Admin with the built-in accounts' first password, changes it (an account on its
first password may do nothing else) and asks for a token of the new one, which it prints.

  tools/token_serwera.py PORT CA_FILE FIRST_PASSWORD
"""
import json
import ssl
import sys
import urllib.request


def main():
    port, ca, haslo = sys.argv[1:4]
    kontekst = ssl.create_default_context(cafile=ca)

    def wywolaj(metoda, sciezka, tresc, sesja=None):
        naglowki = {"Content-Type": "application/json"}
        if sesja:
            naglowki["Authorization"] = "Bearer " + sesja
        zadanie = urllib.request.Request(f"https://127.0.0.1:{port}/dodi_k5/{sciezka}",
                                         data=json.dumps(tresc).encode(), method=metoda, headers=naglowki)
        with urllib.request.urlopen(zadanie, context=kontekst, timeout=60) as odpowiedz:
            return json.loads(odpowiedz.read().decode())

    sesja = wywolaj("POST", "auth", {"login": "Admin", "password": haslo})["token"]
    nowe = haslo + "-zmienione"
    wywolaj("PUT", "haslo_zmien", {"stare": haslo, "haslo": nowe}, sesja)
    print(wywolaj("PUT", "token", {"haslo": nowe}, sesja)["token"])


if __name__ == "__main__":
    main()
