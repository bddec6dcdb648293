// A loadable SQLite extension with the service's "strip_accents", so that the sqlite3
// shell can run the article list's search query as the floor of the list benchmark.
// Built by bench/article_list.sh; not part of the service.
#include <sqlite3ext.h>

#include <string>

#include "text/folding.h"

SQLITE_EXTENSION_INIT1

namespace {

void strip_accents_sql(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_text(context, "", 0, SQLITE_STATIC);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
  const std::string folded = veltrano::strip_accents(std::string_view(text ? text : "", size));
  sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

extern "C" int sqlite3_extension_init(sqlite3* db, char** /*error*/,
                                      const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return sqlite3_create_function_v2(db, "strip_accents", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, strip_accents_sql, nullptr, nullptr, nullptr);
}
