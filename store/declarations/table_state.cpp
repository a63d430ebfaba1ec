/*
 * Creates, frees and swaps the state behind a declaration, and keeps the declaration's link words
 * in step with it. buildTableState parses into a new state and links it, and discardTableState
 * undoes both. For per-thread declarations a thread-local map also holds each thread's state, and
 * switchToThreadState relinks the declaration to the caller's entry.
 */
#include "store/declarations/table_state.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "runtime/error_codes.h"

namespace vellico::store {
namespace {

// The declaration receives addresses of vector elements, so keys and largeFields must not be
// resized while the state is linked.
void linkIntoDeclaration(TableDeclaration& table, TableState& state) {
  table.stateLink = &state;
  for (KeyInfo& key : state.keys) {
    key.owner = &state;
    key.declaration->link = &key;
  }
  for (LargeFieldInfo& large : state.largeFields) {
    large.declaration->link = &large;
    large.declaration->buffer = large.buffer.get();
  }
}

void unlinkFromDeclaration(TableDeclaration& table, TableState& state) {
  for (KeyInfo& key : state.keys) key.declaration->link = nullptr;
  for (LargeFieldInfo& large : state.largeFields) {
    large.declaration->link = nullptr;
    large.declaration->buffer = nullptr;
  }
  table.stateLink = nullptr;
}

// The states of per-thread declarations that belong to this thread. When
// the thread ends its states go with it, and a declaration still showing one
// of them shows none.
class ThreadStates {
 public:
  ~ThreadStates() {
    for (auto& [table, state] : states_) {
      // Another thread's state may be showing by now; its links are then left alone and only this
      // thread's state is freed.
      if (table->stateLink == state) unlinkFromDeclaration(*table, *state);
      delete state;
    }
  }
  TableState* find(TableDeclaration* table) const {
    auto it = states_.find(table);
    return it == states_.end() ? nullptr : it->second;
  }
  void remember(TableDeclaration* table, TableState* state) { states_[table] = state; }
  void forget(TableDeclaration* table) { states_.erase(table); }

 private:
  std::unordered_map<TableDeclaration*, TableState*> states_;
};

ThreadStates& threadStates() {
  thread_local ThreadStates states;
  return states;
}

bool perThread(const TableDeclaration& table) {
  return (table.attributes & TableAttribute::kPerThread) != 0;
}

}  // namespace

std::int32_t buildTableState(TableDeclaration& table, const DeclarationLimits& limits) {
  std::unique_ptr<TableState> state(new (std::nothrow) TableState);
  if (!state) return ErrorCode::kInsufficientMemory;
  const std::int32_t error = parseDeclaration(table, *state, limits);
  if (error != ErrorCode::kNone) return error;
  if (perThread(table)) {
    try {
      // Done while the unique_ptr still owns the state: if the map cannot grow, the state is freed
      // and the declaration has not been touched.
      threadStates().remember(&table, state.get());
    } catch (const std::bad_alloc&) {
      return ErrorCode::kInsufficientMemory;
    }
  }
  linkIntoDeclaration(table, *state.release());
  return ErrorCode::kNone;
}

void discardTableState(TableDeclaration& table) {
  TableState* state = tableStateOf(table);
  if (state == nullptr) return;
  // The map entry must go before the delete, or the thread's end would free the state a second
  // time.
  if (perThread(table)) threadStates().forget(&table);
  unlinkFromDeclaration(table, *state);
  delete state;
}

void switchToThreadState(TableDeclaration& table) {
  if (!perThread(table)) return;
  TableState* own = threadStates().find(&table);
  if (table.stateLink == own) return;
  // Another thread's state leaves the declaration's link words; this
  // thread's own, if it has one, takes them.
  if (TableState* shown = tableStateOf(table)) unlinkFromDeclaration(table, *shown);
  // Without a state of its own, the thread leaves the link words null, which is what
  // buildTableState requires.
  if (own != nullptr) linkIntoDeclaration(table, *own);
}

}  // namespace vellico::store
