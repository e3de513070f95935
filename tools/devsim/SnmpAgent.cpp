// The agent's answers and its UDP side (SnmpAgent.h).
#include "tools/devsim/SnmpAgent.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <optional>

#include "tools/devsim/FamilyMib.h"

namespace devsim {
namespace {

// The column a get-next asks about: the identifier itself when the view holds objects exactly
// one arc below it (a walk's first request), otherwise the identifier without its last arc.
Oid requestedColumn(const MibView& view, const Oid& requested) {
    // With 1.2.1 and 1.2.2 in the view, a request for 1.2 finds 1.2.1, one arc longer and below
    // it, so the column is 1.2 itself. A request for 1.2.1 finds 1.2.2, which is not below it, so
    // the last arc is dropped and the column is again 1.2.
    const auto next = view.upper_bound(requested);
    if (next != view.end() && next->first.size() == requested.size() + 1 && oidStartsWith(next->first, requested)) {
        return requested;
    }
    return requested.empty() ? requested : Oid(requested.begin(), requested.end() - 1);
}

// What a get answers (SNMPv2c) for an identifier the view does not hold.
SnmpValue missingObject(const MibView& view, const Oid& requested) {
    // Tells a missing row from a missing column. An identifier sorts directly before those that
    // extend it, so upper_bound() on the column finds its first object if there is one. With 1.2.1
    // in the view, 1.2.9 gives NoSuchInstance, while 1.5.1 gives NoSuchObject if nothing lies
    // below 1.5.
    if (!requested.empty()) {
        const Oid column(requested.begin(), requested.end() - 1);
        const auto next = view.upper_bound(column);
        if (next != view.end() && oidStartsWith(next->first, column)) {
            return SnmpValue::exception(SnmpValue::Type::NoSuchInstance);
        }
    }
    return SnmpValue::exception(SnmpValue::Type::NoSuchObject);
}

// Every varbind of the request with a null value, as an error answer carries them.
std::vector<VarBind> echo(const SnmpRequest& request) {
    std::vector<VarBind> binds;
    for (const Oid& oid : request.oids) binds.push_back({oid, SnmpValue{}});
    return binds;
}

// `index` is the place of the failing varbind counted from 1, or 0 when none is to blame. echo()
// keeps the order of the request, so the index fits the list sent back.
SnmpResponse errorResponse(const SnmpRequest& request, long status, long index) {
    return SnmpResponse{status, index, echo(request)};
}

}  // namespace

// Decides without sending; onReadable() acts on the result. The order of the checks matters: a
// wrong community or a silent fault ends it unanswered, and the delay is set before the error
// returns, so error answers are delayed too. Silent, delay and error faults are looked up by the
// first identifier alone, the stuck and end-of-view faults by each identifier in turn.
AgentDecision answerRequest(const Device& device, const SnmpRequest& request, const std::string& community,
                            std::uint32_t uptimeTicks) {
    AgentDecision decision;
    if (request.community != community) return decision;  // agents do not answer a wrong community
    const Oid first = request.oids.empty() ? Oid{} : request.oids.front();
    if (findSnmpFault(device.faults, FaultKind::SnmpSilent, first) != nullptr) return decision;

    decision.answer = true;
    if (const Fault* delay = findSnmpFault(device.faults, FaultKind::SnmpDelay, first)) decision.delay = delay->delay;
    if (request.command == SnmpRequest::Command::Other) {
        decision.response = errorResponse(request, kSnmpGenErr, request.oids.empty() ? 0 : 1);
        return decision;
    }
    if (const Fault* error = findSnmpFault(device.faults, FaultKind::SnmpError, first)) {
        decision.response = errorResponse(request, error->status, 1);
        return decision;
    }

    std::optional<std::uint32_t> hugeRow;
    if (const Fault* huge = findFault(device.faults, FaultKind::SnmpHugeRow)) hugeRow = huge->row;
    // Built once per request, so the varbinds of one answer share the same readings and uptime.
    const MibView view = buildMibView(device, uptimeTicks, hugeRow);
    const bool version1 = request.version == kSnmpVersion1;

    for (std::size_t i = 0; i < request.oids.size(); ++i) {
        const Oid& requested = request.oids[i];
        const long errorIndex = static_cast<long>(i + 1);
        if (request.command == SnmpRequest::Command::Get) {
            const auto found = view.find(requested);
            if (found != view.end()) {
                decision.response.varbinds.push_back({requested, found->second});
            } else if (version1) {
                // SNMPv1 has no exception values, so one missing object fails the whole request.
                // If the second of three is missing, the value already found for the first is
                // thrown away and the answer is noSuchName with index 2 and three null varbinds.
                decision.response = errorResponse(request, kSnmpNoSuchName, errorIndex);
                return decision;
            } else {
                decision.response.varbinds.push_back({requested, missingObject(view, requested)});
            }
            continue;
        }

        // get-next
        if (findSnmpFault(device.faults, FaultKind::SnmpStuck, requested) != nullptr) {
            const auto same = view.find(requested);
            if (same != view.end()) {
                decision.response.varbinds.push_back({requested, same->second});
                continue;
            }
        }
        // upper_bound() finds the first identifier strictly greater than the requested one, which
        // is what get-next asks for, whether or not the requested one exists.
        auto next = view.upper_bound(requested);
        // With this fault the view seems to end where the column does. If 1.2.2 is the last object
        // below 1.2 and 1.3.1 follows, a get-next on 1.2.2 reports the end, while one on 1.2.1
        // still yields 1.2.2.
        if (next != view.end() && findSnmpFault(device.faults, FaultKind::SnmpEndOfView, requested) != nullptr &&
            !oidStartsWith(next->first, requestedColumn(view, requested))) {
            next = view.end();
        }
        if (next != view.end()) {
            decision.response.varbinds.push_back({next->first, next->second});
        } else if (version1) {
            decision.response = errorResponse(request, kSnmpNoSuchName, errorIndex);
            return decision;
        } else {
            // Here the end concerns this varbind alone, and the rest of the request is still
            // answered.
            decision.response.varbinds.push_back({requested, SnmpValue::exception(SnmpValue::Type::EndOfMibView)});
        }
    }
    return decision;
}

SnmpAgent::SnmpAgent(EventLoop& loop, const Device& device, const std::string& community, UniqueFd socket,
                     bool verbose)
    : loop_(loop),
      device_(device),
      community_(community),
      socket_(std::move(socket)),
      verbose_(verbose),
      started_(EventLoop::Clock::now()) {
    // The callback holds `this`, so the agent must stay at one address while it is watched.
    loop_.watch(socket_.get(), POLLIN, [this](short) { onReadable(); });
}

// The body runs before socket_ is destroyed, so the loop lets go of the descriptor while it is
// still open.
SnmpAgent::~SnmpAgent() { loop_.unwatch(socket_.get()); }

// The old descriptor is unwatched before the assignment gives it up, since the system may reuse
// its number. started_ is left alone, so the uptime runs on through a change of address.
void SnmpAgent::replaceSocket(UniqueFd socket) {
    loop_.unwatch(socket_.get());
    socket_ = std::move(socket);
    loop_.watch(socket_.get(), POLLIN, [this](short) { onReadable(); });
}

std::uint32_t SnmpAgent::uptimeTicks() const {
    // SNMP counts uptime in hundredths of a second: 12,345 ms give 1234 ticks. The 32-bit result
    // wraps to 0 after about 497 days.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(EventLoop::Clock::now() - started_);
    return static_cast<std::uint32_t>(elapsed.count() / 10);
}

bool SnmpAgent::send(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram) {
    return ::sendto(socket_.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(datagram.size());
}

void SnmpAgent::onReadable() {
    // Serve what is queued, then go back to the loop.
    for (int served = 0; served < 64; ++served) {
        // Larger than any UDP payload over IPv4, so no request is cut short.
        std::uint8_t datagram[65536];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length =
            ::recvfrom(socket_.get(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // An empty queue ends up here too, which needs a non-blocking socket. A datagram of length
        // 0 is not an error and goes on to the decoder.
        if (length < 0) return;

        const auto request = decodeRequest(datagram, static_cast<std::size_t>(length));
        if (!request) {
            if (verbose_) std::fprintf(stderr, "devsim: %s: dropped a datagram that is no SNMPv1/v2c request\n",
                                       device_.address.c_str());
            continue;
        }
        const AgentDecision decision = answerRequest(device_, *request, community_, uptimeTicks());
        if (verbose_) {
            std::fprintf(stderr, "devsim: %s: snmp %s %s%s\n", device_.address.c_str(),
                         request->command == SnmpRequest::Command::GetNext ? "get-next" : "get",
                         request->oids.empty() ? "" : formatOid(request->oids.front()).c_str(),
                         decision.answer ? "" : " (not answered)");
        }
        if (!decision.answer) continue;
        std::vector<std::uint8_t> answer = encodeResponse(*request, decision.response);
        if (answer.empty()) continue;
        if (decision.delay.count() == 0) {
            send(from, answer);
        } else {
            // The timer fires after this call has returned, so the sender's address and the answer
            // are stored in the callback. Requests that come meanwhile are served without waiting
            // for it.
            loop_.after(decision.delay, [this, from, answer = std::move(answer)] { send(from, answer); });
        }
    }
}

}  // namespace devsim
