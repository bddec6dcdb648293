// Reading the "parsed" member of an insert request: a client's invoice record in JSON.
//
// Policy on bad input: a missing or null member is null (a missing or null "artikel"
// the empty list); text members take JSON texts, number members JSON numbers. Every
// other type (a number as description, a text or a boolean as quantity, a list where
// a record belongs) refuses the whole record with std::invalid_argument naming the
// member, so that nothing of it is stored. Members that the record does not know are
// ignored.
#pragma once

#include "json/json_writer.h"
#include "models/invoice_record.h"

namespace veltrano {

InvoiceRecord invoice_record_from_json(const json::Value& parsed);

// A member that must be a text or null: nullopt for an absent or null member.
// Throws std::invalid_argument for any other type.
std::optional<std::string> optional_text_member(const json::Value& object, const char* name);

}  // namespace veltrano
