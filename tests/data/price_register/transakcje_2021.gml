<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:rcn="urn:gugik:specyfikacje:gmlas:rejestrcennieruchomosci:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" gml:id="fc">
<!-- T1: a house on its parcel, the premises without a point, two purposes of the parcel -->
<gml:featureMember>
<rcn:RCN_Transakcja gml:id="T1">
<rcn:IdRCN><rcn:RCN_IdentyfikatorIIP><rcn:przestrzenNazw>PL.PZGiK.1412.RCN</rcn:przestrzenNazw><rcn:lokalnyId>T1</rcn:lokalnyId></rcn:RCN_IdentyfikatorIIP></rcn:IdRCN>
<rcn:oznaczenieTransakcji>1412/2023/1</rcn:oznaczenieTransakcji>
<rcn:rodzajTransakcji>1</rcn:rodzajTransakcji>
<rcn:rodzajRynku>2</rcn:rodzajRynku>
<rcn:stronaSprzedajaca>1</rcn:stronaSprzedajaca>
<rcn:stronaKupujaca>2</rcn:stronaKupujaca>
<rcn:cenaTransakcjiBrutto>450000</rcn:cenaTransakcjiBrutto>
<rcn:kwotaPodatkuVAT>0</rcn:kwotaPodatkuVAT>
<rcn:podstawaPrawna xlink:href="#D1"/>
<rcn:nieruchomosc xlink:href="#N1"/>
</rcn:RCN_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dokument gml:id="D1">
<rcn:oznaczenieDokumentu>Rep. A 123/2023</rcn:oznaczenieDokumentu>
<rcn:dataSporzadzeniaDokumentu>2023-03-15</rcn:dataSporzadzeniaDokumentu>
<rcn:tworcaDokumentu>Notariusz Jan Kowalski</rcn:tworcaDokumentu>
</rcn:RCN_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Nieruchomosc gml:id="N1">
<rcn:rodzajNieruchomosci>2</rcn:rodzajNieruchomosci>
<rcn:rodzajPrawaDoNieruchomosci>1</rcn:rodzajPrawaDoNieruchomosci>
<rcn:udzialWPrawieDoNieruchomosci>1/1</rcn:udzialWPrawieDoNieruchomosci>
<rcn:polePowierzchniNieruchomosciGruntowej uom="m2">1234</rcn:polePowierzchniNieruchomosciGruntowej>
<rcn:opis>Dom z ogrodem</rcn:opis>
<rcn:cenaNieruchomosciBrutto>450000</rcn:cenaNieruchomosciBrutto>
<rcn:dzialka xlink:href="#DZ1"/>
<rcn:budynek xlink:href="#B1"/>
<rcn:lokal xlink:href="#L1"/>
</rcn:RCN_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="DZ1">
<rcn:idDzialki>141201_1.0001.123/4</rcn:idDzialki>
<rcn:geometria><gml:Polygon gml:id="DZ1g" srsName="urn:ogc:def:crs:EPSG::2180"><gml:exterior><gml:LinearRing><gml:posList>500000 600000 500000 600040 500030 600040 500030 600000 500000 600000</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></rcn:geometria>
<rcn:przeznaczenieWMPZP>MN</rcn:przeznaczenieWMPZP>
<rcn:przeznaczenieWMPZP>U</rcn:przeznaczenieWMPZP>
<rcn:polePowierzchniEwidencyjnej uom="ha">0.1234</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>2</rcn:sposobUzytkowania>
<rcn:cenaDzialkiEwidencyjnejBrutto>150000</rcn:cenaDzialkiEwidencyjnejBrutto>
<rcn:adresDzialki xlink:href="#A1"/>
</rcn:RCN_Dzialka>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Budynek gml:id="B1">
<rcn:idBudynku>141201_1.0001.123/4.1_BUD</rcn:idBudynku>
<rcn:geometria><gml:Polygon gml:id="B1g" srsName="urn:ogc:def:crs:EPSG::2180"><gml:exterior><gml:LinearRing><gml:posList>500010 600010 500010 600020 500020 600020 500020 600010 500010 600010</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></rcn:geometria>
<rcn:rodzajBudynku>110</rcn:rodzajBudynku>
<rcn:powierzchniaUzytkowaBudynku uom="m2">182.5</rcn:powierzchniaUzytkowaBudynku>
<rcn:cenaBudynkuBrutto>300000</rcn:cenaBudynkuBrutto>
<rcn:dodatkoweInformacje>Budynek z 1998 r.</rcn:dodatkoweInformacje>
<rcn:adresBudynku xlink:href="#A1"/>
</rcn:RCN_Budynek>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Lokal gml:id="L1">
<rcn:idLokalu>141201_1.0001.123/4.1_BUD.1_LOK</rcn:idLokalu>
<rcn:funkcjaLokalu>1</rcn:funkcjaLokalu>
<rcn:liczbaIzb>4</rcn:liczbaIzb>
<rcn:nrKondygnacji>1</rcn:nrKondygnacji>
<rcn:powUzytkowaLokalu uom="m2">95.25</rcn:powUzytkowaLokalu>
<rcn:powUzytkowaPomieszczenPrzynal uom="m2">12</rcn:powUzytkowaPomieszczenPrzynal>
<rcn:adresBudynkuZLokalem xlink:href="#A2"/>
</rcn:RCN_Lokal>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Adres gml:id="A1">
<rcn:miejscowosc>Mińsk Mazowiecki</rcn:miejscowosc>
<rcn:ulica>Warszawska</rcn:ulica>
<rcn:numerPorzadkowy>12</rcn:numerPorzadkowy>
</rcn:RCN_Adres>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Adres gml:id="A2">
<rcn:miejscowosc>Mińsk Mazowiecki</rcn:miejscowosc>
<rcn:ulica>Warszawska</rcn:ulica>
<rcn:numerPorzadkowy>12/1</rcn:numerPorzadkowy>
</rcn:RCN_Adres>
</gml:featureMember>
<!-- T2: bare land whose first parcel names no commune; the second one fixes the precinct -->
<gml:featureMember>
<rcn:RCN_Transakcja gml:id="T2">
<rcn:IdRCN><rcn:RCN_IdentyfikatorIIP><rcn:przestrzenNazw>PL.PZGiK.1412.RCN</rcn:przestrzenNazw><rcn:lokalnyId>T2</rcn:lokalnyId></rcn:RCN_IdentyfikatorIIP></rcn:IdRCN>
<rcn:oznaczenieTransakcji>1412/2023/2</rcn:oznaczenieTransakcji>
<rcn:rodzajTransakcji>2</rcn:rodzajTransakcji>
<rcn:stronaSprzedajaca>3</rcn:stronaSprzedajaca>
<rcn:stronaKupujaca>1</rcn:stronaKupujaca>
<rcn:cenaTransakcjiBrutto>80000.5</rcn:cenaTransakcjiBrutto>
<rcn:podstawaPrawna xlink:href="#D2"/>
<rcn:nieruchomosc xlink:href="#N2"/>
</rcn:RCN_Transakcja>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dokument gml:id="D2">
<rcn:oznaczenieDokumentu>Rep. A 77/2024</rcn:oznaczenieDokumentu>
<rcn:dataSporzadzeniaDokumentu>2024-01-05</rcn:dataSporzadzeniaDokumentu>
<rcn:tworcaDokumentu>Notariusz Anna Nowak</rcn:tworcaDokumentu>
</rcn:RCN_Dokument>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Nieruchomosc gml:id="N2">
<rcn:rodzajNieruchomosci>1</rcn:rodzajNieruchomosci>
<rcn:rodzajPrawaDoNieruchomosci>2</rcn:rodzajPrawaDoNieruchomosci>
<rcn:udzialWPrawieDoNieruchomosci>1/2</rcn:udzialWPrawieDoNieruchomosci>
<rcn:polePowierzchniNieruchomosciGruntowej uom="ha">0.5</rcn:polePowierzchniNieruchomosciGruntowej>
<rcn:dzialka xlink:href="#DZ2"/>
<rcn:dzialka xlink:href="#DZ3"/>
</rcn:RCN_Nieruchomosc>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="DZ2">
<rcn:idDzialki>141200_1.0003.7</rcn:idDzialki>
<rcn:polePowierzchniEwidencyjnej uom="m2">3000</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>1</rcn:sposobUzytkowania>
</rcn:RCN_Dzialka>
</gml:featureMember>
<gml:featureMember>
<rcn:RCN_Dzialka gml:id="DZ3">
<rcn:idDzialki>141205_2.0004.8</rcn:idDzialki>
<rcn:geometria><gml:Polygon gml:id="DZ3g" srsName="urn:ogc:def:crs:EPSG::2180"><gml:exterior><gml:LinearRing><gml:posList>510000 610000 510000 610050 510040 610050 510000 610000</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></rcn:geometria>
<rcn:polePowierzchniEwidencyjnej uom="ha">0.2</rcn:polePowierzchniEwidencyjnej>
<rcn:sposobUzytkowania>1</rcn:sposobUzytkowania>
<rcn:dodatkoweInformacje>Dojazd drogą gruntową</rcn:dodatkoweInformacje>
</rcn:RCN_Dzialka>
</gml:featureMember>
<!-- T3: its property is not in the file: no row -->
<gml:featureMember>
<rcn:RCN_Transakcja gml:id="T3">
<rcn:IdRCN><rcn:RCN_IdentyfikatorIIP><rcn:przestrzenNazw>PL.PZGiK.1412.RCN</rcn:przestrzenNazw><rcn:lokalnyId>T3</rcn:lokalnyId></rcn:RCN_IdentyfikatorIIP></rcn:IdRCN>
<rcn:oznaczenieTransakcji>1412/2023/3</rcn:oznaczenieTransakcji>
<rcn:rodzajTransakcji>1</rcn:rodzajTransakcji>
<rcn:stronaSprzedajaca>1</rcn:stronaSprzedajaca>
<rcn:stronaKupujaca>1</rcn:stronaKupujaca>
<rcn:cenaTransakcjiBrutto>1000</rcn:cenaTransakcjiBrutto>
<rcn:podstawaPrawna xlink:href="#D2"/>
<rcn:nieruchomosc xlink:href="#BRAK"/>
</rcn:RCN_Transakcja>
</gml:featureMember>
</gml:FeatureCollection>
