// Scores for the stem tests: staff 1 of two, its entries laid out so that the host has metrics for
// them, with hooks that make the host report chosen stem tips. Staff 1 may be beamed (both
// beaming bits of its flag word) and its stems reverse at a chosen staff position.
#pragma once

#include "EntryFixture.h"

#include "entries/TaviEntryPtr.h"
#include "host/records_score.h"
#include "records/TaviMetricsCache.h"
#include "score/TaviStaff.h"
#include "simhost/Layout.h"
#include "simhost/Metrics.h"

#include <cstring>
#include <string>
#include <vector>

// The staff record's flag word (+44): both bits let the staff's entries be beamed.
constexpr uint16_t kStemTestBeaming = 0x0410;

class StemTestBase : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        simhost::ResetMetrics();
        TaviMetricsCache::InitCache();
    }
    void TearDown() override {
        EXPECT_EQ(simhost::LiveMetricsAttachmentLists(), 0u) << "attachment lists never freed";
        simhost::ResetMetrics();
        EntryTest::TearDown();
    }

    // Staff 1, measure 1 holds the entries, laid out; staff 1 beamable, stems reversing at the
    // middle line (staff position -4).
    int16_t OpenWith(const std::vector<EXENTRY>& entries, int16_t stemReversal = -4) {
        const int16_t doc = OpenScore();
        TaviStaff staff(1, 0);
        EXPECT_TRUE(staff.Load());
        staff.hideFlags = kStemTestBeaming;
        staff.stemReversal = stemReversal;
        EXPECT_TRUE(staff.Commit());
        Put(doc, 1, 1, 0, entries);
        EXPECT_TRUE(simhost::UpdateLayout(doc));
        return doc;
    }
    // The host reports the staff's top line at staffTop, the drawn scale and these stem tips.
    static void ForceTips(int32_t up, int32_t down, int32_t scale = 10000, int32_t staffTop = 0) {
        simhost::SetMeasureMetricsHook([=](int16_t, int16_t, EMeasureMetrics& m) {
            m.staffTop = staffTop;
            m.scale18 = scale;
        });
        simhost::SetEntryMetricsHook([=](int16_t, int16_t, uint32_t, EEntryMetrics2014& m) {
            m.head.stemRect.top = up;
            m.head.stemRect.bottom = down;
        });
        TaviMetricsCache::InitCache();
    }
    // The record of recordTag on the entry, as the host stores it (empty when none).
    static std::vector<uint8_t> Stored(int16_t doc, const TaviEntryPtr& entry, uint32_t recordTag, uint16_t inci = 0) {
        EDataID id{};
        const uint32_t number = entry.GetEntryNumber();
        std::memcpy(&id.word[0], &number, sizeof number);
        id.word[2] = inci;
        return simhost::Host::Get().GetRecord(doc, recordTag, id).value_or(std::vector<uint8_t>{});
    }
    static bool HasStemFlag(const TaviEntryPtr& entry) { return entry.GetFlags() & kEntryStemDetails; }
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }
};
