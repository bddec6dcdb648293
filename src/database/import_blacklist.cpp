// The import blacklist: descriptions that later imports drop.
//
// An entry holds the description exactly as the article held it (untrimmed, case
// kept); whether an entry exists is decided by exact text equality, like the unique
// constraint on beschreibung_text. The insertion does the lenient comparison.
#include "database/database.h"
#include "database/sql_fragments.h"

namespace veltrano {

std::int64_t Database::add_to_blacklist(const std::vector<std::int64_t>& artikel_ids) {
  if (artikel_ids.empty()) return 0;
  std::int64_t added = 0;
  {
    Session session = SessionLocal();
    // Taking the write lock before the existence test keeps a concurrent addition of
    // the same description from slipping between test and insert.
    session.begin_write();
    {
      Statement select = session.prepare("SELECT beschreibung FROM artikel WHERE " + in_id_list() +
                                         " ORDER BY id");
      select.bind(1, id_list_param(artikel_ids));
      Statement exists =
          session.prepare("SELECT 1 FROM import_blacklist WHERE beschreibung_text = ?");
      Statement insert =
          session.prepare_write("INSERT INTO import_blacklist (beschreibung_text) VALUES (?)");
      while (select.step()) {
        if (select.is_null(0)) continue;
        const std::string beschreibung(select.column_text(0));
        if (beschreibung.empty()) continue;
        exists.reset();
        exists.bind(1, beschreibung);
        if (exists.step()) continue;
        insert.reset();
        insert.bind(1, beschreibung);
        insert.run();
        ++added;
      }
    }  // statements end before the commit hands the connection back
    session.commit();
  }
  // The entries stay when the deletion refuses: the caller learns of the unknown id,
  // and a repeated call finds the entries present and adds nothing.
  delete_articles(artikel_ids);
  return added;
}

std::vector<BlacklistEntry> Database::get_blacklist() {
  std::vector<BlacklistEntry> entries;
  Session session = SessionLocal();
  Statement select =
      session.prepare("SELECT id, beschreibung_text FROM import_blacklist ORDER BY id");
  while (select.step()) {
    entries.push_back({select.column_int(0), std::string(select.column_text(1))});
  }
  return entries;
}

std::int64_t Database::remove_from_blacklist(const std::vector<std::int64_t>& blacklist_ids) {
  if (blacklist_ids.empty()) return 0;
  Session session = SessionLocal();
  const std::int64_t removed = session.execute("DELETE FROM import_blacklist WHERE " + in_id_list(),
                                               {id_list_param(blacklist_ids)});
  session.commit();
  return removed;
}

}  // namespace veltrano
