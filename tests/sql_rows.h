// Plain SQL on a store for tests: seeding rows the operations under test do not write,
// and reading rows back as text that assertions compare in one piece.
#pragma once

#include <string>
#include <string_view>

#include "database/database.h"

namespace veltrano::testing {

// All rows of a query as "a|b|c" lines, nulls as "NULL".
inline std::string rows_text(Session& session, std::string_view sql) {
  Statement statement = session.prepare(sql);
  std::string text;
  while (statement.step()) {
    for (int i = 0; i < statement.column_count(); ++i) {
      if (i > 0) text += "|";
      text += statement.is_null(i) ? "NULL" : std::string(statement.column_text(i));
    }
    text += "\n";
  }
  return text;
}

inline std::string rows_text(Database& db, std::string_view sql) {
  Session session = db.SessionLocal();
  return rows_text(session, sql);
}

// Runs one writing statement and commits it.
inline void exec_sql(Database& db, std::string_view sql) {
  Session session = db.SessionLocal();
  session.execute(sql);
  session.commit();
}

}  // namespace veltrano::testing
