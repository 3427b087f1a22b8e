/*
 * Reads, writes and deletes a staff record together with the records that hang on it, and answers
 * questions about its lines, pitch display, visibility and names. Load and LoadNext end in
 * OnLoadSuccessful, which first points the dependents at the keys the record asks for and then
 * loads them. Commit saves the name texts before the record that holds their ids, and the name
 * positions and note shapes after it. Name texts are read only when needed. Given a measure and
 * position, the object is a read-only view of the staff at that point.
 */
#include "score/TaviStaff.h"

#include "host/functions.h"
#include "records/TaviGfhold.h"
#include "records/TaviMiscDocPrefs.h"
#include "records/TaviPseudoPref.h"
#include "runtime/TaviException.h"
#include "runtime/TaviSafeFormat.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "score/TaviNameText.h"
#include "score/TaviPartView.h"
#include "score/TaviStaffGroup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The host's redirection of a dependent: the low half of the record's tag in the staff record
// (0 = not redirected) under the dependent's tag family.
constexpr ufourbyte kOtherTagFamily = 0x6F740000;  // 'ot'
constexpr ufourbyte kDetailTagFamily = 0x44150000; // 'D\x15'

// Bytes 84-101 of the staff record: redirections the host fills on a read at a point.
constexpr size_t kRedirectionsOffset = 84;
constexpr size_t kRedirectionsBytes = 18;

// Layers shown under alternate notation types 1-6 in the alternate notation layer.
constexpr tbool kAltNotationLayerShown[6] = {0, 1, 0, 0, 0, 0};
constexpr utwobyte kOtherLayersShown = 0x2000;

twobyte Steps16(long steps) {
    return twobyte(std::clamp<long>(steps, SHRT_MIN, SHRT_MAX));
}

// Lowest / highest set bit of a mask from bit `from` on; -1 when none.
int LowestBit(utwobyte mask, int from) {
    for (int k = from; k < 16; ++k)
        if (mask & (1u << k)) return k;
    return -1;
}
int HighestBit(utwobyte mask, int from) {
    for (int k = 15; k >= from; --k)
        if (mask & (1u << k)) return k;
    return -1;
}

// The interval of a transposition word: the signed low byte (simple form) or bits 6-11.
int TranspositionInterval(utwobyte word) {
    if (word & kTransposeSimple) return int8_t(word & 0xFF);
    // Bits 6-11 are a signed six-bit number: 0x3C has bit 0x20 set and gives 60 - 64 = -4, while
    // 0x07 stays 7.
    const int bits = (word >> 6) & 0x3F;
    return bits & 0x20 ? bits - 0x40 : bits;
}

// Re-keys a dependent only when its tag or cmper differs. With the same key it is left untouched,
// so the UpdateTags call inside Commit does not reset edits waiting to be written.
void SetDependentKey(TaviEnigmaData& dependent, ufourbyte tag, utwobyte cmper) {
    if (dependent.GetTag() == tag && dependent.GetCmper1() == cmper) return;
    dependent.SetTag(tag);
    dependent.SetCmper1(cmper);
    dependent.Init(0);
}

} // namespace

// Sets up the keys without calling Load, so a caller that wants the stored staff must load it.
TaviStaff::TaviStaff(utwobyte staff, twobyte createThroughRaw)
    : TaviOtherTemplate(staff, 0), createThroughRaw(createThroughRaw), fullNamePos(staff, 0), abbrvNamePos(staff, 0),
      drumStaff(staff, 0) {
    Init(0);
    UpdateTags();
}

// A measure above 0 selects the staff as it stands at that point. Tag, measure and position have
// to be set before Load so that it asks for the point and not for the plain staff; clearing
// modifiable makes Commit refuse. A load that fails is raised as an error.
TaviStaff::TaviStaff(utwobyte staff, twobyte atMeasure, fourbyte atPosition) : TaviStaff(staff, 0) {
    if (atMeasure > 0) {
        measure = atMeasure;
        position = atPosition;
        modifiable = 0;
        SetTag(tag::VirtualStaff);
    }
    if (!Load()) TaviLoadEDataFailed("TaviStaff::TaviStaff", GetTag()).Raise();
}

// ---- Record operations ----

tbool TaviStaff::Load() {
    if (!TaviEnigmaData::Load()) return 0;
    return OnLoadSuccessful();
}

