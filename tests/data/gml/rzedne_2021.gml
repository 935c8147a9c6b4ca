<?xml version="1.0" encoding="UTF-8"?>
<!-- czas eksportu: 2021-03-15 godz: 10:20:30 -->
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:ges="urn:gugik:specyfikacje:gmlas:geodezyjnaEwidencjaSieciUzbrojeniaTerenu:2.0" xmlns:xlink="http://www.w3.org/1999/xlink" gml:id="fc">
<gml:featureMember>
<ges:GES_PrzewodGazowy gml:id="PL.PZGiK.1.GESUT_P1">
<ges:idIIP><ges:BT_Identyfikator><ges:lokalnyId>P1</ges:lokalnyId><ges:przestrzenNazw>PL.PZGiK.1.GESUT</ges:przestrzenNazw><ges:wersjaId>2021-01-01T00:00:00Z</ges:wersjaId></ges:BT_Identyfikator></ges:idIIP>
<ges:geometria><gml:LineString gml:id="gP1" srsName="urn:ogc:def:crs:EPSG::2178"><gml:posList>5800000 7400000 5800010 7400010</gml:posList></gml:LineString></ges:geometria>
<ges:rzednaObiektu xlink:href="#PL.PZGiK.1.GESUT_R1_2021-01-01T00:00:00Z"/>
</ges:GES_PrzewodGazowy>
</gml:featureMember>
<gml:featureMember>
<ges:GES_InneUrzadzeniaTowarzyszace gml:id="PL.PZGiK.1.GESUT_U1">
<ges:idIIP><ges:BT_Identyfikator><ges:lokalnyId>U1</ges:lokalnyId><ges:przestrzenNazw>PL.PZGiK.1.GESUT</ges:przestrzenNazw><ges:wersjaId>2021-01-01T00:00:00Z</ges:wersjaId></ges:BT_Identyfikator></ges:idIIP>
<ges:geometria><gml:Point gml:id="gU1" srsName="urn:ogc:def:crs:EPSG::2178"><gml:pos>5800002 7400002</gml:pos></gml:Point></ges:geometria>
<ges:rodzajSieci>w</ges:rodzajSieci>
<ges:rzednaObiektu xlink:href="#PL.PZGiK.1.GESUT_R2_2021-01-01T00:00:00Z"/>
</ges:GES_InneUrzadzeniaTowarzyszace>
</gml:featureMember>
<gml:featureMember>
<ges:GES_Rzedna gml:id="PL.PZGiK.1.GESUT_R1">
<ges:idIIP><ges:BT_Identyfikator><ges:lokalnyId>R1</ges:lokalnyId><ges:przestrzenNazw>PL.PZGiK.1.GESUT</ges:przestrzenNazw><ges:wersjaId>2021-01-01T00:00:00Z</ges:wersjaId></ges:BT_Identyfikator></ges:idIIP>
<ges:geometria><gml:Point gml:id="gR1" srsName="urn:ogc:def:crs:EPSG::2178"><gml:pos>5800005 7400005</gml:pos></gml:Point></ges:geometria>
<ges:rzedna>101.25</ges:rzedna>
</ges:GES_Rzedna>
</gml:featureMember>
<gml:featureMember>
<ges:GES_Rzedna gml:id="PL.PZGiK.1.GESUT_R2">
<ges:idIIP><ges:BT_Identyfikator><ges:lokalnyId>R2</ges:lokalnyId><ges:przestrzenNazw>PL.PZGiK.1.GESUT</ges:przestrzenNazw><ges:wersjaId>2021-01-01T00:00:00Z</ges:wersjaId></ges:BT_Identyfikator></ges:idIIP>
<ges:geometria><gml:Point gml:id="gR2" srsName="urn:ogc:def:crs:EPSG::2178"><gml:pos>5800002 7400002</gml:pos></gml:Point></ges:geometria>
<ges:rzedna>99.10</ges:rzedna>
</ges:GES_Rzedna>
</gml:featureMember>
<gml:featureMember>
<ges:GES_Rzedna gml:id="PL.PZGiK.1.GESUT_R3">
<ges:idIIP><ges:BT_Identyfikator><ges:lokalnyId>R3</ges:lokalnyId><ges:przestrzenNazw>PL.PZGiK.1.GESUT</ges:przestrzenNazw><ges:wersjaId>2021-01-01T00:00:00Z</ges:wersjaId></ges:BT_Identyfikator></ges:idIIP>
<ges:geometria><gml:Point gml:id="gR3" srsName="urn:ogc:def:crs:EPSG::2178"><gml:pos>5800008 7400008</gml:pos></gml:Point></ges:geometria>
<ges:rzedna>98.00</ges:rzedna>
</ges:GES_Rzedna>
</gml:featureMember>
<gml:featureMember>
<ges:PrezentacjaGraficzna gml:id="kR1">
<ges:etykieta><ges:Etykieta><ges:geometria><gml:Point gml:id="eR1"><gml:pos>5800006 7400006</gml:pos></gml:Point></ges:geometria><ges:justyfikacja>5</ges:justyfikacja></ges:Etykieta></ges:etykieta>
<ges:obiektPrzedstawiany xlink:href="#PL.PZGiK.1.GESUT_R1_2021-01-01T00:00:00Z"/>
</ges:PrezentacjaGraficzna>
</gml:featureMember>
<gml:featureMember>
<ges:PrezentacjaGraficzna gml:id="kR2">
<ges:etykieta><ges:Etykieta><ges:geometria><gml:Point gml:id="eR2"><gml:pos>5800003 7400003</gml:pos></gml:Point></ges:geometria><ges:justyfikacja>5</ges:justyfikacja></ges:Etykieta></ges:etykieta>
<ges:obiektPrzedstawiany xlink:href="#PL.PZGiK.1.GESUT_R2_2021-01-01T00:00:00Z"/>
</ges:PrezentacjaGraficzna>
</gml:featureMember>
<gml:featureMember>
<ges:PrezentacjaGraficzna gml:id="kR3">
<ges:etykieta><ges:Etykieta><ges:geometria><gml:Point gml:id="eR3"><gml:pos>5800009 7400009</gml:pos></gml:Point></ges:geometria><ges:justyfikacja>5</ges:justyfikacja></ges:Etykieta></ges:etykieta>
<ges:obiektPrzedstawiany xlink:href="#PL.PZGiK.1.GESUT_R3_2021-01-01T00:00:00Z"/>
</ges:PrezentacjaGraficzna>
</gml:featureMember>
</gml:FeatureCollection>
