#!/usr/bin/env bash
# GET "/api/articles" on stores of 100,000 and 1,000,000 articles, against the floor:
# the same SELECT run by the sqlite3 shell on the same file (output to /dev/null; the
# shell loads the service's strip_accents as an extension). Also reports the service's
# peak memory (VmHWM) per store.
#
# Usage: bench/article_list.sh BUILD_DIR [SIZES...]   (default sizes: 100000 1000000)
# The service listens on 0.0.0.0:8000 (fixed); the script refuses to run when the port
# is taken, talks to 127.0.0.1 only and stops the service it started by its pid.
set -euo pipefail
build_dir=$(cd "${1:-build-bench}" && pwd)
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
root=$(cd "$(dirname "$0")/.." && pwd)
runs=2

if ss -ltnH 'sport = :8000' | grep -q .; then
  echo "port 8000 is in use; not running" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-list-bench.XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

g++ -std=c++20 -O3 -DNDEBUG -fPIC -shared -I"$root/src" -o "$work/strip_accents.so" \
  "$root/bench/strip_accents_extension.cpp" "$root"/src/text/folding.cpp \
  "$root"/src/text/utf8.cpp "$root"/src/text/white_space.cpp -licuuc -licui18n

start_server() {  # folder with invoices.db
  local srv="$work/srv"
  mkdir -p "$srv"
  cp "$build_dir/veltrano-server" "$srv/veltrano-server"
  printf '{"base_path": "%s"}\n' "$1" > "$srv/settings.json"
  "$srv/veltrano-server" 2> "$work/server.log" &
  server_pid=$!
  for _ in $(seq 1 600); do
    curl -s -o /dev/null "http://127.0.0.1:8000/" && return 0
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "service did not come up" >&2
  exit 1
}

stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

seed() {  # db file, article count
  sed "s/@COUNT@/$2/" <<'SQL' | sqlite3 "$1" > /dev/null
PRAGMA journal_mode=OFF;
PRAGMA synchronous=OFF;
-- Building the indexes after the rows is several times faster than keeping them up.
DROP INDEX ix_artikel_lieferant;
DROP INDEX ix_artikel_rechnungsdatum;
DROP INDEX ix_artikel_beschreibung;
DROP INDEX ix_artikel_produktgruppe_id;
DROP INDEX ix_artikel_artikelkodex;
DROP INDEX ix_artikel_rechnungsnummer;
DROP INDEX ix_artikel_lieferscheinnummer;
DROP INDEX ix_artikel_lieferscheindatum;
INSERT INTO produktgruppe (name) VALUES ('Obst'), ('Gemüse'), ('Molkerei'), ('Getränke'),
  ('Backwaren'), ('Süßwaren'), ('Fleisch'), ('Fisch');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @COUNT@),
words(suppliers, products, brands, sizes, units) AS (SELECT
  '["Müller GmbH","Caffè Rossi S.r.l.","Bianchi Alimentari","Obsthof Äpfelbauer KG","Hofer & Söhne","Latteria Sociale","Panificio Conti","Großmarkt Süd","Ferrari Vini","Pescheria Marò","Metzgerei Weiß","Zanetti S.p.A."]',
  '["Crème fraîche","Äpfel Golden Delicious","Brötchen hell","Café crème Bohnen","Mozzarella di bufala","Prosciutto crudo","Olio extra vergine","Pâté de campagne","Zucchero di canna","Weißwein Grüner Veltliner","Parmigiano Reggiano","Tomaten passiert","Spätzle","Gnocchi di patate","Basilikum frisch","Lachsfilet","Kalbsschnitzel","Crème Brûlée","Espresso forte","Acqua minerale"]',
  '["Bio","Premium","Classic","DOP","Hausmarke","Extra","Gourmet","Selezione","Natur","Tradizione"]',
  '["1 kg","500 g","250 g","6 x 1,5 l","0,75 l","10 Stück","2,5 kg","100 g"]',
  '["KG","PZ","LT","CT","NR"]')
INSERT INTO artikel (filename, lieferant, rechnungsnummer, rechnungsdatum, lieferscheinnummer,
  lieferscheindatum, artikelkodex, beschreibung, beschreibung_norm, menge, einheit, listenpreis,
  skonto1, skonto2, skonto3, nettopreis, has_price_alert, produktgruppe_id)
SELECT 'IT0123_' || (i / 25) || '.xml',
  json_extract(suppliers, '$[' || ((i / 25) % 12) || ']'),
  'FT' || (i / 25),
  (2019 + (i / 25) % 7) || '-' || printf('%02d', 1 + (i / 25) % 12) || '-' || printf('%02d', 1 + (i / 25) % 28),
  CASE WHEN i % 5 = 0 THEN NULL ELSE 'DDT' || (i / 25) END,
  CASE WHEN i % 5 = 0 THEN NULL ELSE (2019 + (i / 25) % 7) || '-01-15' END,
  CASE WHEN i % 11 = 0 THEN NULL ELSE 'A' || ((i * 7919) % 20000) END,
  json_extract(products, '$[' || (i % 20) || ']') || ' ' || json_extract(brands, '$[' || ((i / 20) % 10) || ']') || ' ' || json_extract(sizes, '$[' || ((i / 7) % 8) || ']'),
  lower(json_extract(products, '$[' || (i % 20) || ']')),
  CASE WHEN i % 50 = 0 THEN NULL WHEN i % 3 = 0 THEN (i % 40) + 1 ELSE ((i * 31) % 5000) / 100.0 + 0.25 END,
  json_extract(units, '$[' || (i % 5) || ']'),
  ((i * 7919) % 100000) / 100.0 + 0.0125,
  CASE WHEN i % 97 = 0 THEN NULL WHEN i % 3 = 0 THEN 0 ELSE (i % 5) * 2.5 END,
  CASE WHEN i % 7 = 0 THEN 2 ELSE 0 END,
  0,
  round(((i * 7919) % 100000) / 100.0 * 0.95, 4),
  0,
  CASE WHEN i % 4 = 0 THEN NULL ELSE 1 + i % 8 END
