// Fonts of the simulated host's documents: the font table and the font dialog.
#include "Documents.h"

#include "platform/text.h"
#include "simhost/Events.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

namespace simhost {

namespace {

Host::State& S() {
    return Host::Get().Internal();
}

// Font numbers are list positions counted from 1, so 0 is free to mean "not found". The comparison
// is exact, including case.
uint16_t FindFont(const DocumentContent& content, const std::u16string& name) {
    const auto found = std::find(content.fonts.begin(), content.fonts.end(), name);
    return found == content.fonts.end() ? 0 : uint16_t(found - content.fonts.begin() + 1);
}

uint16_t FindOrAddFont(DocumentContent& content, const std::u16string& name) {
    if (name.empty()) return 0;
    if (const uint16_t font = FindFont(content, name)) return font;
    // Keeps the highest font number at 0xFFFE, which fits the 16-bit result. A full table still
    // finds the names it has, but answers 0 for new ones.
    if (content.fonts.size() >= 0xFFFE) return 0;
    // Names are only appended, since inserting or reordering would change the numbers already
    // given out.
    content.fonts.push_back(name);
    return uint16_t(content.fonts.size());
}

// The pointer refers into the table and must not be kept across a change to it, as adding a font
// may move the strings.
const std::u16string* FontNameOf(const DocumentContent& content, uint16_t font) {
    if (font == 0 || font > content.fonts.size()) return nullptr;
    return &content.fonts[font - 1];
}

std::optional<FontDialogAnswer> NextFontDialogAnswer() {
    auto& answers = DocumentServices::Get().Internal().fontDialogAnswers;
    if (answers.empty()) return std::nullopt;
    FontDialogAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace

// Appends without looking for duplicates, so the table should be empty for the default fonts to
// get numbers from 1 up.
void AddDocumentFonts(DocumentContent& content) {
    for (const char16_t* name : kDefaultFontNames)
        content.fonts.emplace_back(name);
}

nlohmann::json FontTableJson(const DocumentContent& content) {
    const std::vector<std::u16string> defaults(kDefaultFontNames.begin(), kDefaultFontNames.end());
    // Order counts as well as content: the same names in another order are written out, because
    // their numbers differ.
    if (content.fonts == defaults) return nullptr;
    nlohmann::json names = nlohmann::json::array();
    // A name that cannot be converted still takes a place in the list, so the fonts after it keep
    // their numbers.
    for (const auto& name : content.fonts)
        names.push_back(platform::text::Utf16ToUtf8(name).value_or("?"));
    return names;
}

// The null that FontTableJson gives for a default table is not an array and is refused here, so
// the caller has to handle it beforehand. After an error inside the list, fonts holds the names
// read up to that point; use it only when nullopt is returned.
std::optional<std::string> ReadFontTable(const nlohmann::json& value, std::vector<std::u16string>& fonts) {
    constexpr size_t kMaxFonts = 0xFFFE, kMaxNameUnits = 511;
    if (!value.is_array() || value.size() > kMaxFonts) return "\"fonts\" is not a list of at most 65534 names";
    fonts.clear();
    for (const auto& entry : value) {
        // The type is tested first because get<std::string> throws on a value that is not a
        // string.
        const auto name = entry.is_string() ? platform::text::Utf8ToUtf16(entry.get<std::string>()) : std::nullopt;
        if (!name || name->empty() || name->size() > kMaxNameUnits) return "a font name is not text of 1 to 511 units";
        // FindFont stops at the first match, so the second of two equal names could never be found
        // by name.
        if (std::find(fonts.begin(), fonts.end(), *name) != fonts.end()) return "a font name is given twice";
        fonts.push_back(*name);
    }
    return std::nullopt;
}

// A name already in the table gives its existing number. An unknown document, an empty name or a
// full table gives 0.
uint16_t DocumentServices::AddFont(int16_t document, const std::u16string& name) {
    Document* found = S().Find(document);
    return found ? FindOrAddFont(found->content, name) : 0;
}

std::u16string DocumentServices::FontName(int16_t document, uint16_t font) const {
    const Document* found = S().Find(document);
    const std::u16string* name = found ? FontNameOf(found->content, font) : nullptr;
    return name ? *name : std::u16string();
}

// Answers are used in the order they were pushed, one per dialog that gets as far as asking for
// one.
void DocumentServices::PushFontDialogAnswer(const FontDialogAnswer& answer) {
    state_->fontDialogAnswers.push_back(answer);
}

size_t DocumentServices::DropFontDialogAnswers() {
    // Empties the queue and counts what was still waiting in a single step.
    return std::exchange(state_->fontDialogAnswers, {}).size();
}

// The reference is to the live list, so a later dialog call may invalidate references to its
// elements.
const std::vector<FontDialogCall>& DocumentServices::FontDialogCalls() const {
    return state_->fontDialogCalls;
}

namespace impl {

tbool FX_FontNumToName_UTF16(utwobyte font, eUniChar16* name, ufourbyte) {
    if (!name) {
        S().ReportMisuse("FX_FontNumToName_UTF16", "null name");
        return false;
    }
    // Set before the lookups, so a missing document or unknown font leaves the caller with an
    // empty string.
    name[0] = 0;
    const Document* document = S().RequireDocument("FX_FontNumToName_UTF16");
    const std::u16string* text = document ? FontNameOf(document->content, font) : nullptr;
    if (!text) return false;
    // The caller's buffer holds 512 units.
    const size_t units = std::min<size_t>(text->size(), 511);
    for (size_t i = 0; i < units; ++i)
        name[i] = eUniChar16((*text)[i]);
    name[units] = 0;
    return true;
}

// Only looks the name up; unlike AddFont it never extends the table.
utwobyte FX_FontNameToNum_UTF16(const eUniChar16* name, ufourbyte) {
    const Document* document = S().RequireDocument("FX_FontNameToNum_UTF16");
    const std::u16string text = TextFromHost(name);
    return document && !text.empty() ? FindFont(document->content, text) : 0;
}

twobyte FX_FontDialog_UTF16(OpaqueCocoaWindow*, utwobyte* font, twobyte* size, utwobyte* effects,
                            const eUniChar16* title, twobyte, twobyte, ufourbyte) {
    if (!font || !size || !effects) {
        S().ReportMisuse("FX_FontDialog_UTF16", "null font, size or effects");
        return 0;
    }
    Document* document = S().RequireDocument("FX_FontDialog_UTF16");
    if (!document) return 0;
    // Recorded before an answer is taken and before the outputs change, so the list holds the
    // values passed in, for cancelled dialogs too.
    DocumentServices::Get().Internal().fontDialogCalls.push_back({TextFromHost(title), *font, *size, *effects});
    const auto answer = NextFontDialogAnswer();
    // An empty queue counts as a cancelled dialog.
    const bool ok = answer && answer->ok;
    HostEvent event(HostEvent::Kind::FontDialog);
    event.document = document->id;
    event.code = ok ? answer->effects : 0u;
    event.value = ok ? answer->size : 0;
    event.ok = ok;
    event.text = TextFromHost(title);
    event.name = ok ? answer->name : std::u16string();
    // The observer runs before the font is added and before the caller's values are written.
    NotifyHostEvent(event);
    // On cancel, font, size and effects stay as the caller set them.
    if (!ok) return 0;
    if (!answer->name.empty()) *font = FindOrAddFont(document->content, answer->name);
    // An empty name or a size of 0 in the answer keeps the caller's value. Effects have no such
    // mark: they are always replaced, and 0 clears them.
    if (answer->size != 0) *size = answer->size;
    *effects = answer->effects;
    return 1;
}

} // namespace impl

} // namespace simhost