tbool TaviStaff::LoadNext() {
    if (!TaviEnigmaData::LoadNext()) return 0;
    return OnLoadSuccessful();
}

// UpdateTags must run first, because the record just read may redirect its dependents. The results
// of the dependents' loads are ignored: a staff without name positions or a drum staff still
// counts as loaded.
tbool TaviStaff::OnLoadSuccessful() {
    UpdateTags();
    for (TaviNamePos* namePos : {&fullNamePos, &abbrvNamePos}) {
        namePos->Init(0);
        namePos->Load();
    }
    GetTabInstrument();
    drumStaff.Init(0);
    LoadDrumStaff();
    return 1;
}

// Tag and cmper fall back separately when their redirection is zero: namePosCmper 7 with
// namePosTag 0 gives tag::NamePos under cmper 7. The four note shapes share one redirection.
void TaviStaff::UpdateTags() {
    const utwobyte staff = cmper1;
    SetDependentKey(fullNamePos, namePosTag ? kOtherTagFamily | namePosTag : tag::NamePos,
                    namePosCmper ? namePosCmper : staff);
    SetDependentKey(abbrvNamePos, abbrvNamePosTag ? kOtherTagFamily | abbrvNamePosTag : tag::AbbreviatedNamePos,
                    abbrvNamePosCmper ? abbrvNamePosCmper : staff);
    SetDependentKey(drumStaff, drumStaffTag ? kOtherTagFamily | drumStaffTag : tag::DrumStaff,
                    drumStaffCmper ? drumStaffCmper : staff);
    for (twobyte value = 0; value < 4; ++value)
        SetDependentKey(ShapeNote(value), shapeNoteTag ? kDetailTagFamily | shapeNoteTag : tag::ShapeNotes,
                        shapeNoteCmper ? shapeNoteCmper : staff);
}

tbool TaviStaff::Commit() {
    if (!modifiable) return TaviAppError("TaviStaff::Commit", "Cannot modify a virtual staff.").Raise();
    // Saving a name can change its id in the record, so this has to precede the record's own
    // commit. A failing step ends the commit, and what was written before it stays written.
    if (!SaveNames() || !SaveTabInstrument() || !TaviEnigmaData::Commit()) return 0;
    UpdateTags();
    return fullNamePos.Commit() && abbrvNamePos.Commit() && SaveNoteShapes();
}

tbool TaviStaff::Delete() {
    if (!DeleteNames()) return 0;
    for (TaviNamePos* namePos : {&fullNamePos, &abbrvNamePos})
        if (namePos->IsLoaded() && !namePos->Delete()) return 0;
    // Fret instruments are shared: another staff's instrument is never deleted with this staff.
    if (tabInstrument.IsLoaded() && !TabInstrumentIsShared() && !tabInstrument.Delete()) return 0;
    if (!DeleteNoteShapes()) return 0;
    // The record goes last because the names and the fret instrument are found through its ids; a
    // failure above leaves it in place.
    return TaviEnigmaData::Delete();
}

void TaviStaff::Init(twobyte) {
    TaviEnigmaData::Init(0);
    fullName.Init(0);
    abbrvName.Init(0);
    // Without this reset LoadNames would return at once and keep the previous record's texts.
    namesLoaded = 0;
    shapesLoaded = 0;
    fullNameMissing = abbrvNameMissing = 0;
}

// ---- Names ----

tbool TaviStaff::LoadNames() {
    if (namesLoaded) return 1;
    // Set before reading, so the texts are tried once only; a failure is remembered in the missing
    // flags, and later calls return 1.
    namesLoaded = 1;
    // Both loads run before their results are combined, so a full name that fails does not keep
    // the abbreviated one from being read.
    const tbool full = TaviNameText::Load(fullName, fullNameID, fullNameMissing);
    const tbool abbreviated = TaviNameText::Load(abbrvName, abbrvNameID, abbrvNameMissing);
    return full && abbreviated;
}

tbool TaviStaff::SaveOneName(TaviText& name, utwobyte& id) {
    // A name whose text did not load keeps its reference, so that a staff written back does not
    // lose a name it could not read; text put into the name replaces it.
    const tbool missing = &name == &fullName ? fullNameMissing : &name == &abbrvName ? abbrvNameMissing : 0;
    // Two units hold one character and the terminator, enough to tell whether the name has text.
    eUniChar16 first[2] = {};
    if (missing && !name.GetRawText(first, 2)[0]) return 1;
    return TaviNameText::Commit(name, id);
}

