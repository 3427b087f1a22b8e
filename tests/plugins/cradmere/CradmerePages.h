// Pages for the Cradmere bundle tests, stored as the host keeps them.
#pragma once

#include "host/layout.h"
#include "host/tags.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cradmere_pages {

inline EDataID PageKey(uint16_t page) {
    EDataID id{};
    id.word[0] = page;
    return id;
}

// Page number of document: width x height, left, right and bottom margins of 100, the top margin
// given, holding system number.
inline void PutPage(int16_t document, uint16_t number, int32_t width, int32_t height, int32_t topMargin) {
    EDTPageSpec page{};
    page.width = width;
    page.height = height;
    page.firstSystem = int16_t(number);
    page.top = -topMargin;
    page.left = 100;
    page.bottom = 100;
    page.right = -100;
    page.percent = 100;
    std::vector<uint8_t> bytes(sizeof page);
    std::memcpy(bytes.data(), &page, sizeof page);
    ASSERT_TRUE(simhost::Host::Get().PutRecord(document, tag::Page, PageKey(number), bytes));
}

} // namespace cradmere_pages
