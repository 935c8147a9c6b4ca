/*
 * Keeps a PostGIS geometry beside the coordinate arrays of a project's objects on the server.
 * przygotuj_geometrie_serwera fills the placeholders of sql_geometrii and runs it, which creates
 * the column, the triggers that fill it and a view per object class. wkb_geometrii_obiektu builds
 * the same geometry in the program for a writer that sends it with the row; where it gives
 * nothing, the insert trigger reads the arrays itself. The two readings must agree step by step,
 * so a change to kit_geometria_obiektu belongs in wkb_bez_ukladu too. The mark function
 * kit_geometria_N tells which version a schema has.
 */
#include "model/geometria_serwera.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/catalog.h"
#include "kit/db/sql_text.h"
#include "model/opcje_wpisy.h"

namespace dira {
namespace {

// @s@ stands for the project's schema, @g@ for the schema of PostGIS, both quoted, @epsg@ for the key of
// the project's coordinate system in its options (opc::epsg). The arrays are
// read byte by byte on the server (their layout: a little-endian count and the doubles); a
// marker is any value above 1e19 and an arc run ends at the next value at or above 1e15, as the
// program reads them; rings are closed and a ring inside another is a hole, as on the map.
constexpr const char* sql_geometrii = R"SQL(
-- 8 bytes of an array as the bits of a positive double at or above `granica` (bits too); the
-- top byte first, so coordinates (0x41 and below) are passed over at one read.
CREATE OR REPLACE FUNCTION @s@.kit_ponad(b bytea, i int, granica bigint) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $f$
DECLARE o int := 4 + 8 * i; t int := get_byte(b, o + 7);
BEGIN
  IF t < 67 OR t > 127 THEN RETURN false; END IF;
  RETURN (t::bigint << 56) + (get_byte(b, o + 6)::bigint << 48) + (get_byte(b, o + 5)::bigint << 40) +
         (get_byte(b, o + 4)::bigint << 32) + (get_byte(b, o + 3)::bigint << 24) + (get_byte(b, o + 2)::bigint << 16) +
         (get_byte(b, o + 1)::bigint << 8) + get_byte(b, o) >= granica;
END $f$;
CREATE OR REPLACE FUNCTION @s@.kit_wkb_int(n int) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS
$f$ SELECT set_byte(set_byte(set_byte(set_byte('\x00000000'::bytea, 0, n & 255), 1, (n >> 8) & 255), 2, (n >> 16) & 255), 3, (n >> 24) & 255) $f$;

-- The geometry of an object row's arrays (X northings, Y eastings; parts after a marker and a
-- code, see the project's data description): a point, a line or a polygon, arcs as circular
-- strings, a circle as a closed circular string, (easting, northing) as GIS tools take them.
-- (A block of its own catches PostGIS's refusal of odd rings: no parallel plan may run it.)
CREATE OR REPLACE FUNCTION @s@.kit_geometria_obiektu(x bytea, y bytea) RETURNS @g@.geometry
LANGUAGE plpgsql IMMUTABLE PARALLEL UNSAFE AS $f$
DECLARE
  znacznik constant bigint := 4891288408196988160;  -- above 1e19: a marker
  koniec_lukow constant bigint := 4831355200913801216;  -- at or above 1e15: the end of an arc run
  n int; kod bytea; xy bytea; i int; a int; c bytea;
  pts bytea := ''::bytea; np int := 0;      -- the straight run of the part so far
  luk bytea; nl int;
  skl bytea := ''::bytea; ns int := 0;      -- the part's components when it has arcs
  czesci bytea[] := '{}'; proste boolean := true;
  w bytea; r float8; s @g@.geometry;
  wielokat boolean; min_pkt int;
BEGIN
  IF x IS NULL OR y IS NULL OR length(x) < 4 OR length(y) <> length(x) THEN RETURN NULL; END IF;
  n := get_byte(x, 0) + (get_byte(x, 1) << 8) + (get_byte(x, 2) << 16) + (get_byte(x, 3) << 24);
  IF n <= 2 OR length(x) <> 4 + 8 * n OR NOT @s@.kit_ponad(x, 0, znacznik) THEN RETURN NULL; END IF;
  kod := substring(x FROM 13 FOR 8);
  xy := (SELECT string_agg(substring(y FROM 5 + 8 * k FOR 8) || substring(x FROM 5 + 8 * k FOR 8), ''::bytea)
           FROM generate_series(0, n - 1) k);
  IF kod = '\x0000000000001440'::bytea THEN  -- a circle: its centre and radius
    IF n < 4 THEN RETURN NULL; END IF;
    s := @g@.ST_GeomFromWKB('\x0101000000'::bytea || substring(xy FROM 33 FOR 16));
    r := @g@.ST_X(@g@.ST_GeomFromWKB('\x0101000000'::bytea || substring(x FROM 29 FOR 8) || substring(x FROM 29 FOR 8)));
    RETURN @g@.ST_GeomFromText(format('CIRCULARSTRING(%s %s,%s %s,%s %s)', @g@.ST_X(s) + r, @g@.ST_Y(s),
                                      @g@.ST_X(s) - r, @g@.ST_Y(s), @g@.ST_X(s) + r, @g@.ST_Y(s)));
  END IF;
  IF kod = '\x0000000000000000'::bytea THEN  -- a point; a row of several holds a multipoint
    i := 2;
    WHILE i < n LOOP
      IF @s@.kit_ponad(x, i, znacznik) THEN i := i + 2; CONTINUE; END IF;
      pts := pts || '\x0101000000'::bytea || substring(xy FROM 1 + 16 * i FOR 16);
      np := np + 1; i := i + 1;
    END LOOP;
    IF np = 0 THEN RETURN NULL; END IF;
    IF np = 1 THEN RETURN @g@.ST_GeomFromWKB(pts); END IF;
    RETURN @g@.ST_GeomFromWKB('\x0104000000'::bytea || @s@.kit_wkb_int(np) || pts);
  END IF;
  IF kod = '\x000000000000f03f'::bytea THEN wielokat := true; min_pkt := 4;
  ELSIF kod = '\x0000000000000040'::bytea THEN wielokat := false; min_pkt := 2;
  ELSE RETURN NULL;
  END IF;
  i := 2;
  LOOP
    -- the vertices up to the next marker
    a := i;
    WHILE i < n AND (get_byte(x, 11 + 8 * i) NOT BETWEEN 67 AND 127 OR NOT @s@.kit_ponad(x, i, znacznik)) LOOP i := i + 1; END LOOP;
    IF i > a THEN pts := pts || substring(xy FROM 1 + 16 * a FOR 16 * (i - a)); np := np + i - a; END IF;
    c := CASE WHEN i + 1 < n THEN substring(x FROM 5 + 8 * (i + 1) FOR 8) END;
    IF c = '\x0000000000000840'::bytea THEN
      -- arcs through 2k+1 points; the straight run so far goes before them, joined to their start
      i := i + 1; a := i + 1;
      WHILE i + 1 < n AND NOT @s@.kit_ponad(x, i + 1, koniec_lukow) LOOP i := i + 1; END LOOP;
      nl := i - a + 1;
      IF nl >= 3 THEN
        nl := nl - (1 - nl % 2);
        luk := substring(xy FROM 1 + 16 * a FOR 16 * nl);
        IF np > 0 AND substring(pts FROM 16 * np - 15) <> substring(luk FOR 16) THEN
          pts := pts || substring(luk FOR 16); np := np + 1;
        END IF;
        IF np >= 2 THEN skl := skl || '\x0102000000'::bytea || @s@.kit_wkb_int(np) || pts; ns := ns + 1; END IF;
        skl := skl || '\x0108000000'::bytea || @s@.kit_wkb_int(nl) || luk; ns := ns + 1;
        pts := substring(luk FROM 16 * nl - 15); np := 1;
      END IF;
      i := i + 1;
      CONTINUE;
    END IF;
    IF i >= n - 1 OR (c = '\x0000000000002240'::bytea AND i + 1 >= 5) THEN
      -- the part ends: a polygon's ring closed
      IF wielokat AND np + ns > 0 THEN
        w := CASE WHEN ns > 0 THEN substring(skl FROM 10 FOR 16) ELSE substring(pts FOR 16) END;
        IF substring(pts FROM 16 * np - 15) <> w THEN pts := pts || w; np := np + 1; END IF;
      END IF;
      IF ns > 0 THEN
        IF np >= 2 THEN skl := skl || '\x0102000000'::bytea || @s@.kit_wkb_int(np) || pts; ns := ns + 1; END IF;
        czesci := czesci || ('\x0109000000'::bytea || @s@.kit_wkb_int(ns) || skl);
        proste := false;
      ELSIF np >= min_pkt THEN
        czesci := czesci || ('\x0102000000'::bytea || @s@.kit_wkb_int(np) || pts);
      END IF;
      pts := ''::bytea; np := 0; skl := ''::bytea; ns := 0;
      EXIT WHEN i >= n - 1;
    END IF;
    i := i + 2;  -- past the marker and its code (1 and 2 let the run go on)
  END LOOP;
  n := coalesce(array_length(czesci, 1), 0);
  IF n = 0 THEN RETURN NULL; END IF;
  IF NOT wielokat THEN
    IF n = 1 THEN RETURN @g@.ST_GeomFromWKB(czesci[1]); END IF;
    w := CASE WHEN proste THEN '\x0105000000'::bytea ELSE '\x010b000000'::bytea END || @s@.kit_wkb_int(n);
    FOR i IN 1..n LOOP w := w || czesci[i]; END LOOP;
    RETURN @g@.ST_GeomFromWKB(w);
  END IF;
  IF NOT proste THEN
    -- rings with arcs: the first one the outline, the others its holes
    w := '\x010a000000'::bytea || @s@.kit_wkb_int(n);
    FOR i IN 1..n LOOP w := w || czesci[i]; END LOOP;
    RETURN @g@.ST_GeomFromWKB(w);
  END IF;
  w := '\x0103000000'::bytea || @s@.kit_wkb_int(n);
  FOR i IN 1..n LOOP w := w || substring(czesci[i] FROM 6); END LOOP;
  s := @g@.ST_GeomFromWKB(w);
  IF n = 1 THEN RETURN s; END IF;
  -- Several rings: as on the map, a ring inside another is a hole whichever way it runs, and
  -- rings apart are polygons of their own.
  BEGIN
    w := NULL;
    SELECT @g@.ST_AsBinary(@g@.ST_BuildArea(@g@.ST_Collect(@g@.ST_GeomFromWKB(u.p))))
      INTO w FROM unnest(czesci) u(p);
    IF w IS NOT NULL AND NOT @g@.ST_IsEmpty(@g@.ST_GeomFromWKB(w)) THEN RETURN @g@.ST_GeomFromWKB(w); END IF;
  EXCEPTION WHEN others THEN NULL;
  END;
  RETURN s;
END $f$;

-- The project's coordinate system, which every geometry of the objects carries; the column
-- itself names none, so that a new system never rewrites the table (which would lock out every
-- other surveyor's reads until the change commits).
CREATE OR REPLACE FUNCTION @s@.kit_epsg() RETURNS int LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$ BEGIN RETURN 0; END $f$;

-- A row's geometry made from its arrays, or, written with one of no system, given the project's.
CREATE OR REPLACE FUNCTION @s@.kit_obj_geom() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  IF TG_OP = 'INSERT' AND NEW.geom IS NOT NULL THEN
    NEW.geom := @g@.ST_SetSRID(NEW.geom, @s@.kit_epsg());
  -- A point (most of the objects: boundary points, labels) without walking its arrays: three
  -- values, the marker 1e20 and the kind 0.
  ELSIF length(NEW."X") = 28 AND length(NEW."Y") = 28 AND
     substring(NEW."X" FOR 20) = '\x03000000408cb5781daf15440000000000000000'::bytea THEN
    NEW.geom := @g@.ST_GeomFromWKB('\x0101000000'::bytea || substring(NEW."Y" FROM 21 FOR 8) || substring(NEW."X" FROM 21 FOR 8),
                                   @s@.kit_epsg());
  ELSE
    NEW.geom := @g@.ST_SetSRID(@s@.kit_geometria_obiektu(NEW."X", NEW."Y"), @s@.kit_epsg());
  END IF;
  RETURN NEW;
END $f$;

-- A view per class of the objects, made by the owner of the project for whoever adds the first
-- object of a class; an advisory lock keeps two surveyors from making one view twice. Its key
-- is the object's ID, under the name GIS tools take as a view's key (ogc_fid), and its geometry
-- has one type and the project's system, so that they add it asking for neither: the type of
-- most of the class's shapes, each as a multi-part one with its arcs (a shape of another kind
-- shows without geometry); a class without shapes has no geometry column until its first one
-- (`od_nowa`: the view made again).
DROP FUNCTION IF EXISTS @s@.kit_widok_klasy(text);
CREATE OR REPLACE FUNCTION @s@.kit_widok_klasy(klasa text, od_nowa boolean DEFAULT false) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, @g@ AS $f$
DECLARE wymiar int; typ text; geometria text := ''; v regclass;
BEGIN
  IF klasa IS NULL OR klasa = '' OR octet_length(klasa) > 63 THEN RETURN; END IF;
  PERFORM pg_advisory_xact_lock(hashtext('@s@' || '.' || klasa));
  v := to_regclass(format('@s@.%I', klasa));
  IF v IS NOT NULL AND od_nowa AND obj_description(v, 'pg_class') = 'dirak5: klasa obiektów' THEN
    EXECUTE format('DROP VIEW @s@.%I', klasa);
  ELSIF v IS NOT NULL THEN
    RETURN;
  END IF;
  SELECT ST_Dimension(geom) INTO wymiar FROM @s@."Obj" WHERE "Typ" = klasa AND geom IS NOT NULL
   GROUP BY 1 ORDER BY count(*) DESC, 1 DESC LIMIT 1;
  typ := CASE wymiar WHEN 0 THEN 'MultiPoint' WHEN 1 THEN 'MultiCurve' WHEN 2 THEN 'MultiSurface' END;
  IF typ IS NOT NULL THEN
    geometria := format(', (CASE WHEN @g@.ST_Dimension(geom) = %s THEN @g@.ST_Multi(@g@.ST_ForceCurve(geom)) END)::@g@.geometry(%s, %s) AS geom',
                        wymiar, typ, @s@.kit_epsg());
  END IF;
  EXECUTE format('CREATE VIEW @s@.%I AS SELECT "ID" AS ogc_fid, "GML_Id" AS gml_id, "Kod" AS kod, "Etykieta" AS etykieta, '
                 '"Layer" AS warstwa, "Attr" AS atrybuty%s FROM @s@."Obj" WHERE "Typ" = %L', klasa, geometria, klasa);
  EXECUTE format('COMMENT ON VIEW @s@.%I IS %L', klasa, 'dirak5: klasa obiektów');
END $f$;

CREATE OR REPLACE FUNCTION @s@.kit_obj_klasy() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE k text;
BEGIN
  FOR k IN SELECT DISTINCT "Typ" FROM nowe LOOP
    IF to_regclass(format('@s@.%I', k)) IS NULL THEN
      PERFORM @s@.kit_widok_klasy(k);
    ELSIF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass(format('@s@.%I', k)) AND attname = 'geom')
          AND EXISTS (SELECT 1 FROM nowe WHERE "Typ" = k AND geom IS NOT NULL) THEN
      PERFORM @s@.kit_widok_klasy(k, true);
    END IF;
  END LOOP;
  RETURN NULL;
END $f$;

-- The class views, made again (after a change of the system, or of their shape).
CREATE OR REPLACE FUNCTION @s@.kit_widoki_klas() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, @g@ AS $f$
DECLARE widoki text[]; v text;
BEGIN
  SELECT array_agg(c.relname::text) INTO widoki FROM pg_class c
   WHERE c.relnamespace = '@s@'::regnamespace AND c.relkind = 'v' AND obj_description(c.oid, 'pg_class') = 'dirak5: klasa obiektów';
  FOREACH v IN ARRAY coalesce(widoki, '{}') LOOP EXECUTE format('DROP VIEW @s@.%I', v); END LOOP;
  PERFORM @s@.kit_widok_klasy(t) FROM (SELECT DISTINCT "Typ" t FROM @s@."Obj") k;
END $f$;

-- A new coordinate system of the project (the import's metadata, the options): the geometries
-- and the class views take it. The objects' rows are written only where they had another one,
-- so other surveyors read on (a first import into an empty project writes none).
CREATE OR REPLACE FUNCTION @s@.kit_uklad_geometrii(epsg int) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, @g@ AS $f$
DECLARE czekaj text;
BEGIN
  IF epsg IS NULL OR epsg < 0 OR epsg > 999999 THEN epsg := 0; END IF;
  IF epsg = @s@.kit_epsg() THEN RETURN; END IF;
  EXECUTE format('CREATE OR REPLACE FUNCTION @s@.kit_epsg() RETURNS int LANGUAGE plpgsql STABLE PARALLEL SAFE AS '
                 '$e$ BEGIN RETURN %s; END $e$', epsg);
  -- Another session's open transaction on an object or a view would hold the change up without end.
  czekaj := current_setting('lock_timeout');
  PERFORM set_config('lock_timeout', '20s', true);
  UPDATE @s@."Obj" SET geom = ST_SetSRID(geom, epsg) WHERE geom IS NOT NULL AND ST_SRID(geom) <> epsg;
  PERFORM @s@.kit_widoki_klas();
  PERFORM set_config('lock_timeout', czekaj, true);
END $f$;

CREATE OR REPLACE FUNCTION @s@.kit_opcje_uklad() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE e text := btrim(@s@.jsonget(NEW."Opc", '@epsg@'));
BEGIN
  PERFORM @s@.kit_uklad_geometrii(CASE WHEN e ~ '^[0-9]{1,6}$' THEN e::int ELSE 0 END);
  RETURN NULL;
END $f$;

-- What the project held before: its class views go (they are made again below, and an earlier
-- column they read may change its type), its geometries of the column's earlier system keep it.
DO $d$
DECLARE v text;
BEGIN
  FOR v IN SELECT c.relname::text FROM pg_class c WHERE c.relnamespace = '@s@'::regnamespace AND c.relkind = 'v'
             AND obj_description(c.oid, 'pg_class') = 'dirak5: klasa obiektów' LOOP
    EXECUTE format('DROP VIEW @s@.%I', v);
  END LOOP;
END $d$;
DROP TRIGGER IF EXISTS kit_obj_geom ON @s@."Obj";
ALTER TABLE @s@."Obj" ADD COLUMN IF NOT EXISTS geom @g@.geometry(Geometry);
ALTER TABLE @s@."Obj" ALTER COLUMN geom TYPE @g@.geometry(Geometry);
CREATE INDEX IF NOT EXISTS "IndexObjgeom" ON @s@."Obj" USING gist (geom);
-- A row written with its geometry keeps it (given the project's system when it has none): a
-- bulk write makes it itself as this reading does (wkb_geometrii_obiektu), which spares the
-- server the reading of its arrays; so does a row of fewer than three values, which has none.
CREATE TRIGGER kit_obj_geom BEFORE INSERT ON @s@."Obj"
  FOR EACH ROW WHEN ((NEW.geom IS NULL AND octet_length(NEW."X") > 20) OR @g@.ST_SRID(NEW.geom) = 0)
  EXECUTE FUNCTION @s@.kit_obj_geom();
DROP TRIGGER IF EXISTS kit_obj_geom_zmiana ON @s@."Obj";
CREATE TRIGGER kit_obj_geom_zmiana BEFORE UPDATE OF "X", "Y" ON @s@."Obj"
  FOR EACH ROW EXECUTE FUNCTION @s@.kit_obj_geom();
DROP TRIGGER IF EXISTS kit_obj_klasy ON @s@."Obj";
CREATE TRIGGER kit_obj_klasy AFTER INSERT ON @s@."Obj" REFERENCING NEW TABLE AS nowe
  FOR EACH STATEMENT EXECUTE FUNCTION @s@.kit_obj_klasy();
DROP TRIGGER IF EXISTS kit_opcje_uklad ON @s@."Opcje";
CREATE TRIGGER kit_opcje_uklad AFTER INSERT OR UPDATE OF "Opc" ON @s@."Opcje"
  FOR EACH ROW WHEN (NEW."Nazwa" = 'opc') EXECUTE FUNCTION @s@.kit_opcje_uklad();
@geometrie@
-- The project's system as its options have it (made from 0, so the views are made too).
SELECT @s@.kit_uklad_geometrii(CASE WHEN e ~ '^[0-9]{1,6}$' THEN e::int ELSE 0 END)
  FROM (SELECT btrim(@s@.jsonget("Opc", '@epsg@')) e FROM @s@."Opcje" WHERE "Nazwa" = 'opc' LIMIT 1) o;
SELECT @s@.kit_widoki_klas() WHERE @s@.kit_epsg() = 0;
DROP FUNCTION IF EXISTS @s@.kit_geometria_1();
DROP FUNCTION IF EXISTS @s@.kit_geometria_2();
CREATE OR REPLACE FUNCTION @s@.kit_geometria_3() RETURNS int LANGUAGE sql IMMUTABLE AS $f$ SELECT 3 $f$;
)SQL";

// The same reading on this side, value for value (the bits of the doubles, as the server
// compares the bytes).
constexpr uint64_t k_znacznik = 4891288408196988160ull;      // 1e19: a marker at or above
// Lower than the marker limit on purpose: a value between 1e15 and 1e19 ends a run of arcs, yet
// counts as a coordinate in a straight run. It must equal koniec_lukow in the SQL function.
constexpr uint64_t k_koniec_lukow = 4831355200913801216ull;  // 1e15: an arc run ends at or above
// These are the same eight bytes that the insert trigger compares after the count, there written
// lowest byte first.
constexpr uint64_t k_punkt_wprost = 0x4415af1d78b58c40ull;   // the marker 1e20 of a plain point

uint64_t bity(double v) { return std::bit_cast<uint64_t>(v); }

// Positive doubles sort in the same order as their bits, so one integer comparison is enough. The
// top byte is tested first: 500000.0 has 0x41 (65) and is passed over, 1e20 has 0x44 (68) and goes
// on to the comparison, and a negative number has 128 or more and is no marker.
bool ponad(double v, uint64_t granica) {
  const uint64_t b = bity(v), t = b >> 56;
  return t >= 67 && t <= 127 && b >= granica;
}

// Points are equal only when both coordinates match bit for bit, as the byte comparison in SQL has
// it. Two points a hair apart stay two points, and the code that joins arcs and closes rings then
// adds a vertex between them.
struct pkt {
  double e, n;  // easting, northing
  bool operator==(const pkt& o) const { return bity(e) == bity(o.e) && bity(n) == bity(o.n); }
};

// Builds one well-known-binary geometry from front to back: the byte-order mark 1 (little-endian),
// the type, then whatever the caller appends. It checks nothing, so the caller must write a count
// that matches the points or parts that follow.
class wkb {
 public:
  explicit wkb(uint32_t typ) {
    m_b.push_back(std::byte{1});
    u32(typ);
  }
  wkb& u32(uint32_t v) {
    // Shifting writes the lowest byte first on any machine: 300 becomes 2C 01 00 00.
    for (int k = 0; k < 4; ++k) m_b.push_back(static_cast<std::byte>(v >> (8 * k)));
    return *this;
  }
  wkb& pkty(const std::vector<pkt>& p) {
    for (const auto& q : p) {
      f64(q.e);
      f64(q.n);
    }
    return *this;
  }
  wkb& bajty(std::span<const std::byte> b) {
    m_b.insert(m_b.end(), b.begin(), b.end());
    return *this;
  }
  // Moves the buffer out, so this has to be the last call on a writer.
  kit::blob wez() { return std::move(m_b); }

 private:
  void f64(double v) {
    const uint64_t b = bity(v);
    for (int k = 0; k < 8; ++k) m_b.push_back(static_cast<std::byte>(b >> (8 * k)));
  }
  kit::blob m_b;
};

// A line string (type 2) or a circular string (type 8), which share one layout: header, point
// count, coordinates. Two points take 5 + 4 + 32 = 41 bytes.
kit::blob ciag(uint32_t typ, const std::vector<pkt>& p) {
  return wkb(typ).u32(static_cast<uint32_t>(p.size())).pkty(p).wez();
}

// The parts go in whole, each with its own header, as the multi types and the curve polygon
// require. A plain polygon's rings carry no header, so that one is put together separately.
kit::blob zbior(uint32_t typ, const std::vector<kit::blob>& czesci) {
  wkb w(typ);
  w.u32(static_cast<uint32_t>(czesci.size()));
  for (const auto& c : czesci) w.bajty(c);
  return w.wez();
}

}  // namespace

namespace {

kit::blob wkb_bez_ukladu(std::span<const double> x, std::span<const double> y);

}  // namespace

// An empty result stays empty. With srid 0 or less the geometry goes out without a system, and the
// insert trigger, which also fires on a geometry of system 0, gives it the project's.
kit::blob wkb_geometrii_obiektu(std::span<const double> x, std::span<const double> y, int srid) {
  kit::blob b = wkb_bez_ukladu(x, y);
  if (b.empty() || srid <= 0) return b;
  // Extended WKB: the flag of a system in the type, the system after it.
  b[4] |= std::byte{0x20};
  // Lowest byte first like the rest: 2180 is 0x0884 and is written 84 08 00 00.
  const auto s = static_cast<uint32_t>(srid);
  const std::byte u[4] = {std::byte(s & 0xFF), std::byte((s >> 8) & 0xFF), std::byte((s >> 16) & 0xFF), std::byte(s >> 24)};
  // Offset 5 is just past the byte-order mark and the four bytes of the type. Only the outermost
  // header gets the system; the parts inside keep their plain headers.
  b.insert(b.begin() + 5, std::begin(u), std::end(u));
  return b;
}

namespace {

// Walks the arrays as kit_geometria_obiektu does and gives an empty blob for arrays that hold no
// geometry, and also for two cases left to the server: a circle, and a polygon of several rings
// without arcs, where PostGIS has to find out which ring is a hole.
kit::blob wkb_bez_ukladu(std::span<const double> x, std::span<const double> y) {
  const size_t n = x.size();
  // Two values are only a marker and a kind, with no coordinate after them. Arrays of unequal
  // length or without a leading marker are refused, as on the server.
  if (n <= 2 || y.size() != n || !ponad(x[0], k_znacznik)) return {};
  // x holds northings and y eastings, while the binary form wants the easting first; all points
  // are read through here, so the swap happens once.
  const auto p = [&](size_t k) { return pkt{y[k], x[k]}; };
  const auto punkt = [](pkt q) { return wkb(1).pkty({q}).wez(); };
  const uint64_t kod = bity(x[1]);
  // The row trigger's point of three values, whatever the third.
  if (n == 3 && bity(x[0]) == k_punkt_wprost && kod == 0) return punkt(p(2));
  // Each marker is skipped together with its code, and what lies between are points: 1e20, 0, a,
  // 1e20, 9, b gives a and b. One point comes back as a plain point, more as a multipoint (type
  // 4).
  if (kod == 0) {
    std::vector<kit::blob> punkty;
    for (size_t i = 2; i < n;) {
      if (ponad(x[i], k_znacznik)) {
        i += 2;
        continue;
      }
      punkty.push_back(punkt(p(i++)));
    }
    if (punkty.empty()) return {};
    return punkty.size() == 1 ? std::move(punkty[0]) : zbior(4, punkty);
  }
  bool wielokat = false;
  size_t min_pkt = 0;
  if (kod == bity(1.0)) {
    wielokat = true;
    // A closed ring needs four points, the last repeating the first. The count is taken after
    // closing, so an open triangle of three vertices passes with four, while two vertices grow to
    // three and are dropped.
    min_pkt = 4;
  } else if (kod == bity(2.0)) {
    min_pkt = 2;
  } else {
    return {};  // a circle (its points made as text there) or a kind without a geometry
  }
  std::vector<pkt> pts;  // the straight run of the part so far
  kit::blob skl;         // the part's components when it has arcs
  uint32_t ns = 0;
  // The start of the part's first component, kept because the components are already bytes in skl
  // when the ring has to be closed.
  pkt pierwszy_skl{};
  const auto dodaj_skl = [&](uint32_t typ, const std::vector<pkt>& q) {
    // Reads q.front(), so q must not be empty; the calls below pass at least two points. The
    // counter still at 0 marks the first component of a part.
    if (ns++ == 0) pierwszy_skl = q.front();
    const kit::blob b = ciag(typ, q);
    skl.insert(skl.end(), b.begin(), b.end());
  };
  std::vector<kit::blob> czesci;
  bool proste = true;
  // Each pass starts at the first value after a marker and its code, or at the value that ended a
  // run of arcs, and reads one straight run. pts, skl and ns carry the part over the passes; the
  // only way out is the break once the values are used up.
  for (size_t i = 2;;) {
    size_t a = i;
    while (i < n && !ponad(x[i], k_znacznik)) ++i;
    for (size_t k = a; k < i; ++k) pts.push_back(p(k));
    // Empty when no value follows position i, which is so at the end of the array and for a marker
    // in the last place. An empty optional equals no code, so the comparisons below need no bounds
    // check.
    const std::optional<uint64_t> c = i + 1 < n ? std::optional(bity(x[i + 1])) : std::nullopt;
    if (c == bity(3.0)) {
      // arcs through 2k+1 points; the straight run so far goes before them, joined to their start
      ++i;
      // i now stands on the code 3 and a on the first arc point. With the marker at 6, the code at
      // 7 and points at 8 to 12, the loop leaves i at 12.
      a = i + 1;
      while (i + 1 < n && !ponad(x[i + 1], k_koniec_lukow)) ++i;
      // Counts from a to i, both included: 8 to 12 gives 5. With no points after the code it is 0,
      // and with fewer than three the run is left out while the straight run before it stays.
      size_t nl = i + 1 - a;
      if (nl >= 3) {
        // Arcs chained end to end need an odd number of points: 5 stays 5, while 6 becomes 5 and
        // the last point is dropped.
        nl -= 1 - nl % 2;
        std::vector<pkt> luk;
        for (size_t k = a; k < a + nl; ++k) luk.push_back(p(k));
        // The components of a compound curve must meet end to end, so the straight run is led to
        // the arc's first point unless it already ends there.
        if (!pts.empty() && !(pts.back() == luk.front())) pts.push_back(luk.front());
        // A single point left here is the arc's own start, which the arc itself carries, and makes
        // no line.
        if (pts.size() >= 2) dodaj_skl(2, pts);
        dodaj_skl(8, luk);
        // The arc's end begins the next straight run, so vertices that follow join on without a
        // gap. If another arc starts at the same point, this lone point is no line and the two
        // arcs meet directly.
        pts = {luk.back()};
      }
      // Steps from the last arc point to the value that ended the run. The next pass must see that
      // value and its code, so the jump by two at the bottom of the loop is passed by.
      ++i;
      continue;
    }
    // True at the end of the values and also for a lone marker in the last place, which has no
    // code to act on.
    const bool koniec = i + 1 >= n;
    // A 9 ends the part only from index 5 on. With one vertex at 2, a marker at 3 and the 9 at 4,
    // the part does not end and the following vertices join its run.
    if (koniec || (c == bity(9.0) && i + 1 >= 5)) {
      // the part ends: a polygon's ring closed
      if (wielokat && pts.size() + ns > 0) {
        // Once a part has arcs, pts holds only its tail, so the ring is closed to the start of the
        // first component and not to pts.front().
        const pkt w = ns > 0 ? pierwszy_skl : pts.front();
        if (pts.empty() || !(pts.back() == w)) pts.push_back(w);
      }
      if (ns > 0) {
        // The straight tail after the last arc, with the closing point if one was added; a lone
        // point is the arc's end and adds nothing.
        if (pts.size() >= 2) dodaj_skl(2, pts);
        // A part with arcs becomes a compound curve (type 9) whose count is the number of
        // components, not of points. It is taken without the min_pkt test, which applies to
        // straight parts only.
        czesci.push_back(wkb(9).u32(ns).bajty(skl).wez());
        // One part with arcs is enough to change the type of the whole geometry, since the plain
        // multi-line and polygon types cannot hold curves.
        proste = false;
      } else if (pts.size() >= min_pkt) {
        czesci.push_back(ciag(2, pts));
      }
      // The next part starts from nothing. pierwszy_skl needs no reset, because with ns at 0 the
      // next component overwrites it.
      pts.clear();
      skl.clear();
      ns = 0;
      if (koniec) break;
    }
    i += 2;  // past the marker and its code (1 and 2 let the run go on)
  }
  // Happens when each part was too short to count, for example a line with a single vertex.
  if (czesci.empty()) return {};
  // A single part is returned as it is. Several become a multi-line string (5), or a multi-curve
  // (11) as soon as one of them has arcs; a multi-curve may hold straight lines beside compound
  // curves.
  if (!wielokat) return czesci.size() == 1 ? std::move(czesci[0]) : zbior(proste ? 5 : 11, czesci);
  // A curve polygon, whose rings keep their headers: the first part is taken as the outline and
  // the others as its holes, the same order the server uses. A single ring with arcs takes this
  // way too.
  if (!proste) return zbior(10, czesci);
  // Rings of several parts: which is a hole of which is PostGIS's finding.
  if (czesci.size() > 1) return {};
  // A polygon of one ring. The ring was built as a line string, so its first five bytes, the order
  // mark and the type, are cut off and the point count and coordinates remain.
  return wkb(3).u32(1).bajty(std::span(czesci[0]).subspan(5)).wez();
}

}  // namespace

namespace {

// The search goes on behind the inserted text, so a replacement that contains the placeholder is
// not replaced again and cannot make the loop endless. Each occurrence in the text is filled.
std::string wstaw(std::string tekst, const std::string& co, const std::string& czym) {
  for (size_t i = tekst.find(co); i != std::string::npos; i = tekst.find(co, i + czym.size()))
    tekst.replace(i, co.size(), czym);
  return tekst;
}

}  // namespace

bool serwer_ma_postgis(kit::db::connection& db) {
  // The server test comes first, so the query on pg_extension, a PostgreSQL catalogue, is not sent
  // to any other kind of database.
  return db.is_server() && kit::db::first_text(db, "SELECT count(*) FROM pg_extension WHERE extname = 'postgis'") == "1";
}

namespace {

// The version of the geometry part the schema has by its mark (kit_geometria_N): 0 none.
constexpr int k_wersja_geometrii = 3;

// Finds the highest N among the functions kit_geometria_N of the current schema. The prefix has 14
// characters, so the number starts at the 15th; the pattern takes digits only, which keeps
// kit_geometria_obiektu out of the cast. Without any mark max() is null and the result is 0.
int wersja_geometrii(kit::db::connection& db) {
  if (!db.is_server()) return 0;
  const auto w = kit::db::first_text(db,
                       "SELECT max(substr(proname, 15)::int)::text FROM pg_proc WHERE proname ~ '^kit_geometria_[0-9]+$' "
                       "AND pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())");
  return w && !w->empty() ? std::stoi(*w) : 0;
}

}  // namespace

bool ma_geometrie_serwera(kit::db::connection& db) { return wersja_geometrii(db) > 0; }

// Asks for more than ma_geometrie_serwera: a schema marked 1 has geometries and still gets false
// here.
bool geometria_od_piszacego(kit::db::connection& db) { return wersja_geometrii(db) >= 2; }

int uklad_geometrii_serwera(kit::db::connection& db) {
  // kit_epsg() is called only on a schema marked 3 or higher. Below that the answer is 0, the same
  // as for a project without a system, and wkb_geometrii_obiektu then leaves the system out.
  if (wersja_geometrii(db) < 3) return 0;
  const auto e = kit::db::first_text(db, "SELECT kit_epsg()::text");
  return e && !e->empty() ? std::stoi(*e) : 0;
}

// Brings the schema to k_wersja_geometrii. True also when there is nothing to do: no server, no
// PostGIS, a schema already up to date, or a user who does not own the table. False means that the
// schema name could not be read or the script failed. The number must match the mark the script
// creates; if only the constant were raised, the script would run again on each call.
bool przygotuj_geometrie_serwera(kit::db::connection& db) {
  if (!db.is_server()) return true;
  // PostGIS may be installed in a schema of its own, so its name is read here and put before each
  // of its functions.
  const auto g = kit::db::first_text(db,
                       "SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                       "WHERE e.extname = 'postgis'");
  const int wersja = wersja_geometrii(db);
  if (!g || wersja >= k_wersja_geometrii) return true;
  // Only the owner of a table may alter it in PostgreSQL, so anyone else goes on with the schema
  // as it is.
  if (!kit::db::owns_table(db, "Obj")) return true;
  const auto s = kit::db::first_text(db, "SELECT current_schema()");
  if (!s) return false;
  // A project of an earlier version gets this one's triggers and views; its geometries are those
  // the same reading made, so its objects are not written again.
  const char* geometrie = wersja == 0 ? "UPDATE @s@.\"Obj\" SET geom = @s@.kit_geometria_obiektu(\"X\", \"Y\");" : "";
  // The option's key holds no quote: it stands in the SQL as it is.
  const std::string sql = wstaw(wstaw(sql_geometrii, "@geometrie@", geometrie), "@epsg@", std::string(opc::epsg.nazwa));
  // @s@ is filled after @geometrie@ because the inserted UPDATE itself contains @s@; the other way
  // round it would reach the server unfilled. Both schema names are quoted as identifiers first,
  // so one with capitals or odd characters still works.
  return db.exec_server_sql(wstaw(wstaw(sql, "@s@", kit::db::quote_identifier(*s)), "@g@", kit::db::quote_identifier(*g)));
}

}  // namespace dira
