<?xml version="1.0" encoding="UTF-8"?>
<gml:FeatureCollection xmlns:gml="http://www.opengis.net/gml/3.2" xmlns:egb="ewidencjaGruntowIBudynkow:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" gml:id="fc">
<gml:featureMember>
<egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.1.EGiB_D1">
<egb:idIIP><egb:BT_Identyfikator><egb:lokalnyId>D1</egb:lokalnyId><egb:przestrzenNazw>PL.PZGiK.1.EGiB</egb:przestrzenNazw><egb:wersjaId>2021-01-01T00:00:00Z</egb:wersjaId></egb:BT_Identyfikator></egb:idIIP>
<egb:startObiekt>2021-01-01T00:00:00Z</egb:startObiekt>
<egb:idDzialki>146101_1.0001.1</egb:idDzialki>
<egb:geometria>
<gml:Polygon gml:id="g1" srsName="urn:ogc:def:crs:EPSG::2178">
<gml:exterior><gml:LinearRing><gml:posList>5800000.10 7400000.20 5800000.10 7400010.25 5800010.00 7400010.25 5800010.00 7400000.20 5800000.10 7400000.20</gml:posList></gml:LinearRing></gml:exterior>
</gml:Polygon>
</egb:geometria>
<egb:poleEwidencyjne uom="ha">0.0100</egb:poleEwidencyjne>
</egb:EGB_DzialkaEwidencyjna>
</gml:featureMember>
<gml:featureMember>
<egb:EGB_DzialkaEwidencyjna gml:id="PL.PZGiK.1.EGiB_D2">
<egb:idIIP><egb:BT_Identyfikator><egb:lokalnyId>D2</egb:lokalnyId><egb:przestrzenNazw>PL.PZGiK.1.EGiB</egb:przestrzenNazw><egb:wersjaId>2021-01-01T00:00:00Z</egb:wersjaId></egb:BT_Identyfikator></egb:idIIP>
<egb:startObiekt>2021-01-01T00:00:00Z</egb:startObiekt>
<egb:idDzialki>146101_1.0001.2</egb:idDzialki>
<egb:geometria>
<gml:Polygon gml:id="g2" srsName="urn:ogc:def:crs:EPSG::2178">
<gml:exterior><gml:LinearRing><gml:posList>5800020.00 7400000.00 5800020.00 7400012.34 5800031.56 7400012.34 5800031.56 7400000.00 5800020.00 7400000.00</gml:posList></gml:LinearRing></gml:exterior>
</gml:Polygon>
</egb:geometria>
<egb:poleEwidencyjne uom="ha">0.0100</egb:poleEwidencyjne>
</egb:EGB_DzialkaEwidencyjna>
</gml:featureMember>
</gml:FeatureCollection>