tbool TaviStaff::SaveNames() {
    // Names that were not loaded are not written, which keeps empty texts from replacing the
    // stored ones.
    if (!namesLoaded) return 1;
    return SaveOneName(fullName, fullNameID) && SaveOneName(abbrvName, abbrvNameID);
}

tbool TaviStaff::DeleteNames() {
    LoadNames();
    for (TaviText* name : {&fullName, &abbrvName})
        if (name->IsLoaded() && !name->Delete()) return 0;
    return 1;
}

bool TaviStaff::TabInstrumentIsShared() const {
    // The plain record template walks the staves without loading names, shapes and other
    // dependents at each step. A matching fretInstID counts only on another staff that has the
    // tablature flag.
    TaviOtherTemplate<EDTStaffSpec2014, tag::Staff, kStaffRecordVersion> other(0, 0);
    while (other.LoadNext())
        if (other.GetCmper1() != cmper1 && (other.staffFlags & kStaffTab) && other.fretInstID == fretInstID)
            return true;
    return false;
}

tbool TaviStaff::Create() {
    if (!createThroughRaw) return TaviEnigmaData::Create();
    TaviStaffRaw raw(cmper1, 0);
    raw.CopyEnigmaData(DataBuffer(), sizeof(EDTStaffRaw));
    if (!raw.Commit()) return 0;
    // Read back through the base Load, which skips the reload of dependents that TaviStaff::Load
    // would do.
    return raw.IsLoaded() ? TaviEnigmaData::Load() : 1;
}

twobyte TaviStaff::SetEDataID(EDataID& id) const {
    if (modifiable) return TaviOther::SetEDataID(id);
    // A virtual staff is addressed by staff, measure and position: two 16-bit words and four
    // bytes, 8 bytes in all.
    id = EDataID{};
    id.word[0] = cmper1;
    id.word[1] = utwobyte(measure);
    std::memcpy(&id.word[2], &position, sizeof position);
    return 8;
}

// Replaces the contents but keeps this staff's own name ids, fret instrument id and redirections.
// If the source's ids came along, both staves would refer to the same name texts, and deleting one
// staff would take the other's names. A short source leaves the remainder zero, a long one is cut,
// and a null one just clears.
tbool TaviStaff::CopyButSaveIDs(const void* source, fourbyte n) {
    EDTStaffSpec2014& record = *this;
    const utwobyte keptFull = record.fullNameID, keptAbbreviated = record.abbrvNameID, keptFret = record.fretInstID;
    unsigned char keptRedirections[kRedirectionsBytes];
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    std::memcpy(keptRedirections, bytes + kRedirectionsOffset, kRedirectionsBytes);
    std::memset(bytes, 0, sizeof record);
    if (source && n > 0) std::memcpy(bytes, source, std::min<size_t>(size_t(n), sizeof record));
    record.fullNameID = keptFull;
    record.abbrvNameID = keptAbbreviated;
    record.fretInstID = keptFret;
    std::memcpy(bytes + kRedirectionsOffset, keptRedirections, kRedirectionsBytes);
    return 1;
}

void TaviStaff::InitForPutSerialized() {
    CopyButSaveIDs(nullptr, fourbyte(sizeof(EDTStaffSpec2014)));
}

tbool TaviStaff::LoadDrumStaff() {
    return staffFlags & kStaffPercussion ? drumStaff.Load() : 1;
}

tbool TaviStaff::SaveDrumStaff() {
    // Flag and record are kept in step: a staff no longer marked as percussion loses its drum
    // staff record.
    if (!(staffFlags & kStaffPercussion)) return DeleteDrumStaff();
    if (!drumStaff.Commit()) return 0;
    // The commit can succeed and still leave no record; the flag is then cleared and the staff
    // saved, so that it does not point to a missing drum staff.
    if (!drumStaff.IsLoaded()) {
        staffFlags &= utwobyte(~kStaffPercussion);
        Save();
    }
    return 1;
}

tbool TaviStaff::DeleteDrumStaff() {
    return drumStaff.IsLoaded() ? drumStaff.Delete() : 1;
}

// ---- Questions ----

