// Record tags of the host and the key form of each: which words of an EDataID the host reads,
// which of them is the incidence, which the record number. Shared by the framework and the
// simulated host, so both agree on every key.
//
// The host names its tags by family: the two high bytes tell the key form ('pf'/'gb' short
// preference keys, 'dt'/'SD'/'D'+control byte details, 'ed'/'Sd'/'E'+control byte entry details,
// everything else the plain two-word form). A few tags break the family rule; they are listed in
// kKeyFormExceptions.
#pragma once

#include "host/types.h"

#include <cstdint>

// How a record is keyed. Significant words of the EDataID, in order:
enum class KeyForm : uint8_t {
    Other,       // {cmper1, inci}                      4 bytes
    Detail,      // {cmper1, cmper2, inci}              6 bytes
    Pref,        // 'pf'/'gb': {number} 2 bytes; other tags: {0xFFFE, number} 4 bytes
    EntryDetail, // {entry number (u32, native order), inci}  6 bytes
    StaffPoint,  // {staff, measure, EDU position (i32, native order)}  8 bytes (computed staff)
};

namespace tag {

// 'Other' records.
inline constexpr uint32_t BackwardRepeat = MakeTag('O', '\x02', 'B', 'R');
inline constexpr uint32_t PageText = MakeTag('O', '\x02', 'p', 'T');
inline constexpr uint32_t ExpressionEnclosure = MakeTag('O', '\x02', 'D', 'e');
inline constexpr uint32_t ShapeExpression = MakeTag('O', '\x03', 'D', 'O');
inline constexpr uint32_t TextExpression2012 = MakeTag('O', '\x03', 'D', 'T');
inline constexpr uint32_t MarkingCategoryRaw = MakeTag('O', '\x03', 'M', 'C');
inline constexpr uint32_t TextBlock = MakeTag('O', '\x03', 'T', 'X');
inline constexpr uint32_t PageGraphic = MakeTag('O', '\x03', 'p', 'g');
inline constexpr uint32_t ArticulationDefinition = MakeTag('O', '\x04', 'I', 'X');
inline constexpr uint32_t StaffRaw = MakeTag('O', '\x06', 'I', 'S');
inline constexpr uint32_t SmartShape = MakeTag('O', '\x08', 'S', 'x');
inline constexpr uint32_t FretInstrument = MakeTag('O', '\x15', 'f', 'I');
inline constexpr uint32_t Bookmark = MakeTag("SOBK");
inline constexpr uint32_t PercussionNoteDef = MakeTag("SODi");
inline constexpr uint32_t EndingRepeat = MakeTag("SOES");
inline constexpr uint32_t Staff = MakeTag("SOIS"); // layout version 0x12000000
inline constexpr uint32_t InstrumentUsed = MakeTag("SOIu");
inline constexpr uint32_t MarkingCategory = MakeTag("SOMC");
inline constexpr uint32_t MeasNumberRegion = MakeTag("SOMN");
inline constexpr uint32_t Meas = MakeTag("SOMS");
inline constexpr uint32_t Page = MakeTag("SOPS");
inline constexpr uint32_t TextRepeatDef = MakeTag("SORS");
inline constexpr uint32_t TextRepeat = MakeTag("SORU");
inline constexpr uint32_t StaffSystem = MakeTag("SOSS");
inline constexpr uint32_t StaffStyle = MakeTag("SOSY");
inline constexpr uint32_t Text = MakeTag("SOTX");
inline constexpr uint32_t CustomLineDefinition = MakeTag("SOls");
inline constexpr uint32_t ArticulationMetatool = MakeTag("ot&a");
inline constexpr uint32_t ExpressionMetatool = MakeTag("ot&d");
inline constexpr uint32_t ClefMetatool = MakeTag("ot&f");
inline constexpr uint32_t SmartShapeMetatool = MakeTag("ot&h");
inline constexpr uint32_t StaffStyleMetatool = MakeTag("ot&s");
inline constexpr uint32_t MiscPrefs = MakeTag("otFI");
inline constexpr uint32_t FreezeSystem = MakeTag("otFM");
inline constexpr uint32_t KeyFormat = MakeTag("otKF");
inline constexpr uint32_t MultiStaffInstGroup = MakeTag("otMG");
inline constexpr uint32_t PartPrefs = MakeTag("otPG");
inline constexpr uint32_t RawShape = MakeTag("otSD");
inline constexpr uint32_t PartVoicing = MakeTag("otVD");
inline constexpr uint32_t FretInstrumentInci = MakeTag("otfI");
inline constexpr uint32_t StaffView = MakeTag("otpD");
// Staff dependents (the staff record may redirect them to a staff style's records).
inline constexpr uint32_t NamePos = MakeTag("otNS");
inline constexpr uint32_t AbbreviatedNamePos = MakeTag("otns");
inline constexpr uint32_t DrumStaff = MakeTag("otDS");
inline constexpr uint32_t StyleNamePos = MakeTag("otNy");
inline constexpr uint32_t StyleAbbreviatedNamePos = MakeTag("otNY");
inline constexpr uint32_t StyleDrumStaff = MakeTag("otFY");
// Variable-length records and arrays kept as runs of records.
inline constexpr uint32_t Shape = MakeTag("SOSD");
inline constexpr uint32_t TextExpression = MakeTag("SODT");
inline constexpr uint32_t MarkingCategoryName = MakeTag("otmn");
inline constexpr uint32_t ScoreExprStaffListScore = MakeTag("otSs");
inline constexpr uint32_t ScoreExprStaffListParts = MakeTag("otSp");
inline constexpr uint32_t ScoreExprStaffListName = MakeTag("osCL");
inline constexpr uint32_t TimeAltNumerator = MakeTag("otTU");
inline constexpr uint32_t TimeAltDenominator = MakeTag("otTL");
inline constexpr uint32_t KeyStepMap = MakeTag("otKM");
inline constexpr uint32_t KeyAttributeArray = MakeTag("otTp");
inline constexpr uint32_t ClefArray = MakeTag("ot95"); // number 0xFFFE
// Texts: the tag is the kind of text, the key the text number.
inline constexpr uint32_t BlockText = MakeTag("txbl");
inline constexpr uint32_t BookmarkName = MakeTag("txbm");
inline constexpr uint32_t ExpressionText = MakeTag("txxp");
inline constexpr uint32_t ShapeText = MakeTag("txss");
inline constexpr uint32_t LyricVerseText = MakeTag("txve");
inline constexpr uint32_t LyricChorusText = MakeTag("txch");
inline constexpr uint32_t LyricSectionText = MakeTag("txse");

// Measure- and staff-attached records.
inline constexpr uint32_t MultimeasureRest = MakeTag('O', '\x02', 'X', 'I');
inline constexpr uint32_t ScoreExpr = MakeTag("SODY");
inline constexpr uint32_t BeatChartElement = MakeTag("otBC");
inline constexpr uint32_t ClefChange = MakeTag("otCE");     // also the mid-measure clef list
inline constexpr uint32_t SmartShapeMeas = MakeTag("otMx"); // layout version 0x09000000 (simple form)
inline constexpr uint32_t StaffStyleAssign = MakeTag('O', '\x02', 'S', 'y');
inline constexpr uint32_t Chord = MakeTag("SDCh");       // detail
inline constexpr uint32_t MeasureText = MakeTag("dtmt"); // detail

// Detail records.
inline constexpr uint32_t CenterShape = MakeTag('D', '\x03', 'C', 'x');
inline constexpr uint32_t MeasNumberSeparate = MakeTag('D', '\x04', 'M', 'I');
inline constexpr uint32_t MeasFloat = MakeTag("SDFL");
inline constexpr uint32_t Gfhold = MakeTag("SDGF");
inline constexpr uint32_t StaffGroup = MakeTag("SDNG");
inline constexpr uint32_t StaffEnduction = MakeTag("dtLP");
inline constexpr uint32_t ShapeNotes = MakeTag('D', '\x15', 'H', 'I');
inline constexpr uint32_t StyleShapeNotes = MakeTag('D', '\x15', 'H', 'Y');
inline constexpr uint32_t StyleShapeNoteAttributes = MakeTag("dtHY");
// Baselines: per lyric text number, and per system and staff.
inline constexpr uint32_t LyricVerseBaseline = MakeTag("dtBv");
inline constexpr uint32_t LyricChorusBaseline = MakeTag("dtBc");
inline constexpr uint32_t LyricSectionBaseline = MakeTag("dtBs");
inline constexpr uint32_t SystemLyricVerseBaseline = MakeTag("dtbv");
inline constexpr uint32_t SystemLyricChorusBaseline = MakeTag("dtbc");
inline constexpr uint32_t SystemLyricSectionBaseline = MakeTag("dtBS");
inline constexpr uint32_t ExpressionAboveBaseline = MakeTag("dtXa");
inline constexpr uint32_t ExpressionBelowBaseline = MakeTag("dtXb");
inline constexpr uint32_t ChordBaseline = MakeTag("dtCl");
inline constexpr uint32_t FretboardBaseline = MakeTag("dtGl");

// The staff computed at a point of the score (read only).
inline constexpr uint32_t VirtualStaff = MakeTag("SOSC");

// Preference records.
inline constexpr uint32_t Clef = MakeTag("gbcf");
inline constexpr uint32_t Pref22 = MakeTag("ot22");
inline constexpr uint32_t Pref83 = MakeTag("ot83");
inline constexpr uint32_t GenericPref23 = MakeTag("ot23");
inline constexpr uint32_t GenericPref41 = MakeTag("ot41");
inline constexpr uint32_t GenericPref56 = MakeTag("ot56");
inline constexpr uint32_t FontPrefEntries = MakeTag("ot24"); // number = font preference / 2
inline constexpr uint32_t DistancePrefs = MakeTag("pfDP");
inline constexpr uint32_t GridGuidePrefs = MakeTag("pfGG");
inline constexpr uint32_t Layer = MakeTag("pfLA");
inline constexpr uint32_t MultiMeasRestPrefs = MakeTag("pfMM");
inline constexpr uint32_t MiscDocPrefs = MakeTag("pfMS");
inline constexpr uint32_t PageFormatPrefs = MakeTag("pfPF");
inline constexpr uint32_t SizePrefs = MakeTag("pfSI");
inline constexpr uint32_t MusicSpacingPrefs = MakeTag("pfSP");
inline constexpr uint32_t TieContourPrefs = MakeTag("pfTC");
inline constexpr uint32_t TiePrefs = MakeTag("pfTI");
inline constexpr uint32_t TupletPrefs = MakeTag("pfTP");
inline constexpr uint32_t TieOffset = MakeTag("pfTp");
inline constexpr uint32_t Font = MakeTag("pfdf");
inline constexpr uint32_t GeneralPrefs = MakeTag("pfgp");
inline constexpr uint32_t MusicCharsPrefs = MakeTag("pfmc");
// Pseudo preferences.
inline constexpr uint32_t AcciPrefs = MakeTag("pfOA");
inline constexpr uint32_t BarlinePrefs = MakeTag("pfOB");
inline constexpr uint32_t DotPrefs = MakeTag("pfOD");
inline constexpr uint32_t GraceNotePrefs = MakeTag("pfOG");
inline constexpr uint32_t KeySigPrefs = MakeTag("pfOK");
inline constexpr uint32_t TextPrefs = MakeTag("pfOT");
inline constexpr uint32_t ClefPrefs = MakeTag("pfOZ");
inline constexpr uint32_t BeamPrefs = MakeTag("pfOb");
inline constexpr uint32_t LinesPrefs = MakeTag("pfOl");
inline constexpr uint32_t NotesRestsPrefs = MakeTag("pfOr");
inline constexpr uint32_t StemsPrefs = MakeTag("pfOs");
inline constexpr uint32_t TimeSigPrefs = MakeTag("pfOu");

// Entry details (two tags: the upward-stem variant first).
inline constexpr uint32_t Tuplet = MakeTag('E', '\x03', 'T', 'P');
inline constexpr uint32_t NoteAlts = MakeTag("edAS");
inline constexpr uint32_t EntryPartFieldDetail = MakeTag("edEP");
inline constexpr uint32_t SmartShapeAssign = MakeTag("edEx");
inline constexpr uint32_t SmartShapeLyricAssign = MakeTag("edLx");
inline constexpr uint32_t Articulation = MakeTag("edIM");
inline constexpr uint32_t LyricEntryInfo = MakeTag("edLE");
inline constexpr uint32_t CustomStem = MakeTag("edSU");
inline constexpr uint32_t CustomStemDown = MakeTag("edsl");
inline constexpr uint32_t BeamExtension = MakeTag("edUE");
inline constexpr uint32_t BeamExtensionDown = MakeTag("edDE");
inline constexpr uint32_t SecondaryBeamBreak = MakeTag("edsB");
inline constexpr uint32_t BeamStubDirection = MakeTag("edub");
inline constexpr uint32_t BeamAlt = MakeTag('E', '\x02', 'B', 'H');
inline constexpr uint32_t BeamAltDown = MakeTag('E', '\x02', 'B', 'L');
inline constexpr uint32_t SecondaryBeamAlt = MakeTag('E', '\x02', 'b', 'H');
inline constexpr uint32_t SecondaryBeamAltDown = MakeTag('E', '\x02', 'b', 'L');
inline constexpr uint32_t StemAlt = MakeTag("edST");
inline constexpr uint32_t StemAlt2 = MakeTag("edSt");
inline constexpr uint32_t LyricVerseAssign = MakeTag("SdvE");
inline constexpr uint32_t LyricChorusAssign = MakeTag("SdcH");
inline constexpr uint32_t LyricSectionAssign = MakeTag("SdsE");
// Note details (entry-detail keys; the record names its note).
inline constexpr uint32_t AccidentalMods = MakeTag('E', '\x02', 'A', 'h');
inline constexpr uint32_t NoteheadMods = MakeTag('E', '\x02', 'c', 'n');
inline constexpr uint32_t TieStart = MakeTag('E', '\x03', 'T', 's');
inline constexpr uint32_t TieEnd = MakeTag('E', '\x03', 'T', 'e');
inline constexpr uint32_t CrossStaff = MakeTag("edCD");
inline constexpr uint32_t DotAlts = MakeTag("eddo");
inline constexpr uint32_t PercNoteCode = MakeTag("ednC");

// ---- Bookmarks ----
// The bookmark record alone; 'SOBK' reads the same record and keeps its name text with it.
inline constexpr uint32_t BookmarkRaw = MakeTag('O', '\x02', 'B', 'K');

// ---- Scrapbook records ----
// Nonstandard keys: the attributes, the shared accidental symbol lists, the attribute arrays and
// the clef placement tables of one key mode ('otTp' is KeyAttributeArray above).
inline constexpr uint32_t KeyAttributes = MakeTag("otKA");
inline constexpr uint32_t KeyAcciSymbolList = MakeTag("dtKS");
inline constexpr uint32_t KeyArrayOp = MakeTag("otOp");
inline constexpr uint32_t KeyArrayOn = MakeTag("otOn");
inline constexpr uint32_t KeyArrayAp = MakeTag("otAp");
inline constexpr uint32_t KeyArrayAn = MakeTag("otAn");
inline constexpr uint32_t KeyArrayTn = MakeTag("otTn");
inline constexpr uint32_t ClefPlacementsP = MakeTag("dtCp");
inline constexpr uint32_t ClefPlacementsN = MakeTag("dtCn");
// Metatools of key and time signatures and of tuplets.
inline constexpr uint32_t KeySigMetatool = MakeTag("ot&k");
inline constexpr uint32_t TimeSigMetatool = MakeTag("ot&t");
inline constexpr uint32_t TupletMetatool = MakeTag('O', '\x03', '&', 'u');
// Chord options and smart-shape options.
inline constexpr uint32_t ChordPrefs = MakeTag("pfcp");
inline constexpr uint32_t SmartShapePrefs = MakeTag("pfSS");

} // namespace tag

