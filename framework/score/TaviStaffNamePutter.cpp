/*
 * Filters the fields of a serialized staff: a loaded staff hands the names and their positions on
 * to TaviStaff, and the other known fields are acknowledged with 1, unread.
 */
#include "score/TaviStaffNamePutter.h"

namespace {

constexpr twobyte kRecordField = 1;
constexpr twobyte kFirstNameField = 2; // full name, abbreviated name, their two positions
constexpr twobyte kLastNameField = 5;
constexpr twobyte kLastStaffField = 12;

} // namespace

tbool TaviStaffNamePutter::PutField(twobyte field, utwobyte version, const void* in, fourbyte size) {
    if (!IsLoaded() || field < kRecordField || field > kLastStaffField) return 0;
    if (field < kFirstNameField || field > kLastNameField) return 1;
    return TaviStaff::PutField(field, version, in, size);
}
