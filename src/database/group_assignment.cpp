// Assignment of product groups to articles: by hand, by propagation, by clearing, and
// automatically for one supplier.
//
// The matching key of propagation and automatic assignment is the pair (supplier,
// normalised description), compared exactly in SQL: the reader stores suppliers
// trimmed, so a supplier sent with blanks around it is trimmed before it is compared.
// Assigning, propagating and clearing check the ids in a session of their own and write
// in a second one; the count checks refuse a call only when none of the chosen articles
// is left by the time of the write.
#include <set>
#include <string>
#include <tuple>

#include "database/database.h"
#include "database/sql_fragments.h"
#include "models/failures.h"
#include "models/messages.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

// (group, supplier, normalised description); ordered so that identical rules count once.
using PropagationRule = std::tuple<std::int64_t, std::string, std::string>;

}  // namespace

void Database::assign_product_group_to_articles(const json::Value& group_id,
                                                const json::Value& artikel_ids) {
  if (group_id.is_null()) throw Refusal(std::string(messages::kNoGroupChosen));
  // A group id converts by the same rule as an article id; only the refusal differs.
  std::int64_t id = 0;
  try {
    json::Value single = json::Value::array();
    single.push_back(group_id);
    id = _clean_article_ids(single).front();
  } catch (const Refusal&) {
    throw Refusal(std::string(messages::kInvalidGroupId));
  }

  const auto ids = _clean_article_ids(artikel_ids);
  if (ids.empty()) return;
  _validate_existing_article_ids(ids);

  Session session = SessionLocal();
  if (!session.query_int("SELECT 1 FROM produktgruppe WHERE id = ?", {id})) {
    throw Refusal(std::string(messages::kChosenGroupGone));
  }
  const std::int64_t updated = session.execute(
      "UPDATE artikel SET produktgruppe_id = ? WHERE " + in_id_list(), {id, id_list_param(ids)});
  if (updated <= 0) throw Refusal(std::string(messages::kNoArticleAssigned));
  session.commit();
}

std::int64_t Database::propagate_product_group_to_existing_matches(const json::Value& artikel_ids) {
  const auto ids = _clean_article_ids(artikel_ids);
  if (ids.empty()) return 0;
  _validate_existing_article_ids(ids);

  Session session = SessionLocal();
  std::vector<PropagationRule> rules;
  {
    std::set<PropagationRule> seen;
    // json_each's key is the position in the list, so rules follow the chosen order.
    Statement chosen = session.prepare(R"sql(
      SELECT a.produktgruppe_id, a.lieferant, a.beschreibung_norm
      FROM json_each(?) AS chosen JOIN artikel AS a ON a.id = chosen.value
      WHERE a.produktgruppe_id IS NOT NULL
      ORDER BY chosen.key)sql");
    chosen.bind(1, id_list_param(ids));
    while (chosen.step()) {
      const std::string_view supplier = trim_white_space(chosen.column_text(1));
      const std::string_view norm = trim_white_space(chosen.column_text(2));
      if (supplier.empty() || norm.empty()) continue;
      PropagationRule rule{chosen.column_int(0), std::string(supplier), std::string(norm)};
      if (seen.insert(rule).second) rules.push_back(std::move(rule));
    }
  }
  if (rules.empty()) return 0;

  // Articles already in the rule's group are left out, so each rule counts its moves.
  Statement update = session.prepare_write(R"sql(
    UPDATE artikel SET produktgruppe_id = ?1
    WHERE lieferant = ?2 AND beschreibung_norm = ?3
      AND (produktgruppe_id IS NULL OR produktgruppe_id != ?1))sql");
  std::int64_t moved = 0;
  for (const auto& [group, supplier, norm] : rules) {
    update.reset();
    moved += update.bind(1, group).bind(2, supplier).bind(3, norm).run();
  }
  session.commit();
  return moved;
}

std::int64_t Database::clear_product_group_from_articles(const json::Value& artikel_ids) {
  const auto ids = _clean_article_ids(artikel_ids);
  if (ids.empty()) return 0;
  _validate_existing_article_ids(ids);

  Session session = SessionLocal();
  const std::int64_t cleared = session.execute(
      "UPDATE artikel SET produktgruppe_id = NULL WHERE " + in_id_list(), {id_list_param(ids)});
  if (cleared <= 0) throw Refusal(std::string(messages::kNoArticleCleared));
  session.commit();
  return cleared;
}

std::int64_t Database::auto_assign_groups_for_supplier(const std::optional<std::string>& supplier) {
  const std::string trimmed(supplier ? trim_white_space(*supplier) : std::string_view());
  if (trimmed.empty()) return 0;

  // Matched articles without a grouped twin get null again; they are still counted,
  // since SQLite counts every row an UPDATE matches.
  return with_conn([&](Connection& conn) {
    return in_write_transaction(conn, [&] {
      Statement update(conn, R"sql(
        UPDATE artikel SET produktgruppe_id = (
          SELECT b.produktgruppe_id FROM artikel AS b
          WHERE b.produktgruppe_id IS NOT NULL
            AND b.lieferant = artikel.lieferant
            AND b.beschreibung_norm = artikel.beschreibung_norm
          LIMIT 1)
        WHERE produktgruppe_id IS NULL AND lieferant = ?
          AND beschreibung_norm IS NOT NULL AND beschreibung_norm != '')sql");
      return update.bind(1, trimmed).run();
    });
  });
}

}  // namespace veltrano
