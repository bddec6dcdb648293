#include "text/folding.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>
#include <thread>
#include <vector>

#include "text/utf8.h"

namespace veltrano {
namespace {

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Every printable ASCII character replaced by its fullwidth form (U+FF01..U+FF5E), which
// lower-cases and decomposes back to the ASCII result: the same text, forced past the ASCII
// shortcut.
std::string fullwidth(std::string_view ascii) {
  std::string out;
  for (const char ch : ascii) {
    if (ch >= 0x21 && ch <= 0x7E) {
      utf8::append(out, static_cast<char32_t>(ch) + 0xFEE0);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

TEST(Folding, WorkedExamples) {
  const struct {
    std::string input;
    std::string norm;
    std::string stripped;
  } cases[] = {
      {"  Sch\u00f6ne  Gr\u00fc\u00dfe ", "schoene gruesse", "  schoene  gruesse "},
      {"Cr\u00e8me Br\u00fbl\u00e9e", "creme brulee", "creme brulee"},
      {"Stra\u00dfe", "strasse", "strasse"},
      {"STRASSE", "strasse", "strasse"},
      {"Scho\u0308ne", "schone", "schone"},
      {"\u00c4pfel\tund\u00a0Birnen", "aepfel und birnen", "aepfel\tund birnen"},
      {"Ger\u00e4t\u2122", "geraetTM", "geraetTM"},
      {"a \u00b4b", "a  b", "a  b"},
      {"\u00bd Liter", "1\u20442 liter", "1\u20442 liter"},
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2", "\u03bf\u03b4\u03bf\u03c2"},
      {"\u0130", "i", "i"},
      {"\u00d8", "\u00f8", "\u00f8"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.norm, normalize_desc(c.input));
    EXPECT_EQ(c.stripped, strip_accents(c.input));
  }
}

TEST(Folding, UmlautSpellingsShareAKeyAndPlainVowelsDoNot) {
  EXPECT_EQ("apfel", normalize_desc("Apfel"));
  for (const char* variant : {"\u00c4pfel", "\u00c4PFEL", "aepfel", " AEPFEL "}) {
    SCOPED_TRACE(variant);
    EXPECT_EQ("aepfel", normalize_desc(variant));
  }
  // Capital sharp s lower-cases to ß, which then becomes ss.
  EXPECT_EQ("strasse", normalize_desc("STRA\u1E9EE"));
  EXPECT_EQ("strasse", strip_accents("STRA\u1E9EE"));
}

TEST(Folding, WhiteSpaceInsideIsCollapsedOnlyByNormalizeDesc) {
  EXPECT_EQ("kaese 1 kg", normalize_desc("K\u00e4se\t1\r\nkg"));
  EXPECT_EQ("kaese\t1\r\nkg", strip_accents("K\u00e4se\t1\r\nkg"));

  // All 29 white-space characters, as one run between words and at both ends.
  const std::string all =
      "\t\n\v\f\r\x1c\x1d\x1e\x1f \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005"
      "\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000";
  EXPECT_EQ("ete x", normalize_desc(all + "\u00c9t\u00c9" + all + "X" + all));

  // Zero width space and byte order mark are text, not white space.
  EXPECT_EQ("\u200ba\u200b b\ufeff", normalize_desc(" \u200bA\u200b  B\ufeff "));

  // Descriptions of white space or combining marks only give the empty key.
  EXPECT_EQ("", normalize_desc("   "));
  EXPECT_EQ("", normalize_desc("\u00a0\u3000"));
  EXPECT_EQ("", normalize_desc("\u0301\u0308"));
}

TEST(Folding, AsciiShortcutAgreesWithTheUnicodePath) {
  const std::string inputs[] = {
      "  Hello  World ",
      "\x1c\x1d"
      "A\x1e"
      "B\x1f",
      "\tTAB\x0bVT\x0c"
      "FF\rCR\nLF ",
      "MiXeD 123 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
      std::string("\x01 ctrl\x7f\x08 nul\0end ", 18),
      "Z",
      " A ",
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    const std::string wide = fullwidth(input);
    ASSERT_FALSE(utf8::is_ascii(wide));
    EXPECT_EQ(normalize_desc(input), normalize_desc(wide));
    EXPECT_EQ(strip_accents(input), strip_accents(wide));
    EXPECT_EQ(unicode_lower(input) + "\u00e9", unicode_lower(input + "\u00c9"));
  }
}

TEST(UnicodeLower, FullMappingWithFinalSigmaAndNoLanguageRules) {
  const struct {
    std::string input;
    std::string lowered;
  } cases[] = {
      {"\u0130", "i\u0307"},
      {"I\u00cc", "i\u00ec"},  // no Lithuanian dot above
      {"\u03a3", "\u03c3"},    // no cased letter before
      {"\u0391\u03a3 \u0391\u03a3\u0391", "\u03b1\u03c2 \u03b1\u03c3\u03b1"},
      {"\u0391\u03a3'.", "\u03b1\u03c2'."},          // apostrophe is case-ignorable
      {"\u0391\u03a3\u0301", "\u03b1\u03c2\u0301"},  // so are combining marks
      {"\u1E9E\u2126\u212A", "\u00df\u03c9k"},       // sharp s, ohm, kelvin
      {"\u2122\u00bd", "\u2122\u00bd"},              // no lower-case mapping
      {"\U00010400", "\U00010428"},                  // Deseret, outside the BMP
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.lowered, unicode_lower(c.input));
  }
}

TEST(UnicodeLower, IgnoresATurkishDefaultLocale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale saved = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::string lowered = unicode_lower("I\u0130\u00c4");
  const std::string norm = normalize_desc("I\u0130\u00c4");
  icu::Locale::setDefault(saved, status);
  EXPECT_EQ("ii\u0307\u00e4", lowered);
  EXPECT_EQ("iiae", norm);
}

TEST(Folding, InvalidUtf8BytesBecomeReplacementCharacters) {
  const struct {
    std::string input;
    std::string folded;
  } cases[] = {
      {"\xff", "\ufffd"},
      {"Caf\xc3", "caf\ufffd"},  // truncated sequence
      {"\xc0\xaf"
       "A",
       "\ufffd\ufffd"
       "a"},                                   // overlong form
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // encoded surrogate
      {"\xc3\xa4\x80\xc3\x84", "ae\ufffdae"},  // stray continuation between umlauts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.folded, normalize_desc(c.input));
    EXPECT_EQ(c.folded, strip_accents(c.input));
  }
  EXPECT_EQ("\ufffd\u00e4", unicode_lower("\xfe\xc3\x84"));
  // Invalid bytes are not white space, so they are neither trimmed nor collapsed.
  EXPECT_EQ("\ufffd \ufffd", normalize_desc(" \x80 \xa0\u00a0"));
}

TEST(Folding, TextsThatOutgrowTheBuffers) {
  // U+0130 doubles when lower-cased, more than the first guess of the buffer size allows.
  EXPECT_EQ(repeated("i\u0307", 200), unicode_lower(repeated("\u0130", 200)));
  EXPECT_EQ(repeated("i", 200), normalize_desc(repeated("\u0130", 200)));
  // Longer than what a thread keeps between calls; the next short call still works.
  EXPECT_EQ(repeated("ae ", 39999) + "ae", normalize_desc(repeated("\u00c4\u00a0 ", 40000)));
  EXPECT_EQ("oe", strip_accents("\u00d6"));
}

TEST(Folding, SameResultsOnManyThreadsAtOnce) {
  const std::string inputs[] = {"  Sch\u00f6ne  Gr\u00fc\u00dfe ", "Cr\u00e8me Br\u00fbl\u00e9e",
                                "\u039f\u0394\u039f\u03a3", repeated("\u0130x ", 50)};
  std::vector<std::string> expected;
  for (const auto& input : inputs) {
    expected.push_back(normalize_desc(input) + "|" + strip_accents(input));
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < std::size(inputs); ++i) {
          const auto& input = inputs[(i + t) % std::size(inputs)];
          if (normalize_desc(input) + "|" + strip_accents(input) !=
              expected[(i + t) % std::size(inputs)]) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(4, 0), mismatches);
}

}  // namespace
}  // namespace veltrano
