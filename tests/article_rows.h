// Seeding articles, groups and registrations with plain SQL, for the tests of the
// article list, article upkeep, the blacklist and the price analysis. Values go in as SQLite stores
// them: an integral number bound as an integer stays an integer, a real stays a real.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/database.h"

namespace veltrano::testing {

struct SeedArticle {
  SqlValue filename = {};
  SqlValue lieferant = {};
  SqlValue rechnungsnummer = {};
  SqlValue rechnungsdatum = {};
  SqlValue lieferscheinnummer = {};
  SqlValue lieferscheindatum = {};
  SqlValue artikelkodex = {};
  SqlValue beschreibung = {};
  SqlValue beschreibung_norm = {};
  SqlValue menge = {};
  SqlValue einheit = {};
  SqlValue listenpreis = {};
  SqlValue skonto1 = {};
  SqlValue skonto2 = {};
  SqlValue skonto3 = {};
  SqlValue nettopreis = {};
  SqlValue produktgruppe_id = {};
};

// Inserts one article and returns its id.
inline std::int64_t seed_article(Database& db, const SeedArticle& a) {
  Session session = db.SessionLocal();
  session.execute(
      R"sql(
    INSERT INTO artikel (filename, lieferant, rechnungsnummer, rechnungsdatum,
                         lieferscheinnummer, lieferscheindatum, artikelkodex, beschreibung,
                         beschreibung_norm, menge, einheit, listenpreis, skonto1, skonto2,
                         skonto3, nettopreis, produktgruppe_id)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql",
      {a.filename, a.lieferant, a.rechnungsnummer, a.rechnungsdatum, a.lieferscheinnummer,
       a.lieferscheindatum, a.artikelkodex, a.beschreibung, a.beschreibung_norm, a.menge, a.einheit,
       a.listenpreis, a.skonto1, a.skonto2, a.skonto3, a.nettopreis, a.produktgruppe_id});
  const std::int64_t id = session.last_insert_rowid();
  session.commit();
  return id;
}

// Inserts the articles in the given order, so their ids ascend in that order.
inline void seed_articles(Database& db, std::initializer_list<SeedArticle> articles) {
  for (const SeedArticle& a : articles) seed_article(db, a);
}

inline std::int64_t seed_group(Database& db, const std::string& name) {
  Session session = db.SessionLocal();
  session.execute("INSERT INTO produktgruppe (name) VALUES (?)", {name});
  const std::int64_t id = session.last_insert_rowid();
  session.commit();
  return id;
}

inline void seed_processed_file(Database& db, const std::string& filename) {
  Session session = db.SessionLocal();
  session.execute("INSERT INTO processed_files (filename, processed_at) VALUES (?, ?)",
                  {filename, std::string("2024-01-01 10:00:00")});
  session.commit();
}

// Runs one writing statement in a session of its own and commits it.
inline void run_sql(Database& db, const std::string& sql, const SqlParams& params = {}) {
  Session session = db.SessionLocal();
  session.execute(sql, params);
  session.commit();
}

inline std::int64_t count_rows(Database& db, const std::string& sql, const SqlParams& params = {}) {
  Session session = db.SessionLocal();
  return session.query_int(sql, params).value_or(-1);
}

}  // namespace veltrano::testing
