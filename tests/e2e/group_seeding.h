// Seeding and reading of groups and articles with plain SQL for the product-group
// tests: articles are written the way the insertion leaves them, without going
// through it, so each test states exactly the rows it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/database.h"

namespace veltrano::testing {

// One article; every value not set keeps a harmless default. Setters chain:
// ArticleSeed().supplier("Bianchi Spa").group(id).
struct ArticleSeed {
  SqlValue lieferant = std::string("Rossi Srl");
  SqlValue beschreibung_norm = std::string("vite m6");
  SqlValue produktgruppe_id;
  SqlValue rechnungsdatum = std::string("2024-03-01");
  SqlValue artikelkodex = std::string("V6");
  SqlValue menge = std::int64_t{2};
  SqlValue listenpreis = 10.0;
  SqlValue skonto1 = 0.0;
  SqlValue skonto2 = 0.0;
  SqlValue skonto3 = 0.0;

  ArticleSeed& supplier(SqlValue v) { return set(lieferant, std::move(v)); }
  ArticleSeed& norm(SqlValue v) { return set(beschreibung_norm, std::move(v)); }
  ArticleSeed& group(SqlValue v) { return set(produktgruppe_id, std::move(v)); }
  ArticleSeed& date(SqlValue v) { return set(rechnungsdatum, std::move(v)); }
  ArticleSeed& code(SqlValue v) { return set(artikelkodex, std::move(v)); }
  ArticleSeed& quantity(SqlValue v) { return set(menge, std::move(v)); }
  ArticleSeed& list_price(SqlValue v) { return set(listenpreis, std::move(v)); }
  ArticleSeed& discount1(SqlValue v) { return set(skonto1, std::move(v)); }
  ArticleSeed& discount2(SqlValue v) { return set(skonto2, std::move(v)); }
  ArticleSeed& discount3(SqlValue v) { return set(skonto3, std::move(v)); }

 private:
  ArticleSeed& set(SqlValue& member, SqlValue v) {
    member = std::move(v);
    return *this;
  }
};

inline std::int64_t seed_article(Database& db, const ArticleSeed& a) {
  Session session = db.SessionLocal();
  session.execute(
      R"sql(
    INSERT INTO artikel (filename, lieferant, rechnungsnummer, rechnungsdatum, artikelkodex,
                         beschreibung, beschreibung_norm, menge, einheit, listenpreis,
                         skonto1, skonto2, skonto3, nettopreis, produktgruppe_id)
    VALUES ('f.xml', ?, 'R-1', ?, ?, ?, ?, ?, 'PZ', ?, ?, ?, ?, 9.5, ?))sql",
      {a.lieferant, a.rechnungsdatum, a.artikelkodex, a.beschreibung_norm, a.beschreibung_norm,
       a.menge, a.listenpreis, a.skonto1, a.skonto2, a.skonto3, a.produktgruppe_id});
  const std::int64_t id = session.last_insert_rowid();
  session.commit();
  return id;
}

inline std::int64_t seed_group(Database& db, const std::string& name) {
  Session session = db.SessionLocal();
  session.execute("INSERT INTO produktgruppe (name) VALUES (?)", {name});
  const std::int64_t id = session.last_insert_rowid();
  session.commit();
  return id;
}

// The article's group; nullopt when it has none.
inline std::optional<std::int64_t> group_of(Database& db, std::int64_t artikel_id) {
  Session session = db.SessionLocal();
  return session.query_int("SELECT produktgruppe_id FROM artikel WHERE id = ?", {artikel_id});
}

inline std::int64_t count_rows(Database& db, const std::string& sql) {
  Session session = db.SessionLocal();
  return session.query_int(sql).value_or(0);
}

}  // namespace veltrano::testing
