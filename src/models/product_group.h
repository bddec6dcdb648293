// A product group as the catalogue hands it out: one row of `produktgruppe`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace veltrano {

struct Produktgruppe {
  std::int64_t id = 0;
  std::string name;                    // stored trimmed, never empty
  std::optional<std::string> notizen;  // nullopt: no notes (empty notes are stored as none)

  bool operator==(const Produktgruppe&) const = default;
};

}  // namespace veltrano
