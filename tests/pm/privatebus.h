#pragma once

// A private D-Bus daemon for a test, standing in for the session and the system bus: the
// environment points both there (and sets the logind session id) while it lives.

#include <string>
#include <vector>

class PrivateBus {
public:
    // Starts dbus-daemon; Started() is false when it could not (Debian's dbus missing).
    explicit PrivateBus(const std::string& sessionId = "7");
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Started() const { return !address_.empty(); }
    const std::string& Address() const { return address_; }
    // Sends a signal with dbus-send: the object path, "interface.member" and its argument
    // ("boolean:true"); true when it went.
    bool Signal(const std::string& path, const std::string& member,
                const std::string& argument = {}) const;

private:
    struct Saved {
        std::string name;
        std::string value;
        bool had = false;
    };
    void Set(const char* name, const std::string& value);

    std::string address_;
    int daemon_ = 0;
    std::vector<Saved> saved_;
};
