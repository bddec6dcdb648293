/*
 * Answers the fixed welcome message without using the store.
 */
#include "server/handlers_system.h"

#include "models/messages.h"

namespace veltrano {

Answer read_root(const Request&, Database&) {
  return Answer::json({{"message", messages::kWelcome}});
}

}  // namespace veltrano
