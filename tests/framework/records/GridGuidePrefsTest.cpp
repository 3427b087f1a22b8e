// The grids and guides preference is read and written whole at the host's record size.
#include "FrameworkTest.h"

#include "records/TaviGridGuidePrefs.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using simhost::Host;

class GridGuideOptions : public FrameworkTest {};

TEST_F(GridGuideOptions, TheWholeRecordIsReadAndWritten) {
    const int16_t document = Host::Get().NewDocument("Grids");
    TaviGridGuidePrefs options;
    ASSERT_TRUE(options.Load());
    options.documentSetting = 0x01020304;
    // The last byte of the record: the array starts at offset 88, right after the four-byte field
    // at 84, so index 43 is byte 131 of 132.
    options.settings88[43] = 9;
    ASSERT_TRUE(options.Commit());
    const auto stored = Host::Get().GetRecord(document, tag::GridGuidePrefs, EDataID{});
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 132u);
    // Copied out bytewise, as the stored record is a plain byte vector without a promised
    // alignment for 32-bit reads.
    int32_t at84 = 0;
    std::memcpy(&at84, stored->data() + 84, sizeof at84);
    EXPECT_EQ(at84, 0x01020304);
    EXPECT_EQ((*stored)[131], 9);
}

} // namespace