tbool TaviStaff::IsLayerVisible(twobyte layer) const {
    const twobyte type = AltNotationType();
    // A staff without alternate notation shows every layer.
    if (type == 0) return 1;
    // Layers other than the alternate notation layer depend on this one flag, whatever the type.
    if (layer != AltNotationLayer()) return (altNotation & kOtherLayersShown) ? 1 : 0;
    // Types count from 1, so type 2 reads entry 1; a type above 6 has no entry and counts as
    // shown.
    return type <= 6 ? kAltNotationLayerShown[type - 1] : 1;
}

tbool TaviStaff::IsAltNotationBlankInAllLayers() const {
    constexpr twobyte kBlankNotation = 6;
    if (AltNotationType() != kBlankNotation) return 0;
    // With the other layers hidden, nothing is left to show and the measure need not be looked at.
    // Otherwise any other layer with a frame in this staff's cell makes the answer 0, and a cell
    // that does not load counts as blank.
    if (!(altNotation & kOtherLayersShown)) return 1;
    const TaviDocSwitch inDocument(*this);
    TaviGfhold cell(cmper1, utwobyte(measure));
    if (!cell.Load()) return 1;
    const twobyte layers = FX_GetMaxLayers(kHostInterfaceVersion);
    for (twobyte layer = 0; layer < layers; ++layer)
        if (layer != AltNotationLayer() && cell.FrameID(layer) != 0) return 0;
    return 1;
}

tbool TaviStaff::IsStandardStaff() const {
    // Five lines two steps apart run from 0 to -8. Only the outer lines are compared, so a custom
    // staff with other lines between them passes too.
    return GetTopStaffLine() == 0 && GetBotStaffLine() == -8;
}

twobyte TaviStaff::GetTopStaffLine() const {
    if (!(lineMask & kStaffCustomLines)) return 0;
    // Custom lines are bits, two steps apart: bit k of lineMask lies at 32 - 2k (bit 1 at 30, bit
    // 15 at 2) and bit k of lines at -2k. The lowest bit is the highest line, and lineMask goes
    // first because its lines all lie above those in lines.
    if (const int k = LowestBit(lineMask, 1); k >= 0) return twobyte(32 - 2 * k);
    if (const int k = LowestBit(lines, 0); k >= 0) return twobyte(-2 * k);
    return 0;
}

twobyte TaviStaff::GetBotStaffLine() const {
    // On a plain staff lines is a count: 5 gives 2 - 10 = -8. A very large count is clamped
    // instead of wrapping round to a positive position.
    if (!(lineMask & kStaffCustomLines)) return lines ? Steps16(2 - 2 * long(lines)) : 0;
    // The search for the top line reversed: the lower mask first, and its highest bit.
    if (const int k = HighestBit(lines, 0); k >= 0) return twobyte(-2 * k);
    if (const int k = HighestBit(lineMask, 1); k >= 0) return twobyte(32 - 2 * k);
    return 0;
}

// Needed beside the top and bottom line methods, which return 0 for a staff without lines although
// 0 is also a real line position.
bool TaviStaff::HasLines() const {
    if (!(lineMask & kStaffCustomLines)) return lines != 0;
    return (lineMask & ~kStaffCustomLines) != 0 || lines != 0;
}

// Positive above the top line, negative below the bottom line, and 0 from one to the other. onLine
// reports the two outer lines only; a line between them gives 0.
fourbyte TaviStaff::EVPUDistanceFromStaff(fourbyte vpos, twobyte* onLine) const {
    if (onLine) *onLine = 0;
    if (!HasLines()) return vpos >= 0 ? kNoLinesAbove : kNoLinesBelow;
    const long top = kEvpuPerStep * long(GetTopStaffLine());
    const long bottom = kEvpuPerStep * long(GetBotStaffLine());
    if (vpos > top) return fourbyte(vpos - top);
    if (vpos < bottom) return fourbyte(vpos - bottom);
    if (onLine) *onLine = vpos == top || vpos == bottom;
    return 0;
}

twobyte TaviStaff::DistanceFromStaff(twobyte staffPos, twobyte* onLine) const {
    const fourbyte distance = EVPUDistanceFromStaff(kEvpuPerStep * staffPos, onLine);
    // From 171 EVPU on, either way, the distance is not turned into steps; the sign of staffPos
    // then picks the far value.
    if (std::labs(long(distance)) < 171) return twobyte(distance / kEvpuPerStep);
    return staffPos >= 0 ? kFarAbove : kFarBelow;
}

