// The program-wide error state that every table operation leaves behind.
//
// Posting a code sets the code, the failing declaration and the code's
// message text; the program reads them after each call. Code 90 is a
// driver's own error and carries two texts of the driver in addition.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellico::store {
struct TableDeclaration;
}  // namespace vellico::store

namespace vellico::runtime {

class ErrorState {
 public:
  static constexpr std::size_t kMessageLimit = 79;
  static constexpr std::size_t kDriverTextLimit = 81;
  static constexpr int kOsErrorBase = 300;

  int code() const { return code_; }
  std::string_view message() const { return message_; }
  const store::TableDeclaration* declaration() const { return declaration_; }
  // The driver's own message and code texts; blank unless the code is 90.
  std::string_view driverMessage() const { return driverMessage_; }
  std::string_view driverCode() const { return driverCode_; }

  // Posts `code` with its message text (0 posts 300 + the last OS error).
  void post(int code, const store::TableDeclaration* declaration = nullptr);
  // Posts 90 with the driver's own texts (each cut to 81 characters).
  void postDriverError(std::string_view message, std::string_view codeText,
                       const store::TableDeclaration* declaration = nullptr);
  // Code 0, no declaration, all texts blank.
  void clear();

 private:
  void setMessage(std::string_view text);

  int code_ = 0;
  std::string message_;
  const store::TableDeclaration* declaration_ = nullptr;
  std::string driverMessage_;
  std::string driverCode_;
};

// The program's one error state.
ErrorState& errorState();

// The current error code: 0 after an operation that succeeded.
inline int lastError() {
  return errorState().code();
}

}  // namespace vellico::runtime
