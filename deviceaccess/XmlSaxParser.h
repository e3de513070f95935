// The one way Ventrel runs libxml2's SAX parser over a device document or a setup text.
//
// Device documents are outside input: the parser runs without network access, never loads a
// DTD and never substitutes entities (only the predefined ones and character references are
// resolved; a document that uses any other entity is not well-formed here), and texts above a
// size cap are refused before it starts. The handler is a SAX1 handler (qualified names as they
// stand, no namespace processing) whose error callback only notes the first error, so libxml2
// prints nothing and the caller learns how the parse ended. Used by the document reader and the
// POST filter.
#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <string>

namespace ventrel {

// Documents the library reads are held in 20,000-byte buffers; this cap leaves room for the
// texts callers hand in and keeps libxml2's work bounded.
constexpr std::size_t kMaxXmlTextBytes = 1u << 20;

struct SaxOutcome {
    enum class Kind {
        NotStarted,  // libxml2 did not start on the text (an empty or oversized text)
        WellFormed,  // the whole text was read
        Broken,      // the parser stopped at an error; the callbacks saw everything before it
    };
    Kind kind = Kind::NotStarted;
    int errorCount = 0;      // errors libxml2 reported
    int errorCode = 0;       // libxml2's code (xmlParserErrors) of the first error
    std::string errorName1;  // its names: for a tag mismatch the open element's name and the
    std::string errorName2;  // end tag's name
};

// A handler with the three callbacks. Inside a callback, saxState<State>(context) is the state
// given to runSaxParser and stopSaxParser(context) ends the parse (the outcome is Broken).
xmlSAXHandler saxHandler(startElementSAXFunc start, endElementSAXFunc end, charactersSAXFunc characters);

// Parses `length` bytes of `text` with `handler` and the caller's `state`.
SaxOutcome runSaxParser(const char* text, std::size_t length, xmlSAXHandler& handler, void* state);

// What the callbacks' first argument points to.
struct SaxFrame {
    xmlParserCtxtPtr parser = nullptr;
    void* state = nullptr;
    SaxOutcome* outcome = nullptr;
    bool errorSeen = false;
    bool stopped = false;
};

template <class State>
State& saxState(void* context) {
    return *static_cast<State*>(static_cast<SaxFrame*>(context)->state);
}

void stopSaxParser(void* context);

}  // namespace ventrel
