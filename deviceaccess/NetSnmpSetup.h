// How Ventrel starts net-snmp: once per process, with a private configuration and only the
// project's own MIB files.
//
// net-snmp keeps process-wide state (its MIB tree, its configuration, its sessions) that is not
// safe for two threads at once, so every call into it that the trap receiver makes runs under
// netSnmpLock(). The start-up reads no configuration file and no persistent file and writes
// none (the configuration and persistent folders point at a private folder beside the library,
// and reading and saving are switched off), and it looks for MIB modules only in the MIB
// folder it is given, so the system's MIB files never rename the devices' objects.
//
// Used by the trap receiver (SnmpTrapReceiver.cpp) and the trap-decoding fuzz target.
#pragma once

#include <mutex>
#include <string>

namespace ventrel {

std::mutex& netSnmpLock();

// Under netSnmpLock(): starts net-snmp as the "snmptrapd" application the first time (later
// calls do nothing), with `mibsDir` as its only MIB folder.
void startNetSnmp(const std::string& mibsDir);

// The folder "mibs" beside the library (or program) that holds this code.
std::string defaultMibsDir();

// The private configuration folder "snmp" beside the library; nothing is read from or written to it.
std::string privateSnmpConfigDir();

}  // namespace ventrel
