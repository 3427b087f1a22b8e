/*
 * Pins, as plain numbers, the record layouts and tag values that the host relies on, so that a
 * change of packing or member order shows up as a failing test.
 */
#include "host/cells.h"
#include "host/dialogs.h"
#include "host/entry_protocol.h"
#include "host/frames.h"
#include "host/functions.h"
#include "host/identifiers.h"
#include "host/key_signatures.h"
#include "host/metatools.h"
#include "host/metrics.h"
#include "host/option_records.h"
#include "host/parts.h"
#include "host/prefs.h"
#include "host/records_score.h"
#include "host/tags.h"
#include "host/text.h"
#include "host/types.h"
#include "host/window.h"

#include <gtest/gtest.h>

#include <cstring>

// The host's records are read and written in place, so their layouts are fixed byte for byte.
TEST(HostHeaders, MenuItemRecordIsLaidOutAsTheHostReadsIt) {
    FINALEMENUITEM_UTF16 item{};
    auto* base = reinterpret_cast<const char*>(&item);
    // The offset is the member's address less the record's, in bytes. With a size of 782, four
    // bytes remain from flags to the end.
    EXPECT_EQ(reinterpret_cast<const char*>(&item.flags) - base, 778);
    EXPECT_EQ(sizeof item, 782u);
}

TEST(HostHeaders, TagsReadHighByteFirst) {
    // The first character lands in the top byte: Z is 0x5A, E 0x45, C 0x43, F 0x46.
    EXPECT_EQ(MakeTag("ZECF"), 0x5A454346u);
    EXPECT_EQ(MakeTag('E', '\x03', 'T', 'P'), 0x45035450u);
}

TEST(HostHeaders, RegionEndPositionFollowsItsPackedPoint) {
    EREGION region{};
    region.end.pos = kEndOfMeasure;
    unsigned char bytes[sizeof region];
    // Copying to plain bytes lets the value at offset 16 be read without going through the member
    // that is being located.
    std::memcpy(bytes, &region, sizeof region);
    int32_t pos;
    std::memcpy(&pos, bytes + 16, sizeof pos);
    EXPECT_EQ(pos, kEndOfMeasure);
}
