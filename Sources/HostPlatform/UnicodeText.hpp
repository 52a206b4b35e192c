#pragma once
// Unicode-aware clean-up of texts reported by devices and tools: trimming of white space and
// line breaks (spaces of every width, no-break spaces, line and paragraph separators),
// locale-independent lower-casing and canonical composition.

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The text without leading and trailing white space or line breaks. Bytes that are not valid
// UTF-8 are never removed.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// Full Unicode lower-casing with the root locale, so the result never depends on the user's
// language ("I" becomes "i" even for Turkish users).
std::string lowercased(std::string_view text);

// The pieces of a text between line breaks (line feed, vertical tab, form feed, carriage return, next
// line, line and paragraph separators); "\r\n" leaves an empty piece between its two characters.
std::vector<std::string_view> splitAtLineBreaks(std::string_view text);

// Whether a character steers how text is shown instead of being shown: a control character (C0 with the
// line break, DEL, C1), a line or paragraph separator (U+2028, U+2029), which a reader of lines takes for a
// line break, or a bidirectional mark, embedding, override or isolate (U+061C, U+200E, U+200F, U+202A–U+202E,
// U+2066–U+2069), which reorders what follows it, so that "\u202Egpj.exe" reads as "exe.jpg". Every text an
// export or a terminal shows from outside (a drive's model, a label, a file name) passes this one rule.
bool isControlCharacter(char32_t c);

// The text with every control character (as above, the bidirectional ones included), every byte that is
// not UTF-8 and every code point XML cannot hold (U+FFFE, U+FFFF) shown as U+FFFD, except the characters
// in `kept` (such as "\n" for text of several lines), so an outside text (a volume label, a file name) can
// neither move a terminal's cursor, start a line of its own nor reorder what the reader sees, nor make an
// XML document that no parser accepts.
std::string withControlCharactersReplaced(std::string_view text, std::string_view kept = {});

// Only the letters, marks and numbers of the text, of any script (spaces, punctuation and symbols dropped).
// Bytes that are not valid UTF-8 are dropped as well.
std::string keepingAlphanumerics(std::string_view text);

// The canonically composed form (NFC), so texts that differ only in how accents are encoded compare equal.
// A text that is not valid UTF-8 comes back unchanged.
std::string canonicallyComposed(std::string_view text);

}  // namespace host
