// Description folding: the keys on which article matching and the description search
// rest. Both foldings lower-case with Unicode's full default mapping (no language
// rules; U+0130 becomes "i" + U+0307, capital sigma becomes final sigma where the
// Final_Sigma condition holds), replace ä, ö, ü, ß by ae, oe, ue, ss, decompose with
// NFKD and drop every character whose canonical combining class is not 0.
// normalize_desc also trims and collapses white space (white_space.h) before the
// replacements; strip_accents leaves white space where it is.
// Input is UTF-8; invalid bytes are taken as U+FFFD. Output is UTF-8. Never fails.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// The normalised description stored in artikel.beschreibung_norm ("  Schöne  Grüße "
// gives "schoene gruesse"). The empty text gives the empty text.
std::string normalize_desc(std::string_view s);

// The SQL function "strip_accents" on a text value ("  Schöne  Grüße " gives
// "  schoene  gruesse ").
std::string strip_accents(std::string_view s);

// Unicode's full default lower-case mapping, with the Final_Sigma rule and without
// language rules.
std::string unicode_lower(std::string_view s);

}  // namespace veltrano
