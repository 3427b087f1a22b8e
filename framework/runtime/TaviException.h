// The error family. No operation throws: a failing operation builds one of these on the stack,
// stores a copy in the bundle's pending-error slot (Tavi::pException) when the slot is empty, and
// answers false. The command paths show the pending error once with Tavi::HandleException.
#pragma once

#include "host/types.h"
#include "runtime/TaviSafeFormat.h"

#include <span>

class TaviException {
public:
    virtual ~TaviException() = default;
    // Shows the localized message, formatted with the where-text and the error's own arguments,
    // in a host alert without parent window; answers the host's result.
    virtual twobyte ShowDescription() const;
    virtual TaviException* clone() const = 0;

    // Stores a copy in the pending-error slot unless an error is already pending; answers 0, so
    // that a raiser can write `return error.Raise();`.
    tbool Raise() const;

    fourbyte GetCode() const { return code; }
    const char* GetWhere() const { return where; }
    twobyte GetStop() const { return stop; }
    const char* GetMessage() const { return message; }

protected:
    TaviException(fourbyte code, const char* where);
    // ShowDescription with the arguments that follow the where-text in the message.
    twobyte ShowWithArguments(std::span<const TaviFormatArg> extra) const;

private:
    fourbyte code;     // error code, also the string id of its message (29983-29999)
    char where[100];   // where the error arose: at most 99 characters, always terminated
    twobyte stop = 1;  // 1 in every error raised; HandleException answers it
    char message[512]; // the localized message of code (UTF-8), fetched when the error is built
};

// Error codes; each is also the string id of the error's message.
enum : fourbyte {
    kTaviUnderlyingShapeDefinitionNotFound = 29983,
    kTaviStaffMappingError = 29984,
    kTaviEntryNotVisibleError = 29985,
    kTaviNotPageViewVisibleError = 29986,
    kTaviNoOpenDocumentError = 29987,
    kTaviSerialVersionFinaleError = 29988,
    kTaviSerialVersionError = 29989,
    kTaviConfigWriteError = 29990,
    kTaviNoEntryMetrics = 29992,
    kTaviDeleteEDataFailed = 29995,
    kTaviSaveEDataFailed = 29996,
    kTaviCreateEDataFailed = 29997,
    kTaviLoadEDataFailed = 29998,
    kTaviAppError = 29999,
};

// An error whose message takes only the where-text; Self is the derived class that clone copies.
template <class Self, fourbyte Code> class TaviPlainException : public TaviException {
public:
    explicit TaviPlainException(const char* where = "") : TaviException(Code, where) {}
    TaviException* clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

class TaviStaffMappingError final : public TaviPlainException<TaviStaffMappingError, kTaviStaffMappingError> {
public:
    using TaviPlainException::TaviPlainException;
};
class TaviEntryNotVisibleError final : public TaviPlainException<TaviEntryNotVisibleError, kTaviEntryNotVisibleError> {
public:
    using TaviPlainException::TaviPlainException;
};
class TaviNotPageViewVisibleError final
    : public TaviPlainException<TaviNotPageViewVisibleError, kTaviNotPageViewVisibleError> {
public:
    using TaviPlainException::TaviPlainException;
};
class TaviNoOpenDocumentError final : public TaviPlainException<TaviNoOpenDocumentError, kTaviNoOpenDocumentError> {
public:
    using TaviPlainException::TaviPlainException;
};
// Data written under a newer host version.
class TaviSerialVersionFinaleError final
    : public TaviPlainException<TaviSerialVersionFinaleError, kTaviSerialVersionFinaleError> {
public:
    using TaviPlainException::TaviPlainException;
};
// Serialized data this build cannot read (a newer or refused version, or a malformed blob).
class TaviSerialVersionError final : public TaviPlainException<TaviSerialVersionError, kTaviSerialVersionError> {
public:
    using TaviPlainException::TaviPlainException;
};
class TaviConfigWriteError final : public TaviPlainException<TaviConfigWriteError, kTaviConfigWriteError> {
public:
    using TaviPlainException::TaviPlainException;
};

class TaviUnderlyingShapeDefinitionNotFound : public TaviException {
public:
    TaviUnderlyingShapeDefinitionNotFound(const char* where, twobyte staff, twobyte measure);
    twobyte ShowDescription() const override;
    TaviException* clone() const override { return new TaviUnderlyingShapeDefinitionNotFound(*this); }

private:
    twobyte staff;   // staff id
    twobyte measure; // the measure whose record names the missing shape
};

class TaviNoEntryMetrics : public TaviException {
public:
    TaviNoEntryMetrics(const char* where, twobyte value1, twobyte value2, twobyte value3, twobyte value4);
    twobyte ShowDescription() const override;
    TaviException* clone() const override { return new TaviNoEntryMetrics(*this); }

private:
    twobyte values[4]; // as given by the raiser; the fourth is shown plus one
};

// Base of the four record-I/O errors: carries the tag of the record concerned.
class TaviEDataIOFailed : public TaviException {
public:
    twobyte ShowDescription() const override;
    ufourbyte GetTag() const { return tag; }

protected:
    TaviEDataIOFailed(fourbyte code, const char* where, ufourbyte tag);

private:
    ufourbyte tag; // four-character record tag, high byte first
};

template <class Self, fourbyte Code> class TaviEDataIOException : public TaviEDataIOFailed {
public:
    TaviEDataIOException(const char* where, ufourbyte tag) : TaviEDataIOFailed(Code, where, tag) {}
    TaviException* clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

class TaviDeleteEDataFailed final : public TaviEDataIOException<TaviDeleteEDataFailed, kTaviDeleteEDataFailed> {
public:
    using TaviEDataIOException::TaviEDataIOException;
};
class TaviSaveEDataFailed final : public TaviEDataIOException<TaviSaveEDataFailed, kTaviSaveEDataFailed> {
public:
    using TaviEDataIOException::TaviEDataIOException;
};
class TaviCreateEDataFailed final : public TaviEDataIOException<TaviCreateEDataFailed, kTaviCreateEDataFailed> {
public:
    using TaviEDataIOException::TaviEDataIOException;
};
class TaviLoadEDataFailed final : public TaviEDataIOException<TaviLoadEDataFailed, kTaviLoadEDataFailed> {
public:
    using TaviEDataIOException::TaviEDataIOException;
};

// The general error, raised with a fixed English text by the code that fails.
class TaviAppError : public TaviException {
public:
    TaviAppError(const char* where, const char* text);
    twobyte ShowDescription() const override;
    TaviException* clone() const override { return new TaviAppError(*this); }
    const char* GetText() const { return text; }

private:
    char text[256]; // at most 255 characters, always terminated
};
