/*
 * Starts dbus-daemon through a pipe and reads its address and process id from the output. Only
 * when both lines arrive does the constructor change the environment, through Set, which notes the
 * old value in saved_ first. The destructor plays saved_ back and stops the daemon.
 */
#include "privatebus.h"

#include <cstdio>
#include <cstdlib>
#include <signal.h>

PrivateBus::PrivateBus(const std::string& sessionId) {
    FILE* out =
        popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (out == nullptr) {
        return;
    }
    char line[512] = {};
    if (std::fgets(line, sizeof line, out) != nullptr) {
        std::string address = line;
        address.erase(address.find_last_not_of("\r\n") + 1);
        if (std::fgets(line, sizeof line, out) != nullptr) {
            daemon_ = std::atoi(line);
            address_ = address;
        }
    }
    // pclose waits for the command, which can end while the daemon runs on because of --fork.
    pclose(out);
    if (Started()) {
        Set("DBUS_SESSION_BUS_ADDRESS", address_);
        Set("DBUS_SYSTEM_BUS_ADDRESS", address_);
        Set("XDG_SESSION_ID", sessionId);
    }
}

PrivateBus::~PrivateBus() {
    // Backwards, so that a variable set twice ends with the value it had first.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->had) {
            setenv(it->name.c_str(), it->value.c_str(), 1);
        } else {
            unsetenv(it->name.c_str());
        }
    }
    if (daemon_ > 0) {
        kill(daemon_, SIGTERM);
    }
}

void PrivateBus::Set(const char* name, const std::string& value) {
    Saved s{name, {}, false};
    if (const char* old = std::getenv(name)) {
        s.value = old;
        s.had = true;
    }
    saved_.push_back(s);
    setenv(name, value.c_str(), 1);
}

bool PrivateBus::Signal(const std::string& path, const std::string& member,
                        const std::string& argument) const {
    const std::string command = "dbus-send --bus='" + address_ + "' --type=signal " + path + " " +
                                member + (argument.empty() ? "" : " " + argument);
    return Started() && std::system(command.c_str()) == 0;
}
