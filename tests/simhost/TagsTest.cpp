// The tag table is checked where it is used: at compile time.
#include "host/tags.h"

#include <iterator>

// Tags read high byte first, control bytes included.
static_assert(tag::Meas == 0x534F4D53);
static_assert(tag::BackwardRepeat == 0x4F024252);
static_assert(tag::Tuplet == 0x45035450);
static_assert(tag::ShapeNotes == 0x44154849);

// Each family takes its key form from its prefix.
static_assert(KeyFormOf(tag::Meas) == KeyForm::Other && SignificantLength(tag::Meas) == 4);
static_assert(KeyFormOf(tag::StaffRaw) == KeyForm::Other);
static_assert(KeyFormOf(tag::ClefChange) == KeyForm::Other);
static_assert(KeyFormOf(tag::Gfhold) == KeyForm::Detail && SignificantLength(tag::Gfhold) == 6);
static_assert(KeyFormOf(tag::CenterShape) == KeyForm::Detail);
static_assert(KeyFormOf(tag::MeasureText) == KeyForm::Detail);
static_assert(KeyFormOf(tag::LyricVerseBaseline) == KeyForm::Detail);
static_assert(KeyFormOf(tag::Articulation) == KeyForm::EntryDetail && SignificantLength(tag::Articulation) == 6);
static_assert(KeyFormOf(tag::Tuplet) == KeyForm::EntryDetail);
static_assert(KeyFormOf(tag::TieEnd) == KeyForm::EntryDetail);
static_assert(KeyFormOf(tag::LyricChorusAssign) == KeyForm::EntryDetail);
static_assert(KeyFormOf(tag::SecondaryBeamAltDown) == KeyForm::EntryDetail);

// Preferences: 'pf' and 'gb' are keyed by number alone, the others by {0xFFFE, number}.
static_assert(KeyFormOf(tag::DistancePrefs) == KeyForm::Pref && SignificantLength(tag::DistancePrefs) == 2);
static_assert(KeyFormOf(tag::Clef) == KeyForm::Pref && SignificantLength(tag::Clef) == 2);
static_assert(KeyFormOf(tag::Pref22) == KeyForm::Pref && SignificantLength(tag::Pref22) == 4);
static_assert(KeyFormOf(tag::GenericPref41) == KeyForm::Pref && KeyLayoutOf(tag::GenericPref41).preferenceWord == 1);
static_assert(KeyLayoutOf(tag::MiscDocPrefs).preferenceWord == 0);
static_assert(!HasIncidence(tag::MiscDocPrefs) && !HasIncidence(tag::Pref83));
// 'ot95' is a run of records under number 0xFFFE, not a preference: its second word counts up.
static_assert(KeyFormOf(tag::ClefArray) == KeyForm::Other);

// Where the incidence sits.
static_assert(IncidenceWord(tag::Meas) == 1);
static_assert(IncidenceWord(tag::Gfhold) == 2);
static_assert(IncidenceWord(tag::Articulation) == 2);

// The computed staff has an 8-byte key and no incidence.
static_assert(SignificantLength(tag::VirtualStaff) == 8 && !HasIncidence(tag::VirtualStaff));

// A tag listed twice could carry two forms.
constexpr bool ExceptionsListedOnce() {
    for (size_t i = 0; i < std::size(kKeyFormExceptions); ++i)
        for (size_t j = i + 1; j < std::size(kKeyFormExceptions); ++j)
            if (kKeyFormExceptions[i].tag == kKeyFormExceptions[j].tag) return false;
    return true;
}
static_assert(ExceptionsListedOnce());
