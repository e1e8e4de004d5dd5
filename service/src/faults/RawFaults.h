#pragma once
// A bare TCP listener on 127.0.0.1 for the photo faults an HTTP library cannot produce: a reset
// connection and a reply that never finishes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantor::service {

// Answers GET /photos/<id>/photo.jpg?sz=N by misbehaving as switched for that id.
class RawFaults {
public:
    enum class Behaviour { Reset, Stall };
    // The partial reply of a stall: headers (with the full Content-Length) and some bytes.
    using StallReply = std::function<std::string(const std::string& target)>;

    RawFaults(std::map<std::string, Behaviour> byId, StallReply stallReply);
    ~RawFaults();
    RawFaults(const RawFaults&) = delete;
    RawFaults& operator=(const RawFaults&) = delete;

    std::uint16_t start();  // binds a free port and serves on one thread
    void stop();            // closes every connection and joins

private:
    void run();
    std::optional<Behaviour> behaviourFor(const std::string& target) const;

    std::map<std::string, Behaviour> byId_;
    StallReply stallReply_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace vantor::service
