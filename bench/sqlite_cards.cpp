/*
 * Runs a card workload against SQLite through four statements that the constructor prepares once
 * and the destructor finalizes. Each use binds its values, steps, then resets and clears the
 * statement so the next call starts afresh. Outside InOneTransaction, SQLite commits every
 * changing statement by itself. Fail ends the process, so no SQLite error code reaches a caller.
 */
#include "bench/sqlite_cards.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cardora::bench {
namespace {

[[noreturn]] void Fail(sqlite3* db, const char* what) {
  // sqlite3_open leaves a null handle when it cannot allocate one, and then there is no message to
  // ask for.
  std::fprintf(stderr, "sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
  std::exit(1);
}

}  // namespace

SqliteCards::SqliteCards(const std::string& path, const char* synchronous) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail(db_, "open");
  // Without IF NOT EXISTS, a path that already holds a cards table ends in Fail. The index is not
  // unique, so several cards may share an id.
  const std::string setup = std::string("PRAGMA synchronous=") + synchronous +
                            ";"
                            "CREATE TABLE cards (id TEXT NOT NULL, picture TEXT NOT NULL,"
                            " info TEXT NOT NULL);"
                            "CREATE INDEX cards_id ON cards (id);";
  if (sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(db_, "create");
  }
  // SQLite resolves table and column names while preparing, so the schema has to exist by now.
  insert_ = Prepare("INSERT INTO cards (id, picture, info) VALUES (?1, ?2, ?3)");
  find_ = Prepare("SELECT info FROM cards WHERE id = ?1 LIMIT 1");
  update_ = Prepare("UPDATE cards SET info = ?2 WHERE rowid = ?1");
  // The subquery limits the delete to one row: of three cards with the same id, two remain.
  delete_ =
      Prepare("DELETE FROM cards WHERE rowid = (SELECT rowid FROM cards WHERE id = ?1 LIMIT 1)");
}

SqliteCards::~SqliteCards() {
  // Statements go first because sqlite3_close refuses a connection that still has any.
  for (sqlite3_stmt* statement : {insert_, find_, update_, delete_})
    sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void SqliteCards::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, sql);
}

sqlite3_stmt* SqliteCards::Prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(db_, sql);
  return statement;
}

void SqliteCards::Step(sqlite3_stmt* statement) {
  const int result = sqlite3_step(statement);
  if (result != SQLITE_DONE && result != SQLITE_ROW) Fail(db_, "step");
  sqlite3_reset(statement);
  // SQLITE_STATIC bindings point into the caller's strings, so they are dropped before those can
  // go away.
  sqlite3_clear_bindings(statement);
}

void SqliteCards::Add(const char* id, const char* picture, const char* info) {
  sqlite3_bind_text(insert_, 1, id, -1, SQLITE_STATIC);
  sqlite3_bind_text(insert_, 2, picture, -1, SQLITE_STATIC);
  sqlite3_bind_text(insert_, 3, info, -1, SQLITE_STATIC);
  Step(insert_);
}

bool SqliteCards::Find(const char* id, std::string& info) {
  sqlite3_bind_text(find_, 1, id, -1, SQLITE_STATIC);
  const int result = sqlite3_step(find_);
  if (result != SQLITE_ROW && result != SQLITE_DONE) Fail(db_, "find");
  const bool found = result == SQLITE_ROW;
  // Copied before the reset, which invalidates the column's text. When nothing is found, info
  // keeps its old value.
  if (found) info.assign(reinterpret_cast<const char*>(sqlite3_column_text(find_, 0)));
  sqlite3_reset(find_);
  sqlite3_clear_bindings(find_);
  return found;
}

int64_t SqliteCards::Walk() {
  sqlite3_stmt* walk = Prepare("SELECT id, picture, info FROM cards ORDER BY id");
  int64_t count = 0;
  std::string info;
  while (true) {
    const int result = sqlite3_step(walk);
    if (result == SQLITE_DONE) break;
    if (result != SQLITE_ROW) Fail(db_, "walk");
    // Fetches the text of every card, so the walk reads the info column as well as counting rows.
    info.assign(reinterpret_cast<const char*>(sqlite3_column_text(walk, 2)));
    ++count;
  }
  sqlite3_finalize(walk);
  return count;
}

int64_t SqliteCards::RewriteAll(const char* info) {
  // The row ids in id order first, then one statement (one transaction) per card.
  std::vector<int64_t> rows;
  sqlite3_stmt* ids = Prepare("SELECT rowid FROM cards ORDER BY id");
  while (sqlite3_step(ids) == SQLITE_ROW)
    rows.push_back(sqlite3_column_int64(ids, 0));
  // The read is closed before the first update. The updates leave id and rowid alone, so the
  // collected list stays valid.
  sqlite3_finalize(ids);
  for (int64_t row : rows) {
    sqlite3_bind_int64(update_, 1, row);
    sqlite3_bind_text(update_, 2, info, -1, SQLITE_STATIC);
    Step(update_);
  }
  return static_cast<int64_t>(rows.size());
}

bool SqliteCards::Delete(const char* id) {
  sqlite3_bind_text(delete_, 1, id, -1, SQLITE_STATIC);
  Step(delete_);
  // With no matching card the subquery yields NULL, no row is deleted and the change count is 0.
  return sqlite3_changes(db_) == 1;
}

}  // namespace cardora::bench
