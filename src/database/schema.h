// The schema of invoices.db: four tables with named constraints, the indexes declared
// with `artikel`, the two columns an older file receives, and the seven indexes
// ensured at every start.
#pragma once

#include <array>
#include <string_view>

#include "database/sqlite.h"

namespace veltrano {

// Creates every table the file lacks, each with the indexes declared with it. An
// existing table is left exactly as it is. Throws DatabaseFailure.
void create_missing_tables(Connection& connection);

// Adds has_price_alert and then price_alert_reason to an `artikel` table that lacks
// them. Throws DatabaseFailure; the caller decides whether that matters.
void upgrade_artikel_columns(Connection& connection);

// CREATE INDEX IF NOT EXISTS statements, in the order in which they are ensured.
extern const std::array<std::string_view, 7> kEnsuredIndexes;

}  // namespace veltrano
