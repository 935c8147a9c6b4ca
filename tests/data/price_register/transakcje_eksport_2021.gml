<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:rcn="urn:gugik:specyfikacje:gmlas:rejestrcennieruchomosci:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" gml:id="fc">
<!-- E1: a house with its land and, apart, half of a flat: two properties, texts with a quote, a semicolon, a line break and a formula -->
<gml:featureMember>
<rcn:RCN_Transakcja gml:id="E1">
<rcn:IdRCN><rcn:RCN_IdentyfikatorIIP><rcn:przestrzenNazw>PL.PZGiK.1412.RCN</rcn:przestrzenNazw><rcn:lokalnyId>E1</rcn:lokalnyId></rcn:RCN_IdentyfikatorIIP></rcn:IdRCN>
<rcn:oznaczenieTransakcji>1412/2024/1</rcn:oznaczenieTransakcji>
<rcn:rodzajTransakcji>1</rcn:rodzajTransakcji>
<rcn:rodzajRynku>2</rcn:rodzajRynku>
<rcn:stronaSprzedajaca>1</rcn:stronaSprzedajaca>
<rcn:stronaKupujaca>3</rcn:stronaKupujaca>
<rcn:cenaTransakcjiBrutto>612000</rcn:cenaTransakcjiBrutto>
<rcn:kwotaPodatkuVAT>12000.5</rcn:kwotaPodatkuVAT>
<rcn:podstawaPrawna xlink:href="#ED1"/>
<rcn:nieruchomosc xlink:href="#EN1"/>
<rcn:nieruchomosc xlink:href="#EN2"/>
</rcn:RCN_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dokument gml:id="ED1">
<rcn:oznaczenieDokumentu>Rep. A 101/2024</rcn:oznaczenieDokumentu>
<rcn:dataSporzadzeniaDokumentu>2024-02-03</rcn:dataSporzadzeniaDokumentu>
<rcn:tworcaDokumentu>Sąd Rejonowy; Wydział "Ksiąg"</rcn:tworcaDokumentu>
</rcn:RCN_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Nieruchomosc gml:id="EN1">
<rcn:rodzajNieruchomosci>2</rcn:rodzajNieruchomosci>
<rcn:rodzajPrawaDoNieruchomosci>1</rcn:rodzajPrawaDoNieruchomosci>
<rcn:udzialWPrawieDoNieruchomosci>1/1</rcn:udzialWPrawieDoNieruchomosci>
<rcn:polePowierzchniNieruchomosciGruntowej uom="m2">1234</rcn:polePowierzchniNieruchomosciGruntowej>
<rcn:opis>Dom "pod lipą"; ogród
z sadem</rcn:opis>
<rcn:cenaNieruchomosciBrutto>450000</rcn:cenaNieruchomosciBrutto>
<rcn:dzialka xlink:href="#EDZ1"/>
<rcn:budynek xlink:href="#EB1"/>
</rcn:RCN_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Nieruchomosc gml:id="EN2">
<rcn:rodzajNieruchomosci>4</rcn:rodzajNieruchomosci>
<rcn:rodzajPrawaDoNieruchomosci>3</rcn:rodzajPrawaDoNieruchomosci>
<rcn:udzialWPrawieDoNieruchomosci>1/2</rcn:udzialWPrawieDoNieruchomosci>
<rcn:opis>=SUM(1)</rcn:opis>
<rcn:cenaNieruchomosciBrutto>162000</rcn:cenaNieruchomosciBrutto>
<rcn:dzialka xlink:href="#EDZ2"/>
<rcn:lokal xlink:href="#EL1"/>
</rcn:RCN_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="EDZ1">
<rcn:idDzialki>141201_1.0001.123/4</rcn:idDzialki>
<rcn:geometria><gml:Polygon gml:id="EDZ1g" srsName="urn:ogc:def:crs:EPSG::2180"><gml:exterior><gml:LinearRing><gml:posList>500000 600000 500000 600040 500030 600040 500030 600000 500000 600000</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></rcn:geometria>
<rcn:przeznaczenieWMPZP>MN</rcn:przeznaczenieWMPZP>
<rcn:przeznaczenieWMPZP>U</rcn:przeznaczenieWMPZP>
<rcn:polePowierzchniEwidencyjnej uom="ha">0.1234</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>3</rcn:sposobUzytkowania>
<rcn:cenaDzialkiEwidencyjnejBrutto>150000</rcn:cenaDzialkiEwidencyjnejBrutto>
<rcn:dodatkoweInformacje>Ogrodzenie; "nowe"</rcn:dodatkoweInformacje>
<rcn:adresDzialki xlink:href="#EA1"/>
</rcn:RCN_Dzialka>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="EDZ2">
<rcn:idDzialki>141201_1.0001.200</rcn:idDzialki>
<rcn:przeznaczenieWMPZP>MW</rcn:przeznaczenieWMPZP>
<rcn:polePowierzchniEwidencyjnej uom="ha">0.0500</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>3</rcn:sposobUzytkowania>
<rcn:adresDzialki xlink:href="#EA2"/>
</rcn:RCN_Dzialka>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Budynek gml:id="EB1">
<rcn:idBudynku>141201_1.0001.123/4.1_BUD</rcn:idBudynku>
<rcn:rodzajBudynku>110</rcn:rodzajBudynku>
<rcn:powierzchniaUzytkowaBudynku uom="m2">182.5</rcn:powierzchniaUzytkowaBudynku>
<rcn:cenaBudynkuBrutto>300000</rcn:cenaBudynkuBrutto>
<rcn:dodatkoweInformacje>=SUM(1)</rcn:dodatkoweInformacje>
<rcn:adresBudynku xlink:href="#EA1"/>
</rcn:RCN_Budynek>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Lokal gml:id="EL1">
<rcn:idLokalu>141201_1.0001.200.1_BUD.7_LOK</rcn:idLokalu>
<rcn:funkcjaLokalu>1</rcn:funkcjaLokalu>
<rcn:liczbaIzb>3</rcn:liczbaIzb>
<rcn:nrKondygnacji>2</rcn:nrKondygnacji>
<rcn:powUzytkowaLokalu uom="m2">48.5</rcn:powUzytkowaLokalu>
<rcn:powUzytkowaPomieszczenPrzynal uom="m2">4.25</rcn:powUzytkowaPomieszczenPrzynal>
<rcn:cenaLokaluBrutto>162000</rcn:cenaLokaluBrutto>
<rcn:adresBudynkuZLokalem xlink:href="#EA2"/>
</rcn:RCN_Lokal>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Adres gml:id="EA1">
<rcn:miejscowosc>Mińsk Mazowiecki</rcn:miejscowosc>
<rcn:ulica>Warszawska</rcn:ulica>
<rcn:numerPorzadkowy>12</rcn:numerPorzadkowy>
</rcn:RCN_Adres>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Adres gml:id="EA2">
<rcn:miejscowosc>Mińsk Mazowiecki</rcn:miejscowosc>
<rcn:ulica>Żeromskiego</rcn:ulica>
<rcn:numerPorzadkowy>7A</rcn:numerPorzadkowy>
</rcn:RCN_Adres>
</gml:featureMember>
<!-- E2: bare land held whole -->
<gml:featureMember>
<rcn:RCN_Transakcja gml:id="E2">
<rcn:IdRCN><rcn:RCN_IdentyfikatorIIP><rcn:przestrzenNazw>PL.PZGiK.1412.RCN</rcn:przestrzenNazw><rcn:lokalnyId>E2</rcn:lokalnyId></rcn:RCN_IdentyfikatorIIP></rcn:IdRCN>
<rcn:oznaczenieTransakcji>1412/2024/2</rcn:oznaczenieTransakcji>
<rcn:rodzajTransakcji>2</rcn:rodzajTransakcji>
<rcn:rodzajRynku>2</rcn:rodzajRynku>
<rcn:stronaSprzedajaca>2</rcn:stronaSprzedajaca>
<rcn:stronaKupujaca>4</rcn:stronaKupujaca>
<rcn:cenaTransakcjiBrutto>80000</rcn:cenaTransakcjiBrutto>
<rcn:podstawaPrawna xlink:href="#ED3"/>
<rcn:nieruchomosc xlink:href="#EN3"/>
</rcn:RCN_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dokument gml:id="ED3">
<rcn:oznaczenieDokumentu>Rep. A 5/2024</rcn:oznaczenieDokumentu>
<rcn:dataSporzadzeniaDokumentu>2024-03-10</rcn:dataSporzadzeniaDokumentu>
<rcn:tworcaDokumentu>Notariusz Jan Kowalski</rcn:tworcaDokumentu>
</rcn:RCN_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Nieruchomosc gml:id="EN3">
<rcn:rodzajNieruchomosci>1</rcn:rodzajNieruchomosci>
<rcn:rodzajPrawaDoNieruchomosci>1</rcn:rodzajPrawaDoNieruchomosci>
<rcn:udzialWPrawieDoNieruchomosci>1/1</rcn:udzialWPrawieDoNieruchomosci>
<rcn:polePowierzchniNieruchomosciGruntowej uom="m2">3000</rcn:polePowierzchniNieruchomosciGruntowej>
<rcn:cenaNieruchomosciBrutto>80000</rcn:cenaNieruchomosciBrutto>
<rcn:dzialka xlink:href="#EDZ3"/>
</rcn:RCN_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="EDZ3">
<rcn:idDzialki>141205_2.0004.8</rcn:idDzialki>
<rcn:geometria><gml:Polygon gml:id="EDZ3g" srsName="urn:ogc:def:crs:EPSG::2180"><gml:exterior><gml:LinearRing><gml:posList>510000 610000 510000 610050 510040 610050 510000 610000</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></rcn:geometria>
<rcn:przeznaczenieWMPZP>R</rcn:przeznaczenieWMPZP>
<rcn:polePowierzchniEwidencyjnej uom="ha">0.3000</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>1</rcn:sposobUzytkowania>
<rcn:cenaDzialkiEwidencyjnejBrutto>80000</rcn:cenaDzialkiEwidencyjnejBrutto>
</rcn:RCN_Dzialka>
</gml:featureMember>
<!-- E3: a building apart from its land -->
<gml:featureMember>
<rcn:RCN_Transakcja gml:id="E3">
<rcn:IdRCN><rcn:RCN_IdentyfikatorIIP><rcn:przestrzenNazw>PL.PZGiK.1412.RCN</rcn:przestrzenNazw><rcn:lokalnyId>E3</rcn:lokalnyId></rcn:RCN_IdentyfikatorIIP></rcn:IdRCN>
<rcn:oznaczenieTransakcji>1412/2024/3</rcn:oznaczenieTransakcji>
<rcn:rodzajTransakcji>1</rcn:rodzajTransakcji>
<rcn:rodzajRynku>2</rcn:rodzajRynku>
<rcn:stronaSprzedajaca>3</rcn:stronaSprzedajaca>
<rcn:stronaKupujaca>3</rcn:stronaKupujaca>
<rcn:cenaTransakcjiBrutto>250000</rcn:cenaTransakcjiBrutto>
<rcn:podstawaPrawna xlink:href="#ED4"/>
<rcn:nieruchomosc xlink:href="#EN4"/>
</rcn:RCN_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dokument gml:id="ED4">
<rcn:oznaczenieDokumentu>Rep. A 9/2024</rcn:oznaczenieDokumentu>
<rcn:dataSporzadzeniaDokumentu>2024-04-20</rcn:dataSporzadzeniaDokumentu>
<rcn:tworcaDokumentu>Notariusz Anna Nowak</rcn:tworcaDokumentu>
</rcn:RCN_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Nieruchomosc gml:id="EN4">
<rcn:rodzajNieruchomosci>3</rcn:rodzajNieruchomosci>
<rcn:rodzajPrawaDoNieruchomosci>4</rcn:rodzajPrawaDoNieruchomosci>
<rcn:udzialWPrawieDoNieruchomosci>1/1</rcn:udzialWPrawieDoNieruchomosci>
<rcn:opis>Budynek gospodarczy</rcn:opis>
<rcn:cenaNieruchomosciBrutto>250000</rcn:cenaNieruchomosciBrutto>
<rcn:dzialka xlink:href="#EDZ4"/>
<rcn:budynek xlink:href="#EB2"/>
</rcn:RCN_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="EDZ4">
<rcn:idDzialki>141201_1.0002.55</rcn:idDzialki>
<rcn:geometria><gml:Polygon gml:id="EDZ4g" srsName="urn:ogc:def:crs:EPSG::2180"><gml:exterior><gml:LinearRing><gml:posList>500100 600100 500100 600140 500130 600140 500100 600100</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></rcn:geometria>
<rcn:polePowierzchniEwidencyjnej uom="ha">0.0800</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>3</rcn:sposobUzytkowania>
</rcn:RCN_Dzialka>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Budynek gml:id="EB2">
<rcn:idBudynku>141201_1.0002.55.1_BUD</rcn:idBudynku>
<rcn:rodzajBudynku>101</rcn:rodzajBudynku>
<rcn:powierzchniaUzytkowaBudynku uom="m2">90</rcn:powierzchniaUzytkowaBudynku>
<rcn:cenaBudynkuBrutto>250000</rcn:cenaBudynkuBrutto>
</rcn:RCN_Budynek>
</gml:featureMember>
</gml:FeatureCollection>
