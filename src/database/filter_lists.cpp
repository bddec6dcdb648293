// The supplier and year lists behind the clients' filter controls.
#include <algorithm>
#include <utility>

#include "database/database.h"
#include "text/folding.h"

namespace veltrano {

std::vector<std::string> Database::get_suppliers() {
  std::vector<std::pair<std::string, std::string>> keyed;  // lower-case form, name
  {
    Session session = SessionLocal();
    // Binary order first, so that names with equal lower-case forms keep a fixed order
    // through the stable sort.
    Statement statement = session.prepare(
        "SELECT DISTINCT lieferant FROM artikel WHERE lieferant IS NOT NULL ORDER BY lieferant");
    while (statement.step()) {
      std::string name(statement.column_text(0));
      keyed.emplace_back(unicode_lower(name), std::move(name));
    }
  }
  // Byte order of UTF-8 is code point order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> suppliers;
  suppliers.reserve(keyed.size());
  for (auto& [key, name] : keyed) suppliers.push_back(std::move(name));
  return suppliers;
}

std::vector<std::string> Database::get_years() {
  Session session = SessionLocal();
  Statement statement = session.prepare(R"sql(
SELECT DISTINCT substr(rechnungsdatum, 1, 4) AS jahr FROM artikel
WHERE rechnungsdatum IS NOT NULL AND rechnungsdatum != ''
ORDER BY jahr DESC)sql");
  std::vector<std::string> years;
  while (statement.step()) years.emplace_back(statement.column_text(0));
  return years;
}

}  // namespace veltrano
