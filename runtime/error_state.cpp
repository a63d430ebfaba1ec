#include "runtime/error_state.h"

#include <string>

#include "runtime/error_codes.h"
#include "runtime/message_texts.h"
#include "runtime/os_error.h"
#include "runtime/os_error_text.h"

namespace vellico::runtime {

void ErrorState::post(int code, const store::TableDeclaration* declaration) {
  if (code == 0) code = kOsErrorBase + lastOsError();
  code_ = code;
  declaration_ = declaration;
  driverMessage_.clear();
  driverCode_.clear();
  if (const auto text = messageText(code)) {
    setMessage(*text);
  } else if (const auto words = fileErrorWords(code)) {
    // A disk's error (full, failing) as the system says it.
    setMessage(*words);
  } else {
    setMessage(std::string(*messageText(ErrorCode::kUnknownErrorPosted)) + " : " +
               std::to_string(code));
  }
}

void ErrorState::postDriverError(std::string_view message, std::string_view codeText,
                                 const store::TableDeclaration* declaration) {
  // Has to run first, because post clears both driver texts.
  post(ErrorCode::kDriverOwnError, declaration);
  driverMessage_ = message.substr(0, kDriverTextLimit);
  driverCode_ = codeText.substr(0, kDriverTextLimit);
}

void ErrorState::clear() {
  code_ = 0;
  declaration_ = nullptr;
  message_.clear();
  driverMessage_.clear();
  driverCode_.clear();
}

void ErrorState::setMessage(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  message_ = text.substr(0, kMessageLimit);
}

ErrorState& errorState() {
  static ErrorState state;
  return state;
}

}  // namespace vellico::runtime
