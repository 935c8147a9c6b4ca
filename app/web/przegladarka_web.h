#pragma once
// The WWW tab's page browser over the embedded web view (Qt WebEngine); the program sets it as
// the tab's factory before its window is made.

namespace dira {

/// The tab's pages get browsers of the embedded web view from now on.
void ustaw_przegladarke_web();

}  // namespace dira