tbool TaviStaff::IsLineInStaff(twobyte staffPos) const {
    // Spaces count as well as lines: with lines from 0 to -8, position -3 gives 1.
    return HasLines() && DistanceFromStaff(staffPos, nullptr) == 0;
}

tbool TaviStaff::IsDisplayConcertPitch() const {
    if (!DisplayConcertPitchOption()) return 0;
    // Intervals divisible by 7 are whole octaves, in either direction, and stay transposed when
    // the keep-octave option is set. An interval of 4 or -4 leaves a remainder, so it is shown at
    // concert pitch regardless of that option.
    return transposition == 0 || TranspositionInterval(transposition) % 7 != 0 ||
           !KeepOctaveTranspositionInConcertPitchOption();
}

// clef is written only when the answer is 1; otherwise the caller's value stays.
tbool TaviStaff::HasTransposingClef(twobyte* clef) const {
    if (!(transposition & kTransposeShowClef) || IsDisplayConcertPitch()) return 0;
    if (clef) *clef = transposeClef;
    return 1;
}

tbool TaviStaff::IsHidden() const {
    if (hideFlags & kStaffHiddenEverywhere) return 1;
    // This setting hides the staff only while the score is the current view, so the answer changes
    // with the view.
    if ((hideFlags & kStaffHideMask) == kStaffHiddenInScore) return FX_GetCurrentPartID(kHostInterfaceVersion) == 0;
    return 0;
}

tbool TaviStaff::IsClefHidden() const {
    if (displayFlags & kStaffDisplayHideClef) return 1;
    // At the very start the first-system preference is not consulted. Later on it hides the clef,
    // provided the preferences load.
    if (measure <= 1 && position <= 0) return 0;
    const TaviDocSwitch inDocument(*this);
    TaviClefPrefs clefPrefs;
    return clefPrefs.Load() && clefPrefs.clefOnlyOnFirstSystem != 0;
}

// Returns the flag bit itself, not 1, so test it for non-zero. Score and linked parts have
// separate flags.
utwobyte TaviStaff::IsTimeSigHidden() const {
    if (FX_GetCurrentPartID(kHostInterfaceVersion) < 1) return displayFlags & kStaffDisplayHideTime;
    return partDisplayFlags & kStaffPartHideTime;
}

namespace {

bool IsWhiteSpace(eUniChar16 c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0;
}

// Lower-case letters of ASCII and Latin-1 to upper case.
eUniChar16 UpperCase(eUniChar16 c) {
    if (c >= 'a' && c <= 'z') return eUniChar16(c - 0x20);
    // 0xE9 becomes 0xC9. The division sign 0xF7 is no letter, and 0xFF is left out because its
    // capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return eUniChar16(c - 0x20);
    return c;
}

// String 20070 (the name of a staff without name text) formatted with the staff's id.
void UnnamedStaff(eUniChar16* buffer, twobyte count, twobyte staff) {
    char format[256];
    TaviUtil::ZEPH_GetStringFromID(format, sizeof format, TaviStaff::kUnnamedStaffStringID);
    const auto args = TaviSafeFormat::MakeArgs(int(staff));
    const std::string name = TaviSafeFormat::Format(format, args);
    TaviUniStringUtil::UniChar_Utf16encode(buffer, name.c_str(), UniChar_len_t(count), 0);
}

} // namespace

void TaviStaff::GetName(eUniChar16* buffer, twobyte count, twobyte plain, twobyte upperCase) const {
    if (!buffer || count <= 0) return;
    buffer[0] = 0;
    const TaviDocSwitch inDocument(*this);
    const utwobyte block = fullNameID ? fullNameID : abbrvNameID;
    if (block) FX_AutoNumberedName_UTF16(block, StaffID(), buffer, count, plain != 0, kHostInterfaceVersion);
    // Forces a terminator, which the length count below relies on, even if the host filled the
    // buffer.
    buffer[count - 1] = 0;
    if (plain && buffer[0]) TaviText(buffer, tag::BlockText).GetPlainTextPrivate(buffer, uint64_t(count), upperCase, 0);
    size_t length = TaviUniStringUtil::UniChar_strlen(buffer);
    for (size_t i = 0; i < length; ++i) {
        if (IsWhiteSpace(buffer[i])) buffer[i] = ' ';
        if (upperCase) buffer[i] = UpperCase(buffer[i]);
    }
    // Trimming follows the replacement above, so trailing tabs and line ends go too. A name of
    // nothing but white space ends up empty and gets the unnamed staff's text.
    while (length > 0 && buffer[length - 1] == ' ')
        buffer[--length] = 0;
    if (length == 0) UnnamedStaff(buffer, count, StaffID());
}

