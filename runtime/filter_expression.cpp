/*
 * Turns a filter text into a tree once and then runs that tree against one record at a time. The
 * text is split into tokens, a recursive-descent parser builds nodes from them and collects the
 * field names, and an evaluation walks the nodes, asking the caller's lookup for the field values
 * it needs. Evaluation leaves the tree unchanged, so one parsed filter serves many records. A
 * failed parse leaves no tree, and evaluating without a tree gives false.
 */
#include "runtime/filter_expression.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vellico::runtime {

namespace {

constexpr std::size_t kMaxTokens = 2000;

enum class TokenKind { End, Name, Number, Text, Operator, Open, Close, And, Or, Not };

// A quoted text is stored without its quotes. AND, OR and NOT get the same kind whether written as
// words or symbols, so the parser need not tell the spellings apart.
struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // names, texts, operators
  double number = 0;
  std::size_t at = 0;  // 1-based column, for messages
};

bool isNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
// A colon may follow the first character, which makes CUS:CITY a single name.
bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ':';
}
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string position(std::size_t at) {
  return " at column " + std::to_string(at);
}

// On success the list ends with an End token, which lets the parser look ahead without checking
// for the end of the list.
bool tokenize(std::string_view text, std::vector<Token>& tokens, std::string& error) {
  std::size_t i = 0;
  // A sign belongs to a number where an operand is expected.
  auto operandExpected = [&tokens] {
    if (tokens.empty()) return true;
    const TokenKind last = tokens.back().kind;
    // After a name, number, text or ')' a sign cannot start a number: "A > -5" holds the number
    // -5, while "A -5" fails on the '-' as an unexpected character.
    return last == TokenKind::Operator || last == TokenKind::Open || last == TokenKind::And ||
           last == TokenKind::Or || last == TokenKind::Not;
  };
  while (i < text.size()) {
    const char c = text[i];
    Token token;
    token.at = i + 1;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (isNameStart(c)) {
      std::size_t end = i;
      while (end < text.size() && isNameChar(text[end])) ++end;
      token.text = std::string(text.substr(i, end - i));
      const std::string word = upper(token.text);
      token.kind = word == "AND"   ? TokenKind::And
                   : word == "OR"  ? TokenKind::Or
                   : word == "NOT" ? TokenKind::Not
                                   : TokenKind::Name;
      i = end;
    } else if (isDigit(c) || c == '.' ||
               ((c == '-' || c == '+') && operandExpected() && i + 1 < text.size() &&
                (isDigit(text[i + 1]) || text[i + 1] == '.'))) {
      std::size_t end = i + 1;
      bool point = c == '.';
      bool digits = isDigit(c);
      while (end < text.size() && (isDigit(text[end]) || (text[end] == '.' && !point))) {
        if (text[end] == '.') point = true;
        if (isDigit(text[end])) digits = true;
        ++end;
      }
      // A number needs at least one digit and may not run into a name character or a second point:
      // "5." and ".5" pass, while ".", "12AB" and "1.2.3" are refused.
      if (!digits || (end < text.size() && (isNameChar(text[end]) || text[end] == '.'))) {
        error = "malformed number" + position(token.at);
        return false;
      }
      token.kind = TokenKind::Number;
      // The digits are copied into a string because strtod reads up to a NUL, which a view does
      // not guarantee.
      token.number = std::strtod(std::string(text.substr(i, end - i)).c_str(), nullptr);
      i = end;
    } else if (c == '\'' || c == '"') {
      std::size_t end = i + 1;
      bool closed = false;
      while (end < text.size()) {
        if (text[end] == c) {
          // A doubled quote adds one quote and reading goes on, so 'it''s' gives it's. The other
          // kind of quote needs no doubling inside the text.
          if (end + 1 < text.size() && text[end + 1] == c) {
            token.text += c;
            end += 2;
            continue;
          }
          closed = true;
          ++end;
          break;
        }
        token.text += text[end++];
      }
      if (!closed) {
        error = "text without its closing quote" + position(token.at);
        return false;
      }
      token.kind = TokenKind::Text;
      i = end;
    } else if (c == '(' || c == ')') {
      token.kind = c == '(' ? TokenKind::Open : TokenKind::Close;
      ++i;
    } else if (c == '&' || c == '|' || c == '~') {
      token.kind = c == '&' ? TokenKind::And : c == '|' ? TokenKind::Or : TokenKind::Not;
      ++i;
    } else if (c == '=' || c == '<' || c == '>') {
      std::size_t length = 1;
      // '<' may join with '=' or '>', and '>' only with '='. "=>" therefore becomes two operators,
      // which the parser refuses because it expects an operand after the first.
      if (i + 1 < text.size() && c != '=' &&
          (text[i + 1] == '=' || (c == '<' && text[i + 1] == '>'))) {
        length = 2;
      }
      token.kind = TokenKind::Operator;
      token.text = std::string(text.substr(i, length));
      i += length;
    } else {
      error = std::string("unexpected character '") + c + "'" + position(token.at);
      return false;
    }
    tokens.push_back(std::move(token));
  }
  Token end;
  end.at = text.size() + 1;
  tokens.push_back(end);
  return true;
}

}  // namespace

