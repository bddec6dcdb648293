// The product-group catalogue: listing, creating, renaming and deleting groups.
//
// Duplicate names are checked before the write so that the user gets a German refusal;
// the check is not atomic with the insert or update, so the unique constraint on `name`
// stays the last word against a concurrent call and its failure passes out as it is.
#include <string>

#include "database/database.h"
#include "models/failures.h"
#include "models/messages.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

// The stored form of a group name; refuses one that is empty once trimmed.
std::string trimmed_group_name(std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) throw Refusal(std::string(messages::kGroupNameEmpty));
  return std::string(trimmed);
}

}  // namespace

std::vector<Produktgruppe> Database::get_product_groups() {
  Session session = SessionLocal();
  // LOWER alone leaves names that differ only in ASCII case unordered; the id fixes them.
  Statement select =
      session.prepare("SELECT id, name, notizen FROM produktgruppe ORDER BY LOWER(name), id");
  std::vector<Produktgruppe> groups;
  while (select.step()) {
    groups.push_back(
        {select.column_int(0), std::string(select.column_text(1)), select.column_optional_text(2)});
  }
  return groups;
}

std::int64_t Database::create_product_group(std::string_view name,
                                            const std::optional<std::string>& notizen) {
  const std::string stored_name = trimmed_group_name(name);
  Session session = SessionLocal();
  if (session.query_int("SELECT 1 FROM produktgruppe WHERE name = ?", {stored_name})) {
    throw Refusal(std::string(messages::kGroupNameTaken));
  }
  const SqlValue stored_notes =
      notizen && !notizen->empty() ? SqlValue(*notizen) : SqlValue(std::monostate{});
  session.execute("INSERT INTO produktgruppe (name, notizen) VALUES (?, ?)",
                  {stored_name, stored_notes});
  const std::int64_t id = session.last_insert_rowid();
  session.commit();
  return id;
}

void Database::rename_product_group(std::int64_t group_id, std::string_view new_name) {
  const std::string stored_name = trimmed_group_name(new_name);
  Session session = SessionLocal();
  if (session.query_int("SELECT 1 FROM produktgruppe WHERE name = ? AND id != ?",
                        {stored_name, group_id})) {
    throw Refusal(std::string(messages::kGroupNameTakenByOther));
  }
  if (!session.query_int("SELECT 1 FROM produktgruppe WHERE id = ?", {group_id})) {
    throw Refusal(std::string(messages::kGroupNotFoundForRename));
  }
  session.execute("UPDATE produktgruppe SET name = ? WHERE id = ?", {stored_name, group_id});
  session.commit();
}

void Database::delete_product_group(std::int64_t group_id) {
  Session session = SessionLocal();
  if (!session.query_int("SELECT 1 FROM produktgruppe WHERE id = ?", {group_id})) {
    throw Refusal(std::string(messages::kGroupNotFoundForDelete));
  }
  // The foreign key has no ON DELETE action: the articles must let go first.
  session.execute("UPDATE artikel SET produktgruppe_id = NULL WHERE produktgruppe_id = ?",
                  {group_id});
  session.execute("DELETE FROM produktgruppe WHERE id = ?", {group_id});
  session.commit();
}

std::int64_t Database::delete_empty_product_groups() {
  Session session = SessionLocal();
  // Without the IS NOT NULL, one ungrouped article would put a null into the list and
  // NOT IN would then keep every group.
  const std::int64_t deleted = session.execute(R"sql(
    DELETE FROM produktgruppe
    WHERE id NOT IN (SELECT DISTINCT produktgruppe_id FROM artikel
                     WHERE produktgruppe_id IS NOT NULL))sql");
  session.commit();
  return deleted;
}

}  // namespace veltrano