TaviVarStringUtf16 TaviStaff::OwnName(twobyte upperCase) const {
    constexpr fourbyte kLeastNameBytes = 60;
    auto& self = const_cast<TaviStaff&>(*this);
    self.LoadNames();
    const TaviText& name = fullNameID ? fullName : abbrvName;
    // Clearing the low bit drops an odd byte: 201 bytes count as 200 and give 100 units. Shorter
    // texts still get 30 units.
    const fourbyte textBytes = name.RawText().DataBuffer() ? name.RawText().DataSize() & ~fourbyte(1) : 0;
    // The name is measured in 16-bit units; a count beyond a twobyte cannot be asked for.
    const fourbyte units = std::min<fourbyte>(std::max(kLeastNameBytes, textBytes) / 2, SHRT_MAX);
    std::vector<eUniChar16> buffer(size_t(units), 0);
    GetName(buffer.data(), twobyte(units), 0, upperCase);
    TaviVarStringUtf16 result;
    result.Cpy(buffer.data());
    return result;
}

TaviVarStringUtf16 TaviStaff::GetInstrumentName(twobyte upperCase, twobyte* inGroup) const {
    const TaviDocSwitch inDocument(*this);
    // A virtual staff looks for its group at its own measure, other staves for the base group.
    // Without a group the staff's own name is returned, and inGroup tells the two cases apart.
    TaviStaffGroup group(0, 0);
    const tbool found = IsVirtual() ? group.LoadMultiStaffInstrumentGroup(utwobyte(StaffID()), measure)
                                    : group.LoadBaseMultiStaffInstrumentGroup(utwobyte(StaffID()));
    if (inGroup) *inGroup = found;
    return found ? group.FullName().GetPlainText(upperCase) : OwnName(upperCase);
}

TaviVarStringUtf16 TaviStaff::GetCombinedInstrumentStaffName(twobyte upperCase) const {
    twobyte inGroup = 0;
    TaviVarStringUtf16 instrument = GetInstrumentName(upperCase, &inGroup);
    if (!inGroup) return instrument;
    const bool hasOwnName = fullNameID != 0 || abbrvNameID != 0;
    if (instrument.Length() == 0) return OwnName(upperCase);
    // Without this test OwnName would supply the unnamed staff's text and put it in the brackets.
    if (!hasOwnName) return instrument;
    const TaviVarStringUtf16 own = OwnName(upperCase);
    // Group "Flute" with own name "1" gives "Flute [1]"; an own name of "[1]" gives the same,
    // without doubled brackets.
    const bool bracketed = own.GetText()[0] == u'[';
    instrument.Cat(" ", 0);
    if (!bracketed) instrument.Cat("[", 0);
    instrument.Cat(own.GetText());
    if (!bracketed) instrument.Cat("]", 0);
    return instrument;
}

tbool TaviStaff::ExistsInAnotherPart(twobyte includeScore) const {
    // The slot lookup takes no part id, so each part is made current in turn and the view at entry
    // is remembered here. That part itself is skipped, and a non-zero slot means the staff is
    // there.
    const TaviPartView saved(FX_GetCurrentPartID(kHostInterfaceVersion));
    tbool found = 0;
    twobyte part = includeScore ? 0 : FX_GetNextPartID(0, kHostInterfaceVersion);
    while (!found && part >= 0) {
        if (part != saved.GetPartID()) {
            TaviPartView(saved.GetDocument(), part).MakeCurrentInFinale();
            found = FX_InstToSlot(StaffID(), 0, kHostInterfaceVersion) != 0;
        }
        const twobyte next = FX_GetNextPartID(part, kHostInterfaceVersion);
        // The walk ends past the last part (an id with the sign bit set) or when the host's order
        // does not move on.
        part = next > part ? next : twobyte(-1);
    }
    // The loop has no return inside it, so the view is put back whether or not the staff was
    // found.
    saved.MakeCurrentInFinale();
    return found;
}
