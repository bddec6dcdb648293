// libFuzzer entry for the FatturaPA reader: any bytes must give a record or nullopt,
// never a crash, a leak, undefined behaviour or a hang. scripts/run-fuzz builds and
// runs it with AddressSanitizer and UndefinedBehaviorSanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/invoice_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  veltrano::parse_invoice_text(bytes, "fuzz-input.xml");
  return 0;
}
