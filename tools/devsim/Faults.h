// Fault switches: ways in which a simulated device misbehaves on purpose, so that tests can
// show how its peers cope.
//
// A fault is written as one line, the same on the command line (--fault), in the configuration
// file ("faults" of a device) and on the control channel (fault <device> ...):
//
//   snmp-silent     [oid=PREFIX]            no answer at all
//   snmp-delay      [ms=N] [oid=PREFIX]     the answer leaves N ms late (default 1000)
//   snmp-error      [status=N] [oid=PREFIX] the answer carries error status N (default 5, genErr)
//   snmp-end-of-view [oid=PREFIX]           at the end of a column the answer is "end of view"
//                                           (SNMPv1: noSuchName) instead of the next column's object
//   snmp-stuck      [oid=PREFIX]            the answer repeats the identifier asked for
//   snmp-huge-row   [row=N]                 every table gains a copy of its first row at index N
//                                           (default 1000000)
//   http-silent     [path=P]                the connection is held open and never answered
//   http-delay      [ms=N] [path=P]         the answer leaves N ms late (default 1000)
//   http-status     [code=N] [path=P]       the answer is status N with a short text (default 500)
//   http-not-xml    [path=P]                the documents are served as plain text that is not XML
//   http-split      [bytes=N] [ms=M] [path=P] the answer leaves in pieces of N bytes (default 7),
//                                           M ms apart (default 20), so its head arrives split
//   http-keep-open  [path=P]                after the answer the connection stays open (the
//                                           device never closes it)
//   udp-drop-setup                          setup datagrams for the device are dropped unheard
//
// oid= limits an SNMP fault to requests whose identifier begins with PREFIX (one column, say);
// path= limits an HTTP fault to one document ("/values.xml").
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devsim/SnmpTypes.h"

namespace devsim {

enum class FaultKind {
    SnmpSilent,
    SnmpDelay,
    SnmpError,
    SnmpEndOfView,
    SnmpStuck,
    SnmpHugeRow,
    HttpSilent,
    HttpDelay,
    HttpStatus,
    HttpNotXml,
    HttpSplit,
    HttpKeepOpen,
    UdpDropSetup,
};

struct Fault {
    FaultKind kind = FaultKind::SnmpSilent;
    std::chrono::milliseconds delay{1000};
    long status = 5;             // SNMP error status, or HTTP status code
    Oid oidPrefix;               // empty: every request
    std::uint32_t row = 1000000;  // snmp-huge-row
    std::string path;            // empty: every document
    std::size_t pieceBytes = 7;  // http-split
};

// Reads one fault line; throws std::invalid_argument with a message that names the problem.
Fault parseFault(std::string_view line);
// The line form of a fault, as parseFault reads it.
std::string formatFault(const Fault& fault);

// The first fault of that kind that applies to the request, or nullptr.
const Fault* findSnmpFault(const std::vector<Fault>& faults, FaultKind kind, const Oid& requested);
const Fault* findHttpFault(const std::vector<Fault>& faults, FaultKind kind, std::string_view path);
const Fault* findFault(const std::vector<Fault>& faults, FaultKind kind);

}  // namespace devsim
