// The processed-file register: the names of imported invoice files, so that a second
// upload of a name is skipped. The name is the caller's text exactly; SQLite's BINARY
// comparison keeps the test case-sensitive and untrimmed.
#include "database/database.h"

namespace veltrano {

std::int64_t Database::get_processed_files_count() {
  Session session = SessionLocal();
  return session.query_int("SELECT COUNT(*) FROM processed_files").value_or(0);
}

bool Database::is_file_processed(const std::string& filename) {
  Session session = SessionLocal();
  return session.query_int("SELECT 1 FROM processed_files WHERE filename = ? LIMIT 1", {filename})
      .has_value();
}

void Database::mark_file_processed(const std::optional<std::string>& filename,
                                   const std::optional<std::string>& processed_at) {
  Session session = SessionLocal();
  // A null name matches no row and goes on to the insert, where the not-null rule of
  // the column refuses it.
  if (filename &&
      session.query_int("SELECT 1 FROM processed_files WHERE filename = ? LIMIT 1", {*filename})
          .has_value()) {
    return;
  }
  session.execute("INSERT INTO processed_files (filename, processed_at) VALUES (?, ?)",
                  {sql_value(filename), sql_value(processed_at)});
  session.commit();
}

}  // namespace veltrano
