/*
 * Chooses the language side of a catalogue text or list, and reads and writes both sides as JSON
 * under "tr" and "en". Texts and lists share one template for each job.
 */
#include "VyraKit/Cloud/VyraAILocalizedText.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {
namespace {

// The fallback takes a whole side: a Turkish list of one entry is returned alone even if the
// English one has three. With both sides empty the result is empty. The reference points into the
// record, and resolved() returns a copy.
template <class T>
const T& pick(const T& tr, const T& en, VyraLanguage language) {
    const T& wanted = language == VyraLanguage::tr ? tr : en;
    const T& other = language == VyraLanguage::tr ? en : tr;
    return wanted.empty() ? other : wanted;
}

// Record is deduced as const for writing and as mutable for reading, so one key list serves both
// directions.
template <class Coder, class Record>
void sideMembers(Coder&& coder, Record& v) {
    coder("tr", v.tr)("en", v.en);
}

}  // namespace

std::string VyraAILocalizedText::resolved(VyraLanguage language) const { return pick(tr, en, language); }

std::vector<std::string> VyraAILocalizedList::resolved(VyraLanguage language) const { return pick(tr, en, language); }

void toJson(host::Json& out, const VyraAILocalizedText& v) { sideMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, VyraAILocalizedText& v) { sideMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const VyraAILocalizedList& v) { sideMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, VyraAILocalizedList& v) { sideMembers(host::JsonObjectReader{in}, v); }

}  // namespace vyra
