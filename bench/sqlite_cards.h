// The card workload's store on SQLite: a table of id, picture and info with an
// index on id, every statement its own transaction.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace cardora::bench {

class SqliteCards {
 public:
  // Creates a new database file; synchronous is "FULL" or "OFF".
  SqliteCards(const std::string& path, const char* synchronous);
  ~SqliteCards();
  SqliteCards(const SqliteCards&) = delete;
  SqliteCards& operator=(const SqliteCards&) = delete;

  void Add(const char* id, const char* picture, const char* info);
  // Runs fn (which adds cards) inside one transaction.
  template <typename Fn>
  void InOneTransaction(Fn fn) {
    Exec("BEGIN");
    fn();
    Exec("COMMIT");
  }
  // Reads the first card with the id; false when there is none.
  bool Find(const char* id, std::string& info);
  // Steps through all cards in id order; returns how many.
  int64_t Walk();
  // Rewrites the info of every card, one statement per card; returns how many.
  int64_t RewriteAll(const char* info);
  // Deletes the first card with the id; false when there is none.
  bool Delete(const char* id);

 private:
  void Exec(const char* sql);
  sqlite3_stmt* Prepare(const char* sql);
  void Step(sqlite3_stmt* statement);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

}  // namespace cardora::bench
