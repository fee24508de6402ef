#include "platform/sim/desktop_text.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace quelt::sim {
namespace {

using nlohmann::json;

// Builds the document as the library's own parser does, while knowing where in it each value
// lies; the path is spelt out only for a problem.
class PathTrackingParser {
 public:
  explicit PathTrackingParser(json& result) : dom_(result, false) {}

  bool null() { return value(dom_.null()); }
  bool boolean(bool v) { return value(dom_.boolean(v)); }
  bool number_integer(json::number_integer_t v) { return value(dom_.number_integer(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return value(dom_.number_unsigned(v)); }
  bool number_float(json::number_float_t v, const json::string_t& text) {
    return value(dom_.number_float(v, text));
  }
  bool string(json::string_t& v) { return value(dom_.string(v)); }
  bool binary(json::binary_t& v) { return value(dom_.binary(v)); }
  bool start_object(std::size_t size) { return open(false) && dom_.start_object(size); }
  bool key(json::string_t& k) {
    Level& level = levels_.back();
    level.key = k;
    // The library keeps the last of two equal keys; a file that says two things at one place
    // ("subrole" twice, the second undoing a secure field) is refused instead.
    if (!level.keys.insert(k).second) {
      problem_ = DesktopFileError(path(), "is a duplicate key");
      return false;
    }
    return dom_.key(k);
  }
  bool end_object() { return close(dom_.end_object()); }
  bool start_array(std::size_t size) { return open(true) && dom_.start_array(size); }
  bool end_array() { return close(dom_.end_array()); }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    // The library reports a number beyond double range as out of range (406), after its token.
    if (error.id == 406) {
      problem_ = DesktopFileError(path(), "is a number beyond double range");
    } else {
      std::string message = error.what();
      // The library's message after its "[json.exception.parse_error.N] " tag.
      if (auto end = message.find("] ");
          message.rfind("[json.exception", 0) == 0 && end != std::string::npos) {
        message.erase(0, end + 2);
      }
      problem_ = DesktopFileError("", "is not JSON: " + message);
    }
    return false;
  }

  const std::optional<DesktopFileError>& problem() const { return problem_; }

 private:
  struct Level {
    bool list;
    size_t index = 0;
    std::string key;
    std::unordered_set<std::string> keys;  // of an object, those read so far
  };

  // A value ends: the next item of a list has the next index.
  bool value(bool accepted) {
    if (!levels_.empty() && levels_.back().list) ++levels_.back().index;
    return accepted;
  }
  bool open(bool list) {
    if (levels_.size() + 1 > kMaxDesktopNesting) {
      problem_ = DesktopFileError(
          path(), "nests deeper than " + std::to_string(kMaxDesktopNesting) + " levels");
      return false;
    }
    levels_.push_back(Level{list, 0, {}, {}});
    return true;
  }
  bool close(bool accepted) {
    levels_.pop_back();
    return value(accepted);
  }

  // The path of the value being read, as the rest of the loader writes paths.
  std::string path() const {
    std::string text;
    for (const Level& level : levels_) {
      if (level.list) {
        text.append("[").append(std::to_string(level.index)).append("]");
      } else {
        text += (text.empty() ? "" : ".") + level.key;
      }
    }
    return text;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Level> levels_;
  std::optional<DesktopFileError> problem_;
};

}  // namespace

json parseDesktopText(std::string_view text) {
  json document;
  PathTrackingParser parser(document);
  const bool parsed = json::sax_parse(text.begin(), text.end(), &parser);
  if (parser.problem()) throw *parser.problem();
  if (!parsed) throw DesktopFileError("", "is not JSON");
  return document;
}

}  // namespace quelt::sim
