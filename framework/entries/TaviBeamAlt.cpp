// The beam entry details: alterations, extensions, beam starts and stub directions.
#include "entries/TaviBeamAlt.h"

#include "entries/TaviBeam.h"
#include "records/TaviPseudoPref.h"
#include "runtime/TaviException.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

namespace {

// Whether two alterations differ in what a part view may change: the adjustments, the secondary
// duration and the width. Field by field: the records are packed.
bool DiffersInView(const EDTBeamAltRecord& a, const EDTBeamAltRecord& b) {
    return a.leftHAdjust != b.leftHAdjust || a.leftVAdjust != b.leftVAdjust || a.rightHAdjust != b.rightHAdjust ||
           a.rightVAdjust != b.rightVAdjust || a.secondaryDura != b.secondaryDura || a.width != b.width;
}

} // namespace

// ---- TaviBeamAlt ----

TaviBeamAlt::TaviBeamAlt(const TaviEntryPtr& owner, twobyte incidence, ufourbyte recordTag)
    : TaviEntDetTemplateFloatExTag(owner, incidence, recordTag) {
    // The base constructor ran the base Init only.
    Init(incidence);
}

TaviBeamAlt::TaviBeamAlt(const TaviBeam& beam)
    : TaviEntDetTemplateFloatExTag(beam.GetFirst(), 0,
                                   beam.GetLoadedTag() ? beam.GetLoadedTag() : beam.GetExTag(99, 0)) {
    // Only the record part is replaced; the owner, incidence and tag given to the base constructor
    // stay. The Init override is not run here, so style and width come from the beam's copy.
    static_cast<EDTBeamAltRecord&>(*this) = beam.AltRecord();
    loaded = beam.GetLoadedTag() != 0 ? 1 : 0;
}

bool TaviBeamAlt::CurrentBeamStyle(utwobyte& style) {
    TaviBeamPrefs page;
    if (!page.Load()) return false;
    style = page.beamStyle;
    return true;
}

void TaviBeamAlt::Init(twobyte incidence) {
    TaviEntryDetail::Init(incidence);
    utwobyte style = 0;
    if (CurrentBeamStyle(style)) beamStyle = style;
    width = kBeamAltDefaultWidth;
}

tbool TaviBeamAlt::IsSame(const TaviEntryDetail& other) const {
    const auto* alteration = dynamic_cast<const TaviBeamAlt*>(&other);
    if (!alteration)
        return TaviAppError("virtual tbool TaviBeamAlt::IsSame(const TaviEntryDetail &) const", "dynamic_cast failed.")
            .Raise();
    if (!ExTagsMatch(other)) return 0;
    // A primary tag holds one alteration, so matching tags are enough. Secondary alterations share
    // a tag and are told apart by duration: 256 and 128 are two different records.
    if (IsForPrimaryBeam()) return 1;
    const twobyte mine = secondaryDura;
    const twobyte theirs = alteration->secondaryDura;
    return mine == theirs;
}

tbool TaviBeamAlt::IsEmpty() const {
    const twobyte adjustments[] = {leftHAdjust, leftVAdjust, rightHAdjust, rightVAdjust};
    for (const twobyte value : adjustments)
        if (value != 0) return 0;
    const twobyte own = width;
    // Any negative width counts as the default, but 0 does not: a zero width is a real setting
    // that hides the beam.
    return own < 0;
}

tbool TaviBeamAlt::CopyAttributes(const TaviEntryDetail& source, twobyte found) {
    if (!dynamic_cast<const TaviBeamAlt*>(&source))
        return TaviAppError("virtual tbool TaviBeamAlt::CopyAttributes(const TaviEntryDetail &, twobyte)",
                            "dynamic_cast failed.")
            .Raise();
    if (!TaviEntryDetail::CopyAttributes(source, found)) return 0;
    // The style of the document the record goes into.
    const TaviDocSwitch target(entry.GetTGFPtr().GetDoc());
    utwobyte style = 0;
    // Set after the base copy so that the target's style is the one that stays. If the page does
    // not load, the record keeps the style it has at this point.
    if (CurrentBeamStyle(style)) beamStyle = style;
    return 1;
}

tbool TaviBeamAlt::IsSameInThisView(const TaviPartView& view) const {
    EDTBeamAltRecord here{}, there{};
    const fourbyte size = fourbyte(sizeof(EDTBeamAltRecord));
    const bool loadedHere = entry.LoadEntryDetail(tag, inci, &here, size, version);
    bool loadedThere = false;
    {
        // The inner block confines the view switch to the second load. The tag and incidence are
        // the same for both loads, so the two records correspond.
        const TaviViewSwitch switched(view);
        loadedThere = entry.LoadEntryDetail(tag, inci, &there, size, version);
    }
    return loadedHere && loadedThere && DiffersInView(here, there) ? 0 : 1;
}

tbool TaviBeamAlt::CopyEvenIfSourceDoesntExist() const {
    return entry.IsBeamStart();
}

tbool TaviBeamAlt::EntryNeedsFlag() const {
    return entry.HasStemDetails();
}

// ---- TaviBeamExtension ----

tbool TaviBeamExtension::IsEmpty() const {
    const twobyte left = leftExtension;
    const twobyte right = rightExtension;
    const utwobyte word = flags;
    // An extension on one side is enough to keep the record, but only with a flag word that is not
    // 0: left 0, right -20 and flags 0 is empty.
    return (left == 0 && right == 0) || word == 0;
}

tbool TaviBeamExtension::CopyEvenIfSourceDoesntExist() const {
    return entry.IsBeamStart();
}

tbool TaviBeamExtension::EntryNeedsFlag() const {
    const fourbyte size = fourbyte(sizeof(EDTBeamExtension));
    // No buffer is passed, since only existence matters. Both tags are tested because they share
    // one entry flag: removing one record must not clear it while the other remains.
    return entry.LoadEntryDetail(tag::BeamExtension, 0, nullptr, size, version) ||
           entry.LoadEntryDetail(tag::BeamExtensionDown, 0, nullptr, size, version);
}

twobyte TaviBeamExtension::MaxUnbrokenBeam(twobyte count) const {
    const twobyte left = leftExtension;
    const twobyte right = rightExtension;
    const utwobyte word = flags;
    if (left <= 0 || right >= 0 || !(word & kBeamExtensionActive)) return count;
    for (twobyte level = 0; level < count && level < 16; ++level)
        if (word & (kBeamExtensionFirstLevel >> level)) return level;
    return count;
}

// ---- TaviPrimaryBeamBreak ----

tbool TaviPrimaryBeamBreak::SkipOnCopyDetailTo() const {
    // An answer of 1 means skip: a target of duration 512 gets the break, while 1024 or longer
    // does not.
    return entry.IsValid() && entry.GetDuration() < 1024 ? 0 : 1;
}

// ---- TaviBeamStubDirection ----

tbool TaviBeamStubDirection::CopyEvenIfSourceDoesntExist() const {
    // Wider than the beam-start test of the alteration and the extension, since a stub can sit on
    // an inner entry of the group.
    return entry.IsInBeam();
}

tbool TaviBeamStubDirection::EntryNeedsFlag() const {
    return entry.HasStemDetails();
}