FROM n, words;
CREATE INDEX ix_artikel_lieferant ON artikel (lieferant);
CREATE INDEX ix_artikel_rechnungsdatum ON artikel (rechnungsdatum);
CREATE INDEX ix_artikel_beschreibung ON artikel (beschreibung);
CREATE INDEX ix_artikel_produktgruppe_id ON artikel (produktgruppe_id);
CREATE INDEX ix_artikel_artikelkodex ON artikel (artikelkodex);
CREATE INDEX ix_artikel_rechnungsnummer ON artikel (rechnungsnummer);
CREATE INDEX ix_artikel_lieferscheinnummer ON artikel (lieferscheinnummer);
CREATE INDEX ix_artikel_lieferscheindatum ON artikel (lieferscheindatum);
SQL
}

# The article list's SELECT as the service runs it (the floor).
select_sql() {  # WHERE/ORDER BY tail
  cat <<SQL
.load $work/strip_accents.so
.output /dev/null
SELECT artikel.id, lieferant, rechnungsnummer, rechnungsdatum,
       COALESCE(lieferscheinnummer, ''), COALESCE(lieferscheindatum, ''),
       COALESCE(artikelkodex, ''), beschreibung, COALESCE(produktgruppe.name, ''),
       menge, einheit, listenpreis, skonto1, skonto2, skonto3,
       ROUND(listenpreis * (1 - skonto1 / 100.0) * (1 - skonto2 / 100.0) * (1 - skonto3 / 100.0), 3),
       ROUND(listenpreis * (1 - skonto1 / 100.0) * (1 - skonto2 / 100.0) * (1 - skonto3 / 100.0) * menge, 3)
FROM artikel LEFT JOIN produktgruppe ON produktgruppe.id = artikel.produktgruppe_id
$1;
SQL
}

now_ms() { date +%s%3N; }

best_of() {  # command...; prints the best wall time in ms
  local best=""
  for _ in $(seq 1 "$runs"); do
    local t0 t1
    t0=$(now_ms); "$@" > /dev/null; t1=$(now_ms)
    local d=$((t1 - t0))
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}

service_get() { curl -sf -o /dev/null "http://127.0.0.1:8000/api/articles$1"; }
shell_run() { select_sql "$2" | sqlite3 "$1"; }

for size in "${sizes[@]}"; do
  data="$work/data-$size"
  mkdir -p "$data"
  start_server "$data"  # creates the schema
  stop_server
  t0=$(now_ms)
  seed "$data/invoices.db" "$size"
  t1=$(now_ms)
  echo "store of $size articles seeded in $((t1 - t0)) ms ($(du -m "$data/invoices.db" | cut -f1) MB)"
  start_server "$data"
  hwm() { awk '/VmHWM/ { print $2 }' "/proc/$server_pid/status"; }
  echo "  service peak memory after start: $(hwm) kB"
  printf '  %-36s %10s %9s %6s %8s %12s\n' "case" "service ms" "floor ms" "ratio" "rows" "VmHWM kB"
  while IFS='|' read -r name query tail; do
    service_get "$query"  # warm the page cache
    service_ms=$(best_of service_get "$query")
    floor_ms=$(best_of shell_run "$data/invoices.db" "$tail")
    curl -sf -o "$work/body.json" "http://127.0.0.1:8000/api/articles$query"
    total=$(head -c 200 "$work/body.json" | sed -E 's/.*"total_count": ([0-9]+).*/\1/')
    ratio=$(awk -v s="$service_ms" -v f="$floor_ms" 'BEGIN { printf "%.2f", (f > 0 ? s / f : 0) }')
    printf '  %-36s %10s %9s %6s %8s %12s\n' "$name" "$service_ms" "$floor_ms" "$ratio" "$total" "$(hwm)"
  done <<'CASES'
no filter||
supplier|?supplier=Caff%C3%A8%20Rossi%20S.r.l.|WHERE lieferant = 'Caffè Rossi S.r.l.'
search creme|?search_text=creme|WHERE strip_accents(LOWER(beschreibung)) LIKE '%' || strip_accents(LOWER('creme')) || '%'
sort nettopreis descending|?sort_by=nettopreis&descending=true|ORDER BY ROUND(listenpreis * (1 - skonto1 / 100.0) * (1 - skonto2 / 100.0) * (1 - skonto3 / 100.0), 3) DESC
CASES
  stop_server
  rm -rf "$data"
done
