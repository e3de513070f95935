// The control commands (ControlChannel.h).
#include "tools/devsim/ControlChannel.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tools/devsim/Config.h"

namespace devsim {
namespace {

// Bounds the unfinished line that onReadable carries over between reads, so that input without a
// newline cannot make it grow without end.
constexpr std::size_t kMaxLine = 4096;

// Splits at blanks; double quotes keep blanks inside a word (and are dropped).
std::vector<std::string> words(std::string_view line) {
    // Works in one pass. For example, set 1 sensor 2 name="Cold room" gives five words, the last
    // being name=Cold room.
    std::vector<std::string> result;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            // Marks a word as begun even if nothing stands between the quotes, so "" yields an
            // empty word instead of none.
            inWord = true;
        } else if ((c == ' ' || c == '\t' || c == '\r') && !quoted) {
            // Several blanks in a row add no empty words, because inWord is false after the first.
            // The carriage return counts as a blank, so lines ending in CR LF work too.
            if (inWord) result.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw std::invalid_argument("a quote is not closed");
    if (inWord) result.push_back(word);
    return result;
}

// key=value words after the first ones.
std::map<std::string, std::string> options(const std::vector<std::string>& all, std::size_t first) {
    // The map sorts by key, so the order in which the keys were typed is lost; for a key given
    // twice the last value wins.
    std::map<std::string, std::string> result;
    for (std::size_t i = first; i < all.size(); ++i) {
        // Splits at the first "=", so a value may contain others, and "name=" is a valid way to
        // give an empty value. A word that starts with "=" has no key and is refused.
        const auto equals = all[i].find('=');
        if (equals == std::string::npos || equals == 0) throw std::invalid_argument("'" + all[i] + "' is not key=value");
        result[all[i].substr(0, equals)] = all[i].substr(equals + 1);
    }
    return result;
}

double realValue(const std::string& key, const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared to refuse
    // "22.5x". It also accepts "inf" and "nan", which is why the result must be finite.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        throw std::invalid_argument(key + " must be a number");
    }
    return value;
}

// Reads into 64 bits so that a value just past a 32-bit limit is still seen as too large: for a
// row, 4294967296 parses and then fails the test against high. A number too long even for 64 bits
// comes back as an error code.
std::int64_t wholeValue(const std::string& key, const std::string& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(key + " must be a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    }
    return value;
}

// Takes more words than the configuration file does, "yes" and "no" among them, but in lower case
// only.
bool onOffValue(const std::string& key, const std::string& text) {
    if (text == "on" || text == "1" || text == "yes" || text == "true") return true;
    if (text == "off" || text == "0" || text == "no" || text == "false") return false;
    throw std::invalid_argument(key + " must be on or off");
}

// Turns "not found" into an exception, which runCommand answers as an error line. The result is an
// index into devices(), so it holds as long as that list keeps its order.
std::size_t deviceOf(SimulatorControl& simulator, const std::string& reference) {
    const auto found = findDevice(simulator.devices(), reference);
    if (!found) throw std::invalid_argument("no device \"" + reference + "\"");
    return *found;
}

std::uint32_t rowOf(const std::string& text) {
    return static_cast<std::uint32_t>(wholeValue("row", text, 1, 4294967295LL));
}

template <typename Rows>
auto& rowIn(Rows& rows, std::uint32_t row, const char* kind) {
    // Uses find() rather than operator[], which would create the missing row; commands change
    // existing rows and add none. The reference returned points into the device's own map, so
    // writing to it changes the device.
    const auto found = rows.find(row);
    if (found == rows.end()) throw std::invalid_argument(std::string("no ") + kind + " row " + std::to_string(row));
    return found->second;
}

// Applies the keys in the alphabetical order of the map. Keys not given leave their fields as they
// are, and an unknown one is refused by name.
void setSensor(Sensor& sensor, const std::map<std::string, std::string>& keys) {
    for (const auto& [key, value] : keys) {
        if (key == "value") {
            sensor.value = realValue(key, value);
            // A commanded value also becomes the resting value, as it does when the sensor is read
            // from the configuration.
            sensor.restingValue = sensor.value;
        } else if (key == "min") {
            sensor.min = realValue(key, value);
        } else if (key == "max") {
            sensor.max = realValue(key, value);
        } else if (key == "state") {
            const auto state = sensorStateFromName(value);
            if (!state) throw std::invalid_argument("unknown sensor state " + value);
            sensor.state = *state;
        } else if (key == "name") {
            sensor.name = value;
        } else if (key == "id") {
            sensor.id = static_cast<int>(wholeValue(key, value, 0, 2147483647));
        } else if (key == "unit") {
            // Tried as a name first, then as a number. The range 0 to 11 is just the outer limit;
            // isUnitCode decides within it, and a number it rejects ends in the "unknown unit"
            // message.
            auto code = unitFromName(value);
            if (!code) {
                const auto number = wholeValue(key, value, 0, 11);
                if (isUnitCode(static_cast<int>(number))) code = static_cast<int>(number);
            }
            if (!code) throw std::invalid_argument("unknown unit " + value);
            // Safe to dereference because both ways of finding no code have thrown before this
            // point.
            sensor.unit = *code;
        } else if (key != "to") {
            // "to" is passed over because the trap command sends its keys through here as well,
            // and trapCommand reads that one itself.
            throw std::invalid_argument("a sensor has no " + key);
        }
    }
}

void setInput(Input& input, const std::map<std::string, std::string>& keys) {
    for (const auto& [key, value] : keys) {
        if (key == "state") {
            input.on = onOffValue(key, value);
        } else if (key == "alarm") {
            const auto alarm = inputAlarmFromName(value);
            if (!alarm) throw std::invalid_argument("alarm must be none, when-on or when-off");
            input.alarm = *alarm;
        } else if (key == "name") {
            input.name = value;
        } else if (key != "to") {
            throw std::invalid_argument("an input has no " + key);
        }
    }
}

// Has no exception for "to", unlike the other two setters, since applySet never brings a trap
// command here.
void setOutput(Output& output, const std::map<std::string, std::string>& keys) {
    for (const auto& [key, value] : keys) {
        if (key == "state") {
            output.on = onOffValue(key, value);
        } else if (key == "locked") {
            output.locked = onOffValue(key, value);
        } else if (key == "name") {
            output.name = value;
        } else {
            throw std::invalid_argument("an output has no " + key);
        }
    }
}

// "set DEVICE KIND ROW keys..." (and the first part of "trap").
void applySet(SimulatorControl& simulator, const std::vector<std::string>& args, bool forTrap) {
    // Counts the command word, device, kind and row; the keys may be missing. args[0] is put in
    // the message because both "set" and "trap" arrive here.
    if (args.size() < 4) throw std::invalid_argument("usage: " + args[0] + " DEVICE KIND ROW [key=value...]");
    Device& device = simulator.devices()[deviceOf(simulator, args[1])];
    const std::string& kind = args[2];
    const std::uint32_t row = rowOf(args[3]);
    // Parsed before the item is touched, so a word that is not key=value is refused with nothing
    // changed.
    const auto keys = options(args, 4);
    if (kind == "sensor") {
        setSensor(rowIn(device.sensors, row, "sensor"), keys);
    } else if (kind == "input") {
        setInput(rowIn(device.inputs, row, "input"), keys);
    } else if (kind == "output" && !forTrap) {
        setOutput(rowIn(device.outputs, row, "output"), keys);
    } else {
        throw std::invalid_argument(forTrap ? "traps are sent for a sensor or an input" : "unknown kind " + kind);
    }
}

std::string trapCommand(SimulatorControl& simulator, const std::vector<std::string>& args) {
    // Comes first so that the item already has its new values when the trap is sent: "trap 1
    // sensor 1 value=35" sets 35 and then sends. It also checks the device, kind and row that the
    // lines below use again.
    applySet(simulator, args, true);
    const auto keys = options(args, 4);
    std::optional<Endpoint> to;
    if (const auto found = keys.find("to"); found != keys.end()) to = parseLoopbackEndpoint(found->second);
    // Anything but "sensor" can only be "input" here, because applySet has thrown for other kinds.
    const TrapItem item = args[2] == "sensor" ? TrapItem::Sensor : TrapItem::Input;
    return "ok trap sent to " + simulator.sendTrap(deviceOf(simulator, args[1]), item, rowOf(args[3]), to);
}

// Adds a fault to one device or to all of them, or clears their faults. A new fault joins those
// already there instead of replacing them.
std::string faultCommand(SimulatorControl& simulator, const std::vector<std::string>& args) {
    if (args.size() < 3) throw std::invalid_argument("usage: fault DEVICE|all KIND [key=value...] or fault DEVICE clear");
    // Pointers into the simulator's own list, good for this call only; copies would leave the
    // devices unchanged.
    std::vector<Device*> targets;
    if (args[1] == "all") {
        for (Device& device : simulator.devices()) targets.push_back(&device);
    } else {
        targets.push_back(&simulator.devices()[deviceOf(simulator, args[1])]);
    }
    if (args[2] == "clear") {
        for (Device* device : targets) device->faults.clear();
        return "ok";
    }
    std::string line;
    // parseFault takes the same single text as the configuration file, so the words are joined
    // again: "fault 1 snmp-delay ms=500" hands it "snmp-delay ms=500" and a closing blank.
    for (std::size_t i = 2; i < args.size(); ++i) line += args[i] + " ";
    // Parsed once, before the loop, so a bad text leaves every target as it was.
    const Fault fault = parseFault(line);
    for (Device* device : targets) device->faults.push_back(fault);
    return "ok " + formatFault(fault);
}

std::string showCommand(SimulatorControl& simulator, const std::vector<std::string>& args) {
    // dump() without an indent puts the JSON on a single line, which the one-line answers rely on.
    // One device gives an object; without an argument the answer is a list, even for a single
    // device.
    if (args.size() > 1) return "ok " + deviceToJson(simulator.devices()[deviceOf(simulator, args[1])]).dump();
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const Device& device : simulator.devices()) all.push_back(deviceToJson(device));
    return "ok " + all.dump();
}

// "log DEVICE [add [count=N] [time=SECONDS]] | log DEVICE clear": N rounds of records of the
// device's present state (one a second from the given time, or from now), or none.
std::string logCommand(SimulatorControl& simulator, const std::vector<std::string>& args) {
    if (args.size() < 2) throw std::invalid_argument("usage: log DEVICE [add [count=N] [time=SECONDS] | clear]");
    Device& device = simulator.devices()[deviceOf(simulator, args[1])];
    if (args.size() >= 3 && args[2] == "add") {
        const auto keys = options(args, 3);
        std::int64_t count = 1;
        // The present time serves as the start unless time= replaces it in the loop below, and one
        // round is added unless count= says otherwise.
        auto time = static_cast<std::int64_t>(std::time(nullptr));
        for (const auto& [key, value] : keys) {
            if (key == "count") count = wholeValue(key, value, 1, 100000);
            else if (key == "time") time = wholeValue(key, value, -2147483648LL, 2147483647LL);
            else throw std::invalid_argument("log add has no " + key);
        }
        // With time=100 and count=3 the rounds are stamped 100, 101 and 102. The sum is made in 64
        // bits and held at 2147483647, so a late start repeats the last second instead of
        // overflowing the 32-bit stamp.
        for (std::int64_t n = 0; n < count; ++n)
            appendLogRound(device, static_cast<std::int32_t>(std::min<std::int64_t>(time + n, 2147483647LL)));
    } else if (args.size() == 3 && args[2] == "clear") {
        // Replaces the whole log, so the served count in the answer starts afresh along with the
        // records.
        device.log = DeviceLog{};
    } else if (args.size() != 2) {
        // With just the device given neither branch is taken and the answer reports the counts;
        // other forms end here.
        throw std::invalid_argument("usage: log DEVICE [add [count=N] [time=SECONDS] | clear]");
    }
    return "ok records=" + std::to_string(device.log.records.size()) + " served=" + std::to_string(device.log.served);
}

// "posts DEVICE [clear]": the bodies posted to the device's setup.xml, oldest first, as a JSON list.
std::string postsCommand(SimulatorControl& simulator, const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "clear"))
        throw std::invalid_argument("usage: posts DEVICE [clear]");
    Device& device = simulator.devices()[deviceOf(simulator, args[1])];
    if (args.size() == 3) device.posts.clear();
    // The posted bodies may hold bytes that are not valid UTF-8, on which the default dump()
    // throws; this handler writes a replacement character instead. Newlines within a body are
    // escaped in JSON, so the answer stays on one line.
    return "ok " + nlohmann::json(device.posts).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "firmware DEVICE old|new": whether the device numbers its entries by position.
