<?xml version="1.0" encoding="UTF-8"?>
<!-- czas eksportu: 2021-03-15 godz: 10:20:30 -->
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:egb="ewidencjaGruntowIBudynkow:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" gml:id="fc">
<gml:featureMember>
<egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.1.EGiB_D1">
<egb:idIIP><egb:BT_Identyfikator><egb:lokalnyId>D1</egb:lokalnyId><egb:przestrzenNazw>PL.PZGiK.1.EGiB</egb:przestrzenNazw><egb:wersjaId>2021-01-01T00:00:00Z</egb:wersjaId></egb:BT_Identyfikator></egb:idIIP>
<egb:startObiekt>2021-01-01T00:00:00Z</egb:startObiekt>
<egb:idDzialki>146101_1.0001.12</egb:idDzialki>
<egb:geometria>
<gml:Polygon gml:id="g1" srsName="urn:ogc:def:crs:EPSG::2178">
<gml:exterior><gml:LinearRing><gml:posList>5800000.10 7400000.20 5800000.10 7400010.25 5800010.00 7400010.25 5800000.10 7400000.20</gml:posList></gml:LinearRing></gml:exterior>
</gml:Polygon>
</egb:geometria>
<egb:poleEwidencyjne uom="ha">0.1200</egb:poleEwidencyjne>
<egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>R</egb:OFU><egb:OZU>R</egb:OZU><egb:OZK>IIIa</egb:OZK><egb:powierzchnia uom="ha">0.0800</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
<egb:klasouzytek><egb:EGB_Klasouzytek><egb:OFU>B</egb:OFU><egb:powierzchnia uom="ha">0.0400</egb:powierzchnia></egb:EGB_Klasouzytek></egb:klasouzytek>
<egb:numerKW>KW1</egb:numerKW>
<egb:numerKW>KW2</egb:numerKW>
<egb:JRG2 xlink:href="urn:pzgik:id:PL.PZGiK.1.EGiB:J1" xlink:type="simple"/>
<egb:punktGranicyDzialki xlink:href="#PL.PZGiK.1.EGiB_P1_2021-01-01T00:00:00Z"/>
<egb:punktGranicyDzialki xlink:href="#J1"/>
</egb:EGB_DzialkaEwidencyjna>
</gml:featureMember>
</gml:FeatureCollection>
