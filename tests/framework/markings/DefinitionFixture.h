// Shared set-up of the expression definition, marking category and metatool tests: a document with
// stored categories, committed text definitions, and the pending error's texts.
#pragma once

#include "FrameworkTest.h"
#include "ScoreRecords.h"

#include "host/expressions.h"
#include "host/tags.h"
#include "markings/TaviTextExpression.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "simhost/Host.h"
#include "testsupport/HostText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace definitions {

using testsupport::W;

using score_records::Key;

template <class T> std::vector<uint8_t> BytesOf(const T& value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// What a stored category holds.
struct CategorySpec {
    utwobyte id;
    int16_t type;
    std::u16string name;
    EMarkingFont textFont{};
    uint16_t flags = 0;
    int16_t positioning[6] = {};
    EMarkingFont musicFont{};
};

class DefinitionTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        document = simhost::Host::Get().NewDocument("Definitions");
    }

    // Stores a category as the host keeps it: the raw record and its name in 12-byte records.
    static void PutCategory(twobyte doc, const CategorySpec& spec) {
        EDTMarkingCategoryRaw raw{};
        raw.type = spec.type;
        raw.textFont = spec.textFont;
        raw.musicFont = spec.musicFont;
        std::memcpy(raw.positioning, spec.positioning, sizeof raw.positioning);
        raw.flags = spec.flags;
        auto& host = simhost::Host::Get();
        host.PutRecord(doc, tag::MarkingCategoryRaw, Key(spec.id), BytesOf(raw));
        std::u16string units = spec.name + u'\0';
        units.resize((units.size() + 5) / 6 * 6, u'\0');
        for (size_t chunk = 0; chunk * 6 < units.size(); ++chunk) {
            std::vector<uint8_t> bytes(12);
            std::memcpy(bytes.data(), units.data() + chunk * 6, 12);
            host.PutRecord(doc, tag::MarkingCategoryName, Key(spec.id, utwobyte(chunk)), bytes);
        }
    }

    // A committed text definition; answers its number.
    static utwobyte Definition(const std::u16string& text, const std::u16string& description = u"",
                               utwobyte category = 0, utwobyte categoryBits = 0) {
        TaviTextExpression definition(TaviEnigmaData::kNewRecord, W(text));
        if (!description.empty()) definition.SetDescription(W(description));
        definition.SetCategoryID(category);
        definition.SetCategoryWord(definition.GetCategoryWord() | categoryBits);
        EXPECT_TRUE(definition.Commit());
        return definition.GetCmper1();
    }

    static std::string PendingText() {
        const auto* error = dynamic_cast<const TaviAppError*>(Tavi::pException);
        return error ? error->GetText() : "";
    }
    static std::string PendingWhere() { return Tavi::pException ? Tavi::pException->GetWhere() : ""; }

    twobyte document = 0;
};

} // namespace definitions
