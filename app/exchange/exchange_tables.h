// Opening the two tables without a window, for callers outside the program's
// windows (the command line): the same declarations and open mode as
// `data::checkOpen`, but a failure comes back as a message instead of a box.
//
// The tables are those of the current directory, as in the program.
#pragma once

#include <QString>

namespace vellico::app {

class ExchangeTables {
 public:
  // Opens FOLDER and VELLIC; with `createMissing` a missing data file is
  // created first. A table that is already open is left open and not closed
  // again by this object.
  explicit ExchangeTables(bool createMissing);
  ~ExchangeTables();
  ExchangeTables(const ExchangeTables&) = delete;
  ExchangeTables& operator=(const ExchangeTables&) = delete;

  bool ok() const { return error_.isEmpty(); }
  // What failed, naming the table and the store's error; empty when open.
  const QString& error() const { return error_; }

 private:
  bool closeFolder_ = false;
  bool closeBookmarks_ = false;
  QString error_;
};

// The store's current error as "Message (code)", as the warnings show it.
QString storeErrorText();

}  // namespace vellico::app
