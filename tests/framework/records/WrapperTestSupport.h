// Small record structures and wrappers over real tags of the host's table, and the fixture the
// record-wrapper tests share: one open document, the host's record store read and written
// directly for set-up and checks, and the host calls made in between.
#pragma once

#include "FrameworkTest.h"

#include "host/tags.h"
#include "records/TaviEnigmaData.h"
#include "records/TaviEnigmaPref.h"
#include "records/TaviOther.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"
#include "testsupport/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace wrapper_test {

using Bytes = std::vector<uint8_t>;
using simhost::Host;

using testsupport::Id;

// A host record of three 16-bit words.
struct Triple {
    uint16_t a;
    uint16_t b;
    uint16_t c;
};

inline Bytes BytesOf(uint16_t a, uint16_t b, uint16_t c) {
    const Triple record{a, b, c};
    Bytes bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

constexpr uint32_t kOtherTag = tag::Bookmark;          // 'SOBK', {cmper1, inci}
constexpr uint32_t kDetailTag = tag::StaffGroup;       // 'SDNG', {cmper1, cmper2, inci}
constexpr uint32_t kShortPrefTag = tag::DistancePrefs; // 'pfDP', {number}
constexpr uint32_t kLongPrefTag = tag::Pref22;         // 'ot22', {0xFFFE, number}

using OtherRecord = TaviOtherTemplate<Triple, kOtherTag>;
using DetailRecord = TaviDetailTemplate<Triple, kDetailTag>;
using ShortPref = TaviPrefTemplate<Triple, kShortPrefTag>;
using LongPref = TaviPrefTemplate<Triple, kLongPrefTag>;

inline void SetBytes(TaviEnigmaData& record, uint16_t a, uint16_t b, uint16_t c) {
    const Triple value{a, b, c};
    record.CopyEnigmaData(&value, sizeof value);
}

inline Triple ValueOf(const TaviEnigmaData& record) {
    Triple value{};
    record.GetEnigmaData(&value, sizeof value);
    return value;
}

// A wrapper without a buffer, as a variable-length record is before it has one.
class Bufferless : public TaviOther {
public:
    Bufferless() : TaviOther(kOtherTag, 1, kNewRecord, 0, kHostInterfaceVersion, 1) { Init(0); }
    void* DataBuffer() const override { return nullptr; }
    fourbyte DataSize() const override { return 0; }
};

class WrapperTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Records");
    }

    void Put(uint32_t tag, const EDataID& id, const Bytes& bytes, twobyte in = 0) {
        ASSERT_TRUE(Host::Get().PutRecord(in ? in : document, tag, id, bytes));
    }
    std::optional<Bytes> Get(uint32_t tag, const EDataID& id, twobyte in = 0) const {
        return Host::Get().GetRecord(in ? in : document, tag, id);
    }

    // The record functions the host was asked to run since the log was last cleared, in order.
    static std::vector<std::string> RecordCalls() {
        std::vector<std::string> calls;
        for (const auto& call : Host::Get().CallLog())
            if (call.function.ends_with("EData")) calls.push_back(std::string(call.function));
        return calls;
    }

    // The pending error's code, where-text and text (TaviAppError) or tag (record I/O errors).
    struct Pending {
        fourbyte code = 0;
        std::string where;
        std::string text;
        ufourbyte tag = 0;
    };
    static Pending PendingError() {
        Pending pending;
        if (!Tavi::pException) return pending;
        pending.code = Tavi::pException->GetCode();
        pending.where = Tavi::pException->GetWhere();
        if (const auto* app = dynamic_cast<const TaviAppError*>(Tavi::pException)) pending.text = app->GetText();
        if (const auto* io = dynamic_cast<const TaviEDataIOFailed*>(Tavi::pException)) pending.tag = io->GetTag();
        return pending;
    }
    static void ClearPendingError() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    twobyte document = 0;
};

} // namespace wrapper_test
