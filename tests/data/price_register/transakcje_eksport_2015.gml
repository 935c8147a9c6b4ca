<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:rcw="urn:gugik:specyfikacje:gmlas:rejestrCenIWartosciNieruchomosci:1.0" xmlns:egb="urn:gugik:specyfikacje:gmlas:ewidencjaGruntowBudynkow:1.0" xmlns:bt="urn:gugik:specyfikacje:gmlas:modelPodstawowy:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" gml:id="fc">
<!-- A 2015 (RCiWN) file: a house with its land (encumbered twice) and a flat sold together, bare
     land sold and valued; two documents; texts with a quote, a semicolon, a line break, a formula
     and Polish letters. The addresses are EGiB 2015 addresses. -->
<gml:featureMember>
<rcw:RCW_Transakcja gml:id="T1">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000001</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:cenaTransakcji>480000</rcw:cenaTransakcji>
<rcw:dataZawarciaUmowy>2015-04-20</rcw:dataZawarciaUmowy>
<rcw:idTransakcji>1412/2015/1</rcw:idTransakcji>
<rcw:rodzajPrawaBedacegoPrzedmiotemTransakcji>1</rcw:rodzajPrawaBedacegoPrzedmiotemTransakcji>
<rcw:rodzajRynku>2</rcw:rodzajRynku>
<rcw:rodzajTransakcji>1</rcw:rodzajTransakcji>
<rcw:stronaKupujaca>1</rcw:stronaKupujaca>
<rcw:stronaSprzedajaca>2</rcw:stronaSprzedajaca>
<rcw:udzialWPrawieBedacymPrzedmiotemTransacji>1/1</rcw:udzialWPrawieBedacymPrzedmiotemTransacji>
<rcw:stawkaPodatkuVAT>23</rcw:stawkaPodatkuVAT>
<rcw:nieruchomosc1 xlink:href="#N1"/>
<rcw:nieruchomosc1 xlink:href="#N2"/>
<rcw:podstawaPrawna1 xlink:href="#D1"/>
</rcw:RCW_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_Transakcja gml:id="T2">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000002</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:cenaTransakcji>35000</rcw:cenaTransakcji>
<rcw:dataZawarciaUmowy>2015-06-02</rcw:dataZawarciaUmowy>
<rcw:idTransakcji>1412/2015/2</rcw:idTransakcji>
<rcw:rodzajPrawaBedacegoPrzedmiotemTransakcji>2</rcw:rodzajPrawaBedacegoPrzedmiotemTransakcji>
<rcw:rodzajRynku>1</rcw:rodzajRynku>
<rcw:rodzajTransakcji>3</rcw:rodzajTransakcji>
<rcw:stronaKupujaca>3</rcw:stronaKupujaca>
<rcw:stronaSprzedajaca>4</rcw:stronaSprzedajaca>
<rcw:udzialWPrawieBedacymPrzedmiotemTransacji>1/2</rcw:udzialWPrawieBedacymPrzedmiotemTransacji>
<rcw:stawkaPodatkuVAT xsi:nil="true" nilReason="missing"/>
<rcw:nieruchomosc1 xlink:href="#N3"/>
<rcw:podstawaPrawna1 xlink:href="#D2"/>
</rcw:RCW_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_Wycena gml:id="W1">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000003</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idWyceny>1412/2015/W1</rcw:idWyceny>
<rcw:dataWyceny>2015-07-01</rcw:dataWyceny>
<rcw:wartoscNieruchomosci>36500</rcw:wartoscNieruchomosci>
<rcw:celWyceny>2</rcw:celWyceny>
<rcw:zastosowanePodejscie>1</rcw:zastosowanePodejscie>
<rcw:rodzajWartosci>1</rcw:rodzajWartosci>
<rcw:dataStanuNieruchomosci>2015-06-30</rcw:dataStanuNieruchomosci>
<rcw:podstawaPrawna2 xlink:href="#D2"/>
<rcw:nieruchomosc2 xlink:href="#N3"/>
</rcw:RCW_Wycena>
</gml:featureMember>
<gml:featureMember>
<bt:BT_Dokument gml:id="D1">
<bt:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000004</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></bt:idIIP>
<bt:startObiekt>2015-05-01T00:00:00</bt:startObiekt>
<bt:cyklZycia><bt:BT_CyklZyciaInfo><bt:poczatekWersjiObiektu>2015-05-01T00:00:00</bt:poczatekWersjiObiektu></bt:BT_CyklZyciaInfo></bt:cyklZycia>
<bt:tytul>Rep. A 555/2015; umowa "sprzedaży"</bt:tytul>
<bt:nazwaTworcyDokumentu>Notariusz Żaneta Łęcka</bt:nazwaTworcyDokumentu>
<bt:opisDokumentu>Umowa sprzedaży
z ustanowieniem służebności</bt:opisDokumentu>
<bt:rodzajDokumentu>1</bt:rodzajDokumentu>
<bt:sygnaturaDokumentu>I Ns 5/15</bt:sygnaturaDokumentu>
<bt:dataDokumentu>2015-04-20</bt:dataDokumentu>
<bt:oznKancelaryjneDokumentu xsi:nil="true" nilReason="missing"/>
</bt:BT_Dokument>
</gml:featureMember>
<gml:featureMember>
<bt:BT_Dokument gml:id="D2">
<bt:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000005</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></bt:idIIP>
<bt:startObiekt>2015-05-01T00:00:00</bt:startObiekt>
<bt:cyklZycia><bt:BT_CyklZyciaInfo><bt:poczatekWersjiObiektu>2015-05-01T00:00:00</bt:poczatekWersjiObiektu></bt:BT_CyklZyciaInfo></bt:cyklZycia>
<bt:tytul>Rep. A 777/2015</bt:tytul>
<bt:nazwaTworcyDokumentu>Notariusz Ewa Lis</bt:nazwaTworcyDokumentu>
<bt:opisDokumentu>=SUM(1)</bt:opisDokumentu>
<bt:rodzajDokumentu>1</bt:rodzajDokumentu>
<bt:sygnaturaDokumentu>II C 7/15</bt:sygnaturaDokumentu>
<bt:dataDokumentu>2015-06-02</bt:dataDokumentu>
<bt:oznKancelaryjneDokumentu xsi:nil="true" nilReason="missing"/>
</bt:BT_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_Nieruchomosc gml:id="N1">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000006</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:rodzajNieruchomosci>2</rcw:rodzajNieruchomosci>
<rcw:polePowierzchniNieruchomosciGruntowej uom="a">12.34</rcw:polePowierzchniNieruchomosciGruntowej>
<rcw:rodzajUzytkuGruntowego>6</rcw:rodzajUzytkuGruntowego>
<rcw:opis>Dom "pod lipą"; ogród
z sadem</rcw:opis>
<rcw:cenaNieruchomosci>400000</rcw:cenaNieruchomosci>
<rcw:rodzajObciazenia>2</rcw:rodzajObciazenia>
<rcw:rodzajObciazenia>8</rcw:rodzajObciazenia>
<rcw:szczegolyDotObciazenia>hipoteka "bankowa"; 100 000 zł</rcw:szczegolyDotObciazenia>
<rcw:opisBudynku1 xlink:href="#B1"/>
<rcw:opisDzialki1 xlink:href="#DZ1"/>
</rcw:RCW_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_Nieruchomosc gml:id="N2">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000007</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:rodzajNieruchomosci>4</rcw:rodzajNieruchomosci>
<rcw:opis>Mieszkanie</rcw:opis>
<rcw:cenaNieruchomosci>80000</rcw:cenaNieruchomosci>
<rcw:rodzajObciazenia xsi:nil="true" nilReason="missing"/>
<rcw:szczegolyDotObciazenia xsi:nil="true" nilReason="missing"/>
<rcw:opisLokalu1 xlink:href="#L1"/>
<rcw:opisDzialki1 xlink:href="#DZ2"/>
</rcw:RCW_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_Nieruchomosc gml:id="N3">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000008</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:rodzajNieruchomosci>1</rcw:rodzajNieruchomosci>
<rcw:polePowierzchniNieruchomosciGruntowej uom="m2">3000</rcw:polePowierzchniNieruchomosciGruntowej>
<rcw:rodzajUzytkuGruntowego>1</rcw:rodzajUzytkuGruntowego>
<rcw:cenaNieruchomosci>35000</rcw:cenaNieruchomosci>
<rcw:rodzajObciazenia xsi:nil="true" nilReason="missing"/>
<rcw:szczegolyDotObciazenia xsi:nil="true" nilReason="missing"/>
<rcw:opisDzialki1 xlink:href="#DZ3"/>
</rcw:RCW_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisDzialki gml:id="DZ1">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000009</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:dodatkoweInformacje>Ogrodzenie; "nowe"</rcw:dodatkoweInformacje>
<rcw:idDzialki>141201_1.0001.123/4</rcw:idDzialki>
<rcw:powierzchniaEwidencyjna uom="ha">0.1234</rcw:powierzchniaEwidencyjna>
<rcw:cenaDzialkiEwidencyjnej>150000</rcw:cenaDzialkiEwidencyjnej>
<rcw:przeznaczenieWMPZP>MN</rcw:przeznaczenieWMPZP>
<rcw:przeznaczenieWMPZP>U</rcw:przeznaczenieWMPZP>
<rcw:stawkaPodatkuVAT>23</rcw:stawkaPodatkuVAT>
<rcw:uzbrojenieIstniejace>1</rcw:uzbrojenieIstniejace>
<rcw:uzbrojenieIstniejace>3</rcw:uzbrojenieIstniejace>
<rcw:uzbrojenieMozliweDoPodlaczenia>4</rcw:uzbrojenieMozliweDoPodlaczenia>
<rcw:wartoscDzialkiEwidencyjnej>160000</rcw:wartoscDzialkiEwidencyjnej>
<rcw:adresDzialki xlink:href="#A1"/>
</rcw:RCW_OpisDzialki>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisDzialki gml:id="DZ2">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000010</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idDzialki>141201_1.0001.200</rcw:idDzialki>
<rcw:powierzchniaEwidencyjna uom="ha">0.0500</rcw:powierzchniaEwidencyjna>
<rcw:cenaDzialkiEwidencyjnej>5000</rcw:cenaDzialkiEwidencyjnej>
<rcw:przeznaczenieWMPZP>MW</rcw:przeznaczenieWMPZP>
<rcw:stawkaPodatkuVAT xsi:nil="true" nilReason="missing"/>
<rcw:uzbrojenieIstniejace xsi:nil="true" nilReason="missing"/>
<rcw:uzbrojenieMozliweDoPodlaczenia xsi:nil="true" nilReason="missing"/>
<rcw:wartoscDzialkiEwidencyjnej xsi:nil="true" nilReason="missing"/>
<rcw:adresDzialki xlink:href="#A2"/>
</rcw:RCW_OpisDzialki>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisDzialki gml:id="DZ3">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000011</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idDzialki>141205_2.0004.8</rcw:idDzialki>
<rcw:powierzchniaEwidencyjna uom="ha">0.3000</rcw:powierzchniaEwidencyjna>
<rcw:cenaDzialkiEwidencyjnej>35000</rcw:cenaDzialkiEwidencyjnej>
<rcw:przeznaczenieWMPZP>R</rcw:przeznaczenieWMPZP>
<rcw:stawkaPodatkuVAT xsi:nil="true" nilReason="missing"/>
<rcw:uzbrojenieIstniejace xsi:nil="true" nilReason="missing"/>
<rcw:uzbrojenieMozliweDoPodlaczenia xsi:nil="true" nilReason="missing"/>
<rcw:wartoscDzialkiEwidencyjnej xsi:nil="true" nilReason="missing"/>
<rcw:adresDzialki xlink:href="#A3"/>
</rcw:RCW_OpisDzialki>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisBudynku gml:id="B1">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000012</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idBudynku>141201_1.0001.123/4.1_BUD</rcw:idBudynku>
<rcw:innaFunkcjaBudynku>1274.Sp</rcw:innaFunkcjaBudynku>
<rcw:glownaFunkcjaBudynku>1110.Dj</rcw:glownaFunkcjaBudynku>
<rcw:uzbrojenieIstniejace>1</rcw:uzbrojenieIstniejace>
<rcw:uzbrojenieIstniejace>2</rcw:uzbrojenieIstniejace>
<rcw:cenaBudynku>250000</rcw:cenaBudynku>
<rcw:stawkaPodatkuVAT>8</rcw:stawkaPodatkuVAT>
<rcw:wartoscBudynku>260000</rcw:wartoscBudynku>
<rcw:powierzchniaUzytkowaBudynkuZObmiarow uom="m2">120.5</rcw:powierzchniaUzytkowaBudynkuZObmiarow>
<rcw:adresBudynku xlink:href="#A1"/>
</rcw:RCW_OpisBudynku>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisLokalu gml:id="L1">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000013</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idLokalu>141201_1.0001.200.1_BUD.7_LOK</rcw:idLokalu>
<rcw:liczbaIzb>3</rcw:liczbaIzb>
<rcw:powUzytkowaLokalu uom="m2">48.5</rcw:powUzytkowaLokalu>
<rcw:rodzajLokalu>1</rcw:rodzajLokalu>
<rcw:cenaLokalu>80000</rcw:cenaLokalu>
<rcw:instalacjeWLokalu>1</rcw:instalacjeWLokalu>
<rcw:instalacjeWLokalu>5</rcw:instalacjeWLokalu>
<rcw:nrKondygnacji>2</rcw:nrKondygnacji>
<rcw:stawkaPodatkuVAT>8</rcw:stawkaPodatkuVAT>
<rcw:wartoscLokalu>82000</rcw:wartoscLokalu>
<rcw:adresLokalu xlink:href="#A2"/>
</rcw:RCW_OpisLokalu>
</gml:featureMember>
<gml:featureMember>
<egb:EGB_Adres gml:id="A1">
<egb:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000014</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></egb:idIIP>
<egb:startObiekt>2015-05-01T00:00:00</egb:startObiekt>
<egb:startWersjaObiekt>2015-05-01T00:00:00</egb:startWersjaObiekt>
<egb:podstawaPrawnaUtworzeniaWersjiObiektu xlink:href="#D1"/>
<egb:kodPocztowy>05-300</egb:kodPocztowy>
<egb:miejscowosc>Mińsk Mazowiecki</egb:miejscowosc>
<egb:numerPorzadkowy>7A</egb:numerPorzadkowy>
<egb:terytMiejscowosci>0674420</egb:terytMiejscowosci>
<egb:ulica>Żeromskiego</egb:ulica>
</egb:EGB_Adres>
</gml:featureMember>
<gml:featureMember>
<egb:EGB_Adres gml:id="A2">
<egb:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000015</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></egb:idIIP>
<egb:startObiekt>2015-05-01T00:00:00</egb:startObiekt>
<egb:startWersjaObiekt>2015-05-01T00:00:00</egb:startWersjaObiekt>
<egb:podstawaPrawnaUtworzeniaWersjiObiektu xlink:href="#D1"/>
<egb:kodPocztowy>05-300</egb:kodPocztowy>
<egb:miejscowosc>Mińsk Mazowiecki</egb:miejscowosc>
<egb:numerPorzadkowy>12</egb:numerPorzadkowy>
<egb:terytMiejscowosci>0674420</egb:terytMiejscowosci>
<egb:ulica>Okrzei</egb:ulica>
</egb:EGB_Adres>
</gml:featureMember>
<gml:featureMember>
<egb:EGB_Adres gml:id="A3">
<egb:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000016</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></egb:idIIP>
<egb:startObiekt>2015-05-01T00:00:00</egb:startObiekt>
<egb:startWersjaObiekt>2015-05-01T00:00:00</egb:startWersjaObiekt>
<egb:podstawaPrawnaUtworzeniaWersjiObiektu xlink:href="#D1"/>
<egb:kodPocztowy>05-300</egb:kodPocztowy>
<egb:miejscowosc>Stojadła</egb:miejscowosc>
<egb:numerPorzadkowy>15</egb:numerPorzadkowy>
<egb:terytMiejscowosci>0674420</egb:terytMiejscowosci>
</egb:EGB_Adres>
</gml:featureMember>
</gml:FeatureCollection>
