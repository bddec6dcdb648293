// The foldings run once per row of the description search, over tables of a million rows,
// on many SQLite connections at once. Hence:
// - ASCII input (most invoice descriptions) never reaches ICU: NFKD leaves ASCII alone, no
//   ASCII character has a combining class, and full lower-casing of ASCII only maps A-Z.
// - Other input goes through UTF-16 buffers owned by the calling thread, so a call allocates
//   only the text it returns once the thread's buffers have grown to the usual size.
// - The NFKD normaliser is ICU's shared, immutable instance; the case mapping takes the root
//   locale "" explicitly, because a null locale would mean the process default, which may
//   be Turkish or Lithuanian and bring their rules for i, İ and dots.
#include "text/folding.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <stdexcept>

#include "text/utf8.h"
#include "text/white_space.h"

namespace veltrano {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// Buffers reused by every call on one thread. A buffer grown by an unusually long text is
// given back afterwards so that a thread does not keep megabytes for its lifetime.
struct Scratch {
  std::u16string input;
  std::u16string lowered;
  icu::UnicodeString decomposed;
};

constexpr std::size_t kKeptCapacity = 1 << 16;

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

void release_if_large(Scratch& s) {
  if (s.input.capacity() > kKeptCapacity) std::u16string().swap(s.input);
  if (s.lowered.capacity() > kKeptCapacity) std::u16string().swap(s.lowered);
  if (s.decomposed.getCapacity() > static_cast<int32_t>(kKeptCapacity)) {
    icu::UnicodeString().swap(s.decomposed);
  }
}

const icu::Normalizer2& nfkd() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) {
      throw std::runtime_error(std::string("ICU NFKD data unavailable: ") + u_errorName(status));
    }
    return n;
  }();
  return *instance;
}

bool is_ascii_white_space(char ch) {
  return (ch >= 0x09 && ch <= 0x0D) || (ch >= 0x1C && ch <= 0x20);
}

char ascii_lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

std::string ascii_lowered(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = ascii_lower(ch);
  return out;
}

// UTF-8 to UTF-16; every byte that does not belong to a well-formed sequence becomes U+FFFD.
void decode_utf16(std::string_view s, std::u16string& out) {
  out.clear();
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      out.push_back(static_cast<char16_t>(s[pos++]));
      continue;
    }
    const char32_t c = utf8::decode(s, pos);
    if (c == utf8::kInvalid) {
      out.push_back(kReplacementCharacter);
    } else if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
}

// Full default lower-case mapping of `in` into `out`, no language rules.
void lower_utf16(const std::u16string& in, std::u16string& out) {
  // Only a few characters grow when lower-cased (U+0130 doubles); one retry covers them.
  out.resize(in.size() + in.size() / 4 + 8);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                        static_cast<int32_t>(in.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    // The mapping cannot fail on well-formed input; keep the text unmapped if ICU disagrees.
    if (U_FAILURE(status)) {
      out = in;
      return;
    }
    out.resize(static_cast<std::size_t>(length));
    return;
  }
}

// Replaces the precomposed ä, ö, ü, ß by ae, oe, ue, ss; with `collapse`, also turns every
// run of white space into one U+0020 (the caller has trimmed the ends already).
// The two letters that stand for `c`, or null when `c` stays as it is.
const char16_t* umlaut_spelling(char16_t c) {
  switch (c) {
    case u'\u00E4':
      return u"ae";
    case u'\u00F6':
      return u"oe";
    case u'\u00FC':
      return u"ue";
    case u'\u00DF':
      return u"ss";
    default:
      return nullptr;
  }
}

void replace_umlauts(const std::u16string& in, bool collapse, std::u16string& out) {
  out.resize(2 * in.size());  // no unit gives more than two
  char16_t* next = out.data();
  bool in_white_space = false;
  for (const char16_t c : in) {
    // Surrogate halves are never white space, so testing single units is enough.
    if (collapse && is_white_space(c)) {
      if (!in_white_space) *next++ = u' ';
      in_white_space = true;
      continue;
    }
    in_white_space = false;
    if (const char16_t* spelling = umlaut_spelling(c)) {
      *next++ = spelling[0];
      *next++ = spelling[1];
    } else {
      *next++ = c;
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

// UTF-16 to UTF-8, leaving out with `drop_marks` every character whose canonical combining
// class is not 0.
std::string encode_utf8(const char16_t* text, int32_t length, bool drop_marks) {
  std::string out;
  out.reserve(static_cast<std::size_t>(length) + static_cast<std::size_t>(length) / 2);
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U16_NEXT(text, i, length, c);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // No character below U+0300 has a combining class, and most of the text is below it.
    if (drop_marks && c >= 0x300 && nfkd().getCombiningClass(c) != 0) continue;
    utf8::append(out, static_cast<char32_t>(c));
  }
  return out;
}

// The shared folding of both rules for non-ASCII text; `s` is already trimmed when
// `collapse` is set.
std::string fold(std::string_view s, bool collapse) {
  Scratch& buffers = scratch();
  decode_utf16(s, buffers.input);
  lower_utf16(buffers.input, buffers.lowered);
  replace_umlauts(buffers.lowered, collapse, buffers.input);

  const icu::UnicodeString source(false, buffers.input.data(),
                                  static_cast<int32_t>(buffers.input.size()));
  UErrorCode status = U_ZERO_ERROR;
  nfkd().normalize(source, buffers.decomposed, status);
  std::string out;
  if (U_SUCCESS(status)) {
    out = encode_utf8(buffers.decomposed.getBuffer(), buffers.decomposed.length(), true);
  } else {
    // Only a failed allocation gets here; the undecomposed text is the closest answer.
    out = encode_utf8(buffers.input.data(), static_cast<int32_t>(buffers.input.size()), true);
  }
  release_if_large(buffers);
  return out;
}

}  // namespace

std::string normalize_desc(std::string_view s) {
  if (utf8::is_ascii(s)) {
    std::string out(s.size(), '\0');
    char* next = out.data();
    bool pending_space = false;
    for (const char ch : s) {
      if (is_ascii_white_space(ch)) {
        // A run at the start is dropped, one at the end never gets written.
        pending_space = next != out.data();
        continue;
      }
      if (pending_space) *next++ = ' ';
      pending_space = false;
      *next++ = ascii_lower(ch);
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
  }
  return fold(trim_white_space(s), true);
}

std::string strip_accents(std::string_view s) {
  if (utf8::is_ascii(s)) return ascii_lowered(s);
  return fold(s, false);
}

std::string unicode_lower(std::string_view s) {
  if (utf8::is_ascii(s)) return ascii_lowered(s);
  Scratch& buffers = scratch();
  decode_utf16(s, buffers.input);
  lower_utf16(buffers.input, buffers.lowered);
  std::string out =
      encode_utf8(buffers.lowered.data(), static_cast<int32_t>(buffers.lowered.size()), false);
  release_if_large(buffers);
  return out;
}

}  // namespace veltrano