// Or, And and Compare use both children, Not uses only the left one, and an Operand has none. An
// Operand reads name when isField is set and value otherwise.
struct FilterExpression::Node {
  enum class Kind { Or, And, Not, Compare, Operand } kind = Kind::Operand;
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;
  std::string op;  // Compare: the operator
  bool isField = false;
  std::string name;   // a field operand's name
  FilterValue value;  // a literal operand
};

namespace {

using Node = FilterExpression::Node;

// Has one method for each grammar level, so OR binds loosest, then AND, then NOT. A null node
// means failure and is passed up at once, with the reason in error_. The token list and the name
// list are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::vector<std::string>& names)
      : tokens_(tokens), names_(names) {}

  std::unique_ptr<Node> parseAll(std::string& error) {
    std::unique_ptr<Node> root = expression();
    // A complete expression must use up all tokens: "A B" stops after A and reports the operand at
    // column 3.
    if (root && peek().kind != TokenKind::End) fail("unexpected " + describe(peek()));
    if (!error_.empty()) {
      error = error_;
      return nullptr;
    }
    return root;
  }

 private:
  const Token& peek() const { return tokens_[next_]; }
  // Stays on the End token instead of stepping past it, so peek remains within the list.
  const Token& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }

  static std::string describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::End:
        return "end of the filter";
      case TokenKind::Close:
        return "')'" + position(token.at);
      case TokenKind::Open:
        return "'('" + position(token.at);
      case TokenKind::And:
        return "AND" + position(token.at);
      case TokenKind::Or:
        return "OR" + position(token.at);
      case TokenKind::Not:
        return "NOT" + position(token.at);
      case TokenKind::Operator:
        return "'" + token.text + "'" + position(token.at);
      default:
        return "operand" + position(token.at);
    }
  }

  // Keeps only the first message, and returns null so that a caller can report and give up in one
  // statement.
  std::unique_ptr<Node> fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return nullptr;
  }

  std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> left,
                               std::unique_ptr<Node> right) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // Chains group to the left: A OR B OR C becomes (A OR B) OR C. The loop adds a tree level for
  // each operator without deepening the parser's own recursion, so kMaxDepth does not limit long
  // chains.
  std::unique_ptr<Node> expression() {
    std::unique_ptr<Node> left = term();
    while (left && peek().kind == TokenKind::Or) {
      take();
      std::unique_ptr<Node> right = term();
      if (!right) return nullptr;
      left = binary(Node::Kind::Or, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> term() {
    std::unique_ptr<Node> left = factor();
    while (left && peek().kind == TokenKind::And) {
      take();
      std::unique_ptr<Node> right = factor();
      if (!right) return nullptr;
      left = binary(Node::Kind::And, std::move(left), std::move(right));
    }
    return left;
  }

  // NOT takes just the next factor, and a whole comparison is one factor: NOT A = 1 AND B = 2
  // means (NOT (A = 1)) AND (B = 2).
  std::unique_ptr<Node> factor() {
    // Nesting is bounded so that a hostile text cannot exhaust the stack.
    if (++depth_ > kMaxDepth) return fail("filter nested too deeply");
    std::unique_ptr<Node> node;
    if (peek().kind == TokenKind::Not) {
      take();
      std::unique_ptr<Node> inner = factor();
      if (inner) node = binary(Node::Kind::Not, std::move(inner), nullptr);
    } else if (peek().kind == TokenKind::Open) {
      take();
      node = expression();
      if (node && peek().kind != TokenKind::Close) {
        node = fail("expected ')' instead of " + describe(peek()));
      } else if (node) {
        take();
      }
    } else {
      node = comparison();
    }
    // Given back on the way out, so that depth_ counts the factors open at once and not all those
    // read so far.
    --depth_;
    return node;
  }

  std::unique_ptr<Node> comparison() {
    std::unique_ptr<Node> left = operand();
    if (!left) return nullptr;
    // At most one operator is taken here. In A < B < C the second '<' stays unread, and the caller
    // refuses it.
    if (peek().kind != TokenKind::Operator) return left;
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Compare;
    node->op = take().text;
    node->left = std::move(left);
    node->right = operand();
    if (!node->right) return nullptr;
    return node;
  }

  std::unique_ptr<Node> operand() {
    const Token& token = peek();
    auto node = std::make_unique<Node>();
    switch (token.kind) {
      case TokenKind::Name:
        node->isField = true;
        node->name = token.text;
        // Names differing only in letter case count as one field, and the first spelling is the
        // one kept.
        if (std::none_of(names_.begin(), names_.end(),
                         [&](const std::string& n) { return upper(n) == upper(token.text); })) {
          names_.push_back(token.text);
        }
        break;
      case TokenKind::Number:
        node->value = FilterValue::ofNumber(token.number);
        break;
      case TokenKind::Text:
        node->value = FilterValue::ofText(token.text);
        break;
      default:
        return fail("expected a field name, number or text instead of " + describe(token));
    }
    take();
    return node;
  }

  static constexpr int kMaxDepth = 200;
  const std::vector<Token>& tokens_;
  std::vector<std::string>& names_;
  std::size_t next_ = 0;
  int depth_ = 0;
  std::string error_;
};

// The state of one walk over the tree for one record. Once set, failed stays set, and the caller
// discards the result.
struct Evaluation {
  const FilterFieldLookup& lookup;
  std::string* unknownField;
  bool failed = false;

  FilterValue valueOf(const Node& node) {
    if (!node.isField) return node.value;
    std::optional<FilterValue> value = lookup(node.name);
    if (!value) {
      // Only the first unknown field met is reported.
      if (!failed && unknownField != nullptr) *unknownField = node.name;
      failed = true;
      // An empty text lets the walk go on to its end; failed voids the outcome afterwards.
      return {};
    }
    return *value;
  }

  static bool truth(const FilterValue& value) {
    if (value.isNumber) return value.number != 0;
    return !withoutTrailingBlanks(value.text).empty();
  }

  // A number facing a text is written out and compared as text. The number 18 equals '18', but the
  // number 9 is greater than '10', because '9' sorts after '1'.
  static int compare(const FilterValue& a, const FilterValue& b) {
    if (a.isNumber && b.isNumber) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    const std::string left = a.isNumber ? formatNumber(a.number) : a.text;
    const std::string right = b.isNumber ? formatNumber(b.number) : b.text;
    const int order = withoutTrailingBlanks(left).compare(withoutTrailingBlanks(right));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }

  static std::string formatNumber(double number) {
    std::string text = std::to_string(number);
    // to_string writes six decimals, so 18 arrives as 18.000000 and leaves as 18, and 2.5 leaves
    // as 2.5. Zeros are cut only when there is a point, as they would otherwise be digits of a
    // whole number.
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text;
  }

  bool run(const Node& node) {
    switch (node.kind) {
      case Node::Kind::Or:
        // The right side runs only if the left has not decided the result, so its fields may not
        // be looked up at all. The same holds for AND.
        return run(*node.left) || run(*node.right);
      case Node::Kind::And:
        return run(*node.left) && run(*node.right);
      case Node::Kind::Not:
        return !run(*node.left);
      case Node::Kind::Operand:
        return truth(valueOf(node));
      case Node::Kind::Compare: {
        const int order = compare(valueOf(*node.left), valueOf(*node.right));
        if (node.op == "=") return order == 0;
        if (node.op == "<>") return order != 0;
        if (node.op == "<") return order < 0;
        if (node.op == "<=") return order <= 0;
        if (node.op == ">") return order > 0;
        // The tokenizer produces six operators, and ">=" is the one left over here.
        return order >= 0;
      }
    }
    return false;
  }
};

}  // namespace

// These members are defaulted here, where Node is complete, because destroying what root_ owns
// needs the full type.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

bool FilterExpression::parse(std::string_view text, std::string& error) {
  root_.reset();
  fieldNames_.clear();
  std::vector<Token> tokens;
  if (!tokenize(text, tokens, error)) return false;
  // Only the End token is present, so the text was empty or all white space.
  if (tokens.size() == 1) {
    error = "empty filter";
    return false;
  }
  // Evaluation recurses once per operator: a bounded text keeps it shallow.
  if (tokens.size() > kMaxTokens) {
    error = "filter longer than " + std::to_string(kMaxTokens) + " words";
    return false;
  }
  std::vector<std::string> names;
  Parser parser(tokens, names);
  root_ = parser.parseAll(error);
  if (!root_) return false;
  // Handed over only on success, so a failed parse leaves no field names behind.
  fieldNames_ = std::move(names);
  return true;
}

bool FilterExpression::evaluate(const FilterFieldLookup& lookup, std::string* unknownField) const {
  if (!root_) return false;
  Evaluation evaluation{lookup, unknownField};
  const bool result = evaluation.run(*root_);
  // An unknown field overrides the outcome. With no field X, NOT X runs to true because the empty
  // value counts as false, yet the record does not pass.
  return result && !evaluation.failed;
}

}  // namespace vellico::runtime
