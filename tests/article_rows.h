// Seeding articles and groups with plain SQL for the store and end-to-end tests. Every
// column not given is null, so a test states exactly the values it depends on.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "database/database.h"

namespace veltrano::testing {

struct ArticleRow {
  SqlValue lieferant = {};
  SqlValue rechnungsnummer = {};
  SqlValue rechnungsdatum = {};
  SqlValue beschreibung = {};
  SqlValue beschreibung_norm = {};
  SqlValue menge = {};
  SqlValue einheit = {};
  SqlValue listenpreis = {};
  SqlValue skonto1 = {};
  SqlValue skonto2 = {};
  SqlValue skonto3 = {};
  SqlValue produktgruppe_id = {};
};

// Inserts the rows in the given order (ids ascending) in one commit.
inline void insert_articles(Database& db, std::initializer_list<ArticleRow> rows) {
  Session session = db.SessionLocal();
  for (const ArticleRow& r : rows) {
    session.execute(
        "INSERT INTO artikel (lieferant, rechnungsnummer, rechnungsdatum, beschreibung, "
        "beschreibung_norm, menge, einheit, listenpreis, skonto1, skonto2, skonto3, "
        "produktgruppe_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {r.lieferant, r.rechnungsnummer, r.rechnungsdatum, r.beschreibung, r.beschreibung_norm,
         r.menge, r.einheit, r.listenpreis, r.skonto1, r.skonto2, r.skonto3, r.produktgruppe_id});
  }
  session.commit();
}

inline void insert_groups(Database& db, std::initializer_list<std::int64_t> ids) {
  Session session = db.SessionLocal();
  for (const std::int64_t id : ids) {
    session.execute("INSERT INTO produktgruppe (id, name) VALUES (?, ?)",
                    {id, "Gruppe " + std::to_string(id)});
  }
  session.commit();
}

}  // namespace veltrano::testing
