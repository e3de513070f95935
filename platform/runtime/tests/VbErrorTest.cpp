/*
 * Checks how runtime errors get their number, source and text. One test compares errorDescription
 * with a table, one catches what raiseError throws, and one throws assorted C++ values and reads
 * them back through currentError. The tests share no state, so their order does not matter.
 */
#include "platform/runtime/VbError.h"

#include <gtest/gtest.h>

#include <new>

using platform::VbError;

TEST(VbError, RuntimeTextsOfTheNumbersTheProgramMeets) {
    // The last row covers a number without a text of its own, which gets the general message.
    const std::pair<std::int32_t, const char*> cases[] = {
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {380, "Invalid property value"},
        {382, "Set not supported at runtime"},
        {387, "Set not permitted"},
        {424, "Object required"},
        {438, "Object doesn't support this property or method"},
        {457, "This key is already associated with an element of this collection"},
        {12345, "Application-defined or object-defined error"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(platform::errorDescription(number), text) << number;
}

TEST(VbError, RaiseFillsTheDescriptionAndKeepsTheSource) {
    try {
        platform::raiseError(9, "Lantrix.cImageList");
        FAIL() << "no error raised";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 9);
        EXPECT_EQ(e.source(), "Lantrix.cImageList");
        EXPECT_EQ(e.description(), "Subscript out of range");
        EXPECT_STREQ(e.what(), "Subscript out of range");
    }
    try {
        platform::raiseError(platform::vberr::ObjectErrorBase + 1049, "Lantrix.cLibrary", "The module was not found.");
    } catch (const VbError& e) {
        // The base is -2147221504, so adding 1049 gives -2147220455; the text passed in is kept.
        EXPECT_EQ(e.number(), -2147220455);
        EXPECT_EQ(e.description(), "The module was not found.");
    }
}

TEST(VbError, CurrentErrorMapsWhatWasThrown) {
    struct Case {
        const char* name;
        void (*thrower)();
        std::int32_t number;
        const char* description;
    };
    // Types with a runtime number lose their own text ("vector" becomes "Subscript out of range");
    // a plain runtime_error becomes 5 but keeps "socket closed".
    const Case cases[] = {
        {"runtime error", [] { platform::raiseError(13, "src"); }, 13, "Type mismatch"},
        {"no memory", [] { throw std::bad_alloc(); }, 7, "Out of memory"},
        {"index", [] { throw std::out_of_range("vector"); }, 9, "Subscript out of range"},
        {"overflow", [] { throw std::overflow_error("x"); }, 6, "Overflow"},
        {"other", [] { throw std::runtime_error("socket closed"); }, 5, "socket closed"},
        {"not an exception", [] { throw 42; }, 5, "Invalid procedure call or argument"},
    };
    for (const auto& c : cases) {
        try {
            c.thrower();
        } catch (...) {
            // currentError takes no argument and looks at the exception being handled, so it has
            // to be called inside the handler.
            const VbError e = platform::currentError();
            EXPECT_EQ(e.number(), c.number) << c.name;
            EXPECT_EQ(e.description(), c.description) << c.name;
        }
    }
}
