/*
 * Keeps at most one pending error and shows it to the user once. Raise copies an error into the
 * shared slot Tavi::pException if that is empty, and HandleException later shows it, deletes it
 * and empties the slot for the next. An error fetches its message when it is built; the
 * ShowDescription overrides only add their own arguments, and ShowWithArguments formats and
 * displays the whole.
 */
#include "runtime/TaviException.h"

#include "runtime/Tavi.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"

#include <algorithm>
#include <cstring>
#include <vector>

TaviException* Tavi::pException = nullptr;

bool Tavi::ErrorPending() {
    return pException && pException->GetCode() != 0;
}

tbool Tavi::HandleException() {
    if (!pException) return 0;
    TaviException* error = pException;
    // Read before the delete below, since the flag lives in the error.
    const tbool stop = error->GetStop();
    error->ShowDescription();
    delete error;
    pException = nullptr;
    return stop;
}

namespace {

// Copies at most size - 1 bytes of text and terminates.
void CopyCut(char* out, size_t size, const char* text) {
    if (!text) text = "";
    // A 120-character text for the 100-byte where field is cut to 99, which leaves room for the
    // terminator. size must be at least 1, or size - 1 wraps.
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
}

} // namespace

TaviException::TaviException(fourbyte code, const char* where) : code(code) {
    CopyCut(this->where, sizeof this->where, where);
    // Leaves a terminated, empty message should the lookup write nothing.
    message[0] = 0;
    TaviUtil::ZEPH_GetStringFromID(message, sizeof message, code);
}

tbool TaviException::Raise() const {
    // A later error is dropped while one is pending. clone is virtual, so the heap copy keeps the
    // derived type and its arguments after the raiser's stack object is gone.
    if (!Tavi::pException) Tavi::pException = clone();
    return 0;
}

twobyte TaviException::ShowDescription() const {
    return ShowWithArguments({});
}

twobyte TaviException::ShowWithArguments(std::span<const TaviFormatArg> extra) const {
    std::vector<TaviFormatArg> args{TaviFormatArg::Str(where)};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string text = TaviSafeFormat::Format(message, args);
    const TaviVarStringUtf16 shown(text.c_str(), 0);
    return TaviUtil::ZEPH_NativeMessageBox(nullptr, 0, shown.GetText());
}

TaviUnderlyingShapeDefinitionNotFound::TaviUnderlyingShapeDefinitionNotFound(const char* where, twobyte staff,
                                                                             twobyte measure)
    : TaviException(kTaviUnderlyingShapeDefinitionNotFound, where), staff(staff), measure(measure) {}

twobyte TaviUnderlyingShapeDefinitionNotFound::ShowDescription() const {
    return ShowWithArguments(TaviSafeFormat::MakeArgs(staff, measure));
}

TaviNoEntryMetrics::TaviNoEntryMetrics(const char* where, twobyte value1, twobyte value2, twobyte value3,
                                       twobyte value4)
    : TaviException(kTaviNoEntryMetrics, where), values{value1, value2, value3, value4} {}

twobyte TaviNoEntryMetrics::ShowDescription() const {
    return ShowWithArguments(TaviSafeFormat::MakeArgs(values[0], values[1], values[2], values[3] + 1));
}

TaviEDataIOFailed::TaviEDataIOFailed(fourbyte code, const char* where, ufourbyte tag)
    : TaviException(code, where), tag(tag) {}

twobyte TaviEDataIOFailed::ShowDescription() const {
    // Splits the tag from the high byte down: 0x41424344 gives 'A', 'B', 'C', 'D'.
    return ShowWithArguments(TaviSafeFormat::MakeArgs(char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)));
}

TaviAppError::TaviAppError(const char* where, const char* text) : TaviException(kTaviAppError, where) {
    CopyCut(this->text, sizeof this->text, text);
}

twobyte TaviAppError::ShowDescription() const {
    return ShowWithArguments(TaviSafeFormat::MakeArgs(text));
}