std::string firmwareCommand(SimulatorControl& simulator, const std::vector<std::string>& args) {
    if (args.size() != 3 || (args[2] != "old" && args[2] != "new"))
        throw std::invalid_argument("usage: firmware DEVICE old|new");
    // The usage check above has left "old" and "new" as the only words, so comparing with one of
    // them is enough.
    simulator.devices()[deviceOf(simulator, args[1])].oldFirmware = args[2] == "old";
    return "ok";
}

const char* kHelp =
    "ok commands: ping | show [DEVICE] | set DEVICE sensor|input|output ROW key=value... | "
    "trap DEVICE sensor|input ROW [to=ADDRESS:PORT] [key=value...] | fault DEVICE|all KIND [key=value...] | "
    "fault DEVICE|all clear | drift SECONDS | step [COUNT] | log DEVICE [add [count=N] [time=T] | clear] | posts DEVICE [clear] | firmware DEVICE old|new | quit";

}  // namespace

// Runs one line and returns one answer without its newline, starting with "ok" or "error". The
// helpers report bad input by throwing; the handler at the end turns that into an error answer, so
// a mistyped command does not stop the simulator.
std::string runCommand(SimulatorControl& simulator, std::string_view line) {
    try {
        const std::vector<std::string> args = words(line);
        if (args.empty()) return "error empty command";
        const std::string& command = args[0];
        if (command == "help") return kHelp;
        if (command == "ping") return "ok";
        if (command == "show") return showCommand(simulator, args);
        if (command == "set") {
            applySet(simulator, args, false);
            return "ok";
        }
        if (command == "trap") return trapCommand(simulator, args);
        if (command == "fault") return faultCommand(simulator, args);
        if (command == "log") return logCommand(simulator, args);
        if (command == "posts") return postsCommand(simulator, args);
        if (command == "firmware") return firmwareCommand(simulator, args);
        // The word count is part of the condition, so "drift" without a number falls through to
        // the unknown-command answer.
        if (command == "drift" && args.size() == 2) {
            const double seconds = realValue("seconds", args[1]);
            if (seconds < 0 || seconds > 86400) throw std::invalid_argument("seconds must be from 0 to 86400");
            // 0.25 seconds becomes 250 milliseconds. The limit of one day, 86400000 milliseconds,
            // was checked before the conversion.
            simulator.setDriftInterval(std::chrono::milliseconds(std::llround(seconds * 1000.0)));
            return "ok";
        }
        if (command == "step" && args.size() <= 2) {
            simulator.driftSteps(args.size() == 2 ? static_cast<int>(wholeValue("count", args[1], 1, 100000)) : 1);
            return "ok";
        }
        if (command == "quit") {
            simulator.quit();
            return "ok";
        }
        return "error unknown command \"" + command + "\" (try help)";
    } catch (const std::exception& error) {
        return std::string("error ") + error.what();
    }
}

