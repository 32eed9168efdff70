#include "core/json_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace kavel {
namespace test_records {

struct Item {
  std::string id;
  std::optional<std::uint32_t> count;
  bool operator==(const Item&) const = default;
};

struct Holder {
  std::string name;
  std::optional<std::string> photo;
  float level = 0.5f;
  std::uint64_t stamp = 0;
  std::vector<Item> items;
  bool operator==(const Holder&) const = default;
};

}  // namespace test_records

template <>
struct JsonRecord<test_records::Item> {
  static constexpr std::string_view name = "Item";
  static constexpr AbsentOptional absent = AbsentOptional::Omitted;
  template <class Item, class Visit>
  static void fields(Item& item, Visit&& v) {
    v("id", FieldPresence::Required, item.id);
    v("count", FieldPresence::Defaulted, item.count);
  }
};

template <>
struct JsonRecord<test_records::Holder> {
  static constexpr std::string_view name = "Holder";
  static constexpr AbsentOptional absent = AbsentOptional::Null;
  template <class Holder, class Visit>
  static void fields(Holder& holder, Visit&& v) {
    v("name", FieldPresence::Required, holder.name);
    v("photoURL", FieldPresence::Optional, holder.photo, "photoUrl");
    v("level", FieldPresence::Defaulted, holder.level);
    v("stamp", FieldPresence::Defaulted, holder.stamp);
    v("items", FieldPresence::Defaulted, holder.items);
  }
};

namespace {

using test_records::Holder;

JsonResult<Holder> parse_holder(std::string_view text) { return read_json_text(text, read_json_record<Holder>); }

TEST(JsonRecord, WritesEveryFieldInListOrderAndReadsItBack) {
  const Holder holder{"a", std::nullopt, 99.9f, 1700000000123, {{"i1", 3}, {"i2", std::nullopt}}};
  const auto text = to_json_compact(json_record(holder));
  // The absent photo as null (the holder's rule), the absent count left out (the item's).
  EXPECT_EQ(text, R"({"name":"a","photoURL":null,"level":99.9,"stamp":1700000000123,)"
                  R"("items":[{"id":"i1","count":3},{"id":"i2"}]})");
  EXPECT_EQ(parse_holder(text), holder);
}

TEST(JsonRecord, ReadsWithTheReaderRulesAndTheSecondKey) {
  EXPECT_EQ(parse_holder(R"({"name":"b","photoUrl":"p.png"})"), (Holder{"b", "p.png", 0.5f, 0, {}}));
  EXPECT_EQ(parse_holder(R"(["c",null,1.5,7,[["i",null]]])"), (Holder{"c", std::nullopt, 1.5f, 7, {{"i", std::nullopt}}}));
  EXPECT_FALSE(parse_holder(R"({"photoURL":"p.png"})"));  // name is required
  EXPECT_FALSE(parse_holder(R"({"name":"d","photoURL":"x","photoUrl":"y"})"));  // both keys count as one
}

}  // namespace
}  // namespace kavel
