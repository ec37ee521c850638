#include "isam/core/index_keys.h"

#include <cstring>
#include <string>
#include <vector>

#include "isam/core/btree_delete.h"
#include "isam/core/btree_insert.h"
#include "isam/core/btree_search.h"
#include "isam/core/engine_state.h"
#include "isam/core/index_directory.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {
namespace {

int16_t SelectNamed(const std::string& name) {
  WorkingIndexNameSet(name);
  return IndexSelectCore();
}

std::vector<uint8_t> KeyOf(const uint8_t* record) {
  const int32_t length = Engine().index_params.key_length;
  std::vector<uint8_t> key(static_cast<std::size_t>(length > 0 ? length : 1));
  KeyBuild(record, key.data());
  return key;
}

// One step done on one index, to be undone when a later index refuses.
struct Done {
  std::string name;
  std::vector<uint8_t> inserted;  // empty: nothing inserted
  std::vector<uint8_t> removed;   // empty: nothing removed
};

// Reverses the steps in reverse order; best effort, the first failure has
// already decided the status.
void Undo(const std::vector<Done>& done, int32_t record_address) {
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    if (SelectNamed(it->name) != kStatusOk) continue;
    Engine().current_record_address = record_address;
    if (!it->inserted.empty()) TreeDelete(it->inserted.data());
    if (!it->removed.empty()) TreeInsert(it->removed.data());
  }
}

// Adds (or takes away) the record's key in every index in turn; the first
// failure undoes the indexes already changed.
int16_t IndexKeysChange(const uint8_t* record, int32_t record_address, bool insert) {
  WorkingIndexKeeper keep;
  const std::vector<std::string> names = Engine().index_names;
  std::vector<Done> done;
  for (const std::string& name : names) {
    int16_t status = SelectNamed(name);
    Done step{name, {}, {}};
    if (status == kStatusOk) {
      std::vector<uint8_t>& key = insert ? step.inserted : step.removed;
      key = KeyOf(record);
      Engine().current_record_address = record_address;
      status = insert ? TreeInsert(key.data()) : TreeDelete(key.data());
    }
    if (status != kStatusOk) {
      Undo(done, record_address);
      return status;
    }
    done.push_back(std::move(step));
  }
  return kStatusOk;
}

}  // namespace

int16_t IndexKeysInsert(const uint8_t* record, int32_t record_address) {
  return IndexKeysChange(record, record_address, true);
}

int16_t IndexKeysRemove(const uint8_t* record, int32_t record_address) {
  return IndexKeysChange(record, record_address, false);
}

int16_t IndexKeysUpdate(const uint8_t* old_record, const uint8_t* new_record,
                        int32_t record_address, bool& changed) {
  changed = false;
  WorkingIndexKeeper keep;
  const std::vector<std::string> names = Engine().index_names;
  // First the check, so that a refused change touches nothing.
  std::vector<bool> differs(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int16_t status = SelectNamed(names[i]);
    if (status != kStatusOk) return status;
    const std::vector<uint8_t> old_key = KeyOf(old_record);
    const std::vector<uint8_t> new_key = KeyOf(new_record);
    const int16_t compare = KeyCompare(new_key.data(), old_key.data());
    if (compare > 1 || compare < -1) return kStatusPartialStop;
    // Text keys that differ only in letter case compare equal but hold other
    // bytes: they are rewritten too.
    differs[i] = old_key != new_key;
  }
  std::vector<Done> done;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!differs[i]) continue;
    int16_t status = SelectNamed(names[i]);
    Done step{names[i], {}, {}};
    if (status == kStatusOk) {
      changed = true;
      const std::vector<uint8_t> old_key = KeyOf(old_record);
      const std::vector<uint8_t> new_key = KeyOf(new_record);
      Engine().current_record_address = record_address;
      // The old pair goes first: a key equal by comparison would otherwise
      // meet itself in a unique index.
      status = TreeDelete(old_key.data());
      if (status == kStatusOk) {
        step.removed = old_key;
        status = TreeInsert(new_key.data());
        if (status == kStatusOk) step.inserted = new_key;
      }
      if (status != kStatusOk && !step.removed.empty()) {
        Engine().current_record_address = record_address;
        TreeInsert(step.removed.data());
      }
    }
    if (status != kStatusOk) {
      Undo(done, record_address);
      return status;
    }
    done.push_back(std::move(step));
  }
  return kStatusOk;
}

}  // namespace cardora::isam::core