// The callback keeps a pointer to this object, so the channel must stay at its place in memory
// while it watches, and the event loop and the simulator must outlive it.
ControlChannel::ControlChannel(EventLoop& loop, int fd, SimulatorControl& simulator)
    : loop_(loop), fd_(fd), simulator_(simulator) {
    // The descriptor is left blocking (it may be the operator's terminal); poll() says when a
    // read will not wait.
    loop_.watch(fd_, POLLIN, [this](short revents) { onReadable(revents); });
}

ControlChannel::~ControlChannel() {
    // Skipped when onReadable has already given up the descriptor at the end of the input. The
    // descriptor itself is not closed here.
    if (watching_) loop_.unwatch(fd_);
}

// Reads once per call, since a second read() on a blocking descriptor could wait and hold up the
// whole event loop. Whatever part of a line arrives is kept in pending_ until its newline comes.
void ControlChannel::onReadable(short revents) {
    char buffer[4096];
    // POLLNVAL means the descriptor is not open, so it is treated like the end of the input
    // instead of being read.
    const ssize_t count = (revents & POLLNVAL) ? 0 : ::read(fd_, buffer, sizeof buffer);
    // Neither error means the input has ended; the descriptor stays watched and the next poll
    // tries again.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (count <= 0) {
        // End of the input: the devices go on until a signal ends them.
        loop_.unwatch(fd_);
        watching_ = false;
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    // One read may bring several commands or part of one: "ping\nshow 1\nst" gives two answers in
    // order and leaves "st" for the next read.
    while ((end = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        const std::string answer = runCommand(simulator_, line);
        std::fputs((answer + "\n").c_str(), stdout);
        // Standard output is fully buffered when it goes to a pipe, so without the flush a program
        // waiting for the answer would not get it yet.
        std::fflush(stdout);
    }
    // Measured after the finished lines have been taken out, so many short commands arriving
    // together do not count against the limit.
    if (pending_.size() > kMaxLine) {
        pending_.clear();
        std::fputs("error command line too long\n", stdout);
        std::fflush(stdout);
    }
}

}  // namespace devsim
