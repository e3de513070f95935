// Running libxml2's SAX parser safely (XmlSaxParser.h).
#include "deviceaccess/XmlSaxParser.h"

#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace ventrel {
namespace {

void noteError(SaxFrame& frame) {
    ++frame.outcome->errorCount;
    if (frame.errorSeen) return;
    frame.errorSeen = true;
    const xmlError* error = xmlCtxtGetLastError(frame.parser);
    if (error == nullptr) return;
    frame.outcome->errorCode = error->code;
    frame.outcome->errorName1 = error->str1 != nullptr ? error->str1 : "";
    frame.outcome->errorName2 = error->str2 != nullptr ? error->str2 : "";
}

// libxml2 calls this for every error (warnings go to the absent warning callback); the first
// one decides how the parse ended, later ones follow from it.
void onParserError(void* context, const char*, ...) { noteError(*static_cast<SaxFrame*>(context)); }

void silently(void*, const char*, ...) {}

// libxml2 reports some errors without a parser context (a byte sequence its encoding
// converter refuses) through the thread's generic error function, which prints to standard
// error. While a parse runs, that function says nothing; the parse fails all the same.
class QuietGenericErrors {
public:
    QuietGenericErrors() : function_(xmlGenericError), context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, silently);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(context_, function_); }
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    xmlGenericErrorFunc function_;
    void* context_;
};

}  // namespace

xmlSAXHandler saxHandler(startElementSAXFunc start, endElementSAXFunc end, charactersSAXFunc characters) {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = start;
    handler.endElement = end;
    handler.characters = characters;
    handler.error = onParserError;
    handler.fatalError = onParserError;
    return handler;
}

SaxOutcome runSaxParser(const char* text, std::size_t length, xmlSAXHandler& handler, void* state) {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        // The check that the loaded libxml2 is compatible with 2.6.27; it also initialises the
        // parser library, once for all threads.
        xmlCheckVersion(20627);
    });

    SaxOutcome outcome;
    const QuietGenericErrors quiet;
    if (text == nullptr || length == 0 || length > kMaxXmlTextBytes || length > INT_MAX) return outcome;
    xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(text, static_cast<int>(length));
    if (parser == nullptr) return outcome;
    // No network, and none of NOENT, DTDLOAD or HUGE.
    xmlCtxtUseOptions(parser, XML_PARSE_NONET);

    SaxFrame frame{parser, state, &outcome, false, false};
    xmlSAXHandlerPtr ownHandler = parser->sax;
    parser->sax = &handler;
    parser->userData = &frame;
    xmlParseDocument(parser);
    parser->sax = ownHandler;
    // A document with an internal subset makes libxml2 keep its declarations in a document of
    // its own even in SAX mode; the parser context does not free it.
    if (parser->myDoc != nullptr) {
        xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
    }

    if (parser->wellFormed && !frame.errorSeen && !frame.stopped) {
        outcome.kind = SaxOutcome::Kind::WellFormed;
    } else {
        outcome.kind = SaxOutcome::Kind::Broken;
        if (!frame.errorSeen) noteError(frame);  // a process-wide error handler took the errors
    }
    xmlFreeParserCtxt(parser);
    return outcome;
}

void stopSaxParser(void* context) {
    auto* frame = static_cast<SaxFrame*>(context);
    frame->stopped = true;
    xmlStopParser(frame->parser);
}

}  // namespace ventrel
