// One entry of the import blacklist: a description that later imports drop.
#pragma once

#include <cstdint>
#include <string>

namespace veltrano {

struct BlacklistEntry {
  std::int64_t id = 0;
  std::string beschreibung_text;  // exactly as the article held it: untrimmed, case kept

  bool operator==(const BlacklistEntry&) const = default;
};

}  // namespace veltrano
