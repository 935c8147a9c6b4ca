<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:rcw="urn:gugik:specyfikacje:gmlas:rejestrCenIWartosciNieruchomosci:1.0" xmlns:bt="urn:gugik:specyfikacje:gmlas:modelPodstawowy:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" gml:id="fc">
<!-- A house on its parcel sold in 2015 form: the building's main function a 2015 function code -->
<gml:featureMember>
<rcw:RCW_Transakcja gml:id="T15">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-000000000015</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:cenaTransakcji>120000</rcw:cenaTransakcji>
<rcw:dataZawarciaUmowy>2015-04-20</rcw:dataZawarciaUmowy>
<rcw:idTransakcji>1412/2015/7</rcw:idTransakcji>
<rcw:rodzajPrawaBedacegoPrzedmiotemTransakcji>1</rcw:rodzajPrawaBedacegoPrzedmiotemTransakcji>
<rcw:rodzajRynku>2</rcw:rodzajRynku>
<rcw:rodzajTransakcji>1</rcw:rodzajTransakcji>
<rcw:stronaKupujaca>3</rcw:stronaKupujaca>
<rcw:stronaSprzedajaca>3</rcw:stronaSprzedajaca>
<rcw:udzialWPrawieBedacymPrzedmiotemTransacji>1/1</rcw:udzialWPrawieBedacymPrzedmiotemTransacji>
<rcw:stawkaPodatkuVAT xsi:nil="true" nilReason="missing"/>
<rcw:nieruchomosc1 xlink:href="#N15"/>
<rcw:podstawaPrawna1 xlink:href="#D15"/>
</rcw:RCW_Transakcja>
</gml:featureMember>
<gml:featureMember>
<bt:BT_Dokument gml:id="D15">
<bt:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-0000000000d1</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></bt:idIIP>
<bt:startObiekt>2015-05-01T00:00:00</bt:startObiekt>
<bt:cyklZycia><bt:BT_CyklZyciaInfo><bt:poczatekWersjiObiektu>2015-05-01T00:00:00</bt:poczatekWersjiObiektu></bt:BT_CyklZyciaInfo></bt:cyklZycia>
<bt:tytul>Rep. A 555/2015</bt:tytul>
<bt:nazwaTworcyDokumentu>Notariusz Ewa Lis</bt:nazwaTworcyDokumentu>
<bt:rodzajDokumentu>1</bt:rodzajDokumentu>
<bt:dataDokumentu>2015-04-20</bt:dataDokumentu>
<bt:oznKancelaryjneDokumentu xsi:nil="true" nilReason="missing"/>
</bt:BT_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_Nieruchomosc gml:id="N15">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-0000000000a1</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:rodzajNieruchomosci>2</rcw:rodzajNieruchomosci>
<rcw:polePowierzchniNieruchomosciGruntowej uom="a">15</rcw:polePowierzchniNieruchomosciGruntowej>
<rcw:opis>Dom jednorodzinny</rcw:opis>
<rcw:cenaNieruchomosci>120000</rcw:cenaNieruchomosci>
<rcw:rodzajObciazenia xsi:nil="true" nilReason="missing"/>
<rcw:szczegolyDotObciazenia xsi:nil="true" nilReason="missing"/>
<rcw:opisBudynku1 xlink:href="#B15"/>
<rcw:opisDzialki1 xlink:href="#DZ15"/>
</rcw:RCW_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisDzialki gml:id="DZ15">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-0000000000b1</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idDzialki>141201_1.0001.88</rcw:idDzialki>
<rcw:powierzchniaEwidencyjna uom="ha">0.1500</rcw:powierzchniaEwidencyjna>
<rcw:cenaDzialkiEwidencyjnej>120000</rcw:cenaDzialkiEwidencyjnej>
<rcw:przeznaczenieWMPZP>MN</rcw:przeznaczenieWMPZP>
<rcw:stawkaPodatkuVAT xsi:nil="true" nilReason="missing"/>
<rcw:uzbrojenieIstniejace xsi:nil="true" nilReason="missing"/>
<rcw:uzbrojenieMozliweDoPodlaczenia xsi:nil="true" nilReason="missing"/>
<rcw:wartoscDzialkiEwidencyjnej xsi:nil="true" nilReason="missing"/>
<rcw:adresDzialki xlink:href="#A15"/>
</rcw:RCW_OpisDzialki>
</gml:featureMember>
<gml:featureMember>
<rcw:RCW_OpisBudynku gml:id="B15">
<rcw:idIIP><bt:BT_Identyfikator><bt:lokalnyId>00000000-0000-0000-0000-0000000000c1</bt:lokalnyId><bt:przestrzenNazw>PL.PZGiK.1412.RCiWN</bt:przestrzenNazw></bt:BT_Identyfikator></rcw:idIIP>
<rcw:startObiekt>2015-05-01T00:00:00</rcw:startObiekt>
<rcw:startWersjaObiekt>2015-05-01T00:00:00</rcw:startWersjaObiekt>
<rcw:idBudynku>141201_1.0001.88.1_BUD</rcw:idBudynku>
<rcw:glownaFunkcjaBudynku>1110.Dj</rcw:glownaFunkcjaBudynku>
<rcw:uzbrojenieIstniejace xsi:nil="true" nilReason="missing"/>
<rcw:cenaBudynku>70000</rcw:cenaBudynku>
<rcw:stawkaPodatkuVAT xsi:nil="true" nilReason="missing"/>
<rcw:wartoscBudynku xsi:nil="true" nilReason="missing"/>
<rcw:powierzchniaUzytkowaBudynkuZObmiarow uom="m2">120.5</rcw:powierzchniaUzytkowaBudynkuZObmiarow>
<rcw:adresBudynku xlink:href="#A15"/>
</rcw:RCW_OpisBudynku>
</gml:featureMember>
</gml:FeatureCollection>
