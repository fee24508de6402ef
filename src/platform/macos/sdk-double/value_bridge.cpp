#include "platform/macos/sdk-double/value_bridge.h"

#include <cmath>
#include <vector>

#include "platform/macos/sdk-double/platform_types.h"

namespace quelt::framework_double {
namespace {

template <class T>
CFTypeRef structObject(AXValueType type, const T& value) {
  return adopt(new AXValueObject(type, &value, sizeof value));
}

// Guess: applications give whole numbers (a slider's steps, a scroll bar at either end) as
// integer CFNumbers and fractions as doubles; both kinds reach the backend that way.
CFTypeRef numberObject(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15) {
    return makeInteger(static_cast<int64_t>(value));
  }
  return makeReal(value);
}

}  // namespace

AXUIElementRef makeElementObject(Backing& backing, Element element) {
  return static_cast<AXUIElementRef>(
      adopt(new AXElementObject(backing, std::move(element), /*systemWide=*/false)));
}

CFTypeRef objectFromValue(Backing& backing, const AXValue& value) {
  if (const auto* text = value.get<std::string>()) {
    // A desktop file's text is UTF-8, but a test may give a backing any bytes. Guess at how
    // such text would look from a real application: as unpaired surrogates.
    return makeStringEscaping(*text);
  }
  if (const auto* flag = value.get<bool>()) return *flag ? kCFBooleanTrue : kCFBooleanFalse;
  if (const auto* number = value.get<double>()) return numberObject(*number);
  if (const auto* point = value.get<Point>()) {
    return structObject(kAXValueTypeCGPoint, CGPoint{point->x, point->y});
  }
  if (const auto* size = value.get<Size>()) {
    return structObject(kAXValueTypeCGSize, CGSize{size->width, size->height});
  }
  if (const auto* rect = value.get<Rect>()) {
    return structObject(kAXValueTypeCGRect, CGRect{{rect->origin.x, rect->origin.y},
                                                   {rect->size.width, rect->size.height}});
  }
  if (const auto* range = value.get<Range>()) {
    return structObject(kAXValueTypeCFRange, CFRange{static_cast<CFIndex>(range->location),
                                                     static_cast<CFIndex>(range->length)});
  }
  if (const auto* element = value.get<Element>()) return makeElementObject(backing, *element);
  const auto& list = *value.get<AXValue::List>();
  std::vector<CFTypeRef> items;
  items.reserve(list.size());
  for (const AXValue& item : list) items.push_back(objectFromValue(backing, item));
  CFTypeRef array = makeArray(items);
  for (CFTypeRef item : items) CFRelease(item);  // the array holds them now
  return array;
}

std::optional<AXValue> valueFromObject(CFTypeRef object) {
  Object& o = live(object, "valueFromObject");
  switch (o.type()) {
    case kStringType: {
      std::optional<std::string> text = utf8Of(static_cast<CFStringRef>(object));
      if (!text) return std::nullopt;
      return AXValue(std::move(*text));
    }
    case kBooleanType:
      return AXValue(static_cast<BooleanObject&>(o).value);
    case kNumberType: {
      const auto& number = static_cast<NumberObject&>(o);
      return AXValue(number.isFloat ? number.real : static_cast<double>(number.integer));
    }
    case kAXValueType: {
      const auto& v = static_cast<AXValueObject&>(o);
      switch (v.valueType) {
        case kAXValueTypeCGPoint: {
          CGPoint p;
          std::memcpy(&p, v.payload, sizeof p);
          return AXValue(Point{p.x, p.y});
        }
        case kAXValueTypeCGSize: {
          CGSize s;
          std::memcpy(&s, v.payload, sizeof s);
          return AXValue(Size{s.width, s.height});
        }
        case kAXValueTypeCGRect: {
          CGRect r;
          std::memcpy(&r, v.payload, sizeof r);
          return AXValue(Rect{{r.origin.x, r.origin.y}, {r.size.width, r.size.height}});
        }
        case kAXValueTypeCFRange: {
          CFRange r;
          std::memcpy(&r, v.payload, sizeof r);
          return AXValue(Range{r.location, r.length});
        }
        default:
          return std::nullopt;
      }
    }
    case kAXElementType:
      return AXValue(static_cast<AXElementObject&>(o).element);
    case kArrayType: {
      AXValue::List list;
      for (const void* item : static_cast<ArrayObject&>(o).items) {
        std::optional<AXValue> converted = valueFromObject(item);
        if (!converted) return std::nullopt;
        list.push_back(std::move(*converted));
      }
      return AXValue(std::move(list));
    }
    default:
      return std::nullopt;
  }
}

CFTypeRef objectFromJson(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return makeString(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? kCFBooleanTrue : kCFBooleanFalse;
    case nlohmann::json::value_t::number_integer:
      return makeInteger(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      const uint64_t number = value.get<uint64_t>();
      if (number > static_cast<uint64_t>(INT64_MAX)) return makeReal(static_cast<double>(number));
      return makeInteger(static_cast<int64_t>(number));
    }
    case nlohmann::json::value_t::number_float:
      return makeReal(value.get<double>());
    case nlohmann::json::value_t::array: {
      std::vector<CFTypeRef> items;
      for (const auto& item : value) {
        if (CFTypeRef object = objectFromJson(item)) items.push_back(object);
      }
      CFTypeRef array = makeArray(items);
      for (CFTypeRef item : items) CFRelease(item);
      return array;
    }
    case nlohmann::json::value_t::object: {
      CFMutableDictionaryRef map = makeDictionary();
      for (auto it = value.begin(); it != value.end(); ++it) {
        CFTypeRef item = objectFromJson(it.value());
        if (item == nullptr) continue;
        CFStringRef key = makeString(it.key());
        CFDictionarySetValue(map, key, item);
        CFRelease(key);
        CFRelease(item);
      }
      return map;
    }
    default:
      return nullptr;
  }
}

}  // namespace quelt::framework_double
