// LeitorDeLimitesVessik: reads the alarm limits of Vessik devices from their values.xml, off the
// user-interface thread, into the limits table gMaxMinVessik.
//
// A Vessik device's walk brings its readings but not its limits; those are only in its document,
// and the table is empty at every start. The main window asks for them when it starts
// monitoring a Vessik device (its device control is made) and the search dialog when a search
// finds a known Vessik device again. A device that does not answer must hold up neither the
// window nor the polling of the others, so one worker thread reads the documents in turn, the
// way the search dialog reads one when it adds a device: a BQsock Download of at most 3000 ms
// (with Nerith's body cap) and the XML object's size cap. The document counts only when its
// Agent names the same MAC and a Vessik model; its SenSet entries, at most the device's 42
// sensors, go to the user-interface thread, which stores them (AdicionarMaxMinVessik) when the
// device is still in the list. A failed read changes nothing: the defaults stay until the next
// request (the next search or start).
//
// Make, ask and destroy it on the user-interface thread; destroying it ends a download under way
// and waits for the worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lantrix {

class LeitorDeLimitesVessik {
public:
    LeitorDeLimitesVessik();
    ~LeitorDeLimitesVessik();
    LeitorDeLimitesVessik(const LeitorDeLimitesVessik&) = delete;
    LeitorDeLimitesVessik& operator=(const LeitorDeLimitesVessik&) = delete;

    // Reads the limits of the device `mac` at `ip` (an address or a host name) and `porta`.
    void pedir(const std::string& mac, const std::string& ip, std::int32_t porta);

    // Requests read to their end (stored or failed) so far; tests wait on it.
    std::uint64_t leiturasTerminadas() const;

private:
    struct Partilhado;
    class Trabalhador;
    std::shared_ptr<Partilhado> partilhado_;
    std::unique_ptr<Trabalhador> trabalhador_;
};

}  // namespace lantrix