// Tags whose key form is not the one their family prefix names.
struct KeyFormException {
    uint32_t tag;
    KeyForm form;
};
inline constexpr KeyFormException kKeyFormExceptions[] = {
    {tag::Pref22, KeyForm::Pref},
    {tag::GenericPref23, KeyForm::Pref},
    {tag::FontPrefEntries, KeyForm::Pref},
    {tag::GenericPref41, KeyForm::Pref},
    {tag::GenericPref56, KeyForm::Pref},
    {tag::Pref83, KeyForm::Pref},
    {tag::VirtualStaff, KeyForm::StaffPoint},
};

constexpr uint16_t TagFamily(uint32_t tag) {
    return uint16_t(tag >> 16);
}

constexpr KeyForm KeyFormOf(uint32_t tag) {
    for (const auto& exception : kKeyFormExceptions)
        if (exception.tag == tag) return exception.form;
    const uint16_t family = TagFamily(tag);
    const char first = char(tag >> 24);
    const bool controlSecond = ((tag >> 16) & 0xFF) < 0x20;
    if (family == MakeTag('\0', '\0', 'p', 'f') || family == MakeTag('\0', '\0', 'g', 'b')) return KeyForm::Pref;
    if (family == MakeTag('\0', '\0', 'e', 'd') || family == MakeTag('\0', '\0', 'S', 'd') ||
        (first == 'E' && controlSecond))
        return KeyForm::EntryDetail;
    if (family == MakeTag('\0', '\0', 'd', 't') || family == MakeTag('\0', '\0', 'S', 'D') ||
        (first == 'D' && controlSecond))
        return KeyForm::Detail;
    return KeyForm::Other;
}

