/*
 * Compares the description of a database with the card definition and returns the first difference
 * in words, or nullopt when there is none. The checks run from the field count over the single
 * fields and the record length to the indexes.
 */
#include "tools/database_file.h"

#include "app/card_definition.h"
#include "platform/host/ascii_text.h"

namespace cardora::tools {

std::optional<std::string> CardDatabaseMismatch(const DatabaseInfo& info) {
  auto definition = app::CardFieldLines();
  auto index_lines = app::CardIndexLines();
  if (!definition || !index_lines) return std::string("the card definition is malformed");
  if (info.fields.size() != definition->size()) {
    return "has " + std::to_string(info.fields.size()) + " fields, a card file has " +
           std::to_string(definition->size());
  }
  // The count check above must come first: this loop runs to the definition's size and uses the
  // same position in info.fields.
  for (std::size_t i = 0; i < definition->size(); ++i) {
    const auto& want = (*definition)[i];
    const auto& have = info.fields[i];
    if (!platform::host::EqualsIgnoringCase(have.name, want.name) || have.type != want.field_type ||
        have.length != want.length) {
      return "field " + std::to_string(i + 1) + " is \"" + have.name + "\" (type " +
             std::to_string(have.type) + ", " + std::to_string(have.length) +
             " bytes), not the card field \"" + want.name + "\"";
    }
  }
  if (info.record_length != static_cast<int32_t>(sizeof(app::CardRecord))) {
    return "has records of " + std::to_string(info.record_length) + " bytes, not " +
           std::to_string(sizeof(app::CardRecord));
  }
  // Indexes are looked up by name in any order, and further ones in the file are accepted, whereas
  // a further field is refused above.
  for (const auto& want : *index_lines) {
    bool found = false;
    for (const auto& have : info.indexes)
      found = found || platform::host::EqualsIgnoringCase(have.name, want.name);
    if (!found) return "has no index \"" + want.name + "\"";
  }
  return std::nullopt;
}

}  // namespace cardora::tools
