#include <gtest/gtest.h>

#include <string>

#include "cleanup/internal/phone_numbers.h"
#include "stage_cases.h"
#include "cleanup/internal/stages.h"

namespace {

using kavel::test::StageCase;

const StageCase kSpokenPhrases[] = {
    // Longer phrases win over the shorter ones inside them.
    {"twenty five dollars", "$25"},
    {"Twenty Five Dollars", "$25"},
    {"twenty  five dollars", "$25"},
    {"one thousand dollars", "$1,000"},
    {"fifty pounds sterling", "£50"},
    {"ten euros", "€10"},
    {"seventy five percent", "75%"},
    // Decimal phrases: only the listed ones, single spaces only.
    {"three point one four", "3.14"},
    {"three point one five", "three point one five"},
    {"three  point one four", "three  point one four"},
    {"3 point 75", "3.75"},
};

TEST(NumbersAndUnits, WritesSpokenPhrases) {
  kavel::test::expect_rewrites(kavel::format_numbers_and_units, kSpokenPhrases);
}

const StageCase kMoney[] = {
    {"5 dollars and 50 cents", "$5.50"},
    {"5 dollars 50 cents", "$5.50"},
    {"25 bucks", "$25"},
    {"12 euros", "€12"},
    {"10 pounds sterling", "£10"},
    {"£10 pounds", "£10"},
    // A sign the recogniser already wrote is not doubled.
    {"$350,000 dollars", "$350,000"},
    {"€12 euros", "€12"},
    {"$5 dollars and 50 cents", "$5.50"},
    {"¥500 yen", "¥500"},
    {"₹500 rupees", "₹500"},
    {"The house cost 350,000 dollars.", "The house cost $350,000."},
    {"12,000 dollars and 50 cents", "$12,000.50"},
    {"1,250.50 euros and 2,000,000 AUD", "€1,250.50 and AUD $2,000,000"},
    // Without "sterling" or a pound sign, pounds are a weight.
    {"10 pounds of flour", "10 pounds of flour"},
    {"1,000 yen", "¥1,000"},
    {"500 rupees", "₹500"},
    {"25 canadian dollars", "CAD $25"},
    {"25 CAD", "CAD $25"},
    {"40 australian dollars", "AUD $40"},
};

TEST(NumbersAndUnits, WritesMoney) { kavel::test::expect_rewrites(kavel::format_numbers_and_units, kMoney); }

const StageCase kUnits[] = {
    {"12.5 percent", "12.5%"},
    {"12.5percent", "12.5%"},
    {"2 terabytes and 512gb", "2 TB and 512 GB"},
    {"60 frames per second", "60 fps"},
    {"100 kmh", "100 km/h"},
    {"3.2 ghz", "3.2 GHz"},
    {"500ms", "500 ms"},
    {"5 us", "5 µs"},
    {"64 kbps", "64 kbps"},
    {"a 4k resolution screen", "a 4K resolution screen"},
    {"Step number 3", "Step #3"},
    {"version no. 2", "version #2"},
    {"16 by 9 aspect ratio", "16:9"},
    {"16 to 9 aspect ratio", "16:9"},
    {"16 by 10 aspect ratio", "16x10 aspect ratio"},
    {"1920 by 1080", "1920x1080"},
    {"1 gigabit per second", "1 Gbps"},
    {"98.6 degrees fahrenheit", "98.6°F"},
    {"20 degrees celsius", "20°C"},
    {"90 degrees", "90°"},
    {"1 degree", "1 degree"},
    {"25 basis points", "25 bps"},
};

TEST(NumbersAndUnits, WritesUnits) { kavel::test::expect_rewrites(kavel::format_numbers_and_units, kUnits); }

const StageCase kQuartersTolerancesComparisons[] = {
    {"q4", "Q4"},
    {"quarter 3 2024", "Q3 2024"},
    {"quarter 5", "quarter 5"},
    {"plus minus 0.5", "±0.5"},
    {"plus or minus 5%", "±5%"},
    {"x is not equal to y", "x != y"},
    {"x is approximately equal to y", "x ≈ y"},
    // Only the last two comparisons take a leading "is".
    {"x is greater than or equal to y", "x is >= y"},
    {"x less than or equal to y", "x <= y"},
    {"", ""},
    {"nothing to see here", "nothing to see here"},
};

TEST(NumbersAndUnits, WritesQuartersTolerancesAndComparisons) {
  kavel::test::expect_rewrites(kavel::format_numbers_and_units, kQuartersTolerancesComparisons);
}

TEST(NumbersAndUnits, EndsWithThePhoneNumberPass) {
  EXPECT_EQ(kavel::format_numbers_and_units("call 555 1212 for 5 dollars"), "call 555-1212 for $5");
}

const StageCase kSpokenPhoneNumbers[] = {
    {"call one eight hundred five five five one two one two", "call 1-800-555-1212"},
    {"plus one eight hundred five five five one two one two", "+1 (800) 555-1212"},
    {"plus one four one five five five five one two one two", "+1 (415) 555-1212"},
    {"my number is five five five oh one two three", "my number is 555-0123"},
    {"FIVE FIVE FIVE ONE TWO ONE TWO", "555-1212"},
    // Eight or nine digit words are no phone number; the eleventh word is left over.
    {"one two three four five six seven eight", "one two three four five six seven eight"},
    {"one two three four five six seven eight nine zero one", "(123) 456-7890 one"},
    // Only the first toll-free prefix is taken once "plus one" is spoken.
    {"plus one eight hundred five five five one two one two or one eight hundred five five five three four three four",
     "+1 (800) 555-1212 or one eight hundred 555-3434"},
};

TEST(PhoneNumbers, WritesSpokenNumbers) {
  kavel::test::expect_rewrites(kavel::format_phone_numbers, kSpokenPhoneNumbers);
}

const StageCase kWrittenPhoneNumbers[] = {
    {"call 555 1212", "call 555-1212"},
    {"phone: 415 555 1212", "phone: (415) 555-1212"},
    {"reach me at 555 1212", "reach me at 555-1212"},
    {"+1 415-555-1212", "+1 (415) 555-1212"},
    {"+1 800 555 1212", "+1 (800) 555-1212"},
    {"1-800 5551212", "1-800-555-1212"},
    {"room 555 1212", "room 555 1212"},
};

TEST(PhoneNumbers, JoinsLooseDigitGroups) {
  kavel::test::expect_rewrites(kavel::format_phone_numbers, kWrittenPhoneNumbers);
}

}  // namespace
