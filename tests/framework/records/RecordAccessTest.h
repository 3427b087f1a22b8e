// The fixture of the record access tests (chunked store, variable-length records, cells, option
// pages, serialization, metrics cache): one open document, whose records are put and read directly
// through the simulated host for set-up and checks.
#pragma once

#include "FrameworkTest.h"

#include "host/tags.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"
#include "testsupport/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace record_access_test {

using Bytes = std::vector<uint8_t>;
using simhost::Host;

using testsupport::Id;

using testsupport::Counting;

template <class T> Bytes BytesOf(const T& value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

template <class T> T ValueOf(const Bytes& bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

class RecordAccessTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = Host::Get().NewDocument("Records");
    }

    void Put(uint32_t tag, const EDataID& id, const Bytes& bytes, int16_t in = 0) {
        ASSERT_TRUE(Host::Get().PutRecord(in ? in : document, tag, id, bytes));
    }
    std::optional<Bytes> Get(uint32_t tag, const EDataID& id, int16_t in = 0) const {
        return Host::Get().GetRecord(in ? in : document, tag, id);
    }
    size_t Count(uint32_t tag, int16_t in = 0) const { return Host::Get().RecordCount(in ? in : document, tag); }

    // The code of the pending error, 0 when none.
    static fourbyte PendingCode() { return Tavi::pException ? Tavi::pException->GetCode() : 0; }
    static void ClearPending() {
        delete Tavi::pException;
        Tavi::pException = nullptr;
    }

    int16_t document = 0;
};

} // namespace record_access_test
