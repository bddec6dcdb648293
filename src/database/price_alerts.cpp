// The price-alert list and its dismissal. The flag is set once, at insertion
// (article_insertion.cpp); dismissal clears it and keeps the reason text.
#include "database/database.h"
#include "text/decimal.h"

namespace veltrano {

std::vector<PriceAlert> Database::get_price_alerts() {
  Session session = SessionLocal();
  Statement select = session.prepare(R"sql(
    SELECT id, lieferant, beschreibung, nettopreis, price_alert_reason
    FROM artikel WHERE has_price_alert = 1 ORDER BY id)sql");
  std::vector<PriceAlert> alerts;
  while (select.step()) {
    PriceAlert alert;
    alert.id = select.column_int(0);
    alert.lieferant = select.column_optional_text(1);
    alert.beschreibung = select.column_optional_text(2);
    // Through the record type: rounded to the column's 4 places; null reads 0.0, and
    // +0.0 also stands for a price that rounds to -0.0.
    if (!select.is_null(3)) alert.nettopreis = round_half_even(select.column_double(3), 4) + 0.0;
    alert.reason = select.column_optional_text(4);
    alerts.push_back(std::move(alert));
  }
  return alerts;
}

void Database::dismiss_price_alert(std::int64_t artikel_id) {
  Session session = SessionLocal();
  session.execute("UPDATE artikel SET has_price_alert = 0 WHERE id = ?", {artikel_id});
  session.commit();
}

}  // namespace veltrano