// A preference of the 'pf'/'gb' families is keyed by its number alone.
constexpr bool HasShortPrefKey(uint32_t tag) {
    return KeyFormOf(tag) == KeyForm::Pref &&
           (TagFamily(tag) == MakeTag('\0', '\0', 'p', 'f') || TagFamily(tag) == MakeTag('\0', '\0', 'g', 'b'));
}

// Where the parts of a key sit, in 16-bit words of the EDataID.
struct KeyLayout {
    KeyForm form;
    int words;          // significant words
    int incidenceWord;  // -1: the form has no incidence
    int numberWord;     // the record number the host assigns on create (cmper1); -1: none
    int preferenceWord; // where a preference keeps its number; -1: not a preference
};

constexpr KeyLayout KeyLayoutOf(uint32_t tag) {
    switch (KeyFormOf(tag)) {
    case KeyForm::Other:
        return {KeyForm::Other, 2, 1, 0, -1};
    case KeyForm::Detail:
        return {KeyForm::Detail, 3, 2, 0, -1};
    case KeyForm::Pref:
        return HasShortPrefKey(tag) ? KeyLayout{KeyForm::Pref, 1, -1, -1, 0} : KeyLayout{KeyForm::Pref, 2, -1, -1, 1};
    case KeyForm::EntryDetail:
        return {KeyForm::EntryDetail, 3, 2, -1, -1};
    case KeyForm::StaffPoint:
        return {KeyForm::StaffPoint, 4, -1, -1, -1};
    }
    return {KeyForm::Other, 2, 1, 0, -1};
}

// Bytes of the EDataID the host reads for tag: 2, 4, 6 or 8.
constexpr int SignificantLength(uint32_t tag) {
    return KeyLayoutOf(tag).words * 2;
}
constexpr bool HasIncidence(uint32_t tag) {
    return KeyLayoutOf(tag).incidenceWord >= 0;
}
constexpr int IncidenceWord(uint32_t tag) {
    return KeyLayoutOf(tag).incidenceWord;
}
